// Reporting of numbered diagnostics: warnings, errors and the fatal path; message suppression
// (-w, -erroff, -erron, #pragma error_messages), tag display, and two string builders.
#pragma once
#include <cstdio>
#include <string>

#include "err_print.h"

extern int nerrors;            // errors reported so far
extern int elineno;            // current source line of diagnostics
extern int display_the_tags;   // above 0: warnings show their tag
extern int err_dump;           // the fatal path calls abort()

// What a program supplies. Null members keep the defaults given here.
struct diag_hooks {
    void (*early_exit)(int status) = nullptr;         // default: flush, exit(status)
    const char *(*current_file)() = nullptr;          // default: ""
    int (*current_line)() = nullptr;                  // default: elineno
    void (*bad_tag)(const char *tag) = nullptr;       // default: warning 1043
    void (*bad_e_option)() = nullptr;                 // a list without "=": default nothing
    void (*cannot_recover)() = nullptr;               // default: error 23
    void (*before_message)() = nullptr;               // runs before a message is written
};
void diag_set_hooks(const diag_hooks &hooks);
[[noreturn]] void diag_early_exit(int status);

// Warnings (suppressible, not counted).
void ac_werr(int n, int spare, ...);
void werrmsg(int n, const char *format, ...) DIAG_PRINTF(2, 3);
void wlerr(int line, int n, ...);
void wflerr(int line, const char *file, int n, ...);
// Errors (counted).
void ac_uerr(int n, int spare, ...);
void uerrmsg(int n, const char *format, ...) DIAG_PRINTF(2, 3);
void ulerr(int line, int n, ...);
// The fatal path: prints (or, after errors, reports 23 instead) and ends the run with status 10.
[[noreturn]] void ac_cerr(int n, ...);
[[noreturn]] void ac_cerror(const char *format, ...) DIAG_PRINTF(1, 2);

void suppress_all_warnings();
// The argument of -e without its letter: 1 when it took an -erroff=/-erron= list.
int msg_switch_parse(const char *text);
// #pragma error_messages: V 0 or 1 sets TAG's entry, -1 restores it from the saved copy.
void processing_errtag(const char *tag, int v);
void msg_suppress_by_errnum(int n);
bool warning_msg_suppressed(int n);
bool error_msg_suppressed(int n);
void display_tag(char *buffer, std::size_t size, int n);
void print_tag(FILE *stream, int n);
std::string tag_text(int n);  // " (TAG)" when tags are shown, else ""

void er_filename(const char *name, int line);
int er_getline();
const char *er_curname();
void er_markline();
int dprintf(const char *format, ...) DIAG_PRINTF(1, 2);

// Growable buffer of formatted text; a piece of 1024 characters or more is fatal error 205.
struct Err_buf {
    std::string text;
    const char *data() const { return text.c_str(); }
    std::size_t used() const { return text.size(); }
};
void buf_sprintf(Err_buf *buffer, const char *format, ...) DIAG_PRINTF(2, 3);

// Ring of short formatted strings (at most 127 characters each, cut with "...").
void str_buf_init();
void str_sprintf(const char *format, ...) DIAG_PRINTF(1, 2);
const char *str_buf_cont();
