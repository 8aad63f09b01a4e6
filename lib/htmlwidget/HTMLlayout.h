/* Layout engine of the HTML widget: parsed records to positioned elements. The widget fills
   an HTMLLayoutContext from its resources; tests fill one with in-memory fonts. */
#ifndef FORGEBAY_HTMLLAYOUT_H
#define FORGEBAY_HTMLLAYOUT_H

#include <X11/Xlib.h>

#include "HTMLparse.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { IMAGE_ALIGN_BOTTOM = 0, IMAGE_ALIGN_MIDDLE = 1, IMAGE_ALIGN_TOP = 2 };

enum { E_TEXT = 1, E_BULLET = 2, E_LINEFEED = 3, E_IMAGE = 4, E_WIDGET = 5, E_HRULE = 6 };

/* The fonts of a document, each with its wide-character partner. */
enum HTMLFontRole {
    HTML_FONT_NORMAL, HTML_FONT_ITALIC, HTML_FONT_BOLD, HTML_FONT_FIXED, HTML_FONT_FIXED_BOLD,
    HTML_FONT_FIXED_ITALIC, HTML_FONT_HEADER1, HTML_FONT_HEADER2, HTML_FONT_HEADER3,
    HTML_FONT_HEADER4, HTML_FONT_HEADER5, HTML_FONT_HEADER6, HTML_FONT_ADDRESS, HTML_FONT_PLAIN,
    HTML_FONT_PLAIN_BOLD, HTML_FONT_PLAIN_ITALIC, HTML_FONT_LISTING, HTML_FONT_COUNT
};

struct ImageInfo;
struct WidgetInfo;

typedef struct ele_rec {
    int type;
    struct ImageInfo *pic_data;
    struct WidgetInfo *widget_data;
    XFontStruct *font;
    XFontStruct *wc_font;
    int alignment;
    char selected;
    int indent_level;
    int start_pos, end_pos;
    int x, y;
    int y_offset;
    int width;
    int line_number;
    int line_break;
    int line_height;
    int ele_id;
    int underline_number;
    char dashed_underline;
    char strikeout;
    unsigned long fg, bg;
    char *anchorName;
    char *anchorHRef;
    char *edata;
    int edata_len;
    struct ele_rec *next, *prev;
} ElementRec;

typedef struct HTMLLayoutContext {
    /* in: documents, resources, fonts */
    struct mark_up *header, *body, *footer;
    XFontStruct *fonts[HTML_FONT_COUNT];
    XFontStruct *wc_fonts[HTML_FONT_COUNT];
    int margin_width, margin_height;
    int percent_vertical_space;
    int wrap_preformatted;
    int charset;
    unsigned long foreground, background, anchor_fg, visited_anchor_fg;
    int anchor_underlines, visited_anchor_underlines;
    int dashed_anchor_lines, dashed_visited_anchor_lines;
    /* non-zero when href was visited; may be null */
    int (*visited)(void *closure, const char *href);
    void *closure;
    /* the shared image record of an img tag's SRC for the current font; null (or a null
       hook) gives the placeholder */
    struct ImageInfo *(*resolve_image)(void *closure, const char *src, XFontStruct *font);
    /* form widgets: the record of widget number (made, or reused and moved to x, y) for an
       input tag text; its baseline ascent; a finished form handed over (null hooks: no forms) */
    struct WidgetInfo *(*make_widget)(void *closure, const char *tag, int x, int y, int number,
                                      struct FormInfo *form);
    int (*widget_ascent)(void *closure, struct WidgetInfo *w);
    void (*add_form)(void *closure, struct FormInfo *form);
    /* out: owned by the context until HTMLLayoutFree */
    ElementRec *elements;
    int line_count;
    ElementRec **lines;
    char *title;
    int is_index;
} HTMLLayoutContext;

/* Lays out header, body and footer in *width pixels; returns the document height. *width
   grows to the widest line when a line needed more. */
int FormatAll(HTMLLayoutContext *ctx, int *width);
/* Widest preformatted line of a parsed document, in pixels. */
int DocumentWidth(HTMLLayoutContext *ctx, struct mark_up *list);
/* Counts the columns of one line of text starting at *column (tabs to multiples of 8); returns
   where the line ends (its newline or the end). A leading newline restarts at 0. */
const char *MaxTextWidth(const char *text, int *column);
/* Entry i: the first element of line i + 1, or null. */
ElementRec **MakeLineList(ElementRec *elist, int line_count);
/* Links element after last (as the head when last is null); returns it, the new last. */
ElementRec *AddEle(ElementRec **head, ElementRec *last, ElementRec *element);
/* Frees every element of list with its strings. */
void FreeLineList(ElementRec *list);
/* Frees what FormatAll stored in ctx. */
void HTMLLayoutFree(HTMLLayoutContext *ctx);

#ifdef __cplusplus
}
#endif

#endif
