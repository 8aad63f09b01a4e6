// Final icode records made by hand, and the text of the second expansion, for the tests of
// the text and object walks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "icode.h"
#include "secondexp.h"

inline IcodeInst I(std::uint32_t op, int reg = R_NONE, const Opnd &o = Opnd())
{
    IcodeInst in;
    in.op = op;
    in.reg = reg;
    in.opnd = o;
    return in;
}
// The address of symbol SYM as a constant operand.
inline Opnd at(int sym) { return iFillOpnd(1, T_CONST, sym, 0); }
// The current routine's assembly text, from its second expansion.
inline std::string second_expansion_text()
{
    FILE *out = std::tmpfile();
    yDots = out;
    ySecondExpansion();
    std::rewind(out);
    std::string s;
    for (int c; (c = std::fgetc(out)) != EOF;)
        s += static_cast<char>(c);
    std::fclose(out);
    yDots = nullptr;
    return s;
}
