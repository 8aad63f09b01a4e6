// Include, exclude and ignore lists name deltas that come later in the delta table.
#include <gtest/gtest.h>

#include "sccs_fixture.h"
#include "wsk_sfile.h"

TEST(IncludeLists, LaterDeltaIncludesABranchTip)
{
    fx::Scratch dir;
    fx::cssc_history(dir.dir, "m.c", {"1\n", "1\n2\n", "1\n2\n3\n"});
    auto ok = [&](std::vector<std::string> args) { ASSERT_EQ(fx::sccs(dir.dir, args[0], {args.begin() + 1, args.end()}).status, 0) << args[0]; };
    // 1.2 already has the successor 1.3, so a delta made from it cannot continue the trunk.
    ok({"get", "-e", "-r1.2", "s.m.c"});  // branch 1.2.1.1
    fx::write_file(dir / "m.c", "1\n2\nb\n");
    ok({"delta", "-ybranch", "s.m.c"});
    ok({"get", "-e", "-i1.2.1.1", "s.m.c"});  // 1.4 includes the branch tip
    ok({"delta", "-ymerge", "s.m.c"});

    // The table is written newest first: 1.4 is serial 5 and the branch tip serial 4, so the
    // include list names an entry that comes further down. It must still end up holding the tip's
    // own node.
    Wsk_sfile sf((dir / "s.m.c").c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    Wsk_delta *merge = sf.delta_tree->find_delta("1.4");
    Wsk_delta *tip = sf.delta_tree->find_delta("1.2.1.1");
    ASSERT_TRUE(merge && tip);
    ASSERT_EQ(merge->include.size(), 1u);
    EXPECT_EQ(merge->include[0], tip);
}

TEST(IncludeLists, SerialThatNamesNoDeltaIsAnError)
{
    fx::Scratch dir;
    // The table holds serials 3 and 1, while the include line of serial 3 names 2.
    std::string text = fx::ctl(
        "^Ah00000\n"
        "^As 00001/00000/00000\n^Ad D 1.3 98/01/02 00:00:00 u 3 1\n^Ai 2\n^Ac c\n^Ae\n"
        "^As 00001/00000/00000\n^Ad D 1.1 98/01/01 00:00:00 u 1 0\n^Ac c\n^Ae\n"
        "^Au\n^AU\n^At\n^AT\n^AI 1\na\n^AE 1\n^AI 3\nb\n^AE 3\n");
    fx::write_file(dir / "s.x.c", text);
    ASSERT_FALSE(chksum((dir / "s.x.c").c_str()));
    Wsk_sfile sf((dir / "s.x.c").c_str());
    Wsk_errp e = sf.buildtree(false, false);
    // Loading has to fail and name the missing serial, not drop it from the list unnoticed.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_NOT_AN_SFILE);
    EXPECT_NE(std::string(e->message()).find("Serial number 2"), std::string::npos) << e->message();
}
