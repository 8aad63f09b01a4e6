// The input buffer and the line tokenizer.
#include "buf.h"

#include <unistd.h>

#include <string>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cb_enter.h"
#include "directive.h"
#include "file.h"
#include "group.h"
#include "options.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "syms.h"
#include "token.h"

// Physical line on which the current logical line starts.
long bf_lineno = 0;
int bf_newlines = 0;

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
// One less than grow_size, so the room fill() secures holds a full read and the closing NUL.
constexpr std::size_t read_size = 16383;
constexpr std::size_t grow_size = 16384;

char *buf = nullptr;
std::size_t bufsize = 0;
std::size_t bf_cur = 0;   // next unread byte
std::size_t bf_prev = 0;  // start of the current logical line
std::size_t bf_eod = 0;   // end of the data; buf[bf_eod] is 0
bool eof = false;      // the current file's end has been read
bf_lineid lineid;      // browser line ids: the open line of the current file
// The scan runs left to right, so the offsets are in ascending order, which the binary searches in
// physline and make_tokens need.
std::vector<std::size_t> splices;  // offsets from bf_prev of joins and continued comment lines
std::size_t line_end = 0;          // offset from bf_prev of the newline ending the logical line

// One scanned token of the current line (offsets from bf_prev).
struct Lex {
    // Offsets are kept in place of pointers because a comment that runs on to later lines can make
    // the buffer grow and move while the line is being scanned.
    std::size_t off, len;
    unsigned short kind;
    unsigned char comment;  // 1 /* */, 2 // (runs through the newline)
    const char *stored;     // repaired text in the character store, or null
};
// The lexemes of the current line. A line adds one per token, so adding is inline and the
// storage is kept from line to line.
class Lexemes {
public:
    void clear() { count_ = 0; }
    std::size_t size() const { return count_; }
    const Lex &operator[](std::size_t i) const { return items_[i]; }
    void push_back(const Lex &l)
    {
        // Growth goes 0, 64, 192 and so on. clear() resets only the count, so later lines reuse
        // the slots.
        if (count_ == items_.size())
            items_.resize(2 * count_ + 64);
        items_[count_++] = l;
    }

private:
    std::vector<Lex> items_;
    std::size_t count_ = 0;
};
Lexemes lexes;
bool line_directive = false;
bool line_include = false;
std::size_t restart_index = npos;  // rest of a line cut after a macro call

tk_token *pending_dir = nullptr;  // directive line met while looking for a "("
bool pending_include = false;
// The mode of the last top-level request, saved with the directive so that it is later carried out
// as if met there.
int pending_mode = 0;
int top_mode = bf_output;

// Tokens point into the buffer, so when the reallocation moves it their text pointers are shifted
// by the same distance.
void grow(std::size_t n)
{
    // The old address is kept as an integer because the pointer itself may not be used once the
    // block has been reallocated.
    auto old = reinterpret_cast<std::uintptr_t>(buf);
    char *nb = static_cast<char *>(pp_realloc(buf, bufsize + n));
    bufsize += n;
    auto now = reinterpret_cast<std::uintptr_t>(nb);
    buf = nb;
    if (old && old != now)
        adjust_tokens(reinterpret_cast<const char *>(old), bf_eod,
                      static_cast<std::ptrdiff_t>(now - old));
}

// Reads more of the current file behind the data; false at its end (the group check is made
// then, once).
bool fill(bool may_compact)
{
    if (eof)
        return false;
    if (bufsize - bf_eod - 1 < grow_size) {
        // Compaction slides the current line to the front. It is limited to the original file
        // because, inside an include, the front still holds the outer file's data, and the offsets
        // saved by bf_push refer to it.
        if (may_compact && bf_prev > 0 && fl_isoriginal()) {
            std::size_t n = bf_eod - bf_prev;
            adjust_tokens(buf + bf_prev, n, -static_cast<std::ptrdiff_t>(bf_prev));
            // The extra byte carries the closing NUL along with the data.
            std::memmove(buf, buf + bf_prev, n + 1);
            bf_cur -= bf_prev;
            bf_eod -= bf_prev;
            bf_prev = 0;
        }
        if (bufsize - bf_eod - 1 < grow_size)
            grow(grow_size);
    }
    FILE *f = fl_curfile();
    ssize_t n;
    // A read interrupted by a signal is simply tried again.
    do
        n = read(fileno(f), buf + bf_eod, read_size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fl_fatal(E_READ_ERROR, fl_curname());
    // Line ids are computed from the bytes as read, before joins and trigraphs change them. At the
    // end of the file a null block closes a last line that has no newline.
    if (cb_flag) {
        std::vector<std::uint32_t> ids =
            bf_line_ids(n > 0 ? buf + bf_eod : nullptr, static_cast<std::size_t>(n), lineid);
        if (!ids.empty())
            cb_enter_line_id_block(ids.data(), static_cast<int>(ids.size()));
    }
    if (n == 0) {
        eof = true;
        gr_check();
        return false;
    }
    bf_eod += static_cast<std::size_t>(n);
    buf[bf_eod] = '\0';
    return true;
}

// Closes a gap of N bytes, moving the NUL too. Bytes before AT stay put, so offsets already
// recorded earlier in the line remain valid.
void erase(std::size_t at, std::size_t n)
{
    std::memmove(buf + at, buf + at + n, bf_eod - at - n + 1);
    bf_eod -= n;
}

long physline(std::size_t off)
{
    return bf_lineno +
           static_cast<long>(std::lower_bound(splices.begin(), splices.end(), off) - splices.begin());
}

// Maps the third character of a trigraph to its replacement; 0 means that the two question marks
// are ordinary text.
char trigraph(char c)
{
    switch (c) {
    case '=': return '#';
    case '(': return '[';
    case '/': return '\\';
    case ')': return ']';
    case '\'': return '^';
    case '<': return '{';
    case '!': return '|';
    case '>': return '}';
    case '-': return '~';
    default: return 0;
    }
}

// Scans from offset FROM (from bf_prev) to the end of the physical line, joining continued lines,
// replacing trigraphs and null characters. False when the file ends with nothing left.
bool scan_line(std::size_t from, std::size_t &le, bool may_compact)
{
    std::size_t p = from;
    for (;;) {
        // The line's address is taken anew on each round, since fill() may have moved the buffer.
        char *b = buf + bf_prev;
        p += std::strcspn(b + p, "\n?");  // to a newline, a possible trigraph or a NUL
        char c = b[p];
        if (c == '\n') {
            // A backslash and newline are removed and scanning resumes at the join: in "ab\"
            // followed by "cd" both bytes at offset 2 go and a join is recorded at 2. The test
            // against FROM keeps the look back inside the text being scanned.
            if (p > from && b[p - 1] == '\\') {
                erase(bf_prev + p - 1, 2);
                --p;
                splices.push_back(p);
                ++bf_newlines;
                continue;
            }
            le = p;
            return true;
        }
        if (c == '?') {
            // Two more characters are needed to judge a "?", so more data is read first when they
            // may lie beyond what has been loaded.
            if (bf_prev + p + 2 >= bf_eod && !eof && fill(may_compact))
                continue;
            b = buf + bf_prev;
            char r = b[p + 1] == '?' ? trigraph(b[p + 2]) : 0;
            if (r) {
                // The position is not advanced, so a trigraph that yields a backslash before a
                // newline is then treated as a line join.
                b[p] = r;
                erase(bf_prev + p + 1, 2);
                if ((pp_flags & (pp_xs | pp_xt)) && transition_flag)
                    fl_werrl(physline(p + 1), E_TRIGRAPH_REPLACED);
                continue;
            }
            ++p;
            continue;
        }
        // A NUL before bf_eod is part of the input and becomes a blank; the one at bf_eod is only
        // the terminator and calls for more data.
        if (bf_prev + p < bf_eod) {  // a null character in the data
            fl_uerrl(physline(p + 1), E_NULL_CHAR_INPUT);
            b[p] = ' ';
            continue;
        }
        if (fill(may_compact))
            continue;
        // Nothing was scanned since FROM, so the file ended cleanly. Otherwise the last line lacks
        // its newline, and one is added so that each line handed on ends with one.
        if (p == from)
            return false;
        fl_werrl(physline(p), E_NEWLINE_NOT_LAST);
        if (bf_eod + 2 > bufsize)
            grow(grow_size);
        buf[bf_eod++] = '\n';
        buf[bf_eod] = '\0';
        le = p;
        return true;
    }
}

bool read_line(bool may_compact)
{
    // At the end of the data the swallowed newlines are still added, once, so that bf_lineno
    // finishes on the last physical line.
    if (eof && bf_cur >= bf_eod) {
        bf_lineno += bf_newlines;
        bf_newlines = 0;
        return false;
    }
    long save = bf_lineno;
    int pending = bf_newlines;
    bf_lineno += 1 + bf_newlines;
    bf_newlines = 0;
    splices.clear();
    bf_prev = bf_cur;
    std::size_t le;
    if (!scan_line(0, le, may_compact)) {
        // No line followed, so the 1 added for it is taken back while the earlier joins stay
        // counted.
        bf_lineno = save + pending;
        return false;
    }
    line_end = le;
    bf_cur = bf_prev + le + 1;
    return true;
}

// A comment reached the end of the line: the next physical line joins the logical line.
bool continue_line()
{
    // The newline stays in the buffer as part of the comment, and its offset is recorded as a join
    // so that later text gets the right line. If the file ends here, both changes are undone.
    splices.push_back(line_end);
    ++bf_newlines;
    std::size_t le;
    if (!scan_line(line_end + 1, le, false)) {
        splices.pop_back();
        --bf_newlines;
        return false;
    }
    line_end = le;
    bf_cur = bf_prev + le + 1;
    return true;
}

bool is_conditional(const char *name, std::size_t n)
{
    int d = bf_dirlookup(name, static_cast<int>(n));
    // Results 0 to 5 of the lookup are the conditionals, the directives that must be followed even
    // in a skipped group.
    return d >= 0 && d <= 5;
}

// Scans a /* comment at P; returns its end. Continues on later lines when needed.
std::size_t scan_comment(std::size_t p, bool quiet)
{
    bool mb = pp_flags & pp_csi;
    bool tell = !quiet && verbose;
    std::size_t q = p + 2;
    for (;;) {
        const char *b = buf + bf_prev;
        while (q < line_end) {
            if (b[q] == '*' && q + 1 < line_end + 1 && b[q + 1] == '/')
                return q + 2;
            if (tell && b[q] == '/' && b[q + 1] == '*' && b[q + 2] != '/')
                fl_werrl(physline(q + 1), E_SLASH_STAR_IN_CMNT);
            // With multibyte text the scan steps by whole characters, so a trailing byte that
            // looks like "*" or "/" is not examined on its own.
            if (mb) {
                bool invalid = false;
                q += tk_mblen(b + q, b + line_end, &invalid);
                if (invalid && tell)
                    fl_werrl(physline(q), E_INVALID_MULTIBYTE_CHAR);
            } else {
                ++q;
            }
        }
        // At the end of the file the comment is taken to run to the end of the line, and the
        // caller goes on from there.
        if (!continue_line()) {
            fl_werrl(physline(line_end), E_EOF_IN_COMMENT);
            return line_end;
        }
        q = q > line_end ? line_end : q;
    }
}

void push(std::size_t off, std::size_t len, unsigned short kind, unsigned char comment = 0,
          const char *stored = nullptr)
{
    lexes.push_back({off, len, kind, comment, stored});
}

// Scans the current logical line into lexes. TRUE_GROUP: diagnostics and all tokens; otherwise
// only directive lines are kept, and of those the rest after a non-conditional name is skipped.
void lex_line(bool true_group)
{
    lexes.clear();
    line_directive = line_include = false;
    bool mb = pp_flags & pp_csi;
    if (mb)
        tk_mb_begin();
    bool seen = false;       // a token other than white space was met
    bool named = false;      // the directive's name position was passed
    bool quiet = !true_group;
    bool keep = true;        // tokens are recorded
    std::size_t p = 0;
    for (;;) {
        const char *b = buf + bf_prev;
        if (p >= line_end) {
            // Each lexed line ends in a white space lexeme that holds the newline. only_ws_after
            // and call_end rely on this when they leave out the last entry.
            push(line_end, 1, tk_ws);
            break;
        }
        char c = b[p];
        if (c == '/' && b[p + 1] == '*') {
            // This can append physical lines, which changes line_end and may move the buffer, so p
            // is only used again with a freshly taken line address.
            std::size_t q = scan_comment(p, quiet || !keep);
            if (keep)
                push(p, q - p, tk_ws, 1);
            p = q;
            continue;
        }
        if (c == '/' && b[p + 1] == '/' && (pp_flags & pp_slashslash)) {
            // In a directive the comment is dropped and just the newline is kept, so the directive
            // handler does not see it.
            if (line_directive || !keep)
                push(line_end, 1, tk_ws);
            else
                push(p, line_end + 1 - p, tk_ws, 2);
            break;
        }
        unsigned short kind;
        bool unterminated = false;
        std::size_t n = tk_scan(b + p, b + line_end, kind, line_include && keep, &unterminated);
        if (kind == tk_ws) {
            if (line_directive && keep && !quiet)
                for (std::size_t i = 0; i < n; ++i)
                    if (b[p + i] != ' ' && b[p + i] != '\t') {
                        fl_werrl(physline(p + i + 1), E_WHITE_SPACE_IN_DIRECTIVE);
                        break;
                    }
        } else if (!seen) {
            // The first token that is not white space settles the line: "#" makes it a directive,
            // and anything else in a skipped group stops recording.
            seen = true;
            if (kind == tk_sharp) {
                line_directive = true;
            } else if (!true_group) {
                keep = false;
            }
        } else if (line_directive && !named) {
            named = true;
            if (kind == tk_id) {
                line_include = n == 7 && std::memcmp(b + p, "include", 7) == 0;
                // In a skipped group only the name is recorded. The rest is still scanned, since a
                // comment opened there may run over following lines.
                if (!true_group && !is_conditional(b + p, n)) {
                    push(p, n, kind);
                    keep = false;
                    p += n;
                    continue;
                }
            } else if (!true_group) {
                keep = false;
            }
        }
        const char *stored = nullptr;
        // A missing ">" or closing quote is supplied in a stored copy, which leaves the buffer and
        // all offsets untouched.
        if (keep && line_include && !quiet) {
            if (kind == tk_header && unterminated) {
                fl_werr(E_INCLUDE_MISSING);
                std::string t(b + p, n);
                t += '>';
                stored = ch_saven(t.data(), t.size());
            } else if (kind == tk_invalid && unterminated && b[p] == '"') {
                fl_werr(E_NEWLINE_IN_STR_LITERAL);
                std::string t(b + p, n);
                t += '"';
                stored = ch_saven(t.data(), t.size());
                kind = tk_string;
            }
        }
        if (keep)
            push(p, n, kind, 0, stored);
        if (cb_flag && true_group && keep) {
            int code = bf_constant_kind(kind, b + p, n);
            if (code)
                cb_enter_symbol(std::string(b + p, n).c_str(), static_cast<int>(physline(p + n)),
                                code);
        }
        p += n;
    }
    if (mb)
        tk_mb_end();
}

// Turns lexemes FROM up to but not including TO into a token list. Unless the text is a stored
// repair, a token points into the buffer and does not own its characters.
tk_token *make_tokens(std::size_t from, std::size_t to)
{
    tk_token *head = nullptr, **tail = &head;
    const bool spliced = !splices.empty();  // a line without joins needs no search
    const char *line = buf + bf_prev;
    for (std::size_t i = from; i < to; ++i) {
        const Lex &l = lexes[i];
        tk_token *t = tk_new();
        std::ptrdiff_t before_end = 0, before_start = 0;
        if (spliced) {
            // A token's line is that of its end. With a join at 5, a blank at offset 3 of length 4
            // has one join before its end and none at its start, so it is numbered one line later
            // and aux is 1. A token starting at 5 has the join behind it already and gets aux 0.
            before_end = std::lower_bound(splices.begin(), splices.end(), l.off + l.len) - splices.begin();
            before_start = std::upper_bound(splices.begin(), splices.end(), l.off) - splices.begin();
        }
        if (l.stored) {
            t->text = l.stored;
            t->length = static_cast<int>(std::strlen(l.stored));
            t->browser = 1;
        } else {
            t->text = line + l.off;
            t->length = static_cast<int>(l.len);
        }
        t->kind = l.kind;
        t->aux = l.kind == tk_ws && before_end > before_start ? 1 : 0;
        t->line = bf_lineno + static_cast<long>(before_end);
        if (cb_flag && bf_constant_kind(l.kind, t->text, l.len) && gr_truepart())
            t->browser |= 4;
        *tail = t;
        tail = &t->next;
    }
    *tail = nullptr;
    return head;
}

// The tokens of a line of a true group read for the compiler, made as it is scanned: most lines
// have no directive, comment or joined line, and need no lexemes. Null, with nothing changed,
// for any other line, which lex_line takes.
tk_token *compile_line()
{
    if (!splices.empty() || cb_flag || (pp_flags & pp_csi))
        return nullptr;
    const char *b = buf + bf_prev;
    tk_token *head = nullptr, **tail = &head;
    auto append = [&tail](const char *text, std::size_t n, unsigned short kind) {
        *tail = tk_new_text(kind, text, n, bf_lineno);
        tail = &(*tail)->next;
    };
    bool seen = false;
    for (std::size_t p = 0; p < line_end;) {
        // A comment may need more lines, so the tokens made so far are dropped and lex_line scans
        // the line again from its start.
        if (b[p] == '/' && (b[p + 1] == '*' || (b[p + 1] == '/' && (pp_flags & pp_slashslash)))) {
            tk_rml(head);
            return nullptr;
        }
        unsigned short kind;
        std::size_t n = tk_scan(b + p, b + line_end, kind, false);
        if (!seen && kind != tk_ws) {
            // A directive needs lexemes, so it is handed over as well; a "#" later in the line is
            // an ordinary token.
            if (kind == tk_sharp) {
                tk_rml(head);
                return nullptr;
            }
            seen = true;
        }
        append(b + p, n, kind);
        p += n;
    }
    append(b + line_end, 1, tk_ws);
    line_directive = line_include = false;
    return head;
}

// A directive line that a comment over several lines begins with counts from the line of its
// "#": the lines of the comment become lines already passed.
void hash_line()
{
    std::size_t k = 0;
    while (k < lexes.size() && lexes[k].kind == tk_ws)
        ++k;
    if (k == lexes.size())
        return;
    auto n = std::upper_bound(splices.begin(), splices.end(), lexes[k].off) - splices.begin();
    if (n == 0)
        return;
    bf_lineno += static_cast<long>(n);
    bf_newlines -= static_cast<int>(n);
    splices.erase(splices.begin(), splices.begin() + n);
}

bool only_ws_after(std::size_t i)
{
    // The last lexeme is the newline and is not looked at.
    for (std::size_t k = i + 1; k + 1 < lexes.size(); ++k)
        if (lexes[k].kind != tk_ws)
            return false;
    return true;
}

// Looks the name up through a temporary token, so testing each identifier of a plain line
// allocates no list.
bool is_macro(const Lex &l)
{
    tk_token t{};
    t.text = buf + bf_prev + l.off;
    t.length = static_cast<int>(l.len);
    t.kind = tk_id;
    t.line = physline(l.off + l.len);
    t.browser = 1;
    return st_ismacro(&t) != nullptr;
}

// The first lexeme from FROM that needs tokens in output mode; MACRO tells a macro name.
std::size_t first_needing(std::size_t from, bool &macro)
{
    macro = false;
    for (std::size_t k = from; k < lexes.size(); ++k) {
        const Lex &l = lexes[k];
        if (l.kind == tk_invalid)
            return k;
        // A comment to be removed needs tokens only if something follows it on the line. One at
        // the end is left to write_direct.
        if (l.comment && !(pp_flags & pp_comments) && !only_ws_after(k))
            return k;
        if (l.kind == tk_id && is_macro(l)) {
            macro = true;
            return k;
        }
    }
    return npos;
}

// End (exclusive) of the macro call whose name is lexeme I.
std::size_t call_end(std::size_t i)
{
    std::size_t last = lexes.size() - 1;  // the newline
    std::size_t k = i + 1;
    while (k < last && lexes[k].kind == tk_ws)
        ++k;
    // With nothing but white space after the name, a "(" could still come on a later line, so the
    // whole rest of the line is taken.
    if (k >= last)
        return lexes.size();
    if (lexes[k].kind != tk_lparen)
        return k;
    // Nested parentheses are counted, so F(a, (b)) ends after the outer one. If they do not
    // balance on this line, the call takes everything up to the line's end.
    int depth = 0;
    for (std::size_t m = k; m < last; ++m) {
        if (lexes[m].kind == tk_lparen)
            ++depth;
        else if (lexes[m].kind == tk_rparen && --depth == 0)
            return m + 1;
    }
    return lexes.size();
}

// Writes lexemes FROM..TO directly; without -C a comment that ends the line is one blank.
void write_direct(std::size_t from, std::size_t to)
{
    const char *b = buf + bf_prev;
    std::size_t start = from < to ? lexes[from].off : 0;
    for (std::size_t k = from; k < to; ++k) {
        const Lex &l = lexes[k];
        // first_needing has already stopped at a comment with text behind it, so only white space
        // can follow this one, and a blank with the newline replaces it all.
        if (l.comment && !(pp_flags & pp_comments)) {
            pp_write(b + start, l.off - start);
            pp_write(" \n", 2);
            return;
        }
        // Text is written in runs as long as possible; a repaired token ends the run and its
        // stored form takes the place of the original.
        if (l.stored) {
            pp_write(b + start, l.off - start);
            pp_puts(l.stored);
            start = l.off + l.len;
        }
    }
    if (from < to) {
        const Lex &l = lexes[to - 1];
        pp_write(b + start, l.off + l.len - start);
        if (l.kind != tk_ws)
            pp_guard(l.stored ? l.stored : b + l.off, l.stored ? std::strlen(l.stored) : l.len);
    }
}
}

void bf_init()
{
    // The buffer is allocated once and reused by later calls; only the positions and line state
    // are reset.
    if (!buf) {
        bufsize = 65537;
        buf = static_cast<char *>(pp_malloc(bufsize));
    }
    bf_cur = bf_prev = bf_eod = 0;
    buf[0] = '\0';
    eof = false;
    lineid = bf_lineid();
    bf_lineno = 0;
    bf_newlines = 0;
    splices.clear();
    splices.reserve(64);
    lexes.clear();
    line_end = 0;
    restart_index = npos;
    pending_dir = nullptr;
    top_mode = bf_output;
}

long bf_curline() { return bf_lineno; }

std::vector<std::uint32_t> bf_line_ids(const char *block, std::size_t n, bf_lineid &carry)
{
    std::vector<std::uint32_t> ids;
    auto record = [&] {
        // An id has the byte sum in its low 19 bits and the length modulo 4096 from bit 20 up. The
        // line "ab" gives 195 | (2 << 20) = 2097347.
        ids.push_back((carry.sum & 0x7FFFF) | ((carry.length & 0xFFF) << 20));
        carry = bf_lineid();
    };
    // A null block marks the end of the file: a line still open gets its id, an empty one gets
    // none. Between blocks, carry holds the unfinished line, so ids do not depend on where reads
    // split the text.
    if (!block) {
        if (carry.length)
            record();
        return ids;
    }
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(block[i]);
        if (c == '\n') {
            record();
        } else {
            carry.sum += c;
            ++carry.length;
        }
    }
    return ids;
}

int bf_constant_kind(unsigned short kind, const char *text, std::size_t length)
{
    char last = length ? text[length - 1] : 0;
    switch (kind) {
    case tk_int:
        // Hexadecimal is tested first because it starts with 0 too: "0x1F" gives 224, "017" and a
        // plain "0" give 230, and "42" gives 218.
        if (length > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            return 224;
        return text[0] == '0' ? 230 : 218;
    case tk_float:
        if (last == 'f' || last == 'F')
            return 236;
        if (last == 'l' || last == 'L')
            return 238;
        return 237;
    case tk_char:
        return text[0] == 'L' ? 240 : 239;
    default:
        return 0;
    }
}

// The address holds only until the buffer next grows.
char *bf_ptr() { return buf; }

bf_state bf_push()
{
    bf_state s{bf_cur, bf_prev, bf_eod, bf_lineno, bf_newlines, eof, lineid};
    // The new file's data goes directly behind the outer file's, which stays in place at its old
    // offsets until bf_pop.
    bf_cur = bf_prev = bf_eod;
    eof = false;
    lineid = bf_lineid();
    bf_lineno = 0;
    bf_newlines = 0;
    splices.clear();
    return s;
}

void bf_pop(const bf_state &s)
{
    bf_cur = s.cur;
    bf_prev = s.prev;
    // Restoring the end drops all of the inner file's bytes at once, and later reads will
    // overwrite them. The NUL is written again because the inner data began exactly there.
    bf_eod = s.eod;
    buf[bf_eod] = '\0';
    bf_lineno = s.lineno;
    bf_newlines = s.newlines;
    eof = s.eof;
    lineid = s.lineid;
    splices.clear();
}

// Delivers the next tokens. In output mode plain text is written straight out and only a piece
// that needs processing is returned; otherwise a whole line is. Directives are carried out on the
// way. Null means the end of the input or, outside the two top modes, that the search must stop.
tk_token *bf_tokenize(tk_token *previous, int mode, tk_token *head)
{
    tk_rml(previous);
    bool top = mode & (bf_output | bf_compile);
    if (top)
        top_mode = mode;
    for (;;) {
        // A directive that interrupted the search for a "(" is carried out now, before another
        // line is read.
        if (top && pending_dir) {
            tk_token *d = pending_dir;
            pending_dir = nullptr;
            bf_directive(d, pending_mode, pending_include);
            continue;
        }
        std::size_t from = 0;
        bool piece = false;
        if (restart_index != npos) {
            from = restart_index;
            restart_index = npos;
            piece = true;
        } else {
            if (!read_line(top)) {
                // A search for "(" does not run past the end of the current file, while a
                // top-level request returns to the including file and goes on.
                if (!top)
                    return nullptr;
                if (!fl_isoriginal()) {
                    fl_prev();
                    continue;
                }
                return nullptr;
            }
            bool true_group = gr_truepart();
            if (true_group && !(mode & bf_output)) {
                if (tk_token *list = compile_line()) {
                    // The new line is linked behind HEAD, but the return value is the start of the
                    // new part alone.
                    if (head)
                        tk_eol(head)->next = list;
                    return list;
                }
            }
            lex_line(true_group);
            if (!line_directive) {
                if (!true_group)
                    continue;
            } else {
                // The tokens must be made first, because hash_line changes bf_lineno and removes
                // joins that their line numbers are computed from.
                tk_token *list = make_tokens(0, lexes.size());
                hash_line();
                // The search may not carry out a directive in the middle of a macro call, so the
                // line is set aside for the next top-level request.
                if (mode & bf_findparen) {
                    pending_dir = list;
                    pending_include = line_include;
                    pending_mode = top_mode;
                    return nullptr;
                }
                bf_directive(list, mode, line_include);
                continue;
            }
        }
        if (!(mode & bf_output)) {
            tk_token *list = make_tokens(from, lexes.size());
            if (head)
                tk_eol(head)->next = list;
            return list;
        }
        bool macro;
        std::size_t i = first_needing(from, macro);
        // This is done once for each line and not again for the rest left after a macro call.
        if (!piece)
            fl_sayline();
        if (i == npos) {
            write_direct(from, lexes.size());
            continue;
        }
        write_direct(from, i);
        std::size_t j = macro ? call_end(i) : lexes.size();
        // For "x = F(1) + y;" with F a macro, "x = " is written, the tokens of F(1) are returned,
        // and the next call resumes at the blank before "+". If the piece reaches the end of the
        // line, nothing is left to resume.
        if (j < lexes.size())
            restart_index = j;
        return make_tokens(i, j);
    }
}
