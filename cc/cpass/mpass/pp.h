// Inside the preprocessor: the flags word, memory, the diagnostics every module uses and the
// output of preprocess-only mode.
#pragma once
#include <cstddef>
#include <string>

#include "mpass.h"

struct tk_token;

// Bits of pp_flags.
enum : unsigned {
    pp_comments = 0x0001,     // -C
    pp_nomarkers = 0x0002,    // -P
    pp_listincl = 0x0004,     // -H
    pp_slashslash = 0x0008,   // -B
    pp_xt = 0x0010,
    pp_xa = 0x0020,
    pp_xc = 0x0040,
    pp_xs = 0x0080,
    pp_modes = 0x00F0,
    pp_only = 0x0200,         // -E, -P, -M
    pp_xd = 0x0400,           // -xD: definitions remember line and file, dumped at the end
    pp_xd_backslash = 0x0800, // -xD: a backslash starts an identifier
    pp_depend = 0x1000,       // -M
    pp_csi = 0x2000,          // -csi
};

// Modes of the line tokenizer and of directive handlers.
enum : int {
    bf_output = 0x100,    // preprocess only
    bf_compile = 0x200,
    bf_inargs = 0x400,    // further lines of a macro call whose "(" was seen
    bf_findparen = 0x800, // further lines to find the "(" of a macro call
    bf_comment = 0x1000,  // continuing a comment
};

extern pp_callback pp_interface;
extern int pp_nodefault_count;  // raised by pp_nodefaults (and -A-)
extern int print_all_include;   // -M0: 1, -M1: 0
extern const char *pp_progname;

void *pp_malloc(std::size_t size);                // fatal 66 on failure
void *pp_realloc(void *pointer, std::size_t size);  // fatal 67 on failure

// Diagnostics. Texts are catalogue formats filled with the arguments; the finished text goes to
// the printer as plain text. Errors are counted and the 13th is fatal (65); warnings honour
// -w, -erroff and -errtags. The line is the current line unless given.
void fl_uerr(int n, ...);
void fl_werr(int n, ...);
void fl_uerrl(long line, int n, ...);
void fl_werrl(long line, int n, ...);
// The same with the printable text of TOKEN as the only argument, at the token's line.
void fl_tkerror(int n, int spare, const tk_token *token);
void fl_tkwarn(int n, int spare, const tk_token *token);
// Message N (and with NAME: NAME, ": " and the system's text of errno); exit status 2.
[[noreturn]] void fl_fatal(int n, const char *name);
// Message N followed by ARGUMENT, fatal, exit status 2 (option errors naming their argument).
[[noreturn]] void fl_fatal_arg(int n, const char *argument);
[[noreturn]] void pp_internal(const char *text);
// TEXT made printable: high-bit bytes as "M-" and the low seven bits, control bytes as "^"
// and the byte XOR 64; at most 1017 bytes.
std::string fl_printable(const char *text, std::size_t length);
// Resets the counters (pp_init).
void fl_diag_init();

// Output of preprocess-only mode: a 1023-byte buffer in front of standard output.
void pp_write(const char *text, std::size_t length);
void pp_puts(const char *text);
void pp_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void pp_flush();
// TEXT is the last token written and nothing follows it yet: the next output that would join
// with it into one token when read again gets one blank in front.
void pp_guard(const char *text, std::size_t length);
// Resets the lexer interface (pp_init).
void lx_init();
bool lx_ran();  // lx_input has started
