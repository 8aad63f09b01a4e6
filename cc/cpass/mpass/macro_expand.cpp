// Macro expansion: calls and their arguments, substitution, "#" and "##", rescanning with
// hidden macros, and the defined operator of #if expressions.
#include <cstring>
#include <string>
#include <vector>

#include "buf.h"
#include "expand.h"
#include "lex.h"
#include "macro.h"
#include "macro_expand.h"
#include "pp.h"
#include "token.h"

// Replaces macro calls in token lists, in place. The entry points at the end lead to ex_rescan,
// which walks a list and hands a call it finds to ex_expand; that cuts the call out, has ex_subst
// build the replacement in front of the remaining tokens, and the walk resumes at the first new
// token. Recursion is held off by a bit in the macro's own record: ex_subst sets it and adds an
// end mark carrying the macro, and whoever takes that mark out of the list must clear the bit.
tk_token *(*ex_predicate)(tk_token *sharp) = nullptr;

namespace {

// Context of the expansion: bit 0 #if rules, bit 1 no further lines are read.
enum : int { ctx_line = 0, ctx_noread = 2, ctx_if = 3 };

int context = ctx_line;

using arglist = std::vector<tk_token *>;

// An end mark keeps the address of the macro's record in its text field, with length 0, so that
// field must not be read as characters.
st_macro *marked(const tk_token *t)
{
    return reinterpret_cast<st_macro *>(const_cast<char *>(t->text));
}

bool is_newline(const tk_token *t)
{
    return t->kind == tk_ws && t->length > 0 && t->text[t->length - 1] == '\n';
}

bool is_defined(const tk_token *t) { return t->kind == tk_id && tk_is(t, "defined"); }

// Appends the rest of the line, or the next line, in MODE to the list that holds AT (the
// nearer its end, the shorter the walk to it); the first new token or null.
tk_token *read_more(tk_token *at, int mode) { return bf_tokenize(nullptr, mode, at); }

// The "(" of a call of the function-like macro named by NAME, or null.
tk_token *ex_iscall(tk_token *name, bool readok)
{
    // Lines read here are appended to the list that holds NAME and stay there even when no "("
    // turns up. When a line brings only white space, the loop skips it and reads again.
    tk_token *p = name->next;
    for (;;) {
        while (p && p->kind == tk_ws)
            p = p->next;
        if (p)
            return p->kind == tk_lparen ? p : nullptr;
        if (!readok)
            return nullptr;
        p = read_more(name, bf_findparen);
        if (!p)
            return nullptr;
    }
}

void free_args(arglist &args)
{
    for (tk_token *a : args)
        tk_rml(a);
    args.clear();
}

tk_token *chain(const std::vector<tk_token *> &v)
{
    // Tokens in the vector may still carry links from the lists they came from, so each link is
    // set anew and the last one cleared. Writing `i + 1 < size` keeps an empty vector from
    // wrapping round.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        v[i]->next = v[i + 1];
    if (v.empty())
        return nullptr;
    v.back()->next = nullptr;
    return v.front();
}

// Collects the arguments from LPAREN to the matching ")"; RPAREN receives it. False at the end
// of the input (error 87).
bool ex_getargs(st_macro *m, tk_token *lparen, bool readok, arglist &args, tk_token *&rparen)
{
    // CUR gathers copies for one argument. The caller's tokens stay in the list, so ex_expand can
    // free the call in one piece, from the name to RPAREN.
    std::vector<tk_token *> cur;
    bool pending_ws = false;
    // Counts open parentheses, the call's own included. In `f((a,b),c)` the first comma is met at
    // depth 2 and copied, the second at depth 1, so two arguments result.
    int depth = 1;
    tk_token *p = lparen->next;
    tk_token *prev = lparen;
    for (;;) {
        if (!p) {
            p = readok ? read_more(prev, bf_inargs) : nullptr;  // prev ends the list
            if (!p) {
                for (tk_token *t : cur)
                    t->next = nullptr, tk_rm(t);
                // Only copies are released; the name and "(" remain in the list, and ex_rescan
                // goes on after the name as ordinary text.
                free_args(args);
                std::string n(m->name, static_cast<std::size_t>(m->length));
                fl_uerr(87, n.c_str());
                return false;
            }
            continue;
        }
        if (p->kind == tk_endmark) {
            // The replacement that hid this macro ends inside the call. The mark would be freed
            // with the call's tokens, so the macro is unhidden here or it could stay hidden for
            // later text.
            st_unhide(marked(p));
            prev->next = tk_rm(p);
            p = prev->next;
            continue;
        }
        if (p->kind == tk_ws) {
            // Held back until another token of the same argument follows, so white space vanishes
            // at both ends and a run inside, newlines included, becomes one blank: `( a   +  b )`
            // gives `a + b`.
            pending_ws = !cur.empty();
        } else if (depth == 1 && (p->kind == tk_comma || p->kind == tk_rparen)) {
            // Runs for an empty CUR too: `f()` yields one null argument and `f(a,)` yields two,
            // the second null.
            args.push_back(chain(cur));
            cur.clear();
            pending_ws = false;
            if (p->kind == tk_rparen) {
                rparen = p;
                return true;
            }
        } else {
            if (p->kind == tk_lparen)
                ++depth;
            else if (p->kind == tk_rparen)
                --depth;
            if (pending_ws)
                cur.push_back(st_make_token(tk_ws, " ", 1, p->line));
            pending_ws = false;
            if (p->kind == tk_id || p->kind == tk_ellipsis)
                cb_enter_token(p, 36);
            else if (p->kind == tk_string || p->kind == tk_wstring)
                cb_enter_token(p, 37);
            tk_token *c = tk_cp(p);
            c->next = nullptr;
            cur.push_back(c);
        }
        prev = p;
        p = p->next;
    }
}

void set_lines(tk_token *list, long line)
{
    for (; list; list = list->next)
        list->line = line;
}

tk_token *ex_rescan(tk_token *list, int ctx, bool readok);

// The "#" operator on an argument as collected.
tk_token *ex_stringize(const tk_token *arg, long line)
{
    // Quotes and backslashes are escaped only inside literals: the argument `"a\n"` gives
    // `"\"a\\n\""`, and a null argument gives `""`.
    std::string s = "\"";
    bool mb = pp_flags & pp_csi;
    for (const tk_token *t = arg; t; t = t->next) {
        if (t->kind != tk_char && t->kind != tk_string && t->kind != tk_wstring) {
            s.append(t->text, static_cast<std::size_t>(t->length));
            continue;
        }
        if (mb)
            tk_mb_begin();
        const char *p = t->text, *end = t->text + t->length;
        while (p < end) {
            // With -csi whole multibyte characters are stepped over, so a trailing byte that
            // equals a backslash or a quote is copied without an escape.
            std::size_t n = mb ? tk_mblen(p, end) : 1;
            if (n == 1 && (*p == '"' || *p == '\\'))
                s += '\\';
            s.append(p, n);
            p += n;
        }
        if (mb)
            tk_mb_end();
    }
    s += '"';
    const char *saved = ch_saven(s.data(), s.size());
    tk_token *res = tk_tokenize(saved);
    // The text is read back as source and must form a single string token. Anything else is kept
    // whole as one tk_badmade token with the same text.
    if (res && !res->next && res->kind == tk_string) {
        res->line = line;
        return res;
    }
    tk_rml(res);
    return st_make_token(tk_badmade, saved, static_cast<int>(s.size()), line);
}

// Pastes the list RIGHT onto the last token of OUT.
void ex_paste(std::vector<tk_token *> &out, tk_token *right, long line)
{
    // An empty right operand leaves the left token as it is.
    if (!right)
        return;
    // Only the first token of RIGHT is joined; the others follow unchanged. With X on the left and
    // the argument `b c`, the result is `Xb`, a blank and `c`. OUT must not be empty, which
    // ex_subst checks before calling.
    tk_token *left = out.back();
    std::string joined(left->text, static_cast<std::size_t>(left->length));
    joined.append(right->text, static_cast<std::size_t>(right->length));
    const char *saved = ch_saven(joined.data(), joined.size());
    tk_token *rest = right->next;
    right->next = nullptr;
    tk_rm(right);
    tk_token *res = tk_tokenize(saved);
    if (res && !res->next && res->kind != tk_ws && res->kind != tk_invalid) {
        // The left token's node is reused. Clearing aux matters for identifiers: ex_rescan passes
        // over those with a non-zero aux, and a newly formed name must get its own chance to be
        // expanded.
        left->kind = res->kind;
        left->text = res->text;
        left->length = res->length;
        left->aux = 0;
        left->browser |= 1;
        tk_rm(res);
    } else if (res && res->next) {
        // The joined text split into several tokens, as `+` and `x` do, so the pieces take the
        // left token's place.
        out.pop_back();
        left->next = nullptr;
        tk_rm(left);
        for (tk_token *t = res; t;) {
            tk_token *n = t->next;
            t->line = line;
            out.push_back(t);
            t = n;
        }
    } else {
        tk_rml(res);
        // Reached when the text reads back as nothing, white space or an invalid token; the joined
        // spelling is kept.
        left->kind = tk_badmade;
        left->text = saved;
        left->length = static_cast<int>(joined.size());
        left->aux = 0;
        left->browser |= 1;
    }
    for (tk_token *t = rest; t;) {
        tk_token *n = t->next;
        out.push_back(t);
        t = n;
    }
}

void push_list(std::vector<tk_token *> &out, tk_token *list)
{
    // The next fields are left as found: OUT is ordered by position alone until chain links it.
    for (tk_token *t = list; t;) {
        tk_token *n = t->next;
        out.push_back(t);
        t = n;
    }
}

tk_token *arg_copy(const arglist &args, int idx, long line)
{
    if (idx < 0 || static_cast<std::size_t>(idx) >= args.size())
        return nullptr;
    // A parameter may occur several times in the replacement, so each use takes its own copy and
    // ARGS keeps the original until ex_expand frees it.
    tk_token *c = tk_cpl(args[static_cast<std::size_t>(idx)]);
    set_lines(c, line);
    return c;
}

// The substituted replacement of M followed by REST.
tk_token *ex_subst(st_macro *m, const arglist &args, long line, int ctx, tk_token *rest)
{
    // With no identifier in the replacement nothing can recurse, so the macro is neither hidden
    // nor given an end mark. An empty replacement leaves just REST.
    if (m->flags & st_simple) {
        tk_token *c = tk_cpl(m->replacement);
        if (!c)
            return rest;
        set_lines(c, line);
        tk_eol(c)->next = rest;
        return c;
    }
    std::vector<tk_token *> out;
    auto expanded_arg = [&](int idx) -> tk_token * {
        if (idx >= 0 && static_cast<std::size_t>(idx) >= args.size()) {
            fl_werrl(line, 98);
            return nullptr;
        }
        // The argument is expanded as a list by itself, out of reach of the tokens after the call.
        // M is not hidden yet: in `f(f(1))` the inner call expands here, and any end mark it
        // leaves is consumed before the outer call hides f.
        return ex_rescan(arg_copy(args, idx, line), ctx | ctx_noread, false);
    };
    for (const tk_token *r = m->replacement; r; r = r->next) {
        switch (r->kind) {
        case tk_param:
            push_list(out, expanded_arg(r->aux));
            break;
        case tk_param_str:
            // A negative index turns into a huge one in the cast and fails the bound test like a
            // missing argument; both give `""`.
            push_list(out, ex_stringize(static_cast<std::size_t>(r->aux) < args.size()
                                         ? args[static_cast<std::size_t>(r->aux)]
                                         : nullptr,
                                     line));
            break;
        case tk_param_paste:
            push_list(out, arg_copy(args, r->aux, line));
            break;
        case tk_sharps: {
            const tk_token *n = r->next;
            if (!n)
                break;
            // Moves R on to the right operand, so that the outer loop does not emit it a second
            // time.
            r = n;
            tk_token *right = nullptr;
            if (n->kind == tk_param_paste || n->kind == tk_param) {
                // Nothing stands to the left, as for `x ## y` with x empty at the start of the
                // replacement, so there is no paste and the argument is expanded like an ordinary
                // parameter.
                if (out.empty()) {
                    push_list(out, expanded_arg(n->aux));
                    break;
                }
                right = arg_copy(args, n->aux, line);
            } else if (n->kind == tk_param_str) {
                right = ex_stringize(static_cast<std::size_t>(n->aux) < args.size()
                                      ? args[static_cast<std::size_t>(n->aux)]
                                      : nullptr,
                                  line);
            } else if (n->kind == tk_param_lit) {
                // The spellings of the whole argument are run together into one token, which is
                // then pasted as a unit.
                std::string text;
                if (static_cast<std::size_t>(n->aux) < args.size())
                    for (const tk_token *a = args[static_cast<std::size_t>(n->aux)]; a; a = a->next)
                        text.append(a->text, static_cast<std::size_t>(a->length));
                const char *saved = ch_saven(text.data(), text.size());
                right = st_make_token(tk_literal, saved, static_cast<int>(text.size()), line);
            } else {
                right = tk_cp(n);
                right->next = nullptr;
                right->line = line;
            }
            if (out.empty())
                push_list(out, right);
            else
                ex_paste(out, right, line);
            break;
        }
        default: {
            tk_token *c = tk_cp(r);
            c->next = nullptr;
            c->line = line;
            out.push_back(c);
        }
        }
    }
    // For `#define x x + 1` the list becomes `x + 1`, the mark, then REST: the inner x is met
    // while the macro is hidden, and the mark ends that before REST is scanned.
    st_hide(m);
    tk_token *mark = st_make_token(tk_endmark, reinterpret_cast<const char *>(m), 0, line);
    out.push_back(mark);
    tk_token *head = chain(out);
    mark->next = rest;
    return head;
}

// The defined operator at T; the list from there with the operator replaced by its value.
tk_token *ex_defined(tk_token *t)
{
    tk_token *p = t->next;
    auto skip = [](tk_token *q) {
        while (q && q->kind == tk_ws && !is_newline(q))
            q = q->next;
        return q;
    };
    p = skip(p);
    tk_token *name = nullptr, *last = nullptr;
    if (p && p->kind == tk_id) {
        name = last = p;
    } else if (p && p->kind == tk_lparen) {
        tk_token *q = skip(p->next);
        if (q && q->kind == tk_id) {
            tk_token *r = skip(q->next);
            if (r && r->kind == tk_rparen) {
                name = q;
                last = r;
            }
        }
    }
    if (!name) {
        fl_tkerror(96, 0, t);
        tk_token *end = t;
        while (end->next && !(is_newline(end->next) && !end->next->next))
            end = end->next;
        tk_token *rest = end->next;
        end->next = nullptr;
        tk_rml(t);
        tk_token *one = tk_bool(1);
        one->next = rest;
        return one;
    }
    // Must precede tk_rml below, since NAME is among the tokens freed there.
    bool def = st_lookup(name->text, name->length) != nullptr;
    cb_enter_token(name, def ? 24 : 25);
    // `defined ( A ) && B` is cut behind the ")", and with A defined the list becomes `1 && B`.
    tk_token *rest = last->next;
    last->next = nullptr;
    long line = t->line;
    tk_rml(t);
    tk_token *v = tk_bool(def ? 1 : 0);
    v->line = line;
    v->next = rest;
    return v;
}

// One invocation of M named by T, its arguments ARGS (of a function-like macro, whose list ends
// at RPAREN; T itself for an object-like one): the substituted list followed by the rest.
tk_token *ex_expand(st_macro *m, tk_token *t, arglist &args, tk_token *rparen, int ctx)
{
    long line = t->line;
    if (m->parameters < 0) {
        cb_enter_token(t, 31);
    } else {
        cb_enter_token(t, 30);
        // The single null argument of `f()` is the right count for one parameter, but has to
        // become none for a macro without parameters.
        if (m->parameters == 0 && args.size() == 1 && !args[0])
            args.clear();
        // A wrong count is a warning and the expansion goes on; ex_subst treats missing arguments
        // as empty and does not use surplus ones.
        if (args.size() != static_cast<std::size_t>(m->parameters))
            fl_werrl(line, 97);
        if ((pp_flags & pp_xc) && m->parameters > 0)
            for (tk_token *a : args)
                if (!a) {
                    fl_werrl(line, 98);
                    break;
                }
    }
    // Tested here, once a call is certain, so in transition mode a hidden function-like name
    // without "(" is still plain text.
    if (st_recurse(m))
        fl_fatal(77, nullptr);
    // Cuts the list behind the call so that tk_rml stops before REST. For an object-like macro
    // RPAREN is T, and just the name goes.
    tk_token *rest = rparen->next;
    rparen->next = nullptr;
    tk_rml(t);
    tk_token *r = ex_subst(m, args, line, ctx, rest);
    free_args(args);
    return r;
}

tk_token *ex_rescan(tk_token *list, int ctx, bool readok)
{
    // PP addresses the link that leads to the current token, so the token can be replaced without
    // knowing its predecessor. After an expansion PP does not move, and the result's first token
    // is examined next.
    tk_token **pp = &list;
    while (tk_token *t = *pp) {
        if (t->kind == tk_endmark) {
            st_unhide(marked(t));
            *pp = tk_rm(t);
            continue;
        }
        if ((ctx & 1) && t->kind == tk_sharp && ex_predicate) {
            *pp = ex_predicate(t);
            // Steps over the value token; a null list leaves PP in place and ends the loop.
            if (*pp)
                pp = &(*pp)->next;
            continue;
        }
        if (t->kind != tk_id || t->aux != 0) {
            pp = &t->next;
            continue;
        }
        // Tested before the macro lookup, so that the operand of `defined` is taken unexpanded.
        if ((ctx & 1) && is_defined(t)) {
            *pp = ex_defined(t);
            pp = &(*pp)->next;
            continue;
        }
        st_macro *m = st_ismacro(t);
        if (!m) {
            pp = &t->next;
            continue;
        }
        // Outside transition mode a name inside its own expansion stays as text; in that mode it
        // goes on towards ex_expand, where st_recurse makes it fatal.
        if (st_hidden(m) && !(pp_flags & pp_xt)) {
            tk_hide(t);
            pp = &t->next;
            continue;
        }
        if (m->parameters < 0) {
            arglist none;
            *pp = ex_expand(m, t, none, t, ctx);
            continue;
        }
        // A call may begin in a replacement and take its arguments from the text behind it: with
        // `#define g f`, `g(1)` becomes `f`, the mark of g, `(1)`. Removing the mark lets
        // ex_iscall see the "(".
        while (t->next && t->next->kind == tk_endmark) {
            st_unhide(marked(t->next));
            t->next = tk_rm(t->next);
        }
        tk_token *lparen = ex_iscall(t, readok && !(ctx & ctx_noread));
        if (!lparen) {
            pp = &t->next;
            continue;
        }
        arglist args;
        tk_token *rparen = nullptr;
        if (!ex_getargs(m, lparen, readok && !(ctx & ctx_noread), args, rparen)) {
            pp = &t->next;
            continue;
        }
        *pp = ex_expand(m, t, args, rparen, ctx);
    }
    return list;
}

// Runs an expansion in context CTX; restores the context word after it.
tk_token *run(tk_token *list, int ctx, bool readok)
{
    int saved = context;
    context = ctx;
    tk_token *r = ex_rescan(list, ctx, readok);
    context = saved;
    return r;
}

}  // namespace

void ex_init() { context = ctx_line; }

// The one entry that may read further lines, since a call in running text can extend over several.
tk_token *ex_input(tk_token *list) { return run(list, ctx_line, true); }

// A directive ends with its line, so a call left open there is error 87 instead of reading on.
tk_token *ex_directive(tk_token *list) { return run(list, ctx_noread, false); }

tk_token *ex_condexpr(tk_token *list) { return run(list, ctx_if, false); }
