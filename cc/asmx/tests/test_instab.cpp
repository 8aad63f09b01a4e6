#include <gtest/gtest.h>

#include "instab.h"

TEST(Hash, SignedBytesPlusLastCharacter)
{
    // h = 4h + c, then + 32 * last, modulo 719.
    EXPECT_EQ(ashash("a", 719), (97u + 32u * 97u) % 719u);
    EXPECT_EQ(ashash("ab", 719), ((97u * 4 + 98u) + 32u * 98u) % 719u);
    EXPECT_EQ(ashash("", 719), 0u);
    // Bytes above 127 count as negative; the sum wraps in 32 bits.
    std::uint32_t h = static_cast<std::uint32_t>(-16) * 4 + static_cast<std::uint32_t>(-1);
    h += 32u * static_cast<std::uint32_t>(-1);
    EXPECT_EQ(ashash("\xf0\xff", 719), h % 719u);
    std::uint32_t w = 0;
    for (int i = 0; i < 20; ++i)
        w = w * 4 + 'z';
    EXPECT_EQ(ashash(std::string(20, 'z').c_str(), 1009), (w + 32u * 'z') % 1009u);
}

TEST(Index, LaterOfTwoEqualNamesIsFound)
{
    const instr rows[] = {{"same", 1, 10, 8, 1}, {"other", 1, 11, 8, 2}, {"same", 2, 12, 8, 3}};
    inst_index index(rows, 3);
    ASSERT_NE(index.find("same"), nullptr);
    EXPECT_EQ(index.find("same")->opcode, 3u);
    EXPECT_EQ(index.find("other")->opcode, 2u);
    EXPECT_EQ(index.find("none"), nullptr);
}

TEST(Table, RegistersAndPseudoOps)
{
    struct row {
        const char *name;
        int kind, cls, bits;
        unsigned opcode;
    };
    const row cases[] = {
        {"eax", 13, 188, 0, 0}, {"edi", 7, 189, 0, 7},   {"bx", 7, 170, 0, 3},   {"ah", 10, 175, 0, 4},
        {"al", 10, 176, 0, 0},  {"cl", 10, 177, 0, 1},   {"gs", 11, 174, 0, 5},  {"dr7", 15, 192, 0, 7},
        {"tr3", 15, 193, 0, 3}, {"mm6", 16, 216, 0, 6},  {"st", 51, 20, 0, 0},   {".globl", 12, 64, 0, 0},
        {".jmpbeg", 12, 107, 8, 0xF1}, {".jmpend", 12, 107, 16, 0xFFFF}, {".xstabs", 12, 110, 0, 0},
    };
    for (const row &r : cases) {
        const instr *e = instlookup(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->kind, r.kind) << r.name;
        EXPECT_EQ(e->cls, r.cls) << r.name;
        EXPECT_EQ(e->bits, r.bits) << r.name;
        EXPECT_EQ(e->opcode, r.opcode) << r.name;
    }
    EXPECT_TRUE(is_register(*instlookup("esp")));
    EXPECT_FALSE(is_register(*instlookup(".long")));
    EXPECT_EQ(instlookup("EAX"), nullptr);
    EXPECT_EQ(instab[instab_count].kind, 0);
}
