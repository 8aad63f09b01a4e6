#include <gtest/gtest.h>

#include <string>

#include "wsk_snapmark.h"
#include "wsk_sndata.h"

TEST(SnapmarkChecksum, WeightsMarkerAndFolding)
{
    long stored = 0;
    EXPECT_EQ(wsk_snapmark_checksum("abc", &stored), 1472);  // 97*4 + 98*5 + 99*6
    EXPECT_EQ(stored, -1);
    // The marker ends the summed bytes, also inside a comment line.
    EXPECT_EQ(wsk_snapmark_checksum("abc# x #CS=00000000000005c0\nmore", &stored),
              wsk_snapmark_checksum("abc# x ", &stored));
    EXPECT_EQ(stored, 0x5c0);
    // Every 65,536 bytes the sum is folded to 16 bits: 0xff at weight 10 in every eighth
    // place of the first block, then one byte of 1 at position 65,536 (weight 4).
    std::string block(65536, '\0');
    for (std::size_t i = 6; i < block.size(); i += 8)
        block[i] = '\xff';
    long first = 8192L * 255 * 10;
    first = (first >> 16) + (first & 0xffff);
    first = (first >> 16) + (first & 0xffff);
    EXPECT_EQ(wsk_snapmark_checksum(block + '\x01', &stored), first + 4);
}

TEST(SnapmarkNames, OnlyRelativeNamesInsideTheTree)
{
    const std::pair<const char *, const char *> cases[] = {
        {"dir/a.c", "dir/a.c"}, {"./dir/a.c", "dir/a.c"}, {"a;b$(id).c", "a;b$(id).c"},
        {"../x.c", ""},         {"dir/../../x", ""},      {"/etc/passwd", ""},
        {"", ""},               {"./", ""},               {"a/..b/c", "a/..b/c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wsk_snapmark_safe_name(c.first), c.second) << c.first;
}
