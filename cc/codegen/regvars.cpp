// Register variables and the allocator's per-routine register bookkeeping.
#include <array>

#include "grist.h"
#include "icode.h"
#include "options.h"
#include "regalloc.h"
#include "temps.h"
#include "ysupport.h"

// Maps the front end's register codes to machine registers and keeps the flags of the registers
// used in a routine. yRAInit must run before yIntReg, which tests each request against the masks
// set there. A request that touches a withheld register gets a frame slot instead, which stand_ins
// keeps for later requests of the same register in that routine.
std::uint32_t yIntRegs, yWithheldRegs;
bool yUsedRegs[16];
int yIntRegFoo;

namespace {
// Frame slots standing for withheld registers: {routine, offset} by register.
struct StandIn {
    int routine = -1;
    std::int32_t offset = 0;
};
std::array<StandIn, 16> stand_ins;
}  // namespace

void yRAAssert(int line) { yFatal("Assertion failed at line %d of %s", line, "../src/intel3.c"); }

void yRAInit()
{
    yIntRegs = 0xf3000000;
    yWithheldRegs = yPic ? yRegBit(R_EBX) : 0;
}

void yRANewRoutine()
{
    for (bool &used : yUsedRegs)
        used = false;
    if (yPic)
        yUsedRegs[R_EBX] = true;
}

int yIntReg(int code, int size)
{
    static const int registers[13] = {R_EAX, R_EAX + 1, R_ECX, R_ST0, R_EAX, R_EAX, R_EAX, R_EAX,
                                      R_EBX, R_ESI, R_EDI, R_ESP, R_EBP};
    if (code < 0 || code >= 13)
        yRAAssert(2645);
    if (size < 1 || size > 8)
        yRAAssert(2646);
    int r = registers[code];
    std::uint32_t mask = 0;
    // Sizes 1 to 4 take one register and 5 to 8 take two, so code 0 with size 8 masks R_EAX and
    // R_EAX + 1.
    for (int k = 0; k < (size + 3) / 4; ++k)
        mask |= yRegBit(r + k);
    if (mask & yWithheldRegs) {
        StandIn &s = stand_ins[r];
        int routine = static_cast<int>(yRtn.size()) - 1;
        if (s.routine != routine)
            s = {routine, yInventAutoDatum(8, 3)};
        yIntRegFoo = s.offset;
        return 0;
    }
    if (r < R_ST0 && (mask & yIntRegs) == mask)
        yCurRtn().regvar_mask |= mask;
    yIntRegFoo = r;
    return 1;
}

void yRefreshStandInTemp() { stand_ins.fill(StandIn()); }
