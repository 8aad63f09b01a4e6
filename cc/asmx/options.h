// The command line of asmx and the settings it makes.
#pragma once
#include <string>
#include <vector>

extern int run_cpp;                    // -P
extern int macro;                      // -m
extern int rflag;                      // remove the m4 output at exit
extern int uflag;                      // -u (read by nothing)
extern int transition;                 // -T
extern int spanopt;                    // 0 under -n
extern int picflag;                    // -K pic
extern int fixcont_flag;               // -F
extern int fragment_flag;              // -xF
extern int keep_local_labels;          // -L
extern int report_actual_line_number;  // -i
extern int do_disassembly;             // -S
extern int vstamp;                     // -Qy
extern int cb_as_using_cpp;            // the input carries the preprocessor's browser protocol
extern const char *stab_scn;
extern const char *stabstr_scn;

extern std::vector<std::string> file_argv;  // inputs; "-" is standard input
extern std::vector<std::string> cpp_argv;   // preprocessor options (program not included)
extern std::vector<std::string> m4_argv;    // m4 options and inputs (program and definitions not included)
extern std::string output_name;             // -o
extern std::string m4_program;
extern std::string m4_defs;
extern std::string program_path;            // argv[0]

extern const char *const version_text;

[[noreturn]] void usage();
void parse_options(int argc, char **argv);
