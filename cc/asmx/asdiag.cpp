/*
 * Writes diagnostics to stderr and ends the run when it cannot go on. Each message takes its place
 * from the globals input_filename and line, so these must be up to date before a report. The flag
 * headed lets the heading with cfile's name appear just once, ahead of the first message. delexit
 * is the common way out.
 */
#include "asdiag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "sym.h"
#include "tempfiles.h"

std::string input_filename;
bool input_is_stdin = false;
std::uint32_t line = 0;
int passnbr = 0;
int anyerrs = 0;

namespace {
bool headed = false;

void errmsg(const char *prefix, const std::string &text)
{
    if (!headed) {
        headed = true;
        std::fprintf(stderr, "Assembler: %s\n", cfile ? cfile->name.c_str() : "");
    }
    std::fprintf(stderr, "\t\"%s\", line %u ", input_is_stdin ? "<stdin>" : input_filename.c_str(), line);
    std::fprintf(stderr, ": %s%s\n", prefix, text.c_str());
}
}

std::string strfmt(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    // Measuring consumes an argument list, so it works on a copy and leaves ap for the second
    // call.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, ap);
    va_end(ap);
    return out;
}

void delexit()
{
    remove_output_file();
    deltemps();
    std::exit(127);
}

void aerror(const std::string &text)
{
    errmsg("", text);
    delexit();
}

void yyerror(const char *text)
{
    if (++anyerrs > max_errors) {
        std::fputs("Too many errors - Goodbye\n", stderr);
        delexit();
    }
    errmsg("", text);
}

void werror(const std::string &text) { errmsg("Warning: ", text); }
