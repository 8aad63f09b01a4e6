// Icode, quarn's second instruction form: x86-level instructions whose operands may still name
// virtual registers. The operand and instruction records, the operator table, insertion into a
// block's record array, assembly text and the debugging dumps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Register numbers: 0-7 the integer registers, 8-15 st(0)-st(7), 16 and up virtual.
enum : int {
    R_EAX = 0, R_EDX, R_ECX, R_EBX, R_EBP, R_ESP, R_ESI, R_EDI, R_ST0, R_VIRT = 16, R_NONE = -1
};
// The mask bit of register R.
constexpr std::uint32_t yRegBit(int r) { return 0x80000000u >> r; }

// Value types of icode.
enum IcType : std::uint32_t {
    IT_D = 0, IT_F, IT_I, IT_L, IT_X, IT_RTN, IT_LINE, IT_FILE, IT_CHEAT, IT_LABEL, IT_NONE = 11
};

namespace ic {
enum Op : std::uint32_t {
    addi, addl, andi, andl, call, calli, calll, calls, callluns, cheat, cmpi, cmpl, cmpul, cnvil, cnvli,
    divi, Eca, Ecd, Entry, File, Gotx, icall, icalli, icalls, ijmp,
    ja, jae, jb, jbe, je, jge, jgl, jl, jle, jmp, jne,
    LabelEh, Label, Ldb, Ldh, Ldi, Ldl, Lea, Line, Ldie, Ldiv, movd, movf, movi, movl, movx, muli,
    negi, negl, noti, notl, ori, orl, passi, passl, IPh, remi, ret, reti, retl, rets,
    ra, rae, rb, rbe, re, rge, rgl, rl, rle, rne, sextb, sexth, shli, shll, srai, sral, srli, srll,
    Stb, Sth, Sti, Stim, Stim1, Stl, Subi, Subl, Targd, Targm, Tjmp, Ucnvil, Udivi, Uremi, Xori, Xorl,
    Zextb, Zexth, Absd, Addd, Subd, Muld, Divd, Absf, Addf, Subf, Mulf, Divf, Addx, Subx, Mulx, Divx,
    Ldd, Ldf, Fldi, Fldl, Ldx, Negd, Negf, Negx, Sqrtd, Sqrtf, Std, Stf, Stfi, Stfl, Stx,
    Passd, Passf, Passx, Retd, Retf, Cmpf, Cmpd, Cmpx, Cmpux, Jp, Fxch, Logf, Log10f, FstpSt0,
    IcBecome, IcIbecome, N_OPS
};
}

// The operator table: name, places the allocator examines (3 or 0), operand type, result
// type, assembly mnemonic (none for IcBecome and IcIbecome).
struct IopRow {
    const char *name;
    std::uint32_t places, operand, result;
    const char *text;
};
extern const IopRow yIoptab[ic::N_OPS];
inline const char *yIopName(std::uint32_t op) { return yIoptab[op].name; }
extern const char *const iRegNm[16];
extern const char *const yRegName[16];

// Operand tags: bit 1 displacement or constant, 2 base, 4 index.
enum : std::uint32_t { T_NONE = 0, T_CONST = 1, T_REG = 2, T_BASED = 3, T_INDEX = 5, T_FULL = 7 };

struct Opnd {
    std::uint32_t tag = T_NONE;
    std::int32_t base = R_NONE;
    std::int32_t index = R_NONE;
    std::int32_t sym = -1;
    std::int32_t disp = 0;
    std::uint8_t scale = 0;
    std::uint8_t mem = 0;
};

struct IcodeInst {
    std::uint32_t op = ic::IPh;
    std::int32_t reg = R_NONE;
    std::int32_t next = -1, prev = -1;
    std::int32_t ehLabel = -1, ehSym = -1;
    Opnd opnd;
    std::uint8_t marks = 0;
};

// The icode record arrays of the current routine's blocks, by block number; the block
// records of yCurRtn() keep the chain's first and last index, the free list and the flags.
extern std::vector<std::vector<IcodeInst>> yIcode;

// The operand of TAG and its parts: 0 none; 1 symbol, disp; 2 register; 3 base, symbol, disp;
// 5 index, scale, symbol, disp; 7 base, index, scale, symbol, disp.
Opnd iFillOpnd(int mem, std::uint32_t tag, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0);
inline Opnd iRegOpnd(int r) { return iFillOpnd(0, T_REG, r); }
inline Opnd iConstOpnd(int value, int sym = -1) { return iFillOpnd(0, T_CONST, sym, value); }

int iInsertAfter(int block, int after, std::uint32_t op, int reg, const Opnd &operand);
int iInsertBefore(int block, int before, std::uint32_t op, int reg, const Opnd &operand);

// The register at PLACE of IN (0 reg, 1 the index, 2 the base), R_NONE when the tag has none,
// and its value type.
// Read at every place of every instruction by the allocator, hence inline.
[[noreturn]] void iBadPlace(int place);
inline bool iHasIndex(const Opnd &o) { return o.tag == T_INDEX || o.tag == T_FULL; }
inline bool iHasBase(const Opnd &o) { return o.tag == T_REG || o.tag == T_BASED || o.tag == T_FULL; }
inline int iGetRegister(const IcodeInst &in, int place)
{
    if (place == 0)
        return in.reg;
    if (place == 1)
        return iHasIndex(in.opnd) ? in.opnd.index : R_NONE;
    if (place != 2)
        iBadPlace(place);
    return iHasBase(in.opnd) ? in.opnd.base : R_NONE;
}
inline std::uint32_t iPlaceType(const IcodeInst &in, int place)
{
    const IopRow &row = yIoptab[in.op];
    if (place == 0)
        return row.result != IT_NONE ? row.result : row.operand;
    if (place == 1)
        return iHasIndex(in.opnd) ? IT_I : IT_NONE;
    if (place != 2)
        iBadPlace(place);
    if (!iHasBase(in.opnd))
        return IT_NONE;
    return in.opnd.mem || in.opnd.tag != T_REG ? IT_I : row.operand;
}
inline void InsertRegister(IcodeInst &in, int place, int r)
{
    if (place == 0)
        in.reg = r;
    else if (place == 1 && iHasIndex(in.opnd))
        in.opnd.index = r;
    else if (place == 2 && iHasBase(in.opnd))
        in.opnd.base = r;
    else if (place < 0 || place > 2)
        iBadPlace(place);
}

// Assembly text on the assembly output stream yDots.
extern FILE *yDots;
// A line of assembly text being built, its storage kept from line to line.
class yTextLine {
public:
    void clear() { n_ = 0; }
    void append(const char *s, std::size_t k)
    {
        if (n_ + k > buf_.size())
            buf_.resize(std::max(2 * buf_.size(), n_ + k + 64));
        std::memcpy(&buf_[n_], s, k);
        n_ += k;
    }
    yTextLine &operator+=(const char *s)
    {
        append(s, std::strlen(s));
        return *this;
    }
    yTextLine &operator+=(char c)
    {
        append(&c, 1);
        return *this;
    }
    const char *data() const { return buf_.data(); }
    std::size_t size() const { return n_; }

private:
    std::string buf_;
    std::size_t n_ = 0;
};
// Writes TEXT on yDots, which only the compiling thread uses: no lock taken.
inline void yWriteText(const yTextLine &text) { fwrite_unlocked(text.data(), 1, text.size(), yDots); }
void yGenOpnd(const Opnd &o);
void yGenIcodeInst(const IcodeInst &in);

// Dumps on standard error.
const char *iRegImage(int r);
void yDumpOpnd(const Opnd &o);
void yDumpIcodeInst(const IcodeInst &in);
void yDumpIcodeCv(const std::vector<IcodeInst> &insts, int first, int last);
void printIopnd(const Opnd &o, int n);
