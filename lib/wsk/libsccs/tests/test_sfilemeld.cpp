// Decisions of Wsk_sfilemeld that the program does not reach: force, conflict states, roots
// changed, dropped flags and uniquification-only changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sdata.h"
#include "wsk_sfilemeld.h"

namespace {

// Three texts make a history of three deltas, 1.1 to 1.3, which is why the tests below expect a
// match count of 3 and a top SID of 1.3.
const std::vector<std::string> base = {"a\n", "a\nb\n", "a\nb\nc\n"};

// Each test starts from two copies of one history, so both sides match until a test alters one of
// them. The copies lie in separate directories, so that a checkout of m.c on one side does not
// meet the m.c of the other.
class MeldTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((tmp / "a").c_str(), 0755);
        ::mkdir((tmp / "b").c_str(), 0755);
        std::string s = fx::cssc_history(tmp.dir, "m.c", base);
        from = tmp / "a/s.m.c";
        to = tmp / "b/s.m.c";
        fx::write_file(from, fx::read_file(s));
        fx::write_file(to, fx::read_file(s));
    }
    // One delta on the default line of DIR's s.m.c.
    void change(const std::string &dir, const std::string &text, const std::string &comment)
    {
        // get -e comes first because it records the checkout that delta needs; the m.c it writes
        // is then replaced by TEXT.
        auto r = fx::sccs(tmp / dir, "get", {"-e", "s.m.c"});
        ASSERT_EQ(r.status, 0) << r.err;
        fx::write_file(tmp / (dir + "/m.c"), text);
        r = fx::sccs(tmp / dir, "delta", {"-y" + comment, "s.m.c"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Rewrites the first comment line TEXT of PATH as LINES and fixes the checksum.
    void edit_comment(const std::string &path, const std::string &text, const std::string &lines)
    {
        std::string s = fx::read_file(path);
        std::size_t at = s.find(fx::ctl("^Ac " + text + "\n"));
        ASSERT_NE(at, std::string::npos);
        // The 4 covers the control byte, the c, the blank and the newline around TEXT: for
        // "initial", 7 + 4 = 11 bytes are replaced. LINES must therefore bring its own prefixes
        // and its last newline.
        s.replace(at, text.size() + 4, fx::ctl(lines));
        fx::write_file(path, s);
        std::size_t slash = path.rfind('/');
        auto r = fx::sccs(path.substr(0, slash), "admin", {"-z", path.substr(slash + 1)});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    Wsk_errp meld(Wsk_sfilemeld &m, const std::string &f, const std::string &t)
    {
        m.from_path = f.c_str();
        m.to_path = t.c_str();
        m.parent_ws = "/ws/p";
        return m.sfilemeld();
    }
    fx::Scratch tmp;
    std::string from, to;
};

}  // namespace

TEST_F(MeldTest, IdenticalFilesAreLeftAlone)
{
    std::string before = fx::read_file(to);
    Wsk_sfilemeld m;
    ASSERT_FALSE(meld(m, from, to));
    // Across these tests contents is 0 when neither side has news, 1 when just the source has, 2
    // when just the destination has, 3 for a conflict and 4 without a common root.
    EXPECT_EQ(m.contents, 0);
    EXPECT_EQ(m.conflict_state, 0);
    EXPECT_EQ(m.flags2 & Wsk_sfilemeld::roots_changed, 0u);
    EXPECT_EQ(fx::read_file(to), before);
    EXPECT_EQ(wsk_delta_match_count, 3);
}

TEST_F(MeldTest, ForceMakesAConflictOfIdenticalFiles)
{
    Wsk_sfilemeld m;
    m.flags2 |= Wsk_sfilemeld::force;
    ASSERT_FALSE(meld(m, from, to));
    EXPECT_EQ(m.contents, 3);
    Wsk_conflict c(to.c_str());
    ASSERT_FALSE(c.get());
    EXPECT_EQ(c.force, "force");
    EXPECT_EQ(c.workspace, "/ws/p");
    // Neither side changed: exact SIDs.
    EXPECT_EQ(c.child, "1.3");
    EXPECT_EQ(c.parent, "1.3");
    EXPECT_EQ(c.ancestor, "1.3");
}

TEST_F(MeldTest, ConflictStates)
{
    // Each side puts a different delta on top of 1.3, so the first meld leaves a conflict in the
    // destination. The source stays free of one, and the three checks below depend on that
    // difference.
    change("a", "a\nb\nc\nfrom a\n", "a");
    change("b", "a\nb\nc\nfrom b\n", "b");
    Wsk_sfilemeld first;
    ASSERT_FALSE(meld(first, from, to));
    ASSERT_EQ(first.contents, 3);

    Wsk_sfilemeld check;
    check.flags |= Wsk_sfilemeld::check_conflicts | Wsk_sfilemeld::compare_only;
    ASSERT_FALSE(meld(check, from, to));
    // The state adds up per side: 1 for a conflict in the source, 2 for one in the destination.
    // Swapping the paths turns 2 into 1, and the conflicted file on both sides gives 1 + 2 = 3.
    EXPECT_EQ(check.conflict_state, 2);
    Wsk_sfilemeld reverse;
    reverse.flags |= Wsk_sfilemeld::check_conflicts | Wsk_sfilemeld::compare_only;
    ASSERT_FALSE(meld(reverse, to, from));
    EXPECT_EQ(reverse.conflict_state, 1);
    Wsk_sfilemeld both;
    both.flags |= Wsk_sfilemeld::check_conflicts | Wsk_sfilemeld::compare_only;
    ASSERT_FALSE(meld(both, to, to));
    EXPECT_EQ(both.conflict_state, 3);
    EXPECT_EQ(both.contents, 0);
}

TEST_F(MeldTest, NoCommonRootChangesRoots)
{
    std::string other = fx::cssc_history(tmp / "a", "o.c", {"x\n", "x\ny\n"}, {"other root", "more"});
    Wsk_sfilemeld m;
    m.flags |= Wsk_sfilemeld::compare_only;
    ASSERT_FALSE(meld(m, other, to));
    EXPECT_EQ(m.contents, 4);
    EXPECT_NE(m.flags2 & Wsk_sfilemeld::roots_changed, 0u);
}

TEST_F(MeldTest, DropFlags)
{
    // The flags are set after the copies were made, so the source lacks them. The new source delta
    // then gives the meld a reason to write the destination, where b and d must vanish and q must
    // keep its value.
    auto r = fx::sccs(tmp / "b", "admin", {"-fb", "-fd1.2", "-fqkeep", "s.m.c"});
    ASSERT_EQ(r.status, 0) << r.err;
    change("a", "a\nb\nc\nfrom a\n", "a");
    Wsk_sfilemeld m;
    m.flags2 |= Wsk_sfilemeld::drop_flags;
    ASSERT_FALSE(meld(m, from, to));
    EXPECT_EQ(m.contents, 1);
    std::string s = fx::read_file(to);
    EXPECT_EQ(s.find(fx::ctl("^Af b")), std::string::npos);
    EXPECT_EQ(s.find(fx::ctl("^Af d")), std::string::npos);
    EXPECT_NE(s.find(fx::ctl("^Af q keep\n")), std::string::npos);
}

TEST_F(MeldTest, UniquificationOnlyChanges)
{
    const std::string uniq = "^Ac Keystow Uniquification: 42\n^Ac initial\n";
    edit_comment(from, "initial", uniq);
    Wsk_sfilemeld m;
    ASSERT_FALSE(meld(m, from, to));
    EXPECT_EQ(m.contents, 1);
    // The roots still pair, since a uniquification line that just one root has does not make them
    // different, yet the destination root has to be rewritten to gain it.
    EXPECT_NE(m.flags2 & Wsk_sfilemeld::roots_changed, 0u);
    EXPECT_NE(fx::read_file(to).find(fx::ctl(uniq)), std::string::npos);

    // The destination has it, the source not: the source root takes it over when written.
    std::string plain = tmp / "s.m.c";
    // The history SetUp copied from still has its plain root comment, so it serves as the source
    // without the line.
    Wsk_sfilemeld back;
    back.output_path = nullptr;
    ASSERT_FALSE(meld(back, plain, to));
    EXPECT_EQ(back.contents, 2);
    auto v = fx::sccs(tmp / "b", "val", {"s.m.c"});
    EXPECT_EQ(v.status, 0) << v.err;
}
