// What the parts of the first expansion share: the operand map's accessors, instruction
// emission and the grist instruction being translated.
#pragma once
#include <cstdint>

#include "firstexp.h"
#include "grist.h"

namespace xp {
// Grist value types.
enum : std::uint8_t { G_I = 0, G_L, G_F, G_D, G_X, G_B, G_UB, G_H, G_UH };
// Acceptance masks: bit 31-t takes tag t as a value, A_MEM any memory operand.
enum : std::uint32_t {
    A_NONE = 0, A_REG = 0x20000000, A_CONST_REG = 0x60000000, A_REG_MEM = 0x20800000, A_ANY = 0x60800000,
    A_MEM = 0x00800000
};
extern const std::uint32_t load_ops[9];
// The argument push of each grist type.
extern const std::uint32_t iPassOp[9];

extern const yInst *cur;  // the grist instruction being translated
int W(int k);             // its operand word K
yInst *next_inst();       // the one after it in its block, null at the end

inline bool is_virtual(int r) { return r >= R_VIRT; }
bool is_float(int r);
Opnd &entry(int r);
Opnd view(int r);
std::uint8_t type_of(int r);
void set_reg(int r, std::uint8_t type);
int new_scratch();
struct ScratchScope {
    int saved = yScrRnbr;
    ~ScratchScope() { yScrRnbr = saved; }
};

void iGenInst(std::uint32_t op, const Opnd &o, int reg);
// iGenInst with the operand made of its parts (iFillOpnd's).
template <class... Parts>
void iGen(int mem, std::uint32_t op, int reg, std::uint32_t tag, Parts... parts)
{
    iGenInst(op, iFillOpnd(mem, tag, parts...), reg);
}
IcodeInst &last_inst();
Opnd memory_of_symbol(int sym);
int referenced(int sym);
Opnd entry_opnd(int entry);
int in_register(int r);
Opnd operand(int r, std::uint32_t mask);
// SRC's value loaded into scratch register S; SRC's own entry stays as it is.
void iScrMat(int src, int s);
Opnd memory_at(int r, int disp);
// The memory at base B plus index X.
Opnd memory_at_sum(int b, int x);
}  // namespace xp

// The x87 stack model (x87.cpp).
void F_reset();
void F_push(int r);
void F_pop();
int F_get(int r);
void F_set(int st, int r);
void F_xch(int r);
void F_revers_top();
void F_save();
void F_rest();
void F_prnt();
// Pushes floating R from its map entry when it is not on the stack.
void iFLoad(int r);
// Translates the floating grist operator OP; false when OP is not one.
bool iTranslateFloat(unsigned op);
// The icode of a call to a routine of floating type TYPE that returns into R0.
void iFloatCallValue(int r0, std::uint8_t type);
void yRefreshFstExp();
