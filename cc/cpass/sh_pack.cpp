#include "sh_pack.h"

#include <cstdlib>
#include <string>

#include "cpass_msgs.h"
#include "err.h"
#include "mpass/token.h"
#include "types.h"

namespace {
const tk_token *skip_blanks(const tk_token *t)
{
    while (t && t->kind == tk_ws)
        t = t->next;
    return t;
}

bool is(const tk_token *t, unsigned short kind) { return t && t->kind == kind; }
}

void sh_pack(const tk_token *tokens)
{
    const tk_token *t = skip_blanks(tokens);
    long line = t ? t->line : 0;
    if (!is(t, tk_lparen)) {
        wlerr(static_cast<int>(line), E_IGNORE_MALFORMED_PRAGMA_PACK);
        return;
    }
    t = skip_blanks(t->next);
    if (is(t, tk_rparen)) {
        Pack_align = 0;
        return;
    }
    bool negative = is(t, tk_minus) || is(t, tk_uminus);
    if (negative)
        t = skip_blanks(t->next);
    const tk_token *number = t;
    t = is(t, tk_int) ? skip_blanks(t->next) : nullptr;
    if (!is(t, tk_rparen)) {
        wlerr(static_cast<int>(line), E_IGNORE_MALFORMED_PRAGMA_PACK);
        return;
    }
    long n = std::strtol(std::string(number->text, static_cast<std::size_t>(number->length)).c_str(), nullptr, 0);
    if (negative)
        n = -n;
    if (n == 1 || n == 2) {
        Pack_align = static_cast<int>(n * 8);
        return;
    }
    wlerr(static_cast<int>(line), E_BAD_PRAGMA_PACK_VALUE, static_cast<int>(n));
    if (n > 2 && (n & (n - 1)) == 0)
        Pack_align = 0;
}
