// String helpers of the build GUI; new strings are heap strings the caller frees.
#pragma once
#include <cwchar>

// SRC into DST with a backslash before every double quote (DST must hold the result).
void quoteStringDblQuote(const char *src, char *dst);
// The sum of the bytes taken as signed chars.
int strhash(const char *text);
char *mbsfromwcs(const wchar_t *wide);
// "<name> in <directory>" (translated) for a path with a slash; "/" for "/"; null otherwise.
char *basenameFirstOrder(const char *path);
// &quot; &lt; &gt; &amp; decoded once.
char *HTMLtoText(const char *html);
// Characters of TEXT; from a byte that starts no valid character on, every byte counts one.
int mbstrlen(const char *text);
// Cuts the blanks at the end in place and returns the first non-blank, or null.
char *removeWhitespace(char *text);
