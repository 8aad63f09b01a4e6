#include "sh_cursor.h"

#include <cstdlib>

#include "mpass/token.h"
#include "sym.h"

Sh_cursor::Sh_cursor(tk_token *first, int line) : at_(first), line_(line) {}

tk_token *Sh_cursor::peek() const
{
    tk_token *t = at_;
    while (t && t->kind == tk_ws)
        t = t->next;
    return t;
}

tk_token *Sh_cursor::take()
{
    tk_token *t = peek();
    at_ = t ? t->next : nullptr;
    return t;
}

bool Sh_cursor::take_if(unsigned short kind)
{
    tk_token *t = peek();
    if (!t || t->kind != kind)
        return false;
    take();
    return true;
}

bool Sh_cursor::integer(long &value)
{
    tk_token *saved = at_;
    bool negative = take_if(tk_minus) || take_if(tk_uminus);
    tk_token *t = peek();
    if (!t || t->kind != tk_int) {
        at_ = saved;
        return false;
    }
    take();
    value = std::strtol(sh_text(t).c_str(), nullptr, 0);
    if (negative)
        value = -value;
    return true;
}

tk_token *Sh_cursor::identifier()
{
    tk_token *t = peek();
    if (!t || t->kind != tk_id)
        return nullptr;
    return take();
}

std::string sh_text(const tk_token *t) { return std::string(t->text, static_cast<std::size_t>(t->length)); }

const char *sh_intern(const tk_token *t) { return st_lookup(sh_text(t).c_str()); }
