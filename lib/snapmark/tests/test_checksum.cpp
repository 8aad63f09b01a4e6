#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "wsk_snapmark.h"
#include "wsk_sndata.h"

TEST(SnapmarkChecksum, WeightsMarkerAndFolding)
{
    long stored = 0;
    EXPECT_EQ(wsk_snapmark_checksum("abc", &stored), 1472);  // 97*4 + 98*5 + 99*6
    EXPECT_EQ(stored, -1);
    // Only a final line that begins with the marker is the checksum line.
    const std::string body = "abc\n# x #CS=0000000000000000 here\n#CS=1\nd\n";
    EXPECT_EQ(wsk_snapmark_checksum(body, &stored), wsk_snapmark_sum(body, body.size()));
    EXPECT_EQ(stored, -1);
    for (const char *line : {"#CS=00000000000005c0\n", "#CS=00000000000005c0"}) {
        EXPECT_EQ(wsk_snapmark_checksum(body + line, &stored), wsk_snapmark_sum(body, body.size())) << line;
        EXPECT_EQ(stored, 0x5c0);
    }
    EXPECT_EQ(wsk_snapmark_checksum("#CS=0000000000000007\n", &stored), 0);
    EXPECT_EQ(stored, 7);
    // An earlier writer's sum ended at the first marker anywhere in the file.
    long before = wsk_snapmark_sum(body, body.find("#CS="));
    char line[32];
    std::snprintf(line, sizeof line, "#CS=%016lx\n", before);
    EXPECT_EQ(wsk_snapmark_checksum(body + line, &stored), before);
    EXPECT_EQ(stored, before);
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
