// Comments typed by the user, and comments made safe inside single quotes.
#pragma once

class Wsk_strlist;

// Appends the lines of standard input (without newlines) up to the end of input, a line
// holding "." alone or an empty line. On a terminal it prompts "Comment?\n", "> " before
// each line, and ends with "<\n".
void wsk_read_comment(Wsk_strlist *lines);
// COMMENT for use between single quotes: each ' becomes '\''; the output (SIZE bytes) is
// always terminated and never cut inside an expanded quote.
char *wsk_quote_comment(const char *comment, char *out, int size);
// 1 when TEXT holds only white space or nothing.
int wsk_empty_line(const char *text);
