/* Character sets of the HTML widget: bytes of 160 and more belong to the set of the
   charsetInfo code; codes with bit 128 set are two-byte sets. */
#ifndef FORGEBAY_HTMLCHARSET_H
#define FORGEBAY_HTMLCHARSET_H

#include <X11/Xlib.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HTML_CHARSET_DEFAULT = 130, HTML_CHARSET_HEBREW = 8, HTML_CHARSET_WIDE_BIT = 128 };

int HTMLCharsetIsWide(int code);
/* The character set tag of Motif compound strings for a code ("ISO8859-1" for unknown ones). */
const char *HTMLCharsetTag(int code);
/* Two-byte codes: a start position on the second byte of a character moves back by one, an
   end position on the first byte forward by one. Other codes and negative positions stay. */
void HTMLCharsetStartBound(int code, const char *text, int length, int *position);
void HTMLCharsetEndBound(int code, const char *text, int length, int *position);
/* Compound text: the code's designation before the first byte of 160 or more. Frees text;
   returns a new string (null for a null text). */
char *HTMLCharsetToCompoundText(int code, char *text);
/* Width of length bytes: two-byte codes measure low runs with font and high runs with
   wcfont; a null wcfont measures the whole text with font. Null or empty text: 0. */
int HTMLCharsetTextWidth(int code, XFontStruct *font, XFontStruct *wcfont, const char *text,
                         int length);

#ifdef __cplusplus
}
#endif

#endif
