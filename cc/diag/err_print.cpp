/*
 * Formats one diagnostic as plain text or HTML and writes it to standard error. The newer and the
 * older entry points both end in print(), which tells them apart by old_style and takes its
 * settings from the single Printer that error_init2() and error_init() change. Without either call
 * the defaults apply. The text is expanded first by diag_vformat(), and the whole diagnostic is
 * assembled in a string before output.
 */
#include "err_print.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
struct Printer {
    // The mode is shared by both entry sets, while line_format serves the newer one and line_word
    // the older one.
    int mode = 0;
    std::string line_format = "line %d";
    bool has_help_dir = false;
    std::string help_dir;
    std::string alt_text = "???";
    std::string line_word = "line";
};

Printer &pr()
{
    static Printer p;
    return p;
}

bool present(const char *s) { return s && *s; }

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Line piece of a diagnostic, without the ": " that follows it.
std::string line_piece(bool old_style, int line, int column)
{
    const Printer &p = pr();
    if (old_style)
        return column ? diag_format("%s %d [%d]", p.line_word.c_str(), line, column)
                      : diag_format("%s %d", p.line_word.c_str(), line);
    // The default format reads only the line; printf ignores the surplus column, which a custom
    // format can show with a second %d.
    return diag_format(p.line_format.c_str(), line, column);
}

void print(bool old_style, const char *file, int line, int column, const char *help_tag,
           const char *label, const char *format, va_list args)
{
    const Printer &p = pr();
    if (p.mode == 2)
        return;
    std::string text = diag_vformat(format, args);
    std::string out;
    if (p.mode != 3) {
        if (present(file))
            out += std::string("\"") + file + "\", ";
        if (line != 0)
            out += line_piece(old_style, line, column) + ": ";
        if (present(label))
            out += std::string(label) + ": ";
        out += text;
    } else {
        bool has_file = present(file);
        bool has_help = !old_style && present(help_tag);
        std::string esc;
        std::string efile = has_file ? error_html_escape(file) : std::string();
        if (has_file || has_help) {
            out += "<HTML>\n<PRE>\n";
            esc = error_html_escape(text);
        }
        if (has_file) {
            out += "<A HREF=\"" + diag_format("editor:%s:%d:%d:error:", efile.c_str(), line, column);
            if (present(label))
                out += std::string(label) + ": ";
            // The link target takes only the first line of the message; without a newline, find()
            // returns npos and substr() keeps it all.
            out += esc.substr(0, esc.find('\n')) + "\">";
            out += "\"" + efile + "\", ";
        }
        if (line != 0)
            out += line_piece(old_style, line, column) + ": ";
        out += has_file ? "</A>: " : ": ";
        if (present(label))
            out += std::string(label) + ": ";
        if (has_help && p.has_help_dir) {
            out += "<A HREF=\"" + diag_format("help:%s:%s:", p.help_dir.c_str(), help_tag);
            if (present(label))
                out += std::string(label) + " ";
            out += esc + "\"><IMG SRC=\"KTRX-internal-info-sign\" ALT=\"" + p.alt_text + "\"></A> ";
        }
        out += has_file ? esc : text;
        if (has_file || has_help)
            out += "</PRE>\n</HTML>\n";
    }
    // The hook runs once the text is complete and directly before the write, so silent mode, which
    // returned earlier, does not trigger it.
    diag_before_message();
    std::fwrite(out.data(), 1, out.size(), stderr);
}
}

std::string diag_vformat(const char *format, va_list args)
{
    // vsnprintf() uses up the list it is given, so each pass works on its own copy and ARGS stays
    // usable for the second one.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // The result is the full length needed, without the terminator: 255 characters fit in the
    // local buffer, while 256 take a second pass into a string of exact size.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, n);
    std::string s(n, '\0');
    va_copy(copy, args);
    std::vsnprintf(&s[0], n + 1, format, copy);
    va_end(copy);
    return s;
}

std::string diag_format(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = diag_vformat(format, ap);
    va_end(ap);
    return s;
}

std::string error_html_escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input keeps the ampersands of the inserted entities from being escaped
    // again: a<b&c becomes a&lt;b&amp;c.
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

void error_init2(int mode, const char *line_format, const char *rundir, const char *help_volume,
                 const char *alt_text)
{
    Printer &p = pr();
    if (mode >= 0 && mode <= 3)
        p.mode = mode;
    if (line_format)
        p.line_format = line_format;
    // Cleared on each call, so a help directory found earlier does not outlive a call that finds
    // none.
    p.has_help_dir = false;
    p.help_dir.clear();
    if (p.mode == 3 && rundir && help_volume) {
        // A null argument only queries the locale, so the program must have called setlocale()
        // beforehand to get anything but "C".
        const char *loc = std::setlocale(LC_MESSAGES, nullptr);
        if (!loc || !*loc)
            loc = "C";
        std::string dir = std::string(rundir) + "/../lib/locale/" + loc + "/LC_MESSAGES/" + help_volume;
        if (!exists(dir))
            dir = std::string(rundir) + "/../lib/locale/C/LC_MESSAGES/" + help_volume;
        if (exists(dir)) {
            p.has_help_dir = true;
            p.help_dir = dir;
        }
    }
    if (alt_text)
        p.alt_text = alt_text;
}

void error_vprint2(const char *file, int line, int column, const char *help_tag, const char *label,
                   const char *format, va_list args)
{
    print(false, file, line, column, help_tag, label, format, args);
}

void error_print2(const char *file, int line, int column, const char *help_tag, const char *label,
                  const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    error_vprint2(file, line, column, help_tag, label, format, ap);
    va_end(ap);
}

void error_done() {}

void error_init(int mode, const char *line_word)
{
    Printer &p = pr();
    if (mode >= 0 && mode <= 3)
        p.mode = mode;
    // A missing word resets to "line", unlike error_init2(), where a null format keeps the current
    // one. The help directory is left alone.
    p.line_word = present(line_word) ? line_word : "line";
}

void error_vprint(const char *file, int line, int column, const char *label, const char *format,
                  va_list args)
{
    print(true, file, line, column, nullptr, label, format, args);
}

void error_print(const char *file, int line, int column, const char *label, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    error_vprint(file, line, column, label, format, ap);
    va_end(ap);
}

int error_mode() { return pr().mode; }

// The pointer refers to the Printer's own string, so it must not be kept across another
// error_init2() call.
const char *error_help_dir() { return pr().has_help_dir ? pr().help_dir.c_str() : nullptr; }
