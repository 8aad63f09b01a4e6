// Constant and string leaves (stand-in).
#include "leaves.h"

#include <cstdlib>
#include <string>

#include "sym.h"
#include "trees.h"

ND1 *tr_int_const(const char *text, std::size_t length)
{
    ND1 *p = tr_newnode(ICON);
    p->type = TY_INT;
    p->value = static_cast<std::int64_t>(std::strtoull(std::string(text, length).c_str(), nullptr, 0));
    return p;
}

ND1 *tr_fcon(const char *text, std::size_t length)
{
    ND1 *p = tr_newnode(FCON);
    p->type = TY_DOUBLE;
    p->fvalue = std::strtold(std::string(text, length).c_str(), nullptr);
    return p;
}

ND1 *tr_ccon(std::int64_t value, std::size_t, bool wide)
{
    ND1 *p = tr_newnode(ICON);
    p->type = wide ? ty_wchar_t() : TY_INT;
    p->value = value;
    return p;
}

ND1 *tr_string(const char *bytes, std::size_t length, bool wide)
{
    ND1 *p = tr_newnode(STRING);
    p->type = ty_mkaryof(wide ? ty_wchar_t() : TY_CHAR, static_cast<int>(length));
    p->value = static_cast<std::int64_t>(length) - 1;
    p->sym = wide ? 1 : 0;
    p->extra = const_cast<char *>(st_nlookup(bytes, static_cast<int>(length)));
    return p;
}
