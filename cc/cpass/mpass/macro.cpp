// The macro table: records, hash buckets and first-characters filter, #define and #undef, the
// -D and -U queues, the special macros and the -xD dump.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "lex.h"
#include "macro.h"
#include "options.h"
#include "pp.h"
#include "token.h"

namespace {

// The records by name: chains through st_macro::next in a power-of-two table that doubles
// when it holds four records a bucket (short chains, little memory).
std::vector<st_macro *> buckets(1024);
// Counts the special macros as well. Undefining does not lower it, because the record stays in its
// chain.
std::size_t linked = 0;
std::array<unsigned char, 256> st_chars{};
std::deque<st_macro> records;        // stable addresses; records are never removed
std::array<st_macro, 7> specials{};  // __LINE__ ... defined
// The -D and -U arguments wait here until st_init, since they can only be applied after the table
// is reset.
std::vector<std::string> dqueue, uqueue;
const char *last_file_saved = nullptr;
std::string last_file_name;

std::size_t hash(const char *s, int n)
{
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (int i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    // The mask works because the bucket count is a power of two. The result depends on that count,
    // so hashes must be taken again when the table grows.
    return h & (buckets.size() - 1);
}

void enter_filter(const char *s, int n)
{
    for (int i = 0; i < n && i < 8; ++i)
        st_chars[static_cast<unsigned char>(s[i])] |= static_cast<unsigned char>(1u << i);
}

void link_into(std::vector<st_macro *> &table, st_macro *m)
{
    // The hash uses the size of the global table, so TABLE must have that same size. The newest
    // record goes to the front of its chain.
    std::size_t h = hash(m->name, m->length);
    m->next = table[h];
    table[h] = m;
}

void link_record(st_macro *m)
{
    // With 1024 buckets, the 4097th record doubles the table to 2048. The swap comes before the
    // relinking so that hash() already works with the new size.
    if (++linked > 4 * buckets.size()) {
        std::vector<st_macro *> old(buckets.size() * 2);
        old.swap(buckets);
        for (st_macro *chain : old)
            for (st_macro *next; chain; chain = next) {
                // Saved first, because link_into overwrites the record's next pointer.
                next = chain->next;
                link_into(buckets, chain);
            }
    }
    link_into(buckets, m);
    enter_filter(m->name, m->length);
}

bool is_newline(const tk_token *t)
{
    return t->kind == tk_ws && t->length > 0 && t->text[t->length - 1] == '\n';
}

bool is_comment(const tk_token *t)
{
    return t->kind == tk_ws && t->length >= 2 && t->text[0] == '/' &&
           (t->text[1] == '*' || t->text[1] == '/');
}

bool same_text(const tk_token *t, const char *s, std::size_t n)
{
    return static_cast<std::size_t>(t->length) == n && std::memcmp(t->text, s, n) == 0;
}

tk_token *chain(const std::vector<tk_token *> &v)
{
    // Earlier links in the tokens are overwritten, so the vector's order alone decides the list.
    // An empty vector gives null, the empty replacement.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        v[i]->next = v[i + 1];
    if (!v.empty())
        v.back()->next = nullptr;
    return v.empty() ? nullptr : v.front();
}

// Tokens of a constant or saved text; the text must outlive them.
tk_token *tokens_of(const char *text) { return tk_tokenize(text); }

// A string literal of TEXT with quotes, backslashes and line ends escaped, saved in the store.
const char *quoted(const std::string &text)
{
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else {
            s += c;
        }
    }
    s += '"';
    return ch_saven(s.data(), s.size());
}

// Replacement of a special macro: one token of TEXT (saved) of KIND.
void set_single(st_macro *m, unsigned short kind, const char *text)
{
    tk_rml(m->replacement);
    m->replacement = st_make_token(kind, text, static_cast<int>(std::strlen(text)), 0);
}

bool transition_on() { return transition_flag != 0; }
bool mode_xt() { return pp_flags & pp_xt; }
bool mode_xc() { return pp_flags & pp_xc; }

bool param_kind(unsigned short k)
{
    return k == tk_param || k == tk_param_str || k == tk_param_lit || k == tk_param_paste;
}

// Comparison of two replacement lists for the redefinition rule.
bool same_list(const tk_token *a, const tk_token *b)
{
    for (; a && b; a = a->next, b = b->next) {
        if (a->kind != b->kind || a->length != b->length ||
            std::memcmp(a->text, b->text, static_cast<std::size_t>(a->length)) != 0)
            return false;
        // Parameter tokens have length 0, so the text comparison cannot tell one parameter from
        // another; only the index in aux does. For "##" aux holds the white-space bits that
        // parse_definition sets.
        if ((param_kind(a->kind) || a->kind == tk_sharps || a->kind == tk_id) && a->aux != b->aux)
            return false;
    }
    return !a && !b;
}

std::vector<std::string> split_params(const st_macro *m)
{
    std::vector<std::string> v;
    if (m->parameters <= 0)
        return v;
    // Relies on the layout made by store(): the parameter names follow the macro name directly,
    // separated by commas and ended by a null. For f(x,y) the text is "fx,y", and the name's
    // length tells where the list starts.
    const char *p = m->name + m->length;
    std::string cur;
    for (; *p; ++p) {
        if (*p == ',') {
            v.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    v.push_back(cur);
    return v;
}

// A parsed definition, before installation.
struct definition {
    std::string name;
    long line = 0;
    // -1 means an object-like macro, 0 an empty pair of parentheses, and a positive number the
    // parameter count. In an st_macro record, -2 marks a name that has been undefined.
    int parameters = -1;
    std::vector<std::string> params;
    std::vector<tk_token *> repl;  // fresh tokens; texts still point at the source
    std::vector<std::string> own; // texts made here (literal pieces), kept until stored
    // Stays true only while the replacement has no identifier, no "#" or "##" and no literal split
    // around a parameter. install() turns it into st_simple.
    bool simple = true;
};

int param_index(const definition &d, const tk_token *t)
{
    // The first match wins, so a parameter name listed twice refers to its first position.
    for (std::size_t i = 0; i < d.params.size(); ++i)
        if (same_text(t, d.params[i].data(), d.params[i].size()))
            return static_cast<int>(i);
    return -1;
}

bool operand_like(const tk_token *t)
{
    return t->kind == tk_id || t->kind == tk_int || t->kind == tk_float || t->kind == tk_param ||
           t->kind == tk_param_paste;
}

// Splits (-Xt) or checks a literal of a function-like definition for parameter names.
void literal_params(definition &d, const tk_token *t)
{
    bool is_char = t->kind == tk_char;
    struct piece {
        int start, length, param;
    };
    // Each parameter found adds the text before it and then the parameter itself; the tail is
    // added after the scan. With parameter x, the literal "a x b" gives the pieces "a , x and b",
    // with the quotes kept as part of the outer pieces.
    std::vector<piece> pieces;
    const char *s = t->text;
    int n = t->length, last = 0;
    for (int i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((tk_chtypes[c] & ch_ident) && !(tk_chtypes[c] & ch_digit)) {
            int j = i;
            while (j < n && (tk_chtypes[static_cast<unsigned char>(s[j])] & ch_ident))
                ++j;
            bool after_escape = i > 0 && s[i - 1] == '\\';
            int p = -1;
            if (!after_escape) {
                for (std::size_t k = 0; k < d.params.size(); ++k)
                    if (d.params[k].size() == static_cast<std::size_t>(j - i) &&
                        std::memcmp(s + i, d.params[k].data(), d.params[k].size()) == 0)
                        p = static_cast<int>(k);
            }
            if (p >= 0) {
                pieces.push_back({last, i - last, -1});
                pieces.push_back({i, j - i, p});
                last = j;
            }
            i = j;
        } else {
            // A backslash takes the next byte with it, so the n of \n is not mistaken for a
            // parameter called n.
            i += (c == '\\' && i + 1 < n) ? 2 : 1;
        }
    }
    if (pieces.empty()) {
        d.repl.push_back(tk_cp(t));
        return;
    }
    // Without pp_xt the literal stays whole even though it names a parameter; the transition flag
    // only adds a warning.
    if (!mode_xt()) {
        if (transition_on())
            fl_werrl(t->line, is_char ? 174 : 173);
        d.repl.push_back(tk_cp(t));
        return;
    }
    if (transition_on())
        fl_werrl(t->line, is_char ? 172 : 171);
    pieces.push_back({last, n - last, -1});
    bool first = true;
    for (const piece &p : pieces) {
        if (p.param < 0 && p.length == 0)
            continue;
        // A paste token between neighbouring pieces records that they belong together as one
        // literal.
        if (!first) {
            tk_token *sh = tk_paste();
            sh->line = t->line;
            d.repl.push_back(sh);
        }
        first = false;
        if (p.param >= 0) {
            tk_token *q = st_make_token(tk_param_lit, s + p.start, 0, t->line);
            q->aux = p.param;
            d.repl.push_back(q);
        } else {
            d.repl.push_back(st_make_token(tk_literal, s + p.start, p.length, t->line));
        }
    }
    d.simple = false;
}

// Parses the operands of #define (or of a -D option). False after an error.
bool parse_definition(tk_token *operands, definition &d)
{
    // Works in three steps: the name, an optional parameter list, then the replacement. The
    // operands are only read; the replacement is built from new tokens in D. After a failure D may
    // already hold some of them, so the caller must pass it to discard().
    tk_token *t = operands;
    while (t && t->kind == tk_ws)
        t = t->next;
    if (!t) {
        fl_uerr(162);
        return false;
    }
    if (t->kind != tk_id) {
        fl_uerr(163);
        return false;
    }
    d.name.assign(t->text, static_cast<std::size_t>(t->length));
    d.line = t->line;
    cb_enter_token(t, t->next && t->next->kind == tk_lparen ? 21 : 22);
    t = t->next;
    // The parenthesis must touch the name. In "F (x)" a white-space token comes first, so F is
    // object-like and "(x)" is its replacement.
    if (t && t->kind == tk_lparen) {
        d.parameters = 0;
        t = t->next;
        // Tracks what may come next: "()" closes from start, while "(a,)", "(,a)" and "(a b)" each
        // meet a token their state does not allow and end with error 165.
        enum { start, after_name, after_comma } state = start;
        for (;; t = t->next) {
            while (t && t->kind == tk_ws && !is_newline(t))
                t = t->next;
            // The list must close on its own line, so a line end counts as a missing parenthesis.
            if (!t || is_newline(t)) {
                fl_uerr(164);
                return false;
            }
            if (t->kind == tk_id) {
                if (state == after_name) {
                    fl_uerr(165);
                    return false;
                }
                // A repeated name only draws a warning. It still takes up a position, so f(x,x)
                // has two parameters and an x in the body means the first.
                if (param_index(d, t) >= 0)
                    fl_tkwarn(116, 0, t);
                cb_enter_token(t, 34);
                d.params.emplace_back(t->text, static_cast<std::size_t>(t->length));
                state = after_name;
            } else if (t->kind == tk_comma) {
                if (state != after_name) {
                    fl_uerr(165);
                    return false;
                }
                state = after_comma;
            } else if (t->kind == tk_rparen) {
                if (state == after_comma) {
                    fl_uerr(165);
                    return false;
                }
                // The break skips the loop's own step, so T must be moved past the parenthesis
                // here.
                t = t->next;
                break;
            } else {
                fl_tkerror(93, 0, t);
                return false;
            }
        }
        d.parameters = static_cast<int>(d.params.size());
    }
    bool function_like = d.parameters >= 0;
    std::vector<tk_token *> &out = d.repl;
    bool pend_ws = false, pend_comment = false;
    bool last_plain_sharp = false;  // the last token is an ordinary "#" of a function-like macro
    for (; t; t = t->next) {
        // White space is only noted and is written when another token follows. Leading and
        // trailing space therefore vanish and a run becomes one blank, which lets definitions that
        // differ only in spacing amounts compare equal.
        if (t->kind == tk_ws) {
            pend_ws = true;
            if (is_comment(t))
                pend_comment = true;
            continue;
        }
        bool had_ws = pend_ws;
        if (pend_ws && !out.empty()) {
            tk_token *prev = out.back();
            if (pend_comment && operand_like(prev) &&
                (t->kind == tk_id || t->kind == tk_int || t->kind == tk_float)) {
                if (mode_xt()) {
                    if (transition_on())
                        fl_werrl(t->line, 169);
                    tk_token *sh = tk_paste();
                    sh->line = t->line;
                    if (prev->kind == tk_param)
                        prev->kind = tk_param_paste;
                    out.push_back(sh);
                    d.simple = false;
                } else {
                    if (transition_on())
                        fl_werrl(t->line, 170);
                    out.push_back(st_make_token(tk_ws, " ", 1, t->line));
                }
            } else if (prev->kind == tk_sharps) {
                // Space around "##" is kept as bits in its aux instead of as tokens: 1 for space
                // before, 2 for space after. In "a ## b" the operator gets 1 when it is read and 3
                // once b is reached.
                prev->aux |= 2;
            } else if (t->kind != tk_sharps) {
                out.push_back(st_make_token(tk_ws, " ", 1, t->line));
            }
        }
        pend_ws = pend_comment = false;
        // Read again, because a blank or a paste token may just have been added.
        tk_token *prev = out.empty() ? nullptr : out.back();
        if (t->kind == tk_sharps) {
            if (!prev)
                fl_werrl(t->line, 167);
            else if (prev->kind == tk_sharps || last_plain_sharp)
                fl_werrl(t->line, 166);
            // A parameter to the left of "##" was stored before the operator was seen, so its kind
            // is corrected now. A parameter to the right gets tk_param_paste when it is read.
            if (prev && prev->kind == tk_param)
                prev->kind = tk_param_paste;
            tk_token *sh = tk_cp(t);
            sh->aux = had_ws ? 1 : 0;
            out.push_back(sh);
            d.simple = false;
            last_plain_sharp = false;
            continue;
        }
        // In a function-like macro "#" must be followed by a parameter. Another identifier or an
        // ordinary token is an error; before a line end, the end of the list or another "#" or
        // "##" it is kept as a plain token.
        if (t->kind == tk_sharp && function_like) {
            if (prev && (prev->kind == tk_sharps || last_plain_sharp))
                fl_werrl(t->line, 166);
            tk_token *n = t->next;
            while (n && n->kind == tk_ws && !is_newline(n))
                n = n->next;
            if (n && n->kind == tk_id) {
                int idx = param_index(d, n);
                if (idx < 0) {
                    fl_uerrl(n->line, 168);
                    return false;
                }
                cb_enter_token(n, 35);
                tk_token *q = tk_cp(n);
                q->kind = tk_param_str;
                q->aux = idx;
                q->length = 0;
                out.push_back(q);
                d.simple = false;
                last_plain_sharp = false;
                // Steps to the parameter name, which the loop then passes. The space skipped on
                // the way is not recorded, so "# x" and "#x" give the same replacement.
                t = n;
                continue;
            }
            if (n && !is_newline(n) && n->kind != tk_sharp && n->kind != tk_sharps) {
                fl_uerrl(n->line, 175);
                return false;
            }
            out.push_back(tk_cp(t));
            d.simple = false;
            last_plain_sharp = true;
            continue;
        }
        last_plain_sharp = false;
        if (t->kind == tk_id) {
            d.simple = false;
            int idx = function_like ? param_index(d, t) : -1;
            cb_enter_token(t, idx >= 0 ? 35 : 38);
            tk_token *q = tk_cp(t);
            // same_list compares the aux of identifiers, so a leftover value could make equal
            // definitions look different.
            q->aux = 0;
            if (idx >= 0) {
                q->kind = prev && prev->kind == tk_sharps ? tk_param_paste : tk_param;
                q->aux = idx;
                q->length = 0;
            } else if (mode_xt() && same_text(t, d.name.data(), d.name.size())) {
                tk_hide(q);
            }
            out.push_back(q);
            continue;
        }
        if (t->kind == tk_sharp)
            d.simple = false;
        if (t->kind == tk_string || t->kind == tk_wstring)
            cb_enter_token(t, 39);
        // Wide strings are not searched for parameters, and pp_csi turns the search off for the
        // other literals too.
        if (function_like && !(pp_flags & pp_csi) && (t->kind == tk_string || t->kind == tk_char)) {
            literal_params(d, t);
            continue;
        }
        out.push_back(tk_cp(t));
    }
    // A trailing "#" or "##" is only warned about, and the definition is still accepted.
    if (!out.empty() && (out.back()->kind == tk_sharps || last_plain_sharp))
        fl_werrl(out.back()->line, 176);
    for (tk_token *q : out)
        q->browser |= 1;
    return true;
}

// Copies name, parameters and replacement texts into one stored text; the tokens follow it.
const char *store(definition &d)
{
    // The layout is the name, the parameters joined by commas, a null, the replacement texts and a
    // final null. F(a,b) with the body a+b fills 7 of the 8 bytes counted here: the two parameter
    // tokens have length 0, so only "+" follows the first null.
    std::size_t size = d.name.size() + 1;
    for (std::size_t i = 0; i < d.params.size(); ++i)
        size += d.params[i].size() + 1;
    for (tk_token *t : d.repl)
        size += static_cast<std::size_t>(t->length);
    size += 1;
    char *s = ch_alloc(size);
    char *p = s;
    std::memcpy(p, d.name.data(), d.name.size());
    p += d.name.size();
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (i)
            *p++ = ',';
        std::memcpy(p, d.params[i].data(), d.params[i].size());
        p += d.params[i].size();
    }
    *p++ = '\0';
    for (tk_token *t : d.repl) {
        // Pointing each token at its stored text frees the definition from the source tokens;
        // define_text relies on this when it releases its list right after install().
        std::memcpy(p, t->text, static_cast<std::size_t>(t->length));
        t->text = p;
        p += t->length;
    }
    *p = '\0';
    return s;
}

void discard(definition &d)
{
    // install() may already have chained these tokens. Clearing next makes each tk_rml call
    // release one token; otherwise the first would take the whole list and the later ones would
    // meet tokens already gone.
    for (tk_token *t : d.repl) {
        t->next = nullptr;
        tk_rml(t);
    }
    d.repl.clear();
}

const char *saved_file()
{
    const char *f = fl_curname();
    if (!f)
        return nullptr;
    // The name is saved again only when the current file changes, so consecutive definitions from
    // one file share one text.
    if (!last_file_saved || last_file_name != f) {
        last_file_name = f;
        last_file_saved = ch_saven(f, std::strlen(f));
    }
    return last_file_saved;
}

void install(definition &d, bool from_option)
{
    // A record left by #undef is found here too, with parameters at -2. It skips the redefinition
    // checks below and is then reused.
    st_macro *m = st_find(d.name.data(), static_cast<int>(d.name.size()));
    if (m && m->parameters != -2) {
        if (m->flags & st_defined) {
            fl_werrl(d.line, 154);
            discard(d);
            return;
        }
        // Of the special macros, only those flagged st_stdc or st_stdcver may be redefined; the
        // others keep their meaning and the new definition is dropped.
        if ((m->flags & st_specials) & ~(st_stdc | st_stdcver)) {
            fl_werrl(d.line, 153, d.name.c_str());
            discard(d);
            return;
        }
        tk_token *repl = chain(d.repl);
        bool same = m->parameters == d.parameters && same_list(m->replacement, repl);
        // Parameters are compared by position, so f(x) with body x equals f(y) with body y. Under
        // pp_xc the names must agree as well.
        if (same && mode_xc() && d.parameters > 0)
            same = split_params(m) == d.params;
        // An equal definition changes nothing: the record keeps its first text, line and file.
        if (same) {
            discard(d);
            return;
        }
        fl_werrl(d.line, 117, d.name.c_str());
    }
    if (!m) {
        // The deque keeps addresses stable, which the bucket chains depend on. Name and length
        // must be set before link_record, because it hashes them.
        records.emplace_back();
        m = &records.back();
        *m = st_macro{};
        m->length = static_cast<int>(d.name.size());
        m->name = store(d);
        link_record(m);
    } else {
        // The record is already linked under this name, so only its contents change. The name
        // pointer must move to the new text, since the parameter list is read from just behind it.
        // Flags other than the special ones are dropped.
        tk_rml(m->replacement);
        m->name = store(d);
        m->flags &= st_specials;
    }
    m->parameters = d.parameters;
    m->replacement = chain(d.repl);
    d.repl.clear();
    if (d.simple)
        m->flags |= st_simple;
    m->flags &= ~st_hiddenbit;
    // Without pp_xd, or for a definition from an option, the line stays 0, and pp_dump_macros
    // leaves such records out.
    if ((pp_flags & pp_xd) && !from_option) {
        m->line = d.line;
        m->file = saved_file();
    } else {
        m->line = 0;
        m->file = nullptr;
    }
}

void undefine(const tk_token *t)
{
    st_macro *m = st_find(t->text, t->length);
    if (!m || m->parameters == -2)
        return;
    if (m->flags & st_defined) {
        fl_werrl(t->line, 157);
        return;
    }
    // These macros cannot be undefined. The two flagged st_stdc and st_stdcver further down draw a
    // warning and are then removed.
    if (m->flags & (st_line | st_file | st_date | st_time)) {
        std::string name(t->text, static_cast<std::size_t>(t->length));
        fl_werrl(t->line, 156, name.c_str());
        return;
    }
    if (m->flags & st_stdc)
        fl_werrl(t->line, 155);
    else if (m->flags & st_stdcver)
        fl_werrl(t->line, 1103);
    // The record stays in its chain with parameters at -2, which lookup() treats as not defined
    // and a later #define can reuse.
    tk_rml(m->replacement);
    m->replacement = nullptr;
    m->parameters = -2;
}

void define_text(const std::string &text)
{
    const char *saved = ch_saven(text.data(), text.size());
    tk_token *list = tokens_of(saved);
    definition d;
    if (parse_definition(list, d))
        install(d, true);
    else
        discard(d);
    tk_rml(list);
}

// An -D argument: the definition text "NAME VALUE", or empty after an error.
std::string argdef_text(const std::string &arg)
{
    if (arg.empty()) {
        fl_uerr(158);
        return {};
    }
    auto ident_start = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    std::string name, rest;
    if (ident_start(arg[0])) {
        std::size_t i = 1;
        while (i < arg.size() && (ident_start(arg[i]) || (arg[i] >= '0' && arg[i] <= '9')))
            ++i;
        name = arg.substr(0, i);
        // "N" gives "N 1", "N=3" gives "N 3", and "N=" gives the name with an empty replacement.
        // "N 3" has no equals sign, so it draws warning 159 and becomes "N 1".
        while (i < arg.size() && (tk_chtypes[static_cast<unsigned char>(arg[i])] & ch_white))
            ++i;
        rest = arg.substr(i);
        if (rest.empty())
            return name + " 1";
        if (rest[0] == '=')
            return name + " " + rest.substr(1);
        fl_werr(159);
        return name + " 1";
    }
    // A name that does not start with a plain letter or underscore is left to the tokenizer, which
    // decides whether it is an identifier.
    const char *saved = ch_saven(arg.data(), arg.size());
    tk_token *list = tokens_of(saved);
    tk_token *t = list;
    std::string out;
    if (!t || t->kind != tk_id) {
        fl_uerr(158);
    } else {
        name.assign(t->text, static_cast<std::size_t>(t->length));
        tk_token *n = t->next;
        while (n && n->kind == tk_ws)
            n = n->next;
        if (!n) {
            out = name + " 1";
        } else if (n->kind == tk_assign) {
            out = name + " ";
            for (tk_token *v = n->next; v; v = v->next)
                out.append(v->text, static_cast<std::size_t>(v->length));
        } else {
            fl_werr(159);
            out = name + " 1";
        }
    }
    tk_rml(list);
    return out;
}

void argundef(const std::string &arg)
{
    if (arg.empty()) {
        fl_uerr(160);
        return;
    }
    const char *saved = ch_saven(arg.data(), arg.size());
    tk_token *list = tokens_of(saved);
    if (!list || list->kind != tk_id) {
        fl_uerr(160);
    } else {
        // Anything but white space after the name draws a warning, and the name is undefined all
        // the same.
        for (tk_token *n = list->next; n; n = n->next)
            if (n->kind != tk_ws) {
                fl_werr(161);
                break;
            }
        undefine(list);
    }
    tk_rml(list);
}

struct special_def {
    const char *name;
    unsigned flags;
};
// st_init fills entries 2 to 5 by position, so the order must stay in step with it.
constexpr special_def special_defs[7] = {
    {"__LINE__", 0x102},         {"__FILE__", 0x104}, {"__STDC__", 0x108},
    {"__STDC_VERSION__", 0x110}, {"__DATE__", 0x120}, {"__TIME__", 0x140},
    {"defined", 0x080},
};

// The line of __LINE__ last made and its text.
long line_cached = -1;
const char *line_text = nullptr;
std::string file_cached;
const char *file_text = nullptr;

}  // namespace

tk_token *st_make_token(unsigned short kind, const char *text, int length, long line)
{
    tk_token *t = tk_new_text(kind, text, static_cast<std::size_t>(length), line);
    t->browser = 1;
    return t;
}

// The table's operations with internal linkage, so that the module's own calls (st_ismacro, on
// every name read) take them inline; the exported names wrap them.
namespace {
bool maybe(const char *name, int length)
{
    // One unset bit proves that the name was not entered. A pass proves nothing: after "ab" and
    // "cd", the name "ad" passes as well, so lookup() still searches the chain.
    for (int i = 0; i < length && i < 8; ++i)
        if (!(st_chars[static_cast<unsigned char>(name[i])] & (1u << i)))
            return false;
    return length > 0;
}

st_macro *find(const char *name, int length)
{
    // Also returns undefined records and "defined", which install() and undefine() need to see;
    // lookup() filters them out.
    for (st_macro *m = buckets[hash(name, length)]; m; m = m->next)
        if (m->length == length && std::memcmp(m->name, name, static_cast<std::size_t>(length)) == 0)
            return m;
    return nullptr;
}

st_macro *lookup(const char *name, int length)
{
    if (length <= 0 || !maybe(name, length))
        return nullptr;
    st_macro *m = find(name, length);
    if (!m || m->parameters == -2 || (m->flags & st_defined))
        return nullptr;
    return m;
}
}

bool st_maybe(const char *name, int length) { return maybe(name, length); }

st_macro *st_find(const char *name, int length) { return find(name, length); }

st_macro *st_lookup(const char *name, int length) { return lookup(name, length); }

st_macro *st_ismacro(const tk_token *token)
{
    st_macro *m = lookup(token->text, token->length);
    if (!m)
        return nullptr;
    if (m->flags & st_line) {
        // The text is made once per run of tokens on the same line. The replacement is swapped
        // inside the shared record, so one taken from an earlier call does not outlast a call for
        // another line.
        if (!line_text || line_cached != token->line) {
            char buf[32];
            int n = std::snprintf(buf, sizeof buf, "%ld", token->line);
            line_text = ch_saven(buf, static_cast<std::size_t>(n));
            line_cached = token->line;
        }
        // Compares pointers, not characters: the token is rebuilt unless it already uses the
        // current text.
        if (!m->replacement || m->replacement->text != line_text)
            set_single(m, tk_int, line_text);
    } else if (m->flags & st_file) {
        const char *f = fl_curname();
        // Without a current file name, __FILE__ becomes "<stdin>".
        std::string name = f ? f : "<stdin>";
        if (!file_text || file_cached != name) {
            file_text = quoted(name);
            file_cached = name;
        }
        if (!m->replacement || m->replacement->text != file_text)
            set_single(m, tk_string, file_text);
    }
    return m;
}

bool st_recurse(const st_macro *m) { return st_hidden(m) && (pp_flags & pp_xt); }

std::string st_param_name(const st_macro *m, int index)
{
    std::vector<std::string> v = split_params(m);
    return index >= 0 && static_cast<std::size_t>(index) < v.size() ? v[static_cast<std::size_t>(index)]
                                                                     : std::string();
}

void st_init(int nodefaults)
{
    // The queues are moved out first because st_reset clears them, and the options would otherwise
    // be lost.
    std::vector<std::string> defines = std::move(dqueue), undefines = std::move(uqueue);
    st_reset();
    // Entered before the options are applied, so that a -U can remove it again.
    if (!nodefaults && !mode_xc())
        define_text("i386 1");
    std::time_t now = std::time(nullptr);
    std::string stamp = "Thu Jan  1 00:00:00 1970\n";
    if (const std::tm *tm = std::localtime(&now))
        if (const char *a = std::asctime(tm))
            stamp = a;
    // The fixed columns of asctime are cut here. The default stamp gives "Jan  1 " plus "1970" for
    // the date and "00:00:00" for the time.
    std::string date = stamp.substr(4, 7) + stamp.substr(20, 4);
    std::string clock = stamp.substr(11, 8);
    for (std::size_t i = 0; i < 7; ++i) {
        st_macro *m = &specials[i];
        *m = st_macro{};
        m->name = special_defs[i].name;
        m->length = static_cast<int>(std::strlen(m->name));
        m->flags = special_defs[i].flags;
        m->parameters = -1;
        link_record(m);
    }
    set_single(&specials[2], tk_int, mode_xc() ? "1" : "0");
    specials[3].replacement = tokens_of("199409L");
    set_single(&specials[4], tk_string, quoted(date));
    set_single(&specials[5], tk_string, quoted(clock));
    for (const std::string &d : defines) {
        std::string text = argdef_text(d);
        if (!text.empty())
            define_text(text);
    }
    // Runs after all the -D options, so a -U wins over a -D of the same name whatever their order.
    for (const std::string &u : undefines)
        argundef(u);
}

void st_reset()
{
    // The buckets must be emptied together with the records, since the chains point into them.
    buckets.assign(1024, nullptr);
    linked = 0;
    st_chars.fill(0);
    records.clear();
    dqueue.clear();
    uqueue.clear();
    last_file_saved = nullptr;
    last_file_name.clear();
    line_text = nullptr;
    line_cached = -1;
    file_text = nullptr;
    file_cached.clear();
    for (st_macro &m : specials)
        m = st_macro{};
}

// A null argument is queued as an empty string, which st_init later reports as an error.
void st_argdef(const char *text) { dqueue.emplace_back(text ? text : ""); }
void st_argundef(const char *text) { uqueue.emplace_back(text ? text : ""); }

tk_token *st_define(tk_token *operands, int)
{
    definition d;
    // The definition holds its own tokens and text, so the operand list goes back to the caller
    // whole in either case.
    if (parse_definition(operands, d))
        install(d, false);
    else
        discard(d);
    return operands;
}

tk_token *st_undef(tk_token *operands, int)
{
    tk_token *t = operands;
    while (t && t->kind == tk_ws)
        t = t->next;
    if (!t) {
        fl_uerr(177);
        return operands;
    }
    if (t->kind != tk_id) {
        fl_uerr(178);
        return operands;
    }
    undefine(t);
    tk_token *rest = t->next;
    // Cut here so that the returned list ends at the name and the rest belongs to tk_extra alone.
    t->next = nullptr;
    tk_extra(rest);
    return operands;
}

void pp_dump_macros()
{
    std::vector<st_macro *> list;
    for (st_macro &m : records)
        if (m.parameters != -2 && !(m.flags & st_specials) && m.line > 0)
            list.push_back(&m);
    // Sorts by bytes; when one name begins the other, the shorter comes first, so AB precedes ABC.
    std::sort(list.begin(), list.end(), [](const st_macro *a, const st_macro *b) {
        int n = std::min(a->length, b->length);
        int c = std::memcmp(a->name, b->name, static_cast<std::size_t>(n));
        return c != 0 ? c < 0 : a->length < b->length;
    });
    pp_flush();
    for (const st_macro *m : list) {
        std::string out;
        char buf[64];
        if (!(pp_flags & pp_nomarkers)) {
            std::snprintf(buf, sizeof buf, "# %ld", m->line);
            out = buf;
            if (m->file) {
                out += " \"";
                out += m->file;
                out += '"';
            }
            out += '\n';
        }
        out += "# define ";
        out.append(m->name, static_cast<std::size_t>(m->length));
        std::vector<std::string> params = split_params(m);
        if (m->parameters < 0) {
            out += ' ';
        } else if (m->parameters == 0) {
            out += "()";
        } else {
            out += '(';
            // The stored comma-separated list is printed as it stands, so f with x and y comes out
            // as "f(x,y) ".
            out += m->name + m->length;
            out += ") ";
        }
        for (const tk_token *t = m->replacement; t; t = t->next) {
            // These tokens carry no text of their own, so the parameter's name is looked up by the
            // index in aux.
            if (param_kind(t->kind)) {
                if (t->kind == tk_param_str)
                    out += '#';
                if (static_cast<std::size_t>(t->aux) < params.size())
                    out += params[static_cast<std::size_t>(t->aux)];
            } else {
                out.append(t->text, static_cast<std::size_t>(t->length));
            }
        }
        out += '\n';
        pp_write(out.data(), out.size());
    }
    pp_flush();
}
