// The diagnostic dumps of sfilemeld on a small CSSC-made tree.
#include <gtest/gtest.h>

#include "../../../lib/wsk/libsccs/tests/sccs_fixture.h"
#include "meld_dump.h"
#include "wsk_sfile.h"

TEST(Dump, SidsMapAndTree)
{
    fx::Scratch tmp;
    // Three successive texts give a straight line of deltas, 1.1 to 1.3, with serials 1 to 3.
    std::string path = fx::cssc_history(tmp.dir, "d.c", {"a\n", "a\nb\n", "a\nb\nc\n"});
    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    testing::internal::CaptureStdout();
    sidlist(sf.delta_tree->root_delta(), true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.1,1.2,1.3");

    // Entry 2 stays as constructed, which is why -1 is expected for it. Only entry 1 has a delta
    // and so a "D".
    std::vector<Wsk_serial> map(3);
    map[0].new_serial = 0;
    map[1] = {sf.delta_tree->delta(1), 5, 0};
    testing::internal::CaptureStderr();
    printmap(map, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[0]=0 [1]=5D [2]=-1 \n");

    testing::internal::CaptureStderr();
    ptree_indented(sf.delta_tree->root_delta(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1.1 (fromfile) \n 1.2 (fromfile) \n  1.3 (fromfile) \n");

    testing::internal::CaptureStderr();
    // The output order is fixed by pnode, not by the mask: parent, SID, serial, predecessor
    // serial.
    pnode(sf.delta_tree->delta(2), 0x2 | 0x10 | 0x20 | 0x200);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "p=1.1 1.2 2 1 \n");

    std::tm t{};
    t.tm_year = 98;
    // Months count from 0, so 11 must print as 12.
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 3;
    testing::internal::CaptureStderr();
    ptime(t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "98/12/16 10:20:03\n");
}
