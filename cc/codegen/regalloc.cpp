// Register allocation: every virtual integer register of a routine's icode gets a machine
// register, from live intervals allocated at their ends; fixed-register needs are met by moves
// around the instructions, and shortages by splitting an interval with a spill to the frame.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "grist.h"
#include "icode.h"
#include "regalloc.h"
#include "temps.h"
#include "ysupport.h"

namespace {
struct Pos {
    int block = -1, inst = -1;
    bool operator==(const Pos &o) const { return block == o.block && inst == o.inst; }
};

struct Occurrence {
    Pos at;
    int place;
    bool def;
};

// What an occurrence needs: none, one register, or any byte register with a preference.
enum Need { NoNeed, NeedEax, NeedEcx, NeedByte };

struct Interval {
    int reg;
    std::uint32_t type;
    std::vector<Occurrence> occ;  // in program order
    Need need = NoNeed;
};

IcodeInst &at(const Pos &p) { return yIcode.at(p.block).at(p.inst); }

// The position after P in program order, across blocks; block -1 at the end of the routine.
Pos following(const Pos &p)
{
    const auto &blocks = yCurRtn().blocks;
    int next = at(p).next;
    if (next != -1)
        return {p.block, next};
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
bool is_call(std::uint32_t op)
{
    return op == ic::call || op == ic::calls || op == ic::callluns || op == ic::icall || op == ic::icalls ||
           op == ic::calli || op == ic::calll || op == ic::icalli;
}
bool is_float_compare(std::uint32_t op) { return op >= ic::Cmpf && op <= ic::Cmpux; }

Need need_at(const IcodeInst &in, int place)
{
    if (place == 0 && is_division(in.op))
        return NeedEax;
    if (place == 2 && is_shift(in.op))
        return NeedEcx;
    if (place == 0 && (is_set(in.op) || is_byte_store(in.op)))
        return NeedByte;
    return NoNeed;
}

bool defines(const IcodeInst &in, int place) { return place == 0 && yIoptab[in.op].result != IT_NONE; }

bool integer_type(std::uint32_t t) { return t == IT_I || t == IT_L; }

// The intervals of the routine, each register's split where its type changes or a definition
// follows a use.
std::vector<Interval> build_intervals()
{
    std::vector<Interval> intervals;
    std::vector<int> open;  // by register: its current interval, -1 none
    std::vector<int> state; // 0 not seen, 1 last a definition, 2 last a use
    for (Pos p = first_position(); p.block != -1; p = following(p)) {
        IcodeInst &in = at(p);
        in.marks = 0;
        for (int place : {2, 1, 0}) {
            int r = iGetRegister(in, place);
            std::uint32_t t = iPlaceType(in, place);
            if (r < R_VIRT || !integer_type(t))
                continue;
            if (static_cast<std::size_t>(r) >= open.size()) {
                open.resize(r + 1, -1);
                state.resize(r + 1, 0);
            }
            bool def = defines(in, place);
            int &cur = open[r];
            if (cur != -1 && (intervals[cur].type != t || (state[r] == 2 && def)))
                cur = -1;
            if (cur == -1) {
                if (!def)
                    yRAAssert(890);
                intervals.push_back({r, t, {}, NoNeed});
                cur = static_cast<int>(intervals.size()) - 1;
            }
            Interval &iv = intervals[cur];
            iv.occ.push_back({p, place, def});
            Need n = need_at(in, place);
            if (n != NoNeed && iv.need == NoNeed)
                iv.need = n;
            state[r] = def ? 1 : 2;
        }
    }
    return intervals;
}

std::uint32_t unit_mask(int r, std::uint32_t type)
{
    return type == IT_L ? yRegBit(r) | yRegBit(r + 1) : yRegBit(r);
}

// The registers an interval of REG over FIRST..LAST (inclusive) cannot have: every machine
// register named there, those the calls, divisions and floating compares inside destroy, and
// ecx where another value is a shift count.
std::uint32_t taken_over(int reg, const Pos &first, const Pos &last)
{
    std::uint32_t taken = 0;
    for (Pos p = first;; p = following(p)) {
        if (p.block == -1)
            yRAAssert(1615);
        const IcodeInst &in = at(p);
        if (is_division(in.op))
            taken |= yRegBit(R_EAX) | yRegBit(R_EDX);
        if (is_float_compare(in.op))
            taken |= yRegBit(R_EAX);
        if (is_shift(in.op) && in.opnd.tag == T_REG && iGetRegister(in, 2) != reg)
            taken |= yRegBit(R_ECX);
        if (is_call(in.op) && !(p == last))
            taken |= yRegBit(R_EAX) | yRegBit(R_EDX) | yRegBit(R_ECX);
        if (in.op == ic::ret || in.op == ic::rets)
            taken |= yRegBit(R_EAX) | yRegBit(R_EDX);
        for (int place : {2, 1, 0}) {
            int r = iGetRegister(in, place);
            if (r >= 0 && r < R_ST0)
                taken |= unit_mask(r, iPlaceType(in, place) == IT_L ? IT_L : IT_I);
        }
        if (p == last)
            return taken;
    }
}

int choose(std::uint32_t free, std::uint32_t type, Need need)
{
    int step = type == IT_L ? 2 : 1;
    if (type == IT_I) {
        int wanted = need == NeedEax ? R_EAX : need == NeedEcx ? R_ECX : -1;
        if (wanted != -1 && (free & yRegBit(wanted)))
            return wanted;
        if (need == NeedByte)
            for (int r = R_EAX; r <= R_EBX; ++r)
                if (free & yRegBit(r))
                    return r;
    }
    for (int r = 0; r <= 8 - step; r += step)
        if (r != R_EBP && r != R_ESP && (free & unit_mask(r, type)) == unit_mask(r, type))
            return r;
    return -1;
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

void mark_used(int r, std::uint32_t type)
{
    yUsedRegs[r] = true;
    if (type == IT_L)
        yUsedRegs[r + 1] = true;
}

bool meets(int c, Need need)
{
    switch (need) {
    case NeedEax: return c == R_EAX;
    case NeedEcx: return c == R_ECX;
    case NeedByte: return c <= R_EBX;
    default: return true;
    }
}

// The value lives in C except where an instruction needs Q: there Q is used, its own contents
// saved around the instruction, with moves between C and Q.
void shatter1(const Interval &iv, int q, int c)
{
    if (yDEVTRACE)
        std::fprintf(stderr, "Doing shatter1: %s to %s\n", iRegImage(c), iRegImage(q));
    for (const Occurrence &o : iv.occ) {
        IcodeInst &in = at(o.at);
        if (need_at(in, o.place) == NoNeed) {
            InsertRegister(in, o.place, c);
            continue;
        }
        InsertRegister(in, o.place, q);
        Opnd saved = spill_slot(q);
        int save = iInsertBefore(o.at.block, o.at.inst, ic::Sti, q, saved);
        yIcode[o.at.block][save].marks = 1;
        bool reads = !o.def || is_division(in.op) || is_shift(in.op);
        if (reads)
            yIcode[o.at.block][iInsertBefore(o.at.block, o.at.inst, ic::movi, q, iRegOpnd(c))].marks = 12;
        int after = o.at.inst;
        if (o.def) {
            after = iInsertAfter(o.at.block, o.at.inst, ic::movi, c, iRegOpnd(q));
            yIcode[o.at.block][after].marks = 12;
        }
        yIcode[o.at.block][iInsertAfter(o.at.block, after, ic::Ldi, q, saved)].marks = 8;
    }
    mark_used(q, IT_I);
}

void allocate(Interval iv);

// Cuts the interval between its two latest occurrences: stored after the earlier one, loaded
// again before the latest.
void shatter2(const Interval &iv)
{
    if (iv.occ.size() < 2)
        yRAAssert(1951);
    if (yDEVTRACE)
        std::fprintf(stderr, "Doing shatter2: %s\n", iRegImage(iv.reg));
    const Occurrence &earlier = iv.occ[iv.occ.size() - 2], &latest = iv.occ.back();
    if (iv.type != IT_I && iv.type != IT_L)
        yRAAssert(1984);
    bool wide = iv.type == IT_L;
    Opnd slot = spill_slot(iv.reg);
    int store = iInsertAfter(earlier.at.block, earlier.at.inst, wide ? ic::Stl : ic::Sti, iv.reg, slot);
    yIcode[earlier.at.block][store].marks = 1;
    int load = iInsertBefore(latest.at.block, latest.at.inst, wide ? ic::Ldl : ic::Ldi, iv.reg, slot);
    yIcode[latest.at.block][load].marks = 8;
    Interval first = iv, second = iv;
    first.occ.pop_back();
    first.occ.push_back({{earlier.at.block, store}, 0, false});
    first.need = NoNeed;
    for (const Occurrence &o : first.occ)
        if (first.need == NoNeed)
            first.need = need_at(at(o.at), o.place);
    second.occ = {{{latest.at.block, load}, 0, true}, latest};
    second.need = need_at(at(latest.at), latest.place);
    allocate(first);
    allocate(second);
}

void allocate(Interval iv)
{
    const Pos &begin = iv.occ.front().at, &end = iv.occ.back().at;
    std::uint32_t free = yIntRegs & ~yWithheldRegs & ~yRegVarMask & ~taken_over(iv.reg, begin, end);
    int c = choose(free, iv.type, iv.need);
    if (c == -1) {
        if (iv.occ.size() < 2 || (iv.occ.size() == 2 && iv.occ[0].at == iv.occ[1].at))
            yRAAssert(1615);
        return shatter2(iv);
    }
    mark_used(c, iv.type);
    int q = iv.need == NeedEax ? R_EAX : iv.need == NeedEcx ? R_ECX : iv.need == NeedByte ? R_EAX : -1;
    if (meets(c, iv.need)) {
        for (const Occurrence &o : iv.occ)
            InsertRegister(at(o.at), o.place, c);
        return;
    }
    shatter1(iv, q, c);
}

void trace(const std::vector<Interval> &intervals)
{
    int n = 0;
    for (const Interval &iv : intervals) {
        const Occurrence &b = iv.occ.front(), &e = iv.occ.back();
        std::uint32_t erm = iv.need == NeedEax ? yRegBit(R_EAX) : iv.need == NoNeed ? 0 : yRegBit(R_ECX);
        std::fprintf(stderr, "%d. [%s] B: %d, %d, %d\t", n++, iRegImage(iv.reg), b.at.block, b.at.inst, b.place);
        std::fprintf(stderr, "E: %d, %d, %d\t", e.at.block, e.at.inst, e.place);
        std::fprintf(stderr, "erm: %8x (%s)\n", erm, erm ? iRegImage(iv.need == NeedEax ? R_EAX : R_ECX) : "");
    }
}
}  // namespace

void yRegisterAllocation()
{
    yRANewRoutine();
    spill_slots.clear();
    std::vector<Interval> intervals = build_intervals();
    if (yDEVTRACE)
        trace(intervals);
    // Allocated in the order their ends come.
    std::vector<std::vector<int>> rank(yIcode.size());
    int n = 0;
    for (Pos p = first_position(); p.block != -1; p = following(p)) {
        auto &r = rank[p.block];
        if (r.size() <= static_cast<std::size_t>(p.inst))
            r.resize(p.inst + 1, 0);
        r[p.inst] = n++;
    }
    auto end_of = [&](const Interval &iv) { return rank[iv.occ.back().at.block][iv.occ.back().at.inst]; };
    std::vector<std::size_t> order(intervals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return end_of(intervals[a]) < end_of(intervals[b]); });
    for (std::size_t i : order)
        allocate(intervals[i]);
    yRegVarMask = 0;
    if (yDEVTRACE) {
        std::fputs("After register allocation:\n", stderr);
        yDumpBlks();
    }
}
