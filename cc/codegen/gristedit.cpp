// Editing a finished grist list in place (slots recycled through per-block free lists), and
// the live-interval boundaries of every register access.
#include "grist.h"

#include "ysupport.h"

namespace {
// Edits blocks whose instructions are doubly linked by slot number within a vector, and marks
// where register intervals start and end. Insertions take slots from a block's free list and
// deletions return them, so other slot numbers stay valid, while a split repacks both halves and
// renumbers them. The block fixer builds on these edits to put labels at block heads and branches
// at block ends, keeping the label table in step.
yBlk &block_at(int b) { return yCurRtn().blocks.at(b); }

int take_slot(yBlk &b)
{
    if (b.free == -1) {
        int n = static_cast<int>(b.insts.size());
        // Growing can move the array, so references to its instructions must be fetched after this
        // call. A full block of 8 grows to 8 + 3 + 4 = 15, and slot 14 is handed out first.
        b.insts.resize(n + (n + 4) / 4 + 4);
        for (int i = n; i < static_cast<int>(b.insts.size()); ++i)
            b.insts[i].next = i == n ? -1 : i - 1;
        b.free = static_cast<int>(b.insts.size()) - 1;
    }
    int slot = b.free;
    b.free = b.insts[slot].next;
    return slot;
}

int new_inst(yBlk &b, unsigned op, int o0, int o1, int o2)
{
    int slot = take_slot(b);
    yInst &in = b.insts[slot];
    in = yInst{};
    in.op = op;
    in.opnd[0] = static_cast<std::uint32_t>(o0);
    in.opnd[1] = static_cast<std::uint32_t>(o1);
    in.opnd[2] = static_cast<std::uint32_t>(o2);
    in.x1 = yX1;
    in.x2 = yX2;
    // The pending x1 and x2 belong to one instruction only; without the reset the next one would
    // inherit them.
    yX1 = yX2 = -1;
    return slot;
}

// Copies the instructions from FROM up to (not including) TO into a fresh dense array.
void rebuild(yBlk &dest, const std::vector<yInst> &src, int from, int to)
{
    std::vector<yInst> insts;
    for (int i = from; i != to; i = src[i].next)
        insts.push_back(src[i]);
    int n = static_cast<int>(insts.size());
    dest.free = -1;
    if (n == 0) {
        dest.insts.clear();
        dest.first = dest.last = -1;
        return;
    }
    for (int i = 0; i < n; ++i) {
        insts[i].prev = i - 1;
        insts[i].next = i + 1 < n ? i + 1 : -1;
    }
    dest.insts = std::move(insts);
    dest.first = 0;
    dest.last = n - 1;
}
}  // namespace

// INST must be a live slot, so this cannot fill an empty block.
int yInsertAfter(int block, int inst, unsigned op, int o0, int o1, int o2)
{
    yBlk &b = block_at(block);
    int slot = new_inst(b, op, o0, o1, o2);
    yInst &in = b.insts[slot];
    in.prev = inst;
    in.next = b.insts[inst].next;
    if (in.next == -1)
        b.last = slot;
    else
        b.insts[in.next].prev = slot;
    b.insts[inst].next = slot;
    return slot;
}

int yInsertBefore(int block, int inst, unsigned op, int o0, int o1, int o2)
{
    yBlk &b = block_at(block);
    int slot = new_inst(b, op, o0, o1, o2);
    yInst &in = b.insts[slot];
    in.next = inst;
    in.prev = b.insts[inst].prev;
    if (in.prev == -1)
        b.first = slot;
    else
        b.insts[in.prev].next = slot;
    b.insts[inst].prev = slot;
    return slot;
}

void yDelete(int block, int inst)
{
    yBlk &b = block_at(block);
    yInst &in = b.insts[inst];
    if (in.prev == -1)
        b.first = in.next;
    else
        b.insts[in.prev].next = in.next;
    if (in.next == -1)
        b.last = in.prev;
    else
        b.insts[in.next].prev = in.prev;
    in = yInst{};
    // The link now threads the free list, so a caller walking the block must save its neighbours
    // before deleting.
    in.next = b.free;
    b.free = inst;
}

// Moves INST and all after it into a new block linked behind this one; an INST of -1 moves
// nothing. The label table is not updated, which is left to the caller.
int ySplit(int block, int inst)
{
    auto &blocks = yCurRtn().blocks;
    int n = static_cast<int>(blocks.size());
    blocks.emplace_back();
    // Taken only after emplace_back, which may reallocate the blocks and would leave earlier
    // references dangling.
    yBlk &old = blocks[block], &added = blocks[n];
    std::vector<yInst> src = std::move(old.insts);
    rebuild(added, src, inst, -1);
    rebuild(old, src, old.first, inst);
    added.next = old.next;
    added.prev = block;
    if (old.next != -1)
        blocks[old.next].prev = n;
    old.next = n;
    return n;
}

// Walks backwards, so whatever lies below the current instruction is already settled. ONLY_LABELS
// holds while nothing but labels has been seen below it in this block.
void yFixBlock(int block)
{
    bool only_labels = true;
    int i = block_at(block).last;
    while (i != -1) {
        yBlk &b = block_at(block);
        // A copy, since the delete wipes the slot and a split replaces the array.
        yInst in = b.insts[i];
        int before = in.prev;
        // Trailing labels move to the head of the next block. Taken last to first and each put in
        // front, they keep their order.
        if (in.op == gr::Label && only_labels && b.next != -1) {
            int following = b.next;
            yBlk &f = block_at(following);
            yLab.at(in.opnd[0]).block = following;
            if (f.first == -1) {
                int slot = take_slot(f);
                f.insts[slot] = in;
                f.insts[slot].prev = f.insts[slot].next = -1;
                f.first = f.last = slot;
            } else {
                yX1 = in.x1;
                yX2 = in.x2;
                yInsertBefore(following, f.first, in.op, in.opnd[0], in.opnd[1], in.opnd[2]);
            }
            yDelete(block, i);
        } else if (in.op == gr::Label) {
            // A label with code below it, or one ending the last block, starts a new block. If it
            // headed this block, this block is left empty.
            int added = ySplit(block, i);
            yLab.at(in.opnd[0]).block = added;
            before = block_at(block).last;
            only_labels = true;
        } else if (yIsCbr(in.op) && !only_labels) {
            ySplit(block, in.next);
            i = block_at(block).last;
            before = block_at(block).insts[i].prev;
        } else {
            only_labels = false;
        }
        i = before;
    }
}

// Sets bit k of bounds where operand k is the last access of an interval, and bit 4 + k where it
// is the first. Accesses are taken in block link order, without regard to branches.
void yMarkIntervalBoundaries()
{
    struct Access {
        int block = 0, inst = 0, operand = 0, state = 0, kind = 0;
    };
    auto &rtn = yCurRtn();
    std::vector<Access> regs(static_cast<std::size_t>(rtn.registers));
    auto &blocks = rtn.blocks;
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next) {
        for (int i = blocks[b].first; i != -1; i = blocks[b].insts[i].next) {
            yInst &in = blocks[b].insts[i];
            in.bounds = 0;
            // Sources come before the result, so an instruction that reads and redefines a
            // register ends one interval and starts another. Addic r1 <- r1, 4 after a definition
            // of r1 gets 2 for the read and 16 for the result.
            for (int k = 2; k >= 0; --k) {
                int kind = yOptab[in.op][2 + k];
                if (kind > KX)
                    continue;
                auto r = static_cast<std::size_t>(in.opnd[k]);
                if (r >= regs.size())
                    regs.resize(r + 1);
                Access &a = regs[r];
                bool defines = k < yOptab[in.op][1];
                // A new interval starts when the register kind changes or a definition follows a
                // read; a definition straight after another stays in the same interval.
                bool boundary = a.state != 0 && (a.kind != kind || (a.state == 2 && defines));
                if (boundary)
                    blocks[a.block].insts[a.inst].bounds |= 1u << a.operand;
                if (a.state == 0 || boundary)
                    in.bounds |= 1u << (4 + k);
                a = {b, i, k, defines ? 1 : 2, kind};
            }
        }
    }
    // Intervals still open at the end of the routine close at their last access.
    for (const Access &a : regs)
        if (a.state != 0)
            blocks[a.block].insts[a.inst].bounds |= 1u << a.operand;
}

void yFreeGrist()
{
    auto &rtn = yCurRtn();
    rtn.blocks.clear();
    rtn.blocks.shrink_to_fit();
}
