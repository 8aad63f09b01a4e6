// Final icode records made by hand for the tests of the object walk.
#pragma once
#include <cstdint>

#include "icode.h"

namespace {
IcodeInst I(std::uint32_t op, int reg = R_NONE, const Opnd &o = Opnd())
{
    IcodeInst in;
    in.op = op;
    in.reg = reg;
    in.opnd = o;
    return in;
}
// The address of symbol SYM as a constant operand.
Opnd at(int sym) { return iFillOpnd(1, T_CONST, sym, 0); }
}  // namespace
