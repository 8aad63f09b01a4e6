// The object module in memory: numbered sections with growing byte buffers and relocation
// lists, and the fix-ups resolved once every symbol has its offset.
#pragma once
#include <cstdint>
#include <vector>

#include "textbuf.h"

// Internal section types (SHT_NOBITS, SHT_PROGBITS, SHT_REL, SHT_SYMTAB, SHT_STRTAB).
enum : std::uint32_t { SecNoBits = 0, SecBits = 1, SecRelocs = 2, SecSymbols = 3, SecStrings = 4 };

struct yObjSection {
    int kind = 0;                // SecBss ... SecSymtab
    std::uint32_t name = 0;      // offset in section 1
    std::uint32_t type = SecNoBits;
    std::uint32_t flags = 0;     // SecWrite, SecAlloc, SecExec
    std::uint32_t offset = 0;    // in the file, set when it is written
    std::uint32_t size = 0;      // bytes used: data.size(), or the length of a no-bits section
    std::uint32_t link = 0, info = 0;
    std::uint32_t align = 0;     // log2
    std::uint32_t entsize = 0;
    std::vector<unsigned char> data;
    std::vector<yReloc> relocs;  // in the order they were added
    std::uint32_t sectsym = 0;   // the STT_SECTION symbol's index, 0 until one is made
};
// Section 0 is the null section, section 1 ".shstrtab".
extern std::vector<yObjSection> ySect;

// Sections 0 and 1, nothing else; the canonical sections are not created yet.
void yObjectCodeInit();
int yGetSection();
int yCreateSection(const char *name, std::uint32_t type, std::uint32_t flags, std::uint32_t align, int kind);
// The canonical section of KIND (ySecInfo), created now; its number is kept in ySecInfo.
int yCreateCanonicalSection(int kind);
// Room for NEED more bytes.
void yExtendSection(int section, std::uint32_t need);
// Appends N bytes; returns the offset they start at.
std::uint32_t yAppend(int section, const void *bytes, std::uint32_t n);
void yPad(int section, std::uint32_t n);
// TEXT and its NUL; returns its offset (equal strings are not shared).
std::uint32_t yInstallString(int section, const char *text);
// Zero bytes up to the next multiple of 2^ALIGN.
void yAlignSection(int section, std::uint32_t align);
// The little-endian word at OFFSET of a section's data.
std::uint32_t yGetWord(int section, std::uint32_t offset);
void yPutWord(int section, std::uint32_t offset, std::uint32_t value);

// The name of SECTION, from ".shstrtab".
const char *ySectionName(int section);

void yAddReloc(int section, const yReloc &reloc);
// The text buffer's bytes and relocations become the contents of SECTION.
void yTakeText(int section, yTextBuffer text);
// Applies every fix-up of yFixups (yRecordFixup), the newest first, and forgets them.
void yExecuteFixups();

// Each 12-byte stab entry of SECTION to the other byte order.
void ySwabStabSection(int section);
