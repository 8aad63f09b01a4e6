// The lexer interface: token lists for the front end, and the preprocess-only driver with its
// output buffer.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "buf.h"
#include "expand.h"
#include "file.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "token.h"

namespace {
constexpr std::size_t out_size = 1023;
std::string out;
bool ran = false;
tk_token *last = nullptr;
std::string guard;  // see pp_guard

// True when LEFT followed by the LENGTH bytes at TEXT reads as a longer first token than LEFT.
bool joins(const std::string &left, const char *text, std::size_t length)
{
    // Empty text, white space or a line end already keeps the two apart, and an empty LEFT has
    // nothing to merge with.
    if (left.empty() || !length || text[0] == '\n' || text[0] == '\r' ||
        (tk_chtypes[static_cast<unsigned char>(text[0])] & ch_white))
        return false;
    // Tested apart from the scan, because "/" followed by "*" or "/" would open a comment.
    if (left.back() == '/' && (text[0] == '*' || text[0] == '/'))
        return true;
    std::string s = left;
    // At most four bytes of TEXT take part. For LEFT "+" and TEXT "+=" the scan sees "++=", whose
    // first token "++" has length 2, more than 1, so the two join.
    s.append(text, length < 4 ? length : 4);
    unsigned short kind = 0;
    return tk_scan(s.data(), s.data() + s.size(), kind, false) > left.size();
}

bool trailing_blank(const tk_token *t)
{
    int k = tk_kindno(t);
    if (t->kind == tk_ws)
        return t->length > 1 && t->text[t->length - 1] != '\n' &&
               !(t->length >= 2 && t->text[0] == '/' && (t->text[1] == '*' || t->text[1] == '/'));
    return (k >= 2 && k <= 9) || k == 33 || k == 34 || k == 38 || k >= 62;
}

void write_list(const tk_token *list)
{
    // Starts true, so a list that opens with an ordinary token gets a blank in front. White space
    // clears it and any other token sets it, which puts a blank between two adjacent tokens.
    bool sep = true;
    const tk_token *t = list;
    for (; t; t = t->next) {
        if (t->kind == tk_ws) {
            sep = false;
            // Without pp_comments a comment shrinks to one character: a line end for "//", a blank
            // for the other form.
            bool comment = t->length >= 2 && t->text[0] == '/' && (t->text[1] == '*' || t->text[1] == '/');
            if (comment && !(pp_flags & pp_comments))
                pp_write(t->text[1] == '/' ? "\n" : " ", 1);
            else
                pp_write(t->text, static_cast<std::size_t>(t->length));
            if (!t->next && trailing_blank(t))
                pp_write(" ", 1);
            continue;
        }
        if (t->kind == tk_invalid)
            fl_tkerror(E_INVALID_INPUT_TOKEN, 0, t);
        else if (t->kind == tk_badmade)
            fl_tkerror(E_INVALID_TOKEN, 0, t);
        if (sep)
            pp_write(" ", 1);
        pp_write(t->text, static_cast<std::size_t>(t->length));
        sep = true;
        if (!t->next && trailing_blank(t))
            pp_write(" ", 1);
        else if (!t->next || t->next->kind == tk_ws)
            pp_guard(t->text, static_cast<std::size_t>(t->length));
    }
}
}

bool lx_ran() { return ran; }

void lx_init()
{
    out.clear();
    out.reserve(out_size);
    ran = false;
    last = nullptr;
    guard.clear();
}

void pp_flush()
{
    if (!out.empty()) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
}

// Remembers the token just written; the next non-empty pp_write puts a blank in front of its text
// if the two would join.
void pp_guard(const char *text, std::size_t length) { guard.assign(text, length); }

void pp_write(const char *text, std::size_t length)
{
    // The swap empties the guard before the nested pp_write, so that call skips this test and the
    // recursion stops after one level.
    if (!guard.empty() && length) {
        std::string left;
        left.swap(guard);
        if (joins(left, text, length))
            pp_write(" ", 1);
    }
    // Flushing first keeps the output in order when a piece does not fit; a piece of 1023 bytes or
    // more then bypasses the empty buffer.
    if (out.size() + length > out_size)
        pp_flush();
    if (length >= out_size) {
        std::fwrite(text, 1, length, stdout);
        return;
    }
    out.append(text, length);
}

void pp_puts(const char *text) { pp_write(text, std::char_traits<char>::length(text)); }

void pp_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char small[256];
    // The first pass uses up the copy, which leaves AP fresh for a second pass. Up to 255
    // characters fit in SMALL beside the null.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        pp_write(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&big[0], big.size(), format, ap);
        pp_write(big.data(), static_cast<std::size_t>(n));
    }
    va_end(ap);
}

tk_token *lx_gettokens()
{
    // The previous list goes back into bf_tokenize, so LAST must hold exactly what the caller was
    // given.
    last = bf_tokenize(last, bf_compile, nullptr);
    if (last && !fl_dotisource())
        last = ex_input(last);
    return last;
}

int lx_input()
{
    ran = true;
    if (fl_dotisource())
        fl_werr(E_PREPROCESSING_DOT_I_FILE);
    tk_token *list = nullptr;
    while ((list = bf_tokenize(list, bf_output, nullptr)) != nullptr) {
        if (!fl_dotisource())
            list = ex_input(list);
        write_list(list);
        pp_flush();
    }
    pp_flush();
    return 0;
}

int lx_dotifile() { return ran ? 1 : 0; }
