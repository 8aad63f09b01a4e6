// Record pools of one procedure, the string area and the list cells.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "err.h"
#include "ir/ir.h"
#include "ir/ir_debug.h"
#include "ir/ir_leaves.h"
#include "open_index.h"
#include "orrel.h"

namespace ir {

// Hands out the records a procedure's IR is made of and keeps them linked in proc. The new_
// functions take a cleared record from a pool in memory, number it from a counter in proc and
// append it to its chain, while texts are copied into buffers beside the pools. A finished
// procedure is either wiped by free_procedure or taken out with its storage by take_procedure, and
// give_back later returns that storage for reuse. After a take, proc, interned and free_cells
// still refer to the storage taken, so free_procedure has to run before the next procedure is
// built.
const IrType inttype{B_INT, 4, 4}, longtype{B_LONG, 4, 4}, llongtype{B_LLONG, 4, 8},
    ptrtype{M_PTR << 6, 4, 4}, emptytype{0, 0, 0};

bool same_irtype(const IrType &a, const IrType &b)
{
    // Two pointers also match when their targets differ: the test below looks at the outermost
    // modifier alone and ignores size and alignment.
    if (a.tword == b.tword && a.size == b.size && a.align == b.align)
        return true;
    return tw_outer(a.tword) == M_PTR && tw_outer(b.tword) == M_PTR;
}

// Indexed directly by a triple's op, so an entry's position must equal its opcode number. The
// second value is the flag word that is tested with the OPF_ masks.
const Op_descr op_descr[N_OPS] = {
    {"err", 0x200}, {"entry_def", 0x8380}, {"exit_use", 0x4380}, {"implicit_def", 0},
    {"implicit_use", 0}, {"plus", 0x566}, {"minus", 0x166}, {"mult", 0x566}, {"div", 0x166},
    {"remainder", 0x166}, {"and", 0x4e6}, {"or", 0x4e6}, {"xor", 0x4e6}, {"not", 0xa5},
    {"lshift", 0x66}, {"rshift", 0x66}, {"scall", 0x1d822}, {"fcall", 0x1d026}, {"eq", 0x5e6},
    {"ne", 0x5e6}, {"le", 0x1e6}, {"lt", 0x1e6}, {"ge", 0x1e6}, {"gt", 0x1e6}, {"conv", 0x1a5},
    {"compl", 0xa5}, {"neg", 0x125}, {"addrof", 0x5}, {"ifetch", 0x4025}, {"istore", 0xc862},
    {"goto", 0x1809}, {"cbranch", 0x18aa}, {"switch", 0x182a}, {"repeat", 0x183a},
    {"assign", 0x9d2}, {"pass", 0x201}, {"stmt", 0x202}, {"labeldef", 0x801},
    {"indirgoto", 0x1829}, {"fval", 0x821}, {"labelref", 0x202}, {"param", 0x21},
    {"pconv", 0x25}, {"foreff", 0x821}, {"bfext", 0x2025}, {"bfins", 0x2872},
    {"ibfins", 0xe862}, {"doall", 0xa01}, {"mcall", 0xa02}, {"doacross", 0xa01},
    {"order", 0xa01}, {"endorder", 0xa01}, {"arrayloc", 0x1024}, {"subindex", 0x62},
    {"bound", 0x62}, {"diminfo", 0x62}, {"min", 0x566}, {"max", 0x566}, {"pbranch", 0x180a},
    {"become", 0xc801},
};

Procedure proc;

namespace {
// Records are handed out from chunks of 200 and released together; the chunks are kept for
// the next procedure, each record cleared when it is handed out again.
template <typename T>
class Pool {
public:
    // The address returned stays good while the pool grows: the vector moves its pointers to the
    // chunks, not the chunks themselves.
    T *take()
    {
        // The 201st take finds used_ at 200 and moves on to record 0 of chunk 1.
        if (used_ == chunk_records) {
            ++current_;
            used_ = 0;
        }
        // False after a release while kept chunks remain, so those are refilled before anything is
        // allocated.
        if (current_ == chunks_.size())
            chunks_.push_back(std::make_unique<T[]>(chunk_records));
        T *r = &chunks_[current_][used_++];
        *r = T{};
        return r;
    }
    // Only rewinds the position. Pointers to old records still reach memory, but later takes
    // overwrite it.
    void release()
    {
        current_ = 0;
        used_ = 0;
    }

private:
    static constexpr std::size_t chunk_records = 200;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t current_ = 0;  // the chunk records are taken from
    std::size_t used_ = 0;     // records taken from it
};

// The array is never resized, so pointers to texts in it hold until the buffer is dropped.
struct Buffer {
    std::unique_ptr<char[]> data;
    std::size_t used = 0;
    std::size_t size = 0;
};
}  // namespace

// Everything a procedure's IR points into.
struct Procedure_memory {
    Pool<Triple> triples;
    Pool<Block> blocks;
    Pool<Leaf> leaves;
    Pool<Segment> segments;
    Pool<Loop> loops;
    Pool<ListCell> cells;
    std::vector<Buffer> buffers;

    void release()
    {
        triples.release();
        blocks.release();
        leaves.release();
        segments.release();
        loops.release();
        cells.release();
        // Unlike the pools the buffers are really freed, so every text pointer into them dies
        // here.
        buffers.clear();
    }
};

namespace {
std::shared_ptr<Procedure_memory> memory = std::make_shared<Procedure_memory>();
// Memory handed back by the thread that translated its procedure, for the next ones.
std::mutex spare_lock;
std::vector<std::shared_ptr<Procedure_memory>> spare;
ListCell *free_cells = nullptr;
constexpr std::size_t buffer_size = 1024, intern_limit = 64;

Text_index<const char *> interned;  // texts under 64 bytes with the NUL, by their copies
}

// Copies N bytes behind the last ones, without alignment. Only the newest buffer is tried: with
// 1000 of 1024 bytes used, a request for 30 opens another buffer and the 24 left over stay unused.
// A request above 1024 gets a buffer of exactly its size.
const char *add_bytes(const void *bytes, std::size_t n)
{
    if (memory->buffers.empty() || memory->buffers.back().size - memory->buffers.back().used < n) {
        Buffer b;
        b.size = std::max(buffer_size, n);
        b.data = std::make_unique<char[]>(b.size);
        memory->buffers.push_back(std::move(b));
    }
    Buffer &b = memory->buffers.back();
    char *p = b.data.get() + b.used;
    if (n)
        std::memcpy(p, bytes, n);
    b.used += n;
    return p;
}

// Equal short texts come back as the same pointer, so the result must not be written to. A text of
// 62 characters (n = 63) is shared, while one of 63 (n = 64) gets a fresh copy each time.
const char *new_string(const char *text)
{
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    if (n >= intern_limit)
        return add_bytes(text, n);
    std::string_view key(text, n - 1);
    std::uint32_t hash = interned.hash_of(key);
    if (const char **found = interned.find(key, hash))
        return *found;
    const char *copy = add_bytes(text, n);
    // The key views the copy, not the caller's text, which may be gone before the table is
    // cleared.
    interned.insert(std::string_view(copy, n - 1), copy, hash);
    return copy;
}

// Lists the used part of each buffer in order of creation. The pointers are borrowed and end with
// the buffers.
std::vector<String_buffer> string_area()
{
    std::vector<String_buffer> r;
    for (const Buffer &b : memory->buffers)
        r.push_back({b.data.get(), b.used});
    return r;
}

ListCell *new_list(Node *item)
{
    ListCell *c;
    if (free_cells) {
        c = free_cells;
        free_cells = c->next;
    } else {
        c = memory->cells.take();
    }
    // A new cell is a ring of one.
    c->next = c;
    c->item = item;
    // Counts cells handed out, recycled ones included; recycle_list does not take it back.
    ++proc.nlists;
    return c;
}

// Takes one cell, not a ring. Its next is overwritten, so the caller must have unlinked it first.
void recycle_list(ListCell *cell)
{
    cell->next = free_cells;
    cell->item = nullptr;
    free_cells = cell;
}

Triple *new_triple(int op, Node *left, Node *right, const IrType &type)
{
    Triple *t = memory->triples.take();
    t->flags = TAG_TRIPLE;
    t->op = static_cast<std::uint8_t>(op);
    t->number = proc.ntriples++;
    t->type = type;
    t->left = left;
    t->right = right;
    t->prev = t->next = t;
    // These operators stay out of the block's chain and are returned as a ring of one, ready for
    // join_list.
    if (op == OP_IMPLICIT_USE || op == OP_LABELREF || op == OP_PARAM || !proc.cur_block)
        return t;
    Block *b = proc.cur_block;
    // The block keeps only its last triple, whose next is the first. Adding T3 to T1, T2 links it
    // between T2 and T1 and then makes it last.
    if (b->last) {
        Triple *first = b->last->next;
        t->prev = b->last;
        t->next = first;
        b->last->next = t;
        first->prev = t;
    }
    b->last = t;
    return t;
}

// Appends T to the ring ending in LAST and returns the new end. T must stand alone, since both its
// links are overwritten.
Triple *join_list(Triple *last, Triple *t)
{
    if (!last)
        return t;
    Triple *first = last->next;
    t->prev = last;
    t->next = first;
    last->next = t;
    first->prev = t;
    return t;
}

Leaf *new_leaf(int cls)
{
    Leaf *l = memory->leaves.take();
    // The class sits above the tag, from bit 4 up.
    l->flags = static_cast<std::uint8_t>(TAG_LEAF | (cls << 4));
    l->number = proc.nleaves++;
    if (proc.last_leaf)
        proc.last_leaf->next = l;
    else
        proc.first_leaf = l;
    proc.last_leaf = l;
    return l;
}

Block *new_block(const char *entry_name, int label, bool entry, bool global)
{
    Block *b = memory->blocks.take();
    b->flags = static_cast<std::uint8_t>(TAG_BLOCK | (entry ? BLK_ENTRY : 0) | (global ? BLK_GLOBAL : 0));
    b->number = proc.nblocks++;
    b->entry_name = new_string(entry_name);
    b->label = label;
    if (proc.cur_block)
        proc.cur_block->next = b;
    else
        proc.first_block = b;
    // Set before ir_labeldef is called, because new_triple appends to proc.cur_block.
    proc.cur_block = b;
    ir_labeldef(label);
    return b;
}

void link_segment(Segment *s)
{
    s->number = proc.nsegs++;
    // A segment linked again for another procedure may still carry its old successor.
    s->next = nullptr;
    if (proc.last_seg)
        proc.last_seg->next = s;
    else
        proc.first_seg = s;
    proc.last_seg = s;
}

Segment *new_segment(const char *name, std::uint8_t cls, std::uint8_t kind, std::uint8_t origin,
                     std::uint8_t scope, int basereg)
{
    Segment *s = memory->segments.take();
    s->name = new_string(name);
    s->cls = cls;
    s->kind = kind;
    s->origin = origin;
    s->scope = scope;
    s->basereg = static_cast<std::int16_t>(basereg);
    link_segment(s);
    return s;
}

Loop *new_loop()
{
    Loop *l = memory->loops.take();
    l->flags = TAG_LOOP;
    l->number = proc.nloops++;
    if (proc.last_loop)
        proc.last_loop->next = l;
    else
        proc.first_loop = l;
    proc.last_loop = l;
    return l;
}

// True while the label is the newest triple of the current block, that is, nothing has been
// appended after it.
bool was_labeldef()
{
    return proc.cur_block && proc.cur_block->last && proc.cur_block->last->op == OP_LABELDEF;
}

void ir_set_bf_attrs(Triple *t, int offset, int width)
{
    if (!(op_descr[t->op].flags & OPF_BITFIELD)) {
        print_triple(t, 0);
        ac_cerror("ir_set_bf_attrs: expected bit field op\n");
    }
    // Offset in the low 6 bits, width in the next 7, the top 3 kept: offset 5 and width 3 give 5 +
    // 192 = 197.
    t->bits = static_cast<std::uint16_t>((t->bits & ~0x1fffu) | (offset & 63) | ((width & 127) << 6));
}

// Resets everything that points into the released storage: interned holds texts from the freed
// buffers, and free_cells holds cells the pool will hand out again. Only the header survives in
// proc.
void free_procedure()
{
    memory->release();
    interned.clear();
    free_cells = nullptr;
    Hdr hdr = proc.hdr;
    proc = Procedure{};
    proc.hdr = hdr;
}

namespace {
// The built-in segments are records of their own that the next procedure links again: the
// procedure taken out gets copies in its storage, its leaves pointed at them.
void own_segments(Procedure &p, Procedure_memory &m)
{
    std::vector<Segment *> originals, copies;
    Segment *last = nullptr;
    for (Segment *s = p.first_seg; s; s = s->next) {
        Segment *c = m.segments.take();
        *c = *s;
        // P is a copy of proc, so relinking its chain leaves the original segments and their next
        // pointers as they were.
        c->next = nullptr;
        (last ? last->next : p.first_seg) = c;
        last = c;
        originals.push_back(s);
        copies.push_back(c);
    }
    p.last_seg = last;
    for (Leaf *l = p.first_leaf; l; l = l->next) {
        Segment *s = l->loc.seg;
        if (!s)
            continue;
        // link_segment numbers segments by their place in the chain, so the number is the index
        // into both vectors. The comparison catches a leaf that points at a segment outside this
        // chain.
        auto n = static_cast<std::size_t>(s->number);
        if (n >= originals.size() || originals[n] != s)
            ac_cerror("take_procedure: a leaf's segment is not the procedure's");
        l->loc.seg = copies[n];
    }
}
}  // namespace

Procedure_handover take_procedure()
{
    // Shares the storage and copies proc by value; the copy's pointers stay good as long as the
    // handover holds the memory.
    Procedure_handover h{memory, proc};
    own_segments(h.proc, *h.memory);
    std::lock_guard<std::mutex> hold(spare_lock);
    if (spare.empty()) {
        memory = std::make_shared<Procedure_memory>();
    } else {
        // Spare storage was already emptied by give_back.
        memory = std::move(spare.back());
        spare.pop_back();
    }
    return h;
}

void give_back(Procedure_handover &h)
{
    // Emptied before the lock is taken, which then covers just the push. Afterwards h.memory is
    // null and the pointers in h.proc are dead.
    h.memory->release();
    std::lock_guard<std::mutex> hold(spare_lock);
    spare.push_back(std::move(h.memory));
}

}  // namespace ir
