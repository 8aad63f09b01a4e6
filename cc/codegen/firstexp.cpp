// Grist to icode, lazily: a grist result becomes an operand-map entry saying where its value
// can be found, and an instruction is made only when a consumer cannot take that form.
#include "firstexp.h"

#include "expand.h"

#include <algorithm>
#include <cstdio>

#include "asmtext.h"
#include "grist.h"
#include "objmodel.h"
#include "opindex.h"
#include "options.h"
#include "regalloc.h"
#include "secondexp.h"
#include "temps.h"
#include "textbuf.h"
#include "routines.h"
#include "scratch.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

// Translates the grist of the current routine into icode, block by block. yTranslateRoutine runs
// yExpandRoutine, which marks handlers, reverses argument passes, sets up the map and hands
// yTranslateToIcode to yFirstExpansion. For one instruction at a time, translate either records in
// yOpMap where the result can be found or appends icode to xp::out through iGenInst. Before
// iGenInst writes a register, yMapQueryMat turns map entries that still name it into real values.
// The helpers share cur, the map and the scratch counter, so they serve one routine at a time and
// need yMapIni first.
std::vector<Opnd> yOpMap;
// Grist type of the value in the yOpMap entry of the same number. The two vectors are sized
// together in note, yMapIni and yMapFini.
std::vector<std::uint8_t> yTypeMap;
// Next number for a scratch register. yExpandRoutine starts it at the routine's register count, so
// scratch numbers lie above the routine's own.
int yScrRnbr;
// Where the Entry instruction ended up, as a block and an index in its icode; -1 while none has
// been met.
int yEntryBlock = -1, yEntryInst = -1;

namespace {
// Which entries may name a register, so that a register about to get a new value finds the
// entries to materialise without a walk over the whole map. `entry` (the only way to change an
// entry) notes the entries it hands out; a look first links each noted entry under the
// registers its operand names then. A chain is thus a superset of the register's users: an
// entry changed since keeps its old link until the register is looked at, which drops it.
struct User_link {
    int entry, next;
};
std::vector<int> user_chain;  // by register: the first link, -1 for none
// Links refer to each other by index, so growth of this vector does not break a chain. Detached
// links stay in it until reset_users.
std::vector<User_link> user_links;
std::vector<int> noted;               // entries handed out since the last look
std::vector<std::uint8_t> is_noted;  // by entry

// The literal 4 is the tag bit of an index register, as T_REG is that of a base; an operand may
// carry both.
bool names(const Opnd &o, int reg) { return ((o.tag & T_REG) && o.base == reg) || ((o.tag & 4) && o.index == reg); }

// Only what a look can want is linked: entry N under a machine register, or under a virtual
// register above N.
void link_user(int reg, int n)
{
    // Entries are virtual and so numbered above the machine registers. The second test thus also
    // drops R_ST0 and what follows it up to R_VIRT, which yMapQueryMat ignores as well.
    if (reg < 0 || (reg >= R_ST0 && reg <= n))
        return;
    if (static_cast<std::size_t>(reg) >= user_chain.size())
        user_chain.resize(reg + 1, -1);
    user_links.push_back({n, user_chain[reg]});
    user_chain[reg] = static_cast<int>(user_links.size()) - 1;
}

void link_noted()
{
    for (int n : noted) {
        // Cleared here so that the next call of entry for this number notes it afresh.
        is_noted[n] = 0;
        const Opnd &o = yOpMap[n];
        if (o.tag & T_REG)
            link_user(o.base, n);
        // An operand with one register as both base and index needs a single link.
        if ((o.tag & 4) && !((o.tag & T_REG) && o.index == o.base))
            link_user(o.index, n);
    }
    noted.clear();
}

bool has_users(int reg) { return static_cast<std::size_t>(reg) < user_chain.size() && user_chain[reg] != -1; }

// Appends REG's chain to OUT and empties it.
void take_users(int reg, std::vector<int> &out)
{
    if (!has_users(reg))
        return;
    // The entries come out newest first and may be stale or repeated, so the caller has to check
    // and sort them.
    for (int l = user_chain[reg]; l != -1; l = user_links[l].next)
        out.push_back(user_links[l].entry);
    user_chain[reg] = -1;
}

// Grows the map to entry N and notes N; out of line, so that `entry` handing out an entry
// noted already needs no frame.
[[gnu::noinline]] void note(int n)
{
    // Growing can move the map, so a reference obtained from entry may dangle once a higher number
    // is asked for.
    if (static_cast<std::size_t>(n) >= yOpMap.size()) {
        yOpMap.resize(n + 1);
        yTypeMap.resize(n + 1);
        is_noted.resize(n + 1);
    }
    if (!is_noted[n]) {
        is_noted[n] = 1;
        noted.push_back(n);
    }
}

void reset_users(std::size_t entries)
{
    user_chain.clear();
    user_links.clear();
    noted.clear();
    // The length must match the map's, because entry indexes this vector with a number it has
    // checked against yOpMap alone.
    is_noted.assign(entries, 0);
}
}  // namespace

namespace xp {
// Both tables are indexed by grist type. The order is the one that widen in return_value follows:
// positions 5 to 8 are signed byte, unsigned byte, signed halfword and unsigned halfword.
const std::uint32_t load_ops[9] = {ic::Ldi, ic::Ldl, ic::Ldf, ic::Ldd, ic::Ldx, ic::Ldb, ic::Ldb, ic::Ldh, ic::Ldh};
const std::uint32_t iPassOp[9] = {ic::passi, ic::passl, ic::Passf, ic::Passd, ic::Passx,
                                  ic::passi, ic::passi, ic::passi, ic::passi};

std::vector<IcodeInst> out;  // the block being built
// The size the block's record array will be padded to. It follows its own growth rule and is
// independent of the vector's real capacity.
std::size_t out_capacity;
std::vector<std::vector<IcodeInst>> spare_blocks;  // the storage of the last routine's record arrays

bool is_float(int r) { return yTypeMap.at(r) >= G_F && yTypeMap[r] <= G_X; }

// The caller may write through the result, so the entry is noted even if it is merely read; a
// change that was not noted would be missed by yMapQueryMat. The reference lasts until the map
// grows.
Opnd &entry(int r)
{
    if (!is_virtual(r))
        yFatal("OPMAP Assertion");
    if (static_cast<std::size_t>(r) >= yOpMap.size() || !is_noted[r])
        note(r);
    return yOpMap[r];
}

// Where R's value is: its map entry, or the machine register itself.
Opnd view(int r) { return is_virtual(r) ? entry(r) : iRegOpnd(r); }

// Records that R's value sits in its own register, which ends any lazy form. It belongs after the
// instruction that writes R.
void set_reg(int r, std::uint8_t type)
{
    entry(r) = iRegOpnd(r);
    yTypeMap[r] = type;
}

int new_scratch()
{
    int s = yScrRnbr++;
    yRoutine &rtn = yCurRtn();
    // The routine's count follows the counter, so it covers the scratch numbers too.
    rtn.registers = std::max(rtn.registers, yScrRnbr);
    entry(s) = Opnd();
    yTypeMap[s] = G_I;
    return s;
}

// Appends one instruction. When the operation has a result, values that depend on REG's old
// content are saved first. That can append instructions and call this method again, so the size
// and the links are read afterwards. O should be a copy and not a reference into the map, which
// may change meanwhile.
void iGenInst(std::uint32_t op, const Opnd &o, int reg)
{
    if (yIoptab[op].result != IT_NONE)
        yMapQueryMat(reg);
    // Grows by about a quarter plus a few: a capacity of 10 becomes 10 + (15 >> 2) + 5 = 18.
    // yTranslateToIcode puts the unused records on the block's free list.
    if (out.size() == out_capacity)
        out_capacity += ((out_capacity + 5) >> 2) + 5;
    IcodeInst in;
    in.op = op;
    in.reg = reg;
    in.opnd = o;
    // The links are neighbours by index; the two ends are set to -1 when the block is complete.
    in.next = static_cast<int>(out.size()) + 1;
    in.prev = static_cast<int>(out.size()) - 1;
    out.push_back(in);
    if (yDEVTRACE) {
        std::fputs("GenICode: ", stderr);
        yDumpIcodeInst(in);
    }
}

IcodeInst &last_inst() { return out.back(); }

Opnd memory_of_symbol(int sym) { return iFillOpnd(1, T_CONST, sym, 0); }
Opnd label_opnd(int label) { return memory_of_symbol(yLab.at(label).symbol); }
// Marks the symbol as used and hands it back, so the call can stand inside an operand. ySegPlaced
// in finish.cpp relies on this flag to keep a static with a dotted name.
int referenced(int sym)
{
    ySym.at(sym).flags |= SymReferenced;
    return sym;
}
Opnd entry_opnd(int e) { return memory_of_symbol(referenced(yEntrySymbol(e))); }

bool acceptable(const Opnd &o, std::uint32_t mask)
{
    // Memory is judged by A_MEM alone, whatever its tag. Other operands test one bit counted from
    // the top: tag 1 is 0x40000000 and tag 3 is 0x10000000.
    if (o.mem)
        return (mask & A_MEM) != 0;
    return o.tag < 32 && (mask & (0x80000000u >> o.tag)) != 0;
}

std::uint8_t type_of(int r) { return is_virtual(r) ? yTypeMap.at(r) : std::uint8_t{G_I}; }

// The move or load that makes O, of grist type TYPE, the value of DST.
void emit_value(const Opnd &o, std::uint8_t type, int dst)
{
    // There are three ways: a memory operand or a plain number is loaded, a lone register is
    // moved, and any other address, a symbol's included, is computed with Lea.
    std::uint32_t load = load_ops[type];
    if (o.mem || (o.tag == T_CONST && o.sym == -1)) {
        iGenInst(load, o, dst);
    } else if (o.tag == T_REG) {
        iGenInst(type == G_L ? ic::movl : ic::movi, o, dst);
    } else {
        // Lea takes its operand in memory form, so a copy gets the mem bit: the value ebp+8 comes
        // from lea 8(%ebp), and no memory is read.
        Opnd address = o;
        address.mem = 1;
        iGenInst(ic::Lea, address, dst);
    }
}

// SRC's map entry, which must hold a value.
const Opnd &known(int src)
{
    const Opnd &o = entry(src);
    if (o.tag == T_NONE)
        yFatal("No value for r%d in iMaterialize()", src - R_VIRT);
    return o;
}

// Puts SRC's value into the register S by a real instruction, even where a map entry would do,
// while SRC keeps its entry. It suits an S that is about to be overwritten by the next operation.
void iScrMat(int src, int s)
{
    std::uint8_t type = type_of(src);
    Opnd o = is_virtual(src) ? known(src) : iRegOpnd(src);
    // A floating value goes to the x87 stack, so F_push is told of S before the load into R_ST0.
    if (is_virtual(src) && is_float(src)) {
        F_push(s);
        iGenInst(load_ops[type], o, R_ST0);
    } else {
        emit_value(o, type, s);
    }
    set_reg(s, type);
    if (yDEVTRACE)
        std::fprintf(stderr, "ScrMaterialize: r%d to i%d\n", src - R_VIRT, s - R_VIRT);
}
}  // namespace xp

using namespace xp;

// Makes SRC's value available as DST in a form that MASK allows. The result is 0 when the map was
// enough and 1 when the value had to be loaded, moved or computed. With a machine register as DST
// the mask should be A_NONE, because an acceptable form returns 0 without a move.
int iMaterialize(int src, int dst, std::uint32_t mask)
{
    if (!is_virtual(src)) {
        // The virtual register simply becomes a name for the machine register; yMapQueryMat looks
        // for such names before that register is written.
        if (is_virtual(dst)) {
            entry(dst) = iRegOpnd(src);
            yTypeMap[dst] = G_I;
        } else if (src != dst) {
            iGenInst(ic::movi, iRegOpnd(src), dst);
            return 1;
        }
        return 0;
    }
    // A copy, because entry(dst) below can grow the map and move SRC's entry.
    Opnd o = known(src);
    if (acceptable(o, mask)) {
        if (is_virtual(dst) && dst != src) {
            entry(dst) = o;
            yTypeMap[dst] = yTypeMap[src];
        }
        return 0;
    }
    if (o.tag == T_REG && o.base == dst)
        return 0;
    if (is_float(src)) {
        // iFLoad is given DST alone, so the operand has to be in DST's entry before the call.
        if (src != dst) {
            entry(dst) = o;
            yTypeMap[dst] = yTypeMap[src];
        }
        iFLoad(dst);
        return 1;
    }
    std::uint8_t type = yTypeMap[src];
    emit_value(o, type, dst);
    if (is_virtual(dst))
        set_reg(dst, type);
    if (yDEVTRACE)
        std::fprintf(stderr, "Materialize: r%d to i%d\n", src - R_VIRT, dst - R_VIRT);
    return 1;
}

// Materialises, in the order of their numbers, the entries below REG (any entry, for a
// machine register) whose operand names REG, before REG gets a new value.
void yMapQueryMat(int reg)
{
    // Negative numbers stand for no register, and those from R_ST0 up to the virtual ones are not
    // tracked.
    if (reg < 0 || (reg >= R_ST0 && !is_virtual(reg)))
        return;
    // A machine register (a register variable's) may be named by any entry.
    int end = is_virtual(reg) ? reg : static_cast<int>(yOpMap.size());
    // Brings the chains up to date. Suppose r5 is recorded as ebx+4 and ebx is about to change:
    // the walk below first emits a Lea into r5, without which r5 would later be computed from the
    // new ebx.
    link_noted();
    if (!has_users(reg))
        return;
    Scratch<int> users, arrived;
    take_users(reg, *users);
    auto wanted = [&](int n) { return n < end && names(yOpMap[n], reg); };
    // Chains can hold entries that were changed after they were linked, so the present operands
    // are tested before the sort.
    users->erase(std::remove_if(users->begin(), users->end(), [&](int n) { return !wanted(n); }), users->end());
    std::sort(users->begin(), users->end());
    users->erase(std::unique(users->begin(), users->end()), users->end());
    // kept: the users that stay linked (beyond END, or named again behind the walk)
    Scratch<int> kept;
    // The list can grow during the walk, so its size is read anew and its elements are reached by
    // index.
    for (std::size_t next = 0; next < users->size(); ++next) {
        int n = (*users)[next];
        const Opnd &o = yOpMap[n];
        // An earlier step of this walk may have changed the entry already.
        if (!names(o, reg) || (o.tag == T_REG && !o.mem && o.base == n))
            continue;
        if (yDEVTRACE)
            std::fprintf(stderr, "MQM: inbr = %d; Find: %d\n", reg - R_VIRT, n - R_VIRT);
        // Unless the value is a floating one, this writes register N, so iGenInst asks
        // yMapQueryMat about N in turn. That inner call looks at entries below N, so the recursion
        // comes to an end.
        iMaterialize(n, n, A_NONE);
        // entries that the materialisation made users are visited when they lie ahead
        link_noted();
        take_users(reg, *arrived);
        for (int m : *arrived) {
            auto ahead = users->begin() + static_cast<std::ptrdiff_t>(next) + 1;
            auto at = std::lower_bound(ahead, users->end(), m);
            // An entry that lies ahead is inserted once, in its sorted place. One at or behind N
            // is not visited again in this call but goes to the kept list.
            if (m > n && wanted(m) && (at == users->end() || *at != m))
                users->insert(at, m);
            else
                kept->push_back(m);
        }
        arrived->clear();
    }
    for (int n : *users)
        kept->push_back(n);
    // take_users emptied the chain, so entries that still name REG have to be linked again.
    for (int n : *kept)
        if (names(yOpMap[n], reg))
            link_user(reg, n);
}

void printIMap()
{
    for (std::size_t n = R_VIRT; n < yOpMap.size(); ++n)
        if (yOpMap[n].tag != T_NONE)
            printIopnd(yOpMap[n], static_cast<int>(n));
    F_prnt();
}

void yMapIni()
{
    // The floor of R_VIRT covers a routine whose register count does not reach the virtual
    // numbers.
    std::size_t n = static_cast<std::size_t>(std::max(yCurRtn().registers, static_cast<int>(R_VIRT)));
    yOpMap.assign(n, Opnd());
    yTypeMap.assign(n, G_I);
    reset_users(n);
}

void yMapFini()
{
    yOpMap.clear();
    yTypeMap.clear();
    reset_users(0);
}

namespace xp {
// An address expression's parts.
struct Parts {
    // The defaults mean that a part is absent. SCALE is a shift count, so 2 multiplies the index
    // by four.
    int base = R_NONE, index = R_NONE, scale = 0, sym = -1, disp = 0;
};

Parts parts_of(const Opnd &o)
{
    // The tag says which fields count. The mem bit is not carried over, so a caller has to test it
    // on the operand.
    Parts p;
    if (o.tag & T_CONST)
        p.sym = o.sym, p.disp = o.disp;
    if (o.tag & T_REG)
        p.base = o.base;
    if (o.tag & 4)
        p.index = o.index, p.scale = o.scale;
    return p;
}

Opnd opnd_of(const Parts &p)
{
    // Picks the simplest tag that holds the parts: a register with no symbol and disp 0 is a plain
    // register, with disp 4 it is T_BASED, and no parts at all give the constant 0.
    bool constant = p.sym != -1 || p.disp != 0;
    if (p.index != R_NONE)
        return p.base != R_NONE ? iFillOpnd(0, T_FULL, p.base, p.index, p.scale, p.sym, p.disp)
                                : iFillOpnd(0, T_INDEX, p.index, p.scale, p.sym, p.disp);
    if (p.base != R_NONE)
        return constant ? iFillOpnd(0, T_BASED, p.base, p.sym, p.disp) : iRegOpnd(p.base);
    return iFillOpnd(0, T_CONST, p.sym, p.disp);
}

// The sum of S and L as one address expression, when it has one: at most one symbol, one
// scaled index and two registers. L_FIRST puts a lone register of L after S's base.
bool combine(const Parts &s, const Parts &l, bool l_index, Parts &sum)
{
    if (s.sym != -1 && l.sym != -1)
        return false;
    // SUM is overwritten before the last test, so its content counts only when the result is true.
    sum = Parts();
    sum.sym = s.sym != -1 ? s.sym : l.sym;
    sum.disp = s.disp + l.disp;
    // Registers are gathered from L first and then from S. With l_index the order is turned round,
    // so S's base stays the base and L's register becomes the index.
    int bases[2], n = 0;
    for (const Parts *p : {&l, &s})
        if (p->base != R_NONE)
            bases[n++] = p->base;
    if (l_index)
        std::reverse(bases, bases + n);
    // A register with a scale must be the index, and two registers are the limit. r1+8 and r3*4+4
    // make base r1, index r3 with scale 2 and disp 12, while r1 and r2+r3*4 hold three registers
    // and are refused.
    const Parts *indexed = l.index != R_NONE ? &l : s.index != R_NONE ? &s : nullptr;
    if ((s.index != R_NONE && l.index != R_NONE) || n + (indexed ? 1 : 0) > 2)
        return false;
    if (indexed) {
        sum.index = indexed->index, sum.scale = indexed->scale;
        if (n > 0)
            sum.base = bases[0];
    } else if (n > 0) {
        sum.base = bases[0];
        if (n == 2)
            sum.index = bases[1];
    }
    return true;
}

// Address classes R K D X F S T U V M, in order.
int address_class(const Opnd &o)
{
    // The class serves iAddOpnds as a rank, in which memory stands highest.
    if (o.mem)
        return 9;
    // The first row is for operands without a symbol, the second for those with one. A tag that
    // has no address form gives -1, which iAddOpnds treats as fatal.
    static const int plain[8] = {-1, 1, 0, 2, -1, 3, -1, 4}, symbolic[8] = {-1, 5, 6, 6, -1, 7, -1, 8};
    return o.tag < 8 ? (o.sym != -1 ? symbolic : plain)[o.tag] : -1;
}

Parts reg_parts(int r)
{
    Parts p;
    p.base = r;
    return p;
}

// Materialises X into its own register and says which that is.
int mat(int x)
{
    iMaterialize(x, x, A_NONE);
    return view(x).base;
}

// SRC must already be held in a register, since a move is emitted with its operand as it stands.
void move_into(int src, int dst)
{
    Opnd o = view(src);
    iGenInst(type_of(src) == G_L ? ic::movl : ic::movi, o, dst);
    if (is_virtual(dst))
        set_reg(dst, type_of(src));
}

// DST := SRC in DST's own register, ready for a destructive operation of TYPE.
int into_own(int src, int dst, std::uint8_t type = G_I)
{
    iMaterialize(src, dst, A_NONE);
    // iMaterialize types the copy of a machine register as G_I. The caller's type replaces that,
    // because move_into picks movl or movi by it.
    if (!is_virtual(src) && is_virtual(dst))
        yTypeMap[dst] = type;
    if (!is_virtual(dst))
        return dst;
    // DST may so far be a mere name for another register: for Negi of ebx into r7, iMaterialize
    // records r7 as ebx. The real move is added here, or the operation that follows would destroy
    // ebx.
    if (!(entry(dst).tag == T_REG && entry(dst).base == dst))
        move_into(dst, dst);
    return dst;
}

// R as an operand under MASK.
Opnd operand(int r, std::uint32_t mask)
{
    if (!is_virtual(r))
        return iRegOpnd(r);
    // When R's form does not fit MASK its own entry is changed, so later consumers find it
    // materialised as well.
    iMaterialize(r, r, mask);
    return view(r);
}

int in_register(int r) { return is_virtual(r) ? mat(r) : r; }
}  // namespace xp

void iAddOpnds(int w0, int w1, int w2)
{
    if (!is_virtual(w0)) {
        Opnd a = operand(w2, A_ANY);
        Opnd b = operand(w1, A_ANY);
        iGenInst(ic::Ldi, a, w0);
        iGenInst(ic::addi, b, w0);
        return;
    }
    Opnd o1 = view(w1), o2 = view(w2);
    int c1 = address_class(o1), c2 = address_class(o2);
    if (c1 < 0 || c2 < 0)
        yFatal("Unexpected tags (%x, %x) in iAddOpnds()", o1.tag, o2.tag);
    // The operand of the higher class is the first candidate for a register, which leaves the
    // simpler one to stay in the address. On a tie, W1 is the large one.
    int large = c1 >= c2 ? w1 : w2, small = c1 >= c2 ? w2 : w1;
    Opnd lo = view(large), so = view(small);
    Parts sum;
    // Without memory operands the sum may be a pure map entry: ebp+8 and ebx*4 become ebp+ebx*4+8,
    // and no instruction is made.
    if (!lo.mem && !so.mem && combine(parts_of(so), parts_of(lo), false, sum)) {
        entry(w0) = opnd_of(sum);
    } else if (!so.mem && combine(parts_of(so), reg_parts(0), true, sum)) {
        // The condition tried the shape with register 0 in LARGE's place before any code was made.
        // The real sum is formed after mat and from a fresh view of SMALL, because mat can change
        // other entries.
        int l = mat(large);
        combine(parts_of(view(small)), reg_parts(l), true, sum);
        entry(w0) = opnd_of(sum);
    } else if (!lo.mem && combine(reg_parts(0), parts_of(lo), false, sum)) {
        // The same with the roles exchanged: SMALL goes to a register and LARGE stays an address.
        int s = mat(small);
        combine(reg_parts(s), parts_of(view(large)), false, sum);
        entry(w0) = opnd_of(sum);
    } else {
        // Neither form fits, as with two memory operands, so the addition becomes a real
        // instruction in W0.
        into_own(large, w0);
        Opnd s = operand(small, A_ANY);
        iGenInst(ic::addi, s, w0);
        set_reg(w0, G_I);
    }
    yTypeMap[w0] = G_I;
}

namespace xp {
void iAddc(int src, int c, int dst)
{
    Opnd o;
    // The displacement of a memory operand belongs to its address and not to its value, so such a
    // value is loaded before the constant can be added.
    if (!is_virtual(src) || entry(src).mem) {
        int r = in_register(src);
        o = iFillOpnd(0, T_BASED, r, -1, c);
    } else {
        // The constant goes into the displacement: ebp+8 plus 4 is recorded as ebp+12. A plain
        // register turns into T_BASED so that the displacement counts.
        o = entry(src);
        o.disp += c;
        if (o.tag == T_REG)
            o.tag = T_BASED;
    }
    entry(dst) = o;
    yTypeMap[dst] = G_I;
}

void iTakeAddress(int src, int dst, std::uint8_t type)
{
    // An operand can express one memory access. If SRC is itself still in memory, the pointer is
    // loaded first. SRC and DST may be the same register, as they are for the loads in translate.
    if (is_virtual(src) && entry(src).mem)
        mat(src);
    Opnd o = view(src);
    o.mem = 1;
    entry(dst) = o;
    yTypeMap[dst] = type;
}

// The memory at R's address plus DISP.
Opnd memory_at_sum(int b, int x) { return iFillOpnd(1, T_FULL, in_register(b), in_register(x), 0, -1, 0); }

Opnd memory_at(int r, int disp)
{
    Opnd o;
    if (!is_virtual(r) || entry(r).mem) {
        o = iFillOpnd(1, T_BASED, in_register(r), -1, disp);
    } else {
        // Works on a copy: R stays an address for later uses, while the result is the memory at
        // that address plus DISP.
        o = entry(r);
        if (o.tag == T_REG)
            o.tag = T_BASED;
        o.disp += disp;
        o.mem = 1;
    }
    return o;
}

// A displacement times 2^C as the machine's 32-bit arithmetic gives it (negative ones too).
std::int32_t scaled(std::int32_t disp, int c)
{
    // The shift is done unsigned, because shifting a negative signed value left is undefined
    // before C++20. For -4 and a count of 2 it gives 0xfffffff0, which is -16.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(disp) << c);
}

void shift_fold(int r0, int r1, int c)
{
    c &= 31;  // the machine's count, which the instruction's byte must hold
    // An x86 address scales its index by at most 8, so a count of 4 or more needs a real shift.
    if (c >= 4) {
        into_own(r1, r0);
        iGenInst(ic::shli, iConstOpnd(c), r0);
        set_reg(r0, G_I);
        return;
    }
    Opnd o = view(r1);
    Opnd folded;
    // A bare register becomes a scaled index: ebx shifted by 2 is ebx*4.
    if (!o.mem && o.tag == T_REG) {
        folded = iFillOpnd(0, T_INDEX, o.base, c, -1, 0);
    } else if (!o.mem && o.tag == T_INDEX && o.sym == -1 && o.scale + c < 4) {
        // The scales add up and the displacement is multiplied too: ebx*2+3 shifted by 2 is
        // ebx*8+12.
        folded = iFillOpnd(0, T_INDEX, o.index, o.scale + c, -1, scaled(o.disp, c));
    } else if (!o.mem && o.tag == T_BASED && o.sym == -1) {
        // For ebx+5 shifted by 1 this gives ebx*2+10. An address cannot multiply a symbol, which
        // is why this form and the one before require none.
        folded = iFillOpnd(0, T_INDEX, o.base, c, -1, scaled(o.disp, c));
    } else {
        // What remains, such as a memory operand, a constant or a sum of two registers, is first
        // computed into a register and then scaled.
        folded = iFillOpnd(0, T_INDEX, mat(r1), c, -1, 0);
    }
    entry(r0) = folded;
    yTypeMap[r0] = G_I;
}
}  // namespace xp

namespace xp {
// The grist instruction under translation. It points into the block's array, so that array must
// not be resized while a helper still reads it.
const yInst *cur;
int cur_block;
int W(int k) { return static_cast<int>(cur->opnd[k]); }
yInst *next_inst()
{
    auto &insts = yCurRtn().blocks.at(cur_block).insts;
    return cur->next == -1 ? nullptr : &insts[cur->next];
}
}  // namespace xp

namespace {
using namespace xp;

struct Direct {
    unsigned grist;
    std::uint32_t icode;
};

std::uint32_t direct_op(unsigned g)
{
    // Register and constant forms share an icode operation, because the operand itself tells them
    // apart. An operation that is not listed comes back as IPh.
    static const Direct table[] = {
        {gr::Addi, ic::addi}, {gr::Addic, ic::addi}, {gr::Andi, ic::andi}, {gr::Andic, ic::andi},
        {gr::Andl, ic::andl}, {gr::Orl, ic::orl}, {gr::Xorl, ic::Xorl}, {gr::Subl, ic::Subl},
        {gr::Muli, ic::muli}, {gr::Mulic, ic::muli}, {gr::Ori, ic::ori}, {gr::Oric, ic::ori},
        {gr::Subi, ic::Subi}, {gr::Xori, ic::Xori}, {gr::Xoric, ic::Xori}, {gr::Divi, ic::divi},
        {gr::Divic, ic::divi}, {gr::Remi, ic::remi}, {gr::Remic, ic::remi}, {gr::Udivi, ic::Udivi},
        {gr::Udivic, ic::Udivi}, {gr::Uremi, ic::Uremi}, {gr::Uremic, ic::Uremi}, {gr::Negi, ic::negi},
        {gr::Noti, ic::noti}, {gr::Negl, ic::negl}, {gr::Notl, ic::notl}, {gr::Shli, ic::shli},
        {gr::Srai, ic::srai}, {gr::Sraic, ic::srai}, {gr::Srli, ic::srli}, {gr::Srlic, ic::srli},
        {gr::Shll, ic::shll}, {gr::Sral, ic::sral}, {gr::Srll, ic::srll}, {gr::Sextb, ic::sextb},
        {gr::Sexth, ic::sexth}, {gr::Zextb, ic::Zextb}, {gr::Zexth, ic::Zexth}, {gr::Cnvli, ic::cnvli},
        {gr::Cnvil, ic::cnvil}, {gr::Ucnvil, ic::Ucnvil}, {gr::Sti, ic::Sti}, {gr::Stic, ic::Sti},
        {gr::Stl, ic::Stl}, {gr::Stlc, ic::Stl}, {gr::Stb, ic::Stb}, {gr::Stbc, ic::Stb},
        {gr::Sth, ic::Sth}, {gr::Sthc, ic::Sth},
    };
    static const OpIndex<Direct> index(table, &Direct::grist);
    const Direct *d = index.find(g);
    return d ? d->icode : ic::IPh;
}

std::uint8_t loaded_type(unsigned g)
{
    switch (g) {
    case gr::Ldl: case gr::Ldlc: return G_L;
    case gr::Ldf: case gr::Ldfc: return G_F;
    case gr::Ldd: case gr::Lddc: return G_D;
    case gr::Ldx: case gr::Ldxc: return G_X;
    case gr::Ldb: case gr::Ldbc: return G_B;
    case gr::Uldb: case gr::Uldbc: return G_UB;
    case gr::Ldh: case gr::Ldhc: return G_H;
    case gr::Uldh: case gr::Uldhc: return G_UH;
    // Ldi and Ldic end up here.
    default: return G_I;
    }
}

void binary(std::uint32_t op, std::uint8_t type, bool constant)
{
    int r0 = W(0);
    // x86 arithmetic overwrites its first operand, so R0 takes the value of r1 and then receives
    // the result in place.
    into_own(W(1), r0, type);
    Opnd o = constant ? iConstOpnd(W(2)) : operand(W(2), A_ANY);
    iGenInst(op, o, r0);
    set_reg(r0, type);
}

void add_long()
{
    int r0 = W(0);
    // r2 into r0, then the pair of r1 added to it.
    into_own(W(2), r0, G_L);
    Opnd o = operand(W(1), A_ANY);
    iGenInst(ic::addl, o, r0);
    set_reg(r0, G_L);
}

void unary(std::uint32_t op, std::uint8_t type)
{
    into_own(W(1), W(0), type);
    iGenInst(op, Opnd(), W(0));
    set_reg(W(0), type);
}

void division(std::uint32_t op, bool constant)
{
    ScratchScope scope;
    int s = new_scratch();
    // The operation overwrites its dividend, so it works on a scratch copy and the result is moved
    // to W(0) at the end.
    iScrMat(W(1), s);
    Opnd o;
    if (constant) {
        // The x86 divide has no immediate form, so a constant divisor gets a register of its own.
        int s2 = new_scratch();
        iGenInst(ic::Ldi, iConstOpnd(W(2)), s2);
        set_reg(s2, G_I);
        o = iRegOpnd(s2);
    } else {
        o = operand(W(2), A_REG_MEM);
    }
    iGenInst(op, o, s);
    move_into(s, W(0));
}

void shift(std::uint32_t op, std::uint8_t type, bool constant)
{
    ScratchScope scope;
    int r0 = W(0);
    into_own(W(1), r0, type);
    Opnd count;
    if (constant) {
        count = iConstOpnd(W(2));
    } else if (is_virtual(W(2)) && entry(W(2)).tag == T_CONST && !entry(W(2)).mem && entry(W(2)).sym == -1) {
        // The map already knows the count as a plain number, so it becomes an immediate and needs
        // no register.
        count = entry(W(2));
    } else if (!is_virtual(W(2))) {
        count = iRegOpnd(W(2));
    } else {
        // A count known only at run time is copied to a scratch register, so that W(2) itself is
        // not tied to the shift.
        int s = new_scratch();
        iScrMat(W(2), s);
        count = iRegOpnd(s);
    }
    // the machine takes a 32-bit shift's count modulo 32, which the instruction's byte must hold
    if (type == G_I && count.tag == T_CONST && count.sym == -1)
        count.disp &= 31;
    iGenInst(op, count, r0);
    set_reg(r0, type);
}

void compare_value(std::uint32_t cmp, std::uint32_t set, bool constant)
{
    // An x86 compare takes at most one memory operand, so the left side goes to a register and the
    // right one may stay where it is.
    int left = in_register(W(1));
    Opnd right = constant ? iConstOpnd(W(2)) : operand(W(2), A_ANY);
    iGenInst(cmp, right, left);
    iGenInst(set, Opnd(), W(0));
    set_reg(W(0), G_I);
}

// Signed 64-bit order tests: the sign of a difference.
void long_order(std::uint32_t set, bool exchanged)
{
    ScratchScope scope;
    // a > b is the same as b - a < 0, so Rgtl asks for rl with the operands exchanged, and Rlel
    // for rge. For 3 > 5 the difference is 5 - 3 = 2, which is not negative, so the result is 0.
    int a = exchanged ? W(2) : W(1), b = exchanged ? W(1) : W(2);
    // The subtraction overwrites its left operand, so it runs on a 64-bit scratch copy.
    int s = new_scratch();
    yTypeMap[s] = G_L;
    iGenInst(ic::movl, iRegOpnd(in_register(a)), s);
    set_reg(s, G_L);
    iGenInst(ic::Subl, operand(b, A_ANY), s);
    iGenInst(set, Opnd(), W(0));
    set_reg(W(0), G_I);
}

struct MinMax {
    unsigned grist;
    // KEEP jumps when the left value is the answer, OPPOSITE when the right one is.
    std::uint32_t keep, opposite;
    bool wide;
};

// The minimum or maximum of two registers.
void iMinMax(const MinMax &m)
{
    int r0 = W(0), r1 = W(1), r2 = W(2);
    int label = yInventLabel();
    int left = in_register(r1);
    Opnd right = operand(r2, A_ANY);
    iGenInst(m.wide ? ic::cmpl : ic::cmpi, right, left);
    std::uint32_t load = m.wide ? ic::Ldl : ic::Ldi, move = m.wide ? ic::movl : ic::movi;
    // R0 already holds the left value, so the right one is loaded unless the jump skips that. For
    // Maxi of 7 and 4, jge is taken and 7 stays.
    if (r0 == r1) {
        iGenInst(m.keep, label_opnd(label), R_NONE);
        iGenInst(load, right, r0);
    } else if (r0 == r2) {
        iGenInst(m.opposite, label_opnd(label), R_NONE);
        iGenInst(move, iRegOpnd(left), r0);
    } else {
        // R0 is separate from both: it takes the left value and is replaced by the right one if
        // the jump is not taken. The move can stand between compare and jump because mov leaves
        // the x86 flags alone.
        iGenInst(move, iRegOpnd(left), r0);
        iGenInst(m.keep, label_opnd(label), R_NONE);
        iGenInst(load, right, r0);
    }
    iGenInst(ic::Label, label_opnd(label), R_NONE);
    set_reg(r0, m.wide ? G_L : G_I);
}

// The minimum or maximum of a register and a constant.
void iMinMaxc(const MinMax &m)
{
    int r0 = W(0), r1 = W(1), r2 = W(2);
    int label = yInventLabel();
    int left = in_register(r1);
    // R2 is the number itself here and not a register, so the destination cannot coincide with it
    // and one order of instructions serves.
    iGenInst(ic::cmpi, iConstOpnd(r2), left);
    iGenInst(ic::movi, iRegOpnd(left), r0);
    iGenInst(m.keep, label_opnd(label), R_NONE);
    iGenInst(ic::Ldi, iConstOpnd(r2), r0);
    iGenInst(ic::Label, label_opnd(label), R_NONE);
    set_reg(r0, G_I);
}

struct Cbr {
    unsigned grist;
    // With Subl as CMP, the jump tests a 64-bit difference instead of a compare.
    std::uint32_t cmp, jump;
    bool immediate;
};

void iCbrx(const Cbr &c)
{
    ScratchScope scope;
    int left = in_register(W(0));
    Opnd right = c.immediate || !is_virtual(W(1)) ? (c.immediate ? iConstOpnd(W(1)) : iRegOpnd(W(1)))
                                                  : operand(W(1), A_ANY);
    // Unlike a compare, Subl overwrites its left operand, so it works on a scratch copy and the
    // branch's operand keeps its value.
    if (c.cmp == ic::Subl) {
        int s = new_scratch();
        yTypeMap[s] = G_L;
        iGenInst(ic::movl, iRegOpnd(left), s);
        set_reg(s, G_L);
        iGenInst(ic::Subl, right, s);
    } else {
        iGenInst(c.cmp, right, left);
    }
    iGenInst(c.jump, label_opnd(W(2)), R_NONE);
}

const Cbr *find_cbr(unsigned op)
{
    // Cbrgtl and Cbrlel are absent because translate handles them by exchanging the operands. The
    // result is a null pointer for an operation that is not in the table.
    static const Cbr table[] = {
        {gr::Cbreqi, ic::cmpi, ic::je, false}, {gr::Cbreqic, ic::cmpi, ic::je, true},
        {gr::Cbrnei, ic::cmpi, ic::jne, false}, {gr::Cbrneic, ic::cmpi, ic::jne, true},
        {gr::Cbrgei, ic::cmpi, ic::jge, false}, {gr::Cbrgeic, ic::cmpi, ic::jge, true},
        {gr::Cbrgti, ic::cmpi, ic::jgl, false}, {gr::Cbrgtic, ic::cmpi, ic::jgl, true},
        {gr::Cbrlei, ic::cmpi, ic::jle, false}, {gr::Cbrleic, ic::cmpi, ic::jle, true},
        {gr::Cbrlti, ic::cmpi, ic::jl, false}, {gr::Cbrltic, ic::cmpi, ic::jl, true},
        {gr::Cbrgeui, ic::cmpi, ic::jae, false}, {gr::Cbrgeuic, ic::cmpi, ic::jae, true},
        {gr::Cbrgtui, ic::cmpi, ic::ja, false}, {gr::Cbrgtuic, ic::cmpi, ic::ja, true},
        {gr::Cbrleui, ic::cmpi, ic::jbe, false}, {gr::Cbrleuic, ic::cmpi, ic::jbe, true},
        {gr::Cbrltui, ic::cmpi, ic::jb, false}, {gr::Cbrltuic, ic::cmpi, ic::jb, true},
        {gr::Cbreql, ic::cmpl, ic::je, false}, {gr::Cbrnel, ic::cmpl, ic::jne, false},
        {gr::Cbrgeul, ic::cmpul, ic::jae, false}, {gr::Cbrgtul, ic::cmpul, ic::ja, false},
        {gr::Cbrleul, ic::cmpul, ic::jbe, false}, {gr::Cbrltul, ic::cmpul, ic::jb, false},
        {gr::Cbrgel, ic::Subl, ic::jge, false}, {gr::Cbrltl, ic::Subl, ic::jl, false},
    };
    static const OpIndex<Cbr> index(table, &Cbr::grist);
    return index.find(op);
}

void call_marks(int handler_label, int handler_sym)
{
    // The marks go to whatever instruction was made last, so this has to follow the iGenInst of
    // the call directly.
    IcodeInst &in = last_inst();
    in.ehLabel = handler_label;
    in.ehSym = handler_sym;
}

// The x87 stack is saved before a call; the caller restores it after taking the value.
void call_to(std::uint32_t op, const Opnd &target)
{
    F_save();
    iGenInst(op, target, R_NONE);
    call_marks(cur->x1, cur->x2);
}

void plain_call(std::uint32_t op, const Opnd &target)
{
    call_to(op, target);
    F_rest();
}

void iCallValue(std::uint8_t type, bool indirect)
{
    if (indirect)
        call_to(ic::icall, iRegOpnd(in_register(W(1))));
    else
        call_to(ic::call, entry_opnd(W(1)));
    if (type != G_I && type != G_L)
        return iFloatCallValue(W(0), type);
    // The result leaves eax before F_rest runs. For G_L, movl takes the register pair that starts
    // there.
    iGenInst(type == G_L ? ic::movl : ic::movi, iRegOpnd(R_EAX), W(0));
    set_reg(W(0), type);
    F_rest();
}

void pass_value(std::uint8_t type)
{
    int r = W(0);
    if (!is_virtual(r)) {
        iGenInst(iPassOp[type], iRegOpnd(r), R_NONE);
        return;
    }
    Opnd o = operand(r, A_CONST_REG);
    // A 64-bit pass takes a plain number or registers as it is; the address of a symbol is
    // materialised first.
    if (type == G_L && o.tag == T_CONST && o.sym != -1)
        o = iRegOpnd(mat(r));
    iGenInst(iPassOp[type], o, R_NONE);
}

// A structure of SIZE bytes at the address in R, in units of 1 << LOG bytes (words at least).
Opnd struct_address(int r) { return memory_at(r, 0); }

void iPassk(int log)
{
    Opnd base = struct_address(W(0));
    // Units smaller than a word are passed as words, and the size is rounded up to match: 10 bytes
    // become 12.
    int unit = log < 2 ? 4 : 1 << log;
    int size = (W(1) + 3) & ~3;
    // Goes from the last unit to the first, because the stack grows down and the structure must
    // lie in memory in rising order. Twelve bytes in words take the offsets 8, 4 and 0; a size of
    // 0 starts at -4 and passes nothing.
    for (int off = (size / unit - 1) * unit; off >= 0; off -= unit) {
        Opnd o = base;
        o.disp += off;
        if (o.tag == T_REG)
            o.tag = T_BASED;
        iGenInst(unit == 8 ? ic::passl : ic::passi, o, R_NONE);
    }
}

void iMovk(const Opnd &to, const Opnd &from, int size, int log)
{
    static const std::uint32_t loads[4] = {ic::Ldb, ic::Ldh, ic::Ldi, ic::Ldl};
    static const std::uint32_t stores[4] = {ic::Stb, ic::Sth, ic::Sti, ic::Stl};
    ScratchScope scope;
    int s = new_scratch();
    yTypeMap[s] = log == 3 ? G_L : G_I;
    // Copies in rising order through the one scratch register: 12 bytes with LOG 2 use the offsets
    // 0, 4 and 8. SIZE should be a multiple of the unit, since the shift drops a remainder.
    for (int i = 0; i < size >> log; ++i) {
        Opnd src = from, dst = to;
        src.disp += i << log;
        dst.disp += i << log;
        iGenInst(loads[log], src, s);
        iGenInst(stores[log], dst, s);
    }
}

void store(std::uint32_t op, bool constant)
{
    ScratchScope scope;
    int value = W(0);
    // A plain number stored at a register plus a constant needs no register for the value: Stim
    // carries the number and Stim1 the address.
    if (op == ic::Sti && constant && is_virtual(value) && entry(value).tag == T_CONST && !entry(value).mem &&
        entry(value).sym == -1) {
        // The address may need a load of its base: it comes first, Stim and Stim1 print one line.
        Opnd immediate = entry(value), address = memory_at(W(1), W(2));
        iGenInst(ic::Stim, immediate, R_NONE);
        iGenInst(ic::Stim1, address, R_NONE);
        return;
    }
    int reg = is_virtual(value) ? in_register(value) : value;
    // ebp has no byte-sized part on 32-bit x86, so a narrow store from it, or from a machine
    // register numbered above it, goes through a scratch register.
    if ((op == ic::Stb || op == ic::Sth) && !is_virtual(reg) && reg >= R_EBP) {
        int s = new_scratch();
        iGenInst(ic::movi, iRegOpnd(reg), s);
        reg = s;
    }
    Opnd address;
    if (constant) {
        address = memory_at(W(1), W(2));
    } else {
        address = memory_at_sum(W(1), W(2));
    }
    iGenInst(op, address, reg);
}

void return_value()
{
    int r = W(0);
    // Indexed by grist type like load_ops. A value still in memory can be widened on its way to
    // eax: an unsigned byte then takes one Zextb and no load of its own.
    static const std::uint32_t widen[9] = {ic::Ldi, ic::Ldi, ic::Ldi, ic::Ldi, ic::Ldi,
                                           ic::sextb, ic::Zextb, ic::sexth, ic::Zexth};
    Opnd o = operand(r, A_ANY);
    iGenInst(widen[type_of(r)], o, R_EAX);
    iGenInst(ic::ret, Opnd(), R_NONE);
}

void iCall64(const char *routine)
{
    int e = yDeclareCallee(routine);
    // Arguments are passed last to first, so W(1) ends up at the lower address, where a C callee
    // expects its first parameter.
    iGenInst(ic::passl, iRegOpnd(in_register(W(2))), R_NONE);
    iGenInst(ic::passl, iRegOpnd(in_register(W(1))), R_NONE);
    F_save();
    iGenInst(ic::callluns, entry_opnd(e), R_NONE);
    F_rest();
    iGenInst(ic::movl, iRegOpnd(R_EAX), W(0));
    set_reg(W(0), G_L);
}

void address_constant(const char *name)
{
    // The constant operations record their result in the map, where a machine register has no
    // entry, so such a destination is fatal.
    if (!is_virtual(W(0)))
        yFatal("QUARN: %s - result is not r-number\n", name);
}

[[noreturn]] void unexpected(unsigned op)
{
    yFatal("Unexpected grist op %s(%d) in yTranslateToIcode\n", yGrOpName[op], static_cast<int>(op));
}

void translate(unsigned op)
{
    using namespace gr;
    // The families with tables are tried first, then the floating operations, and the switch takes
    // what is left.
    static const MinMax min_maxes[] = {
        {Maxi, ic::jge, ic::jle, false}, {Mini, ic::jle, ic::jge, false}, {Umaxi, ic::jae, ic::jbe, false},
        {Umini, ic::jbe, ic::jae, false}, {Maxl, ic::jge, ic::jle, true}, {Minl, ic::jle, ic::jge, true},
        {Umaxl, ic::jae, ic::jbe, true}, {Uminl, ic::jbe, ic::jae, true}, {Maxic, ic::jge, ic::jle, false},
        {Minic, ic::jle, ic::jge, false}, {Umaxic, ic::jae, ic::jbe, false}, {Uminic, ic::jbe, ic::jae, false},
    };
    static const OpIndex<MinMax> min_max_of(min_maxes, &MinMax::grist);
    if (const MinMax *m = min_max_of.find(op))
        return op == Maxic || op == Minic || op == Umaxic || op == Uminic ? iMinMaxc(*m) : iMinMax(*m);
    if (const Cbr *c = find_cbr(op))
        return iCbrx(*c);
    // a > b is tested as b - a < 0. The operands are exchanged inside the instruction itself and
    // put back afterwards, because yTranslateToIcode then matches operand k with bit k of its
    // bounds.
    if (op == Cbrgtl || op == Cbrlel) {
        // The difference taken the other way round.
        std::swap(const_cast<yInst *>(cur)->opnd[0], const_cast<yInst *>(cur)->opnd[1]);
        Cbr c{op, ic::Subl, op == Cbrgtl ? ic::jl : ic::jge, false};
        iCbrx(c);
        std::swap(const_cast<yInst *>(cur)->opnd[0], const_cast<yInst *>(cur)->opnd[1]);
        return;
    }
    struct Rcc {
        unsigned grist;
        std::uint32_t cmp, set;
        bool constant;
    };
    static const Rcc rccs[] = {
        {Reqi, ic::cmpi, ic::re, false}, {Rnei, ic::cmpi, ic::rne, false}, {Rgei, ic::cmpi, ic::rge, false},
        {Rgti, ic::cmpi, ic::rgl, false}, {Rlei, ic::cmpi, ic::rle, false}, {Rlti, ic::cmpi, ic::rl, false},
        {Urgei, ic::cmpi, ic::rae, false}, {Urgti, ic::cmpi, ic::ra, false}, {Urlei, ic::cmpi, ic::rbe, false},
        {Urlti, ic::cmpi, ic::rb, false}, {Reqic, ic::cmpi, ic::re, true}, {Rneic, ic::cmpi, ic::rne, true},
        {Rgeic, ic::cmpi, ic::rge, true}, {Rgtic, ic::cmpi, ic::rgl, true}, {Rleic, ic::cmpi, ic::rle, true},
        {Rltic, ic::cmpi, ic::rl, true}, {Urgeic, ic::cmpi, ic::rae, true}, {Urgtic, ic::cmpi, ic::ra, true},
        {Urleic, ic::cmpi, ic::rbe, true}, {Urltic, ic::cmpi, ic::rb, true}, {Reql, ic::cmpl, ic::re, false},
        {Rnel, ic::cmpl, ic::rne, false}, {Urgel, ic::cmpul, ic::rae, false}, {Urgtl, ic::cmpul, ic::ra, false},
        {Urlel, ic::cmpul, ic::rbe, false}, {Urltl, ic::cmpul, ic::rb, false},
    };
    static const OpIndex<Rcc> rcc_of(rccs, &Rcc::grist);
    if (const Rcc *r = rcc_of.find(op))
        return compare_value(r->cmp, r->set, r->constant);
    if (iTranslateFloat(op))
        return;
    switch (op) {
    case Ldi: case Ldl: case Ldf: case Ldd: case Ldx: case Ldb: case Uldb: case Ldh: case Uldh:
        // The address sum is recorded in W(0) and then turned into the memory at that address. The
        // load itself waits for a consumer that cannot take a memory operand.
        iAddOpnds(W(0), W(1), W(2));
        return iTakeAddress(W(0), W(0), loaded_type(op));
    case Ldic: case Ldlc: case Ldfc: case Lddc: case Ldxc: case Ldbc: case Uldbc: case Ldhc: case Uldhc:
        iAddc(W(1), W(2), W(0));
        entry(W(0)).mem = 1;
        yTypeMap[W(0)] = loaded_type(op);
        return;
    case Ldie: case Ldiv: {
        int sym = op == Ldie ? yEntrySymbol(W(2)) : ySeg.at(W(2)).symbol;
        iGen(1, op == Ldie ? ic::Ldie : ic::Ldiv, W(0), T_BASED, in_register(W(1)), referenced(sym), 0);
        return set_reg(W(0), G_I);
    }
    case Ei:
        address_constant("Ei");
        entry(W(0)) = iConstOpnd(W(1));
        yTypeMap[W(0)] = G_I;
        return;
    case Era:
        address_constant("Era");
        entry(W(0)) = iConstOpnd(0, referenced(yEntrySymbol(W(1))));
        yTypeMap[W(0)] = G_I;
        return;
    case Eda:
        address_constant("Eda");
        entry(W(0)) = iConstOpnd(W(2), referenced(ySeg.at(W(1)).symbol));
        yTypeMap[W(0)] = G_I;
        return;
    case Eca:
        address_constant("Eca");
        // Position-independent code has to compute a label's address at run time, so the address
        // cannot stay a constant in the map.
        if (yPic) {
            iGenInst(ic::Eca, iConstOpnd(W(2), referenced(yLab.at(W(1)).symbol)), W(0));
            return set_reg(W(0), G_I);
        }
        entry(W(0)) = iConstOpnd(W(2), referenced(yLab.at(W(1)).symbol));
        yTypeMap[W(0)] = G_I;
        return;
    case Ecd:
        address_constant("Ecd");
        // The displacement field carries the symbol number of the second label here and not a byte
        // count; Targd below uses it the same way.
        iGenInst(ic::Ecd, iConstOpnd(referenced(yLab.at(W(2)).symbol), referenced(yLab.at(W(1)).symbol)), W(0));
        return set_reg(W(0), G_I);
    case Movi:
        if (!is_virtual(W(0)))
            return void(iMaterialize(W(1), W(0), A_NONE));
        // A move to a virtual register duplicates the entry and makes no code, even when the value
        // is still in memory.
        entry(W(0)) = view(W(1));
        yTypeMap[W(0)] = type_of(W(1));
        return;
    case Addi:
        if (is_virtual(W(1)) && is_virtual(W(2)))
            return iAddOpnds(W(0), W(1), W(2));
        {
            // At least one operand is a machine register. Addition commutes, so that one becomes
            // the second operand and the other is moved to W(0).
            int machine = is_virtual(W(1)) ? W(2) : W(1), other = is_virtual(W(1)) ? W(1) : W(2);
            into_own(other, W(0));
            iGenInst(ic::addi, iRegOpnd(machine), W(0));
            return set_reg(W(0), G_I);
        }
    case Addic:
        return iAddc(W(1), W(2), W(0));
    case Subic:
        // Subtracting a constant is adding its negative, so it can fold into a displacement as
        // Addic does.
        return iAddc(W(1), -W(2), W(0));
    case Andi: case Muli: case Ori: case Subi: case Xori:
        return binary(direct_op(op), G_I, false);
    case Andic: case Mulic: case Oric: case Xoric:
        return binary(direct_op(op), G_I, true);
    case Andl: case Orl: case Subl: case Xorl:
        return binary(direct_op(op), G_L, false);
    case Addl:
        return add_long();
    case Negi: case Noti:
        return unary(direct_op(op), G_I);
    case Negl: case Notl:
        return unary(direct_op(op), G_L);
    case Divi: case Remi: case Udivi: case Uremi:
        return division(direct_op(op), false);
    case Divic: case Remic: case Udivic: case Uremic:
        return division(direct_op(op), true);
    case Shlic:
        return shift_fold(W(0), W(1), W(2));
    case Shli: case Srai: case Srli:
        return shift(direct_op(op), G_I, false);
    case Sraic: case Srlic:
        return shift(direct_op(op), G_I, true);
    case Shll: case Sral: case Srll:
        return shift(direct_op(op), G_L, false);
    case Sextb: case Sexth: case Zextb: case Zexth:
        iGenInst(direct_op(op), operand(W(1), A_REG_MEM), W(0));
        return set_reg(W(0), G_I);
    case Cnvli:
        iGenInst(ic::cnvli, operand(W(1), A_ANY), W(0));
        return set_reg(W(0), G_I);
    case Cnvil: case Ucnvil:
        iGenInst(direct_op(op), operand(W(1), A_ANY), W(0));
        return set_reg(W(0), G_L);
    case Rgel: return long_order(ic::rge, false);
    case Rltl: return long_order(ic::rl, false);
    case Rgtl: return long_order(ic::rl, true);
    case Rlel: return long_order(ic::rge, true);
    case Call:
        call_to(ic::call, entry_opnd(W(0)));
        // For a W(1) of 1, st(0) is popped before F_rest deals with the saved x87 stack.
        if (W(1) == 1)
            iGenInst(ic::FstpSt0, Opnd(), R_NONE);
        return F_rest();
    case Icall:
        return plain_call(ic::icall, iRegOpnd(in_register(W(0))));
    case Calli: return iCallValue(G_I, false);
    case Calll: return iCallValue(G_L, false);
    case Icalli: return iCallValue(G_I, true);
    case Icalll: return iCallValue(G_L, true);
    case Calld: return iCallValue(G_D, false);
    case Callf: return iCallValue(G_F, false);
    case Callx: return iCallValue(G_X, false);
    case Icalld: return iCallValue(G_D, true);
    case Icallf: return iCallValue(G_F, true);
    case Icallx: return iCallValue(G_X, true);
    case Call0: case Call1: case Call2: case Call3:
        iGenInst(ic::passi, iRegOpnd(in_register(W(0))), R_NONE);
        return plain_call(ic::calls, entry_opnd(W(1)));
    case Icall0: case Icall1: case Icall2: case Icall3: {
        // The target is brought into a register before the argument is passed, so that a load for
        // it does not fall between pass and call.
        int target = in_register(W(1));
        iGenInst(ic::passi, iRegOpnd(in_register(W(0))), R_NONE);
        return plain_call(ic::icalls, iRegOpnd(target));
    }
    case Become:
        return iGenInst(ic::IcBecome, entry_opnd(W(0)), R_NONE);
    case Ibecome:
        return iGenInst(ic::IcIbecome, iRegOpnd(in_register(W(0))), R_NONE);
    case Passi: return pass_value(G_I);
    case Passl: return pass_value(G_L);
    case Pass0: case Pass1: case Pass2: case Pass3:
        return iPassk(static_cast<int>(op - Pass0));
    case Mov0: case Mov1: case Mov2: case Mov3: {
        Opnd to = struct_address(W(0)), from = struct_address(W(1));
        if (to.tag == T_REG)
            to.tag = T_BASED;
        if (from.tag == T_REG)
            from.tag = T_BASED;
        return iMovk(to, from, W(2), static_cast<int>(op - Mov0));
    }
    case Sti: case Stl: case Stb: case Sth:
        return store(direct_op(op), false);
    case Stic: case Stlc: case Stbc: case Sthc:
        return store(direct_op(op), true);
    case Ret:
        return iGenInst(ic::ret, Opnd(), R_NONE);
    case Reti:
        return return_value();
    case Retl:
        iGenInst(ic::movl, iRegOpnd(in_register(W(0))), R_EAX);
        return iGenInst(ic::ret, Opnd(), R_NONE);
    case Ret0: case Ret1: case Ret2: case Ret3: {
        ScratchScope scope;
        int s = new_scratch();
        // ebp+8 is the first argument slot of an i386 frame, above the saved ebp and the return
        // address. It holds the address that the structure is copied to.
        iGen(1, ic::Ldi, s, T_BASED, R_EBP, -1, 8);
        set_reg(s, G_I);
        Opnd to = iFillOpnd(1, T_BASED, s, -1, 0);
        Opnd from = struct_address(W(0));
        if (from.tag == T_REG)
            from.tag = T_BASED;
        iMovk(to, from, W(1), static_cast<int>(op - Ret0));
        return iGenInst(ic::rets, Opnd(), R_NONE);
    }
    case Mull: return iCall64("__mul64");
    case Divl: return iCall64("__div64");
    case Reml: return iCall64("__rem64");
    case Udivl: return iCall64("__udiv64");
    case Ureml: return iCall64("__urem64");
    case Jmp:
        return iGenInst(ic::jmp, label_opnd(W(0)), R_NONE);
    case Label:
        // yGristToPIG_exc marked the handler labels before the translation started, so the answer
        // does not depend on the order of blocks.
        return iGenInst(yIsHandler(W(0)) ? ic::LabelEh : ic::Label, label_opnd(W(0)), R_NONE);
    case Ijmp: case Tjmp:
        return iGenInst(op == Ijmp ? ic::ijmp : ic::Tjmp, operand(W(0), A_ANY), R_NONE);
    case Targd:
        return iGen(1, ic::Targd, R_NONE, T_CONST, yLab.at(W(0)).symbol, yLab.at(W(1)).symbol);
    case Targm:
        return iGenInst(ic::Targm, label_opnd(W(0)), R_NONE);
    case Gotx:
        iGenInst(ic::Gotx, label_opnd(W(1)), W(0));
        return set_reg(W(0), G_I);
    case Entry:
        yEntryBlock = -2;  // set by the caller, which knows the block
        // Read before iGenInst appends, so this is the index that the Entry instruction gets.
        yEntryInst = static_cast<int>(out.size());
        return iGenInst(ic::Entry, memory_of_symbol(yEntrySymbol(W(0))), R_NONE);
    case Line:
        return iGenInst(ic::Line, iConstOpnd(W(0)), R_NONE);
    case File:
        return iGenInst(ic::File, memory_of_symbol(W(0)), R_NONE);
    case Cheat:
        return iGenInst(ic::cheat, iConstOpnd(W(0)), R_NONE);
    case Alloca: {
        into_own(W(1), W(0));
        // Rounds the size up to a multiple of 4: 10 becomes 13 and, masked with -4, 12. The stack
        // grows down, so esp after the subtraction is the address of the new block.
        iGenInst(ic::addi, iConstOpnd(3), W(0));
        iGenInst(ic::andi, iConstOpnd(-4), W(0));
        iGenInst(ic::Subi, iRegOpnd(W(0)), R_ESP);
        iGenInst(ic::movi, iRegOpnd(R_ESP), W(0));
        return set_reg(W(0), G_I);
    }
    case Scani: case Scanl:
        // Forces the value into its own register. A cleared entry is passed over, since
        // materialising it would stop in known.
        if (is_virtual(W(0)) && entry(W(0)).tag != T_NONE)
            into_own(W(0), W(0));
        return;
    case Tossi: case Scan0: case Scan1: case Scan2: case Scan3: case Scanx: case Spoil: case Targ: case Ph:
    case Bqq:
        return;
    default:
        unexpected(op);
    }
}

// A virtual register past its last use: its map entry and type are cleared.
void rKill(int r)
{
    // A cleared entry names no register, so yMapQueryMat makes no code for a value that is not
    // read any more.
    entry(r) = Opnd();
    yTypeMap[r] = G_I;
    if (yDEVTRACE)
        std::fprintf(stderr, "r%d is killed.\n", r - R_VIRT);
}
}  // namespace

void yTranslateToIcode(int block, int first, int last)
{
    yBlk &b = yCurRtn().blocks.at(block);
    out.clear();
    // The padded size starts from the number of grist records and grows in iGenInst.
    out_capacity = b.insts.size();
    out.reserve(out_capacity);
    cur_block = block;
    for (int i = first; i != -1; i = b.insts[i].next) {
        cur = &b.insts[i];
        if (yDEVTRACE) {
            std::fputs("*****", stderr);
            yDumpGristInst(*cur);
        }
        translate(cur->op);
        if (yEntryBlock == -2)
            yEntryBlock = block;
        int words = yOptab[cur->op][0] + yOptab[cur->op][1];
        // Operands are released after the translation, which still needs their entries. Bit k of
        // the bounds marks operand k as ending here; an operand of a kind above KX is passed over.
        for (int k = std::min(words, 3) - 1; k >= 0; --k) {
            int r = W(k);
            if (yOptab[cur->op][2 + k] <= KX && is_virtual(r) && (cur->bounds & (1u << k)))
                rKill(r);
        }
        if (yDEVTRACE)
            printIMap();
        if (i == last)
            break;
    }
    // The block's grist is given up here, so a block can be translated once. From now on first,
    // last and free refer to the records in yIcode.
    b.insts.clear();
    b.insts.shrink_to_fit();
    if (!out.empty()) {
        out.back().next = -1;
        out.front().prev = -1;
    }
    b.first = out.empty() ? -1 : 0;
    b.last = static_cast<int>(out.size()) - 1;
    std::size_t count = out.size();
    // Records beyond the used ones form the free list, chained downwards: with 7 used of 10, free
    // is 9, followed by 8, 7 and -1.
    out.resize(std::max(out_capacity, count));
    b.free = -1;
    for (std::size_t k = count; k < out.size(); ++k) {
        out[k] = IcodeInst();
        out[k].next = b.free;
        b.free = static_cast<int>(k);
    }
    // Covers blocks that were added after yExpandRoutine sized yIcode.
    if (yIcode.size() < yCurRtn().blocks.size())
        yIcode.resize(yCurRtn().blocks.size());
    yIcode[block] = std::move(out);
    out = {};
    // Takes over an array set aside from the previous routine, so that its storage is reused
    // instead of allocated again.
    if (!spare_blocks.empty()) {
        out = std::move(spare_blocks.back());
        spare_blocks.pop_back();
    }
}

namespace {
bool is_pass(unsigned op)
{
    switch (op) {
    case gr::Pass0: case gr::Pass1: case gr::Pass2: case gr::Pass3: case gr::Passd: case gr::Passf:
    case gr::Passi: case gr::Passl: case gr::Passx:
        return true;
    default:
        return false;
    }
}

void swap_contents(yInst &a, yInst &b)
{
    // The links stay where they are, so the order of the list changes without relinking.
    std::swap(a.op, b.op);
    std::swap(a.opnd, b.opnd);
    std::swap(a.x1, b.x1);
    std::swap(a.x2, b.x2);
    std::swap(a.bounds, b.bounds);
}

[[noreturn]] void yFixIfg(int) { yFatal("x() called; stubbed out"); }
}  // namespace

void iReversePasses()
{
    auto &blocks = yCurRtn().blocks;
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next) {
        auto &insts = blocks[b].insts;
        for (int i = blocks[b].first; i != -1;) {
            std::vector<int> run;
            // Collects a run of neighbouring passes. Arguments of a C call are pushed last to
            // first, so the run is mirrored: a b c becomes c b a, and the middle one stays put.
            for (int j = i; j != -1 && is_pass(insts[j].op); j = insts[j].next)
                run.push_back(j);
            if (run.size() >= 2)
                for (std::size_t k = 0; k < run.size() / 2; ++k)
                    swap_contents(insts[run[k]], insts[run[run.size() - 1 - k]]);
            // Continues behind the run, so that its members are not collected and reversed a
            // second time.
            i = run.empty() ? insts[i].next : insts[run.back()].next;
        }
    }
}

namespace {
// Indexed by label number and valid for the current routine; yExpandRoutine empties it.
std::vector<bool> handler_labels;

void iMarkHandler(int label)
{
    if (static_cast<std::size_t>(label) >= handler_labels.size())
        handler_labels.resize(label + 1);
    handler_labels[label] = true;
    yHasHandlers = true;
}

// Relies on the numbering of the grist operations: Call to Callx and Icall to Icallx must be
// unbroken ranges of calls.
bool calls(unsigned op) { return (op >= gr::Call && op <= gr::Callx) || (op >= gr::Icall && op <= gr::Icallx); }

// Flags the labels that calls name as their handlers; under -pic the GOT pointer is rebuilt
// after each: a new label L, then ebx := L + the GOT's offset from L.
void yGristToPIG_exc()
{
    auto &blocks = yCurRtn().blocks;
    // This pass over the whole routine is finished before the next one tests the labels, because a
    // label can stand ahead of the call that names it.
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next)
        for (int i = blocks[b].first; i != -1; i = blocks[b].insts[i].next)
            if (calls(blocks[b].insts[i].op) && blocks[b].insts[i].x1 != -1)
                iMarkHandler(blocks[b].insts[i].x1);
    if (!yPic)
        return;
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next)
        for (int i = blocks[b].first; i != -1; i = blocks[b].insts[i].next) {
            // Not to be used after yInsertAfter, which may move the array that this refers to.
            const yInst &in = blocks[b].insts[i];
            if (in.op != gr::Label || !yIsHandler(static_cast<int>(in.opnd[0])))
                continue;
            // Takes two new numbers from the routine's count, which is why this runs before
            // yMapIni sizes the map and before yScrRnbr is set.
            int r = yCurRtn().registers;
            yCurRtn().registers += 2;
            int l = yInventLabel();
            int at = yInsertAfter(b, i, gr::Label, l, 0, 0);
            at = yInsertAfter(b, at, gr::Eca, r, l, 0);
            at = yInsertAfter(b, at, gr::Gotx, r + 1, l, 0);
            i = yInsertAfter(b, at, gr::Addi, R_EBX, r, r + 1);
        }
}
}  // namespace

// Set by iMarkHandler and cleared for a new routine by yExpandRoutine.
bool yHasHandlers;

bool yIsHandler(int label)
{
    // Negative numbers are no handlers, nor are numbers beyond the vector, such as labels invented
    // after the marking.
    return label >= 0 && static_cast<std::size_t>(label) < handler_labels.size() && handler_labels[label];
}

void yExpandRoutine()
{
    handler_labels.clear();
    yHasHandlers = false;
    // The grist is rewritten before the map is set up, since this step can add registers and both
    // the map and the scratch counter start from the register count.
    yGristToPIG_exc();
    iReversePasses();
    yMarkIntervalBoundaries();
    yMapIni();
    yScrRnbr = yCurRtn().registers;
    F_reset();
    yEntryBlock = yEntryInst = -1;
    // Sets the storage of the last routine's arrays aside before assign drops them; clear keeps
    // their capacity.
    for (auto &insts : yIcode)
        if (insts.capacity() != 0) {
            insts.clear();
            spare_blocks.push_back(std::move(insts));
        }
    yIcode.assign(yCurRtn().blocks.size(), {});
    yFirstExpansion(yTranslateToIcode, yFixIfg);
    yMapFini();
}

void yTranslateRoutine()
{
    if (yFragment && yDots)
        yInitFragText();
    // Register allocation works on the icode made here, and the frame size is copied to the
    // routine after it, before the second expansion starts.
    yExpandRoutine();
    yRegisterAllocation();
    yCurRtn().frame_size = static_cast<int>(yFrameSize);
    // the expansion's temporaries lie in this frame: none may serve the next routine
    yTempCleanup();
    ySecondExpansion();
    // the object's file is not open yet: the object is written directly when one is named and
    // nothing asked for the assembler
    if (!yDotoName.empty() && !yForceAs)
        yTextSection();
}
