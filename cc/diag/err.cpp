#include "err.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "i18n.h"

int nerrors = 0;
int elineno = 0;
int display_the_tags = 0;
int err_dump = 0;

namespace {
diag_hooks hooks;

std::vector<int> suppress;        // entry n = 1: warning n is suppressed
std::vector<int> saved_suppress;  // state before the first #pragma error_messages
bool saved_taken = false;
// Above 0 silences warnings whatever the table says; suppress_all_warnings() adds one, while a
// %warn item sets it to 1 or back to 0.
int all_warnings = 0;

// The catalogue's own messages that the library prints (numbers of the cpass table).
enum {
    ERROR_LINE_SEP = 10,
    ERROR_TYPE_INTERNAL = 11,
    ERROR_TYPE_WARNING = 14,
    SPACE_LEFT_PAREN = 20,
    RIGHT_PAREN = 21,
    E_CANNOT_RECOVER = 23,
    E_STR_OVERFLOW_IN_BUF_SPRINTF = 205,
    MESSAGE_OVERFLOW_INDICATOR = 206,
    E_BAD_MESSAGE_TAG = 1043
};

std::vector<int> &table()
{
    if (suppress.empty())
        suppress.assign(i18n_msg_count() > 0 ? i18n_msg_count() : 1, 0);
    return suppress;
}

bool in_table(int n) { return n >= 0 && n < static_cast<int>(table().size()); }

int current_line() { return hooks.current_line ? hooks.current_line() : elineno; }

const char *pick_file(const char *file) { return file && *file ? file : er_curname(); }

void warn(int line, const char *file, int n, const char *format, va_list ap)
{
    if (warning_msg_suppressed(n))
        return;
    std::fflush(stdout);
    // The tag goes before the newline, and the finished text is printed through "%s" so that a
    // percent sign in it is not read as a conversion.
    std::string text = diag_vformat(format, ap) + tag_text(n) + "\n";
    error_print2(pick_file(file), line > 0 ? line : current_line(), 0, get_help_tag(n),
                 get_msg(ERROR_TYPE_WARNING), "%s", text.c_str());
}

void err(int line, int n, const char *format, va_list ap)
{
    std::fflush(stdout);
    std::string text = diag_vformat(format, ap) + "\n";
    error_print2(er_curname(), line > 0 ? line : current_line(), 0, get_help_tag(n), nullptr,
                 "%s", text.c_str());
    ++nerrors;
}

// After earlier errors the given message is dropped in favour of the cannot_recover hook or error
// 23. If that hook returns, the run still ends here, by abort() when err_dump is set.
[[noreturn]] void fatal(int n, const char *format, va_list ap)
{
    std::fflush(stdout);
    if (nerrors == 0) {
        std::string text = diag_vformat(format, ap) + "\n";
        error_print2(er_curname(), current_line(), 0, n >= 0 ? get_help_tag(n) : nullptr,
                     get_msg(ERROR_TYPE_INTERNAL), "%s", text.c_str());
    } else if (hooks.cannot_recover) {
        hooks.cannot_recover();
    } else {
        ac_uerr(E_CANNOT_RECOVER, 0);
    }
    if (err_dump)
        std::abort();
    diag_early_exit(10);
}

void bad_tag(const char *tag)
{
    if (hooks.bad_tag)
        hooks.bad_tag(tag);
    else
        ac_werr(E_BAD_MESSAGE_TAG, 0, tag);
}

void set_tag(const char *tag, int v)
{
    int n = find_msg_enum(tag, 1);
    if (n == 0 || !in_table(n)) {
        bad_tag(tag);
        return;
    }
    table()[n] = v;
}

// V is 1 for an -erroff list and 0 for -erron; %none and no% invert it. Items apply from left to
// right, so "%all,no%X" under -erroff fills the table with 1 and then sets X back to 0.
void apply_item(const std::string &item, int v)
{
    if (item == "%all") {
        std::fill(table().begin(), table().end(), v);
    } else if (item == "%none") {
        std::fill(table().begin(), table().end(), !v);
    } else if (item == "%warn") {
        all_warnings = v ? 1 : 0;
    } else if (item.compare(0, 3, "no%") == 0) {
        set_tag(item.c_str() + 3, !v);
    } else {
        set_tag(item.c_str(), v);
    }
}

// Ring of formatted strings.
constexpr std::size_t ring_size = 1024;
// With its terminator a string takes at most 128 bytes, so eight of full length fill the ring.
constexpr std::size_t ring_max = 127;
char ring[ring_size];
std::size_t ring_start = 0;
std::size_t ring_len = 0;
bool ring_full = false;
}

void diag_set_hooks(const diag_hooks &h) { hooks = h; }

void diag_before_message()
{
    if (hooks.before_message)
        hooks.before_message();
}

void diag_early_exit(int status)
{
    // If the hook returns, the normal exit still follows, which keeps the [[noreturn]] promise.
    if (hooks.early_exit)
        hooks.early_exit(status);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void ac_werr(int n, int spare, ...)
{
    va_list ap;
    va_start(ap, spare);
    warn(0, nullptr, n, get_msg(n), ap);
    va_end(ap);
}

void werrmsg(int n, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    warn(0, nullptr, n, format, ap);
    va_end(ap);
}

void wlerr(int line, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    warn(line, nullptr, n, get_msg(n), ap);
    va_end(ap);
}

void wflerr(int line, const char *file, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    warn(line, file, n, get_msg(n), ap);
    va_end(ap);
}

void ac_uerr(int n, int spare, ...)
{
    va_list ap;
    va_start(ap, spare);
    err(0, n, get_msg(n), ap);
    va_end(ap);
}

void uerrmsg(int n, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    err(0, n, format, ap);
    va_end(ap);
}

void ulerr(int line, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    err(line, n, get_msg(n), ap);
    va_end(ap);
}

void ac_cerr(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    fatal(n, get_msg(n), ap);
}

void ac_cerror(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    fatal(-1, format, ap);
}

void suppress_all_warnings() { ++all_warnings; }

int msg_switch_parse(const char *text)
{
    if (std::strcmp(text, "rrtags") == 0) {
        ++display_the_tags;
        return 0;
    }
    int v;
    const char *rest;
    if (std::strncmp(text, "rron", 4) == 0) {
        v = 0;
        rest = text + 4;
    } else if (std::strncmp(text, "rroff", 5) == 0) {
        v = 1;
        rest = text + 5;
    } else {
        return 0;
    }
    if (*rest != '=') {
        if (hooks.bad_e_option)
            hooks.bad_e_option();
        return 0;
    }
    std::string item;
    for (const char *p = rest + 1;; ++p) {
        // The final NUL also counts as a separator, so the last item is applied before the loop
        // ends; empty items, as in "a,,b", are skipped.
        if (*p == ',' || *p == ' ' || *p == '\t' || *p == '\0') {
            if (!item.empty())
                apply_item(item, v);
            item.clear();
            if (*p == '\0')
                break;
        } else {
            item += *p;
        }
    }
    return 1;
}

void processing_errtag(const char *tag, int v)
{
    int n = find_msg_enum(tag, 1);
    if (n == 0 || !in_table(n)) {
        bad_tag(tag);
        return;
    }
    if (!saved_taken) {
        saved_suppress = table();
        saved_taken = true;
    }
    if (v == -1)
        table()[n] = saved_suppress[n];
    else
        table()[n] = v ? 1 : 0;
}

void msg_suppress_by_errnum(int n)
{
    if (in_table(n))
        table()[n] = 1;
}

bool warning_msg_suppressed(int n)
{
    // The test for an empty table comes before in_table(), which would otherwise create the table
    // just to answer a query.
    return all_warnings > 0 || (!suppress.empty() && in_table(n) && suppress[n] == 1);
}

bool error_msg_suppressed(int n) { return !suppress.empty() && in_table(n) && suppress[n] == 1; }

std::string tag_text(int n)
{
    if (display_the_tags <= 0)
        return std::string();
    return std::string(get_msg(SPACE_LEFT_PAREN)) + get_msg_tag(n) + get_msg(RIGHT_PAREN);
}

void display_tag(char *buffer, std::size_t size, int n)
{
    std::string t = tag_text(n);
    std::size_t used = std::strlen(buffer);
    // Appends the tag whole or not at all: with 10 characters in the buffer and a 6-character tag,
    // SIZE must be at least 17.
    if (!t.empty() && used + t.size() < size)
        std::memcpy(buffer + used, t.c_str(), t.size() + 1);
}

void print_tag(FILE *stream, int n)
{
    std::string t = tag_text(n);
    std::fputs(t.c_str(), stream);
}

void er_filename(const char *, int line) { elineno = line - 1; }

int er_getline() { return elineno; }

const char *er_curname()
{
    const char *f = hooks.current_file ? hooks.current_file() : nullptr;
    return f ? f : "";
}

void er_markline() { std::printf("%s -- %d \"%s\"\n", "/", elineno, er_curname()); }

int dprintf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Output here bypasses the printer, so the hook has to be run explicitly.
    diag_before_message();
    int r = std::vfprintf(stderr, format, ap);
    va_end(ap);
    return r;
}

void buf_sprintf(Err_buf *buffer, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string piece = diag_vformat(format, ap);
    va_end(ap);
    if (piece.size() >= 1024)
        ac_cerr(E_STR_OVERFLOW_IN_BUF_SPRINTF);
    buffer->text += piece;
}

void str_buf_init()
{
    // Skips the current string and its terminator so that it stays readable, and wraps to 0 when
    // fewer than two bytes would be left.
    std::size_t end = ring_start + ring_len + 1;
    ring_start = end >= ring_size - 1 ? 0 : end;
    ring_len = 0;
    ring_full = false;
    ring[ring_start] = '\0';
}

void str_sprintf(const char *format, ...)
{
    if (ring_full)
        return;
    va_list ap;
    va_start(ap, format);
    std::string piece = diag_vformat(format, ap);
    va_end(ap);
    std::size_t len = ring_len + piece.size();
    bool cut = len > ring_max;
    if (cut)
        len = ring_max;
    // A string must be contiguous, so one that would cross the end moves to the front: from
    // ring_start 1021, a length of 5 needs 1027 bytes. A pointer taken before the move does not
    // follow it.
    if (ring_start + len + 1 > ring_size) {
        std::memmove(ring, ring + ring_start, ring_len);
        ring_start = 0;
    }
    std::memcpy(ring + ring_start + ring_len, piece.data(), len - ring_len);
    ring_len = len;
    ring[ring_start + ring_len] = '\0';
    // The mark overwrites the tail, so the length stays 127; a 3-character mark lands on offsets
    // 124 to 126. Further pieces are then ignored until str_buf_init().
    if (cut) {
        const char *mark = get_msg(MESSAGE_OVERFLOW_INDICATOR);
        std::size_t m = std::min(std::strlen(mark), ring_len);
        std::memcpy(ring + ring_start + ring_len - m, mark, m);
        ring_full = true;
    }
}

const char *str_buf_cont() { return ring + ring_start; }
