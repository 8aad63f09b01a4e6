// lintpass, lint's second pass: options, input list, the fatal-exit point and the run.
#pragma once
#include <string>
#include <vector>

// Thrown by the fatal-exit step; the run catches it, prints the report and returns STATUS.
struct Lint_exit {
    int status;
};
[[noreturn]] void gotoL_endmain(int status);
// Takes a signal noted while the run was blocked (after an interrupted system call).
void check_signals();

struct Input_file {
    std::string name;
    bool library;
};

// Options and their settings; reset at the start of every run.
struct Lint_options {
    int flags[52] = {};           // ln_flags: A-Z, then a-z
    unsigned char cl_opt[2] = {};
    int errlev = 0;
    int version = 0;
    int char_is_signed = 1;
    int v9_flag = 0;
    const char *gname = nullptr;
    const char *library = nullptr;  // -o
    bool position_column = false;   // -Npe
    bool bad_option = false;        // the option scanner refused a word
    std::vector<Input_file> inputs;
};
extern Lint_options lint_opts;

int &ln_flag(char letter);
constexpr unsigned char CL_PRINTED = 0x2;  // cl_opt[0]: the sorted messages are out
constexpr unsigned char CL_STORED_MESSAGES = 0x20;  // cl_opt[0]: messages of lint files are read
constexpr unsigned char CL_QUEUE_RECORDS = 0x80;  // cl_opt[0]: put_ref queues outside records
constexpr unsigned char CL_DOTH = 0x1, CL_MACROS = 0x2;  // cl_opt[1]: -Nd, -NM
constexpr unsigned char CL_READING_SYMBOLS = 0x4;        // cl_opt[1]: a symbol table is read

// Reads the options and the file names of ARGV into lint_opts.
void lint_read_options(int argc, char **argv);
// Whether a run installs its signal handlers (a fuzz driver lets faults through).
void lintpass_signal_handlers(bool install);
// One whole run; the exit status.
int lintpass_run(int argc, char **argv);
