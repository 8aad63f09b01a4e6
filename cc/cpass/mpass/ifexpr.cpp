// #if expressions: operands, an operator-precedence parse into a tree, and its evaluation on
// unsigned 32-bit words (a signed value is the same word read as two's complement, so nothing
// overflows: INT_MIN / -1 is 0x80000000 with remainder 0).
#include "ifexpr.h"

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "expand.h"
#include "options.h"
#include "cpass_msgs.h"
#include "escape.h"
#include "pp.h"
#include "predicate.h"
#include "token.h"

namespace {

// Turns the tokens of an #if or #elif into a 32-bit word. xp_value expands the operands, passes
// what starts at a "#" to pd_replace and hands the list to xp_eval; there Parser builds a vector
// of Nodes, and Evaluator walks it from the root index. Leaves get their words from xp_number and
// xp_charconst during the parse, so signedness is settled before evaluation starts. A syntax error
// leaves the parser as an exception, which xp_eval turns into 1. The order of the enumerators
// matters, because reduce tests a range of them.
enum Op {
    O_LEAF, O_POS, O_NEG, O_COMPL, O_NOT,
    O_MUL, O_DIV, O_MOD, O_ADD, O_SUB, O_SHL, O_SHR,
    O_LT, O_LE, O_GT, O_GE, O_EQ, O_NE,
    O_AND, O_XOR, O_OR, O_ANDAND, O_OROR,
    O_COND,    // a ? b : c, complete
    O_QUEST,   // "?" waiting for its ":"
    O_LPAREN,
};

// A higher number binds tighter. The 12 of "?" is also written out in operator_expected, so the
// two must change together. O_LPAREN falls to 0, but barrier stops it before its precedence is
// compared.
int prec(Op op)
{
    switch (op) {
    case O_POS: case O_NEG: case O_COMPL: case O_NOT: return 23;
    case O_MUL: case O_DIV: case O_MOD: return 22;
    case O_ADD: case O_SUB: return 21;
    case O_SHL: case O_SHR: return 20;
    case O_LT: case O_LE: case O_GT: case O_GE: return 19;
    case O_EQ: case O_NE: return 18;
    case O_AND: return 17;
    case O_XOR: return 16;
    case O_OR: return 15;
    case O_ANDAND: return 14;
    case O_OROR: return 13;
    case O_COND: case O_QUEST: return 12;
    default: return 0;
    }
}

bool unary(Op op) { return op == O_POS || op == O_NEG || op == O_COMPL || op == O_NOT; }

// The two-operand operator of a token, or O_LEAF.
Op binary_of(unsigned short kind)
{
    switch (kind) {
    case tk_mult: return O_MUL;
    case tk_div: return O_DIV;
    case tk_mod: return O_MOD;
    case tk_plus: return O_ADD;
    case tk_minus: return O_SUB;
    case tk_lshift: return O_SHL;
    case tk_rshift: return O_SHR;
    case tk_lt: return O_LT;
    case tk_le: return O_LE;
    case tk_gt: return O_GT;
    case tk_ge: return O_GE;
    case tk_eq: return O_EQ;
    case tk_ne: return O_NE;
    case tk_and: return O_AND;
    case tk_xor: return O_XOR;
    case tk_or: return O_OR;
    case tk_andand: return O_ANDAND;
    case tk_oror: return O_OROR;
    default: return O_LEAF;
    }
}

// a, b and c are indexes into Parser::nodes rather than pointers, so they stay valid when the
// vector grows; -1 means no such operand. Children are added before their parent.
struct Node {
    Op op;
    xp_word val;  // leaves
    bool uns;     // the result is unsigned
    int a = -1, b = -1, c = -1;
};

// An invalid number made of digits only (08 outside -Xt) is read as a number.
bool all_digits(const tk_token *t)
{
    if (t->length <= 0)
        return false;
    for (int i = 0; i < t->length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(t->text[i])))
            return false;
    return true;
}

// Identifiers are operands because a name left after expansion counts as 0: operand_expected gives
// it a default xp_word.
bool is_operand(const tk_token *t)
{
    return t->kind == tk_int || t->kind == tk_float || t->kind == tk_char || t->kind == tk_id ||
           (t->kind == tk_invalid && all_digits(t));
}

struct SyntaxError {};

// Works with two stacks: operands holds node indexes, ops the operators not yet reduced. In 1 + 2
// * 3 the "*" (22) does not reduce the "+" (21), so at the end the product is built first, then
// the sum. Nothing clears the stacks, so one object parses one list.
class Parser {
public:
    std::vector<Node> nodes;

    int parse(const tk_token *list)
    {
        bool want_operand = true;
        for (const tk_token *t = list; t; t = t->next) {
            if (tk_isws(t))
                continue;
            if (want_operand)
                want_operand = operand_expected(t);
            else
                want_operand = operator_expected(t);
        }
        // Catches an empty list as well as one that stops after an operator, such as "1 +";
        // operands.back() below needs an element.
        if (want_operand)
            fail(E_NUMBER_EXPECTED);
        while (!ops.empty()) {
            if (ops.back() == O_LPAREN)
                fail(E_MISMATCHED_PARENS);
            if (ops.back() == O_QUEST)
                fail(E_MISMATCHED_TERNARY_OP);
            reduce();
        }
        return operands.back();
    }

private:
    std::vector<int> operands;
    std::vector<Op> ops;

    // Reports first, then unwinds the whole parse, so an expression gives at most one syntax
    // message. Being noreturn, it also lets switch cases end without a break.
    [[noreturn]] void fail(int n)
    {
        fl_uerr(n);
        throw SyntaxError{};
    }
    [[noreturn]] void fail_token(int n, const tk_token *t)
    {
        fl_tkerror(n, 0, t);
        throw SyntaxError{};
    }

    int add(Node n)
    {
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }

    int pop_operand()
    {
        int i = operands.back();
        operands.pop_back();
        return i;
    }

    // Operands come off the stack in reverse, the right one first. Signedness passes up from them,
    // except that "!", comparisons, && and || give a signed 0 or 1.
    void reduce()
    {
        Op op = ops.back();
        ops.pop_back();
        Node n{op, {}, false};
        if (unary(op)) {
            n.a = pop_operand();
            n.uns = op != O_NOT && nodes[n.a].uns;
        } else if (op == O_COND) {
            n.c = pop_operand();
            n.b = pop_operand();
            n.a = pop_operand();
            // Either branch makes the result unsigned, whichever is chosen: in (1 ? -1 : 0u) > 0
            // the left side is 0xFFFFFFFF unsigned, so the comparison gives 1.
            n.uns = nodes[n.b].uns || nodes[n.c].uns;
        } else {
            n.b = pop_operand();
            n.a = pop_operand();
            // Relies on O_LT to O_NE being contiguous in Op; an operator inserted between them
            // would count as a comparison.
            bool logical = (op >= O_LT && op <= O_NE) || op == O_ANDAND || op == O_OROR;
            n.uns = !logical && (nodes[n.a].uns || nodes[n.b].uns);
        }
        operands.push_back(add(n));
    }

    bool barrier(Op op) const { return op == O_LPAREN || op == O_QUEST; }

    // Returns whether an operand is expected next.
    bool operand_expected(const tk_token *t)
    {
        if (is_operand(t)) {
            xp_word w;
            if (t->kind == tk_char)
                w = xp_charconst(t);
            else if (t->kind == tk_int || t->kind == tk_invalid)
                w = xp_number(t);
            operands.push_back(add({O_LEAF, w, w.uns}));
            return false;
        }
        // Prefix operators are stacked without reducing, since their operand is still to come; in
        // - ~ 1 the "~" is therefore reduced first.
        switch (t->kind) {
        case tk_plus: ops.push_back(O_POS); return true;
        case tk_minus: ops.push_back(O_NEG); return true;
        case tk_compl: ops.push_back(O_COMPL); return true;
        case tk_not: ops.push_back(O_NOT); return true;
        case tk_lparen: ops.push_back(O_LPAREN); return true;
        case tk_rparen: fail(E_UNEXPECTED_R_PAREN);
        case tk_quest:
        case tk_colon: fail(E_MISSING_OPERAND);
        default:
            if (binary_of(t->kind) != O_LEAF)
                fail(E_MISSING_OPERAND);
            fail_token(E_TOKEN_ILLEGAL_IN_DIRECTIVE, t);
        }
    }

    bool operator_expected(const tk_token *t)
    {
        if (is_operand(t))
            fail(E_MISSING_OPERATOR);
        switch (t->kind) {
        case tk_lparen: fail(E_UNEXPECTED_L_PAREN);
        case tk_compl:
        case tk_not: fail(E_UNEXPECTED_UNARY);
        case tk_rparen:
            // Reduces back to the matching "(" and drops it. The result remains as a single
            // operand, so an operator must follow.
            for (;;) {
                if (ops.empty())
                    fail(E_MISMATCHED_PARENS);
                if (ops.back() == O_LPAREN)
                    break;
                if (ops.back() == O_QUEST)
                    fail(E_MISMATCHED_TERNARY_OP);
                reduce();
            }
            ops.pop_back();
            return false;
        case tk_quest:
            // Strictly greater, so that an earlier O_COND (12) stays stacked and conditionals
            // group to the right: a ? b : c ? d : e is read as a ? b : (c ? d : e).
            while (!ops.empty() && !barrier(ops.back()) && prec(ops.back()) > 12)
                reduce();
            ops.push_back(O_QUEST);
            return true;
        case tk_colon:
            // Completes the middle operand. An O_COND met on the way is an inner conditional that
            // already has its ":", as in a ? b ? c : d : e, and is reduced before the outer "?" is
            // reached.
            for (;;) {
                if (ops.empty() || ops.back() == O_LPAREN)
                    fail(E_MISMATCHED_TERNARY_OP);
                if (ops.back() == O_QUEST)
                    break;
                reduce();
            }
            ops.back() = O_COND;
            return true;
        default: {
            Op op = binary_of(t->kind);
            if (op == O_LEAF)
                fail_token(E_TOKEN_ILLEGAL_IN_DIRECTIVE, t);
            // Equal precedence reduces too, which groups to the left: 8 - 3 - 2 builds 8 - 3 first
            // and gives 3.
            while (!ops.empty() && !barrier(ops.back()) && prec(ops.back()) >= prec(op))
                reduce();
            ops.push_back(op);
            return true;
        }
        }
    }
};

std::int32_t s32(std::uint32_t v) { return static_cast<std::int32_t>(v); }

class Evaluator {
public:
    explicit Evaluator(const std::vector<Node> &nodes) : nodes(nodes) {}

    // The &&, || and ?: cases evaluate only the operands they need, so 0 && 1 / 0 gives no
    // division warning.
    std::uint32_t eval(int i)
    {
        const Node &n = nodes[static_cast<std::size_t>(i)];
        switch (n.op) {
        case O_LEAF: return n.val.v;
        case O_POS: return eval(n.a);
        case O_NEG: return 0u - eval(n.a);
        case O_COMPL: return ~eval(n.a);
        case O_NOT: return eval(n.a) == 0;
        case O_ANDAND: return eval(n.a) != 0 && eval(n.b) != 0;
        case O_OROR: return eval(n.a) != 0 || eval(n.b) != 0;
        case O_COND: return eval(n.a) != 0 ? eval(n.b) : eval(n.c);
        default: break;
        }
        std::uint32_t l = eval(n.a), r = eval(n.b);
        // Taken from the operands, because n.uns is false for a comparison: -1 < 0u must compare
        // 0xFFFFFFFF with 0 as unsigned words and gives 0.
        bool uns = nodes[static_cast<std::size_t>(n.a)].uns || nodes[static_cast<std::size_t>(n.b)].uns;
        switch (n.op) {
        case O_MUL: return l * r;
        case O_DIV:
            if (r == 0) {
                fl_werr(E_DIVISION_BY_ZERO);
                return 0;
            }
            if (uns)
                return l / r;
            // Signed division of INT_MIN by -1 is undefined in C++, so this divisor is done as a
            // negation: 7 / -1 gives 0xFFFFFFF9.
            if (r == 0xFFFFFFFFu)
                return 0u - l;
            return static_cast<std::uint32_t>(s32(l) / s32(r));
        case O_MOD:
            if (r == 0) {
                fl_werr(E_MODULUS_BY_ZERO);
                return 0;
            }
            if (uns)
                return l % r;
            if (r == 0xFFFFFFFFu)
                return 0;
            return static_cast<std::uint32_t>(s32(l) % s32(r));
        case O_ADD: return l + r;
        case O_SUB: return l - r;
        // Only the low five bits of the count are used, since C++ leaves a shift of a 32-bit word
        // by 32 or more undefined: 1 << 33 gives 2.
        case O_SHL: return l << (r & 31);
        case O_SHR:
            if (uns)
                return l >> (r & 31);
            return static_cast<std::uint32_t>(s32(l) >> (r & 31));
        case O_LT: return uns ? l < r : s32(l) < s32(r);
        case O_LE: return uns ? l <= r : s32(l) <= s32(r);
        case O_GT: return uns ? l > r : s32(l) > s32(r);
        case O_GE: return uns ? l >= r : s32(l) >= s32(r);
        case O_EQ: return l == r;
        case O_NE: return l != r;
        case O_AND: return l & r;
        case O_XOR: return l ^ r;
        case O_OR: return l | r;
        default: return 0;
        }
    }

private:
    const std::vector<Node> &nodes;
};

bool transition_xt() { return (pp_flags & pp_xt) && transition_flag; }

void report_escape(int n, unsigned arg)
{
    if (n == E_DUBIOUS_ESCAPE_CHAR)
        fl_werr(n, static_cast<char>(arg));
    else
        fl_werr(n, arg);
}

std::uint32_t escape(const char *&p, const char *end)
{
    const Escape_rules rules = {7, transition_xt(), transition_xt(), true, report_escape};
    return tk_escape(p, end, rules);
}

xp_word wide_char(const tk_token *t, const char *p, const char *end)
{
    xp_word w;
    if (p >= end) {
        fl_uerr(E_EMPTY_CHAR_CONSTANT);
        return w;
    }
    if (*p == '\\') {
        ++p;
        w.v = escape(p, end);
        return w;
    }
    tk_mb_begin();
    std::mbstate_t st{};
    wchar_t wc = 0;
    std::size_t n = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &st);
    tk_mb_end();
    // mbrtowc returns -1 for an invalid sequence and -2 for one cut off by END. A result of 0 is a
    // null character, which still takes up a byte, hence the correction below.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
        fl_uerr(E_INVALID_MULTIBYTE_CHAR);
        return w;
    }
    if (n == 0)
        n = 1;
    if (p + n < end)
        fl_werr(E_CHAR_CONST_TOO_LONG);
    (void)t;
    w.v = static_cast<std::uint32_t>(wc);
    return w;
}
}

xp_word xp_number(const tk_token *t)
{
    const char *p = t->text, *end = t->text + t->length;
    std::uint64_t v = 0;
    bool big = false;
    auto add = [&](unsigned base, unsigned d) {
        // Cutting V to 32 bits after a digit keeps the 64-bit product from overflowing, however
        // long the number is; BIG remembers the loss and makes the result 0xFFFFFFFF.
        v = v * base + d;
        if (v > 0xFFFFFFFFu) {
            big = true;
            v &= 0xFFFFFFFFu;
        }
    };
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (; p < end && tk_hexval(*p) >= 0; ++p)
            add(16, static_cast<unsigned>(tk_hexval(*p)));
    } else if (p < end && *p == '0') {
        // The digits 8 and 9 keep their face value in base 8: 08 is 8, and 019 is 1 * 8 + 9 = 17.
        for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            if (*p >= '8' && transition_flag)
                fl_werr(E_BAD_OCTAL_DIGIT, *p);
            add(8, static_cast<unsigned>(*p - '0'));
        }
    } else {
        for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
            add(10, static_cast<unsigned>(*p - '0'));
    }
    xp_word w;
    w.v = big ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    bool u_suffix = false;
    for (; p < end; ++p)
        if (*p == 'u' || *p == 'U')
            u_suffix = true;
    w.uns = u_suffix;
    // Without a suffix, a value above 0x7FFFFFFF is unsigned even in decimal. The minus in
    // -2147483648 < 0 keeps that, so 0x80000000 is compared as unsigned and the result is 0.
    if (!u_suffix && w.v > 0x7FFFFFFFu) {
        w.uns = true;
        if (transition_xt())
            fl_tkwarn(E_OPERAND_TREATED_AS_UNSIGNED, 0, t);
    }
    return w;
}

// Bytes are packed with the first one highest, so 'ab' is 0x6162. COUNT counts characters, not
// bytes, and chooses between the three kinds of result at the end.
xp_word xp_charconst(const tk_token *t)
{
    const char *p = t->text, *end = t->text + t->length;
    bool wide = p < end && *p == 'L';
    if (wide)
        ++p;
    if (p < end && *p == '\'')
        ++p;
    if (end > p && end[-1] == '\'')
        --end;
    if (wide)
        return wide_char(t, p, end);
    bool mb = pp_flags & pp_csi;
    if (mb)
        tk_mb_begin();
    std::uint32_t v = 0, first = 0;
    int count = 0;
    bool multibyte = false;  // a character of several bytes (-csi)
    while (p < end) {
        std::uint32_t c;
        if (*p == '\\') {
            ++p;
            if (p >= end)
                break;
            // The multibyte section is closed around the escape, which can report a warning, and
            // opened again afterwards.
            if (mb)
                tk_mb_end();
            c = escape(p, end);
            if (mb)
                tk_mb_begin();
            if (c > 255) {
                fl_werr(E_CHAR_ESC_DOES_NO_FIT_IN_CHAR);
                c &= 0xFF;
            }
            v = (v << 8) | c;
        } else if (mb) {
            std::size_t n = tk_mblen(p, end);
            c = static_cast<unsigned char>(*p);
            multibyte = multibyte || n > 1;
            for (std::size_t i = 0; i < n; ++i)
                v = (v << 8) | static_cast<unsigned char>(p[i]);
            p += n;
        } else {
            c = static_cast<unsigned char>(*p++);
            v = (v << 8) | c;
        }
        if (++count == 1)
            first = c;
    }
    if (mb)
        tk_mb_end();
    xp_word w;
    if (count == 0) {
        fl_uerr(E_EMPTY_CHAR_CONSTANT);
        return w;
    }
    if (count == 1 && multibyte) {
        w.v = v;
        return w;
    }
    if (count == 1) {
        // A single character is extended as a char would be: '\377' is 0xFFFFFFFF (-1) with
        // char_is_signed and 255 without.
        w.v = (char_is_signed && (first & 0x80)) ? (first | 0xFFFFFF00u) : first;
        return w;
    }
    fl_tkwarn(E_MULTI_CHAR_CHAR_CONST, 0, t);
    // The word has room for four bytes, so the first ones have been shifted out: 'abcde' leaves
    // 0x62636465.
    if (count > 4)
        fl_werr(E_CHAR_CONST_TOO_LONG);
    w.v = v;
    return w;
}

std::uint32_t xp_eval(const tk_token *list)
{
    Parser parser;
    int root;
    try {
        root = parser.parse(list);
    } catch (const SyntaxError &) {
        return 1;
    }
    // Evaluator holds only a reference to the nodes, so the parser has to outlive the walk.
    return Evaluator(parser.nodes).eval(root);
}

std::uint32_t xp_value(tk_token *operands)
{
    tk_token *list = ex_condexpr(operands);
    // Predicate tests the expansion left in place.
    for (tk_token **pp = &list; *pp;) {
        // PP points at the link, not at the token, so a predicate at the head of the list can be
        // replaced too. The scan goes on behind the token that pd_replace returned and does not
        // test that one again.
        if ((*pp)->kind == tk_sharp) {
            *pp = pd_replace(*pp);
            if (!*pp)
                break;
        }
        pp = &(*pp)->next;
    }
    // White space alone gets its own message here; xp_eval would report it as a missing number.
    bool any = false;
    for (const tk_token *t = list; t && !any; t = t->next)
        any = !tk_isws(t);
    std::uint32_t v;
    if (!any) {
        fl_uerr(E_EMPTY_CONST_EXP_AFTER_EXPAND);
        v = 1;
    } else {
        v = xp_eval(list);
    }
    tk_rml(list);
    return v;
}
