// The final frame and the saved registers of the current routine.
#include "frame.h"

#include "firstexp.h"
#include "grist.h"
#include "icode.h"
#include "regalloc.h"

#include <array>
#include <iterator>

namespace {
// Settles a routine's frame size and its set of saved registers, storing both in the yRoutine
// record so that later calls return the same answers. The set joins the allocator's yUsedRegs with
// a scan of the icode; an entry's position here is its bit in saved_bits.
const int yCalleeSaveRegs[] = {R_EBX, R_ESI, R_EDI};

// The callee-saved registers that appear anywhere in the routine's icode, by their place in
// yCalleeSaveRegs.
std::array<bool, std::size(yCalleeSaveRegs)> appearing_saved()
{
    std::uint32_t wanted = 0;
    for (int r : yCalleeSaveRegs)
        wanted |= 1u << r;
    std::uint32_t found = 0;
    const auto &blocks = yCurRtn().blocks;
    for (std::size_t b = 0; b < blocks.size() && b < yIcode.size() && found != wanted; ++b)
        for (int i = blocks[b].first; i != -1 && found != wanted; i = yIcode[b][i].next)
            for (int place = 0; place < 3; ++place) {
                int r = iGetRegister(yIcode[b][i], place);
                // The range test keeps the shift below 32 bits and passes over negative results.
                if (r >= 0 && r < 32)
                    found |= (1u << r) & wanted;
            }
    std::array<bool, std::size(yCalleeSaveRegs)> seen{};
    for (std::size_t k = 0; k < seen.size(); ++k)
        seen[k] = (found >> yCalleeSaveRegs[k]) & 1;
    return seen;
}
}  // namespace

int yFinalFrame()
{
    yRoutine &rtn = yCurRtn();
    // The flag stops a second call from adding the handler word again: 13 bytes with handlers
    // become 16 + 4 = 20, once.
    if (!rtn.frame_final) {
        rtn.frame_size = ((rtn.frame_size + 3) & ~3) + 4 * (yHasHandlers ? 1 : 0);
        rtn.frame_final = true;
    }
    return rtn.frame_size;
}

std::vector<int> ySavedRegisters()
{
    yRoutine &rtn = yCurRtn();
    // Negative means not yet computed, since 0 is a valid answer. A call before allocation would
    // freeze an incomplete set.
    if (rtn.saved_bits < 0) {
        auto appearing = appearing_saved();
        rtn.saved_bits = 0;
        for (std::size_t k = 0; k < appearing.size(); ++k)
            if (yUsedRegs[yCalleeSaveRegs[k]] || appearing[k])
                rtn.saved_bits |= 1 << k;
    }
    std::vector<int> saved;
    for (std::size_t k = 0; k < std::size(yCalleeSaveRegs); ++k)
        if (rtn.saved_bits & (1 << k))
            saved.push_back(yCalleeSaveRegs[k]);
    return saved;
}
