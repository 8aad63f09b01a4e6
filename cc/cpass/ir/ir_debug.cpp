// The text dump of a procedure's OrrelIR on standard error.
#include "ir/ir_debug.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ir/ir_leaves.h"

namespace ir {

namespace {
// Prints the procedure held in proc on standard error, with one dump function each for header,
// segments, blocks, leaves, triples and loops. These share small printers for types, addresses,
// constants and operands, which write fragments and leave the line end to their caller. Records
// are referred to by number, as in T[5], L[3] or B[2], so that one section can be read against
// another. Triples hang in rings reached through their last member, and print_list and
// print_triple call each other to show nested argument lists. The IR is only read, never changed.
void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

// Indexed by the basic type code, so the order must follow the B_ constants, ending with
// B_LABELNO.
const char *const basic_names[26] = {
    "undef", "farg", "char", "short", "int", "long", "llong", "float", "double", "strty",
    "unionty", "enumty", "moety", "uchar", "ushort", "unsigned", "ulong", "ullong", "void",
    "ldouble", "bool", "extendedf", "complex", "dcomplex", "string", "labelno",
};
// Indexed by segment class; dump_segments masks the class to three bits, which is why there must
// be eight entries.
const char *const seg_class_names[8] = {"ARG_SEG", "BSS_SEG", "DATA_SEG", "AUTO_SEG",
                                        "TEMP_SEG", "DREG_SEG", "FREG_SEG", "HEAP_SEG"};

void print_type(const IrType &t)
{
    std::uint32_t w = t.tword;
    // A word of 64 or more still has a modifier above the basic type in its low six bits. They are
    // peeled from the outermost inwards, so a pointer to int prints "PTR int ".
    while (w >= 64) {
        static const char *const mods[4] = {"", "PTR ", "FTN ", "ARY "};
        out("%s", mods[tw_outer(w)]);
        w = tw_strip(w);
    }
    // Six bits can hold codes beyond the name table; those print in hex.
    if (w <= B_LABELNO)
        out("%s ", basic_names[w]);
    else
        out("t=0x%x ", w);
    // W is the innermost type by now, so a pointer to a structure gets here too, with the size and
    // alignment of T as a whole.
    if (w == B_STRTY)
        out("size %d align %d ", t.size, t.align);
}

// Prints nothing for a leaf without a segment.
void print_address(const Leaf *l)
{
    const Segment *s = l->loc.seg;
    if (!s)
        return;
    // In a register segment the offset counts registers from the first one of the class, and the
    // remainder keeps the index within 24 names. Otherwise the place is shown as segment name plus
    // offset, or relative to the base register with both offsets added: segment offset -8 and leaf
    // offset 4 print as -4.
    if (s->kind == REG_SEG)
        out("%s ", regname[(firstreg(s->cls) + l->loc.offset) % 24]);
    else if (s->basereg == NO_REG)
        out("%s+%d ", s->name, l->loc.offset);
    else
        out("[%s%+d]", regname[s->basereg < 24 ? s->basereg : 0], l->loc.offset + s->offset);
    if (s->cls == DATA_SEG)
        out(" label %d ", l->loc.label);
}

// Stops after the first unprintable character, which is shown in octal: "ab", a newline and "cd"
// print as 'ab\012'. A null text prints as ''.
void print_text(const char *text)
{
    out("'");
    for (const char *p = text ? text : ""; *p; ++p) {
        // The character tests are undefined for negative values, which a plain char may have.
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || std::ispunct(c) || c == ' ') {
            out("%c", c);
        } else {
            out("\\%03o", c);
            break;
        }
    }
    out("'");
}

// Reads the I-th 32-bit word in the host's byte order. It is copied out because the texts are
// packed without alignment; the text must hold at least 4 * (i + 1) bytes.
std::uint32_t raw_word(const Leaf *l, int i)
{
    std::uint32_t w = 0;
    std::memcpy(&w, l->val.text + 4 * i, 4);
    return w;
}

void print_constant(const Leaf *l)
{
    std::uint32_t t = l->type.tword;
    // A constant of type pointer to function is shown by its name, followed by what is known of
    // the function's behaviour.
    if (tw_outer(t) == M_PTR && tw_outer(tw_strip(t)) == M_FTN) {
        out("%s", l->val.text ? l->val.text : "");
        if (l->flags1 & LF1_UNK_CTRL_FLOW)
            out(" [unk_ctrl_flow]");
        if (l->flags2 & LF2_NO_SIDE_EFF)
            out(" [no_side_eff]");
        if (l->flags1 & LF1_REGS)
            out(" [regs?]");
        return;
    }
    // With form 1 the text holds the binary words of a floating value, otherwise its spelling.
    bool raw = l->val.form == 1;
    // Switches on the whole type word, so a type with a modifier, such as a pointer to data, ends
    // in the default case.
    switch (t) {
    case B_CHAR: case B_UCHAR: case B_STRING:
        print_text(l->val.text);
        break;
    case B_SHORT: case B_INT: case B_LONG:
        // Made signed at 32 bits before widening, so that 0xffffffff prints as -1.
        out("%ld", static_cast<long>(static_cast<std::int32_t>(l->val.low)));
        break;
    case B_LLONG:
        // The high word is widened before the shift, as it would otherwise be lost: high 1 and low
        // 2 print 4294967298.
        out("%lld", static_cast<long long>((static_cast<std::uint64_t>(l->val.high) << 32) | l->val.low));
        break;
    case B_USHORT: case B_UNSIGNED: case B_ULONG:
        out("0x%llx", static_cast<unsigned long long>(l->val.low));
        break;
    case B_ULLONG:
        out("0x%llx", static_cast<unsigned long long>((static_cast<std::uint64_t>(l->val.high) << 32) | l->val.low));
        break;
    case B_FLOAT:
        if (raw)
            out("0x%X", raw_word(l, 0));
        else
            out("%s", l->val.text ? l->val.text : "");
        break;
    case B_DOUBLE:
        if (raw)
            out("0x%X,0x%X", raw_word(l, 0), raw_word(l, 1));
        else
            out("%s", l->val.text ? l->val.text : "");
        break;
    case B_LDOUBLE:
        // the value has three words; the fourth of the format is always 0
        if (raw)
            out("0x%X,0x%X,0x%X,ox%X", raw_word(l, 0), raw_word(l, 1), raw_word(l, 2), 0u);
        else
            out("%s", l->val.text ? l->val.text : "");
        break;
    case B_LABELNO: case B_UNDEF:
        break;
    default:
        out("unknown leaf constant type");
    }
}

// Variables and address constants both show where they live; only CONST leaves carry a value.
void print_leaf_value(const Leaf *l)
{
    if (l->cls() == CONST)
        print_constant(l);
    else
        print_address(l);
}

// A leaf is printed with its value, blocks and triples by number alone. N must not be null; BAD is
// the text for an unknown tag.
void print_operand(const Node *n, const char *bad)
{
    switch (n->tag()) {
    case TAG_BLOCK:
        out(" B[%d]", static_cast<const Block *>(n)->number);
        break;
    case TAG_LEAF:
        out(" L[%d]=", static_cast<const Leaf *>(n)->number);
        print_leaf_value(static_cast<const Leaf *>(n));
        break;
    case TAG_TRIPLE:
        out(" T[%d]", static_cast<const Triple *>(n)->number);
        break;
    default:
        out("%s", bad);
    }
}

// LAST is the end of a ring and must not be null. The loop tests at the bottom because the start
// is also the stopping point, so a ring of one prints once.
void print_list(const Triple *last, int indent)
{
    const Triple *p = last->next;
    do {
        print_triple(p, indent);
        p = p->next;
    } while (p != last->next);
}
}

void dump_hdr()
{
    const Hdr &h = proc.hdr;
    out("\n\n\nIR Version: %d.%d.%d  ", h.version[0], h.version[1], h.version[2]);
    out("lang ");
    out("%s", h.lang == 0 ? "C\n" : h.lang == 4 ? "CDOUBLEPLUS\n" : "unknown\n");
    // A null string is replaced, since %s does not accept one.
    out("Function: %s  ", h.name ? h.name : "(nil)");
    out("   proc_type: ");
    print_type(h.proc_type);
    out("\nfile: %s\n", h.file ? h.file : "(nil)");
    out("opt_level %d  ", h.opt_level);
    out("procno %d  ", h.procno);
    out("nptrs %d  ", h.nptrs);
    out("nels %d\n", h.nels);
    out("section name: %s\n", h.section ? h.section : "(nil)");
    static const char *const status[3] = {"UNOPTIMIZED ", "OPTIMIZED ", "MPENABLED "};
    // The status is checked before it is used as an index.
    out("file_status %s", h.file_status >= 0 && h.file_status < 3 ? status[h.file_status] : "unknown ");
    out(" regmask %x  ", h.regmask);
}

void dump_segments()
{
    static const char *const kinds[2] = {"REG_SEG", "STG_SEG"};
    static const char *const origins[2] = {"USER_SEG", "BUILTIN_SEG"};
    static const char *const scopes[2] = {"LCLSTG_SEG", "EXTSTG_SEG"};
    out("\nSEGMENTS\n");
    for (const Segment *s = proc.first_seg; s; s = s->next) {
        out("%s", s->name);
        out("(%s,", seg_class_names[s->cls & 7]);
        out("%s,", kinds[s->kind & 1]);
        out("%s,", origins[s->origin & 1]);
        out("%s)", scopes[s->scope & 1]);
        if (s->basereg != NO_REG)
            out("[%s%+d]", regname[s->basereg < 24 ? s->basereg : 0], s->offset);
        if (s->length)
            out(" length %d", s->length);
        // The low five bits hold the alignment; the read-only mark is tested in the same field.
        if (s->align & 31)
            out(" align %d", s->align & 31);
        if (s->align & SEG_READONLY)
            out(" [readonly]");
        out("\n");
    }
}

void dump_blocks()
{
    out("\nBLOCKS\n");
    for (const Block *b = proc.first_block; b; b = b->next) {
        // The last block shows -1 as its successor.
        out("B[%d] %s label %d next %d", b->number, b->entry_name ? b->entry_name : "", b->label,
            b->next ? b->next->number : -1);
        out("\ntriples:");
        if (b->last) {
            int i = 0;
            const Triple *p = b->last->next;
            do {
                // Breaks the line after every 35 numbers, but not before the first.
                if (i > 0 && i % 35 == 0)
                    out("\n");
                out("%d ", p->number);
                ++i;
                p = p->next;
            } while (p != b->last->next);
        }
        out("\n");
    }
}

void dump_leaves()
{
    out("\nLEAVES\n");
    for (const Leaf *l = proc.first_leaf; l; l = l->next) {
        // A missing name and an empty one both print as "".
        out("L[%d] %s ", l->number, l->name && *l->name ? l->name : "\"\"");
        print_type(l->type);
        switch (l->cls()) {
        case VAR:
            out("VAR ");
            print_address(l);
            // -1 stands for no number here and for ptrno below.
            if (l->varno != -1)
                out(" var# = %d ", l->varno);
            if (l->ptrno != -1)
                out(" ptr# = %d ", l->ptrno);
            if (l->no_reg)
                out(" [no_reg] ");
            break;
        case ADDR_CONST:
            out("ADDR_CONST ");
            print_address(l);
            break;
        case CONST:
            out(" CONST ");
            print_constant(l);
            break;
        default:
            out(" unknown leaf class");
        }
        if (l->flags1 & LF1_VOLATILE)
            out(" is_volatile");
        if (l->flags3 & LF3_RESTRICT)
            out(" is_restrict");
        // The cells form a ring, printed from the cell the leaf points at; the loop also ends at a
        // null link.
        if (const ListCell *c = l->overlap) {
            out(" overlap: ");
            do {
                out("L[%d] ", static_cast<const Leaf *>(c->item)->number);
                c = c->next;
            } while (c && c != l->overlap);
        }
        out("\n");
    }
}

// Prints one triple on a line of its own, with argument and parameter lists on further lines. STMT
// and GOTO have their own layout and return early.
void print_triple(const Triple *t, int indent)
{
    for (int i = 0; i < indent; ++i)
        out("\t");
    out("T[%d] ", t->number);
    unsigned f = op_descr[t->op].flags;
    // These operators show their type even without the typed flag; others get a tab so that the
    // names line up.
    if ((f & OPF_TYPED) || t->op == OP_IMPLICIT_USE || t->op == OP_FVAL || t->op == OP_PARAM)
        print_type(t->type);
    else
        out("\t");
    out("%s ", op_descr[t->op].name);
    // Unpacks what ir_set_bf_attrs packed: 197 prints as <5:3>, offset 5 and width 3.
    if (f & OPF_BITFIELD)
        out("<%d:%d> ", t->bits & 63, (t->bits >> 6) & 127);
    if (t->op == OP_IMPLICIT_DEF)
        print_type(t->type);
    // Only the text of the left leaf is shown.
    if (t->op == OP_STMT) {
        const Leaf *file = static_cast<const Leaf *>(t->left);
        out(" %s\n", file && file->val.text ? file->val.text : "");
        return;
    }
    // The target is not the right operand itself but the left operand of the label reference found
    // there: a block, or a leaf for a label. Without a reference the jump leaves the procedure.
    if (t->op == OP_GOTO) {
        const Triple *ref = static_cast<const Triple *>(t->right);
        if (!ref) {
            out("exit\n");
        } else if (ref->left && ref->left->tag() == TAG_BLOCK) {
            out(" B[%d]\n", static_cast<const Block *>(ref->left)->number);
        } else {
            const Leaf *l = static_cast<const Leaf *>(ref->left);
            out(" L[%d]=", l->number);
            print_leaf_value(l);
            out("\n");
        }
        return;
    }
    if (t->left)
        print_operand(t->left, " print_triple: bad left operand");
    if (t->bits & TR_NO_DALIGN)
        out(" [no_dalign]");
    if (t->flags & TR_STCALL)
        out(" [is_stcall]");
    // The right operand is a leaf, a plain triple or a ring, and the operator decides between the
    // last two.
    if (const Node *r = t->right) {
        if (r->tag() == TAG_LEAF) {
            print_operand(r, "");
        } else if (r->tag() == TAG_TRIPLE && (f & OPF_LABELS)) {
            out(" labels:");
            // The right operand is printed first here, whereas print_list starts with the node
            // after the one it is given.
            const Triple *first = static_cast<const Triple *>(r);
            const Triple *p = first;
            do {
                // Each label reference has its target on the left and the value that selects it on
                // the right; with no leaf there, nothing follows "if".
                if (p->left && p->left->tag() == TAG_BLOCK)
                    out(" (B[%d] if ", static_cast<const Block *>(p->left)->number);
                else
                    out(" (L[%d] if ", p->left ? static_cast<const Leaf *>(p->left)->number : -1);
                if (p->right && p->right->tag() == TAG_LEAF)
                    print_constant(static_cast<const Leaf *>(p->right));
                out(")");
                p = p->next;
            } while (p != first);
        } else if (r->tag() == TAG_TRIPLE && (t->op == OP_FCALL || t->op == OP_SCALL)) {
            out(" args :\n");
            // Two tabs deeper than the call, so a call's arguments stand apart from the triples
            // around it.
            print_list(static_cast<const Triple *>(r), indent + 2);
        } else if (r->tag() == TAG_TRIPLE && t->op == OP_IMPLICIT_DEF) {
            out(" fparams:\n");
            print_list(static_cast<const Triple *>(r), indent + 2);
        } else if (r->tag() == TAG_TRIPLE) {
            out(" T[%d]", static_cast<const Triple *>(r)->number);
        } else {
            out(" print_triple: bad right operand");
        }
    }
    if ((t->inline_flags & 7) == 1)
        out(" inline");
    else if ((t->inline_flags & 7) == 2)
        out(" don't-inline");
    static const char *const attrs[5] = {" is_rarely_executed", " never_returns", " allocates_new_memory",
                                         " never_reads_globals", " never_writes_globals"};
    // Attribute i is bit 4 << i, from 4 for the first to 64 for the fifth. The two bits below them
    // give the parameter kind printed further down.
    for (int i = 0; i < 5; ++i)
        if (t->call_attrs & (4 << i))
            out("%s", attrs[i]);
    if (t->flags & TR_VOLATILE)
        out(" is_volatile");
    if (const ListCell *c = t->can_access) {
        out(" can_access:");
        do {
            out(" L[%d]", static_cast<const Leaf *>(c->item)->number);
            c = c->next;
        } while (c && c != t->can_access);
    }
    if (t->op == OP_PARAM) {
        static const char *const kinds[4] = {"", " ParamIsDeclared", " ParamIsEllipsis", " ParamNotDeclared"};
        out("%s", kinds[t->call_attrs & 3]);
    }
    out("\n");
}

void dump_triples()
{
    out("\nTRIPLES\n");
    // A block without triples is skipped, because print_list needs a node to start from.
    for (const Block *b = proc.first_block; b; b = b->next)
        if (b->last)
            print_list(b->last, 0);
}

void dump_loops()
{
    out("\nLOOPINFO\n");
    static const char *const sched[5] = {"ST_NONE", "ST_STATIC", "ST_SELF", "ST_GSS", "ST_FACTORING"};
    static const char *const titles[5] = {" local (private):", " shared:", " byvalue (readonly):",
                                          " storeback:", " reduction:"};
    for (const Loop *l = proc.first_loop; l; l = l->next) {
        out("LI[%d] ", l->number);
        switch (l->type) {
        case 1: out("LT_FOR at"); break;
        case 3: out("LT_DOALL at"); break;
        case 4: out("LT_DOSERIAL at"); break;
        case 5: out("LT_DOSERIALNEST at"); break;
        default: out("invalid at");
        }
        // Line, file and label leaves are read unconditionally, so a loop record must have all
        // three set before it is dumped; only the chunk size may be missing.
        out(" line L[%d]=", l->line->number);
        print_constant(l->line);
        out(" in L[%d]=", l->file->number);
        print_constant(l->file);
        out("\n\t");
        out(" label: L[%d]=", l->label->number);
        print_constant(l->label);
        out("\n\t");
        out(" unroll_factor=%d", l->unroll);
        // A schedule outside the table prints as invalid and is not used as an index.
        out(" schedtype=%s", l->schedule >= 0 && l->schedule < 5 ? sched[l->schedule] : "invalid");
        if (l->loop_flags & 1)
            out(" storeback_all");
        if (l->loop_flags & LOOP_NO_MEM_DEP)
            out(" no_mem_dep");
        if (l->loop_flags & LOOP_PIPELINED)
            out("\n\t pipe_loop dep_dist=%d", l->dep_dist);
        out("\n\t");
        out(" chuncksize ");
        if (l->chunk) {
            print_constant(l->chunk);
            out("\n");
        } else {
            out("unspecified\n");
        }
        // The order of the titles must match that of the record's lists. Empty lists are left out,
        // and the others are walked as rings.
        for (int i = 0; i < 5; ++i) {
            const ListCell *c = l->lists[i];
            if (!c)
                continue;
            out("\n\t%s", titles[i]);
            do {
                out(" L[%d]", static_cast<const Leaf *>(c->item)->number);
                c = c->next;
            } while (c && c != l->lists[i]);
        }
        out("\n");
    }
}

}  // namespace ir
