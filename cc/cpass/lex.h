// Lexer of the front end: the preprocessor's token lists as parser tokens, keywords, literals
// and the current token for messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "acgram_parse.h"  // token codes, yylval

// The next token code, 0 at the end of the input.
int yylex();
// Keyword look-up: the slot of a keyword (0-45) or -1.
int lx_keyslot(const char *text, std::size_t length);
// Set after ";", "{", "}" and else; the next fetch records the statement line in db_curline.
extern int lx_getcur;
extern long db_curline;
// Browser data: the line of the last "}", where the current focus unit ends.
extern int cb_focus_lineno;

// Text and length of the current token; "<EOF>" at the end of the input.
void lx_errtoken(const char **text, std::size_t *length);
// The browser hook of the preprocessor: enters token T's text at its line with KIND, once per
// token (its browser bit 2 marks it entered).
struct tk_token;
void cb_enter_token(tk_token *t, int kind);

// True when the current token is an identifier.
bool is_c_ident();

// The directive token mode: while a directive is handled the lexer reads its token list.
// lx_s_sharp starts it (the main list must be used up), lx_e_sharp ends it. lx_sh_yylex makes
// the next token that is not blank current and returns its code as yylex classifies it (no
// leaf for constants and strings, no message), or 0 at the end of the line.
void lx_s_sharp(tk_token *list);
void lx_e_sharp();
int lx_sh_yylex(const char **text, std::size_t *length);
tk_token *lx_sh_token();  // the directive's current token, null at the end

// Decodes the body of a character constant or string literal (escapes, multibyte characters
// for WIDE) and appends it to OUT: bytes, or for WIDE four bytes per character, most significant
// first. Returns the number of characters.
std::size_t doescape(std::string &out, const char *text, std::size_t length, bool wide);
// One wide character of a decoded body: its four bytes, the first the most significant.
std::uint32_t lx_mbtowc(const char *bytes);
