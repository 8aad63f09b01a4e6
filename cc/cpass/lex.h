// Lexer of the front end: the preprocessor's token lists as parser tokens, keywords, literals
// and the current token for messages.
#pragma once
#include <cstddef>
#include <string>

struct ND1;

// Token codes of the parser.
enum : int {
    T_AND = 257, T_ANDAND, T_ASM, T_ASGOP, T_BREAK, T_CASE, T_CCON, T_COLON, T_COMMA, T_CONTINUE,
    T_DEFAULT, T_DIVOP, T_DO, T_ELLIPSIS, T_ELSE, T_ENUM, T_ASSIGN, T_EQUOP, T_FCON, T_FOR,
    T_GOTO, T_IDENT, T_IF, T_INCOP, T_ICON, T_LB, T_LC, T_LP, T_MINUS, T_OR, T_OROR, T_PLUS,
    T_QUEST, T_RB, T_RC, T_RELOP, T_RETURN, T_RP, T_SEMI, T_SHIFTOP, T_SIZEOF, T_STRUCT, T_STAR,
    T_STRING, T_STROP, T_SWITCH, T_TYPENAME, T_UNOP, T_WHILE, T_ER, T_CLASS, T_TYPE,
    T_VA_ARG_INCR
};

// The semantic value of a token.
struct Lex_value {
    int op;            // operator number; keyword value (storage class or type specifier)
    const char *name;  // identifier or keyword, interned
    int sym;           // typedef name: its symbol
    ND1 *node;         // constants and string literals: the leaf
    long line;         // line of the token
};
extern Lex_value yylval;

// The next token code, 0 at the end of the input.
int yylex();
// Keyword look-up: the slot of a keyword (0-45) or -1.
int lx_keyslot(const char *text, std::size_t length);
// Set after ";", "{", "}" and else; the next fetch records the statement line in db_curline.
extern int lx_getcur;
extern long db_curline;
// Decides whether a typedef name may stand as a type where it is read (null: always).
extern bool (*lx_type_allowed)();

// Text and length of the current token; "<EOF>" at the end of the input.
void lx_errtoken(const char **text, std::size_t *length);
// True when the current token is an identifier.
bool is_c_ident();

// Decodes the body of a character constant or string literal (escapes, multibyte characters
// for WIDE) and appends it to OUT: bytes, or for WIDE four bytes per character, most significant
// first. Returns the number of characters.
std::size_t doescape(std::string &out, const char *text, std::size_t length, bool wide);
