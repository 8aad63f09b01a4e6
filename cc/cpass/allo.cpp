/*
 * Gives parameters, automatics and temporaries their frame offsets, and takes temporary space back
 * when an expression or block ends. A stack of levels holds the offset to return to, while lowest
 * keeps the minimum reached. al_begf resets both, so it must come first for each function.
 */
#include "allo.h"

#include <algorithm>
#include <vector>

#include "decl.h"
#include "options.h"
#include "regs.h"
#include "opst.h"
#include "sym.h"

namespace {
struct Level {
    int mark = 0;                  // frame offset where the level's own places start
    unsigned char regs[24] = {};   // register-use marks (kept 0: no registers are assigned)
};
std::vector<Level> levels(1);
int lowest = 0;

// Lowering the mark after an automatic is placed keeps al_e_expr from giving its space to later
// temporaries.
void lower_to_high_water()
{
    lowest = std::min(lowest, max_temp());
    levels.back().mark = std::min(levels.back().mark, max_temp());
}

// A float parameter of a function without prototype arrives as a double.
Type arriving_type(const Symbol &p)
{
    int f = getcurrfun();
    if (ty_kind(p.type) == TY_FLOAT && p.type < TY_NBASE && f && !ty_hasproto(sy_entry(f).type))
        return TY_DOUBLE;
    return p.type;
}
}

void al_begf()
{
    off_init(AUTO);
    levels.assign(1, Level{});
    lowest = 0;
}

void al_s_param()
{
    if (!ir_fparam)
        off_init(PARAM);
}

void al_param(int sym)
{
    Type t = arriving_type(sy_entry(sym));
    unsigned size = static_cast<unsigned>(ty_size(t));
    int place = ir_fparam ? next_temp(t, size, ty_align(t)) : next_arg(t, size);
    Symbol &p = sy_entry(sym);
    // The space is taken in any case, but only an SC_PARAM symbol records it.
    if (p.sclass == SC_PARAM)
        p.value = place;
    p.reg = -1;
}

void al_e_param() {}

int al_g_param()
{
    if (ir_fparam)
        return next_temp(TY_LONG, 32, 32);
    int place = next_arg(TY_LONG, 32);
    // Puts the argument offset back, so asking for the place does not use it up.
    set_next_arg(place);
    return place;
}

void al_auto(int sym)
{
    if (sy_entry(sym).flags & SY_REGISTER)
        al_reg(sym);
    Type t = sy_entry(sym).type;
    int place = next_temp(t, static_cast<unsigned>(ty_size(t)), ty_align(t));
    sy_entry(sym).value = place;
    lower_to_high_water();
}

void al_s_fcode()
{
    lowest = max_temp();
    levels.front().mark = max_temp();
}

void al_s_block()
{
    if (ir_one_pass)
        levels.push_back(levels.back());
}

void al_e_block()
{
    // The outermost level is never popped, since other functions read levels.back().
    if (!ir_one_pass || levels.size() < 2)
        return;
    lowest = std::min(lowest, max_temp());
    levels.pop_back();
    set_next_temp(levels.back().mark);
}

void al_e_expr()
{
    // The depth is recorded before the rewind.
    lowest = std::min(lowest, max_temp());
    set_next_temp(levels.back().mark);
}

unsigned char *al_g_regs() { return levels.back().regs; }

void al_regupdate(int reg, int count)
{
    unsigned char *r = levels.back().regs;
    for (int i = reg; i < reg + count && i >= 0 && i < 24; ++i)
        r[i] = 1;
}

int al_reg(int) { return -1; }

int al_lowest() { return lowest; }
