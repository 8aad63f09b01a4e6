// Option globals of cpass and the handling of each option letter.
#pragma once
#include <string>

extern int version;  // language mode: 1 -Xt, 2 -Xa, 6 -Xc, 9 -Xs
extern int optimization_level;
extern int maxopt;
extern int dvx_flag;
extern int opt_debug;
extern int prot_flag;
extern int syntax_only;
extern int char_is_signed;
extern int picflag;
extern int dalign_flag;
extern int CCflag;
extern int CC_dollarflag;
extern int intrinsic_flag;
extern int float_const;
extern int stringconst;
extern int fsingleflag;
extern int float_return_double_flag;
extern int transition_flag;
extern int verbose;
extern int fragmentflag;
extern int invoked_via_acc;
extern int fdflag;
extern int ir_fparam;
extern int autopar;
extern int explicitpar;
extern int acceptoldasm;
extern int ir_debug;
extern int s1debug;
extern int sm_do_it_my_way_dammit;
extern int sm_for_loop_code;
extern int sm_while_loop_code;
extern const char *da_glob_option;
extern const char *da_glob_prefix;
extern int globalize_flag;
extern int noglobal_flag;
extern int ident_flag;
extern int ir_one_pass;
extern int errlev_given;  // -el was given

// Handles option LETTER with its argument ARG (null for letters without one); ARGV is the
// command line (for -fw).
void cpass_option(int letter, const char *arg, char **argv);
// The path of the program that -fw runs: this program's own file with "egr" appended.
std::string fw_program_path();
