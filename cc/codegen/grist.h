// Grist, quarn's first instruction list: three-operand instructions over numbered registers in
// basic blocks linked by index, the three-slot window that forms the blocks, the entry and label
// tables the operands point into, and the edits later stages make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "grist_ops.h"

extern const char *const yGrOpName[gr::N_OPS];
// reads, defines a result, kinds of operands 0 to 2
extern const unsigned char yOptab[gr::N_OPS][5];
enum GrKind : unsigned char {
    KD = 0, KF, KI, KL, KX, KEntry, KConst, KSymbol, KString, KLabel, KSegment, KNone
};

struct yInst {
    std::uint32_t opnd[3] = {};
    int next = -1, prev = -1;
    int x1 = -1, x2 = -1;
    std::uint32_t op = gr::Ph;
    std::uint8_t bounds = 0;
};

struct yBlk {
    std::vector<yInst> insts;  // insts.size() is the capacity
    int next = -1, prev = -1, first = -1, last = -1, free = -1;
};

// The routine record.
struct yRoutine {
    int file = 0;
    std::vector<yBlk> blocks;
    int frame_size = 0;
    bool frame_final = false;  // frame_size is the second expansion's final frame
    int saved_bits = -1;       // the saved registers by their place among the callee-saved, once found
    int first_entry = -1, last_entry = -1, first_entry_symbol = 0, entries = 0;
    int language = 0;
    int registers = 16;
    std::uint32_t regvar_mask = 0;  // the registers register variables name
    std::string name;
    int number = 0;
    int first_stab = -1, last_stab = -1;
    bool thunk = false;
};
extern std::vector<yRoutine> yRtn;
yRoutine &yCurRtn();

// Labels: {symbol, block once placed}.
struct yLabRec {
    int symbol;
    int block;
};
extern std::vector<yLabRec> yLab;
int yDefineLabel(int sym);
const char *yLabelName(int label);
// The routine an entry belongs to, -1 until it is set.
void ySetEntryRoutine(int entry, int routine);
int yEntryRoutine(int entry);

extern int yForcedEmitResult, yX1, yX2, yNextRnbr, yOnesWidth;

int yEmit(unsigned op, int a = 0, int b = 0, int c = 0);
int yEmitIc(unsigned op, int reg, int constant);
int yOnes(std::uint32_t v);
void yFlushGrist();

bool yIsCbr(unsigned op);
bool yIsCall(unsigned op);
unsigned yReverseCbr(unsigned op);

int yInsertAfter(int block, int inst, unsigned op, int o0, int o1, int o2);
int yInsertBefore(int block, int inst, unsigned op, int o0, int o1, int o2);
void yDelete(int block, int inst);
int ySplit(int block, int inst);
void yFixBlock(int block);
void yMarkIntervalBoundaries();
void yFreeGrist();

// Dumps on standard error.
void yDumpBlks();
void yDumpBlk(int n);
void yDumpGristInst(const yInst &inst);

// Forgets the entries, labels and routines of a compilation.
void yRefreshGrist();
