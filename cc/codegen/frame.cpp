// The final frame and the saved registers of the current routine.
#include "frame.h"

#include "firstexp.h"
#include "grist.h"
#include "icode.h"
#include "regalloc.h"

namespace {
const int callee_saved[] = {R_EBX, R_ESI, R_EDI};

// Register R appears anywhere in the routine's icode.
bool appears(int r)
{
    const auto &blocks = yCurRtn().blocks;
    for (std::size_t b = 0; b < blocks.size() && b < yIcode.size(); ++b)
        for (int i = blocks[b].first; i != -1; i = yIcode[b][i].next)
            for (int place = 0; place < 3; ++place)
                if (iGetRegister(yIcode[b][i], place) == r)
                    return true;
    return false;
}
}  // namespace

int yFinalFrame()
{
    yRoutine &rtn = yCurRtn();
    if (!rtn.frame_final) {
        rtn.frame_size = ((rtn.frame_size + 3) & ~3) + 4 * (yHasHandlers ? 1 : 0);
        rtn.frame_final = true;
    }
    return rtn.frame_size;
}

std::vector<int> ySavedRegisters()
{
    std::vector<int> saved;
    for (int r : callee_saved)
        if (yUsedRegs[r] || appears(r))
            saved.push_back(r);
    return saved;
}
