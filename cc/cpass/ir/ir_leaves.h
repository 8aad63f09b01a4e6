// Leaves of OrrelIR: IR types of front-end types, segments, variables, constants, the alias
// bookkeeping of symbols, and the small triple builders the statement code uses.
#pragma once
#include <cstdint>

#include "orrel.h"
#include "trees.h"

namespace ir {

std::uint32_t ir_tconv(Type t);
IrType ir_type_of(Type t);   // {type word, alignment, size} of a front-end type
IrType ir_type(const ND1 *node);

void link_builtin_segments();
Segment *lookup_segment(const char *name, std::uint8_t cls, std::uint8_t kind, std::uint8_t origin,
                        std::uint8_t scope, int basereg, int offset, std::uint32_t length, int align);
extern const char *const regname[24];
int firstreg(int cls);

Leaf *ir_reg_var(const char *name, int reg, const IrType &t);
Leaf *ir_auto_var(const char *name, int frame_offset, int size, int align, int offset, const IrType &t);
Leaf *ir_param_var(const char *name, int offset, const IrType &t);
Leaf *ir_static_var(const char *name, int label, int offset, const IrType &t);
Leaf *ir_extern_var(const char *name, int offset, const IrType &t);
Leaf *ir_addrcon(Node *var, int offset, const IrType &t);
Leaf *ir_funcname(const char *name, const IrType &t);
Node *ir_icon(std::uint32_t low, std::uint32_t high, const IrType &t);
Leaf *ileaf(std::int64_t value);
Leaf *llleaf(std::int64_t value);
Leaf *ileaf_t(std::int64_t value, const IrType &t);
Leaf *cleaf(const char *text);
Leaf *ir_fcon(long double value, const IrType &t);
void make_heap_leaf();

void ir_mkpoint(Leaf *leaf, std::uint32_t tword);
void ir_mkoverlap(Leaf *a, Leaf *b);
void ir_mkalias(int sym);
Node *ir_symbol(int sym, int offset, const IrType &t, int goal, bool is_volatile, bool is_const, bool is_restrict);
Node *ir_leaf(ND1 *node, int goal);
// Alias and overlap marks of the leaves made for SYM; clears the symbol's leaf list.
void ir_map_aliases(int sym);
void ir_map_all_aliases();
void forget_symbol_leaves();

void ir_labeldef(int label);
void ir_branch(int label);
void ir_stmt(const char *file, int line);
void ir_stmt_mw(const char *file, int line);
void ir_pass(const char *text);

bool non_volatile(const Node *n);
int ir_cost(const Node *n);
bool ok_to_optimize_across_files(int flag);

}  // namespace ir
