// Diagnostics of the assembler and its way out: fatal errors, counted errors, warnings, and the
// removal of the output and temporary files.
#pragma once
#include <cstdint>
#include <string>

extern std::string input_filename;  // name in messages; changed by line markers
extern bool input_is_stdin;
extern std::uint32_t line;          // current line
extern int passnbr;
extern int anyerrs;                 // errors reported so far
constexpr int max_errors = 30;

[[noreturn]] void aerror(const std::string &text);  // fatal: files removed, status 127
void yyerror(const char *text);                     // counted; the 31st ends the run
inline void yyerror(const std::string &text) { yyerror(text.c_str()); }
void werror(const std::string &text);               // warning
[[noreturn]] void delexit();                        // removes the output and temporaries, 127

// printf-style formatting into a string.
std::string strfmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
