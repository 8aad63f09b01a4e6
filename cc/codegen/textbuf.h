// The .text section while quarn writes the object itself: the byte buffer the encoders append
// to, the relocations the code leaves to the object writer, the fix-ups of symbol differences,
// and the object walk that fills them routine by routine.
#pragma once
#include <cstdint>
#include <vector>

// Relocation kinds, with the ELF i386 type each becomes.
enum : std::uint32_t {
    RelAbs = 2,    // R_386_32: the symbol's address plus the field
    RelPc = 6,     // R_386_PC32: from the end of the field (which holds -4) to the symbol
    RelGot = 7,    // R_386_GOT32: the offset of the symbol's GOT entry
    RelGotPc = 8,  // R_386_GOTPC: the GOT relative to the field
    RelPlt = 12    // R_386_PLT32: to the symbol's procedure-linkage entry (the field holds -4)
};

// A relocation of a section's 32-bit field at OFFSET against SYMBOL (a symbol number). The
// addend is the value the producer stored in the field, so ADDEND stays 0.
struct yReloc {
    std::uint32_t offset = 0;
    std::int32_t symbol = -1;
    std::uint32_t kind = 0;
    std::uint32_t addend = 0;
};

// Fix codes: the whole word; value >> 10 into the low 22 bits; the low 10 bits of the value.
enum : std::uint32_t { FixWord = 0, FixHigh22 = 1, FixLow10 = 2 };
// Once symbol offsets are final, the object writer stores the offset of PLUS minus the offset
// of MINUS plus ADDEND (a symbol of -1 counts as 0) at OFFSET of section number SECTION, by CODE.
struct yFixup {
    std::uint32_t code = FixWord;
    std::int32_t section = -1;
    std::uint32_t offset = 0;
    std::int32_t plus = -1, minus = -1;
    std::uint32_t addend = 0;
};
// Every fix-up of the compilation, in the order recorded (newest last).
extern std::vector<yFixup> yFixups;
void yRecordFixup(std::uint32_t code, int section, std::uint32_t offset, int plus, int minus, std::uint32_t addend);

// The text buffer: LENGTH bytes used of DATA, whose size is the capacity; RELOCS in offset order.
struct yTextBuffer {
    std::uint32_t length = 0;
    std::vector<std::uint8_t> data;
    std::vector<yReloc> relocs;
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(data.size()); }
};
// One per compilation, shared by all routines.
extern yTextBuffer yText;

// Before the first routine: an empty buffer. Labels and entries are defined in the section
// numbered ySecInfo[SecText].number, which the object writer creates.
void yInitText();
// After the last routine: the buffer with its relocations; yText is left empty.
yTextBuffer yEndText();
// Encodes the current routine's final icode into yText. Called by the second expansion after
// its text walk (which may have fixed the routine's frame size already, see yFinalFrame).
void yTextSection();
// The size in bytes the object walk gave entry E (global entries only); -1 when not set.
std::int32_t yEntrySize(int entry);
void ySetEntrySize(int entry, std::int32_t size);
// The current routine's final frame size F (frame size rounded to 4, plus a word for the stack
// pointer copy when the routine has handlers), computed once per routine and stored back.
int yFinalFrame();
// Forgets the buffer, the fix-ups and the entry sizes of a compilation.
void yRefreshText();
