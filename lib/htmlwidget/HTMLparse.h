/* Markup parser of the HTML widget: text runs and tags as a flat list of records. */
#ifndef FORGEBAY_HTMLPARSE_H
#define FORGEBAY_HTMLPARSE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Tag codes; 0 is a text run, M_UNKNOWN a tag of any other name (comments too). */
enum {
    M_NONE = 0, M_TITLE = 1, M_HEADER_1 = 2, M_HEADER_2, M_HEADER_3, M_HEADER_4, M_HEADER_5,
    M_HEADER_6 = 7, M_ANCHOR = 8, M_PARAGRAPH = 9, M_ADDRESS = 10, M_PLAIN_TEXT = 11,
    M_UNUM_LIST = 12, M_NUM_LIST = 13, M_LIST_ITEM = 14, M_DESC_LIST = 15, M_DESC_TITLE = 16,
    M_DESC_TEXT = 17, M_PREFORMAT = 18, M_PLAIN_FILE = 19, M_LISTING_TEXT = 20, M_INDEX = 21,
    M_MENU = 22, M_DIRECTORY = 23, M_IMAGE = 24, M_FIXED = 25, M_BOLD = 26, M_ITALIC = 27,
    M_EMPHASIZED = 28, M_STRONG = 29, M_CODE = 30, M_SAMPLE = 31, M_KEYBOARD = 32,
    M_VARIABLE = 33, M_CITATION = 34, M_BLOCKQUOTE = 35, M_STRIKEOUT = 36, M_INPUT = 37,
    M_FORM = 38, M_HRULE = 39, M_LINEBREAK = 40, M_BASE = 41, M_SELECT = 42, M_OPTION = 43,
    M_TEXTAREA = 44, M_UNKNOWN = 255
};

/* One text run or tag; the strings belong to the record. */
struct mark_up {
    int type;           /* tag code, 0 for text */
    int is_end;         /* 1 for an end tag */
    char *start;        /* start tag: name and attributes, entities expanded */
    char *text;         /* text run, entities expanded */
    char *end;          /* end tag: the text after "</" */
    struct mark_up *next;
};

/* Frees old (may be null), then parses text; null for a null or empty text. */
struct mark_up *HTMLParse(struct mark_up *old, const char *text);
void FreeObjList(struct mark_up *list);
/* Appends mark after last (or as the head); an empty text record is freed unless keep_empty.
   Returns the new last record. */
struct mark_up *AddObj(struct mark_up **head, struct mark_up *last, struct mark_up *mark,
                       int keep_empty);
/* The value of attribute param in a tag's text (a new string the caller frees), "1" for an
   attribute without "=", null when absent. */
char *ParseMarkTag(const char *text, const char *mtext, const char *param);
/* Byte values with A-Z mapped to a-z; the folding of caseless_equal. */
extern const unsigned char map_table[256];
int caseless_equal(const char *a, const char *b);
void clean_white_space(char *s);

#ifdef __cplusplus
}
#endif

#endif
