// The diagnostic printer: one diagnostic on standard error, plain (modes 0, 1), silent (2) or
// HTML with editor and help links (3).
#pragma once
#include <cstdarg>
#include <string>

#define DIAG_PRINTF(f, a) __attribute__((format(printf, f, a)))

// A MODE from 0 to 3 replaces the current one; LINE_FORMAT ("line %d") and ALT_TEXT (of the help
// icon) are copied when given. In mode 3 with RUNDIR and HELP_VOLUME the help directory is
// RUNDIR/../lib/locale/<LC_MESSAGES locale>/LC_MESSAGES/HELP_VOLUME, else the same under C,
// else there is none.
void error_init2(int mode, const char *line_format, const char *rundir, const char *help_volume,
                 const char *alt_text);
// FILE and HELP_TAG may be null or empty, LINE 0 and LABEL null or empty: such pieces are left out.
void error_vprint2(const char *file, int line, int column, const char *help_tag, const char *label,
                   const char *format, va_list args);
void error_print2(const char *file, int line, int column, const char *help_tag, const char *label,
                  const char *format, ...) DIAG_PRINTF(6, 7);
void error_done();
// The program's hook before a message is written (err.h), if any.
void diag_before_message();

// The older entry set: the line is written "%s %d: " (or "%s %d [%d]: " with a column) with
// LINE_WORD (default "line"), and there are no help links.
void error_init(int mode, const char *line_word);
void error_vprint(const char *file, int line, int column, const char *label, const char *format,
                  va_list args);
void error_print(const char *file, int line, int column, const char *label, const char *format, ...)
    DIAG_PRINTF(5, 6);

int error_mode();
const char *error_help_dir();  // null when there is none
// TEXT with ", &, < and > written as HTML entities.
std::string error_html_escape(const std::string &text);
std::string diag_vformat(const char *format, va_list args);
std::string diag_format(const char *format, ...) DIAG_PRINTF(1, 2);
