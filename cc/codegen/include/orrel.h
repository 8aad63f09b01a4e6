// OrrelIR: the records of one procedure (header, blocks, triples, leaves, segments, loops, list
// cells), the operator table and the record pools. In memory the records hold native pointers;
// the IR file has a fixed 32-bit layout of its own (ir_wf.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ir {

enum Tag : std::uint8_t { TAG_BLOCK = 1, TAG_LEAF = 2, TAG_TRIPLE = 3, TAG_LOOP = 4 };

// Type word: basic type in bits 0-5, two-bit modifiers from bit 6 (the outermost lowest).
enum Basic : std::uint32_t {
    B_UNDEF = 0, B_FARG, B_CHAR, B_SHORT, B_INT, B_LONG, B_LLONG, B_FLOAT, B_DOUBLE, B_STRTY,
    B_UNIONTY, B_ENUMTY, B_MOETY, B_UCHAR, B_USHORT, B_UNSIGNED, B_ULONG, B_ULLONG, B_VOID,
    B_LDOUBLE, B_BOOL, B_EXTENDEDF, B_COMPLEX, B_DCOMPLEX, B_STRING, B_LABELNO
};
enum Modifier : std::uint32_t { M_PTR = 1, M_FTN = 2, M_ARY = 3 };

inline std::uint32_t tw_basic(std::uint32_t t) { return t & 63; }
inline std::uint32_t tw_outer(std::uint32_t t) { return (t >> 6) & 3; }
inline std::uint32_t tw_add(std::uint32_t t, std::uint32_t m) { return (t & 63) | ((t >> 6) << 8) | (m << 6); }
inline std::uint32_t tw_strip(std::uint32_t t) { return (t & 63) | ((t >> 2) & ~63u); }

struct IrType {
    std::uint32_t tword = 0;
    std::uint32_t align = 0;  // bytes
    std::uint32_t size = 0;   // bytes
};
bool same_irtype(const IrType &a, const IrType &b);
extern const IrType inttype, longtype, llongtype, ptrtype, emptytype;

// Every node record begins with its flags byte; the low four bits are the tag.
struct Node {
    std::uint8_t flags = 0;
    int tag() const { return flags & 0xf; }
};

struct Triple;
struct Leaf;
struct Segment;

struct ListCell {
    ListCell *next = nullptr;
    Node *item = nullptr;
};

struct Block : Node {
    int number = 0;
    Triple *last = nullptr;  // last triple of the circular list
    const char *entry_name = nullptr;
    int label = 0;
    Block *next = nullptr;
    ListCell *lists[2] = {};
};
constexpr std::uint8_t BLK_ENTRY = 0x10, BLK_GLOBAL = 0x20;

struct Triple : Node {
    std::uint8_t op = 0;
    std::uint16_t bits = 0;  // bit offset 0-5, width 6-12; bit 14 no_dalign
    int number = 0;
    IrType type;
    std::uint8_t inline_flags = 0;
    std::uint8_t floatmap = 0;
    std::uint8_t call_attrs = 0;
    Triple *prev = nullptr;
    Triple *next = nullptr;
    Node *left = nullptr;
    Node *right = nullptr;
    int count = 1;
    ListCell *can_access = nullptr;
};
constexpr std::uint8_t TR_STCALL = 0x10, TR_VOLATILE = 0x80;
constexpr std::uint16_t TR_NO_DALIGN = 0x4000;

enum LeafClass : std::uint8_t { VAR = 1, ADDR_CONST = 2, CONST = 3 };

struct Location {
    int offset = 0;
    Segment *seg = nullptr;
    int label = 0;  // fourth word: never set by the front end
};

struct Constant {
    int form = 0;                  // 1: raw bytes at text
    std::uint32_t low = 0;         // integer value
    std::uint32_t high = 0;
    const char *text = nullptr;    // texts and raw bytes (in the string area)
};

struct Leaf : Node {
    int cls() const { return flags >> 4; }
    std::uint8_t flags1 = 0;  // 0-3 intrinsic; 0x10 unk_ctrl_flow; 0x20 regs?; 0x80 volatile
    std::uint8_t flags2 = 0;  // 0x2 const; 0x4 static; 0x8 no_side_eff
    std::uint8_t flags3 = 0;  // 0x40 restrict
    int number = 0;
    IrType type;
    Location loc;
    Constant val;
    const char *name = nullptr;
    Leaf *next = nullptr;
    ListCell *overlap = nullptr;
    int ptrno = -1;
    int varno = -1;
    Leaf *base = nullptr;
    int no_reg = 0;
};
constexpr std::uint8_t LF1_UNK_CTRL_FLOW = 0x10, LF1_REGS = 0x20, LF1_VOLATILE = 0x80;
constexpr std::uint8_t LF2_CONST = 0x2, LF2_STATIC = 0x4, LF2_NO_SIDE_EFF = 0x8;
constexpr std::uint8_t LF3_RESTRICT = 0x40;

enum SegClass : std::uint8_t {
    ARG_SEG = 0, BSS_SEG, DATA_SEG, AUTO_SEG, TEMP_SEG, DREG_SEG, FREG_SEG, HEAP_SEG
};
enum : std::uint8_t { REG_SEG = 0, STG_SEG = 1, USER_SEG = 0, BUILTIN_SEG = 1, LCLSTG_SEG = 0, EXTSTG_SEG = 1 };
constexpr std::uint8_t SEG_READONLY = 0x80;
constexpr int REG_EBP = 12, NO_REG = -1;

struct Segment {
    const char *name = nullptr;
    std::uint8_t cls = 0, kind = 0, origin = 0, scope = 0;
    std::int16_t basereg = NO_REG;
    std::uint8_t align = 0;  // 0-4 alignment, 0x80 read-only
    int number = 0;
    int offset = 0;
    std::uint32_t length = 0;
    Segment *next = nullptr;
};

enum : int { LT_FOR = 1, LT_UNSET = 7 };
constexpr std::uint8_t LOOP_PIPELINED = 0x2, LOOP_NO_MEM_DEP = 0x4;

struct Loop : Node {
    int number = 0;
    Leaf *label = nullptr;
    Leaf *file = nullptr;
    Leaf *line = nullptr;
    int type = LT_UNSET;
    int unroll = 0;
    Leaf *procs = nullptr;
    int schedule = 0;
    Leaf *chunk = nullptr;
    Leaf *second = nullptr;
    ListCell *lists[5] = {};
    int dep_dist = 0;
    std::uint8_t loop_flags = 0;
    Loop *next = nullptr;
};

struct Hdr {
    std::uint8_t version[3] = {};
    std::uint8_t thunk = 0;
    std::uint32_t triple_off = 0, block_off = 0, leaf_off = 0, seg_off = 0, string_off = 0,
                  loop_off = 0, loop_end = 0, list_off = 0, rec_len = 0;
    int procno = 0;
    int nptrs = 0;
    int nels = 0;
    const char *name = nullptr;
    const char *section = nullptr;
    int file_status = 0;
    int lang = 0;
    std::uint32_t regmask = 0;
    IrType proc_type;
    const char *file = nullptr;
    int line = 0;
    int opt_level = 0;
};

// Operators and their table.
enum Op : std::uint8_t {
    OP_ERR = 0, OP_ENTRY_DEF, OP_EXIT_USE, OP_IMPLICIT_DEF, OP_IMPLICIT_USE, OP_PLUS, OP_MINUS, OP_MULT, OP_DIV, OP_REMAINDER,
    OP_AND, OP_OR, OP_XOR, OP_NOT, OP_LSHIFT, OP_RSHIFT, OP_SCALL, OP_FCALL, OP_EQ, OP_NE, OP_LE, OP_LT, OP_GE, OP_GT, OP_CONV, OP_COMPL, OP_NEG,
    OP_ADDROF, OP_IFETCH, OP_ISTORE, OP_GOTO, OP_CBRANCH, OP_SWITCH, OP_REPEAT, OP_ASSIGN, OP_PASS, OP_STMT, OP_LABELDEF,
    OP_INDIRGOTO, OP_FVAL, OP_LABELREF, OP_PARAM, OP_PCONV, OP_FOREFF, OP_BFEXT, OP_BFINS, OP_IBFINS, OP_DOALL, OP_MCALL,
    OP_DOACROSS, OP_ORDER, OP_ENDORDER, OP_ARRAYLOC, OP_SUBINDEX, OP_BOUND, OP_DIMINFO, OP_MIN, OP_MAX, OP_PBRANCH, OP_BECOME,
    N_OPS
};
struct Op_descr {
    const char *name;
    unsigned flags;
};
extern const Op_descr op_descr[N_OPS];
constexpr unsigned OPF_TYPED = 0x4, OPF_LABELS = 0x8, OPF_OWNED_LIST = 0x1000, OPF_BITFIELD = 0x2000;

// The procedure being built.
struct Procedure {
    Hdr hdr;
    int ntriples = 0, nleaves = 0, nblocks = 0, nsegs = 0, nloops = 0, nlists = 0;
    int npointers = 0, naliases = 0;
    Block *first_block = nullptr, *cur_block = nullptr;
    Leaf *first_leaf = nullptr, *last_leaf = nullptr;
    Segment *first_seg = nullptr, *last_seg = nullptr;
    Loop *first_loop = nullptr, *last_loop = nullptr;
    Leaf *heap_leaf = nullptr;
    Triple *ir_entry = nullptr;  // implicit_def when parameters are described
};
extern Procedure proc;

// Primitive constructors (ir_alloc.cpp).
Triple *new_triple(int op, Node *left, Node *right, const IrType &type);
Leaf *new_leaf(int cls);
Block *new_block(const char *entry_name, int label, bool entry, bool global);
Segment *new_segment(const char *name, std::uint8_t cls, std::uint8_t kind, std::uint8_t origin,
                     std::uint8_t scope, int basereg);
void link_segment(Segment *s);
Loop *new_loop();
ListCell *new_list(Node *item);
void recycle_list(ListCell *cell);
const char *new_string(const char *text);
const char *add_bytes(const void *bytes, std::size_t n);
bool was_labeldef();
void ir_set_bf_attrs(Triple *t, int offset, int width);
// Joins triple T after LAST in a circular list of triples that belong to no block.
Triple *join_list(Triple *last, Triple *t);

// The string area: its buffers in order, for the file writer.
struct String_buffer {
    const char *data;
    std::size_t used;
};
std::vector<String_buffer> string_area();

// Releases every pool of the procedure.
void free_procedure();

}  // namespace ir
