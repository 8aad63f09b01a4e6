// The -di dump of a procedure's OrrelIR as it arrives, on standard error.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "xlate.h"
#include "ysupport.h"

using namespace ir;

namespace {
// Prints the current procedure as text: a header, then each block with its triples drawn as
// indented trees. yDumpOrrelIR walks the blocks and their circular triple lists, dumped_root picks
// the triples that start a tree, and tree prints one node and recurses into its operands, leaving
// the wording to triple_line and leaf_line. Lists are held by their last element, whose next is
// the first, and the loops here depend on that. The name tables are indexed by enumerator value,
// so their order must follow the enumerations.
const char *const op_names[N_OPS] = {
    "err", "entrydef", "exituse", "entry", "fparam", "plus", "minus", "mult", "div", "remainder", "and", "or", "xor",
    "not", "lshift", "rshift", "scall", "fcall", "eq", "ne", "le", "lt", "ge", "gt", "conv", "compl", "neg", "addrof",
    "ifetch", "istore", "goto", "cbranch", "switch", "repeat", "assign", "pass", "stmt", "labeldef", "indirgoto",
    "fval", "labelref", "param", "pconv", "foreff", "bfext", "bfins", "ibfins", "doall", "mcall", "doacross", "order",
    "endorder", "arrayloc", "subindex", "bounds", "diminfo", "min", "max", "pbranch", "become",
};
const char *const basic_names[] = {
    "undef", "farg", "char", "short", "int", "long", "longLong", "float", "double", "struct", "union", "enum",
    "moety", "uChar", "uShort", "uInt", "uLong", "uLongLong", "void", "longDouble", "boolean", "extendedf",
    "complex", "doubleComplex", "string", "labelno", "bitfield",
};

// The attribute makes the compiler check the arguments against the format string.
void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

// An identity to match lines by: a node reached by two paths shows the same number on both. Null
// gives 0.
unsigned long id(const void *p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

template <std::size_t N> const char *name_of(const char *const (&table)[N], std::uint32_t i)
{
    return i < N ? table[i] : "???";
}

// Tells whether a type's size and alignment are worth printing, that is, not the usual ones. A
// pointer of size 4 and alignment 4 stays silent, while other derived types always show theirs.
bool shows_size(std::uint32_t tw, std::uint32_t size, std::uint32_t align)
{
    std::uint32_t b = tw_basic(tw);
    if (tw >> 6) {
        return !(tw_outer(tw) == M_PTR && size == 4 && align == 4);
    }
    // Usual means size equal to alignment and in the list: a double of 8 and 8 prints nothing
    // extra, one of 8 and 4 gets "(l=8,a=4)".
    auto one_of = [&](std::initializer_list<std::uint32_t> sizes) {
        if (size != align)
            return false;
        for (std::uint32_t s : sizes)
            if (s == size)
                return true;
        return false;
    };
    switch (b) {
    case B_UNDEF: case B_VOID: return false;
    case B_CHAR: case B_UCHAR: return !one_of({1, 2, 4, 8});
    case B_SHORT: case B_USHORT: return !one_of({2, 4, 8});
    case B_INT: case B_LONG: case B_FLOAT: case B_UNSIGNED: case B_ULONG: case B_LABELNO: return !one_of({4, 8});
    case B_DOUBLE: return !one_of({8});
    default: return true;
    }
}

// The result points into one static string that the next call overwrites, so use it at most once
// in an out() call and do not keep it.
const char *type_image(const IrType &t)
{
    static std::string image;
    image.clear();
    // Above the six bits of the basic type sit two-bit modifiers, outermost lowest. With tword >>
    // 6 equal to 9, 9 & 3 = 1 gives "ptr to ", then 9 >> 2 = 2 gives "fn ret ". The loop stops
    // when no modifier bits remain.
    for (std::uint32_t m = t.tword >> 6; m; m >>= 2) {
        static const char *const mods[] = {"", "ptr to ", "fn ret ", "arr of "};
        image += mods[m & 3];
    }
    image += name_of(basic_names, tw_basic(t.tword));
    if (shows_size(t.tword, t.size, t.align))
        image += "(l=" + std::to_string(t.size) + ",a=" + std::to_string(t.align) + ")";
    return image.c_str();
}

void indent(int depth)
{
    // Three columns a level, up to 21; deeper levels stay at that column and print their depth
    // instead, so depth 9 shows "(9)".
    out("%*s", 3 * (depth < 7 ? depth : 7), "");
    if (depth > 7)
        out("(%d)  ", depth);
}

void segment_line(const Segment *s, int depth)
{
    static const char *const classes[] = {"arg", "bss", "data", "auto", "temp", "dreg", "freg", "heap"};
    out("%6lx\t", id(s));
    indent(depth);
    // The last three fields are two-way choices: whatever is not REG_SEG, USER_SEG or LCLSTG_SEG
    // prints as the other word.
    out("seg %s (l=%lld,a=%d,x=%lld) %s,%s,%s,%s\n", s->name ? s->name : "(anon)", static_cast<long long>(s->length),
        s->align & 0x1f, static_cast<long long>(s->offset), name_of(classes, s->cls), s->kind == REG_SEG ? "reg" : "stg",
        s->origin == USER_SEG ? "user" : "builtin", s->scope == LCLSTG_SEG ? "lcl" : "ext");
}

const char *label_name(const Node *n)
{
    auto *l = static_cast<const Leaf *>(n);
    return n && n->tag() == TAG_LEAF ? yGenLabelName(static_cast<int>(l->val.low)) : "???";
}

void leaf_line(const Leaf *l, int depth)
{
    std::uint32_t tw = l->type.tword;
    // A constant of type pointer to function is a function name; the low four bits of flags1 give
    // its kind, and no value is printed.
    if (l->cls() == CONST && tw_outer(tw) == M_PTR && tw_outer(tw_strip(tw)) == M_FTN) {
        static const char *const kinds[] = {"ext", "intrin", "support"};
        out("%s fn %s\n", name_of(kinds, l->flags1 & 0xf), leaf_name(l));
        return;
    }
    static const char *const classes[] = {"???", "var", "adr con", "con"};
    out("%s leaf %s %s", name_of(classes, l->cls()), l->name ? l->name : "(anon)", type_image(l->type));
    if (l->cls() == VAR || l->cls() == ADDR_CONST) {
        out(" x=%lld,l=%lld,a=%d", static_cast<long long>(l->loc.offset), static_cast<long long>(l->type.size),
            l->type.align);
        if (l->loc.label != 0)
            out(",labelno=%d", l->loc.label);
        // The line must end here because segment_line writes a complete line of its own, one level
        // deeper.
        out("\n");
        if (l->loc.seg)
            segment_line(l->loc.seg, depth + 1);
        return;
    }
    if (l->cls() != CONST) {
        out("\n");
        return;
    }
    // With form 1, val.text holds the raw bytes of a floating-point number; otherwise it holds the
    // number as text.
    bool binary = l->val.form == 1;
    // The whole type word is compared, not just the basic type, so a constant with any pointer,
    // function or array modifier falls to the default case.
    switch (tw) {
    case B_STRING:
        // The length passed is one less than the type's size, and the test on 0 keeps that
        // subtraction from wrapping.
        out(" \"%s\"", yStrImage(l->val.text ? l->val.text : "", l->type.size ? l->type.size - 1 : 0));
        break;
    case B_SHORT: case B_INT: case B_LONG:
        // The cast restores the sign: a low word of 0xffffffff prints as -1 here and as 4294967295
        // in the unsigned case below.
        out(" %lld", static_cast<long long>(static_cast<std::int32_t>(l->val.low)));
        break;
    case B_LLONG:
        out(" %lld", static_cast<long long>(leaf_value(l)));
        break;
    case B_USHORT: case B_UNSIGNED: case B_ULONG:
        out(" %llu", static_cast<unsigned long long>(l->val.low));
        break;
    case B_ULLONG:
        out(" %llu", static_cast<unsigned long long>(leaf_value(l)));
        break;
    case B_CHAR: case B_UCHAR:
        // The character is the first byte of the text if there is one, else the low byte of the
        // value; either way it prints as 0 to 255.
        out(" %d", l->val.text ? static_cast<unsigned char>(l->val.text[0]) : static_cast<int>(l->val.low & 0xff));
        break;
    case B_FLOAT: case B_DOUBLE: case B_LDOUBLE:
        if (!binary) {
            out(" coded %s", l->val.text ? l->val.text : "");
        } else if (tw == B_FLOAT) {
            float f;
            // memcpy reads the value without assuming that the text is aligned for a float. The
            // text must hold at least four bytes in the host's format.
            std::memcpy(&f, l->val.text, 4);
            out(" bin %.6g", static_cast<double>(f));
        } else if (tw == B_DOUBLE) {
            double d;
            std::memcpy(&d, l->val.text, 8);
            out(" bin %.6g", d);
        } else {
            long double x = 0;
            // Ten bytes are what an x87 extended value occupies; x starts at 0 so that the bytes
            // beyond them are defined.
            std::memcpy(&x, l->val.text, 10);
            out(" bin %.6Lg", x);
        }
        break;
    default: {
        // Low word first, then high word; the last four of the twelve bytes stay 0.
        unsigned char bytes[12] = {};
        std::memcpy(bytes, &l->val.low, 4);
        std::memcpy(bytes + 4, &l->val.high, 4);
        out("\n\n");
        yDmp(bytes, sizeof bytes, 1);
        break;
    }
    }
    out("\n");
}

// The first four cases have their own wording and return early; the rest share the operator and
// type line below, with extras for some operators.
void triple_line(const Triple *t)
{
    switch (t->op) {
    case OP_GOTO: {
        const Triple *ref = as_triple(t->right);
        const Leaf *l = ref ? as_leaf(ref->left) : nullptr;
        // The target sits one step down, in the left operand of the triple on the right. A label
        // value of -1 prints as "end" instead of a label name.
        out("goto %s\n", l && leaf_value(l) == -1 ? "end" : label_name(ref ? ref->left : nullptr));
        return;
    }
    case OP_STMT: {
        const Leaf *file = as_leaf(t->left), *line = as_leaf(t->right);
        out("stmt %s %lld\n", file && file->val.text ? file->val.text : "", line ? static_cast<long long>(leaf_value(line)) : 0);
        return;
    }
    case OP_LABELDEF:
        out("%s:\n", label_name(t->left));
        return;
    case OP_LABELREF: {
        const Leaf *v = as_leaf(t->right);
        out("%lld->%s\n", v ? static_cast<long long>(leaf_value(v)) : 0, label_name(t->left));
        return;
    }
    default:
        break;
    }
    // op_names is indexed directly here, without name_of's bound, so op must be below N_OPS.
    out("%s %s", op_names[t->op], type_image(t->type));
    // True for the structure itself, not for a pointer to one or an array of them.
    bool structure = tw_basic(t->type.tword) == B_STRTY && tw_outer(t->type.tword) == 0;
    if ((t->op == OP_IMPLICIT_USE || t->op == OP_FCALL || t->op == OP_FVAL) && structure)
        out(" float_map =  %x ", t->floatmap);
    if (t->op == OP_PARAM) {
        static const char *const kinds[] = {"ParamDefault", "ParamIsDeclared ", "ParamIsEllipsis ", "ParamNotDeclared "};
        out(" %s ", kinds[t->call_attrs & 3]);
        if (structure)
            out(" float_map =  %x ", t->floatmap);
    }
    if (t->op == OP_CBRANCH) {
        const Triple *last = as_triple(t->right);
        // Starts at the element after the last and stops once the last has been printed; a null
        // list prints nothing. Nonzero values are labelled "true".
        for (const Triple *p = last ? last->next : nullptr; p; p = p == last ? nullptr : p->next) {
            const Leaf *v = as_leaf(p->right);
            out(" %s->%s", v && leaf_value(v) != 0 ? "true" : "false", label_name(p->left));
        }
    }
    // The offset is in the low six bits and the width in the next seven: bits of 0x205 print as
    // offset 5, width 8.
    if (t->op == OP_BFEXT || t->op == OP_BFINS || t->op == OP_IBFINS)
        out(" bfoffset=%d bfwidth=%d", t->bits & 0x3f, (t->bits >> 6) & 0x7f);
    out("\n");
}

// Declared ahead because each_of and tree call each other.
void tree(const Node *n, int depth);

void each_of(const Node *last, int depth)
{
    // The const_cast only satisfies as_triple; the list is not modified.
    const Triple *l = as_triple(const_cast<Node *>(last));
    for (const Triple *p = l ? l->next : nullptr; p; p = p == l ? nullptr : p->next)
        tree(p, depth);
}

void tree(const Node *n, int depth)
{
    // Printed before the null test, so a missing operand still gets a line, with 0 as its number.
    out("%6lx\t", id(n));
    if (!n) {
        indent(depth);
        out("(null)\n");
        return;
    }
    if (n->tag() == TAG_LEAF) {
        indent(depth);
        leaf_line(static_cast<const Leaf *>(n), depth);
        return;
    }
    auto *t = static_cast<const Triple *>(n);
    // Label definitions are not indented, which makes them stand out from the statements around
    // them.
    if (t->op != OP_LABELDEF)
        indent(depth);
    triple_line(t);
    // The operator decides which operands are trees, which are lists and which are skipped. A new
    // operator must be added to the right group, or its operands will not appear.
    switch (t->op) {
    case OP_IMPLICIT_DEF:
        if (t->flags & TR_STCALL)
            out("\t\t [is_stcall] \n");
        each_of(t->left, depth + 1);
        break;
    case OP_IMPLICIT_USE: case OP_NOT: case OP_CONV: case OP_COMPL: case OP_NEG: case OP_ADDROF: case OP_IFETCH:
    // OP_CBRANCH descends only to the left, since triple_line has already printed the labels on
    // its right.
    case OP_CBRANCH: case OP_PASS: case OP_FVAL: case OP_PARAM: case OP_PCONV: case OP_FOREFF: case OP_BFEXT:
    case OP_BECOME:
        tree(t->left, depth + 1);
        break;
    case OP_PLUS: case OP_MINUS: case OP_MULT: case OP_DIV: case OP_REMAINDER: case OP_AND: case OP_OR: case OP_XOR:
    case OP_LSHIFT: case OP_RSHIFT: case OP_EQ: case OP_NE: case OP_LE: case OP_LT: case OP_GE: case OP_GT:
    case OP_ISTORE: case OP_ASSIGN: case OP_BFINS: case OP_IBFINS: case OP_SUBINDEX: case OP_BOUND: case OP_DIMINFO:
    case OP_MIN: case OP_MAX:
        tree(t->left, depth + 1);
        tree(t->right, depth + 1);
        break;
    // A single tree on the left and a circular list on the right.
    case OP_SCALL: case OP_FCALL: case OP_SWITCH: case OP_REPEAT: case OP_INDIRGOTO: case OP_PBRANCH:
        tree(t->left, depth + 1);
        each_of(t->right, depth + 1);
        break;
    case OP_ARRAYLOC: {
        tree(t->left, depth + 1);
        const Triple *last = as_triple(t->right);
        int i = 0;
        for (const Triple *p = last ? last->next : nullptr; p; p = p == last ? nullptr : p->next, ++i) {
            const Leaf *c = as_leaf(p->left);
            // The first two list entries are plain constants, printed here instead of through tree
            // so that they can be named; hence the number and indentation are written by hand.
            if (i < 2) {
                if (!c)
                    yFatal("Assertion failed at line %d of %s", __LINE__, "dumpir");
                out("%6lx\t", id(c));
                indent(depth + 1);
                if (i == 0)
                    out("rank+1 %d\n", static_cast<int>(c->val.low));
                else
                    out("elt size %lld\n", static_cast<long long>(leaf_value(c)));
                continue;
            }
            const Triple *s = as_triple(p->left);
            const Triple *d = s ? as_triple(s->right) : nullptr;
            const Triple *b = d ? as_triple(d->left) : nullptr;
            // Each later entry must be a subindex whose right is a diminfo whose left is a bound.
            // The chain is checked before anything of the entry is printed.
            if (!s || s->op != OP_SUBINDEX || !d || d->op != OP_DIMINFO || !b || b->op != OP_BOUND)
                yFatal("Assertion failed at line %d of %s", __LINE__, "dumpir");
            tree(s, depth + 1);
        }
        break;
    }
    default:
        break;
    }
}

// Chooses the triples that get a tree of their own. Those answering false are printed only where
// they turn up as operands of one that does, and the operators in the second group stop the dump.
bool dumped_root(int op)
{
    switch (op) {
    case OP_IMPLICIT_DEF: case OP_SCALL: case OP_ISTORE: case OP_GOTO: case OP_CBRANCH: case OP_SWITCH: case OP_REPEAT:
    case OP_ASSIGN: case OP_PASS: case OP_STMT: case OP_LABELDEF: case OP_INDIRGOTO: case OP_FVAL: case OP_FOREFF:
    case OP_BFINS: case OP_IBFINS: case OP_PBRANCH: case OP_BECOME:
        return true;
    case OP_ERR: case OP_ENTRY_DEF: case OP_EXIT_USE: case OP_DOALL: case OP_MCALL: case OP_DOACROSS: case OP_ORDER:
    case OP_ENDORDER:
        yFatal("Bad op (%s) in dumpTriples", op_names[op]);
    default:
        return false;
    }
}
}  // namespace

void yDumpOrrelIR()
{
    static const char *const languages[] = {"C", "Fortran", "Pascal", "Modula2", "C++", "F90"};
    out("\n==========\n");
    out("%6lx\tOrrelIR for %s in %s\n", id(yHeader), yHeader->name ? yHeader->name : "",
        yHeader->file ? yHeader->file : "");
    out("\tlang=%s proc_type=%s", yHeader->lang >= 0 ? name_of(languages, static_cast<std::uint32_t>(yHeader->lang)) : "???",
        type_image(yHeader->proc_type));
    if (yHeader->thunk & 1)
        out(" (thunk)");
    out("\n");
    for (const Block *b = yFirstBlock; b; b = b->next) {
        out("\n%6lx\t(block)\n", id(b));
        if (b->entry_name) {
            out("\t%s:", b->entry_name);
            if (b->flags & BLK_GLOBAL)
                out(" (global)");
            out("\n");
        }
        // A block with no triples has only its heading; last->next below needs a non-null last.
        if (!b->last)
            continue;
        for (const Triple *t = b->last->next;; t = t->next) {
            if (dumped_root(t->op))
                tree(t, 1);
            // Tested after the triple is handled, so the last one is dumped as well and a list of
            // one element runs once.
            if (t == b->last)
                break;
        }
    }
    out("==========\n\n");
}
