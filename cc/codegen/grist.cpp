// Grist emission: the window that drops redundant branches, block forming, constant
// multiplication, and the entry and label tables.
#include "grist.h"

#include "symtab.h"
#include "ysupport.h"

// Turns a stream of emitted instructions into the current routine's linked blocks. yEmit places
// each instruction in a three-slot window, window_step simplifies or releases the oldest, and
// commit appends released ones to a shared buffer that close_block copies into the routine. Blocks
// therefore lag behind emission until yFlushGrist drains the window, and it must run before
// another routine is appended to yRtn, because commits go to the last entry.
std::vector<yRoutine> yRtn;
std::vector<yLabRec> yLab;
int yForcedEmitResult = -1, yX1 = -1, yX2 = -1, yNextRnbr = 16, yOnesWidth = 0;

namespace {
std::vector<int> entry_routines;

// Block forming.
enum State { NoBlock, OnlyMarkers, Open };
State state = NoBlock;
std::vector<yInst> buffer;  // the current block's instructions, size() its capacity
int count = 0;
int last_call = -1;

yInst window[3];
int filled = 0;

// Growth from empty gives 5 slots, then 11; the unused ones become the block's free list.
int grown(int n) { return n + (n + 4) / 4 + 4; }

void start_block()
{
    buffer.clear();
    count = 0;
}

// Threads the unused slots from the top down, ending at the old list head. With 3 of 5 slots used,
// free becomes 4, slot 4 leads to 3, and slot 3 to the previous head.
void chain_free(std::vector<yInst> &insts, int from, int &free)
{
    int cap = static_cast<int>(insts.size());
    for (int i = from; i < cap; ++i) {
        insts[i] = yInst{};
        insts[i].next = i == from ? free : i - 1;
    }
    if (cap > from)
        free = cap - 1;
}

void close_block()
{
    auto &blocks = yCurRtn().blocks;
    yBlk b;
    // Assumes that another block follows; yFlushGrist ends the chain at the last one.
    b.next = static_cast<int>(blocks.size()) + 1;
    b.insts = buffer;  // a copy of its exact size; the buffer keeps its storage for the next block
    buffer.clear();
    if (count > 0) {
        b.first = 0;
        b.insts[count - 1].next = -1;
        chain_free(b.insts, count, b.free);
    }
    blocks.push_back(std::move(b));
    last_call = -1;
    count = 0;
}

bool is_return(unsigned op) { return op >= gr::Ret && op <= gr::Retx; }

void commit(const yInst &inst)
{
    unsigned op = inst.op;
    if (op == gr::Label) {
        if (state == Open)
            close_block();
        // A label after only markers joins the block already begun, so adjacent labels share one
        // block.
        if (state != OnlyMarkers)
            start_block();
        state = OnlyMarkers;
        // The block is not stored yet, so the current count is the index it will receive.
        yLab.at(inst.opnd[0]).block = static_cast<int>(yCurRtn().blocks.size());
    } else if (state == NoBlock) {
        start_block();
        state = OnlyMarkers;
    }
    if (count == static_cast<int>(buffer.size()))
        buffer.resize(grown(count));
    buffer[count] = inst;
    buffer[count].next = count + 1;
    int at = count++;
    if (op == gr::Label || op == gr::Line || op == gr::File)
        return;
    // Copies the two operands back into the block's latest call, so this must precede close_block,
    // which forgets that call.
    if (op == gr::Bqq && last_call >= 0) {
        buffer[last_call].x1 = static_cast<int>(inst.opnd[0]);
        buffer[last_call].x2 = static_cast<int>(inst.opnd[1]);
    }
    if (yIsCbr(op) || op == gr::Jmp || op == gr::Bqq || op == gr::Become || op == gr::Ibecome) {
        close_block();
        state = NoBlock;
        return;
    }
    if (yIsCall(op))
        last_call = at;
    state = Open;
}

void drop(int slot)
{
    for (int i = slot; i < 2; ++i)
        window[i] = window[i + 1];
    window[2] = yInst{};
    --filled;
}

// Each step with a filled window removes exactly one instruction, which lets the flush loop end. A
// jump to the label right after it disappears, as does a return directly after a return.
void window_step()
{
    yInst &a = window[0], &b = window[1], &c = window[2];
    if (a.op == gr::Jmp && b.op == gr::Label && a.opnd[0] == b.opnd[0]) {
        drop(0);
    } else if (yIsCbr(a.op) && b.op == gr::Jmp && c.op == gr::Label && a.opnd[2] == c.opnd[0]) {
        // Branch to L1, jump to L2, label L1 becomes the reversed branch to L2 followed by label
        // L1.
        a.op = yReverseCbr(a.op);
        a.opnd[2] = b.opnd[0];
        drop(1);
    } else if (is_return(a.op) && is_return(b.op)) {
        drop(1);
    } else if (filled > 0) {
        commit(a);
        drop(0);
    }
}
}  // namespace

yRoutine &yCurRtn() { return yRtn.back(); }

bool yIsCbr(unsigned op) { return op >= gr::Cbreqi && op <= gr::Cbrltuic; }
bool yIsCall(unsigned op) { return (op >= gr::Call && op <= gr::Callx) || (op >= gr::Icall && op <= gr::Icallx); }

unsigned yReverseCbr(unsigned op)
{
    using namespace gr;
    // Floating-point orderings pair with a negated form: with a NaN operand both "greater or
    // equal" and "less" are false, so one cannot reverse the other.
    static const unsigned pairs[][2] = {
        {Cbreqi, Cbrnei}, {Cbreqic, Cbrneic}, {Cbreql, Cbrnel}, {Cbreqf, Cbrnef}, {Cbreqd, Cbrned},
        {Cbreqx, Cbrnex}, {Cbrgei, Cbrlti}, {Cbrgeic, Cbrltic}, {Cbrgel, Cbrltl}, {Cbrgti, Cbrlei},
        {Cbrgtic, Cbrleic}, {Cbrgtl, Cbrlel}, {Cbrgef, Cbrngef}, {Cbrged, Cbrnged}, {Cbrgex, Cbrngex},
        {Cbrgtf, Cbrngtf}, {Cbrgtd, Cbrngtd}, {Cbrgtx, Cbrngtx}, {Cbrlef, Cbrnlef}, {Cbrled, Cbrnled},
        {Cbrlex, Cbrnlex}, {Cbrltf, Cbrnltf}, {Cbrltd, Cbrnltd}, {Cbrltx, Cbrnltx}, {Cbrgeul, Cbrltul},
        {Cbrgtul, Cbrleul}, {Cbrgeui, Cbrltui}, {Cbrgeuic, Cbrltuic}, {Cbrgtui, Cbrleui},
        {Cbrgtuic, Cbrleuic},
    };
    for (const auto &p : pairs) {
        if (p[0] == op)
            return p[1];
        if (p[1] == op)
            return p[0];
    }
    yFatal("Assertion failed at line %d of %s", __LINE__, "grist");
}

int yDefineLabel(int sym)
{
    ySymbol &s = ySym.at(sym);
    // Repeated calls for one symbol return the same index; its block stays -1 until the label is
    // committed.
    if (s.kind == SymLabel)
        return s.index;
    if (s.kind != SymNone)
        yFatal("Bad redefinition of %s in yDefineLabel()", ysymbol_name(sym));
    s.kind = SymLabel;
    s.index = static_cast<int>(yLab.size());
    yLab.push_back({sym, -1});
    return s.index;
}

const char *yLabelName(int label) { return ysymbol_name(yLab.at(label).symbol); }

void ySetEntryRoutine(int entry, int routine)
{
    if (entry >= static_cast<int>(entry_routines.size()))
        entry_routines.resize(entry + 1, -1);
    entry_routines[entry] = routine;
}

int yEntryRoutine(int entry)
{
    return entry < static_cast<int>(entry_routines.size()) ? entry_routines[entry] : -1;
}

int yEmit(unsigned op, int a, int b, int c)
{
    if (filled == 3)
        window_step();
    yInst &slot = window[filled++];
    slot = yInst{};
    slot.op = op;
    int result = -1;
    if (yOptab[op][1]) {
        // A forced result serves one result-producing instruction only; operations without a
        // result leave it pending.
        result = yForcedEmitResult != -1 ? yForcedEmitResult : yNextRnbr++;
        yForcedEmitResult = -1;
        slot.opnd[0] = static_cast<std::uint32_t>(result);
        slot.opnd[1] = static_cast<std::uint32_t>(a);
        slot.opnd[2] = static_cast<std::uint32_t>(b);
    } else {
        slot.opnd[0] = static_cast<std::uint32_t>(a);
        slot.opnd[1] = static_cast<std::uint32_t>(b);
        slot.opnd[2] = static_cast<std::uint32_t>(c);
    }
    slot.x1 = yX1;
    slot.x2 = yX2;
    yX1 = yX2 = -1;
    return result;
}

// Counts the set bits and leaves the position just above the highest one in yOnesWidth, so 10
// gives 2 and a width of 4.
int yOnes(std::uint32_t v)
{
    int ones = 0;
    yOnesWidth = 0;
    for (; v; v >>= 1, ++yOnesWidth)
        ones += v & 1;
    return ones;
}

namespace {
// Replaces multiplication with shifts and additions or subtractions when either sequence is short
// enough. Multiplying by 1 emits nothing and returns x itself, so the result is not necessarily a
// new register.
int multiply(int x, int c)
{
    if (c == 0)
        return yEmit(gr::Ei, 0);
    // Excluding this value keeps the magnitude within 31 bits, and so the shift counts below 32.
    if (c == INT32_MIN)
        return yEmit(gr::Mulic, x, c);
    std::uint32_t m = c < 0 ? 0u - static_cast<std::uint32_t>(c) : static_cast<std::uint32_t>(c);
    int b1 = yOnes(m);
    // Must be read before the next yOnes call overwrites it.
    int w = yOnesWidth;
    std::uint32_t k = static_cast<std::uint32_t>((std::uint64_t{1} << w) - m);
    int b2 = yOnes(k);
    // Both figures count instructions, apart from a negation, with no shift needed for bit 0. For
    // 7, adding costs 4 and subtracting from 8 costs 2; for 10 they cost 3 and 5.
    int adding = 2 * b1 - 1 - static_cast<int>(m & 1);
    int subtracting = 2 * b2 - static_cast<int>(k & 1) + 1;
    if (adding >= 12 && subtracting >= 12)
        return yEmit(gr::Mulic, x, c);
    int t = c < 0 ? yEmit(gr::Negi, x) : x;
    int r;
    if (adding <= subtracting) {
        int s = 0;
        while (!(m >> s & 1))
            ++s;
        r = s > 0 ? yEmit(gr::Shlic, t, s) : t;
        for (int p = s + 1; p < 32; ++p)
            if (m >> p & 1)
                r = yEmit(gr::Addi, r, yEmit(gr::Shlic, t, p));
    } else {
        // Uses m = 2^w - k: 7 becomes a shift by 3 minus t.
        r = yEmit(gr::Shlic, t, w);
        if (k & 1)
            r = yEmit(gr::Subi, r, t);
        for (int p = 1; p < 32; ++p)
            if (k >> p & 1)
                r = yEmit(gr::Subi, r, yEmit(gr::Shlic, t, p));
    }
    return r;
}
}  // namespace

int yEmitIc(unsigned op, int reg, int constant)
{
    // Relies on each constant form's opcode directly following its register form.
    if (op + 1 == gr::Mulic)
        return multiply(reg, constant);
    return yEmit(op + 1, reg, constant);
}

void yFlushGrist()
{
    while (filled > 0)
        window_step();
    if (state != NoBlock) {
        close_block();
        state = NoBlock;
    }
    auto &blocks = yCurRtn().blocks;
    if (blocks.empty())
        return;
    // The walk below stops at -1, so this must come first; close_block left the last link pointing
    // past the end.
    blocks.back().next = -1;
    int prev = -1;
    for (int b = 0; b != -1; prev = b, b = blocks[b].next) {
        yBlk &blk = blocks[b];
        blk.prev = prev;
        int before = -1;
        for (int i = blk.first; i != -1; before = i, i = blk.insts[i].next)
            blk.insts[i].prev = before;
        blk.last = before;
    }
}

void yRefreshGrist()
{
    yRtn.clear();
    yLab.clear();
    entry_routines.clear();
    state = NoBlock;
    buffer.clear();
    count = 0;
    last_call = -1;
    filled = 0;
}
