// Grist dumps on standard error.
#include <cstdio>

#include "grist.h"
#include "icode.h"
#include "objmodel.h"
#include "ysupport.h"

// Prints grist as text, from a whole routine down to one instruction. The routine dump follows the
// block links, the block dump follows the instruction links, and each instruction is decoded
// through its yOptab row, which tells how to show every operand. Nothing in the list is changed.
void yDumpGristInst(const yInst &in)
{
    if (in.op == gr::Label || in.op == gr::Entry) {
        std::fprintf(stderr, "\t%s:\n", in.op == gr::Label ? yLabelName(in.opnd[0]) : yEntryName(in.opnd[0]));
        return;
    }
    std::fprintf(stderr, "\t\t%s\t", yGrOpName[in.op]);
    // Operand 1 may be -1 for no symbol, which the signature loop would pass to ysymbol_name as an
    // index.
    if (in.op == gr::Bqq) {
        std::fprintf(stderr, "\t%s", yLabelName(in.opnd[0]));
        if (static_cast<int>(in.opnd[1]) != -1)
            std::fprintf(stderr, "\t%s", ysymbol_name(static_cast<int>(in.opnd[1])));
        std::fputc('\n', stderr);
        return;
    }
    const unsigned char *sig = yOptab[in.op];
    int k = 0;
    // A result is operand 0, so it goes left of the arrow and the loop starts at the sources.
    if (sig[1]) {
        std::fprintf(stderr, "%-3s <-", yRegImage(static_cast<int>(in.opnd[0])));
        k = 1;
    } else {
        std::fputc(' ', stderr);
    }
    // The bound of 3 matters, as a row with three real operands has no KNone to stop at.
    for (; k < 3 && sig[2 + k] != KNone; ++k) {
        std::uint32_t v = in.opnd[k];
        switch (sig[2 + k]) {
        case KD: case KF: case KI: case KL: case KX:
            std::fprintf(stderr, "\t%s", yRegImage(static_cast<int>(v)));
            break;
        case KEntry:
            std::fprintf(stderr, "\t%s", yEntryName(static_cast<int>(v)));
            break;
        case KConst:
            std::fprintf(stderr, "\t%d", static_cast<int>(v));
            break;
        case KSymbol:
            std::fprintf(stderr, "\t%s", ysymbol_name(static_cast<int>(v)));
            break;
        case KString:
            std::fprintf(stderr, "\t\"%s\"", ystring_pool().c_str() + v);
            break;
        case KLabel:
            std::fprintf(stderr, "\t%s", yLabelName(static_cast<int>(v)));
            break;
        case KSegment:
            std::fprintf(stderr, "\t%s", ysymbol_name(ySeg.at(v).symbol));
            break;
        default:
            yFatal("Bad signature in dumpGristInst()");
        }
    }
    if (in.x1 != -1)
        std::fprintf(stderr, "  x1=%d", in.x1);
    if (in.x2 != -1)
        std::fprintf(stderr, "  x2=%d", in.x2);
    std::fputc('\n', stderr);
}

void yDumpBlk(int n)
{
    const yBlk &b = yCurRtn().blocks.at(n);
    std::fprintf(stderr, "\n\tBlk %d:\n", n);
    // With no grist yet, first and last are positions in the block's icode, not slots in insts.
    if (b.insts.empty() && static_cast<std::size_t>(n) < yIcode.size() && !yIcode[n].empty()) {
        yDumpIcodeCv(yIcode[n], b.first, b.last);
        return;
    }
    for (int i = b.first; i != -1; i = b.insts[i].next) {
        std::fprintf(stderr, "\t[%d]", i);
        yDumpGristInst(b.insts[i]);
    }
}

void yDumpBlks()
{
    const yRoutine &r = yCurRtn();
    std::fprintf(stderr, "\n\n%s:\n", r.name.c_str());
    // Follows the links because ySplit appends new blocks at the end of the vector, whatever their
    // place in the routine.
    for (int b = r.blocks.empty() ? -1 : 0; b != -1; b = r.blocks[b].next)
        yDumpBlk(b);
}
