/*
 * Reads a directive's tokens with one token of lookahead. The constructor and destructor bracket
 * the lexer's directive mode, so a cursor must live as long as the reading does. peek fills the
 * lookahead through fetch and take empties it; the other readers build on these two.
 */
#include "sh_cursor.h"

#include <cstdlib>

#include "lex.h"
#include "mpass/token.h"
#include "sym.h"

Sh_cursor::Sh_cursor(tk_token *first, int line) : line_(line) { lx_s_sharp(first); }

Sh_cursor::~Sh_cursor() { lx_e_sharp(); }

void Sh_cursor::fetch()
{
    if (fetched_)
        return;
    const char *text;
    std::size_t length;
    code_ = lx_sh_yylex(&text, &length);
    token_ = lx_sh_token();
    fetched_ = true;
}

int Sh_cursor::peek()
{
    fetch();
    return code_;
}

tk_token *Sh_cursor::take()
{
    fetch();
    fetched_ = false;
    return token_;
}

bool Sh_cursor::take_if(int code)
{
    if (peek() != code)
        return false;
    take();
    return true;
}

bool Sh_cursor::integer(long &value)
{
    bool negative = take_if(T_MINUS);
    if (peek() != T_ICON)
        return false;
    // Base 0 reads "0x10" as 16 and "010" as 8; the minus sign came as a separate token.
    value = std::strtol(sh_text(take()).c_str(), nullptr, 0);
    if (negative)
        value = -value;
    return true;
}

tk_token *Sh_cursor::identifier() { return peek() == T_IDENT ? take() : nullptr; }

std::string sh_text(const tk_token *t) { return std::string(t->text, static_cast<std::size_t>(t->length)); }

const char *sh_intern(const tk_token *t) { return st_lookup(sh_text(t).c_str()); }
