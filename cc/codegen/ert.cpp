// Exception ranges: 20-byte entries of start, length, handler, symbol and a zero word.
#include "ert.h"

#include <vector>

#include "objmodel.h"
#include "options.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
// A range is held here in symbolic form until yBuildERT() turns it into an entry: the label
// symbols have no addresses yet, so start, length and handler become initialisers that are
// resolved later. yRefreshERT() empties the list, which yBuildERT() leaves filled.
struct Range {
    int start, start_offset, end, end_offset, handler, symbol;
};
std::vector<Range> yHdlr;
const int ENTRY = 20;
}

void yExceptionRange(int start, int start_offset, int end, int end_offset, int handler, int symbol)
{
    yHdlr.push_back({start, start_offset, end, end_offset, handler, symbol});
    // Here -1 means no symbol, so it must not reach at(), which throws on a bad index.
    if (symbol != -1)
        ySym.at(symbol).flags |= SymReferenced;
}

void yBuildERT()
{
    if (yHdlr.empty())
        return;
    int table = ySeSymbol(".L_exceptionRangeTable");
    ySym[table].flags |= SymReferenced;
    int seg = yDeclareSegment(table, static_cast<std::int32_t>(ENTRY * yHdlr.size()), 2, SegDefined, SecExRanges, true);
    std::uint32_t at = 0;
    for (const Range &r : yHdlr) {
        // with -xtab the addresses are relative to the entry
        yInstallInitPtr(yERT ? InitRel : InitAbs, seg, at, r.start, r.start_offset);
        // The length is end minus start, so the offsets are subtracted too: offsets 4 and 10 add 6
        // to the distance between the labels.
        yInstallInitPtr(InitDiff, seg, at + 4, r.end, r.end_offset - r.start_offset, r.start);
        if (yERT)
            yInstallInitPtr(InitDiff, seg, at + 8, r.handler, -r.start_offset, r.start);
        else
            yInstallInitPtr(InitAbs, seg, at + 8, r.handler, 0);
        // The addend 12 makes up for the field's place 12 bytes into its entry. Without a symbol
        // the word gets no initialiser.
        if (r.symbol != -1)
            yInstallInitPtr(yERT ? InitRel : InitAbs, seg, at + 12, r.symbol, yERT ? 12 : 0);
        at += ENTRY;
    }
}

void yRefreshERT() { yHdlr.clear(); }
