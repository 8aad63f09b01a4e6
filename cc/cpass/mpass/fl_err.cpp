// The preprocessor's diagnostics.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buf.h"
#include "err.h"
#include "i18n.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "token.h"

namespace {
// Formats the diagnostics and sends them to error_print2 with the current file name and a line.
// The entry points build the text, error and warning add the label and do the counting or tagging,
// and print flushes pending output and writes the message. Fatal messages end in diag_early_exit,
// internal ones in abort. This count covers errors but not warnings, and fl_diag_init resets it.
int errors = 0;

void print(const char *label, long line, int n, std::string body)
{
    pp_flush();
    std::fflush(stdout);
    const char *file = fl_curname();
    // The body leaves here with a newline at its end, whether or not the message text had one.
    if (body.empty() || body.back() != '\n')
        body += '\n';
    // With no file open the message concerns the command line, and the line is given as 0. The
    // body goes through "%s" because source text in it may contain percent signs.
    error_print2(file, file ? static_cast<int>(line) : 0, 0, get_help_tag(n), label, "%s",
                 body.c_str());
}

void error(long line, int n, const std::string &text)
{
    print(fl_curname() ? nullptr : get_msg(ERROR_TYPE_CMDLINE), line, n, text);
    // Twelve errors are tolerated; the thirteenth is printed and then the run ends. fl_fatal does
    // not pass through error, so this cannot recurse.
    if (++errors > 12)
        fl_fatal(E_TOO_MANY_ERRS, nullptr);
}

void warning(long line, int n, const std::string &text)
{
    if (warning_msg_suppressed(n))
        return;
    std::string body = text;
    // The newline comes off so that the tag lands on the same line as the text; print puts it
    // back.
    if (!body.empty() && body.back() == '\n')
        body.pop_back();
    body += tag_text(n);
    print(get_msg(fl_curname() ? ERROR_TYPE_WARNING : ERROR_TYPE_WARNING_CMDLINE), line, n, body);
}

// Message N followed by ARGUMENT, with one blank between unless the text ends in one.
std::string with_argument(int n, const char *argument)
{
    std::string text = get_msg(n);
    if (!text.empty() && text.back() != ' ')
        text += ' ';
    return text + argument;
}

[[noreturn]] void fatal_text(int n, const std::string &text)
{
    const char *file = fl_curname();
    print(get_msg(file ? ERROR_TYPE_FATAL : ERROR_TYPE_FATAL_CMDLINE), bf_curline(), n, text);
    std::fflush(stderr);
    diag_early_exit(2);
}
}

void fl_diag_init()
{
    errors = 0;
}

int fl_numerrors() { return errors; }

void fl_uerr(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    std::string text = diag_vformat(get_msg(n), ap);
    va_end(ap);
    error(bf_curline(), n, text);
}

void fl_werr(int n, ...)
{
    // A suppressed warning returns before its arguments are formatted.
    if (warning_msg_suppressed(n))
        return;
    va_list ap;
    va_start(ap, n);
    std::string text = diag_vformat(get_msg(n), ap);
    va_end(ap);
    warning(bf_curline(), n, text);
}

void fl_uerrl(long line, int n, ...)
{
    va_list ap;
    va_start(ap, n);
    std::string text = diag_vformat(get_msg(n), ap);
    va_end(ap);
    error(line, n, text);
}

void fl_werrl(long line, int n, ...)
{
    if (warning_msg_suppressed(n))
        return;
    va_list ap;
    va_start(ap, n);
    std::string text = diag_vformat(get_msg(n), ap);
    va_end(ap);
    warning(line, n, text);
}

std::string fl_printable(const char *text, std::size_t length)
{
    std::string out;
    // One byte can add up to four characters (0x81 becomes M-^A), so the last round may overshoot
    // 1017 and the excess is cut below.
    for (std::size_t i = 0; i < length && out.size() < 1017; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c & 0x80) {
            out += "M-";
            c &= 0x7f;
        }
        if (c < 32 || c == 127) {
            out += '^';
            // Flipping bit 64 gives the caret form: 1 becomes ^A and 127 becomes ^?.
            out += static_cast<char>(c ^ 64);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() > 1017)
        out.resize(1017);
    return out;
}

void fl_tkerror(int n, int, const tk_token *token)
{
    std::string text = fl_printable(token->text, static_cast<std::size_t>(token->length));
    // A token without a positive line number is reported at the current line.
    error(token->line > 0 ? token->line : bf_curline(), n, diag_format(get_msg(n), text.c_str()));
}

void fl_tkwarn(int n, int, const tk_token *token)
{
    if (warning_msg_suppressed(n))
        return;
    std::string text = fl_printable(token->text, static_cast<std::size_t>(token->length));
    warning(token->line > 0 ? token->line : bf_curline(), n, diag_format(get_msg(n), text.c_str()));
}

void fl_fatal(int n, const char *name)
{
    // Saved first, because the message lookup and string work may change errno before strerror
    // needs it. Without a name no system error text is added.
    int e = errno;
    std::string text = get_msg(n);
    if (name) {
        text = with_argument(n, name);
        text += ": ";
        text += std::strerror(e);
    }
    fatal_text(n, text);
}

void fl_fatal_arg(int n, const char *argument) { fatal_text(n, with_argument(n, argument)); }

void pp_internal(const char *text)
{
    int e = errno;
    pp_flush();
    std::fflush(stdout);
    std::string body =
        diag_format(get_msg(MPASS_INTERNAL_ERR_FORMAT), pp_progname ? pp_progname : "", text) + "\n";
    error_print2(fl_curname(), static_cast<int>(bf_curline()), 0, nullptr,
                 get_msg(MPASS_ERROR_TYPE_INTERNAL), "%s", body.c_str());
    // The output above may have changed errno, and perror has to report the value found on entry.
    errno = e;
    std::perror("");
    std::abort();
}

void *pp_malloc(std::size_t size)
{
    // malloc(0) may return null, which would be taken for exhausted memory, so at least one byte
    // is requested.
    void *p = std::malloc(size ? size : 1);
    if (!p)
        fl_fatal(E_MALLOC_FAILS, nullptr);
    return p;
}

void *pp_realloc(void *pointer, std::size_t size)
{
    // A size of 0 could free the block and return null; one byte avoids that. After success the
    // old pointer is no longer valid.
    void *p = std::realloc(pointer, size ? size : 1);
    if (!p)
        fl_fatal(E_REALLOC_FAILS, nullptr);
    return p;
}
