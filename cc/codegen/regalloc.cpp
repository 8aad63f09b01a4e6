// Register allocation: every virtual integer register of a routine's icode gets a machine
// register. Live intervals over the instruction order are allocated when the walk reaches their
// ends, each taking the lowest register free over the whole interval; fixed-register needs are
// met by moves around the instructions, and shortages by splitting an interval with a spill to
// the frame.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

#include "grist.h"
#include "icode.h"
#include "options.h"
#include "regalloc.h"
#include "scratch.h"
#include "temps.h"
#include "ysupport.h"

namespace {
constexpr std::uint32_t EAX = yRegBit(R_EAX), EDX = yRegBit(R_EDX), ECX = yRegBit(R_ECX);
constexpr std::uint32_t BYTE_REGS = 0xf0000000;  // eax, edx, ecx, ebx
constexpr std::uint32_t ANY = ~0u;

struct Pos {
    int block = -1, inst = -1;
    bool operator==(const Pos &o) const { return block == o.block && inst == o.inst; }
    bool operator!=(const Pos &o) const { return !(*this == o); }
};

// A place of an instruction: 0 its register, 1 the operand's index, 2 the operand's base.
struct Where {
    Pos at;
    int place = 0;
};

struct Interval {
    int reg;
    std::uint32_t erm = 0;   // the one register the value wants, or 0
    std::uint32_t busy = 0;  // the registers wanted by the intervals live where this one began
    std::uint32_t type;
    Where begin, end;
};

// An occurrence of the register being allocated, with the registers free there.
struct Node {
    Where at;
    bool def;
    std::uint32_t free;
};

// Positions come from the blocks' own chains.
IcodeInst &at(const Pos &p) { return yIcode[p.block][p.inst]; }

// The position after P in program order, across blocks; block -1 at the end of the routine.
Pos following(const Pos &p)
{
    int next = at(p).next;
    if (next != -1)
        return {p.block, next};
    const auto &blocks = yCurRtn().blocks;
    for (int b = blocks[p.block].next; b != -1; b = blocks[b].next)
        if (blocks[b].first != -1)
            return {b, blocks[b].first};
    return {};
}

Pos first_position()
{
    const auto &blocks = yCurRtn().blocks;
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next)
        if (blocks[b].first != -1 && static_cast<std::size_t>(b) < yIcode.size())
            return {b, blocks[b].first};
    return {};
}

bool is_division(std::uint32_t op) { return op == ic::divi || op == ic::remi || op == ic::Udivi || op == ic::Uremi; }
bool is_shift(std::uint32_t op) { return op >= ic::shli && op <= ic::srll; }
bool is_set(std::uint32_t op) { return op >= ic::ra && op <= ic::rne; }
bool is_byte_store(std::uint32_t op) { return op == ic::Stb || op == ic::Sth; }
bool is_extension(std::uint32_t op)
{
    return op == ic::sextb || op == ic::Zextb || op == ic::sexth || op == ic::Zexth;
}
// Every call clobbers eax, edx and ecx, whatever it returns.
bool is_call(std::uint32_t op)
{
    return op == ic::call || op == ic::calls || op == ic::callluns || op == ic::icall || op == ic::icalls ||
           op == ic::calli || op == ic::calll || op == ic::icalli;
}
bool is_float_compare(std::uint32_t op) { return op >= ic::Cmpf && op <= ic::Cmpux; }
bool is_return(std::uint32_t op) { return op >= ic::ret && op <= ic::rets; }
// Whether control never reaches the instruction after one of OP.
bool transfers(std::uint32_t op) { return is_return(op) || op == ic::ijmp || op == ic::Tjmp || op == ic::jmp; }

// The order the places of IN are visited in: a byte store's value first, so that it is allocated
// before the address registers of the same store.
const int *visit_order(const IcodeInst &in)
{
    static const int normal[3] = {2, 1, 0}, store[3] = {0, 2, 1};
    return is_byte_store(in.op) ? store : normal;
}
int visit_rank(const IcodeInst &in, int place)
{
    const int *order = visit_order(in);
    return order[0] == place ? 0 : order[1] == place ? 1 : 2;
}

bool begins_at(const IcodeInst &in, int place) { return in.marks & (8u << place); }
bool ends_at(const IcodeInst &in, int place) { return in.marks & (1u << place); }

// Whether OP writes its register without reading it.
bool overwrites(std::uint32_t op)
{
    switch (op) {
    case ic::movi: case ic::movl: case ic::Ldi: case ic::Ldl: case ic::Ldb: case ic::Ldh: case ic::Lea:
    case ic::sextb: case ic::sexth: case ic::Zextb: case ic::Zexth: case ic::Eca: case ic::Ecd: case ic::Gotx:
    case ic::Ldie: case ic::Ldiv: case ic::calli: case ic::calll: case ic::icalli:
        return true;
    default:
        return false;
    }
}

bool defines(const IcodeInst &in, int place) { return place == 0 && yIoptab[in.op].result != IT_NONE; }
bool floating(std::uint32_t t) { return t == IT_D || t == IT_F || t == IT_X; }
bool integer_machine(int r) { return r >= R_EAX && r < R_ST0; }

// The registers that can hold the value at PLACE of IN.
std::uint32_t need_at(const IcodeInst &in, int place)
{
    if (place == 0 && is_division(in.op))
        return EAX;
    if (place == 2 && is_shift(in.op))
        return ECX;
    if (place == 0 && (is_set(in.op) || is_byte_store(in.op)))
        return BYTE_REGS;
    // an extension from a register reads its byte or word name
    if (place == 2 && is_extension(in.op) && in.opnd.tag == T_REG && !in.opnd.mem)
        return BYTE_REGS;
    return ANY;
}

// The requirement PLACE of IN adds to an interval that already wants HELD.
std::uint32_t requirement(const IcodeInst &in, int place, std::uint32_t held)
{
    std::uint32_t need = need_at(in, place);
    if (need == ANY || (held & need))
        return 0;
    if (need == BYTE_REGS)
        return is_set(in.op) ? ECX : EAX;
    return need;
}

// The lowest-numbered register of MASK (register 0 is the top bit), -1 for none.
int lowest(std::uint32_t mask) { return mask ? __builtin_clz(mask) : -1; }

int count_registers(std::uint32_t mask) { return static_cast<int>(std::bitset<32>(mask & 0xff000000).count()); }

std::uint32_t unit_mask(int r, std::uint32_t type)
{
    if (type != IT_L)
        return yRegBit(r);
    if (r % 2 != 0)
        yRAAssert(1375);
    return yRegBit(r) | yRegBit(r + 1);
}

long long key(const Where &w)
{
    return (static_cast<long long>(w.at.block) << 34) | (static_cast<long long>(w.at.inst) << 2) | w.place;
}

// The intervals of the routine: a register's interval ends where its type changes or a
// definition follows a use; a machine register other than ebp and ebx has one at every
// occurrence. Sets the begin and end marks; BEGINS maps a begin place to its interval,
// sorted by the place's key.
struct Last {
    Where at;
    int state = 0;  // 0 not seen, 1 last a definition, 2 last a use
    int interval = -1;
};
using Begins = std::vector<std::pair<long long, int>>;

void build_intervals(std::vector<Interval> &intervals, Begins &begins)
{
    Scratch<Last> last_store;
    std::vector<Last> &last = *last_store;
    auto close = [&](Last &l) {
        intervals[l.interval].end = l.at;
        at(l.at.at).marks |= 1u << l.at.place;
    };
    for (Pos p = first_position(); p.block != -1; p = following(p)) {
        IcodeInst &in = at(p);
        in.marks = 0;  // only positions already visited get marks below
        const int *order = visit_order(in);
        for (int k = 0; k < 3; ++k) {
            int place = order[k];
            int r = iGetRegister(in, place);
            if (r == R_NONE || (r >= R_ST0 && r < R_VIRT))
                continue;
            std::uint32_t t = iPlaceType(in, place);
            bool def = defines(in, place);
            if (static_cast<std::size_t>(r) >= last.size())
                last.resize(r + 1);
            Last &l = last[r];
            bool extend = false;
            if (l.state == 0) {
                if (!def && r >= R_VIRT)
                    yRAAssert(890);
            } else if (intervals[l.interval].type != t || (l.state == 2 && def)) {
                close(l);
            } else if (r >= R_VIRT || r == R_EBP || r == R_EBX) {
                extend = true;
            } else {
                close(l);
            }
            if (extend) {
                Interval &iv = intervals[l.interval];
                iv.erm |= requirement(in, place, iv.erm);
            } else {
                Where here{p, place};
                intervals.push_back({r, requirement(in, place, 0), 0, t, here, here});
                l.interval = static_cast<int>(intervals.size()) - 1;
                begins.emplace_back(key(here), l.interval);
                in.marks |= 8u << place;
            }
            l.at = {p, place};
            l.state = def ? 1 : 2;
        }
    }
    for (Last &l : last)
        if (l.state != 0)
            close(l);
    std::sort(begins.begin(), begins.end());
}

// iRegImage that lasts beyond the next call.
std::string image(int r) { return iRegImage(r); }

void trace(const std::vector<Interval> &intervals)
{
    int n = 0;
    for (const Interval &iv : intervals) {
        std::fprintf(stderr, "%d. [%s] B: %d, %d, %d\t", n++, iRegImage(iv.reg), iv.begin.at.block,
                     iv.begin.at.inst, iv.begin.place);
        std::fprintf(stderr, "E: %d, %d, %d\t", iv.end.at.block, iv.end.at.inst, iv.end.place);
        std::fprintf(stderr, "erm: %8x (%s)\n", iv.erm, iv.erm ? iRegImage(lowest(iv.erm)) : "");
    }
}

std::vector<std::int32_t> spill_slots;  // by register, 0 until made

Opnd spill_slot(int r)
{
    if (static_cast<std::size_t>(r) >= spill_slots.size())
        spill_slots.resize(r + 1, 0);
    if (spill_slots[r] == 0)
        spill_slots[r] = yInventAutoDatum(8, 3);
    return iFillOpnd(1, T_BASED, R_EBP, -1, spill_slots[r]);
}

void mark_used(std::uint32_t mask)
{
    for (int r = 0; r < R_ST0; ++r)
        if (mask & yRegBit(r))
            yUsedRegs[r] = true;
}

int insert_before(const Pos &p, std::uint32_t op, int reg, const Opnd &o, std::uint8_t marks)
{
    int n = iInsertBefore(p.block, p.inst, op, reg, o);
    yIcode[p.block][n].marks = marks;
    return n;
}
int insert_after(const Pos &p, std::uint32_t op, int reg, const Opnd &o, std::uint8_t marks)
{
    int n = iInsertAfter(p.block, p.inst, op, reg, o);
    yIcode[p.block][n].marks = marks;
    return n;
}

// The registers IN names at places other than PLACE.
std::uint32_t named_elsewhere(const IcodeInst &in, int place)
{
    std::uint32_t named = 0;
    for (int other : {0, 1, 2}) {
        int r = iGetRegister(in, other);
        if (other != place && integer_machine(r))
            named |= yRegBit(r) | (iPlaceType(in, other) == IT_L ? yRegBit(r + 1) : 0);
    }
    return named;
}

// The register an occurrence whose registers NEED c does not meet is put in: the interval's
// required register, or for a byte need the first byte register the instruction leaves alone,
// a free one when there is one.
int needed_register(const Node &o, std::uint32_t need, std::uint32_t erm)
{
    if (need != BYTE_REGS)
        return lowest(need);
    std::uint32_t usable = BYTE_REGS & ~named_elsewhere(at(o.at.at), o.at.place);
    if (erm & usable)
        return lowest(erm & usable);
    return lowest((usable & o.free) ? usable & o.free : usable);
}

void allocate(const Interval &iv, std::uint32_t avail);

// The value lives in C, except at the occurrences whose instruction needs another register:
// there that register is used, with moves between it and C, and its own contents saved around
// the instruction when it is not free there.
void shatter1(const Interval &iv, const std::vector<Node> &nodes, int c)
{
    if (yDEVTRACE)
        std::fprintf(stderr, "Doing shatter1: %s to %s\n", image(c).c_str(), image(lowest(iv.erm)).c_str());
    for (const Node &o : nodes) {
        const Pos &p = o.at.at;
        std::uint32_t op = at(p).op, need = need_at(at(p), o.at.place);
        if (need & yRegBit(c)) {
            InsertRegister(at(p), o.at.place, c);
            continue;
        }
        int q = needed_register(o, need, iv.erm);
        InsertRegister(at(p), o.at.place, q);
        mark_used(yRegBit(q));
        bool save = !(o.free & yRegBit(q));
        if (save)
            insert_before(p, ic::Sti, q, spill_slot(q), 1);
        if (!o.def || is_division(op) || is_shift(op))
            insert_before(p, ic::movi, q, iRegOpnd(c), 12);
        Pos after = p;
        if (o.def)
            after.inst = insert_after(p, ic::movi, c, iRegOpnd(q), 12);
        if (save)
            insert_after(after, ic::Ldi, q, spill_slot(q), 8);
    }
}

bool adjacent(const Node &a, const Node &b) { return a.at.at == b.at.at || following(a.at.at) == b.at.at; }

// The machine registers live just after FROM, as far as the walk has allocated (up to TO): those
// whose first occurrence after FROM does not begin their value.
std::uint32_t live_after(const Pos &from, const Pos &to)
{
    std::uint32_t seen = 0, live = 0;
    for (Pos p = from; p != to;) {
        p = following(p);
        if (p.block == -1)
            break;
        const IcodeInst &in = at(p);
        const int *order = visit_order(in);
        for (int k = 0; k < 3; ++k) {
            int place = order[k], r = iGetRegister(in, place);
            if (!integer_machine(r))
                continue;
            std::uint32_t unit = unit_mask(r, iPlaceType(in, place) == IT_L ? IT_L : IT_I) & ~seen;
            seen |= unit;
            if (!begins_at(in, place))
                live |= unit;
        }
    }
    return live;
}

// Whether paths may join strictly between FROM and TO: a label or the start of a block.
bool joins_between(const Pos &from, const Pos &to)
{
    for (Pos prev = from, p = following(from); p.block != -1 && p != to; prev = p, p = following(p))
        if (at(p).op == ic::Label || p.block != prev.block)
            return true;
    return false;
}

// Cuts the interval between two of its occurrences, the latest two that are not neighbours: a
// store into the register's spill slot after the earlier ends the first part, a load from it
// before the later begins the second. When paths join between the two, the earlier occurrence
// may be the definition on one branch only: every earlier definition stores too. The first part
// ends before the walk: the registers of the values allocated since and live across its end are
// not its to take.
void shatter2(const Interval &iv, const std::vector<Node> &nodes, std::uint32_t avail)
{
    std::size_t k = nodes.size();
    while (k >= 2 && adjacent(nodes[k - 2], nodes[k - 1]))
        --k;
    if (k < 2)
        yRAAssert(nodes.empty() ? 1951 : 1615);
    if (yDEVTRACE)
        std::fprintf(stderr, "Doing shatter2: %s\n", iRegImage(iv.reg));
    if (iv.type != IT_I && iv.type != IT_L)
        yRAAssert(1984);
    const Where &earlier = nodes[k - 2].at, &later = nodes[k - 1].at;
    bool wide = iv.type == IT_L;
    Opnd slot = spill_slot(iv.reg);
    Interval first = iv, second = iv;
    first.end = earlier;
    std::uint32_t store = wide ? ic::Stl : ic::Sti;
    if (joins_between(earlier.at, later.at))
        for (std::size_t i = 0; i + 2 < k; ++i)
            if (nodes[i].def)
                insert_after(nodes[i].at.at, store, iv.reg, slot, 0);
    if (transfers(at(earlier.at).op))  // stored before a jump that reads it
        insert_before(earlier.at, store, iv.reg, slot, 1);
    else
        first.end = {{earlier.at.block, insert_after(earlier.at, store, iv.reg, slot, 1)}, 0};
    second.begin = {{later.at.block, insert_before(later.at, wide ? ic::Ldl : ic::Ldi, iv.reg, slot, 8)}, 0};
    allocate(first, avail & ~live_after(first.end.at, iv.end.at));
    allocate(second, avail);
}

// Rewrites every register named in the instructions FIRST..LAST from FROM to TO.
void rename(const Pos &first, const Pos &last, int from, int to)
{
    for (Pos p = first;; p = following(p)) {
        IcodeInst &in = at(p);
        for (int place : {0, 1, 2})
            if (iGetRegister(in, place) == from)
                InsertRegister(in, place, to);
        if (p == last)
            return;
    }
}

// Whether the contents of PARTNER can move to another register over FIRST..LAST: it is named
// only as a plain 32-bit value, and nothing there uses it implicitly.
bool movable(const Pos &first, const Pos &last, int partner)
{
    for (Pos p = first;; p = following(p)) {
        const IcodeInst &in = at(p);
        if (is_call(in.op) || is_division(in.op) || is_float_compare(in.op) || is_return(in.op))
            return false;
        for (int place : {0, 1, 2})
            if (iGetRegister(in, place) == partner &&
                (need_at(in, place) != ANY || iPlaceType(in, place) == IT_L || (place == 2 && is_shift(in.op))))
                return false;
        if (p == last)
            return true;
    }
}

// A 64-bit value when no pair is free but the single registers of FREE are: the pair holding
// the first of them takes the value, and the second keeps the contents of that pair's other
// register. False when the move is not possible.
bool shatter3(const Interval &iv, const std::vector<Node> &nodes, std::uint32_t free)
{
    int a = lowest(free), b = lowest(free & ~yRegBit(a));
    if (b == -1)
        return false;
    if (yPic && a == R_ECX)
        std::swap(a, b);
    int pair = a & ~1, partner = pair == a ? a + 1 : pair;
    if (partner == R_EBP || partner == R_ESP || (yRegBit(partner) & yWithheldRegs))
        return false;
    const Pos &first = iv.begin.at, &last = iv.end.at;
    if (!movable(first, last, partner))
        return false;
    if (yDEVTRACE)
        std::fprintf(stderr, "Doing shatter3: %s in %s, %s in %s\n", image(iv.reg).c_str(), image(pair).c_str(),
                     image(partner).c_str(), image(b).c_str());
    rename(first, last, partner, b);
    insert_before(first, ic::movi, b, iRegOpnd(partner), 12);
    if (!transfers(at(last).op))
        insert_after(last, ic::movi, partner, iRegOpnd(b), 12);
    for (const Node &o : nodes)
        InsertRegister(at(o.at.at), o.at.place, pair);
    mark_used(unit_mask(pair, IT_L) | yRegBit(b));
    return true;
}

// Allocates IV, whose end the walk has reached, from AVAIL.
void allocate(const Interval &iv, std::uint32_t avail)
{
    if (floating(iv.type))
        return;
    if (iv.type != IT_I && iv.type != IT_L)
        yFatal("Unexpected opnd signature %d in allocate() in intel3.c", iv.type);
    if (iv.reg < R_VIRT)
        yRAAssert(1105);
    const int w = iv.type == IT_L ? 2 : 1;
    std::uint32_t set = avail, free = avail;
    int n = count_registers(set), demand = 0;
    auto remove = [&](std::uint32_t m) {
        n -= count_registers(set & m);
        set &= ~m;
    };
    Scratch<Node> node_store;
    Scratch<int> seen_store;
    std::vector<Node> &nodes = *node_store;
    std::vector<int> &seen = *seen_store;
    for (Pos p = iv.begin.at;; p = following(p)) {
        if (p.block == -1)
            yRAAssert(1615);
        IcodeInst &in = at(p);
        bool first = p == iv.begin.at, last = p == iv.end.at;
        if (is_division(in.op))
            remove(EAX | EDX);
        if (is_float_compare(in.op))
            remove(EAX);
        if (is_call(in.op) && !last)
            remove(EAX | EDX | ECX);
        bool examine = first || yIoptab[in.op].places == 3;
        const int *order = visit_order(in);
        for (int k = 0; k < 3; ++k) {
            int place = order[k];
            int r = iGetRegister(in, place);
            if (r == R_NONE)
                continue;
            int rank = visit_rank(in, place);
            bool before_begin = first && rank < visit_rank(in, iv.begin.place);
            bool after_end = last && rank > visit_rank(in, iv.end.place);
            if (first && rank > visit_rank(in, iv.begin.place) && yIoptab[in.op].result != IT_L)
                continue;
            std::uint32_t t = iPlaceType(in, place);
            if (r == iv.reg && !before_begin && !after_end) {
                if (t != iv.type)
                    yRAAssert(1535);
                nodes.push_back({{p, place}, defines(in, place), free});
                if (n < w + demand && nodes.size() >= 2 && !adjacent(nodes[nodes.size() - 2], nodes.back()))
                    return shatter2(iv, nodes, avail);
                continue;
            }
            if (!examine)
                continue;
            if (integer_machine(r)) {
                std::uint32_t unit = unit_mask(r, t == IT_L ? IT_L : IT_I);
                remove(unit);
                if (begins_at(in, place) && !ends_at(in, place)) {
                    free &= ~unit;
                } else {
                    // A register read here was live over the occurrences so far.
                    if ((free & unit) && !(place == 0 && overwrites(in.op)))
                        for (Node &o : nodes)
                            o.free &= ~unit;
                    free &= ~unit;
                    if (ends_at(in, place))
                        free |= unit & avail;
                }
            } else if (r >= R_VIRT && r != iv.reg && !floating(t) &&
                       std::find(seen.begin(), seen.end(), r) == seen.end()) {
                seen.push_back(r);
                demand += t == IT_L ? 2 : 1;
            }
        }
        if (last)
            break;
    }
    // The lowest free register or pair; the required one when it is free, else one that every
    // occurrence can use.
    std::uint32_t fits = ANY;
    for (const Node &o : nodes)
        fits &= need_at(at(o.at.at), o.at.place);
    int candidate = -1, suited = -1;
    for (int r = 0; r <= 8 - w; r += w) {
        std::uint32_t unit = unit_mask(r, iv.type);
        if ((set & unit) != unit)
            continue;
        if (candidate == -1)
            candidate = r;
        if (suited == -1 && (fits & yRegBit(r)))
            suited = r;
    }
    int c = (iv.erm & set) ? lowest(iv.erm & set) : suited != -1 ? suited : candidate;
    if (c == -1) {
        if (w == 2 && shatter3(iv, nodes, set))
            return;
        return shatter2(iv, nodes, avail);
    }
    mark_used(unit_mask(c, iv.type));
    if (!(fits & yRegBit(c)))
        return shatter1(iv, nodes, c);
    for (const Node &o : nodes)
        InsertRegister(at(o.at.at), o.at.place, c);
}
}  // namespace

void yRegisterAllocation()
{
    yRoutine &rtn = yCurRtn();
    yRANewRoutine();
    spill_slots.clear();
    Scratch<Interval> interval_store;
    Scratch<std::pair<long long, int>> begin_store;
    std::vector<Interval> &intervals = *interval_store;
    Begins &begins = *begin_store;
    build_intervals(intervals, begins);
    if (yDEVTRACE)
        trace(intervals);
    if (yPic && (rtn.regvar_mask & yRegBit(R_EBX)))
        yRAAssert(2143);
    const std::uint32_t base = yIntRegs & ~yWithheldRegs & ~rtn.regvar_mask;
    mark_used(rtn.regvar_mask);
    // Registers wanted by the live intervals, with the number of intervals wanting each, and
    // the mask of those wanted at all.
    int wanted[R_ST0] = {};
    std::uint32_t wanted_mask = 0;
    auto want = [&](std::uint32_t erm, int by) {
        int r = lowest(erm);
        if (r < 0 || r >= R_ST0)
            return;
        wanted[r] += by;
        if (wanted[r])
            wanted_mask |= yRegBit(r);
        else
            wanted_mask &= ~yRegBit(r);
    };
    Scratch<int> current_store;
    std::vector<int> &current = *current_store;
    current.assign(static_cast<std::size_t>(std::max(rtn.registers, static_cast<int>(R_VIRT))), -1);
    for (Pos p = first_position(); p.block != -1; p = following(p)) {
        const IcodeInst *in = &at(p);  // fetched again after an allocation, which may insert code
        const int *order = visit_order(*in);
        for (int k = 0; k < 3; ++k) {
            int place = order[k];
            int r = iGetRegister(*in, place);
            if (r < R_VIRT)
                continue;
            if (static_cast<std::size_t>(r) >= current.size())
                current.resize(r + 1, -1);
            if (begins_at(*in, place)) {
                const long long k = key({p, place});
                auto it = std::lower_bound(begins.begin(), begins.end(), std::make_pair(k, 0));
                if (it == begins.end() || it->first != k)
                    yRAAssert(2101);
                current[r] = it->second;
                Interval &iv = intervals[it->second];
                iv.busy = wanted_mask;
                want(iv.erm, 1);
            }
            if (ends_at(*in, place) && current[r] != -1) {
                const Interval &iv = intervals[current[r]];
                want(iv.erm, -1);
                allocate(iv, base & ~(wanted_mask | iv.busy));
                in = &at(p);
            }
        }
    }
    if (yDEVTRACE) {
        std::fputs("After register allocation:\n", stderr);
        yDumpBlks();
    }
}
