// The history graph's placement, lines and decorations on hand-written s-files, and two deltas
// made ready for the merge GUI on s-files made by the SCCS tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rlDeltaPair.h"
#include "rlHistLayout.h"
#include "tmpdir_scope.h"
#include "wsk_test_dir.h"

namespace {
// One delta of a hand-written s-file. A parent of 0 makes it a root, type R marks it as removed,
// and includes holds the serials of included deltas as text, or null for no include line.
struct D {
    const char *type;
    std::string sid;
    int serial, parent;
    const char *includes = nullptr;
};

// An s-file text from deltas, newest first.
std::string sfile_text(const std::vector<D> &deltas, const std::string &flags = "")
{
    // The deltas are written in the order given, so the caller has to pass the newest first. The
    // flags go between the user list and the descriptive text, and the body belongs to serial 1
    // alone, whatever the number of deltas.
    std::string s = "\001h00000\n";
    for (const auto &d : deltas) {
        s += "\001s 00001/00000/00000\n";
        s += std::string("\001d ") + d.type + " " + d.sid + " 26/12/01 10:00:00 alice " + std::to_string(d.serial) +
             " " + std::to_string(d.parent) + "\n";
        if (d.includes)
            s += std::string("\001i ") + d.includes + "\n";
        s += "\001e\n";
    }
    return s + "\001u\n\001U\n" + flags + "\001t\n\001T\n\001I 1\nbody\n\001E 1\n";
}

// 1.1 .. 1.N on the trunk.
std::vector<D> trunk(int n)
{
    // Counting down gives the newest-first order that sfile_text expects. Serial and level are
    // equal, so 1.1 gets parent 0 and becomes the root.
    std::vector<D> out;
    for (int s = n; s >= 1; --s)
        out.push_back({"D", "1." + std::to_string(s), s, s - 1});
    return out;
}

using Cells = std::map<std::string, std::pair<int, int>>;

// Keyed by SID, so a comparison does not depend on the order of the places. The pair is column
// first, then row.
Cells cells(const Hist_layout &l)
{
    Cells out;
    for (const auto &p : l.places)
        out[p.sid] = {p.column, p.row};
    return out;
}

// A link holds indexes into places. Turning them into SID pairs keeps the expected values readable
// and independent of the order in which the places were made.
std::set<std::pair<std::string, std::string>> links(const Hist_layout &l, int style)
{
    std::set<std::pair<std::string, std::string>> out;
    for (const auto &k : l.links)
        if (k.style == style)
            out.insert({l.places[k.from].sid, l.places[k.to].sid});
    return out;
}

class HistLayout : public ::testing::Test {
protected:
    Wsk_test_dir dir{"revlens_layout"};
    std::string clear() const { return dir.path("f.c"); }
    // Writes the s-file anew and reads it. The returned reference points into the fixture and ends
    // with the next call, which replaces file. An empty pfile writes nothing and does not remove a
    // p-file left by an earlier call.
    Sfile &read(const std::vector<D> &deltas, const std::string &pfile = "")
    {
        mkdir(dir.path("SCCS").c_str(), 0755);
        std::ofstream(dir.path("SCCS/s.f.c")) << sfile_text(deltas);
        if (!pfile.empty())
            std::ofstream(dir.path("SCCS/p.f.c")) << pfile;
        file = std::make_unique<Sfile>(clear(), Sfile::read_history);
        EXPECT_TRUE(file->under_sccs()) << file->error();
        return *file;
    }
    std::unique_ptr<Sfile> file;
};
}  // namespace

TEST_F(HistLayout, Placement)
{
    struct Case {
        const char *what;
        std::vector<D> deltas;
        std::string pfile;
        bool show_removed;
        Cells cells;
        std::set<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {"a branch below its trunk successor",
         {{"D", "1.2.1.1", 4, 2}, {"D", "1.3", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         "",
         false,
         {{"1.1", {0, 0}}, {"1.2", {1, 0}}, {"1.3", {2, 0}}, {"1.2.1.1", {2, 1}}},
         {{"1.1", "1.2"}, {"1.2", "1.3"}, {"1.2", "1.2.1.1"}}},
        {"branches in branch order, one row each",
         {{"D", "1.2.2.1", 4, 2}, {"D", "1.2.1.1", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         "",
         false,
         {{"1.1", {0, 0}}, {"1.2", {1, 0}}, {"1.2.1.1", {2, 0}}, {"1.2.2.1", {2, 1}}},
         {{"1.1", "1.2"}, {"1.2", "1.2.1.1"}, {"1.2", "1.2.2.1"}}},
        {"a collision pushes the branch and its base down",
         {{"D", "1.1.1.2", 6, 5},
          {"D", "1.1.1.1", 5, 1},
          {"D", "1.2.1.1", 4, 2},
          {"D", "1.3", 3, 2},
          {"D", "1.2", 2, 1},
          {"D", "1.1", 1, 0}},
         "",
         false,
         {{"1.1", {0, 0}},
          {"1.2", {1, 0}},
          {"1.3", {2, 0}},
          {"1.2.1.1", {2, 1}},
          {"1.1.1.1", {1, 2}},
          {"1.1.1.2", {2, 2}}},
         {{"1.1", "1.2"}, {"1.2", "1.3"}, {"1.2", "1.2.1.1"}, {"1.1", "1.1.1.1"}, {"1.1.1.1", "1.1.1.2"}}},
        {"pending edits after the delta they came from",
         {{"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         "1.2 1.3 alice 26/12/02 11:00:00\n1.1 1.1.1.1 bob 26/12/02 11:00:00\n",
         false,
         {{"1.1", {0, 0}}, {"1.2", {1, 0}}, {"1.3", {2, 0}}, {"1.1.1.1", {1, 1}}},
         {{"1.1", "1.2"}, {"1.2", "1.3"}, {"1.1", "1.1.1.1"}}},
        {"a removed leaf is hidden",
         {{"R", "1.3", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         "",
         false,
         {{"1.1", {0, 0}}, {"1.2", {1, 0}}},
         {{"1.1", "1.2"}}},
        {"a removed leaf is shown",
         {{"R", "1.3", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         "",
         true,
         {{"1.1", {0, 0}}, {"1.2", {1, 0}}, {"1.3", {2, 0}}},
         {{"1.1", "1.2"}, {"1.2", "1.3"}}},
    };
    for (const auto &c : cases) {
        Sfile &s = read(c.deltas, c.pfile);
        const Hist_layout l = build_graph(s, c.show_removed);
        EXPECT_EQ(cells(l), c.cells) << c.what;
        EXPECT_EQ(links(l, hist_line_solid), c.lines) << c.what;
        // A pending edit has no delta yet, so its serial is 0. The two marks have to agree on
        // every place, in the cases without a p-file too.
        for (const auto &p : l.places)
            EXPECT_EQ(p.pending != nullptr, p.serial == 0) << c.what << " " << p.sid;
        // Without this the next case would inherit the pending edits, as read does not delete an
        // old p-file. In the cases that wrote none the call simply fails.
        unlink(dir.path("SCCS/p.f.c").c_str());
    }
}

TEST_F(HistLayout, OnlyTheNewestDeltasOfTheLeafsLine)
{
    // Of 320 deltas the newest 300 stay, so the oldest one shown is 320 - 300 + 1 = 21. Columns
    // count from 0 at that delta, which puts 1.320 in column 299.
    const Hist_layout l = build_graph(read(trunk(320)), false);
    ASSERT_EQ(l.places.size(), static_cast<std::size_t>(history_depth));
    EXPECT_EQ(l.places.back().sid, "1.21");
    EXPECT_EQ(l.places.front().sid, "1.320");
    EXPECT_EQ(cells(l)["1.320"], std::make_pair(299, 0));
    EXPECT_EQ(l.columns, 300);
    EXPECT_EQ(l.rows, 1);
}

TEST_F(HistLayout, WithoutLeafTheWholeHistory)
{
    // The d flag names a branch of a release that has no such delta.
    mkdir(dir.path("SCCS").c_str(), 0755);
    std::ofstream(dir.path("SCCS/s.f.c")) << sfile_text({{"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}}, "\001f d 1.5.1\n");
    Sfile s(clear(), Sfile::read_history);
    // The null leaf is a precondition of the test: with a leaf, the layout would follow the leaf's
    // line and the check below would prove nothing about the fallback.
    ASSERT_EQ(s.tree()->leaf(), nullptr);
    EXPECT_EQ(cells(build_graph(s, false)), (Cells{{"1.1", {0, 0}}, {"1.2", {1, 0}}}));
}

TEST_F(HistLayout, IncludeLinesAndUnmergedTips)
{
    struct Case {
        const char *what;
        std::vector<D> deltas;
        std::set<std::pair<std::string, std::string>> dashed;
        std::set<std::string> tips;
    };
    const Case cases[] = {
        {"an open branch has two tips",
         {{"D", "1.2.1.1", 4, 2}, {"D", "1.3", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         {},
         {"1.3", "1.2.1.1"}},
        {"a straight trunk has none", trunk(3), {}, {}},
        {"a merged branch is no tip",
         {{"D", "1.4", 5, 3, "4"}, {"D", "1.2.1.1", 4, 2}, {"D", "1.3", 3, 2}, {"D", "1.2", 2, 1}, {"D", "1.1", 1, 0}},
         {{"1.2.1.1", "1.4"}},
         {}},
    };
    for (const auto &c : cases) {
        // The tree belongs to the Sfile that read has just stored in file, so the layout and the
        // tree describe the same history.
        Delta_tree &tree = *read(c.deltas).tree();
        Hist_layout l = build_graph(*file, false);
        add_include_links(l, tree);
        EXPECT_EQ(links(l, hist_line_dashed), c.dashed) << c.what;
        std::set<std::string> tips;
        // The result holds indexes into places, so it is read against the same layout that was
        // passed in.
        for (int at : unmerged_places(l, tree))
            tips.insert(l.places[at].sid);
        EXPECT_EQ(tips, c.tips) << c.what;
    }
}

// The occupancy grows with the graph, not with the file: 30,000 deltas stay far below 1 GB.
TEST_F(HistLayout, ManyDeltasInLittleMemory)
{
    mkdir(dir.path("SCCS").c_str(), 0755);
    std::ofstream(dir.path("SCCS/s.f.c")) << sfile_text(trunk(30000));
    // The limit on address space cannot be raised again by an ordinary process, so it is set in a
    // child and the test process keeps its own.
    const pid_t pid = fork();
    if (pid == 0) {
        // The limit is 1 GiB for soft and hard alike. A full grid of 30,000 by 30,000 has 900
        // million cells and would break it at two bytes a cell.
        rlimit limit{1L << 30, 1L << 30};
        setrlimit(RLIMIT_AS, &limit);
        Sfile s(clear(), Sfile::read_history);
        // _exit leaves without running the fixture's destructors or the exit handlers, which
        // belong to the parent.
        _exit(build_graph(s, false).places.size() == history_depth ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal, for instance after a failed allocation, did not exit normally
    // and fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MergeOrder, BranchDeltaFirst)
{
    struct Case {
        const char *a, *b, *first, *second;
    };
    for (const Case &c : {Case{"1.2.1.3", "1.5", "1.2.1.3", "1.5"}, Case{"1.5", "1.2.1.3", "1.2.1.3", "1.5"},
                          Case{"1.2.1.3", "1.2.2.1", "1.2.1.3", "1.2.2.1"},
                          Case{"1.2.2.1", "1.2.1.3", "1.2.1.3", "1.2.2.1"}}) {
        std::string a = c.a, b = c.b;
        // The strings are swapped in place, hence the copies of the table's values.
        merge_order(a, b);
        EXPECT_EQ(a + " " + b, std::string(c.first) + " " + c.second) << c.a << " with " << c.b;
    }
}

namespace {
class PairTest : public ::testing::Test {
protected:
    // TearDown runs before the members are destroyed, so the process stands outside dir by the
    // time its destructor runs.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }
    Wsk_test_dir dir{"revlens_pair"};
    // Built from dir, so it has to be declared after it; members are initialised in the order of
    // declaration.
    Tmpdir_scope temps{dir.path("tmp")};  // where the requests put their copies
    // Runs one SCCS tool from the directory named by the environment variable. The cd happens in
    // the shell that system starts, so the test's own working directory stays. A failed assertion
    // marks the test as failed but returns only from this helper, and the caller goes on.
    void sccs(const std::string &command)
    {
        const char *bin = std::getenv("FORGEBAY_SCCS_DIR");
        ASSERT_NE(bin, nullptr);
        const std::string line = "cd " + dir.str() + " && " + bin + "/" + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    // f.c: 1.1, 1.2, 1.3 and the branch 1.2.1.1, line k added by each delta.
    std::string make()
    {
        mkdir(dir.path("SCCS").c_str(), 0755);
        std::ofstream(dir.path("f.c")) << "line 1\n";
        sccs("admin -if.c SCCS/s.f.c");
        unlink(dir.path("f.c").c_str());
        // The first two edits extend the trunk to 1.2 and 1.3. The third starts from 1.2, which
        // already has a successor, so its delta becomes the branch 1.2.1.1.
        for (const char *get : {"get -e SCCS/s.f.c", "get -e SCCS/s.f.c", "get -e -r1.2 SCCS/s.f.c"}) {
            sccs(get);
            // Appending keeps the text that get has just written, so the delta adds a line. The
            // delta then removes the clear file, which lets the next get write it again.
            std::ofstream(dir.path("f.c"), std::ios::app) << "more\n";
            sccs("delta -ymore SCCS/s.f.c");
        }
        return dir.path("f.c");
    }
    // An empty path counts as not existing, so request fields that were not filled can be passed
    // as they are.
    static bool exists(const std::string &path)
    {
        struct stat st;
        return !path.empty() && stat(path.c_str(), &st) == 0;
    }
};
}  // namespace

TEST_F(PairTest, MergeWithTheDefaultDelta)
{
    Sfile s(make(), Sfile::read_history);
    std::string error;
    // Without a d flag the newest delta, 1.2.1.1, is the default.
    const Pair_request r = prepare_merge(s, "1.3", "", error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(r.failed.empty());
    // The request named 1.3 first and left the second SID empty; the branch delta still comes
    // first, as in merge_order.
    EXPECT_EQ(r.first_sid + " " + r.second_sid, "1.2.1.1 1.3");
    EXPECT_EQ(r.left_label, "f.c  --1.2.1.1--");
    EXPECT_EQ(r.right_label, "f.c  --1.3--");
    for (const std::string *f : {&r.ancestor, &r.left, &r.right}) {
        // The copies are private to the user and carry a common prefix inside the directory that
        // temps set up.
        struct stat st;
        ASSERT_EQ(stat(f->c_str(), &st), 0) << *f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << *f;
        EXPECT_EQ(f->rfind(temps.str() + "/rvlns", 0), 0u) << *f;
    }
    EXPECT_TRUE(r.ancestor_temp && r.left_temp && r.right_temp);
    r.remove_temporaries();
    EXPECT_FALSE(exists(r.ancestor) || exists(r.left) || exists(r.right));
}

TEST_F(PairTest, RefusedMerges)
{
    const std::string f = make();
    sccs("get -e SCCS/s.f.c");
    Sfile edited(f, Sfile::read_history);
    std::string error;
    prepare_merge(edited, "1.2.1.1", "1.3", error);
    EXPECT_EQ(error, "File is checked out.\nPlease check it in before merging.");
    // Takes the pending edit back, so that the Sfile made from f further down is not refused for
    // being checked out.
    sccs("unget SCCS/s.f.c");

    // Two roots share no delta.
    std::ofstream(dir.path("SCCS/s.g.c")) << sfile_text({{"D", "2.1", 2, 0}, {"D", "1.1", 1, 0}});
    Sfile roots(dir.path("g.c"), Sfile::read_history);
    const Pair_request r = prepare_merge(roots, "1.1", "2.1", error);
    EXPECT_EQ(error, "Could not merge deltas:\nThere is no common ancestor.");
    EXPECT_TRUE(r.left.empty() && r.right.empty());

    Sfile s(f, Sfile::read_history);
    // A malformed SID is reported in the request's failed list with the message for that delta,
    // not in the error text checked for the refusals above.
    const Pair_request bad = prepare_merge(s, "1.2;x", "1.3", error);
    ASSERT_EQ(bad.failed.size(), 1u);
    EXPECT_EQ(bad.failed[0].errors, "Error:  Invalid SID '1.2;x'\n");
}

TEST_F(PairTest, ComparingThePendingEditUsesTheClearFile)
{
    const std::string f = make();
    // Without a SID, get edits the top of the trunk, 1.3, so the pending delta is 1.4 and the
    // clear file holds its text.
    sccs("get -e SCCS/s.f.c");
    Sfile s(f, Sfile::read_history);
    // A comparison keeps the sides as asked, unlike a merge, so both orders are tried and the
    // checks pick the side by left_current.
    for (const auto &[s1, s2] : {std::pair{"1.4", "1.2"}, {"1.2", "1.4"}}) {
        const Pair_request r = prepare_comparison(s, s1, s2);
        ASSERT_TRUE(r.failed.empty());
        const bool left_current = std::string(s1) == "1.4";
        EXPECT_EQ(left_current ? r.left : r.right, f);
        EXPECT_EQ(left_current ? r.left_label : r.right_label, "f.c  --Current--");
        EXPECT_EQ(left_current ? r.right_label : r.left_label, "f.c  --1.2--");
        EXPECT_FALSE(left_current ? r.left_temp : r.right_temp);
        // The ancestor of 1.3 (the edit's parent) and 1.2 is 1.2, the copy on the other side.
        EXPECT_EQ(r.ancestor, left_current ? r.right : r.left);
        // The clear file is the user's own and is not marked as temporary, so it has to survive
        // the cleanup.
        r.remove_temporaries();
        EXPECT_TRUE(exists(f));
    }
}
