// Writing a procedure's OrrelIR to the IR file as a self-contained little-endian record, or
// handing it to the in-process code generator.
#include <cerrno>
#include <cstring>
#include <vector>

#include "quarn.h"
#include "codegen/back_end.h"
#include "driver.h"
#include "err.h"
#include "ir/ir.h"
#include "ir/ir_debug.h"
#include "options.h"

namespace ir {

namespace {
// Each size is the sum of what the matching write function puts out. A triple is 4 bytes of flags,
// op and bits, 4 of number, 12 of type, 4 single bytes and six words: 48. A field added to a
// writer must change its constant too, or the offsets computed in find_offsets no longer point at
// the records.
constexpr std::uint32_t HDR_SIZE = 104, TRIPLE_SIZE = 48, BLOCK_SIZE = 52, LEAF_SIZE = 76,
                        SEG_SIZE = 32, LOOP_SIZE = 76, CELL_SIZE = 8, NONE = 0xffffffffu;

// True when the triple's right operand is a list of triples written ahead of it.
bool owns_list(const Triple *t)
{
    // The tag test comes first because the right operand may be null or a leaf; find_offsets walks
    // what passes here as a ring of triples.
    return t->right && t->right->tag() == TAG_TRIPLE &&
           ((op_descr[t->op].flags & OPF_OWNED_LIST) || t->op == OP_IMPLICIT_DEF);
}

// Builds the whole record in memory and replaces pointers by byte offsets from its start. Offsets
// depend on the numbers and section starts set in find_offsets, so that runs before anything is
// written.
class Record_writer {
public:
    void write(FILE *stream);

private:
    std::vector<std::uint8_t> out_;
    // List cells collect here while the other sections go to out_. They form the last section, so
    // their total size need not be known when the offsets are fixed.
    std::vector<std::uint8_t> cells_;
    // Triples in file order; a triple's index here equals its number.
    std::vector<Triple *> order_;
    std::vector<Block *> blocks_;
    std::vector<Leaf *> leaves_;
    std::vector<Segment *> segs_;
    std::vector<Loop *> loops_;
    // Fetched once, so that string_ref and write walk the same buffers in the same order.
    std::vector<String_buffer> strings_;
    // A working copy of proc.hdr; the computed offsets, length and status go here and not into the
    // procedure.
    Hdr h_;

    void put8(std::uint8_t v) { out_.push_back(v); }
    void put16(std::uint16_t v)
    {
        put8(static_cast<std::uint8_t>(v));
        put8(static_cast<std::uint8_t>(v >> 8));
    }
    // Low byte first whatever the host's byte order: 0x12345678 goes out as 78 56 34 12.
    void put32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            put8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void put_type(const IrType &t)
    {
        put32(t.tword);
        put32(t.align);
        put32(t.size);
    }
    void find_offsets();
    std::uint32_t node_ref(const Node *n) const;
    std::uint32_t string_ref(const char *p) const;
    // Segments are not renumbered in find_offsets, so s->number must already be the segment's
    // position in the chain from proc.first_seg.
    std::uint32_t seg_ref(const Segment *s) const { return s ? h_.seg_off + SEG_SIZE * s->number : NONE; }
    std::uint32_t list_ref(const ListCell *first);
    void write_triple(const Triple *t);
    void write_block(const Block *b);
    void write_leaf(const Leaf *l);
    void write_segment(const Segment *s);
    void write_loop(const Loop *l);
};

// Gives triples, blocks and leaves their file numbers, collects every section in order and derives
// the section offsets from the counts. It overwrites the number fields in the procedure itself.
void Record_writer::find_offsets()
{
    auto number = [this](Triple *t) {
        t->number = static_cast<int>(order_.size());
        order_.push_back(t);
    };
    for (Block *b = proc.first_block; b; b = b->next) {
        blocks_.push_back(b);
        // A block without triples has a null last; it still gets a record and a number.
        if (!b->last)
            continue;
        // Triples form a ring and the block holds its last one, so last->next is the first.
        Triple *first = b->last->next, *t = first;
        do {
            if (owns_list(t)) {
                // An owned list is a ring of its own, not linked into the block's, and would
                // otherwise go unnumbered. It comes just ahead of its owner: for A, then B owning
                // X and Y, the numbers are A 0, X 1, Y 2, B 3.
                Triple *head = static_cast<Triple *>(t->right), *p = head;
                do {
                    number(p);
                    p = p->next;
                } while (p != head);
            }
            number(t);
            t = t->next;
        } while (t != first);
    }
    // A mismatch means the walk missed triples or met some twice, for example through an op
    // wrongly flagged as owning its list.
    if (static_cast<int>(order_.size()) != proc.ntriples)
        ac_cerror("find_offsets: ntriples wrong");
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        blocks_[i]->number = static_cast<int>(i);
    if (static_cast<int>(blocks_.size()) != proc.nblocks)
        ac_cerror("find_offsets: nblocks wrong");
    for (Leaf *l = proc.first_leaf; l; l = l->next) {
        l->number = static_cast<int>(leaves_.size());
        leaves_.push_back(l);
    }
    if (static_cast<int>(leaves_.size()) != proc.nleaves)
        ac_cerror("find_offsets: nleaves wrong");
    for (Segment *s = proc.first_seg; s; s = s->next)
        segs_.push_back(s);
    for (Loop *l = proc.first_loop; l; l = l->next)
        loops_.push_back(l);
    strings_ = string_area();
    std::uint32_t string_bytes = 0;
    for (const String_buffer &b : strings_)
        string_bytes += static_cast<std::uint32_t>(b.used);
    // With 2 triples, 1 block, 3 leaves and 1 segment: triples at 104, block at 200, leaves at
    // 252, segment at 480, strings at 512.
    h_.triple_off = HDR_SIZE;
    h_.block_off = h_.triple_off + TRIPLE_SIZE * static_cast<std::uint32_t>(order_.size());
    h_.leaf_off = h_.block_off + BLOCK_SIZE * static_cast<std::uint32_t>(blocks_.size());
    h_.seg_off = h_.leaf_off + LEAF_SIZE * static_cast<std::uint32_t>(leaves_.size());
    h_.string_off = h_.seg_off + SEG_SIZE * static_cast<std::uint32_t>(segs_.size());
    // Strings are the only section of odd length. Rounding up to 4 must match the zero padding in
    // write: 5 string bytes at 512 put the loops at 520.
    h_.loop_off = h_.string_off + ((string_bytes + 3) & ~3u);
    h_.loop_end = h_.list_off = h_.loop_off + LOOP_SIZE * static_cast<std::uint32_t>(loops_.size());
}

// Valid only once the node has its number. Null becomes NONE; triple 2 becomes 104 + 2 * 48 = 200.
std::uint32_t Record_writer::node_ref(const Node *n) const
{
    if (!n)
        return NONE;
    switch (n->tag()) {
    case TAG_BLOCK: return h_.block_off + BLOCK_SIZE * static_cast<const Block *>(n)->number;
    case TAG_LEAF: return h_.leaf_off + LEAF_SIZE * static_cast<const Leaf *>(n)->number;
    case TAG_TRIPLE: return h_.triple_off + TRIPLE_SIZE * static_cast<const Triple *>(n)->number;
    default: ac_cerror("enindex_node: bad tag");
    }
}

// The buffers lie back to back in the file, so the offset is the used size of the earlier buffers
// plus the distance into this one: byte 3 of the second buffer, after a first with 10 used, is
// string_off + 13. A pointer outside the used part of every buffer is an internal error.
std::uint32_t Record_writer::string_ref(const char *p) const
{
    if (!p)
        return NONE;
    std::uint32_t base = 0;
    for (const String_buffer &b : strings_) {
        if (p >= b.data && p < b.data + b.used)
            return h_.string_off + base + static_cast<std::uint32_t>(p - b.data);
        base += static_cast<std::uint32_t>(b.used);
    }
    ac_cerror("enindex_stringptr : string not in a STRING_BUFF");
}

// Appends a copy of the list to cells_ and returns its offset. Each call makes a new copy, so a
// list reached from two records is stored twice.
std::uint32_t Record_writer::list_ref(const ListCell *first)
{
    if (!first)
        return NONE;
    std::vector<const ListCell *> cells;
    const ListCell *c = first;
    do {
        cells.push_back(c);
        // Accepts both a ring and a chain that ends in null.
        c = c->next;
    } while (c && c != first);
    std::uint32_t start = h_.list_off + static_cast<std::uint32_t>(cells_.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The file form is always a ring: the last cell's next leads back to the first. Three
        // cells starting at S have next words S + 8, S + 16 and S.
        std::uint32_t next = i + 1 < cells.size() ? start + CELL_SIZE * static_cast<std::uint32_t>(i + 1) : start;
        std::uint32_t item = node_ref(cells[i]->item);
        for (std::uint32_t w : {next, item})
            for (int k = 0; k < 4; ++k)
                cells_.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    }
    return start;
}

void Record_writer::write_triple(const Triple *t)
{
    put8(t->flags);
    put8(t->op);
    put16(t->bits);
    put32(static_cast<std::uint32_t>(t->number));
    put_type(t->type);
    put8(t->inline_flags);
    put8(t->floatmap);
    put8(t->call_attrs);
    put8(0);
    put32(node_ref(t->prev));
    put32(node_ref(t->next));
    put32(node_ref(t->left));
    put32(node_ref(t->right));
    put32(static_cast<std::uint32_t>(t->count));
    // The cells go to cells_, not out_, so this call in the middle of a record adds just its one
    // word here.
    put32(list_ref(t->can_access));
}

void Record_writer::write_block(const Block *b)
{
    put32(b->flags);
    put32(static_cast<std::uint32_t>(b->number));
    put32(node_ref(b->last));
    put32(string_ref(b->entry_name));
    put32(static_cast<std::uint32_t>(b->label));
    put32(node_ref(b->next));
    put32(0);
    put32(list_ref(b->lists[0]));
    put32(list_ref(b->lists[1]));
    // Zero words that bring the block record up to BLOCK_SIZE: nine words before them and these
    // four make 52 bytes.
    for (int i = 0; i < 4; ++i)
        put32(0);
}

void Record_writer::write_leaf(const Leaf *l)
{
    put8(l->flags);
    put8(l->flags1);
    put8(l->flags2);
    put8(l->flags3);
    put32(static_cast<std::uint32_t>(l->number));
    put_type(l->type);
    // Both branches write five words, so the fields after them stay at the same place for every
    // kind of leaf.
    if (l->cls() == CONST) {
        std::uint32_t t = l->type.tword;
        // These constants hold their value as text: form 1, character, string and floating types,
        // and pointers to functions. Their low word is a string offset; for the others it is the
        // number itself. A wrong choice here would send a number to string_ref as a pointer.
        bool text = l->val.form == 1 || t == B_CHAR || t == B_UCHAR || t == B_STRING || t == B_FLOAT ||
                    t == B_DOUBLE || t == B_LDOUBLE ||
                    (tw_outer(t) == M_PTR && tw_outer(tw_strip(t)) == M_FTN);
        put32(static_cast<std::uint32_t>(l->val.form));
        put32(text ? string_ref(l->val.text) : l->val.low);
        put32(l->val.high);
        put32(0);
        put32(0);
    } else {
        put32(static_cast<std::uint32_t>(l->loc.offset));
        put32(0);
        put32(seg_ref(l->loc.seg));
        put32(static_cast<std::uint32_t>(l->loc.label));
        put32(0);
    }
    put32(0);
    put32(string_ref(l->name));
    put32(node_ref(l->next));
    put32(list_ref(l->overlap));
    put32(0);
    put32(static_cast<std::uint32_t>(l->ptrno));
    put32(static_cast<std::uint32_t>(l->varno));
    put32(node_ref(l->base));
    put32(static_cast<std::uint32_t>(l->no_reg));
}

void Record_writer::write_segment(const Segment *s)
{
    put32(string_ref(s->name));
    put8(s->cls);
    put8(s->kind);
    put8(s->origin);
    put8(s->scope);
    put16(static_cast<std::uint16_t>(s->basereg));
    put8(s->align);
    put8(0);
    put32(static_cast<std::uint32_t>(s->number));
    put32(static_cast<std::uint32_t>(s->offset));
    put32(s->length);
    put32(seg_ref(s->next));
    put32(0);
}

void Record_writer::write_loop(const Loop *l)
{
    put32(l->flags);
    put32(static_cast<std::uint32_t>(l->number));
    put32(node_ref(l->label));
    put32(node_ref(l->file));
    put32(node_ref(l->line));
    put32(NONE);
    put32(static_cast<std::uint32_t>(l->type));
    put32(static_cast<std::uint32_t>(l->unroll));
    put32(node_ref(l->procs));
    put32(static_cast<std::uint32_t>(l->schedule));
    put32(node_ref(l->chunk));
    put32(node_ref(l->second));
    // The other fourteen words take 56 bytes, which leaves 20 of LOOP_SIZE, so l->lists has to
    // supply exactly five.
    for (const ListCell *c : l->lists)
        put32(list_ref(c));
    put32(static_cast<std::uint32_t>(l->dep_dist));
    put32(l->loop_flags);
}

// Sections are appended in the order find_offsets assumed. The header is filled in last because
// rec_len is known only after every list_ref call has added its cells.
void Record_writer::write(FILE *stream)
{
    h_ = proc.hdr;
    find_offsets();
    // Room for the header, so that positions in out_ agree with the computed offsets from the
    // first triple on.
    out_.assign(HDR_SIZE, 0);
    for (const Triple *t : order_)
        write_triple(t);
    for (const Block *b : blocks_)
        write_block(b);
    for (const Leaf *l : leaves_)
        write_leaf(l);
    for (const Segment *s : segs_)
        write_segment(s);
    for (const String_buffer &b : strings_)
        out_.insert(out_.end(), b.data, b.data + b.used);
    while (out_.size() % 4)
        put8(0);
    for (const Loop *l : loops_)
        write_loop(l);
    h_.rec_len = h_.list_off + static_cast<std::uint32_t>(cells_.size());
    out_.insert(out_.end(), cells_.begin(), cells_.end());
    h_.file_status = autopar || explicitpar ? 2 : 0;
    h_.lang = CCflag ? 4 : 0;

    // The put functions append only to out_. The finished body is therefore set aside, the header
    // is built in the emptied out_ and then copied over the 104 reserved bytes.
    std::vector<std::uint8_t> body;
    body.swap(out_);
    out_.clear();
    put8(h_.version[0]);
    put8(h_.version[1]);
    put8(h_.version[2]);
    put8(h_.thunk);
    for (std::uint32_t w : {h_.triple_off, h_.block_off, h_.leaf_off, h_.seg_off, h_.string_off, h_.loop_off,
                            h_.loop_end, 0u, 0u, h_.list_off, h_.rec_len})
        put32(w);
    put32(static_cast<std::uint32_t>(h_.procno));
    put32(static_cast<std::uint32_t>(h_.nptrs));
    put32(static_cast<std::uint32_t>(h_.nels));
    put32(string_ref(h_.name));
    put32(0);
    put32(static_cast<std::uint32_t>(h_.file_status));
    put32(static_cast<std::uint32_t>(h_.lang));
    put32(h_.regmask);
    put_type(h_.proc_type);
    put32(string_ref(h_.file));
    put32(static_cast<std::uint32_t>(h_.line));
    put32(static_cast<std::uint32_t>(h_.opt_level));
    std::copy(out_.begin(), out_.end(), body.begin());

    // Cleared so that an old error is not reported for this write; if the stream fails without
    // setting errno, EIO stands in. The flush brings out errors of buffered data here.
    errno = 0;
    if (std::fwrite(body.data(), 1, body.size(), stream) != body.size() || std::fflush(stream) != 0 ||
        std::ferror(stream))
        ac_cerror("write_irfile: %s\n", std::strerror(errno ? errno : EIO));
}
}

// Completes the header, dumps the procedure if asked, and passes it on by one of two routes. The
// procedure is given up at the end in every case, also when there is neither a code generator nor
// a stream.
void ir_write_file(FILE *stream, int opt_level)
{
    Hdr &h = proc.hdr;
    h.version[0] = 5;
    h.version[1] = 0;
    h.version[2] = 0;
    h.nptrs = proc.npointers;
    h.nels = proc.naliases;
    h.opt_level = opt_level;
    if (ir_debug) {
        dump_hdr();
        dump_segments();
        dump_blocks();
        dump_leaves();
        dump_triples();
        dump_loops();
    }
    if (useQuarn) {
        if (nerrors == 0)
            back_end_post(
                [p = take_procedure()]() mutable {
                    yIR(&p.proc.hdr, p.proc.first_block, p.proc.first_leaf, p.proc.first_seg);
                    give_back(p);
                },
                true);
    } else if (stream) {
        Record_writer().write(stream);
        h = Hdr{};
    }
    free_procedure();
}

}  // namespace ir
