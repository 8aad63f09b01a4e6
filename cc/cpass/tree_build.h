// Building typed expression trees: leaves, conversions, operators, members, calls and returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "tr_core.h"
#include "trees.h"

// Leaves.
ND1 *tr_icon(std::int64_t value);
ND1 *tr_int_const(const char *text, std::size_t length);
ND1 *tr_fcon(const char *text, std::size_t length);
// The floating constants of the compiler's own <math.h> (__forgebay_inf, __forgebay_inff,
// __forgebay_infl: infinity as double, float, long double; __forgebay_nanf: a quiet NaN of type
// float); null for any other NAME.
ND1 *tr_builtin_fcon(const char *name);
// BYTES holds COUNT characters (4 bytes each when WIDE), escapes already done.
ND1 *tr_ccon(const char *bytes, std::size_t count, bool wide);
// BYTES holds LENGTH elements, the terminating character included.
ND1 *tr_string(const char *bytes, std::size_t length, bool wide);
ND1 *tr_name(const char *name, int cbline);
ND1 *tr_symbol(int sym);
ND1 *tr_type(Type t);  // the TYPE node of a type name
ND1 *tr_dotdotdot(bool written);
std::int64_t tr_inconex(ND1 *tree);
ND1 *tr_sizeof(ND1 *tree);  // a TYPE node or an expression; the tree is freed
ND1 *tr_sizeof_expr(ND1 *tree);  // an expression operand; the tree is freed
ND1 *tr_cast_e(ND1 *type_node, ND1 *expr);

// Conversions.
ND1 *tr_generic(int op, ND1 *operand, Type t);
ND1 *tr_contotptr(ND1 *tree);
ND1 *tr_promote(ND1 *tree);
// The type whose values TREE holds: a plain bit-field as wide as its type holds its unsigned type's.
Type tr_value_type(const ND1 *tree);
void tr_balance(ND1 **left, ND1 **right);
unsigned tr_semchk(int op, ND1 *left, ND1 *right);
bool tr_isnullptr(ND1 **slot);
// A message of a conversion: number and a format taking the target's and the operand's types.
struct Conv_msg {
    int number;
    std::string format;
};
enum Conv_mode : int { CONV_CAST = 0, CONV_ASSIGN = 1, CONV_ARG = 2 };
ND1 *tr_conv(ND1 *tree, Type t, const Conv_msg &msg, int mode);
// Warning 306 (an argument) or 307 (operator OP) when SOURCE's enum type does not fit T.
void tr_enumchk(ND1 *source, Type t, int op);
extern int tr_argno;  // the argument being converted, from 0

// Operators.
ND1 *tr_build(int op, ND1 *left, ND1 *right);
ND1 *tr_asg_build(int op, ND1 *left, ND1 *right);
// TARGET = VALUE storing an initial or returned value: const in TARGET's type does not refuse it.
ND1 *tr_init_build(ND1 *target, ND1 *value);
int tr_lvalue(ND1 *tree);  // 0 not an lvalue, 1 not modifiable, 2 modifiable

// Members, names, calls, returns and va_arg.
ND1 *tr_su_mbr(int op, ND1 *object, const char *member, int cbline);
ND1 *tr_member(int op, ND1 *object, ND1 *member);
ND1 *tr_chkname(ND1 *tree, bool call);
ND1 *tr_call(int op, ND1 *callee, ND1 *args);
ND1 *tr_return(ND1 *expr, Type function);
// The operand of __builtin_va_arg_incr: a cast of the va_list; its type node is kept.
struct Va_arg_record {
    ND1 *type_node;
    ND1 *operand;
};
Va_arg_record *va_arg_alloc(ND1 *type_node, ND1 *operand);
ND1 *tr_va_arg_incr(ND1 *type_node, Va_arg_record *record);

// The optimiser: op_optim rewrites a tree into its canonical form, folding constants; op_init
// does the same for an initialiser, where the folds that must happen are done.
ND1 *op_optim(ND1 *tree);
ND1 *op_init(ND1 *tree);
// A structure-valued tree as one that yields its address, of type POINTER.
ND1 *op_propagate_type(ND1 *tree, Type pointer);
