/*
 * Searches text for patterns and replaces what they match. A pattern goes through items_of(),
 * which resolves escapes, then Compiler, which makes tokens, then parse(), which builds a tree of
 * nodes owned by an sr_pattern. search_from() tries the tree at one position after another with a
 * backtracking Matcher, and replaced() builds the new text. Parts of a match can be kept in the
 * global registers Sr_assign, which each search clears first, so they must be used before the next
 * one starts.
 */
#include "sr.h"

#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Registers a to z, indexed by letter minus 'a' and null when unset. The entries are released with
// free(), so whatever is stored here must come from malloc or its relatives.
char *Sr_assign[26];
// A character that ends a line besides the NUL; 0 means that only the NUL does.
char Sr_eol = 0;

namespace {
// A register's copy; running out of memory here ends the program.
char *stored(const char *text, std::size_t length)
{
    char *copy = ::strndup(text, length);
    if (!copy) {
        std::fputs("internal error: out of memory\n\n", stdout);
        std::exit(1);
    }
    return copy;
}


struct Item {
    int ch;
    bool special;
};

// Pattern or replacement text as items: escapes resolved, special characters marked.
std::vector<Item> items_of(const char *text, const char *specials)
{
    std::vector<Item> out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    // A caret is special only as the very first character. In a replacement, where only < has a
    // meaning, it is put back as a plain caret.
    if (*p == '^') {
        out.push_back({'^', true});
        ++p;
    }
    while (*p) {
        if (*p != '\\') {
            // The closing characters ], } and > are not in the pattern's list of specials; the
            // code that reads a construct compares them by value.
            out.push_back({*p, std::strchr(specials, *p) != nullptr});
            ++p;
            continue;
        }
        ++p;
        if (!*p)
            break;  // a backslash at the end is dropped
        int c = *p++;
        switch (c) {
        case 'b': c = 8; break;
        case 'n': c = 10; break;
        case 'r': c = 13; break;
        case 't': c = 9; break;
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // A first digit of 0 to 3 takes up to three more digits, 4 to 7 up to two. So \101
                // before a non-digit gives 1*64 + 0*8 + 1 = 65, while \3777 gives 2047. Values can
                // thus exceed a byte, which is why later code tests for less than 256.
                int more = c <= '3' ? 3 : 2;
                for (; more > 0 && *p >= '0' && *p <= '7'; --more)
                    value = value * 8 + (*p++ - '0');
                c = value;
            }
            break;
        }
        out.push_back({c, false});
    }
    return out;
}

// A column counted from 0 at the line's start or, with from_end, back from the line's width.
struct Column {
    bool from_end;
    int value;
};

// One element of the pattern tree. Which fields count depends on kind: ch for lit, set for cls,
// min, max and longest for rep, reg for assign and regref, cols for colset. rep and assign have
// only a left child, and a max of -1 means no upper limit.
struct Node {
    enum Kind { alt, cat, assign, rep, lit, cls, any, colset, start, regref } kind;
    Node *left = nullptr, *right = nullptr;
    int ch = 0;
    std::bitset<256> set;
    int min = 0, max = -1;
    bool longest = true;
    int reg = 0;
    std::vector<std::pair<Column, Column>> cols;
    // These kinds take exactly one byte, which lets Matcher::run() count repetitions in a plain
    // loop.
    bool single_char() const { return kind == lit || kind == cls || kind == any; }
};

}  // namespace

// Owns the nodes, while root and the child links are plain pointers into them. Growing the vector
// moves the unique_ptrs but not the nodes, so the links stay valid, and nodes of a rejected
// pattern are freed with the rest.
struct sr_pattern {
    std::vector<std::unique_ptr<Node>> nodes;
    Node *root = nullptr;
    Node *make(Node::Kind k)
    {
        nodes.push_back(std::make_unique<Node>());
        nodes.back()->kind = k;
        return nodes.back().get();
    }
};

namespace {

// --- Compiling ---

enum class Tok { end, alt, cat, assign, rep, operand, lparen, rparen };

struct Token {
    Tok kind;
    Node *node = nullptr;  // operand
    int reg = 0;           // assignment
    int min = 0, max = -1;
    bool longest = true;
};

// Rank of a terminal already on the stack, compared with right_priority() of the incoming token:
// parse() shifts when left is not above right and reduces otherwise. In a|bc the stacked alt (3)
// meets cat (4) and waits, so bc groups first; in ab|c the stacked cat (5) meets alt (2) and is
// reduced.
int left_priority(Tok t)
{
    switch (t) {
    case Tok::end: return 0;
    case Tok::alt: return 3;
    case Tok::cat: return 5;
    case Tok::assign: return 6;
    case Tok::lparen: return 1;
    default: return 7;  // rep, operand, rparen
    }
}

int right_priority(Tok t)
{
    switch (t) {
    case Tok::end: return 0;
    case Tok::alt: return 2;
    case Tok::cat: return 4;
    case Tok::rparen: return 1;
    // An incoming assignment ties with a stacked one (6 and 6) and is shifted before the first is
    // reduced. So x$a$b is rejected, while (x$a)$b is accepted.
    default: return 6;  // assign, rep, operand, lparen
    }
}

bool is_letter(const Item &i) { return !i.special && i.ch < 256 && std::isalpha(i.ch); }
bool is_digit(const Item &i) { return !i.special && i.ch < 256 && std::isdigit(i.ch); }

class Compiler {
public:
    Compiler(sr_pattern &p, const char *text) : p_(p), items_(items_of(text, ".[*()|$+<{")) {}

    bool tokens(std::vector<Token> &out)
    {
        bool last_ends_operand = false;
        while (pos_ < items_.size()) {
            Token t;
            if (!next(t))
                return false;
            // Concatenation has no character of its own, so a cat token goes between two
            // neighbours that both stand for text: ab*(c) becomes a cat b rep cat ( c ) end.
            bool starts = t.kind == Tok::operand || t.kind == Tok::lparen;
            if (starts && last_ends_operand)
                out.push_back({Tok::cat});
            last_ends_operand = t.kind == Tok::operand || t.kind == Tok::rparen || t.kind == Tok::rep ||
                                t.kind == Tok::assign;
            out.push_back(t);
        }
        out.push_back({Tok::end});
        return true;
    }

private:
    const Item &at(std::size_t i) const
    {
        // Stands in for items past the end. Being special with value 0, it is neither a letter nor
        // a digit, so lookahead needs no bounds test for those.
        static const Item none{0, true};
        return i < items_.size() ? items_[i] : none;
    }

    bool number(int &value)
    {
        // Without a digit neither value nor the position changes, so the caller can go on to read
        // something else there.
        if (!is_digit(at(pos_)))
            return false;
        value = 0;
        while (is_digit(at(pos_)))
            value = value * 10 + (items_[pos_++].ch - '0');
        return true;
    }

    bool next(Token &t)
    {
        // The caller must have tested that an item is left.
        const Item it = items_[pos_++];
        if (!it.special) {
            t.kind = Tok::operand;
            t.node = p_.make(Node::lit);
            t.node->ch = it.ch;
            return true;
        }
        switch (it.ch) {
        case '^': t.kind = Tok::operand; t.node = p_.make(Node::start); return true;
        case '.': t.kind = Tok::operand; t.node = p_.make(Node::any); return true;
        case '(': t.kind = Tok::lparen; return true;
        case ')': t.kind = Tok::rparen; return true;
        case '|': t.kind = Tok::alt; return true;
        case '*': t = {Tok::rep, nullptr, 0, 0, -1, true}; return true;
        case '+': t = {Tok::rep, nullptr, 0, 1, -1, true}; return true;
        case '[': return set(t);
        case '{': return count(t);
        case '$':
            // A $ without a letter after it rejects the whole pattern; a plain dollar sign is
            // written \$. Upper and lower case name the same register.
            if (!is_letter(at(pos_)))
                return false;
            t.kind = Tok::assign;
            t.reg = std::tolower(items_[pos_++].ch) - 'a';
            return true;
        case '<': return angle(t);
        }
        return false;
    }

    bool set(Token &t)
    {
        Node *n = p_.make(Node::cls);
        // From here on only the item's value counts, not its special mark, so . and * stand for
        // themselves between brackets.
        bool negate = at(pos_).ch == '^' && pos_ < items_.size();
        if (negate) {
            ++pos_;
            // A negated set starts full and put() takes characters out of it. NUL is left out in
            // both forms.
            n->set.set();
            n->set.reset(0);
        }
        auto put = [&](int lo, int hi) {
            // Reversed ends are accepted: [z-a] equals [a-z].
            if (lo > hi)
                std::swap(lo, hi);
            for (int c = lo; c <= hi && c < 256; ++c)
                if (c > 0)
                    n->set.set(static_cast<std::size_t>(c), !negate);
        };
        bool first = true;
        for (;;) {
            if (pos_ >= items_.size())
                return false;  // unclosed
            int c = items_[pos_].ch;
            // A ] in first place is a member, so []a] holds ] and a, and [^]a] excludes both.
            if (c == ']' && !first) {
                ++pos_;
                break;
            }
            first = false;
            ++pos_;
            if (at(pos_).ch == '-' && pos_ < items_.size()) {
                // A hyphen just before the closing bracket is a member: [a-] holds a and the
                // hyphen.
                if (at(pos_ + 1).ch == ']' && pos_ + 1 < items_.size()) {
                    put(c, c);
                    put('-', '-');
                    pos_ += 2;
                    break;
                }
                if (pos_ + 1 < items_.size()) {
                    put(c, items_[pos_ + 1].ch);
                    pos_ += 2;
                    continue;
                }
            }
            put(c, c);
        }
        t.kind = Tok::operand;
        t.node = n;
        return true;
    }

    bool count(Token &t)
    {
        int n = 0, m = 0;
        bool has_n = number(n);
        t.kind = Tok::rep;
        if (at(pos_).ch == '}' && pos_ < items_.size()) {
            if (!has_n)
                return false;
            ++pos_;
            t.min = t.max = n;
            return true;
        }
        if (at(pos_).ch != ',' || pos_ >= items_.size())
            return false;
        ++pos_;
        bool has_m = number(m);
        // At least one of the two numbers is required, so {,} is rejected.
        if (!(has_n || has_m) || at(pos_).ch != '}' || pos_ >= items_.size())
            return false;
        ++pos_;
        if (has_n && has_m) {
            // The order of the numbers sets which length is tried first: {2,5} tries 2 first,
            // {5,2} tries 5 first, both within 2 to 5.
            t.longest = n > m;
            t.min = std::min(n, m);
            t.max = std::max(n, m);
        } else if (has_n) {
            // Here max keeps its default of -1. {3,} means three or more, shortest first, and {,3}
            // below means three or more, longest first.
            t.longest = false;
            t.min = n;
        } else {
            t.longest = true;
            t.min = m;
        }
        return true;
    }

    bool column(Column &c)
    {
        c.from_end = !at(pos_).special && at(pos_).ch == '~' && pos_ < items_.size();
        if (c.from_end)
            ++pos_;
        return number(c.value);
    }

    bool angle(Token &t)
    {
        t.kind = Tok::operand;
        // A letter makes a register reference such as <a>; anything else must be a list of columns
        // such as <5,10-~2>, with at least one entry.
        if (is_letter(at(pos_))) {
            if (at(pos_ + 1).ch != '>' || pos_ + 1 >= items_.size())
                return false;
            t.node = p_.make(Node::regref);
            t.node->reg = std::tolower(items_[pos_].ch) - 'a';
            pos_ += 2;
            return true;
        }
        Node *n = p_.make(Node::colset);
        for (;;) {
            Column f, s;
            if (!column(f))
                return false;
            // A single column is stored as a range with equal ends.
            s = f;
            if (at(pos_).ch == '-' && pos_ < items_.size()) {
                ++pos_;
                if (!column(s))
                    return false;
            }
            n->cols.push_back({f, s});
            if (pos_ >= items_.size())
                return false;
            int c = items_[pos_++].ch;
            if (c == '>')
                break;
            if (c != ',')
                return false;
        }
        t.node = n;
        return true;
    }

    sr_pattern &p_;
    std::vector<Item> items_;
    std::size_t pos_ = 0;
};

// Limits nesting, not length: neighbours are joined from the left as they arrive, so abcd never
// needs more than three entries, while each open parenthesis holds one until it is closed.
constexpr std::size_t parse_stack_limit = 19;

struct Entry {
    bool is_expr;
    Token tok;   // terminal
    Node *expr;  // reduced expression
};

// One reduction at the top of STACK; false when no rule applies.
bool reduce(sr_pattern &p, std::vector<Entry> &stack)
{
    Entry top = stack.back();
    // Counts from the top, which is 0. A terminal or a missing entry gives null, and that makes
    // the rule fail and the pattern be rejected.
    auto expr_at = [&](std::size_t from_top) -> Node * {
        if (stack.size() < from_top + 1)
            return nullptr;
        const Entry &e = stack[stack.size() - 1 - from_top];
        return e.is_expr ? e.expr : nullptr;
    };
    auto tok_at = [&](std::size_t from_top, Tok k) {
        if (stack.size() < from_top + 1)
            return false;
        const Entry &e = stack[stack.size() - 1 - from_top];
        return !e.is_expr && e.tok.kind == k;
    };
    if (!top.is_expr) {
        switch (top.tok.kind) {
        case Tok::operand:
            stack.back() = {true, {}, top.tok.node};
            return true;
        case Tok::rparen: {
            Node *inner = expr_at(1);
            // Empty parentheses fail here, because the entry under ) is then ( and not an
            // expression.
            if (!inner || !tok_at(2, Tok::lparen))
                return false;
            // Parentheses only group and leave no node behind.
            stack.resize(stack.size() - 3);
            stack.push_back({true, {}, inner});
            return true;
        }
        case Tok::rep: {
            Node *child = expr_at(1);
            if (!child)
                return false;
            Node *n = p.make(Node::rep);
            n->left = child;
            n->min = top.tok.min;
            n->max = top.tok.max;
            n->longest = top.tok.longest;
            stack.resize(stack.size() - 2);
            stack.push_back({true, {}, n});
            return true;
        }
        case Tok::assign: {
            Node *child = expr_at(1);
            if (!child)
                return false;
            Node *n = p.make(Node::assign);
            n->left = child;
            n->reg = top.tok.reg;
            stack.resize(stack.size() - 2);
            stack.push_back({true, {}, n});
            return true;
        }
        default:
            return false;
        }
    }
    // With an expression on top, the one form left is expression, operator, expression.
    Node *l = expr_at(2);
    Node::Kind k;
    if (tok_at(1, Tok::alt))
        k = Node::alt;
    else if (tok_at(1, Tok::cat))
        k = Node::cat;
    else
        return false;
    if (!l)
        return false;
    Node *n = p.make(k);
    n->left = l;
    n->right = top.expr;
    stack.resize(stack.size() - 3);
    stack.push_back({true, {}, n});
    return true;
}

Node *parse(sr_pattern &p, const std::vector<Token> &tokens, bool &overflow)
{
    std::vector<Entry> stack;  // the bottom end marker is not an entry
    auto top_terminal = [&]() -> Tok {
        // Expressions are skipped, because priorities exist only between terminals. An empty
        // result stands for the end marker at the bottom.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (!it->is_expr)
                return it->tok.kind;
        return Tok::end;
    };
    std::size_t i = 0;
    for (;;) {
        const Token &in = tokens[i];
        int l = left_priority(top_terminal()), r = right_priority(in.kind);
        // The end token is never shifted: its right priority is 0, and the only stacked rank that
        // low is the bottom marker, caught here. So i cannot run past the tokens.
        if (in.kind == Tok::end && top_terminal() == Tok::end) {
            if (stack.size() == 1 && stack[0].is_expr)
                return stack[0].expr;
            return nullptr;
        }
        if (l <= r) {
            if (stack.size() >= parse_stack_limit) {
                overflow = true;
                return nullptr;
            }
            stack.push_back({false, in, nullptr});
            ++i;
        } else if (!reduce(p, stack)) {
            return nullptr;
        }
    }
}

// --- Matching ---

using Cont = std::function<bool(std::size_t)>;

// Matches by continuation: match() calls k with the position after what a node took, and k tries
// the rest of the pattern from there. True ends the search at once, while false makes the node try
// its next possibility. The text is not copied, so it must outlive the matcher.
class Matcher {
public:
    explicit Matcher(const char *text) : t_(text), len_(std::strlen(text)) {}

    bool at_eol(std::size_t pos) const { return pos >= len_ || (Sr_eol && t_[pos] == Sr_eol); }

    bool one(const Node *n, std::size_t pos) const
    {
        if (pos >= len_)
            return false;
        unsigned char c = static_cast<unsigned char>(t_[pos]);
        switch (n->kind) {
        // A literal is compared without the line-end test, so a pattern can name the Sr_eol
        // character itself, whereas classes and the dot never match it.
        case Node::lit: return c == n->ch;
        case Node::cls: return !at_eol(pos) && n->set.test(c);
        default: return !at_eol(pos);  // any
        }
    }

    bool match(const Node *n, std::size_t pos, const Cont &k) const
    {
        switch (n->kind) {
        case Node::lit:
        case Node::cls:
        case Node::any: return one(n, pos) && k(pos + 1);
        case Node::start: return pos == 0 && k(pos);
        case Node::regref: {
            const char *r = Sr_assign[n->reg];
            // An unset or empty register matches the empty string. The register is read during the
            // match, so .$a<a> finds a doubled character: in book it matches oo.
            std::size_t rl = r ? std::strlen(r) : 0;
            if (rl && (pos + rl > len_ || std::strncmp(t_ + pos, r, rl) != 0))
                return false;
            return k(pos + rl);
        }
        case Node::colset: return columns(n, pos, k);
        case Node::cat: return match(n->left, pos, [&](std::size_t p) { return match(n->right, p, k); });
        // The left side wins whenever the rest of the pattern fits after it, even if the right
        // side would match more.
        case Node::alt: return match(n->left, pos, k) || match(n->right, pos, k);
        case Node::assign: return assign(n, pos, k);
        case Node::rep: return n->left->single_char() ? run(n, pos, k) : repeat(n, 0, pos, k);
        }
        return false;
    }

private:
    bool assign(const Node *n, std::size_t pos, const Cont &k) const
    {
        return match(n->left, pos, [&](std::size_t p) {
            char *saved = Sr_assign[n->reg];
            // A part of 32767 bytes or more is not stored, and the register keeps its former text.
            if (p - pos < 32767)
                Sr_assign[n->reg] = stored(t_ + pos, p - pos);
            // Nothing was stored, so there is nothing to free or restore afterwards.
            if (Sr_assign[n->reg] == saved)
                return k(p);
            // The old text is freed only once the rest has matched. On failure it is put back, so
            // an abandoned attempt leaves no trace in the registers.
            if (k(p)) {
                std::free(saved);
                return true;
            }
            std::free(Sr_assign[n->reg]);
            Sr_assign[n->reg] = saved;
            return false;
        });
    }

    // A repetition of one character, class or any character: the run is counted first.
    bool run(const Node *n, std::size_t pos, const Cont &k) const
    {
        int count = 0;
        while ((n->max < 0 || count < n->max) && one(n->left, pos + static_cast<std::size_t>(count)))
            ++count;
        if (count < n->min)
            return false;
        // Each length is offered to the rest of the pattern in turn. For .*b on aabab the run
        // counts 5; length 5 leaves no b, length 4 does, and the match takes all five bytes.
        if (n->longest) {
            for (int c = count; c >= n->min; --c)
                if (k(pos + static_cast<std::size_t>(c)))
                    return true;
        } else {
            for (int c = n->min; c <= count; ++c)
                if (k(pos + static_cast<std::size_t>(c)))
                    return true;
        }
        return false;
    }

    bool repeat(const Node *n, int count, std::size_t pos, const Cont &k) const
    {
        // count is the number of iterations already done. Refusing an empty one once the minimum
        // is reached keeps (a*)* from recursing forever without moving on.
        const bool may_stop = count >= n->min;
        const bool may_go = n->max < 0 || count < n->max;
        auto more = [&] {
            return may_go && match(n->left, pos, [&](std::size_t p) {
                       if (p == pos && may_stop)
                           return false;  // an empty iteration beyond the minimum
                       return repeat(n, count + 1, p, k);
                   });
        };
        if (n->longest)
            return more() || (may_stop && k(pos));
        return (may_stop && k(pos)) || more();
    }

    int column_at(std::size_t pos) const
    {
        int col = 0;
        // A tab moves to the next multiple of 8: in a, tab, b the b stands at column 8.
        for (std::size_t i = 0; i < pos && !at_eol(i); ++i)
            col = t_[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
        return col;
    }

    bool columns(const Node *n, std::size_t pos, const Cont &k) const
    {
        std::size_t eol = 0;
        while (!at_eol(eol))
            ++eol;
        const int width = column_at(eol);
        int lo, hi;
        if (pos >= eol) {
            // At the line's end there is no character, so the position stands for the column just
            // after the last one; <~0> matches there.
            lo = hi = width;
        } else {
            lo = column_at(pos);
            // A tab covers several columns: one that starts at column 3 covers 3 to 7.
            hi = (t_[pos] == '\t' ? (lo / 8 + 1) * 8 : lo + 1) - 1;
        }
        for (const auto &[f, s] : n->cols) {
            int a = f.from_end ? width - f.value : f.value;
            int b = s.from_end ? width - s.value : s.value;
            // Skips a range that shares no column with the character at pos. The first one that
            // does share a column decides the result, and later ranges are not tried.
            if (std::max(lo, std::min(a, b)) > std::min(hi, std::max(a, b)))
                continue;
            // The match takes as many bytes as the two columns are apart: <2-5> takes 3, <5> takes
            // none.
            std::size_t to = pos + static_cast<std::size_t>(std::abs(a - b));
            return to <= len_ && k(to);
        }
        return false;
    }

    const char *t_;
    std::size_t len_;
};

// The first literal a match must begin with, or -1.
int first_literal(const Node *n)
{
    // Only concatenation is followed. A repetition may match nothing and an alternative may begin
    // differently, so those give -1 and are tried at each position.
    while (n->kind == Node::cat)
        n = n->left;
    return n->kind == Node::lit ? n->ch : -1;
}

int search_from(const sr_pattern *p, const char *text, std::size_t from, std::size_t *start)
{
    sr_free_assign();
    Matcher m(text);
    const int lead = first_literal(p->root);
    for (std::size_t pos = from;; ++pos) {
        if (lead < 0 || (!m.at_eol(pos) && static_cast<unsigned char>(text[pos]) == lead)) {
            std::size_t end = 0;
            // The final continuation accepts whatever end it is given, so the first complete way
            // through the tree fixes the length.
            if (m.match(p->root, pos, [&](std::size_t e) {
                    end = e;
                    return true;
                })) {
                *start = pos;
                return static_cast<int>(end - pos);
            }
        }
        // Tested after the attempt, so a pattern that can match nothing still gets its chance at
        // the line's end.
        if (m.at_eol(pos))
            return -1;
    }
}

// TEXT with LENGTH bytes at START replaced by REPLACEMENT; false for a malformed register item.
bool replaced(const char *text, std::size_t start, std::size_t length, const char *replacement, std::string &out)
{
    std::string mid;
    const std::vector<Item> items = items_of(replacement, "<");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        if (!(it.special && it.ch == '<')) {
            mid += static_cast<char>(it.ch);
            continue;
        }
        // A < must be followed by a letter and >, or the replacement is refused; a plain one is
        // written \<.
        if (i + 2 >= items.size() || !is_letter(items[i + 1]) || items[i + 2].ch != '>')
            return false;
        // An unset register adds nothing.
        if (const char *r = Sr_assign[std::tolower(items[i + 1].ch) - 'a'])
            mid += r;
        // Skips the letter and the >; the loop itself steps over the <.
        i += 2;
    }
    out.assign(text, start);
    out += mid;
    out += text + start + length;
    return true;
}

// Callers of the in-place functions must provide this much room: the longest result written back
// is 999 bytes and its NUL.
constexpr std::size_t buffer_size = 1000;

int replace_all(char *text, const sr_pattern *p, const char *replacement, bool global)
{
    if (!text || !p || !replacement)
        return 0;
    // The work is done on a copy, so a refused replacement or a result that is too long returns 0
    // with text untouched.
    std::string work = text;
    std::size_t from = 0, start = 0;
    int count = 0;
    // Replacing X by YY in aXb gives aYYb and from = 1 + (4 - 2) = 3, the b, so inserted text is
    // not searched again. Replacing x* by - throughout ab gives -a-b- and a count of 3, the extra
    // step after each empty match keeping the loop moving.
    for (;;) {
        int len = search_from(p, work.c_str(), from, &start);
        if (len < 0)
            break;
        std::string next;
        if (!replaced(work.c_str(), start, static_cast<std::size_t>(len), replacement, next))
            return 0;
        // Search on after the text put in (one further when the match was empty).
        from = start + (next.size() - (work.size() - static_cast<std::size_t>(len))) + (len == 0 ? 1 : 0);
        work = std::move(next);
        ++count;
        // Equality goes on, because an empty match at the very end is still possible.
        if (!global || from > work.size())
            break;
    }
    if (count == 0 || work.size() >= buffer_size)
        return 0;
    std::memcpy(text, work.c_str(), work.size() + 1);
    return count;
}

sr_pattern *compile(const char *pattern)
{
    auto p = std::make_unique<sr_pattern>();
    Compiler c(*p, pattern);
    std::vector<Token> tokens;
    if (!c.tokens(tokens))
        return nullptr;
    bool overflow = false;
    p->root = parse(*p, tokens, overflow);
    if (overflow)
        std::fputs("internal error: SEARCH and REPLACE error - stack overflow\n", stdout);
    // On failure p still owns the nodes and frees them; on success ownership passes to the caller,
    // who ends it with sr_free_re().
    return p->root ? p.release() : nullptr;
}
}  // namespace

sr_pattern *sr_compile(const char *pattern)
{
    // A null or empty pattern gives null, the same answer as a malformed one.
    if (!pattern || !*pattern)
        return nullptr;
    try {
        return compile(pattern);
    } catch (const std::bad_alloc &) {
        std::fputs("internal error: no memory in parsing\n", stdout);
        std::exit(1);
    }
}

void sr_free_re(sr_pattern *pattern) { delete pattern; }

int sr_search(const sr_pattern *pattern, const char *text, const char **start)
{
    if (!pattern || !text || !start)
        return -1;
    std::size_t s = 0;
    int len = search_from(pattern, text, 0, &s);
    // The result is the length, which may be 0 for an empty match, so only a negative value means
    // no match. start is left alone in that case.
    if (len >= 0)
        *start = text + s;
    return len;
}

int sr_replace(const char *text, const char *match_start, int match_length, char *out, const char *replacement)
{
    // match_start must point into text, as sr_search() returns it. Registers in the replacement
    // have the values of the latest search, so no other search may come between.
    if (!text || !match_start || !out || !replacement || match_length < 0)
        return 0;
    std::string result;
    if (!replaced(text, static_cast<std::size_t>(match_start - text), static_cast<std::size_t>(match_length),
                  replacement, result))
        return 0;
    // The result is complete before out is written, so out may be the same buffer as text. It
    // needs room for the whole new text and its NUL.
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

void sr_free_assign()
{
    for (char *&r : Sr_assign) {
        std::free(r);
        // Clearing the pointer makes a second call harmless and marks the register as unset.
        r = nullptr;
    }
}

const char *sr_cs(const char *text, const sr_pattern *pattern)
{
    const char *start = nullptr;
    int len = sr_search(pattern, text, &start);
    // Points just past the match, so a caller can continue from there.
    return len < 0 ? nullptr : start + len;
}

const char *sr_s(const char *text, const char *pattern)
{
    std::unique_ptr<sr_pattern> p(sr_compile(pattern));
    // The pattern is freed on return, but the result points into text and stays usable. Null can
    // mean no match or a pattern that did not compile.
    return p ? sr_cs(text, p.get()) : nullptr;
}

int sr_csr(char *text, const sr_pattern *pattern, const char *replacement)
{
    return replace_all(text, pattern, replacement, false);
}

int sr_sr(char *text, const char *pattern, const char *replacement)
{
    std::unique_ptr<sr_pattern> p(sr_compile(pattern));
    // A count of 0 likewise covers a bad pattern, no match and a result too long to write back.
    return p ? sr_csr(text, p.get(), replacement) : 0;
}

int sr_csrg(char *text, const sr_pattern *pattern, const char *replacement)
{
    return replace_all(text, pattern, replacement, true);
}

int sr_srg(char *text, const char *pattern, const char *replacement)
{
    // Compiles the pattern anew on each call; for repeated use, sr_compile() once and sr_csrg()
    // avoid that.
    std::unique_ptr<sr_pattern> p(sr_compile(pattern));
    return p ? sr_csrg(text, p.get(), replacement) : 0;
}
