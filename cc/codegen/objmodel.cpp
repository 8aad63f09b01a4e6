// Segments and initialisers of the object model, and the constant pool.
#include "objmodel.h"

#include <cstring>
#include <map>

#include "symtab.h"
#include "ysupport.h"

// Keeps the unit's data segments, their initialisers and the pool of shared constants until they
// are written out. A symbol leads to its segment through its index; yDeclareSegment() makes the
// segment or merges a repeated declaration into it, and the install functions append records to
// it. ySeConst() builds on both to return one segment for equal constants. Segment numbers stay
// good while ySeg grows, but references into it may not.
std::vector<ySegment> ySeg;
int yHostSex = yHostBigEndian();

namespace {
// Rows follow the order of the section kinds, which index this table.
const ySection canonical[SecKinds] = {
    {"", 0, 0, 0, 0},
    {".bss", 0, SecWrite | SecAlloc, 0, 0},
    {".comment", 1, 0, 0, 0},
    {".data", 1, SecWrite | SecAlloc, 0, 0},
    {".data1", 1, SecWrite | SecAlloc, 0, 0},
    {".rodata", 1, SecAlloc, 0, 0},
    {".rodata1", 1, SecAlloc, 0, 0},
    {".text", 1, SecAlloc | SecExec, 3, 0},
    {".exception_ranges", 1, SecWrite | SecAlloc, 2, 0},
    {".picdata", 1, SecWrite | SecAlloc, 0, 0},
    {".init", 1, SecAlloc | SecExec, 0, 0},
    {".fini", 1, SecAlloc | SecExec, 0, 0},
    {"", 2, 0, 0, 0},
    {"", 1, 0, 0, 0},
    {"", 4, 0, 0, 0},
    {".symtab", 3, 0, 0, 0},
};

// The constant pool: hash to the segments of that hash.
std::map<std::uint32_t, std::vector<int>> constants;
int cseg_counter = 0;

// Rows: requested kind; columns: current kind; -1 is a conflict.
const int transitions[4][4] = {{0, 0, 0, 0}, {-1, 1, 1, 1}, {-1, -1, 2, 2}, {0, 1, 2, 3}};
}

ySection ySecInfo[SecKinds] = {};

namespace {
struct SecInfoInit {
    // Fills the table at program start, so it can be used before the first yRefreshObjectModel().
    SecInfoInit() { std::memcpy(ySecInfo, canonical, sizeof canonical); }
} sec_info_init;
}

const char *ySecKindName(int kind)
{
    static const char *const names[SecKinds] = {
        "SecUnknown", "SecBss", "SecComment", "SecData", "SecData1", "SecRodata", "SecRodata1", "SecText",
        "SecExRanges", "SecPicData", "SecInit", "SecFini", "SecRela", "SecStabs", "SecStrtab", "SecSymtab"};
    return kind >= 0 && kind < SecKinds ? names[kind] : "???";
}

const char *ySecAttrs(int kind)
{
    // One shared buffer: a result holds only until the next call.
    static std::string text;
    std::uint32_t f = ySecInfo[kind].flags;
    text.clear();
    if (f & (SecAlloc | SecWrite | SecExec)) {
        text = ",\"";
        if (f & SecAlloc)
            text += 'a';
        if (f & SecWrite)
            text += 'w';
        if (f & SecExec)
            text += 'x';
        text += '"';
    }
    return text.c_str();
}

void yUpdateSegmentAlignment(int segment, int align)
{
    ySegment &s = ySeg.at(segment);
    if (align > s.align)
        s.align = static_cast<std::uint8_t>(align);
}

void yUpdateSegmentLength(int segment, std::int32_t length, bool fixed)
{
    ySegment &s = ySeg.at(segment);
    // A fixed size is final: estimates are ignored and only an equal fixed size passes. Before
    // that the largest estimate wins, so 4, 8, 6 gives 8, and a fixed 6 then sets 6.
    if (s.fixed) {
        if (fixed && length != s.size)
            yFatal("Assertion failed at line %d of %s", 271, "decl");
        return;
    }
    if (fixed) {
        s.size = length;
        s.fixed = true;
    } else if (length > s.size) {
        s.size = length;
    }
}

int yDeclareSegment(int symbol, std::int32_t size, int align, std::uint32_t kind, int section, bool fixed)
{
    ySymbol &sym = ySym.at(symbol);
    if (sym.kind == SymNone) {
        ySegment s;
        s.symbol = symbol;
        s.size = size;
        s.align = static_cast<std::uint8_t>(align);
        s.kind = kind;
        s.section = section;
        s.fixed = fixed;
        ySeg.push_back(s);
        sym.kind = SymSegment;
        sym.index = static_cast<int>(ySeg.size() - 1);
        return sym.index;
    }
    // A definition of a common segment gives transitions[0][1] = 0, defined; a common after a
    // definition gives transitions[1][0] = -1 and stops. A SegReference keeps the present kind.
    int next = sym.kind == SymSegment ? transitions[kind][ySeg.at(sym.index).kind] : -1;
    if (next < 0)
        yFatal("Bad redefinition of %s in yDeclareSegment()", ysymbol_name(symbol));
    int n = sym.index;
    ySeg[n].kind = static_cast<std::uint32_t>(next);
    yUpdateSegmentLength(n, size, fixed);
    yUpdateSegmentAlignment(n, align);
    // An unknown section must not wipe out one chosen by an earlier declaration.
    if (section != SecUnknown)
        ySeg[n].section = section;
    return n;
}

void yInstallInitConst(int segment, std::uint32_t offset, std::uint32_t size, std::uint32_t unit, const void *bytes)
{
    const char *b = static_cast<const char *>(bytes);
    std::string data(b, size);
    if (data.find_first_not_of('\0') == std::string::npos)
        return;  // unrecorded bytes are zero
    ySegment &s = ySeg.at(segment);
    if (!s.inits.empty()) {
        yInitRecord &last = s.inits.back();
        // Joins a run only for the same unit, as ySwabInits() swaps a whole record by one width.
        // Two non-zero 4-byte words at 0 and 4 become one record of 8 bytes.
        if (last.kind == InitBytes && last.unit == unit && last.offset + last.bytes.size() == offset) {
            last.bytes += data;
            return;
        }
    }
    yInitRecord r;
    r.offset = offset;
    r.unit = unit;
    r.bytes = data;
    s.inits.push_back(r);
}

void yInstallInitPtr(std::uint32_t kind, int segment, std::uint32_t offset, int symbol, std::int32_t addend, int minus)
{
    yInitRecord r;
    r.kind = kind;
    r.offset = offset;
    r.symbol = symbol;
    r.addend = addend;
    ySym.at(symbol).flags |= SymReferenced;
    if (kind == InitDiff) {
        r.minus = minus;
        ySym.at(minus).flags |= SymReferenced;
    }
    ySeg.at(segment).inits.push_back(r);
}

bool yHostBigEndian()
{
    const std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

void ySwabInits()
{
    // Swaps in place, so a second call would undo the first. A tail shorter than the unit stays:
    // 10 bytes of unit 4 have 8 swapped.
    for (auto &s : ySeg)
        for (auto &i : s.inits)
            if (i.kind == InitBytes && i.unit > 1)
                ySwab(&i.bytes[0], i.bytes.size() - i.bytes.size() % i.unit, i.unit);
}

void yInitConstTable()
{
    // The chains hold segment numbers, so they must go whenever ySeg is emptied.
    constants.clear();
    cseg_counter = 0;
}

int ySeConst(const void *bytes, std::uint32_t length, int align, std::uint32_t unit)
{
    const auto *b = static_cast<const unsigned char *>(bytes);
    std::uint32_t hash = 0;
    bool nonzero = false;
    // XORs the bytes in groups of four from the end, so 01 00 00 00 gives 0x01000000. Different
    // constants can share a hash, which is why the chain is compared in full.
    for (std::uint32_t i = 0, shift = 0; i < length; ++i, shift = (shift + 8) % 32) {
        hash ^= static_cast<std::uint32_t>(b[length - 1 - i]) << shift;
        nonzero |= b[length - 1 - i] != 0;
    }
    std::vector<int> &chain = constants[hash];
    for (int n : chain) {
        ySegment &s = ySeg[n];
        if (static_cast<std::uint32_t>(s.size) != length)
            continue;
        // Equal bytes of another swap unit differ once swapped on a big-endian host.
        bool same = s.inits.empty() ? !nonzero
                                    : s.inits[0].unit == unit && s.inits[0].bytes.size() == length &&
                                          std::memcmp(s.inits[0].bytes.data(), b, length) == 0;
        // A zero constant has no record, so zeros of one length share a segment whatever their
        // unit.
        if (same) {
            yUpdateSegmentAlignment(n, align);
            return n;
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, ".L_cseg%d", cseg_counter++);
    int n = yDeclareSegment(ySeSymbol(name), static_cast<std::int32_t>(length), align, SegDefined, SecRodata, true);
    yInstallInitConst(n, 0, length, unit, bytes);
    chain.push_back(n);
    return n;
}

void yRefreshConstTable() { yInitConstTable(); }

void yRefreshObjectModel()
{
    ySeg.clear();
    yHostSex = yHostBigEndian();
    std::memcpy(ySecInfo, canonical, sizeof canonical);
    yRefreshConstTable();
}
