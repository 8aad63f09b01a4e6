// Uniquification of copied s-files: the comment line, new SmIDs, joined histories, errors.
#include "../../libsccs/tests/sccs_fixture.h"
#include "ksm_fixture.h"
#include "wsk_delta.h"
#include "wsk_sfile.h"
#include "wsk_uniquify.h"
#include "wsk_ws_file.h"

namespace {

// Gives each test a workspace "w" with an SCCS directory at its root and an open handle on it, so
// that "b.c" in that workspace has its s-file at w/SCCS/s.b.c.
class UniquifyTest : public KsmTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because make_ws and mkdirs work inside the test directory it
        // provides.
        KsmTest::SetUp();
        root_ = make_ws("w");
        mkdirs("w/SCCS");
        Wsk_errp err;
        ws_ = std::make_unique<Wsk_workspace>(root_.c_str(), &err);
        ASSERT_FALSE(err);
    }
    // Parses the s-file from disk on every call, so a tree read after a change shows what was
    // really written. It uses EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    std::unique_ptr<Wsk_sfile> read(const std::string &path)
    {
        auto sf = std::make_unique<Wsk_sfile>(path.c_str());
        EXPECT_FALSE(sf->buildtree(false, false));
        return sf;
    }
    std::string root_;
    // The tests pass the raw pointer to their file views; the fixture keeps ownership and holds
    // the handle until the test is over.
    std::unique_ptr<Wsk_workspace> ws_;
};

}  // namespace

// Works on a delta in memory, so it needs neither the fixture nor a file.
TEST(UniquifyDelta, PrependsTheLineEveryTime)
{
    Wsk_delta d;
    d.stats = "00001/00000/00000\n";
    d.datetime = "98/01/02 03:04:05";
    d.user = "u";
    d.comments = {"first\n", "second\n"};
    Wsk_smid before = wsk_smid_of(d);
    Wsk_smid *one = nullptr, *two = nullptr;
    uniquify_delta(&d, "src/b.c", &one);
    EXPECT_EQ(d.comments, (std::vector<std::string>{"Keystow Uniquification: src/b.c\n", "first\n", "second\n"}));
    EXPECT_NE(*one, before);
    // The SmID handed back must be the one computed from the delta as it now stands, with the new
    // line in its comments.
    EXPECT_EQ(*one, wsk_smid_of(d));
    EXPECT_TRUE(d.has_uniquification());
    // A second call with the same name is not skipped: the two original comments and two added
    // lines make four, and the longer comment list gives yet another SmID.
    uniquify_delta(&d, "src/b.c", &two);
    EXPECT_EQ(d.comments.size(), 4u);
    EXPECT_NE(*two, *one);
    // The SmIDs returned through the out parameters belong to the caller.
    delete one;
    delete two;
}

TEST_F(UniquifyTest, CopyGetsTheCommentAndKeepsItsText)
{
    fx::cssc_history(p("w/SCCS"), "a.c", {"one\n", "two\n", "three\n"}, {"made a", "second", "third"});
    // A byte-for-byte copy shares its root SmID with the original, which is the clash that
    // uniquify_smid has to end.
    std::filesystem::copy_file(p("w/SCCS/s.a.c"), p("w/SCCS/s.b.c"));
    auto orig = read(p("w/SCCS/s.a.c"));
    Wsk_smid old = wsk_smid_of(*orig->delta_tree->root_delta());

    Wsk_ws_file b(ws_.get(), "b.c");
    Wsk_smid *fresh = nullptr;
    // The delta to change is found by its SmID inside the s-file of b; the result is then read
    // back from disk.
    ASSERT_FALSE(uniquify_smid(&b, &old, &fresh));
    ASSERT_NE(fresh, nullptr);
    auto after = read(p("w/SCCS/s.b.c"));
    Wsk_delta *root = after->delta_tree->root_delta();
    // The line names the file by its path in the workspace, not by its s-file or its absolute
    // path.
    EXPECT_EQ(root->comments, (std::vector<std::string>{"Keystow Uniquification: b.c\n", "made a\n"}));
    EXPECT_EQ(wsk_smid_of(*root), *fresh);
    EXPECT_NE(*fresh, old);
    // The other deltas keep their SmIDs, and SCCS reads the same text.
    EXPECT_EQ(wsk_smid_of(*after->delta_tree->leaf_delta()), wsk_smid_of(*orig->delta_tree->leaf_delta()));
    // val also verifies the checksum, so the rewrite must have brought the header up to date with
    // the longer comments.
    EXPECT_EQ(fx::sccs(p("w"), "val", {"SCCS/s.b.c"}).status, 0);
    EXPECT_EQ(fx::sccs(p("w"), "get", {"-p", "-s", "SCCS/s.b.c"}).out, "three\n");
    EXPECT_EQ(fx::sccs(p("w"), "get", {"-p", "-s", "-r1.1", "SCCS/s.b.c"}).out, "one\n");
    // The original is untouched and no lock is left.
    EXPECT_EQ(wsk_smid_of(*read(p("w/SCCS/s.a.c"))->delta_tree->root_delta()), old);
    EXPECT_NE(access(p("w/SCCS/z.b.c").c_str(), F_OK), 0);

    // The same name made unique in another workspace gives the same SmID.
    std::string w2 = make_ws("w2");
    mkdirs("w2/SCCS");
    // This copy starts from the untouched a.c again, so both runs begin with the same root delta
    // and the same relative name and differ only in the workspace.
    std::filesystem::copy_file(p("w/SCCS/s.a.c"), p("w2/SCCS/s.b.c"));
    Wsk_errp err;
    Wsk_workspace other(w2.c_str(), &err);
    Wsk_ws_file b2(&other, "b.c");
    Wsk_smid *fresh2 = nullptr;
    ASSERT_FALSE(uniquify_smid(&b2, &old, &fresh2));
    EXPECT_EQ(*fresh2, *fresh);
    delete fresh;
    delete fresh2;
}

TEST_F(UniquifyTest, UnknownSmidIsError2094AndChangesNothing)
{
    fx::cssc_history(p("w/SCCS"), "a.c", {"one\n"});
    std::string before = fx::read_file(p("w/SCCS/s.a.c"));
    Wsk_ws_file a(ws_.get(), "a.c");
    Wsk_smid none(1, 2, 3, 4);
    Wsk_smid *fresh = nullptr;
    Wsk_errp e = uniquify_smid(&a, &none, &fresh);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SMID_NOT_FOUND);
    // On error the out pointer stays null, so there is nothing to delete.
    EXPECT_EQ(fresh, nullptr);
    EXPECT_EQ(fx::read_file(p("w/SCCS/s.a.c")), before);

    Wsk_ws_file missing(ws_.get(), "missing.c");
    EXPECT_TRUE(uniquify_smid(&missing, &none, &fresh));
}

TEST_F(UniquifyTest, JoinedHistoriesWithEqualRootsAreToldApart)
{
    // A fake root 1.1 with two real roots whose contents are equal.
    std::string text = fx::ctl(
        "^Ah00000\n"
        "^As 00001/00000/00000\n^Ad D 3.1 98/01/02 00:00:00 u 3 1\n^Ac same\n^Ae\n"
        "^As 00001/00000/00000\n^Ad D 2.1 98/01/02 00:00:00 u 2 1\n^Ac same\n^Ae\n"
        "^As 00000/00000/00000\n^Ad D 1.1 70/01/01 00:00:00 Fake 1 0\n"
        "^Ac Fake Keystow delta to combine two files with no common deltas\n^Ae\n"
        "^Au\n^AU\n^At\n^AT\n^AI 1\n^AI 2\na\n^AE 2\n^AI 3\nb\n^AE 3\n^AE 1\n");
    write_file(p("w/SCCS/s.j.c"), text, 0444);
    // Replaces the 00000 checksum of the text above before the file is used.
    ASSERT_FALSE(chksum(p("w/SCCS/s.j.c").c_str()));
    auto sf = read(p("w/SCCS/s.j.c"));
    Wsk_delta *fake = sf->delta_tree->root_delta();
    ASSERT_TRUE(fake->fake);
    // The tree links have a more general type, so the two real roots are cast back to deltas.
    Wsk_delta *r1 = static_cast<Wsk_delta *>(fake->first_child);
    Wsk_delta *r2 = static_cast<Wsk_delta *>(r1->next_sibling);
    Wsk_smid same = wsk_smid_of(*r1);
    ASSERT_EQ(same, wsk_smid_of(*r2));

    Wsk_ws_file j(ws_.get(), "j.c");
    Wsk_smid *fresh = nullptr;
    ASSERT_FALSE(uniquify_smid(&j, &same, &fresh));
    ASSERT_FALSE(j.read_smidlist());
    // The fake root is not listed; the two deltas under it are the roots that count.
    ASSERT_EQ(j.smidlist()->count(), 2);
    Wsk_smid a = *Wsk_smidlist::item(j.smidlist()->first());
    Wsk_smid b = *Wsk_smidlist::item(j.smidlist()->first()->next);
    // Both deltas matched the SmID asked for, but only one may change: one entry is the new SmID
    // and the other the old. Which of the two deltas changes is left open.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == *fresh || b == *fresh);
    EXPECT_TRUE(a == same || b == same);
    delete fresh;
}

TEST_F(UniquifyTest, WithoutRewriteTheSmidIsComputedAndTheFileLeftAlone)
{
    fx::cssc_history(p("w/SCCS"), "a.c", {"one\n"}, {"made a"});
    std::filesystem::copy_file(p("w/SCCS/s.a.c"), p("w/SCCS/s.b.c"));
    std::string before = fx::read_file(p("w/SCCS/s.b.c"));
    Wsk_smid old = wsk_smid_of(*read(p("w/SCCS/s.b.c"))->delta_tree->root_delta());
    Wsk_ws_file b(ws_.get(), "b.c");
    Wsk_smid *computed = nullptr, *written = nullptr;
    // The last argument false asks for the SmID without a rewrite. The next call can find the old
    // SmID only because this one left the file alone, and both must arrive at the same value.
    ASSERT_FALSE(uniquify_smid(&b, &old, &computed, false));
    EXPECT_EQ(fx::read_file(p("w/SCCS/s.b.c")), before);
    EXPECT_NE(access(p("w/SCCS/z.b.c").c_str(), F_OK), 0);
    ASSERT_FALSE(uniquify_smid(&b, &old, &written));
    EXPECT_EQ(*computed, *written);
    delete computed;
    delete written;
}
