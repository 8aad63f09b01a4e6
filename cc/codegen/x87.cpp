// The x87 stack model and the translation of the floating grist families.
#include <array>
#include <cstdio>
#include <cstring>

#include "expand.h"
#include "objmodel.h"
#include "opindex.h"
#include "options.h"
#include "temps.h"
#include "xlate.h"
#include "ysupport.h"

using namespace xp;

namespace {
// Index in slots of the value held in st(0), or -1 when the stack is empty. Slot k stands for
// st(top - k): with top at 2, slot 0 is st(2) and slot 2 is st(0). Slot indexes count from the
// bottom, so they stay put across a push or pop while the st numbers shift.
int top = -1;
// The i-number held in each x87 register, deepest first. Each emitted instruction that moves the
// hardware stack needs the matching change here, or later operands name the wrong register.
int slots[8];
// What F_save leaves for F_rest. There is room for one save at a time, so a second F_save before
// F_rest would overwrite the first.
int saved_top = -1;
int saved_slots[8];
yTemp *saved_temps[8];

// The conversion routines by unsignedness, source and target type: entry + 1, 0 until declared.
int conversion_entries[2][5][5];

// These three tables are indexed by type code and cover the first five codes only; the byte and
// halfword types lie beyond them.
const std::uint32_t store_ops[5] = {ic::Sti, ic::Stl, ic::Stf, ic::Std, ic::Stx};
const std::uint32_t fload_ops[5] = {ic::Ldi, ic::Ldl, ic::Ldf, ic::Ldd, ic::Ldx};
// An x value takes 12 bytes, which is also the size of the spill slots and of the F_save
// temporaries.
const int float_size[5] = {4, 8, 4, 8, 12};

// Finds the slot of R; a missing value ends the compilation, so callers need no failure check but
// must know that R is on the stack.
int slot_of(int r)
{
    if (top < 0)
        yFatal("****** ERROR: i-number %d is not in F_ stack (stack is empty) !!!\n", r - R_VIRT);
    for (int k = top; k >= 0; --k)
        if (slots[k] == r)
            return k;
    yFatal("****** ERROR: i-number %d is not in F_ stack !!!\n", r - R_VIRT);
}

// Asks both the entry and the slots. An integer in a register also has an entry that names itself,
// so only the slot search shows that the value is on the x87 stack.
bool on_stack(int r)
{
    if (!is_virtual(r))
        return false;
    const Opnd &o = entry(r);
    if (!(o.tag == T_REG && !o.mem && o.base == r))
        return false;
    for (int k = top; k >= 0; --k)
        if (slots[k] == r)
            return true;
    return false;
}

Opnd frame_slot(std::int32_t offset) { return iFillOpnd(1, T_BASED, R_EBP, -1, offset); }
Opnd temp_slot(const yTemp *t) { return frame_slot(t->offset); }

// Stores st(0), the value R, into a new 12-byte frame slot that becomes R's entry.
void spill_top(int r)
{
    // The store pops the hardware stack and F_pop repeats that in the model. The type becomes G_X
    // because the slot now holds the 12-byte form; a later load picked by the old type would read
    // it in the wrong format.
    Opnd slot = frame_slot(yInventAutoDatum(12, 2));
    iGenInst(ic::Stx, slot, R_ST0);
    F_pop();
    entry(r) = slot;
    yTypeMap[r] = G_X;
}
}  // namespace

void F_reset()
{
    // Only the model is cleared: no code is emitted and the operand entries stay as they are.
    top = saved_top = -1;
    std::memset(slots, 0, sizeof slots);
}

// Names the value about to be loaded. Call it before emitting the load, since making room may
// itself emit an exchange and a store that must come first.
void F_push(int r)
{
    // All eight registers are in use, so the deepest value goes to memory. F_xch swaps slots 0 and
    // 7, the spill lowers top to 6 and the push brings it back to 7. The former top thus survives,
    // but as the deepest value.
    if (top == 7) {
        int deepest = slots[0];
        F_xch(deepest);
        spill_top(deepest);
    }
    slots[++top] = r;
    if (yDEVTRACE)
        std::fprintf(stderr, "FPU PUSH: i%d; level = %d\n", r - R_VIRT, top);
}

void F_pop()
{
    if (top < 0)
        yFatal("****** ERROR: attempt to pop from empty F_ stack !!!\n");
    slots[top--] = 0;
    if (yDEVTRACE)
        std::fprintf(stderr, "FPU POP: level = %d\n", top);
}

// With top at 2 and R in slot 0 this gives R_ST0 + 2. The number holds only until the next push,
// pop or exchange.
int F_get(int r) { return R_ST0 + (top - slot_of(r)); }

// Renames the value in register ST without emitting code, by the inverse of the mapping in F_get.
void F_set(int st, int r)
{
    slots[top - (st - R_ST0)] = r;
    if (yDEVTRACE)
        std::fprintf(stderr, "FPU SET: i%d to St%d\n", r - R_VIRT, st - R_ST0);
}

// Brings R to st(0). Nothing is emitted when it is there already; otherwise the model swaps the
// same two places as the instruction.
void F_xch(int r)
{
    int k = slot_of(r);
    if (k == top)
        return;
    if (yDEVTRACE)
        std::fprintf(stderr, "FPU XCH: TOP = i%d; inbr = i%d; Reg = St%d\n", slots[top] - R_VIRT, r - R_VIRT,
                     top - k);
    iGenInst(ic::Fxch, Opnd(), R_ST0 + (top - k));
    std::swap(slots[k], slots[top]);
}

// Exchanges st(0) and st(1) whatever they hold, so at least two values must be on the stack.
void F_revers_top()
{
    if (yDEVTRACE)
        std::fprintf(stderr, "FPU REV: TOP = i%d\n", slots[top] - R_VIRT);
    iGenInst(ic::Fxch, Opnd(), R_ST0 + 1);
    std::swap(slots[top], slots[top - 1]);
}

// Empties the stack into temporaries, top first, in the 12-byte form so that no digits are lost.
// The entries keep naming registers, so the values count as off the stack until F_rest brings them
// back.
void F_save()
{
    saved_top = top;
    for (int k = top; k >= 0; --k) {
        saved_slots[k] = slots[k];
        saved_temps[k] = yGetTemp(12, 2);
        iGenInst(ic::Stx, temp_slot(saved_temps[k]), R_ST0);
        F_pop();
    }
}

void F_rest()
{
    // Loads in the order of the stores, so the old top goes in first and ends up deepest: A above
    // B comes back as B above A. F_push records the new order, and lookups go by i-number, so the
    // reversal does no harm.
    for (int k = saved_top; k >= 0; --k) {
        F_push(saved_slots[k]);
        iGenInst(ic::Ldx, temp_slot(saved_temps[k]), R_ST0);
        yFreeTemp(saved_temps[k]);
    }
    saved_top = -1;
}

void F_prnt()
{
    for (int k = top; k >= 0; --k)
        std::fprintf(stderr, "=== FPU STACK: St%d == i%d : %d\n", top - k, slots[k] - R_VIRT, yTypeMap.at(slots[k]));
}

// Makes sure that R is on the stack, not that it is at the top: a value already there stays in its
// slot, hence the F_xch that many callers add.
void iFLoad(int r)
{
    if (on_stack(r))
        return;
    // Operand and type are taken while the entry still describes memory; the entry turns into a
    // register only after the load is emitted.
    Opnd from = entry(r);
    std::uint8_t type = yTypeMap[r];
    F_push(r);
    iGenInst(fload_ops[type], from, R_ST0);
    entry(r) = iRegOpnd(r);
}

// Zero means undeclared, so the next conversion of each kind declares its routine again.
void yRefreshFstExp() { std::memset(conversion_entries, 0, sizeof conversion_entries); }

namespace {
// A floating operand that the operation pops but that is used again goes to memory first.
void keep(int r, int word)
{
    // A clear bit in bounds marks a value with a later use; for operand word 1 the bit tested is 1
    // << 1, that is 2. The spill also turns the type into G_X, which callers that read the type
    // afterwards will see.
    if (on_stack(r) && !(cur->bounds & (1u << word))) {
        F_xch(r);
        spill_top(r);
    }
}

// R in memory or on the stack; x values are always loaded.
void ready(int r, int word)
{
    keep(r, word);
    // x87 arithmetic takes 32-bit and 64-bit floating operands from memory but no 80-bit ones. The
    // test comes after keep because a spill there makes the type G_X.
    if (yTypeMap.at(r) == G_X)
        iFLoad(r);
}

Opnd memory_form(int r) { return on_stack(r) ? iRegOpnd(F_get(r)) : entry(r); }

// Gives the slot of the consumed operand to the result. No code is emitted: the instruction has
// already replaced the value in st(0).
void result_at_top(int r0, std::uint8_t type)
{
    slots[top] = r0;
    set_reg(r0, type);
}

void result_in_slot(int k, int r0, std::uint8_t type)
{
    slots[k] = r0;
    set_reg(r0, type);
}

// Emits R0 = L op R in one of four ways, by which operands are on the stack. The result takes over
// the slot of an operand that was there, so the depth grows by one only when both come from
// memory.
void iFbin(std::uint32_t icop, bool commutative, std::uint8_t type)
{
    int r0 = W(0), l = W(1), r = W(2);
    ready(l, 1);
    ready(r, 2);
    bool ls = on_stack(l), rs = on_stack(r);
    if (ls && !rs) {
        F_xch(l);
        iGenInst(icop, entry(r), R_ST0);
        result_at_top(r0, type);
    } else if (ls && rs) {
        // L is at the top and order does not matter, so the result goes into the register of R and
        // L is popped. With R in slot 0 and L in slot 1, the operation targets st(1), top drops to
        // 0 and slot 0 becomes R0.
        if (slots[top] == l && commutative) {
            int kr = slot_of(r);
            iGenInst(icop, iRegOpnd(R_ST0), F_get(r));
            F_pop();
            result_in_slot(kr, r0, type);
        } else {
            // Otherwise R must be the popped top and L the destination. The slot of L is read
            // after the exchange, which may have moved L.
            F_xch(r);
            int kl = slot_of(l);
            iGenInst(icop, iRegOpnd(R_ST0), F_get(l));
            F_pop();
            result_in_slot(kl, r0, type);
        }
    } else if (rs) {
        // Having R at the top also protects it from the push below: if the stack is full, F_push
        // spills the deepest value, which cannot then be R.
        F_xch(r);
        if (commutative) {
            iGenInst(icop, entry(l), R_ST0);
            result_at_top(r0, type);
        } else {
            // L op R needs L loaded above R. The result is recorded in the slot of R once the
            // loaded copy is popped: R in slot 0 and L in slot 1 leave R0 in slot 0.
            Opnd left = entry(l);
            F_push(r0);
            iGenInst(fload_ops[yTypeMap[l]], left, R_ST0);
            int kr = slot_of(r);
            iGenInst(icop, iRegOpnd(F_get(r)), R_ST0);
            F_pop();
            result_in_slot(kr, r0, type);
        }
    } else {
        // L is loaded straight under the name R0 instead of through iFLoad, so the entry of L goes
        // on describing its memory.
        Opnd left = entry(l), right = entry(r);
        F_push(r0);
        iGenInst(fload_ops[yTypeMap[l]], left, R_ST0);
        iGenInst(icop, right, R_ST0);
        set_reg(r0, type);
    }
}

void iFunar(std::uint32_t icop, std::uint8_t type)
{
    keep(W(1), 1);
    iFLoad(W(1));
    // Needed because iFLoad leaves a value that is already on the stack where it is, while the
    // instruction works on st(0).
    F_xch(W(1));
    iGenInst(icop, Opnd(), R_ST0);
    result_at_top(W(0), type);
}

// Stores st(0) into a temporary of SIZE bytes and loads it back as TYPE.
void round_through_temp(std::uint8_t type)
{
    // The registers can hold more digits than TYPE has; the trip through memory drops them. The
    // store pops and the load pushes, so the model needs no change, and the temporary is free
    // again once the value is reloaded.
    yTemp *t = yGetTemp(float_size[type], 2);
    iGenInst(store_ops[type], temp_slot(t), R_ST0);
    iGenInst(fload_ops[type], temp_slot(t), R_ST0);
    yFreeTemp(t);
}

void widen(std::uint8_t to)
{
    int r1 = W(1);
    keep(r1, 1);
    // A value on the stack may carry more digits than its own type, and these would show in the
    // wider result, so it is first rounded to the source type.
    if (on_stack(r1)) {
        F_xch(r1);
        round_through_temp(yTypeMap[r1]);
    } else {
        iFLoad(r1);
    }
    result_in_slot(slot_of(r1), W(0), to);
}

void iFFs(std::uint8_t to)
{
    int r1 = W(1);
    keep(r1, 1);
    iFLoad(r1);
    F_xch(r1);
    // Narrowing rounds to the target type, whereas widen rounds to the source type.
    round_through_temp(to);
    result_at_top(W(0), to);
}

// An integer value as a memory operand for a load onto the stack.
Opnd integer_memory(int r, bool wide, yTemp *&temp)
{
    // Integer loads onto the x87 stack read memory, so a value in a register is stored first. TEMP
    // is set only on that path, and the caller frees it after emitting the load.
    if (is_virtual(r) && entry(r).mem) {
        std::uint8_t t = yTypeMap[r];
        if (t > G_UH)
            yFatal("Bad type of operand in <mrt2reg>");
        // Byte and halfword values are extended to 32 bits in the register of R and stored in a
        // new 4-byte slot. The entry then points to that slot with type G_I, so a later conversion
        // of R reads it directly.
        if (t >= G_B) {
            static const std::uint32_t extend[4] = {ic::sextb, ic::Zextb, ic::sexth, ic::Zexth};
            iGenInst(extend[t - G_B], entry(r), r);
            set_reg(r, G_I);
            Opnd slot = frame_slot(yInventAutoDatum(4, 2));
            iGenInst(ic::Sti, slot, r);
            entry(r) = slot;
        }
        return entry(r);
    }
    temp = yGetTemp(wide ? 8 : 4, 2);
    iGenInst(wide ? ic::Stl : ic::Sti, temp_slot(temp), in_register(r));
    return temp_slot(temp);
}

// An integer of 32 bits (64 when WIDE) loaded onto the stack is exact there; a float (a double
// from 64 bits) may hold fewer digits, so the value is rounded to it as a conversion must.
void round_integer_to(bool wide, std::uint8_t to)
{
    // A float has 24 significant bits and a double 53: 16777217 must become 16777216 as a float,
    // while each 32-bit integer fits a double and needs no rounding.
    if (to == G_F || (wide && to == G_D))
        round_through_temp(to);
}

void int_to_float(bool wide, std::uint8_t to)
{
    yTemp *temp = nullptr;
    // The operand is made ready before the push, and the temporary is freed only after the load
    // that reads it.
    Opnd from = integer_memory(W(1), wide, temp);
    F_push(W(0));
    iGenInst(wide ? ic::Fldl : ic::Fldi, from, R_ST0);
    round_integer_to(wide, to);
    set_reg(W(0), to);
    if (temp)
        yFreeTemp(temp);
}

int unsigned_constant(bool wide)
{
    // Single-precision bit patterns of 2^63 and 2^31, the amounts that iUnsignedToFloat subtracts
    // before its signed load and adds back afterwards.
    const std::uint32_t bits = wide ? 0x5f000000u : 0x4f000000u;
    unsigned char bytes[4];
    std::memcpy(bytes, &bits, 4);
    // The segment data is for a little-endian target, so a big-endian host has to reverse the
    // bytes.
    if (yHostBigEndian())
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    return referenced(ySeg.at(ySeConst(bytes, 4, 2, 4)).symbol);
}

// The x87 integer load is signed, so the value is first shifted down by half its range and the
// same amount is added back in floating form. For 32 bits, 0xFFFFFFFF becomes 2147483647, and
// adding 2147483648 gives 4294967295; 0 becomes -2147483648 and returns to 0.
void iUnsignedToFloat(bool wide, std::uint8_t to)
{
    ScratchScope scope;
    int s1 = new_scratch(), s2 = new_scratch();
    yTypeMap[s1] = wide ? G_L : G_I;
    yTemp *t = yGetTemp(wide ? 8 : 4, 2);
    int r1 = W(1);
    // a register operand is copied with a move: a load's operand registers hold an address
    if (is_virtual(r1) && entry(r1).mem)
        iGenInst(wide ? ic::Ldl : ic::Ldi, entry(r1), s1);
    else
        iGenInst(wide ? ic::movl : ic::movi, iRegOpnd(in_register(r1)), s1);
    if (!wide)
        iGenInst(ic::Subi, iConstOpnd(static_cast<int>(0x80000000u)), s1);
    iGenInst(wide ? ic::Stl : ic::Sti, temp_slot(t), s1);
    // The low word of 2^63 is zero, so subtracting it can change only the high word, which lies 4
    // bytes up in the temporary.
    if (wide) {
        Opnd high = temp_slot(t);
        high.disp += 4;
        iGenInst(ic::Ldi, high, s2);
        iGenInst(ic::Subi, iConstOpnd(static_cast<int>(0x80000000u)), s2);
        iGenInst(ic::Sti, high, s2);
    }
    F_push(W(0));
    iGenInst(wide ? ic::Fldl : ic::Fldi, temp_slot(t), R_ST0);
    yFreeTemp(t);
    int sym = unsigned_constant(wide);
    Opnd constant = memory_of_symbol(sym);
    // Position-independent code first gets the address of the constant through EBX. S1 can serve
    // for it because its integer is already stored, but its type must change to that of a 32-bit
    // address.
    if (yPic) {
        yTypeMap[s1] = G_I;
        iGen(1, ic::Ldiv, s1, T_BASED, R_EBX, sym, 0);
        constant = iFillOpnd(1, T_REG, s1);
    }
    iGenInst(ic::Addf, constant, R_ST0);
    // Rounding has to follow the addition. For the unsigned value 1 the shifted integer is
    // -2147483647; rounded to float at that point it would be -2147483648 and the sum would be 0.
    round_integer_to(wide, to);
    set_reg(W(0), to);
}

int iCnvRoutine(std::uint8_t from, std::uint8_t to, bool uns)
{
    // The source type picks the cell but not the name, so the floating types share one routine for
    // each target and signedness.
    int &e = conversion_entries[uns][from][to];
    if (e == 0) {
        const char *name = to == G_L ? (uns ? "__xtoull" : "__xtoll") : (uns ? "__xtoul" : "__xtol");
        e = yDeclareCallee(name) + 1;
    }
    return e - 1;
}

void iFloatToInt(std::uint8_t to, bool uns)
{
    int r1 = W(1);
    // Read before keep, which turns the type into G_X when it spills; the rounding and the choice
    // of routine depend on the original type.
    std::uint8_t from = yTypeMap.at(r1);
    keep(r1, 1);
    if (on_stack(r1)) {
        F_xch(r1);
        round_through_temp(from);
    } else {
        iFLoad(r1);
    }
    // The routine takes its argument in st(0) and consumes it, so the model drops the value before
    // the call. The integer result is then moved out of R_EAX.
    F_pop();
    iGenInst(ic::call, entry_opnd(iCnvRoutine(from, to, uns)), R_NONE);
    iGenInst(to == G_L ? ic::movl : ic::movi, iRegOpnd(R_EAX), W(0));
    set_reg(W(0), to);
}

// Stores floating VALUE of TYPE at ADDRESS.
void iStf(int value, const Opnd &address, std::uint8_t type)
{
    keep(value, 0);
    if (on_stack(value)) {
        F_xch(value);
        iGenInst(store_ops[type], address, R_ST0);
        F_pop();
        return;
    }
    ScratchScope scope;
    int s = new_scratch();
    Opnd from = entry(value), to = address;
    // A value in memory is copied through an integer register in 4-byte steps, one for a float,
    // two for a double and three for an x value, without touching the x87 stack.
    for (int w = 0; w < float_size[type] / 4; ++w, from.disp += 4, to.disp += 4) {
        iGenInst(ic::Ldi, from, s);
        iGenInst(ic::Sti, to, s);
    }
}

void iPassFloat(std::uint8_t type)
{
    int r = W(0);
    keep(r, 0);
    // A 12-byte value cannot be passed as a float or double word by word, since its bytes are in
    // another format; loading it lets the pass operation convert it. A value that keep has just
    // spilled takes this way too.
    if (yTypeMap.at(r) == G_X && type != G_X)
        iFLoad(r);
    if (on_stack(r)) {
        F_xch(r);
        iGenInst(iPassOp[type], iRegOpnd(R_ST0), R_NONE);
        F_pop();
        return;
    }
    ScratchScope scope;
    int s = new_scratch();
    Opnd from = entry(r);
    // The highest word goes first: a double passes the word at offset 4 and then the one at 0, so
    // on a stack that grows down the words end up in memory order.
    for (int w = float_size[type] / 4 - 1; w >= 0; --w) {
        Opnd word = from;
        word.disp += 4 * w;
        iGenInst(ic::Ldi, word, s);
        iGenInst(ic::passi, iRegOpnd(s), R_NONE);
    }
}

// A Passf whose next instruction calls "__logf" or "__log10f" becomes the logarithm inline,
// and that call nothing.
// The intrinsic a call stands for: 0 "__logf", 1 "__log10f", -1 none.
int GetIntr(const yInst &call)
{
    const char *name = yEntryName(static_cast<int>(call.opnd[1]));
    if (std::strcmp(name, "__logf") == 0)
        return 0;
    return std::strcmp(name, "__log10f") == 0 ? 1 : -1;
}

// Gives up before emitting anything, so that on false the caller can still pass the argument as
// usual.
bool inline_logarithm()
{
    yInst *call = next_inst();
    if (!call || call->op != gr::Callf)
        return false;
    int intrinsic = GetIntr(*call);
    if (intrinsic < 0)
        return false;
    std::uint32_t icop = intrinsic == 0 ? ic::Logf : ic::Log10f;
    keep(W(0), 0);
    iFLoad(W(0));
    F_xch(W(0));
    iGenInst(icop, Opnd(), R_ST0);
    // The result gets the register of the call, not of the Passf, because later grist refers to
    // that one. The call itself becomes a Ph, so its result is not produced twice.
    result_at_top(static_cast<int>(call->opnd[0]), G_F);
    call->op = gr::Ph;
    return true;
}

void return_float()
{
    iFLoad(W(0));
    F_xch(W(0));
    // The value stays in st(0) for the caller of the routine. Only the model forgets it, so no
    // store is emitted.
    F_pop();
    iGenInst(ic::ret, Opnd(), R_NONE);
}

void toss(std::uint8_t type)
{
    int r = W(0);
    if (!on_stack(r))
        return;
    F_xch(r);
    // The store serves only to pop the register. Nobody reads the temporary, so it is freed at
    // once; a value that is not on the stack needs no code at all.
    yTemp *t = yGetTemp(type == G_D ? 8 : 4, 2);
    iGenInst(store_ops[type], temp_slot(t), R_ST0);
    yFreeTemp(t);
    F_pop();
}

// Left at st(0), right (when on the stack) at st(1).
void iFStackPair(int a, int b)
{
    if (on_stack(b)) {
        // With B in slot 0, another value in slot 1 and A in slot 2: B is brought to the top,
        // exchanged down to slot 1, and the last exchange then lifts A from slot 0 to the top,
        // leaving B at st(1).
        int kb = slot_of(b);
        if (kb < top - 1)
            F_xch(b);
        if (slots[top] == b)
            F_revers_top();
    }
    F_xch(a);
}

// Compares W(LEFT) with W(RIGHT); true when the right operand was on the stack.
bool float_compare(std::uint32_t cmp, int left, int right)
{
    int l = W(left), r = W(right);
    keep(l, left);
    keep(r, right);
    // An x value, or any operand of Cmpux, cannot be compared from memory and has to be on the
    // stack.
    if (!on_stack(r) && (yTypeMap.at(r) == G_X || cmp == ic::Cmpux))
        iFLoad(r);
    // R goes to the top first, so that loading L puts the pair at st(0) and st(1). It also keeps R
    // from being the value that a full stack spills.
    if (!on_stack(l) && on_stack(r)) {
        F_xch(r);
        iFLoad(l);
    } else {
        iFLoad(l);
        iFStackPair(l, r);
    }
    // Noted before the pops, after which on_stack could no longer tell. The comparison removes L,
    // and R as well if it was on the stack.
    bool right_on_stack = on_stack(r);
    iGenInst(cmp, memory_form(r), F_get(l));
    F_pop();
    if (right_on_stack)
        F_pop();
    return right_on_stack;
}

// One relation: its operator for each of the three types and the flag test that yields it. The
// tests are the unsigned ones because an x87 comparison reports through the carry and zero flags.
struct FloatCompare {
    unsigned d, f, x;
    std::uint32_t set;
    bool unordered_test;  // Cmpux
};

void iRccf(const FloatCompare &c, unsigned op)
{
    std::uint32_t cmp = c.unordered_test ? ic::Cmpux : op == c.d ? ic::Cmpd : op == c.f ? ic::Cmpf : ic::Cmpx;
    float_compare(cmp, 1, 2);
    int r0 = W(0);
    // An unordered comparison, as with a NaN, sets parity, carry and zero together. Below,
    // below-or-equal and equal would then read as true and not-equal as false, so the parity jump
    // goes to code that loads the right constant: 1 for not-equal, 0 for the others. Above and
    // above-or-equal need a clear carry and are false already.
    if (c.set == ic::rb || c.set == ic::rbe || c.set == ic::re || c.set == ic::rne) {
        int l1 = yInventLabel(), l2 = yInventLabel();
        iGenInst(ic::Jp, memory_of_symbol(yLab.at(l1).symbol), R_NONE);
        iGenInst(c.set, Opnd(), r0);
        iGenInst(ic::jmp, memory_of_symbol(yLab.at(l2).symbol), R_NONE);
        iGenInst(ic::Label, memory_of_symbol(yLab.at(l1).symbol), R_NONE);
        iGenInst(ic::Ldi, iConstOpnd(c.set == ic::rne ? 1 : 0), r0);
        iGenInst(ic::Label, memory_of_symbol(yLab.at(l2).symbol), R_NONE);
    } else {
        iGenInst(c.set, Opnd(), r0);
    }
    set_reg(r0, G_I);
}

struct FloatBranch {
    unsigned d, f, x;
    std::uint32_t jump;
    bool unordered_test;
    int kind;  // 1 taken when unordered, 2 not taken
};

void iCbrx(const FloatBranch &c, unsigned op)
{
    std::uint32_t cmp = c.unordered_test ? ic::Cmpux : op == c.d ? ic::Cmpd : op == c.f ? ic::Cmpf : ic::Cmpx;
    Opnd target = memory_of_symbol(yLab.at(W(2)).symbol);
    float_compare(cmp, 0, 1);
    // The parity jump must come before the condition, since unordered operands also set carry and
    // zero. Kind 1 sends them to the target; kind 2 jumps over the conditional branch so that they
    // fall through.
    if (c.kind == 1) {
        iGenInst(ic::Jp, target, R_NONE);
        iGenInst(c.jump, target, R_NONE);
    } else {
        int l = yInventLabel();
        Opnd skip = memory_of_symbol(yLab.at(l).symbol);
        iGenInst(ic::Jp, skip, R_NONE);
        iGenInst(c.jump, target, R_NONE);
        iGenInst(ic::Label, skip, R_NONE);
    }
}
}  // namespace

// Takes a call's result from st(0), where the model does not know of it yet, and brings back the
// values that F_save put away.
void iFloatCallValue(int r0, std::uint8_t type)
{
    if (type == G_F) {
        yTemp *t = yGetTemp(4, 2);
        // The store rounds the result to float and empties st(0). The saved values are restored
        // first, and the result is then loaded above them.
        iGenInst(ic::Stf, temp_slot(t), R_ST0);
        F_rest();
        F_push(r0);
        iGenInst(ic::Ldf, temp_slot(t), R_ST0);
        yFreeTemp(t);
    } else {
        // The result is already at the bottom of the hardware stack, so it has to be named before
        // F_rest loads the saved values above it.
        F_push(r0);
        F_rest();
    }
    set_reg(r0, type);
}

// Translates the current instruction if OP belongs to a floating family; false means that nothing
// was emitted and the operator is left to the caller.
bool iTranslateFloat(unsigned op)
{
    using namespace gr;
    struct Binary {
        unsigned op;
        std::uint32_t icop;
        bool commutative;
        std::uint8_t type;
    };
    static const Binary binaries[] = {
        {Addd, ic::Addd, true, G_D}, {Subd, ic::Subd, false, G_D}, {Muld, ic::Muld, true, G_D},
        {Divd, ic::Divd, false, G_D}, {Addf, ic::Addf, true, G_F}, {Subf, ic::Subf, false, G_F},
        {Mulf, ic::Mulf, true, G_F}, {Divf, ic::Divf, false, G_F}, {Addx, ic::Addx, true, G_X},
        {Subx, ic::Subx, false, G_X}, {Mulx, ic::Mulx, true, G_X}, {Divx, ic::Divx, false, G_X},
    };
    static const OpIndex<Binary> binary_of(binaries, &Binary::op);
    if (const Binary *b = binary_of.find(op))
        return iFbin(b->icop, b->commutative, b->type), true;
    static const FloatCompare compares[] = {
        {Reqd, Reqf, Reqx, ic::re, true}, {Rned, Rnef, Rnex, ic::rne, true}, {Rged, Rgef, Rgex, ic::rae, false},
        {Rgtd, Rgtf, Rgtx, ic::ra, false}, {Rled, Rlef, Rlex, ic::rbe, false}, {Rltd, Rltf, Rltx, ic::rb, false},
    };
    static const OpIndex<FloatCompare> compare_of(
        compares, [](const FloatCompare &c) { return std::array<unsigned, 3>{c.d, c.f, c.x}; });
    if (const FloatCompare *c = compare_of.find(op))
        return iRccf(*c, op), true;
    // The negated relations are separate rows, not swapped forms of the plain ones: "not less
    // than" holds for unordered operands and so has kind 1, while "greater or equal" uses the same
    // jump with kind 2.
    static const FloatBranch branches[] = {
        {Cbreqd, Cbreqf, Cbreqx, ic::je, true, 2}, {Cbrned, Cbrnef, Cbrnex, ic::jne, true, 1},
        {Cbrged, Cbrgef, Cbrgex, ic::jae, false, 2}, {Cbrgtd, Cbrgtf, Cbrgtx, ic::ja, false, 2},
        {Cbrled, Cbrlef, Cbrlex, ic::jbe, false, 2}, {Cbrltd, Cbrltf, Cbrltx, ic::jb, false, 2},
        {Cbrnltd, Cbrnltf, Cbrnltx, ic::jae, false, 1}, {Cbrnled, Cbrnlef, Cbrnlex, ic::ja, false, 1},
        {Cbrngtd, Cbrngtf, Cbrngtx, ic::jbe, false, 1}, {Cbrnged, Cbrngef, Cbrngex, ic::jb, false, 1},
    };
    static const OpIndex<FloatBranch> branch_of(
        branches, [](const FloatBranch &c) { return std::array<unsigned, 3>{c.d, c.f, c.x}; });
    if (const FloatBranch *c = branch_of.find(op))
        return iCbrx(*c, op), true;
    switch (op) {
    case Absd: iFunar(ic::Absd, G_D); return true;
    case Absf: iFunar(ic::Absf, G_F); return true;
    case Negd: iFunar(ic::Negd, G_D); return true;
    case Negf: iFunar(ic::Negf, G_F); return true;
    case Negx: iFunar(ic::Negx, G_X); return true;
    case Sqrtd: iFunar(ic::Sqrtd, G_D); return true;
    case Sqrtf: iFunar(ic::Sqrtf, G_F); return true;
    case Cnvfd: widen(G_D); return true;
    case Cnvfx: case Cnvdx: widen(G_X); return true;
    case Cnvdf: case Cnvxf: iFFs(G_F); return true;
    case Cnvxd: iFFs(G_D); return true;
    case Cnvif: int_to_float(false, G_F); return true;
    case Cnvid: int_to_float(false, G_D); return true;
    case Cnvix: int_to_float(false, G_X); return true;
    case Cnvlf: int_to_float(true, G_F); return true;
    case Cnvld: int_to_float(true, G_D); return true;
    case Cnvlx: int_to_float(true, G_X); return true;
    case Ucnvif: iUnsignedToFloat(false, G_F); return true;
    case Ucnvid: iUnsignedToFloat(false, G_D); return true;
    case Ucnvix: iUnsignedToFloat(false, G_X); return true;
    case Ucnvlf: iUnsignedToFloat(true, G_F); return true;
    case Ucnvld: iUnsignedToFloat(true, G_D); return true;
    case Ucnvlx: iUnsignedToFloat(true, G_X); return true;
    case Cnvfi: case Cnvdi: case Cnvxi: iFloatToInt(G_I, false); return true;
    case Cnvfl: case Cnvdl: case Cnvxl: iFloatToInt(G_L, false); return true;
    case Ucnvfi: case Ucnvdi: case Ucnvxi: iFloatToInt(G_I, true); return true;
    case Ucnvfl: case Ucnvdl: case Ucnvxl: iFloatToInt(G_L, true); return true;
    case Std: iStf(W(0), memory_at_sum(W(1), W(2)), G_D); return true;
    case Stf: iStf(W(0), memory_at_sum(W(1), W(2)), G_F); return true;
    case Stx: iStf(W(0), memory_at_sum(W(1), W(2)), G_X); return true;
    case Stdc: iStf(W(0), memory_at(W(1), W(2)), G_D); return true;
    case Stfc: iStf(W(0), memory_at(W(1), W(2)), G_F); return true;
    case Stxc: iStf(W(0), memory_at(W(1), W(2)), G_X); return true;
    case Passd: iPassFloat(G_D); return true;
    case Passf:
        if (!inline_logarithm())
            iPassFloat(G_F);
        return true;
    case Passx: iPassFloat(G_X); return true;
    case Retd: case Retf: case Retx: return_float(); return true;
    case Tossd: toss(G_D); return true;
    case Tossf: toss(G_F); return true;
    // Accepted without emitting code; returning true keeps the caller from treating them as
    // unknown.
    case Scanf: case Scand: return true;
    default: return false;
    }
}
