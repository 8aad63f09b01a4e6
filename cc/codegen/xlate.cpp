// yToGrist: a routine's OrrelIR into grist. The routine record, its segments and leaves, one
// Entry per entry block, the classification of nodes, the dispatch of xlate and the
// statement operators.
#include "xlate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "instrument.h"
#include "objmodel.h"
#include "options.h"
#include "routines.h"
#include "sasexec.h"
#include "sasparse.h"
#include "symtab.h"
#include "temps.h"
#include "ysupport.h"

using namespace ir;

// The routine to translate, as the front end hands it over: its header and the heads of the linked
// lists of blocks, leaves and segments. Without a header yToGrist only makes the routine record.
Hdr *yHeader;
Block *yFirstBlock;
Leaf *yFirstLeaf;
Segment *yFirstSeg;
// Cleared when yToGrist starts on a routine's blocks and set again by a jump to the label -1,
// which stands for the return.
int yBetweenRoutines = 1;
// Side results of the last translation step. Nested calls overwrite them, so read a field right
// after the call that sets it.
XlateCells yXl;
// While this is set, statement_pbranch drops its statement. Labels and an emitted Bqq set it, as
// does the start of a routine.
bool yLabelSinceCall = true;
// Sizes in bytes by machine type: int, long, float, double, extended, then signed and unsigned
// byte and signed and unsigned halfword.
const int ySize[9] = {4, 8, 4, 8, 12, 1, 1, 2, 2};
const int yAlign[9] = {2, 2, 2, 2, 2, 0, 0, 1, 1};

namespace {
// File and line last emitted, so that a statement at the same place adds no grist; -1 forces the
// next one out.
int last_file = -1, last_line = -1;
// True until the first OP_PASS of a routine, the only one whose text may name a section.
bool first_pass = true;
int invented = 0;
// Found by declare_segments and read by prepare_leaves, so the two must run in that order.
const Segment *arg_segment;

// 1 a statement root, 0 part of an expression, -1 never met in a block.
int yRootOp(int op)
{
    switch (op) {
    case OP_IMPLICIT_DEF: case OP_SCALL: case OP_ISTORE: case OP_GOTO: case OP_CBRANCH: case OP_SWITCH:
    case OP_REPEAT: case OP_ASSIGN: case OP_PASS: case OP_STMT: case OP_LABELDEF: case OP_INDIRGOTO:
    case OP_FVAL: case OP_FOREFF: case OP_BFINS: case OP_IBFINS: case OP_PBRANCH: case OP_BECOME:
        return 1;
    case OP_ERR: case OP_ENTRY_DEF: case OP_EXIT_USE: case OP_DOALL: case OP_MCALL: case OP_DOACROSS:
    case OP_ORDER: case OP_ENDORDER:
        return -1;
    default:
        // Part of an expression: the walk over a block passes it by, because the statement that
        // uses it translates it as an operand.
        return 0;
    }
}

void declare_segments(yRoutine &r)
{
    arg_segment = nullptr;
    for (Segment *s = yFirstSeg; s; s = s->next) {
        bool builtin = s->origin == BUILTIN_SEG;
        if (s->origin > BUILTIN_SEG)
            xlateAssert(__LINE__);
        // Only BSS and DATA segments get a real number below; prepare_leaves takes a number of 0
        // or more to mean that the segment was declared.
        s->number = -1;
        switch (s->cls) {
        case ARG_SEG:
            if (!builtin)
                yFatal("User seg class %d in yToGrist()", s->cls);
            arg_segment = s;
            break;
        case BSS_SEG:
        case DATA_SEG:
            if (builtin && s->scope == EXTSTG_SEG)
                xlateAssert(__LINE__);
            s->number = yDeclareSegment(ySeSymbol(s->name), static_cast<std::int32_t>(s->length),
                                        yQuarnAlign(s->align & 0x1f),
                                        !builtin && s->scope == EXTSTG_SEG ? SegExtern : SegDefined, 0, false);
            break;
        case AUTO_SEG:
            // Autos lie below the frame base at negative offsets, so the lowest one sets the size:
            // offsets of -8 and -24 give 24.
            r.frame_size = std::max(r.frame_size, -s->offset);
            break;
        case TEMP_SEG: case DREG_SEG: case FREG_SEG: case HEAP_SEG:
            if (!builtin)
                yFatal("User seg class %d in yToGrist()", s->cls);
            // These built-in segments get no storage here, so one with a length has to stop the
            // translation.
            if (s->length != 0)
                xlateAssert(__LINE__);
            break;
        default:
            yFatal(builtin ? "Bad segment class (%d) in yToGrist()" : "Bad seg class (%d) in yToGrist()", s->cls);
        }
    }
}

void prepare_leaves()
{
    // True only for a routine that returns a structure or union itself, not a pointer to one.
    bool stret = tw_basic(yHeader->proc_type.tword) == B_STRTY && tw_outer(yHeader->proc_type.tword) == 0;
    for (Leaf *l = yFirstLeaf; l; l = l->next) {
        // Forgets numbers from earlier use, so that labelOfLeaf and entryOfName look the leaf up
        // afresh for this routine.
        l->number = -1;
        if (l->cls() != VAR && l->cls() != ADDR_CONST)
            continue;
        Segment *s = l->loc.seg;
        if (!s)
            continue;
        // A segment's alignment is only ever raised, to that of the strictest variable in it.
        if (l->cls() == VAR && s->number >= 0) {
            int align = yQuarnAlign(l->type.align);
            if (align > ySeg.at(s->number).align)
                yUpdateSegmentAlignment(s->number, align);
        }
        // The caller passes the address for the structure result as a hidden first argument, which
        // moves the declared ones up by 4: offset 8 becomes 12. The leaf itself is changed, so a
        // second run over the same leaves would shift them again.
        if (stret && s == arg_segment)
            l->loc.offset += 4;
    }
}

void emit_entry(yRoutine &r, Block *b)
{
    // A block without an entry name of its own is entered under the routine's name.
    int sym = ySeSymbol(b->entry_name ? b->entry_name : r.name.c_str());
    int entry = yDefineEntry(sym);
    ySetEntryRoutine(entry, r.number);
    yEmit(gr::Entry, entry);
    ++r.entries;
    // The first entry is kept and the last one moves on, so a routine with several entries records
    // both ends.
    if (r.first_entry == -1)
        r.first_entry = entry;
    r.last_entry = entry;
    if (r.first_entry_symbol == 0)
        r.first_entry_symbol = sym;
    ySym[sym].flags |= (b->flags & BLK_GLOBAL) ? SymGlobal : SymLocal;
}

// Checks that N is a constant; a BASIC of 0 accepts any basic type.
Leaf *const_leaf(Node *n, std::uint32_t basic)
{
    Leaf *l = as_leaf(n);
    XASSERT(l && l->cls() == CONST && (basic == 0 || tw_basic(l->type.tword) == basic));
    return l;
}

Leaf *labelref_label(Node *n)
{
    Triple *t = as_triple(n);
    XASSERT(t && t->op == OP_LABELREF);
    return const_leaf(t->left, 0);
}

int label_operand(Node *labelref) { return labelOfLeaf(labelref_label(labelref)); }

// The elements of a circular list reached through its last element, first to last.
std::vector<Node *> elements(Node *last)
{
    std::vector<Node *> out;
    Triple *t = as_triple(last);
    // A missing list gives no elements. Otherwise the successor of the last element is the first,
    // and an element that is its own successor gives a list of one.
    if (!t)
        return out;
    Triple *p = t->next;
    for (;;) {
        out.push_back(p);
        if (p == t)
            break;
        p = p->next;
    }
    return out;
}

void statement_stmt(Triple *t)
{
    Leaf *file = const_leaf(t->left, B_STRING);
    Leaf *line = as_leaf(t->right);
    XASSERT(line && line->cls() == CONST);
    int sym = ySeSymbol(file->val.text ? file->val.text : "");
    if (sym != last_file) {
        yEmit(gr::File, sym);
        last_file = sym;
        last_line = -1;
    }
    int n = static_cast<int>(line->val.low);
    if (n != last_line) {
        yEmit(gr::Line, n);
        last_line = n;
    }
}

void statement_pass(Triple *t)
{
    Leaf *text = const_leaf(t->left, B_STRING);
    const char *s = text->val.text ? text->val.text : "";
    // The order of the test matters: once first_pass is false, ySectText is not tried at all. A
    // text it accepts emits nothing.
    bool own_section = first_pass && ySectText(s, std::strlen(s));
    first_pass = false;
    if (own_section)
        return;
    // The inserted text stands between two Spoil instructions, so it is fenced off from the grist
    // on either side.
    yEmit(gr::Spoil);
    yEmit(gr::Cheat, static_cast<int>(yInstallStr(s)));
    yEmit(gr::Spoil);
    yForceAs = 1;
    yTrash = 0;
}

// Turns a pair of labels tagged with constants into one Bqq to the label whose constant is not
// zero.
void statement_pbranch(Triple *t)
{
    if (yLabelSinceCall)
        return;
    Leaf *name = const_leaf(t->left, B_STRING);
    auto refs = elements(t->right);
    XASSERT(refs.size() == 2);
    auto value_of = [](Node *ref) {
        Leaf *v = as_leaf(as_triple(ref)->right);
        XASSERT(v && v->cls() == CONST);
        return leaf_value(v);
    };
    Node *target = refs[1];
    // The second reference is tried first; if its constant is zero, the first one must have a
    // nonzero constant.
    if (value_of(target) == 0) {
        target = refs[0];
        XASSERT(value_of(target) != 0);
    }
    // A second such statement is dropped until the flag is cleared again.
    yLabelSinceCall = true;
    const char *text = name->val.text ? name->val.text : "0";
    // A missing name and the text "0" both mean no symbol, passed on as -1.
    int sym = std::strcmp(text, "0") == 0 ? -1 : ySeSymbol(text);
    yEmit(gr::Bqq, label_operand(target), sym);
}

// Emits a statement that leaves no value, hence the constant result of -1. TYPE is the machine
// type of the node and matters only to OP_FVAL and OP_FOREFF.
int statement(Triple *t, int type)
{
    switch (t->op) {
    case OP_STMT:
        statement_stmt(t);
        break;
    case OP_LABELDEF:
        yEmit(gr::Label, labelOfLeaf(const_leaf(t->left, 0)));
        yLabelSinceCall = true;
        break;
    case OP_GOTO: {
        Leaf *l = labelref_label(t->right);
        // Label -1 is the routine's exit, so the jump becomes a return; a thunk gets no Ret here.
        if (leaf_value(l) == -1) {
            if (!yCurRtn().thunk)
                yEmit(gr::Ret);
            yBetweenRoutines = 1;
        } else {
            yEmit(gr::Jmp, labelOfLeaf(l));
        }
        break;
    }
    case OP_INDIRGOTO:
        yEmit(gr::Ijmp, xlate(t->left));
        for (Node *ref : elements(t->right))
            yEmit(gr::Targm, label_operand(ref));
        break;
    case OP_REPEAT: {
        Leaf *counter = as_leaf(t->left);
        XASSERT(counter && counter->cls() == VAR);
        MrClass c = mrTypeOf(counter);
        // The loop test is for a value of at least 0, which an unsigned counter could not fail.
        XASSERT(c.type == MrInt && !c.uns);
        // varBase leaves the displacement in yXl, so it is copied at once and used for both the
        // load and the store.
        int base = varBase(counter, 0), disp = yXl.disp;
        int v = yEmit(gr::Subic, yEmit(gr::Ldic, base, disp), 1);
        yEmit(gr::Stic, v, base, disp);
        auto refs = elements(t->right);
        XASSERT(refs.size() == 2);
        // The decremented value is stored before the test. A counter of 2 takes the first label at
        // 1 and at 0, and at -1 the jump goes to the last one.
        yEmit(gr::Cbrgeic, v, 0, label_operand(refs.front()));
        yEmit(gr::Jmp, label_operand(refs.back()));
        break;
    }
    case OP_PASS:
        statement_pass(t);
        break;
    case OP_PBRANCH:
        statement_pbranch(t);
        break;
    case OP_BECOME:
        XASSERT(!t->right);
        // A constant callee is a known function and is named directly; anything else is an address
        // to compute.
        if (Leaf *callee = as_leaf(t->left); callee && callee->cls() == CONST) {
            XASSERT(tw_outer(callee->type.tword) == M_PTR && tw_outer(tw_strip(callee->type.tword)) == M_FTN);
            yEmit(gr::Become, entryOfName(callee));
        } else {
            yEmit(gr::Ibecome, xlate(t->left));
        }
        break;
    case OP_FVAL:
    case OP_FOREFF: {
        bool ret = t->op == OP_FVAL;
        XASSERT(!ret || !yCurRtn().thunk);
        if (type != MrNone) {
            static const unsigned rets[] = {gr::Reti, gr::Retl, gr::Retf, gr::Retd, gr::Retx};
            static const unsigned scans[] = {gr::Scani, gr::Scanl, gr::Scanf, gr::Scand, gr::Scanx};
            // Kept as its own step because widen reads yXl.type, which this call sets.
            int v = xlate(t->left);
            yEmit((ret ? rets : scans)[mr_base(type)], widen(v, yXl.type));
            break;
        }
        std::uint32_t tw = t->type.tword;
        // No machine type: only a structure or an array may come here, and it is handled through
        // its address.
        XASSERT((tw_basic(tw) == B_STRTY && tw_outer(tw) == 0) || tw_outer(tw) == M_ARY);
        int address = xlate(t->left);
        Triple *value = as_triple(t->left);
        Triple *inner = value ? as_triple(value->left) : nullptr;
        // The value of a call used for its effects alone: translating it has already emitted the
        // call, and there is no need to scan the structure.
        if (!ret && value && value->op == OP_IFETCH && inner && inner->op == OP_FCALL)
            break;
        std::uint32_t size = ret ? t->type.size : (value ? value->type.size : t->type.size);
        // The copy class, 0 to 3, picks one of four consecutive operators by alignment.
        yEmit((ret ? gr::Ret0 : gr::Scan0) + copy_class(t->type.align), address, static_cast<int>(size));
        break;
    }
    default:
        yFatal("Unexpected <op, type> pair in xlate()");
    }
    return -1;
}
}  // namespace

void xlateAssert(int line) { yFatal("Assertion failed at line %d of %s", line, "xlate"); }

// Compares the whole type word, so a pointer or any other modifier on an int disqualifies it, as
// do char, enum and long long constants.
bool is_int_const(const Node *n)
{
    if (!n || n->tag() != TAG_LEAF)
        return false;
    auto *l = static_cast<const Leaf *>(n);
    std::uint32_t tw = l->type.tword;
    return l->cls() == CONST && (tw == B_INT || tw == B_UNSIGNED || tw == B_LONG || tw == B_ULONG);
}

const char *leaf_name(const Leaf *l)
{
    if (l->name)
        return l->name;
    return l->cls() == CONST && l->val.text ? l->val.text : "";
}

// Turns an alignment into a class from 0 to 3; anything stricter counts as 3.
int copy_class(std::uint32_t align) { return std::min(yQuarnAlign(align), 3); }

int widen(int reg, int type)
{
    // In the order of the narrow type codes, starting at MrSByte. Other types need no extension
    // and keep their register.
    static const unsigned ops[] = {gr::Sextb, gr::Zextb, gr::Sexth, gr::Zexth};
    return mr_narrow(type) ? yEmit(ops[type - MrSByte], reg) : reg;
}

// Maps the IR type of N to a machine type and also leaves it in yXl. MrNone means that no single
// register class fits, as for structures and complex values.
MrClass mrTypeOf(const Node *n)
{
    const IrType *type = nullptr;
    if (auto *t = as_triple(const_cast<Node *>(n))) {
        type = &t->type;
        // A store is typed by the value stored, since that is what the emitted instruction moves.
        // A label number counts as an unsigned int.
        if ((t->op == OP_ASSIGN || t->op == OP_ISTORE) && t->right) {
            const Node *r = t->right;
            type = r->tag() == TAG_LEAF ? &static_cast<const Leaf *>(r)->type : &static_cast<const Triple *>(r)->type;
            if (tw_basic(type->tword) == B_LABELNO && tw_outer(type->tword) == 0)
                return {MrInt, true};
        }
    } else {
        type = &static_cast<const Leaf *>(n)->type;
    }
    std::uint32_t tw = type->tword;
    MrClass c{MrNone, false};
    if (tw_outer(tw) == M_PTR)
        c = {MrInt, true};
    else if (tw_outer(tw) == 0) {
        switch (tw_basic(tw)) {
        // A char that is 4 bytes wide is handled as an int; the size check below then requires
        // exactly 4.
        case B_CHAR: c = {type->size == 4 ? MrInt : MrSByte, false}; break;
        case B_UCHAR: c = {MrUByte, true}; break;
        case B_SHORT: c = {MrSHalf, false}; break;
        case B_USHORT: c = {MrUHalf, true}; break;
        case B_INT: case B_LONG: case B_ENUMTY: c = {MrInt, false}; break;
        case B_UNSIGNED: case B_ULONG: c = {MrInt, true}; break;
        case B_LLONG: c = {MrLong, false}; break;
        case B_ULLONG: c = {MrLong, true}; break;
        case B_FLOAT: c = {MrFloat, false}; break;
        case B_DOUBLE: c = {MrDouble, false}; break;
        case B_LDOUBLE: c = {MrExt, false}; break;
        default: break;
        }
        static const std::uint32_t sizes[] = {0, 4, 8, 4, 8, 0, 1, 1, 2, 2};  // by type + 1; 0 unchecked
        // An int that does not come from a char skips the exact check and only has to be at least
        // 4 bytes, which the second assertion tests. MrNone and MrExt have a 0 in the table and
        // pass unchecked.
        std::uint32_t want = c.type == MrInt && tw_basic(tw) != B_CHAR ? 0 : sizes[c.type + 1];
        XASSERT(want == 0 || type->size == want);
        XASSERT(c.type != MrInt || type->size >= 4);
    }
    yXl.type = c.type;
    yXl.uns = c.uns;
    return c;
}

// Translates N and its operands and returns the register with the value, or -1 for a branch,
// switch or other statement.
int xlate(Node *n)
{
    XASSERT(n);
    // The type is kept in a local because translating the operands overwrites yXl.
    MrClass c = mrTypeOf(n);
    int reg;
    if (Leaf *l = as_leaf(n)) {
        reg = xlateLeaf(l);
        return reg;
    }
    Triple *t = as_triple(n);
    XASSERT(t);
    bool typed = c.type != MrNone;
    // Cleared before the dispatch, so that an imaginary register left by an earlier node is not
    // taken for this one's.
    yXl.imag = -1;
    switch (t->op) {
    case OP_PLUS: case OP_MINUS: case OP_MULT: case OP_DIV: case OP_NEG:
        // Arithmetic with no machine type is taken to be complex; the same split decides the
        // conversions below.
        reg = typed ? xlateArith(t) : xlateComplex(t);
        break;
    case OP_REMAINDER: case OP_AND: case OP_OR: case OP_XOR: case OP_LSHIFT: case OP_RSHIFT: case OP_NOT:
    case OP_COMPL: case OP_MIN: case OP_MAX:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        reg = xlateArith(t);
        break;
    case OP_EQ: case OP_NE: case OP_LE: case OP_LT: case OP_GE: case OP_GT:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        return xlateCompare(t);
    case OP_CONV: case OP_PCONV:
        reg = typed ? xlateConv(t) : xlateComplexConv(t);
        break;
    case OP_ADDROF:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        reg = xlateAddrof(t);
        break;
    case OP_IFETCH:
        reg = xlateFetch(t);
        break;
    case OP_ISTORE: case OP_ASSIGN:
        return xlateStore(t);
    case OP_BFEXT:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        reg = xlateBfext(t);
        break;
    case OP_BFINS: case OP_IBFINS:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        return xlateBfins(t);
    case OP_ARRAYLOC:
        if (!typed)
            yFatal("Unexpected <op, type> pair in xlate()");
        reg = arrayLoc(t);
        break;
    case OP_SCALL: case OP_FCALL:
        reg = generateCall(t, c.type);
        break;
    case OP_CBRANCH:
        xlateCbranch(t);
        return -1;
    case OP_SWITCH:
        xlateSwitch(t);
        return -1;
    case OP_GOTO: case OP_REPEAT: case OP_PASS: case OP_STMT: case OP_LABELDEF: case OP_INDIRGOTO:
    case OP_PBRANCH: case OP_BECOME: case OP_FVAL: case OP_FOREFF:
        return statement(t, c.type);
    default:
        yFatal("Unexpected <op, type> pair in xlate()");
    }
    return reg;
}

// The name lives in a static buffer that the next call overwrites, so use it or copy it first; 12
// gives ".L12".
const char *yGenLabelName(int n)
{
    static char name[24] = ".L";
    *std::to_chars(name + 2, name + sizeof name - 1, n).ptr = '\0';
    return name;
}

int yInventLabel()
{
    char name[24];
    // The "_y" keeps invented names apart from those of yGenLabelName, where a number follows ".L"
    // directly.
    std::snprintf(name, sizeof name, ".L_y%d", invented++);
    return yDefineLabel(ySeSymbol(name));
}

int labelOfLeaf(Leaf *l)
{
    // The label number is cached in the leaf, so references to it before and after its definition
    // reach the same label.
    if (l->number != -1)
        return l->number;
    std::uint32_t tw = l->type.tword;
    XASSERT(l->cls() == CONST && (tw == B_INT || tw == B_LONG || tw == B_LABELNO) && l->type.size == 4);
    l->number = yDefineLabel(ySeSymbol(yGenLabelName(static_cast<int>(l->val.low))));
    return l->number;
}

int yDeclareCallee(const char *name) { return yDefineEntry(ySeSymbol(name)); }

int entryOfName(Leaf *l)
{
    // Cached in the leaf like a label number: one leaf is declared once per routine.
    if (l->number == -1)
        l->number = yDeclareCallee(leaf_name(l));
    return l->number;
}

void yToGrist(const char *name, int)
{
    // nothing reads a finished routine's grist: only its record is kept
    if (!yRtn.empty())
        yFreeGrist();
    yRtn.emplace_back();
    yRoutine &r = yRtn.back();
    r.number = static_cast<int>(yRtn.size()) - 1;
    r.name = name;
    r.thunk = yHeader && (yHeader->thunk & 1);
    // Languages 0 to 5 are kept; a missing header or any other value is recorded as 6.
    r.language = yHeader && yHeader->lang >= 0 && yHeader->lang <= 5 ? yHeader->lang : 6;
    if (std::strcmp(name, "main") == 0)
        yFsrFlag = 1;
    first_pass = true;
    if (yFragment) {
        // ySecInfo keeps only the pointer, so the string has to outlive this call. The name is
        // replaced with each routine.
        static std::string fragment;
        fragment = std::string(".text%") + name;
        ySecInfo[SecText].name = fragment.c_str();
    }
    if (!yHeader)
        return;
    declare_segments(r);
    // Must follow declare_segments, which measures the autos; starting any higher would let
    // temporaries overlap them.
    yFrameSize = static_cast<std::uint32_t>(r.frame_size);  // temporaries go below the autos
    prepare_leaves();
    yNextRnbr = 16;
    r.registers = 16;
    r.file = ySeSymbol(yHeader->file ? yHeader->file : "");
    last_file = last_line = -1;
    yLabelSinceCall = true;
    yBetweenRoutines = 0;
    for (Block *b = yFirstBlock; b; b = b->next) {
        if (b->flags & BLK_ENTRY)
            emit_entry(r, b);
        // A block without statements still gets its entry from the lines above.
        if (!b->last)
            continue;
        // The statement list is circular and is held by its last element, so the first one is its
        // successor.
        Triple *t = b->last->next;
        for (;;) {
            int root = yRootOp(t->op);
            if (root < 0)
                yFatal("Unexpected op (%d) in yToGrist()", t->op);
            if (root == 1) {
                // Register numbers start again at 16 for each statement root, so no number stands
                // for a value across roots. The highest count reached is saved before the reset.
                r.registers = std::max(r.registers, yNextRnbr);
                yNextRnbr = 16;
                // Batch temporaries last for one source statement, which may have several roots,
                // so they are freed here and not at each root.
                if (t->op == OP_STMT)
                    yFreeBatchTemps();
                xlate(t);
            }
            if (t == b->last)
                break;
            t = t->next;
        }
    }
    // Counts the last root, which has no successor to do it in the loop.
    r.registers = std::max(r.registers, yNextRnbr);
    yFlushGrist();
    yInstrumentRoutine();
    if (yDEVTRACE)
        yDumpBlks();
    yFreeBatchTemps();
    yTempCleanup();
    // Temporaries may have enlarged the frame since the autos were measured, so the final size is
    // copied back into the record.
    r.frame_size = static_cast<int>(yFrameSize);
}

// Raised while a block is being expanded to ask for the AFTER step on it; yFirstExpansion clears
// it again.
int yFgFlag;

void yFirstExpansion(void (*expand)(int block, int first, int last), void (*after)(int block))
{
    auto &blocks = yCurRtn().blocks;
    // Follows the next links by index, not by reference, and reads each link after the callbacks,
    // so a block that they link in behind B is visited as well. Blocks without instructions are
    // skipped.
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next) {
        if (blocks[b].first == -1)
            continue;
        expand(b, blocks[b].first, blocks[b].last);
        if (yFgFlag) {
            after(b);
            yFgFlag = 0;
        }
    }
    if (yDEVTRACE) {
        std::fputs("After first expansion, grist is:\n", stderr);
        yDumpBlks();
    }
}

void yRefreshXlateState()
{
    // Invented labels start again at ".L_y0". The counter runs on from routine to routine
    // otherwise, which keeps the names distinct.
    invented = 0;
    yRefreshXlate();
    yRefreshOperands();
}
