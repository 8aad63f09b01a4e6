// quarn's object model: the canonical sections, data segments with their initialisers, and
// the constant pool of read-only segments ".L_cseg%d".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Section kinds.
enum : int {
    SecUnknown, SecBss, SecComment, SecData, SecData1, SecRodata, SecRodata1, SecText, SecExRanges, SecPicData,
    SecInit, SecFini, SecRela, SecStabs, SecStrtab, SecSymtab, SecKinds
};
enum : std::uint32_t { SecWrite = 1, SecAlloc = 2, SecExec = 4 };

struct ySection {
    const char *name;
    std::uint32_t type;   // 0 no bits, 1 bits, 2 relocations, 3 symbols, 4 strings
    std::uint32_t flags;  // SecWrite, SecAlloc, SecExec; the side door's flags add to them
    std::uint32_t align;  // log2
    std::uint32_t number; // the object's section number once created
};
extern ySection ySecInfo[SecKinds];
// The trace name of a section kind ("SecData").
const char *ySecKindName(int kind);
// The attribute text of a canonical section for assembly: ",\"aw\"", or empty.
const char *ySecAttrs(int kind);

// Initialiser kinds: literal bytes, then 4-byte words that refer to symbols.
enum : std::uint32_t { InitBytes = 0, InitPlt = 1, InitAbs = 2, InitRel = 3, InitDiff = 4 };
struct yInitRecord {
    std::uint32_t kind = InitBytes;
    std::uint32_t offset = 0;
    std::uint32_t unit = 1;    // bytes: the element width for byte-order conversion
    std::string bytes;
    int symbol = -1, minus = -1;  // words
    std::int32_t addend = 0;
};

// Segment kinds.
enum : std::uint32_t { SegDefined = 0, SegCommon = 1, SegExtern = 2, SegReference = 3 };
struct ySegment {
    std::vector<yInitRecord> inits;  // in order of installation
    int symbol = -1;
    std::int32_t size = 0;
    std::uint32_t kind = SegDefined;
    int section = SecUnknown;  // SecUnknown: chosen when written (.data with initialisers, else .bss)
    std::uint8_t align = 0;    // log2
    bool fixed = false;        // the size is final
};
extern std::vector<ySegment> ySeg;

// Declares or redeclares the segment named by SYMBOL; returns its number.
int yDeclareSegment(int symbol, std::int32_t size, int align, std::uint32_t kind, int section, bool fixed);
void yUpdateSegmentAlignment(int segment, int align);
void yUpdateSegmentLength(int segment, std::int32_t length, bool fixed);
// Literal bytes (all zero: nothing is recorded) and symbol words.
void yInstallInitConst(int segment, std::uint32_t offset, std::uint32_t size, std::uint32_t unit, const void *bytes);
void yInstallInitPtr(std::uint32_t kind, int segment, std::uint32_t offset, int symbol, std::int32_t addend,
                     int minus = -1);
// On a big-endian host: the literal initialisers to little-endian order.
void ySwabInits();
bool yHostBigEndian();
// 1 on a big-endian host: the object's data and fields are swapped to the target's order.
extern int yHostSex;

void yInitConstTable();
// The read-only segment holding LENGTH BYTES, shared by equal constants of the same unit.
int ySeConst(const void *bytes, std::uint32_t length, int align, std::uint32_t unit);
void yRefreshConstTable();

// Back to no segments and the canonical section flags.
void yRefreshObjectModel();
