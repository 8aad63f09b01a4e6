// A small builder of OrrelIR routines for the translator's tests, and the grist they become as
// one normalised line per instruction.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "orrel.h"
#include "quarn.h"
#include "routines.h"
#include "xlate.h"

namespace irb {
using namespace ir;

// An ALIGN of 0 means aligned to its own size, so Double gets 8, while Complex asks for 4
// explicitly.
inline IrType type(std::uint32_t tword, std::uint32_t size, std::uint32_t align = 0)
{
    return {tword, align ? align : size, size};
}
inline const IrType Int = type(B_INT, 4), Unsigned = type(B_UNSIGNED, 4), Double = type(B_DOUBLE, 8),
                    Float = type(B_FLOAT, 4), Complex = type(B_COMPLEX, 8, 4), Dcomplex = type(B_DCOMPLEX, 16, 4),
                    String = type(B_STRING, 4, 1), Void = type(B_VOID, 0, 1);
inline IrType function_pointer(std::uint32_t result) { return type(tw_add(tw_add(result, M_FTN), M_PTR), 4); }

// Nodes refer to each other by address. The deques keep those addresses valid as elements are
// added at the end, which a vector would not. Use the object in place, since a copy's links would
// still lead into the first one.
struct Routine {
    std::deque<Leaf> leaves;
    std::deque<Triple> triples;
    std::deque<Block> blocks;
    std::deque<Segment> segments;
    Hdr hdr;
    Segment *autos, *args;

    explicit Routine(const char *name = "f")
    {
        hdr.version[0] = 5;
        hdr.name = name;
        hdr.file = "t.c";
        hdr.proc_type = Int;
        args = segment(".ARG_SEG", ARG_SEG);
        autos = segment(".AUTO_SEG", AUTO_SEG);
        Block &b = blocks.emplace_back();
        b.flags = TAG_BLOCK | BLK_ENTRY | BLK_GLOBAL;
        b.entry_name = name;
    }
    // Links each new segment behind the one before it, so the whole chain can be reached from
    // segments.front(), which translate hands over. leaf does the same for leaves.
    Segment *segment(const char *name, std::uint8_t cls)
    {
        Segment &s = segments.emplace_back();
        s.name = name;
        s.cls = cls;
        s.origin = BUILTIN_SEG;
        if (segments.size() > 1)
            segments[segments.size() - 2].next = &s;
        return &s;
    }
    Leaf *leaf(int cls, const IrType &t)
    {
        Leaf &l = leaves.emplace_back();
        // The tag takes the low bits of the flags and the class starts at bit 4.
        l.flags = static_cast<std::uint8_t>(TAG_LEAF | cls << 4);
        l.type = t;
        if (leaves.size() > 1)
            leaves[leaves.size() - 2].next = &l;
        return &l;
    }
    // Without a segment the variable is placed in the automatic segment.
    Leaf *var(const char *name, int offset, const IrType &t, Segment *s = nullptr)
    {
        Leaf *l = leaf(VAR, t);
        l->name = name;
        l->loc.offset = offset;
        l->loc.seg = s ? s : autos;
        return l;
    }
    Leaf *icon(std::int64_t v, const IrType &t = Int)
    {
        Leaf *l = leaf(CONST, t);
        // The value is stored as two 32-bit halves; -1 sets both to 0xffffffff.
        l->val.low = static_cast<std::uint32_t>(v);
        l->val.high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32);
        return l;
    }
    Leaf *text(const char *s)
    {
        Leaf *l = leaf(CONST, String);
        l->val.text = s;
        return l;
    }
    Leaf *function(const char *name, int selector = 1, std::uint32_t result = B_DOUBLE)
    {
        Leaf *l = leaf(CONST, function_pointer(result));
        l->val.text = name;
        l->flags1 = static_cast<std::uint8_t>(selector);
        return l;
    }
    Triple *node(int op, Node *left, Node *right, const IrType &t = Int)
    {
        Triple &x = triples.emplace_back();
        x.flags = TAG_TRIPLE;
        x.op = static_cast<std::uint8_t>(op);
        x.left = left;
        x.right = right;
        x.type = t;
        // A new node is a circular list of one, the state that root and list build on when they
        // link it to others.
        x.next = x.prev = &x;
        return &x;
    }
    // Appends a statement to the current block.
    Triple *root(int op, Node *left, Node *right = nullptr, const IrType &t = Int)
    {
        Triple *x = node(op, left, right, t);
        Block &b = blocks.back();
        // The block keeps only its last statement, whose next is the first one. The new statement
        // goes between the two and becomes the last.
        if (b.last) {
            x->next = b.last->next;
            b.last->next = x;
        }
        b.last = x;
        return x;
    }
    // A circular list of ITEMS, reached through its last element.
    Triple *list(const std::vector<Triple *> &items)
    {
        // Needs at least one item, as back() of an empty vector is undefined. xlateSwitch takes
        // the element it is given as the default and those after it as cases, so for a switch the
        // default goes last.
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i]->next = items[(i + 1) % items.size()];
        return items.back();
    }
    // The label is on the left and the case value on the right, as xlateSwitch reads them.
    Triple *labelref(int label, std::int64_t value) { return node(OP_LABELREF, icon(label), icon(value)); }
    Triple *param(Node *value, const IrType &t) { return node(OP_PARAM, value, nullptr, t); }

    // Translates the routine; the grist of every routine so far, one line per instruction.
    std::vector<std::string> translate()
    {
        // These globals point into this object, so it must stay alive while the translator uses
        // them.
        yHeader = &hdr;
        yFirstBlock = &blocks.front();
        // Blocks are linked only here, so a test can add to the deque directly without setting
        // next.
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
            blocks[i].next = &blocks[i + 1];
        yFirstLeaf = leaves.empty() ? nullptr : &leaves.front();
        yFirstSeg = &segments.front();
        yToGrist(hdr.name, 0);
        return grist_lines();
    }

    static std::vector<std::string> grist_lines()
    {
        // The dump goes to stderr, so it is captured there. Only lines that begin with a tab and a
        // bracket are kept; the text up to the closing bracket is dropped and runs of blanks
        // become one space.
        testing::internal::CaptureStderr();
        yDumpBlks();
        std::istringstream in(testing::internal::GetCapturedStderr());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 2, "\t[") != 0)
                continue;
            std::istringstream words(line.substr(line.find(']') + 1));
            std::string w, joined;
            while (words >> w)
                joined += (joined.empty() ? "" : " ") + w;
            out.push_back(joined);
        }
        return out;
    }
};
}  // namespace irb
