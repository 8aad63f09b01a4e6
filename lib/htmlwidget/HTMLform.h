/* Forms of the HTML widget: one record per input and per form. Layout makes the records
   through the hooks of HTMLLayoutContext; the Xt class makes the Motif widgets. */
#ifndef FORGEBAY_HTMLFORM_H
#define FORGEBAY_HTMLFORM_H

#ifdef __cplusplus
extern "C" {
#endif

struct _WidgetRec;

enum {
    W_TEXTFIELD = 0, W_CHECKBOX = 1, W_RADIOBOX = 2, W_PUSHBUTTON = 3, W_PASSWORD = 4, W_OPTIONMENU = 5,
    W_TEXTAREA = 6, W_LIST = 7, W_HIDDEN = 8
};

typedef struct WidgetInfo {
    struct _WidgetRec *w;       /* the Motif widget (the text or list of a scrolled one), null when hidden */
    int type;                   /* W_... */
    int id;                     /* form widget number, 1, 2, ... in document order */
    int x, y;                   /* document position */
    int width, height;
    char *name;                 /* NAME, or null */
    char *value;                /* initial value (lists: comma list of the selected texts) */
    struct _WidgetRec *initial; /* option menus: the initially chosen button */
    char *password;             /* password fields: the typed text */
    char **mapping;             /* select: {text, return value} pairs, null-terminated, or null */
    int checked;                /* checkbox, radio: initially set */
    int mapped;
    int submit;                 /* push buttons: 1 submit, 2 reset, 0 plain */
    struct WidgetInfo *next;
} WidgetInfo;

typedef struct FormInfo {
    struct _WidgetRec *hw;      /* the HTML widget */
    char *action, *method, *enctype, *enc_entity;
    int start;                  /* the widget counter when the form opened */
    int end;                    /* the counter when it closed, -1 while open */
    struct FormInfo *next;
} FormInfo;

/* Call data of submitFormCallback; the arrays and values are handed over. */
typedef struct {
    void *event;
    char *href, *method, *enctype, *enc_entity;
    int attribute_count;
    char **attribute_names;
    char **attribute_values;
} FormCallbackData;

/* Comma lists: items joined by ","; in an item '"' is written as '\'' and '\'', ',' and
   '\\' are preceded by a backslash. Both return new strings/arrays (malloc). */
char *ComposeCommaList(char **items, int count);
char **ParseCommaList(const char *list, int *count);
void FreeCommaList(char **items, int count);
/* The text of a textarea as a tag value, and back. */
char *HTMLEscapeTextarea(const char *text);
char *HTMLUnescapeTextarea(const char *value);

#ifdef __cplusplus
}
#endif

#endif
