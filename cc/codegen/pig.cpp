// Position-independent grist: label addresses become the routine's base label L plus a
// link-time difference, data and function addresses come from the GOT, jump tables hold
// offsets from L. Profiling and bracketing: per-routine arrays of one slot per entry.
#include "pig.h"

#include <cstdio>
#include <string>

#include "grist.h"
#include "icode.h"
#include "objmodel.h"
#include "options.h"
#include "symtab.h"
#include "temps.h"
#include "xlate.h"
#include "ysupport.h"

// Rewrites the current routine's grist in place and declares the per-entry arrays for
// instrumentation. In the position-independent pass, each entry saves the base address in a frame
// slot and sets %ebx, and the replacements for later address instructions read those two back.
// Profiling and bracketing share one array builder, and the profile array is found again by its
// name alone. Each init function declares the external names its pass needs, and yBrackInit must
// run before yBrack, which calls through the entry it records.
int yGOT = -1;

namespace {
int func_end_entry = -1;

// The routine number keeps names distinct, and yProfArraySegment rebuilds the same name to find
// the array.
std::string array_name(const char *kind, int routine)
{
    char name[48];
    std::snprintf(name, sizeof name, ".L_%sArray.%d", kind, routine);
    return name;
}

// One 4-byte slot per Entry of the current routine, in .data.
int declare_entry_array(const char *kind)
{
    yRoutine &r = yCurRtn();
    ++r.registers;
    int sym = ySeSymbol(array_name(kind, r.number).c_str());
    int seg = yDeclareSegment(sym, 0, 2, SegDefined, SecData, false);
    int entries = 0;
    for (int b = r.blocks.empty() ? -1 : 0; b != -1; b = r.blocks[b].next)
        for (int i = r.blocks[b].first; i != -1; i = r.blocks[b].insts[i].next)
            entries += r.blocks[b].insts[i].op == gr::Entry;
    yUpdateSegmentLength(seg, entries * 4, true);
    return seg;
}

bool is_return(unsigned op) { return op >= gr::Ret && op <= gr::Retx; }

// Registers r to r+2 are scratch shared by all rewrites, so no value may stay in them from one
// rewrite to the next; the base address lasts in the frame slot.
struct PicState {
    int base_label, slot, r;
    bool first_entry_seen = false;
};

// Rewrites instruction I of block B; returns the last instruction of the replacement.
int pic_rewrite(PicState &s, int b, int i)
{
    // A copy, so the operands stay readable after the insertions and the deletion.
    yInst in = yCurRtn().blocks[b].insts[i];
    const int r = s.r;
    auto opnd = [&](int k) { return static_cast<int>(in.opnd[k]); };
    switch (in.op) {
    case gr::Entry: {
        int at = i;
        // The base label is placed once, after the first entry met; later entries compute the
        // address of that same label.
        if (!s.first_entry_seen) {
            at = yInsertAfter(b, at, gr::Label, s.base_label, 0, 0);
            yLab.at(s.base_label).block = b;
            s.first_entry_seen = true;
        }
        at = yInsertAfter(b, at, gr::Eca, r, s.base_label, 0);
        at = yInsertAfter(b, at, gr::Stic, r, R_EBP, s.slot);
        at = yInsertAfter(b, at, gr::Gotx, r + 1, s.base_label, 0);
        // Returning the last insertion makes the walk skip the Eca generated above, which would
        // otherwise be rewritten to load the slot before it is stored.
        return yInsertAfter(b, at, gr::Addi, R_EBX, r, r + 1);
    }
    case gr::Eca: {
        // With L at 0x1000, the label at 0x1040 and offset 8: r gets 0x40, r+2 gets 0x48, r+1
        // loads 0x1000, and the sum is 0x1048.
        int at = yInsertBefore(b, i, gr::Ecd, r, opnd(1), s.base_label);
        at = yInsertAfter(b, at, gr::Ldic, r + 1, R_EBP, s.slot);
        int sum = r;
        if (opnd(2) != 0) {
            at = yInsertAfter(b, at, gr::Addic, r + 2, r, opnd(2));
            sum = r + 2;
        }
        at = yInsertAfter(b, at, gr::Addi, opnd(0), sum, r + 1);
        yDelete(b, i);
        return at;
    }
    case gr::Eda: {
        int at;
        // The GOT word holds the symbol's own address, so an offset is added after the load.
        if (opnd(2) != 0) {
            at = yInsertBefore(b, i, gr::Ldiv, r, R_EBX, opnd(1));
            at = yInsertAfter(b, at, gr::Addic, opnd(0), r, opnd(2));
        } else {
            at = yInsertBefore(b, i, gr::Ldiv, opnd(0), R_EBX, opnd(1));
        }
        yDelete(b, i);
        return at;
    }
    case gr::Era: {
        int at = yInsertBefore(b, i, gr::Ldie, opnd(0), R_EBX, opnd(1));
        yDelete(b, i);
        return at;
    }
    case gr::Tjmp: {
        // The operand holds a table entry, an offset from L, so L is added before the jump.
        int at = yInsertBefore(b, i, gr::Ldic, r, R_EBP, s.slot);
        yInsertAfter(b, at, gr::Addi, r + 1, r, opnd(0));
        yCurRtn().blocks[b].insts[i].opnd[0] = static_cast<std::uint32_t>(r + 1);
        return i;
    }
    case gr::Targm: {
        yInst &t = yCurRtn().blocks[b].insts[i];
        t.op = gr::Targd;
        t.opnd[1] = static_cast<std::uint32_t>(s.base_label);
        return i;
    }
    default:
        return i;
    }
}
}  // namespace

void yPicInit()
{
    int sym = ySeSymbol("_GLOBAL_OFFSET_TABLE_");
    yGOT = yDeclareSegment(sym, 0, 2, SegExtern, SecUnknown, true);
}

void yGristToPIG()
{
    yRoutine &rtn = yCurRtn();
    PicState s{yInventLabel(), yInventAutoDatum(4, 2), rtn.registers};
    rtn.registers += 3;
    for (int b = rtn.blocks.empty() ? -1 : 0; b != -1; b = yCurRtn().blocks[b].next)
        for (int i = yCurRtn().blocks[b].first; i != -1; i = yCurRtn().blocks[b].insts[i].next)
            i = pic_rewrite(s, b, i);
}

void yProfInit() { yDeclareCallee("_mcount"); }

void yProf() { declare_entry_array("mcount"); }

void yBrackInit()
{
    yDeclareCallee("__instr_func_start");
    func_end_entry = yDeclareCallee("__instr_func_end");
}

void yBrack()
{
    declare_entry_array("lbrack");
    auto &blocks = yCurRtn().blocks;
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next)
        for (int i = blocks[b].first; i != -1; i = blocks[b].insts[i].next)
            if (is_return(blocks[b].insts[i].op))
                yInsertBefore(b, i, gr::Call, func_end_entry, 0, 0);
}

int yProfArraySegment(int routine)
{
    if (!yProfile)
        return -1;
    // The symbol is a segment only once yProf has declared the array for this routine.
    int sym = ySeSymbol(array_name("mcount", routine).c_str());
    return ySym.at(sym).kind == SymSegment ? ySym[sym].index : -1;
}
