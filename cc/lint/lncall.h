// Checks of one call against what is known of the called function: argument count and types,
// the use of the returned value, printf and scanf formats, structures passed by value.
#pragma once
#include <vector>

#include "lnrecord.h"
#include "types.h"

// One argument of a call: its type, the class of the object it designates (0 a plain value)
// and its reference records, from START down to END (END not included).
struct Call_arg {
    Type type = 0;
    int object_class = 0;
    int start = 0;
    int end = 0;
};

// A call met in a unit's reference records.
struct Call_expr {
    const std::vector<Ref> *records = nullptr;  // the unit's records
    int record = 0;                             // the call's RFCALLF record
    Type value_type = 0;                        // the type of the call's value
    int sym = 0;                                // the called function
    std::vector<Call_arg> args;
};

// The number of actual arguments of the call being checked.
extern int max_args;

void chk_call_arg(bool used, const Call_expr &call, const Lint_coord &at);
void chk_cur_arg(int sym, Type arg, const Lint_coord &at, int number, bool constant, bool zero);
void chk_ret_type(bool used, int sym, Type value, const Lint_coord &at);
// 700 for SYM called at AT.
void msg_variable_args(int sym, const Lint_coord &at);
// A format message N (721, 724, 727) for the call of SYM at AT.
void msg_format(int n, int sym, const Lint_coord &at);
// 730: argument NUMBER of type ARG does not fit the format's EXPECTED code.
void msg_format_arg(int sym, int number, Type arg, int expected, const Lint_coord &at);
// 1082 for argument NUMBER of type ARG.
void msg_struct_by_value(int sym, int number, Type arg, const Lint_coord &at);

// Format type codes: 1-22 the kinds of the format tables, 23-27 any char, short, int, long,
// long long; the complement (-code - 1) a pointer to what CODE names.
using Fmt_type_cb = void (*)(int number, int expected);
using Fmt_bits_cb = void (*)(int number);
void chk_fmtinit();
int chkprintf(int first, const char *text, Fmt_type_cb type_cb, Fmt_bits_cb bits_cb);
int chkscanf(int first, const char *text, Fmt_type_cb type_cb);
bool generic(int code);
int mkgeneric(int code);
Type type_fmt(int code);
int type_code_of(Type t);
// A description of %b: a base from 2 to 16, then groups of a bit number (1-31) and a name.
bool fmt_bits_valid(const char *text);
