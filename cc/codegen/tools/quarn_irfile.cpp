// quarn as a separate back end: reads the procedure records of a cpass IR file, hands each to
// quarn as cpass would in process, then executes the front end's side-door text and finishes.
//   quarn_irfile IRFILE SIDEDOOR-TEXT [QUARN-ARGUMENT...]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "orrel.h"
#include "quarn.h"
#include "ysupport.h"

using namespace ir;

namespace {
// Sizes in bytes of the records as they stand in the file, which need not match the sizes of the
// structures in memory. NONE is the file's null reference.
constexpr std::uint32_t HDR_SIZE = 104, TRIPLE_SIZE = 48, BLOCK_SIZE = 52, LEAF_SIZE = 76, SEG_SIZE = 32,
                        CELL_SIZE = 8, NONE = 0xffffffffu;

// One procedure record decoded into the records quarn reads; they live as long as the object.
class Procedure_record {
public:
    Procedure_record(const std::vector<std::uint8_t> &file, std::size_t start);
    std::uint32_t length() const { return rec_len_; }
    // Passes pointers into the object's own vectors, with null for an empty area, so the object
    // has to live through the call.
    void hand_over()
    {
        yIR(&hdr_, blocks_.empty() ? nullptr : blocks_.data(), leaves_.empty() ? nullptr : leaves_.data(),
            segs_.empty() ? nullptr : segs_.data());
    }

private:
    // Points into the caller's file buffer, which must outlive the object and must not be resized
    // meanwhile.
    const std::uint8_t *rec_;
    std::uint32_t rec_len_ = 0;
    // Byte offsets from the start of the record. Each area ends where the next one begins.
    std::uint32_t triple_off_ = 0, block_off_ = 0, leaf_off_ = 0, seg_off_ = 0, string_off_ = 0, loop_off_ = 0,
                  list_off_ = 0;
    std::vector<Triple> triples_;
    std::vector<Block> blocks_;
    std::vector<Leaf> leaves_;
    std::vector<Segment> segs_;
    std::vector<ListCell> cells_;
    std::vector<char> strings_;
    Hdr hdr_;

    // The readers do not check the offset. The constructor makes sure that the header and the
    // areas lie inside the file before records are decoded.
    std::uint8_t u8(std::uint32_t off) const { return rec_[off]; }
    std::uint16_t u16(std::uint32_t off) const { return static_cast<std::uint16_t>(rec_[off] | rec_[off + 1] << 8); }
    // The lowest byte comes first. The bytes are widened to unsigned before the shift, so a top
    // byte of 0x80 or more does not overflow a signed int.
    std::uint32_t u32(std::uint32_t off) const
    {
        return static_cast<std::uint32_t>(rec_[off]) | static_cast<std::uint32_t>(rec_[off + 1]) << 8 |
               static_cast<std::uint32_t>(rec_[off + 2]) << 16 | static_cast<std::uint32_t>(rec_[off + 3]) << 24;
    }
    IrType type_at(std::uint32_t off) const { return {u32(off), u32(off + 4), u32(off + 8)}; }

    template <class R>
    R *record(std::vector<R> &area, std::uint32_t base, std::uint32_t size, std::uint32_t ref, const char *what)
    {
        // Turns a file reference into the address of the decoded record. With triples starting at
        // 104, reference 200 is 96 bytes in, which is index 2; reference 201 is no multiple of 48
        // and is fatal. The record pointed to may still be undecoded, as the address alone is
        // needed.
        if (ref == NONE)
            return nullptr;
        if (ref < base || (ref - base) % size || (ref - base) / size >= area.size())
            yFatal("IR file: %s reference %u is not a record start", what, ref);
        return &area[(ref - base) / size];
    }
    Triple *triple(std::uint32_t ref) { return record(triples_, triple_off_, TRIPLE_SIZE, ref, "triple"); }
    Block *block(std::uint32_t ref) { return record(blocks_, block_off_, BLOCK_SIZE, ref, "block"); }
    Leaf *leaf(std::uint32_t ref) { return record(leaves_, leaf_off_, LEAF_SIZE, ref, "leaf"); }
    Segment *segment(std::uint32_t ref) { return record(segs_, seg_off_, SEG_SIZE, ref, "segment"); }
    ListCell *cell(std::uint32_t ref) { return record(cells_, list_off_, CELL_SIZE, ref, "list cell"); }
    Node *node(std::uint32_t ref);
    const char *string(std::uint32_t ref) const;

    void read_triple(Triple &t, std::uint32_t off);
    void read_block(Block &b, std::uint32_t off);
    void read_leaf(Leaf &l, std::uint32_t off);
    void read_segment(Segment &s, std::uint32_t off);
    void read_header();
};

// Checks the layout, sizes the areas, and then decodes them. The areas get their final size before
// the first reference is resolved, because records point to one another in both directions and a
// later resize would leave those pointers dangling.
Procedure_record::Procedure_record(const std::vector<std::uint8_t> &file, std::size_t start) : rec_(&file[start])
{
    // The header must fit before its offsets are read. The caller passes a start inside the file,
    // so the subtraction does not wrap.
    std::size_t room = file.size() - start;
    if (room < HDR_SIZE)
        yFatal("IR file: a record of %zu bytes is shorter than its header", room);
    triple_off_ = u32(4);
    block_off_ = u32(8);
    leaf_off_ = u32(12);
    seg_off_ = u32(16);
    string_off_ = u32(20);
    loop_off_ = u32(24);
    list_off_ = u32(40);
    rec_len_ = u32(44);
    // The areas must follow one another in order, fill whole records and end within the file. This
    // also makes the record at least 104 bytes long, so main() moves forward after each one.
    if (triple_off_ != HDR_SIZE || block_off_ < triple_off_ || leaf_off_ < block_off_ || seg_off_ < leaf_off_ ||
        string_off_ < seg_off_ || loop_off_ < string_off_ || list_off_ < loop_off_ || rec_len_ < list_off_ ||
        rec_len_ > room || (block_off_ - triple_off_) % TRIPLE_SIZE || (leaf_off_ - block_off_) % BLOCK_SIZE ||
        (seg_off_ - leaf_off_) % LEAF_SIZE || (string_off_ - seg_off_) % SEG_SIZE || (rec_len_ - list_off_) % CELL_SIZE)
        yFatal("IR file: the record at %zu has inconsistent offsets", start);
    triples_.resize((block_off_ - triple_off_) / TRIPLE_SIZE);
    blocks_.resize((leaf_off_ - block_off_) / BLOCK_SIZE);
    leaves_.resize((seg_off_ - leaf_off_) / LEAF_SIZE);
    segs_.resize((string_off_ - seg_off_) / SEG_SIZE);
    cells_.resize((rec_len_ - list_off_) / CELL_SIZE);
    // The string area is copied and ends where the loop area starts. The names handed out later
    // point into this copy.
    strings_.assign(rec_ + string_off_, rec_ + loop_off_);
    strings_.push_back('\0');  // every string ends inside the area
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        auto off = static_cast<std::uint32_t>(list_off_ + CELL_SIZE * i);
        cells_[i].next = cell(u32(off));
        cells_[i].item = node(u32(off + 4));
    }
    for (std::size_t i = 0; i < triples_.size(); ++i)
        read_triple(triples_[i], static_cast<std::uint32_t>(triple_off_ + TRIPLE_SIZE * i));
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        read_block(blocks_[i], static_cast<std::uint32_t>(block_off_ + BLOCK_SIZE * i));
    for (std::size_t i = 0; i < leaves_.size(); ++i)
        read_leaf(leaves_[i], static_cast<std::uint32_t>(leaf_off_ + LEAF_SIZE * i));
    for (std::size_t i = 0; i < segs_.size(); ++i)
        read_segment(segs_[i], static_cast<std::uint32_t>(seg_off_ + SEG_SIZE * i));
    read_header();
}

// The area that a reference falls in decides its type. Each end is exclusive, so a reference equal
// to block_off_ is a block and not a triple.
Node *Procedure_record::node(std::uint32_t ref)
{
    if (ref == NONE)
        return nullptr;
    if (ref >= triple_off_ && ref < block_off_)
        return triple(ref);
    if (ref >= block_off_ && ref < leaf_off_)
        return block(ref);
    if (ref >= leaf_off_ && ref < seg_off_)
        return leaf(ref);
    yFatal("IR file: node reference %u lies in no node area", ref);
}

const char *Procedure_record::string(std::uint32_t ref) const
{
    if (ref == NONE)
        return nullptr;
    // The end is exclusive, so a reference to the added terminator is refused. A reference may
    // point into the middle of a string, as no start is checked.
    if (ref < string_off_ || ref >= loop_off_)
        yFatal("IR file: string reference %u outside the string area", ref);
    return &strings_[ref - string_off_];
}

void Procedure_record::read_triple(Triple &t, std::uint32_t off)
{
    t.flags = u8(off);
    t.op = u8(off + 1);
    t.bits = u16(off + 2);
    t.number = static_cast<int>(u32(off + 4));
    t.type = type_at(off + 8);
    t.inline_flags = u8(off + 20);
    t.floatmap = u8(off + 21);
    t.call_attrs = u8(off + 22);
    t.prev = triple(u32(off + 24));
    t.next = triple(u32(off + 28));
    t.left = node(u32(off + 32));
    t.right = node(u32(off + 36));
    t.count = static_cast<int>(u32(off + 40));
    t.can_access = cell(u32(off + 44));
    // The operator is checked against N_OPS here, so a number beyond the known operators does not
    // reach quarn.
    if (t.tag() != TAG_TRIPLE || t.op >= N_OPS)
        yFatal("IR file: the triple at %u has tag %d and operator %d", off, t.tag(), t.op);
}

void Procedure_record::read_block(Block &b, std::uint32_t off)
{
    // The file holds the flags as a full word, of which the low byte is kept.
    b.flags = static_cast<std::uint8_t>(u32(off));
    b.number = static_cast<int>(u32(off + 4));
    b.last = triple(u32(off + 8));
    b.entry_name = string(u32(off + 12));
    b.label = static_cast<int>(u32(off + 16));
    b.next = block(u32(off + 20));
    b.lists[0] = cell(u32(off + 28));
    b.lists[1] = cell(u32(off + 32));
    if (b.tag() != TAG_BLOCK)
        yFatal("IR file: the block at %u has tag %d", off, b.tag());
}

void Procedure_record::read_leaf(Leaf &l, std::uint32_t off)
{
    l.flags = u8(off);
    l.flags1 = u8(off + 1);
    l.flags2 = u8(off + 2);
    l.flags3 = u8(off + 3);
    l.number = static_cast<int>(u32(off + 4));
    l.type = type_at(off + 8);
    // Constants and other leaves use the same bytes from offset 20 on in different ways, so the
    // class decides how to read them.
    if (l.cls() == CONST) {
        std::uint32_t t = l.type.tword;
        l.val.form = static_cast<int>(u32(off + 20));
        // Form 1, characters, strings, floating constants and pointers to functions have a string
        // reference at offset 24. For the rest that word is the low half of the number itself, and
        // taking it as a reference would end in a fatal error or a wrong pointer.
        bool text = l.val.form == 1 || t == B_CHAR || t == B_UCHAR || t == B_STRING || t == B_FLOAT ||
                    t == B_DOUBLE || t == B_LDOUBLE || (tw_outer(t) == M_PTR && tw_outer(tw_strip(t)) == M_FTN);
        if (text)
            l.val.text = string(u32(off + 24));
        else
            l.val.low = u32(off + 24);
        l.val.high = u32(off + 28);
    } else {
        l.loc.offset = static_cast<int>(u32(off + 20));
        l.loc.seg = segment(u32(off + 28));
        l.loc.label = static_cast<int>(u32(off + 32));
    }
    l.name = string(u32(off + 44));
    l.next = leaf(u32(off + 48));
    l.overlap = cell(u32(off + 52));
    l.ptrno = static_cast<int>(u32(off + 60));
    l.varno = static_cast<int>(u32(off + 64));
    l.base = leaf(u32(off + 68));
    l.no_reg = static_cast<int>(u32(off + 72));
    if (l.tag() != TAG_LEAF)
        yFatal("IR file: the leaf at %u has tag %d", off, l.tag());
}

void Procedure_record::read_segment(Segment &s, std::uint32_t off)
{
    s.name = string(u32(off));
    s.cls = u8(off + 4);
    s.kind = u8(off + 5);
    s.origin = u8(off + 6);
    s.scope = u8(off + 7);
    // The cast keeps the sign, so ffff in the file becomes -1.
    s.basereg = static_cast<std::int16_t>(u16(off + 8));
    s.align = u8(off + 10);
    s.number = static_cast<int>(u32(off + 12));
    s.offset = static_cast<int>(u32(off + 16));
    s.length = u32(off + 20);
    s.next = segment(u32(off + 24));
}

// The in-memory hand-over leaves the offset words, "file_status" and "lang" at 0.
void Procedure_record::read_header()
{
    // The first four bytes are three version numbers and the thunk byte, which is why the offsets
    // of the areas start at 4.
    for (int i = 0; i < 3; ++i)
        hdr_.version[i] = u8(i);
    hdr_.thunk = u8(3);
    hdr_.procno = static_cast<int>(u32(48));
    hdr_.nptrs = static_cast<int>(u32(52));
    hdr_.nels = static_cast<int>(u32(56));
    hdr_.name = string(u32(60));
    hdr_.regmask = u32(76);
    hdr_.proc_type = type_at(80);
    hdr_.file = string(u32(92));
    hdr_.line = static_cast<int>(u32(96));
    hdr_.opt_level = static_cast<int>(u32(100));
}

std::vector<std::uint8_t> read_file(const char *name)
{
    FILE *in = std::fopen(name, "rb");
    if (!in)
        yFatal("Unable to open %s for access %s", name, "r");
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    // fread returns 0 both at the end of the file and on an error, so the loop cannot tell them
    // apart.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    // The error state belongs to the stream and must be read before fclose() ends it. The file is
    // closed before the failure is reported.
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        yFatal("Read failure on %s", name);
    return data;
}
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IRFILE SIDEDOOR-TEXT [QUARN-ARGUMENT...]\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> file = read_file(argv[1]);
    // The first two arguments belong to this program, and what follows them goes to quarn. With
    // one extra argument the count is 1.
    yInit(argc - 3, argv + 3);
    // The records lie one behind the other without an index, and each gives its own length. An
    // empty file hands over nothing, yet the side-door text is still executed.
    for (std::size_t at = 0; at < file.size();) {
        // A fresh object for each procedure; its areas are released at the end of the pass, after
        // hand_over() has returned.
        Procedure_record record(file, at);
        record.hand_over();
        at += record.length();
    }
    // Runs after the last procedure has been handed over and before the shutdown that finishes the
    // output.
    ySideDoor(argv[2]);
    yShutDown();
    return 0;
}
