// Predicates: named sets of answers, asserted by #assert and -A, retracted by #unassert, tested
// in #if.
#include "predicate.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "mpass.h"
#include "cpass_msgs.h"
#include "macro_expand.h"
#include "pp.h"
#include "token.h"

namespace {
// Keeps a table of predicate names, each with a list of answer texts, and answers membership
// questions on it. Directive operands and option text arrive as token lists; an answer is
// flattened into one normalized string, so adding, removing and testing all compare plain strings.
// The table holds its own copies, so the tokens may go back to the pool afterwards. The directive
// handlers leave their operands with the caller, while the #if test consumes its tokens and
// returns a new list. pd_init empties the table, so it has to run before anything is asserted.
struct Predicate {
    std::string name;
    std::list<std::string> answers;  // newest first
};
std::vector<Predicate> pd_table;

Predicate *find(const std::string &name)
{
    for (Predicate &p : pd_table)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::string text_of(const tk_token *t) { return std::string(t->text, static_cast<std::size_t>(t->length)); }

const tk_token *skip_ws(const tk_token *t)
{
    // Accepts null, so callers can pass a next pointer straight in and test the result once for
    // the end of the list.
    while (t && tk_isws(t))
        t = t->next;
    return t;
}

// The answer from T (the first token after "(" and its white space) to the matching ")".
// Returns the token after ")", or sets *UNCLOSED when the list ends first.
const tk_token *answer_of(const tk_token *t, std::string &answer, bool &unclosed)
{
    int depth = 0;
    // Remembers white space until another token follows. With the leading white space skipped by
    // the callers, "a   b )" gives "a b", and the blank before ")" is dropped.
    bool blank = false;
    unclosed = false;
    for (; t; t = t->next) {
        if (tk_isws(t)) {
            blank = true;
            continue;
        }
        // Only a ")" at depth 0 ends the answer; nested pairs belong to it, so "f(x) )" gives
        // "f(x)". Null is also returned when this ")" is the last token, which is why UNCLOSED is
        // a separate result.
        if (t->kind == tk_rparen && depth == 0) {
            return t->next;
        }
        if (t->kind == tk_lparen)
            ++depth;
        else if (t->kind == tk_rparen)
            --depth;
        if (blank && !answer.empty())
            answer += ' ';
        blank = false;
        answer += text_of(t);
    }
    unclosed = true;
    return nullptr;
}

void add_answer(const std::string &name, const std::string &answer)
{
    Predicate *p = find(name);
    if (!p) {
        // The push may move the whole vector, so the pointer is taken from back() afterwards.
        // Pointers from an earlier find are stale after this.
        pd_table.push_back({name, {}});
        p = &pd_table.back();
    }
    // An answer is stored once per name, so a single remove is enough to retract it however often
    // it was asserted.
    if (std::find(p->answers.begin(), p->answers.end(), answer) == p->answers.end())
        p->answers.push_front(answer);
}

// #assert on OPERANDS (not freed).
void do_assert(const tk_token *operands)
{
    const tk_token *t = skip_ws(operands);
    if (!t) {
        fl_uerr(E_EMPTY_ASSERT_DIRECTIVE);
        return;
    }
    if (t->kind != tk_id) {
        fl_uerr(E_ASSERT_IDENTIFIER_EXPECTED);
        return;
    }
    std::string name = text_of(t);
    t = skip_ws(t->next);
    // A name without a parenthesis returns here before add_answer, so no record is made for it.
    if (!t)
        return;
    if (t->kind != tk_lparen) {
        fl_uerr(E_ASSERT_ID_DOT_DOT_EXPECTED);
        return;
    }
    t = skip_ws(t->next);
    if (!t) {
        fl_uerr(E_NO_TOKENS_AFTER_ASSERT_NAME);
        return;
    }
    if (t->kind == tk_rparen) {
        fl_uerr(E_ASSERT_NO_TKNS_BETWEEN_PARENS);
        return;
    }
    std::string answer;
    bool unclosed;
    const tk_token *rest = answer_of(t, answer, unclosed);
    if (unclosed) {
        fl_uerr(E_ASSERT_MISSING_PAREN);
        return;
    }
    add_answer(name, answer);
    // tk_extra returns its list to the pool, but these tokens still belong to the operands, so it
    // gets a copy.
    if (rest)
        tk_extra(tk_cpl(rest));
}
}

void pd_init() { pd_table.clear(); }

// The #if expansion hands predicate tests here (set once, before main).
static const bool hooked = (ex_predicate = pd_replace, true);

bool pd_has(const std::string &name, const std::string &answer)
{
    const Predicate *p = find(name);
    // An unknown name and a name whose answers were all retracted both give false.
    return p && std::find(p->answers.begin(), p->answers.end(), answer) != p->answers.end();
}

void pd_preassert()
{
    add_answer("cpu", "i386");
    add_answer("system", "unix");
    add_answer("machine", "i386");
}

void pd_option(const char *text)
{
    // An empty argument has no token at all.
    tk_token *list = text && *text ? tk_tokenize(text) : nullptr;
    const tk_token *t = skip_ws(list);
    if (t && t->kind == tk_minus) {
        pp_nodefaults();
        if (skip_ws(t->next))
            fl_werr(E_TOKENS_AFTER_A_IGNORED);
    } else if (t && t->kind == tk_id) {
        // The answer is copied into a string here, so the list can be released below and TEXT need
        // not outlive the call.
        do_assert(t);
    } else {
        fl_uerr(E_IDENTIFIER_EXPECTED_AFTER_A);
    }
    tk_rml(list);
}

tk_token *pd_assert(tk_token *operands, int)
{
    do_assert(operands);
    return operands;
}

tk_token *pd_unassert(tk_token *operands, int)
{
    const tk_token *t = skip_ws(operands);
    if (!t) {
        fl_uerr(E_EMPTY_UNASSERT_DIRECTIVE);
        return operands;
    }
    if (t->kind != tk_id) {
        fl_uerr(E_UNASSERT_REQUIRES_IDENTIFIER);
        return operands;
    }
    std::string name = text_of(t);
    t = skip_ws(t->next);
    if (!t) {
        // Without an answer every answer of the name goes, but the record stays, now empty.
        if (Predicate *p = find(name))
            p->answers.clear();
        return operands;
    }
    if (t->kind != tk_lparen) {
        fl_uerr(E_L_PAREN_EXPECTED_AFT_FIRST_ID);
        return operands;
    }
    t = skip_ws(t->next);
    if (!t) {
        fl_uerr(E_TOKENS_EXPECTED_AFTER_L_PAREN);
        return operands;
    }
    if (t->kind == tk_rparen) {
        fl_uerr(E_EMPTY_PREDICATE_ARGUMENT);
        return operands;
    }
    std::string answer;
    bool unclosed;
    const tk_token *rest = answer_of(t, answer, unclosed);
    if (unclosed) {
        fl_uerr(E_R_PAREN_EXPECTED);
        return operands;
    }
    if (Predicate *p = find(name))
        p->answers.remove(answer);
    if (rest)
        tk_extra(tk_cpl(rest));
    return operands;
}

tk_token *pd_replace(tk_token *sharp)
{
    // From here on T is the head of what is left: each token is returned to the pool as soon as it
    // has been read.
    tk_token *t = tk_rmws(tk_rm(sharp));
    // Tokens up to the end: value 1, the rest of the expression dropped.
    auto one = [](tk_token *rest) {
        tk_rml(rest);
        return tk_bool(1);
    };
    if (!t) {
        fl_uerr(E_IDENT_EXPECTED_AFTER_POUND);
        return tk_bool(1);
    }
    if (t->kind != tk_id) {
        fl_uerr(E_IDENT_EXPECTED_AFTER_POUND);
        // The offending token stays at the head of the returned list, unlike the paths where
        // nothing is left and a 1 stands in.
        return t;
    }
    std::string name = text_of(t);
    t = tk_rmws(tk_rm(t));
    if (!t) {
        fl_uerr(E_PAREN_EXPECTED_AFTER_ID_PND);
        return tk_bool(1);
    }
    if (t->kind != tk_lparen) {
        fl_uerr(E_PAREN_EXPECTED_AFTER_ID_PND);
        return t;
    }
    t = tk_rmws(tk_rm(t));
    if (!t) {
        fl_uerr(E_TOKENS_EXPECTED_AFTER_ID_PND);
        return tk_bool(1);
    }
    if (t->kind == tk_rparen) {
        fl_uerr(E_TKNS_EXPECTED_BETWEEN_PARENS);
        tk_token *v = tk_bool(1);
        // Only the ")" is removed, so the expression after "()" is kept behind the value 1.
        v->next = tk_rm(t);
        return v;
    }
    std::string answer;
    bool unclosed;
    // AFTER is found before any token is released. For "i386 ) && X" it is the white space before
    // "&&".
    const tk_token *after = answer_of(t, answer, unclosed);
    if (unclosed) {
        fl_uerr(E_MISSING_R_PAREN);
        return one(t);
    }
    // Releases the answer and its ")". When AFTER is null the whole list goes and the value token
    // has no successor.
    tk_token *rest = tk_rmto(t, const_cast<tk_token *>(after));
    tk_token *v = tk_bool(pd_has(name, answer) ? 1 : 0);
    v->next = rest;
    return v;
}
