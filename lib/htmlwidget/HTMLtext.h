/* Element ranges of the HTML widget as text: document order, plain and formatted text. */
#ifndef FORGEBAY_HTMLTEXT_H
#define FORGEBAY_HTMLTEXT_H

#include "HTMLlayout.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when (a, pos_a) comes before (b, pos_b) in the document. */
int ElementLessThan(ElementRec *a, ElementRec *b, int pos_a, int pos_b);
/* 1 when the pair is in reverse document order. */
int SwapElements(ElementRec *a, ElementRec *b, int pos_a, int pos_b);
/* The last character position of a text element (0 for other kinds). */
int HTMLLastPosition(const ElementRec *e);

/* Text of the range from (start, start_pos) to (end, end_pos) inclusive (to the end of the
   list for a null end): lines indented by (x - left_margin) / space_width blanks. A new
   string (malloc), null when start is null. */
char *ParseTextToString(ElementRec *elist, ElementRec *start, ElementRec *end, int start_pos, int end_pos,
                        int space_width, int left_margin);
/* The same with "o " bullets and headings underlined by their level's character; fonts are
   the document's (the heading fonts are recognised by them). */
char *ParseTextToPrettyString(XFontStruct *const *fonts, ElementRec *elist, ElementRec *start, ElementRec *end,
                              int start_pos, int end_pos, int space_width, int left_margin);

#ifdef __cplusplus
}
#endif

#endif
