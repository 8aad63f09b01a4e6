// The translator of OrrelIR into grist: the state its rules share.
#pragma once
#include <cstdint>

#include "grist.h"
#include "orrel.h"

extern ir::Hdr *yHeader;
extern ir::Block *yFirstBlock;
extern ir::Leaf *yFirstLeaf;
extern ir::Segment *yFirstSeg;
extern int yBetweenRoutines;

// Machine types.
enum mrType : int { MrNone = -1, MrInt = 0, MrLong, MrFloat, MrDouble, MrExt, MrSByte, MrUByte, MrSHalf, MrUHalf };
extern const int ySize[9], yAlign[9];
inline int mr_base(int t) { return t >= MrSByte ? MrInt : t; }
inline bool mr_narrow(int t) { return t >= MrSByte; }

// What xlate leaves besides its register.
struct XlateCells {
    int type = MrNone;
    bool uns = false;
    int imag = -1;   // imaginary part of a complex value
    int disp = 0;    // varBase's displacement
};
extern XlateCells yXl;
extern bool yLabelSinceCall;

struct MrClass {
    int type;
    bool uns;
};
MrClass mrTypeOf(const ir::Node *n);

int xlate(ir::Node *n);
[[noreturn]] void xlateAssert(int line);
#define XASSERT(c) ((c) ? (void)0 : xlateAssert(__LINE__))

inline ir::Leaf *as_leaf(ir::Node *n) { return n && n->tag() == ir::TAG_LEAF ? static_cast<ir::Leaf *>(n) : nullptr; }
inline ir::Triple *as_triple(ir::Node *n)
{
    return n && n->tag() == ir::TAG_TRIPLE ? static_cast<ir::Triple *>(n) : nullptr;
}
inline std::int64_t leaf_value(const ir::Leaf *l)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(l->val.high) << 32) | l->val.low);
}
bool is_int_const(const ir::Node *n);  // a CONST leaf of int, unsigned, long or ulong
// A variable's name, or the name a function constant holds.
const char *leaf_name(const ir::Leaf *l);
int copy_class(std::uint32_t align);   // log2 capped at 3
int widen(int reg, int type);          // to 32 bits when TYPE is a byte or halfword

// Labels and entries.
const char *yGenLabelName(int n);
int yInventLabel();
int labelOfLeaf(ir::Leaf *l);
int entryOfName(ir::Leaf *l);
int yDeclareCallee(const char *name);  // the entry of the routine NAME, defined when new

// Operands (operands.cpp).
int xlateLeaf(ir::Leaf *l);
int yQuarnSegLoad(int seg, int offset, int type, int second);
int loadConstant(const void *bytes, int type);
int leafAddress(ir::Leaf *l);
int varBase(ir::Leaf *l, int extra);
int xlateAddrof(ir::Triple *t);
int xlateFetch(ir::Triple *t);
int xlateStore(ir::Triple *t);
int xlateBfext(ir::Triple *t);
int xlateBfins(ir::Triple *t);
int arrayLoc(ir::Triple *t);
unsigned loadOp(int type);
unsigned storeOp(int type);
void yRefreshOperands();

// Expressions and branches (exprs.cpp).
int xlateArith(ir::Triple *t);
int xlateCompare(ir::Triple *t);
int xlateConv(ir::Triple *t);
int xlateComplex(ir::Triple *t);
int xlateComplexConv(ir::Triple *t);
void xlateCbranch(ir::Triple *t);
unsigned unsignedVariant(unsigned op);

// Calls (calls.cpp).
int generateCall(ir::Triple *t, int type);
int batchTempAddress(std::uint32_t size, int align);
int complexDivEntry(int kind);
void yRefreshXlate();

// The -di dump of the procedure in yHeader and yFirstBlock.
void yDumpOrrelIR();

// Switches (switch.cpp).
void xlateSwitch(ir::Triple *t);
void ySwitch(int n, std::vector<int> labels, std::vector<std::int64_t> values, int dflt, int selector, int type);
