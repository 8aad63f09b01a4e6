// Tokens: the pool, list operations, the character store, the scanner shared by both
// tokenizers, and the tokenizer for texts in memory.
#include "token.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "buf.h"
#include "cpass_msgs.h"
#include "pp.h"

// Supplies the tokens and texts that the preprocessor works on. Tokens come from a free list fed
// by blocks that are never released, which lets adjust_tokens visit each one when the input buffer
// moves. Token text is only pointed to, and bit 0 of the browser field marks text outside that
// buffer, which must not be shifted. The scanner turns characters into kinds and lengths: tk_scan
// handles the frequent cases and passes the others to scan_rest, while tk_tokenize adds newlines
// and comments and builds the list. tk_init has to come first, as it fills the class table the
// scanner reads.
tk_token *tk_freelist = nullptr;
// Raised by tk_new and lowered by tk_rm and tk_rml; code that takes or returns tokens any other
// way must keep it in step.
long tk_taken = 0;

namespace {
struct Block {
    tk_token *tokens;
    std::size_t count;
};
std::vector<Block> blocks;  // never freed: every token can be visited

void refill(std::size_t n)
{
    auto *b = static_cast<tk_token *>(pp_malloc(n * sizeof(tk_token)));
    // adjust_tokens also visits tokens that were never taken, so their text and browser fields
    // must hold defined values.
    std::memset(static_cast<void *>(b), 0, n * sizeof(tk_token));
    blocks.push_back({b, n});
    for (std::size_t i = 0; i < n; ++i) {
        b[i].next = tk_freelist;
        tk_freelist = &b[i];
    }
}

// The character store.
constexpr std::size_t chunk_size = 10240;
char *chunk = nullptr;
// Bytes still free at the start of the chunk; the used part lies above them.
std::size_t chunk_left = 0;
}

bool tk_is(const tk_token *t, const char *text)
{
    std::size_t n = std::strlen(text);
    // The length is compared first because the token text has no terminating zero.
    return t && static_cast<std::size_t>(t->length) == n && std::memcmp(t->text, text, n) == 0;
}

void tk_init()
{
    tk_fill_chtypes();
    // Earlier blocks stay allocated (tokens may still be referenced); the pool is rebuilt.
    tk_freelist = nullptr;
    tk_taken = 0;
    // Every token becomes free again, including those still held in lists, so lists from before
    // this call must not be used or released afterwards.
    for (const Block &b : blocks)
        for (std::size_t i = 0; i < b.count; ++i) {
            b.tokens[i].next = tk_freelist;
            tk_freelist = &b.tokens[i];
        }
    if (blocks.empty())
        refill(1000);
}

void tk_refill() { refill(128); }

tk_token *tk_rm(tk_token *t)
{
    // Read before the link is overwritten, because the same field then chains the token into the
    // free list. T must not be null.
    tk_token *next = t->next;
    t->next = tk_freelist;
    tk_freelist = t;
    --tk_taken;
    return next;
}

void tk_rml(tk_token *list)
{
    if (!list)
        return;
    tk_token *last = list;
    long n = 1;
    // One walk finds both the last token and the count, so the whole list is spliced onto the free
    // list in one step.
    for (; last->next; last = last->next)
        ++n;
    last->next = tk_freelist;
    tk_freelist = list;
    tk_taken -= n;
}

tk_token *tk_rmto(tk_token *list, tk_token *stop)
{
    // STOP itself is kept. A null STOP, or one that is not in the list, releases everything.
    while (list && list != stop)
        list = tk_rm(list);
    return list;
}

tk_token *tk_rmws(tk_token *list)
{
    while (list && tk_isws(list))
        list = tk_rm(list);
    return list;
}

tk_token *tk_cp(const tk_token *t)
{
    // The copy shares the text and also takes over the next pointer, so it points into the source
    // list until the caller relinks it, as tk_cpl does.
    tk_token *c = tk_new();
    *c = *t;
    return c;
}

tk_token *tk_cpl(const tk_token *list)
{
    // TAIL is the address of the link to fill next, so the first token needs no special case and
    // an empty list gives null.
    tk_token *head = nullptr, **tail = &head;
    for (; list; list = list->next) {
        *tail = tk_cp(list);
        tail = &(*tail)->next;
    }
    *tail = nullptr;
    return head;
}

tk_token *tk_eol(tk_token *list)
{
    if (!list)
        return nullptr;
    while (list->next)
        list = list->next;
    return list;
}

long tk_lenl(const tk_token *list)
{
    long n = 0;
    for (; list; list = list->next)
        n += list->length;
    return n;
}

void tk_merge(tk_token *first, tk_token *last, long length)
{
    // One byte more for the terminating zero. LENGTH must be at least the sum of the token
    // lengths, since the copy loop does not check it.
    char *text = ch_alloc(static_cast<std::size_t>(length) + 1);
    char *p = text;
    tk_token *stop = last->next;
    for (tk_token *t = first; t != stop; t = t->next) {
        std::memcpy(p, t->text, static_cast<std::size_t>(t->length));
        p += t->length;
    }
    *p = '\0';
    tk_token *rest = first->next;
    first->next = stop;
    last->next = nullptr;
    tk_rml(rest == stop ? nullptr : rest);
    first->text = text;
    first->length = static_cast<int>(p - text);
    // The text now lies in the store, so adjust_tokens must leave it alone.
    first->browser |= 1;
}

tk_token *tk_paste()
{
    tk_token *t = tk_new();
    t->text = "##";
    t->length = 2;
    t->kind = tk_sharps;
    t->aux = 0;
    t->line = 0;
    // The text is a constant, not part of the input buffer.
    t->browser |= 1;
    return t;
}

tk_token *tk_bool(long value)
{
    // The number is ready for use in a list: its next is null and callers may hang the rest of an
    // expression on it.
    tk_token *t = tk_new();
    t->text = value ? "1" : "0";
    t->length = 1;
    t->kind = tk_int;
    t->aux = 0;
    t->line = 0;
    t->next = nullptr;
    t->browser |= 1;
    return t;
}

void tk_extra(tk_token *list)
{
    for (tk_token *t = list; t; t = t->next) {
        if (tk_isws(t))
            continue;
        if (t->kind == tk_invalid) {
            fl_tkerror(E_INVALID_TOKEN_IN_DIRECTIVE, 0, t);
        } else if (t->kind == tk_badmade) {
            fl_tkerror(E_INVALID_TOKEN, 0, t);
        } else {
            if (!(pp_flags & pp_xs))
                fl_werr(E_TKNS_IGNORED_AT_END_OF_DIR);
            // Stops at the first valid token even under -Xs, so a directive gets at most one such
            // warning, and invalid tokens after it are not reported.
            break;
        }
    }
    tk_rml(list);
}

void adjust_tokens(const char *start, std::size_t size, std::ptrdiff_t delta)
{
    // Addresses are compared as integers, because the texts may belong to unrelated objects, for
    // which pointer order is not defined.
    auto lo = reinterpret_cast<std::uintptr_t>(start);
    auto hi = lo + size;
    for (const Block &b : blocks)
        for (std::size_t i = 0; i < b.count; ++i) {
            tk_token &t = b.tokens[i];
            if (t.browser & 1)
                continue;
            auto p = reinterpret_cast<std::uintptr_t>(t.text);
            // The upper bound is included, so a text pointer just past the last byte moves too.
            // With START 1000, SIZE 100 and DELTA 500, a text at 1040 goes to 1540.
            if (p >= lo && p <= hi)
                t.text = reinterpret_cast<const char *>(p + delta);
        }
}

long tk_inuse() { return tk_taken; }

void ch_init()
{
    // Only forgets the current chunk; texts stored earlier stay allocated.
    chunk = nullptr;
    chunk_left = 0;
}

char *ch_alloc(std::size_t n)
{
    // A large request gets its own block and leaves the current chunk in use for small ones.
    if (n >= chunk_size)
        return static_cast<char *>(pp_malloc(n));
    // What is left of the old chunk is given up when the request does not fit.
    if (n > chunk_left) {
        chunk = static_cast<char *>(pp_malloc(chunk_size));
        chunk_left = chunk_size;
    }
    // Space is handed out from the top down: in a new chunk, 10 bytes start at offset 10230 and
    // the next 5 at 10225. Addresses are not aligned, so this suits character data only.
    chunk_left -= n;
    return chunk + chunk_left;
}

char *ch_saven(const char *text, std::size_t n)
{
    char *p = ch_alloc(n + 1);
    std::memcpy(p, text, n);
    p[n] = '\0';
    return p;
}

namespace {
// A plain char may be negative, which would index the class tables out of range.
inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }
inline bool is(unsigned char c, unsigned char bits) { return tk_chtypes[c] & bits; }

struct Cursor {
    const char *p, *end;
    // Reading at or past the end gives 0, so the number scanner can look ahead without checking
    // bounds each time.
    unsigned char at(std::ptrdiff_t i = 0) const { return p + i < end ? uc(p[i]) : 0; }
};

// Integer suffixes: u, l, ul, lu, ll, ull, llu in either case (ll not under -Xc).
void int_suffix(Cursor &c, bool &bad)
{
    bool u = false;
    if (c.at() == 'u' || c.at() == 'U') {
        u = true;
        ++c.p;
    }
    if (c.at() == 'l' || c.at() == 'L') {
        // Both letters must have the same case. In "1lL" only the l is taken here, and scan_number
        // then finds the L and makes the token invalid.
        if (c.at(1) == c.at()) {
            if (pp_flags & pp_xc)
                bad = true;
            c.p += 2;
        } else {
            ++c.p;
        }
        // A second u is not taken, so "1ulu" also ends up invalid.
        if (!u && (c.at() == 'u' || c.at() == 'U'))
            ++c.p;
    }
}

std::size_t scan_number(const char *start, const char *end, unsigned short &kind)
{
    Cursor c{start, end};
    bool bad = false, isfloat = false;
    if (c.at() == '0' && (c.at(1) == 'x' || c.at(1) == 'X')) {
        c.p += 2;
        // "0x" needs at least one hex digit after it.
        if (!is(c.at(), ch_hex))
            bad = true;
        while (is(c.at(), ch_hex))
            ++c.p;
        int_suffix(c, bad);
    } else {
        bool octal = c.at() == '0';
        // Only noted at this point, since a leading 0 does not yet mean octal: "089.5" is a valid
        // float, while "089" is invalid unless -Xt is on.
        bool has89 = false;
        while (is(c.at(), ch_digit)) {
            if (c.at() >= '8')
                has89 = true;
            ++c.p;
        }
        if (c.at() == '.') {
            isfloat = true;
            ++c.p;
            while (is(c.at(), ch_digit))
                ++c.p;
        }
        if (c.at() == 'e' || c.at() == 'E') {
            // Looks past the sign for a digit. "1e+5" is a float; "1e+" is invalid, and the token
            // still takes in the "e+".
            Cursor q{c.p + 1, end};
            if (q.at() == '+' || q.at() == '-')
                ++q.p;
            if (is(q.at(), ch_digit)) {
                isfloat = true;
                while (is(q.at(), ch_digit))
                    ++q.p;
            } else {
                bad = true;
            }
            c.p = q.p;
        }
        if (isfloat) {
            unsigned char s = c.at();
            if (s == 'f' || s == 'F' || s == 'l' || s == 'L')
                ++c.p;
        } else {
            if (octal && has89 && !(pp_flags & pp_xt))
                bad = true;
            int_suffix(c, bad);
        }
    }
    // Anything that could continue a number makes it invalid; the invalid token runs on.
    while (c.p < end && (is(c.at(), ch_number | ch_ident) ||
                         ((c.at() == '+' || c.at() == '-') && (c.p[-1] == 'e' || c.p[-1] == 'E')))) {
        // A sign after e counts as a continuation even in a hex number, so "0x1e+2" is one invalid
        // token of six characters rather than a sum.
        bad = true;
        ++c.p;
    }
    kind = bad ? tk_invalid : isfloat ? tk_float : tk_int;
    return static_cast<std::size_t>(c.p - start);
}

// A literal from its opening QUOTE at P; runs to END when unterminated.
std::size_t scan_literal(const char *p, const char *end, char quote, bool &unterminated)
{
    // In some encodings a later byte of a character can equal a quote or a backslash, so stepping
    // by bytes could end the literal too early.
    bool mb = pp_flags & pp_csi;
    const char *q = p + 1;
    while (q < end) {
        char ch = *q;
        if (ch == quote)
            return static_cast<std::size_t>(q + 1 - p);
        if (ch == '\\') {
            // The escaped character is skipped unseen, so an escaped quote does not end the
            // literal. This step may pass END, which is harmless because the unterminated length
            // is computed from END.
            q += 2;
            continue;
        }
        q += mb ? tk_mblen(q, end) : 1;
    }
    unterminated = true;
    return static_cast<std::size_t>(end - p);
}

struct Punct {
    std::string_view text;
    unsigned short kind;
};
// Longest first for each leading character.
constexpr Punct puncts[] = {
    {"%:%:", tk_sharps}, {"...", tk_ellipsis}, {"<<=", tk_lshifteq}, {">>=", tk_rshifteq},
    {"||", tk_oror}, {"&&", tk_andand}, {"==", tk_eq}, {"!=", tk_ne}, {">=", tk_ge},
    {"<=", tk_le}, {"<<", tk_lshift}, {">>", tk_rshift}, {"->", tk_arrow}, {"*=", tk_multeq},
    {"/=", tk_diveq}, {"%=", tk_modeq}, {"+=", tk_pluseq}, {"-=", tk_minuseq}, {"&=", tk_andeq},
    {"^=", tk_xoreq}, {"|=", tk_oreq}, {"++", tk_incr}, {"--", tk_decr}, {"##", tk_sharps},
    {"<:", tk_lbrack}, {":>", tk_rbrack}, {"<%", tk_lbrace}, {"%>", tk_rbrace}, {"%:", tk_sharp},
    {")", tk_rparen}, {",", tk_comma}, {"?", tk_quest}, {":", tk_colon}, {"|", tk_or},
    {"^", tk_xor}, {"&", tk_and}, {">", tk_gt}, {"<", tk_lt}, {"+", tk_plus}, {"-", tk_minus},
    {"*", tk_mult}, {"/", tk_div}, {"%", tk_mod}, {"~", tk_compl}, {"!", tk_not},
    {"(", tk_lparen}, {"#", tk_sharp}, {"[", tk_lbrack}, {"]", tk_rbrack}, {"{", tk_lbrace},
    {"}", tk_rbrace}, {"=", tk_assign}, {";", tk_semi}, {".", tk_dot},
};

// The punctuators of each leading character: the character alone (every leading character is
// one) and the longer ones, as indexes into puncts in table order (longest first).
constexpr std::size_t max_longer = 5;
struct Punct_choices {
    unsigned short single;  // the kind of the character alone; 0 when it begins no punctuator
    unsigned char longer;
    // "<" already fills all five places; another longer punctuator beginning with it needs a
    // larger max_longer, or the constant initialization fails to compile.
    unsigned char index[max_longer];
};
// Built at compile time. Indexes are added in table order, so the longest-first order of puncts
// carries over, and scan_punct depends on it.
constexpr std::array<Punct_choices, 256> punct_choices = [] {
    std::array<Punct_choices, 256> table{};
    for (std::size_t i = 0; i < std::size(puncts); ++i) {
        Punct_choices &c = table[static_cast<unsigned char>(puncts[i].text[0])];
        if (puncts[i].text.size() == 1)
            c.single = puncts[i].kind;
        else
            c.index[c.longer++] = static_cast<unsigned char>(i);
    }
    return table;
}();

inline std::size_t scan_punct(const char *p, const char *end, unsigned short &kind)
{
    const Punct_choices &choices = punct_choices[static_cast<unsigned char>(*p)];
    std::size_t avail = static_cast<std::size_t>(end - p);
    // The first match wins. For "<<x", "<<=" and "<=" fail, then "<<" matches with length 2.
    for (unsigned k = 0; k < choices.longer; ++k) {
        const Punct &q = puncts[choices.index[k]];
        std::size_t n = q.text.size();
        // Keeps the comparison below from reading past END.
        if (n > avail)
            continue;
        std::size_t i = 1;  // the first character chose the entry
        while (i < n && q.text[i] == p[i])
            ++i;
        if (i == n) {
            kind = q.kind;
            return n;
        }
    }
    // For a character that begins no punctuator, KIND becomes 0 and the length 0, and the caller
    // must choose a kind.
    kind = choices.single;
    return choices.single ? 1 : 0;
}

bool wide_literal(const char *p, const char *end)
{
    // tk_scan asks this before it takes a name, as the L would otherwise become an identifier of
    // its own.
    return *p == 'L' && p + 1 < end && (p[1] == '\'' || p[1] == '"');
}

// The tokens other than blanks and names.
__attribute__((noinline)) std::size_t scan_rest(const char *p, const char *end, unsigned short &kind,
                                                bool header_names, bool *unterminated)
{
    unsigned char c = uc(*p);
    bool unterm = false;
    std::size_t n;
    if (wide_literal(p, end)) {
        // The scan starts at the quote, so 1 is added for the L.
        n = 1 + scan_literal(p + 1, end, p[1], unterm);
        kind = unterm ? tk_invalid : p[1] == '"' ? tk_wstring : tk_char;
    } else if (is(c, ch_digit) || (c == '.' && p + 1 < end && is(uc(p[1]), ch_digit))) {
        // Returns without setting *UNTERMINATED, as do the other early returns, so callers must
        // initialize it.
        return scan_number(p, end, kind);
    } else if (c == '\'' || c == '"') {
        n = scan_literal(p, end, static_cast<char>(c), unterm);
        kind = unterm ? tk_invalid : c == '"' ? tk_string : tk_char;
    } else if (c == '<' && header_names) {
        bool mb = pp_flags & pp_csi;
        const char *q = p + 1;
        while (q < end && *q != '>')
            q += mb ? tk_mblen(q, end) : 1;
        if (q < end) {
            ++q;
        } else {
            q = end;
            unterm = true;
        }
        // The kind stays tk_header even without a ">"; only *UNTERMINATED tells the two cases
        // apart.
        kind = tk_header;
        n = static_cast<std::size_t>(q - p);
    } else if (c == '\\' && (pp_flags & pp_xd_backslash)) {
        // Takes the backslash and whatever character follows it, then any identifier characters,
        // as one identifier.
        const char *q = p + (p + 1 < end ? 2 : 1);
        while (q < end && is(uc(*q), ch_ident))
            ++q;
        kind = tk_id;
        return static_cast<std::size_t>(q - p);
    } else if (c == '$') {
        // Reached only while "$" is not an identifier character, since tk_scan takes names first.
        kind = tk_dollar;
        return 1;
    } else if ((n = scan_punct(p, end, kind)) != 0) {
        return n;
    } else {
        kind = tk_other;
        return 1;
    }
    if (unterminated)
        *unterminated = unterm;
    return n;
}
}

// Blanks, names and punctuators, most of the tokens, are scanned here; the rest out of line.
std::size_t tk_scan(const char *p, const char *end, unsigned short &kind, bool header_names,
                    bool *unterminated)
{
    unsigned char c = uc(*p);
    if (is(c, ch_white) || c == '\r') {
        const char *q = p;
        while (q < end && (is(uc(*q), ch_white) || *q == '\r'))
            ++q;
        kind = tk_ws;
        return static_cast<std::size_t>(q - p);
    }
    // Digits carry the identifier bit too, so they are excluded here and go to the number scanner.
    if (is(c, ch_ident) && !is(c, ch_digit) && !wide_literal(p, end)) {
        const char *q = p + 1;
        while (q < end && is(uc(*q), ch_ident))
            ++q;
        kind = tk_id;
        return static_cast<std::size_t>(q - p);
    }
    // A punctuator, unless its "." begins a number or its "<" a header name.
    if (punct_choices[c].single && c != '.' && !(c == '<' && header_names))
        return scan_punct(p, end, kind);
    return scan_rest(p, end, kind, header_names, unterminated);
}

tk_token *tk_tokenize(const char *text)
{
    tk_token *head = nullptr, **tail = &head;
    const char *p = text, *end = text + std::strlen(text);
    // Every token gets the current input line, even when TEXT itself holds newlines.
    long line = bf_curline();
    bool mb = pp_flags & pp_csi;
    // tk_mblen works only between this call and tk_mb_end, so a return added inside the loop would
    // have to restore the locale.
    if (mb)
        tk_mb_begin();
    while (p < end) {
        unsigned short kind;
        std::size_t n;
        // A newline is split off here because tk_scan must not be given one.
        if (p[0] == '\n') {
            kind = tk_ws;
            n = 1;
        } else if (p[0] == '/' && p + 1 < end && p[1] == '*') {
            const char *q = p + 2;
            while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            q = q + 1 < end ? q + 2 : end;
            kind = tk_ws;
            n = static_cast<std::size_t>(q - p);
        } else if (p[0] == '/' && p + 1 < end && p[1] == '/' && (pp_flags & pp_slashslash)) {
            const char *q = p;
            // Stops before the newline, which then becomes a token of its own.
            while (q < end && *q != '\n')
                ++q;
            kind = tk_ws;
            n = static_cast<std::size_t>(q - p);
        } else {
            bool unterminated = false;
            n = tk_scan(p, end, kind, false, &unterminated);
            if (unterminated) {
                kind = tk_invalid;
                n = static_cast<std::size_t>(end - p);
            }
        }
        tk_token *t = tk_new_text(kind, p, n, line);
        // Marks the text as outside the input buffer, so a buffer move does not shift it.
        t->browser = 1;
        *tail = t;
        tail = &t->next;
        p += n;
    }
    *tail = nullptr;
    if (mb)
        tk_mb_end();
    return head;
}
