#include <string>
#include <unordered_map>

#include "cpass_msgs.h"
#include "err.h"
#include "lex.h"
#include "mpass/token.h"
#include "options.h"
#include "sh_cursor.h"
#include "sh_pragma.h"
#include "stmt.h"
#include "sym.h"
#include "tr_core.h"

namespace {
struct Attribute {
    const char *name;
    unsigned bit;
    // Bits removed before the attribute's own bit is set, so the later of inline and no_inline
    // wins.
    unsigned clears;
};
const Attribute attributes[] = {
    {"no_side_effect", SY_NO_SIDE_EFFECT, 0},
    {"inline", SY_INLINE, SY_NO_INLINE},
    {"no_inline", SY_NO_INLINE, SY_INLINE},
    {"does_not_read_global_data", SY_NO_GLOBAL_READS, 0},
    {"does_not_write_global_data", SY_NO_GLOBAL_WRITES, 0},
    {"rarely_called", SY_RARELY_CALLED, 0},
    {"does_not_return", SY_NO_RETURN, 0},
    {"returns_new_memory", SY_NEW_MEMORY, 0},
};

const Attribute *attribute(const char *name)
{
    for (const Attribute &a : attributes)
        if (std::string(a.name) == name)
            return &a;
    return nullptr;
}

// The declared function of ID for pragma PRAGMA, warning 1104 or 1105 when there is none.
int pragma_function(Sh_cursor &in, tk_token *id, const char *pragma)
{
    int sym = sh_named_symbol(id);
    std::string name = sh_text(id);
    if (!sym)
        wlerr(in.line(), E_PRAGMA_FUNC_UNDECLARED, name.c_str(), pragma);
    else if (!ty_isfunc(sy_entry(sym).type))
        wlerr(in.line(), E_PRAGMA_FUNC_REQUIRED, name.c_str(), pragma);
    else
        return sym;
    return 0;
}

// Alignment requests by interned name.
std::unordered_map<const char *, int> &align_requests()
{
    // The keys hash and compare as pointers, so a request is found only when both sides pass the
    // same interned string.
    static std::unordered_map<const char *, int> requests;
    return requests;
}

// "( n )" of the loop pragmas.
bool parenthesised_integer(Sh_cursor &in, long &n)
{
    // The chain stops at the first token that does not fit, so the callers use n only when the
    // result is true.
    return in.take_if(T_LP) && in.integer(n) && in.take_if(T_RP);
}
}

bool sh_list(Sh_cursor &in, const std::function<void(tk_token *)> &each)
{
    if (!in.take_if(T_LP))
        return false;
    for (;;) {
        // An identifier is required after the parenthesis and after each comma, so "()" fails at
        // once and "(a,)" fails after a has been handled.
        tk_token *id = in.identifier();
        if (!id)
            return false;
        each(id);
        if (in.take_if(T_RP))
            return true;
        if (!in.take_if(T_COMMA))
            return false;
    }
}

int sh_named_symbol(tk_token *id)
{
    cb_enter_token(id, 216);
    return sy_lookup(sh_intern(id), SY_NORMAL, 0);
}

void sh_unknown_control_flow(Sh_cursor &in)
{
    bool ok = sh_list(in, [&](tk_token *id) {
        if (int sym = sh_named_symbol(id))
            sy_entry(sym).flags |= SY_UNKNOWN_CONTROL_FLOW;
        else
            wlerr(in.line(), E_UNKNOWN_CTRL_FLOW_UNDECLARED, sh_text(id).c_str());
    });
    if (!ok)
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_UCF);
}

bool sh_is_function_attribute(const char *name) { return attribute(name) != nullptr; }

void sh_function_attribute(const char *name, Sh_cursor &in)
{
    const Attribute *a = attribute(name);
    bool ok = sh_list(in, [&](tk_token *id) {
        if (int sym = pragma_function(in, id, a->name)) {
            Symbol &s = sy_entry(sym);
            s.flags = (s.flags & ~a->clears) | a->bit;
        }
    });
    if (!ok)
        wlerr(in.line(), E_MALFORMED_PRAGMA_W_FUNC, a->name);
}

void sh_opt(Sh_cursor &in)
{
    if (maxopt == 0)
        return;
    long n = -1;
    if (!in.integer(n) || n < 0 || n > 5) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_OPT);
        return;
    }
    // A level above the limit is lowered, not refused: with maxopt 3, a request for 5 warns and
    // then applies 3 to the list.
    if (n > maxopt) {
        wlerr(in.line(), E_PRAGMA_OPT_REDUCED, static_cast<int>(n), maxopt);
        n = maxopt;
    }
    bool ok = sh_list(in, [&](tk_token *id) {
        if (int sym = pragma_function(in, id, "opt"))
            sy_entry(sym).optlevel = static_cast<unsigned char>(n ? n : 125);
    });
    if (!ok)
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_OPT);
}

void sh_align(Sh_cursor &in)
{
    long n = 0;
    if (!in.integer(n)) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_ALIGN);
        return;
    }
    // The mask test passes powers of two: 16 & 15 is 0, while 12 & 11 is 8 and is refused. Zero
    // would pass it too, which is why n < 1 is tested separately.
    if (n < 1 || n > 128 || (n & (n - 1)) != 0) {
        wlerr(in.line(), E_BAD_PRAGMA_ALIGN_VALUE, static_cast<int>(n));
        return;
    }
    bool ok = sh_list(in, [&](tk_token *id) {
        cb_enter_token(id, 216);
        // No symbol is looked up, so the name need not be declared yet. The value is kept in bits,
        // 16 becoming 128, and a repeated request replaces the earlier one.
        align_requests()[sh_intern(id)] = static_cast<int>(n * 8);
    });
    if (!ok)
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_ALIGN);
}

int align_use(const char *name)
{
    auto it = align_requests().find(name);
    if (it == align_requests().end())
        return 0;
    // Copied out first, because the erase invalidates the iterator.
    int bits = it->second;
    align_requests().erase(it);
    return bits;
}

void sh_error_messages(Sh_cursor &in)
{
    // "default" is a keyword, the other two identifiers
    int code = in.take_if(T_LP) ? in.peek() : 0;
    tk_token *setting = code == T_IDENT || code == T_DEFAULT ? in.take() : nullptr;
    std::string word = setting ? sh_text(setting) : "";
    // The value 2 stands for a setting that is none of the three words, including a missing one,
    // whose word is empty.
    int value = word == "on" ? 0 : word == "off" ? 1 : word == "default" ? -1 : 2;
    if (value == 2 || !in.take_if(T_COMMA)) {
        wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_EMSG);
        return;
    }
    for (;;) {
        tk_token *tag = in.identifier();
        if (!tag)
            break;
        // Tags take effect one at a time: in "(off, a, b c)" both a and b are switched off before
        // the warning is given.
        processing_errtag(sh_text(tag).c_str(), value);
        if (in.take_if(T_RP))
            return;
        if (!in.take_if(T_COMMA))
            break;
    }
    wlerr(in.line(), E_IGNORE_MALFORMED_PRAGMA_EMSG);
}

void sh_unroll(Sh_cursor &in)
{
    long n = 0;
    if (parenthesised_integer(in, n))
        sm_unroll(static_cast<int>(n));
    else
        wlerr(in.line(), E_IGNORE_BAD_PRAGMA_UNROLL);
}

void sh_pipeloop(Sh_cursor &in)
{
    long n = 0;
    if (parenthesised_integer(in, n))
        sm_pipeloop(static_cast<int>(n));
    else
        wlerr(in.line(), E_IGNORE_BAD_PRAGMA_PIPELOOP);
}

void sh_nomemorydepend(Sh_cursor &) { sm_nomemdep(); }
