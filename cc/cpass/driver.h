// The driver of cpass: the phases of one run, the exit status, signals and the early exit.
#pragma once
#include <cstdio>
#include <string>

extern std::string rundir;  // directory part of argv[0], or "."
extern int errlev;          // diagnostic mode (-el<n>)
extern const char *error_line_separator;
extern const char *help_cat;
extern const char *cpl_rel;
extern int pponly;          // -E, -P (and -M through the preprocessor)
extern int useQuarn;        // the code generator runs in this process (-y -asmx)
extern std::string outfile_name;
extern std::string ir_filename;
extern FILE *ir_output;
extern std::string curr_wd;
extern int sdHandle;
constexpr int max_yargs = 20;
extern int yargc;
extern char *yargv[max_yargs];

int cpass_main(int argc, char **argv);
// The phases, called once each by cpass_main.
int cpass_options(int argc, char **argv);
int cpass_parse();
int cpass_finish();

// Flushes, removes the IR file under -xP/-xe, exits with STATUS.
[[noreturn]] void earlyexit(int status);
// Registers (null: clears) the function that the floating-point exception handler calls.
void save_fpefunc(void (*fn)());
// Hooks of cpass in the diagnostics library.
void cpass_diag_setup();
