/*
 * Checks how deltas of s-files are compared, merged, searched, sorted and written. Most tests
 * describe a small delta table as a list of entries, which sfile_text turns into s-file text and
 * DeltaTest::load writes to a scratch directory, parses and gives roots. The merge tests load the
 * second file as the other side and join its tree into the first; from then on nodes of both files
 * point at each other, so both must stay alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

// One entry of the delta table to be written; pred is the serial of the parent, 0 for a root. User
// and type come last with defaults, so a list can leave them out.
struct E {
    int serial, pred;
    std::string sid;
    std::string date;
    std::vector<std::string> comments;
    std::string user = "ann";
    char type = 'D';
};

// Entries are written in the order given, newest first as in a real s-file. The line counts are
// fixed and the body holds one line of serial 1, so the tables passed here include a delta 1.
std::string sfile_text(const std::vector<E> &entries)
{
    std::string s = "^Ah00000\n";
    for (const auto &e : entries) {
        s += "^As 00001/00000/00000\n^Ad " + std::string(1, e.type) + " " + e.sid + " " + e.date + " " +
             e.user + " " + std::to_string(e.serial) + " " + std::to_string(e.pred) + "\n";
        for (const auto &c : e.comments)
            s += "^Ac " + c + "\n";
        s += "^Ae\n";
    }
    return s + "^Au\n^AU\n^At\n^AT\n^AI 1\nx\n^AE 1\n";
}

class DeltaTest : public testing::Test {
protected:
    // The returned reference stays valid while more files are loaded, because the vector holds
    // pointers and not the objects themselves. MARK_OTHER is for the file to be merged into
    // another one; its deltas then carry from_other.
    Wsk_sfile &load(const std::vector<E> &entries, bool mark_other = false)
    {
        std::string path = tmp / ("s.f" + std::to_string(files.size()));
        fx::write_file(path, fx::ctl(sfile_text(entries)));
        files.push_back(std::make_unique<Wsk_sfile>(path.c_str()));
        Wsk_errp e = files.back()->buildtree(mark_other, false);
        EXPECT_FALSE(e) << e->message();
        files.back()->delta_tree->assign_roots();
        return *files.back();
    }
    fx::Scratch tmp;
    std::vector<std::unique_ptr<Wsk_sfile>> files;
};

const char *d1 = "98/01/01 10:00:00";
const char *d2 = "98/01/02 10:00:00";
const char *d3 = "98/01/03 10:00:00";
const char *d4 = "98/01/04 10:00:00";
const char *d5 = "98/01/05 10:00:00";

}  // namespace

TEST_F(DeltaTest, MatchingByContent)
{
    Wsk_sfile &a = load({{2, 1, "1.2", d2, {"fix"}}, {1, 0, "1.1", d1, {"new"}}});
    Wsk_sfile &b = load({{7, 1, "1.5", d2, {"fix"}}, {1, 0, "1.1", d1, {"new"}}});
    // Same content, other SID and serial.
    EXPECT_FALSE(a.delta_tree->delta(2)->different(*b.delta_tree->delta(7)));
    Wsk_delta x, y;
    auto base = [](Wsk_delta &d) {
        d.stats = "00001/00000/00000\n";
        d.datetime = d1;
        d.user = "ann";
        d.comments = {"c\n"};
    };
    base(x);
    struct Change {
        const char *what;
        void (*apply)(Wsk_delta &);
    };
    const Change changes[] = {
        {"date", [](Wsk_delta &d) { d.datetime = "98/01/01 10:00:01"; }},
        {"user", [](Wsk_delta &d) { d.user = "bob"; }},
        {"stats", [](Wsk_delta &d) { d.stats = "00002/00000/00000\n"; }},
        {"removed", [](Wsk_delta &d) { d.removed = true; }},
        {"comment", [](Wsk_delta &d) { d.comments = {"d\n"}; }},
        {"extra comment", [](Wsk_delta &d) { d.comments.push_back("more\n"); }},
    };
    for (const auto &c : changes) {
        base(y);
        // base() leaves this field alone, so without the reset the "removed" case would spoil the
        // comparisons after it.
        y.removed = false;
        EXPECT_FALSE(x.different(y));
        c.apply(y);
        EXPECT_TRUE(x.different(y)) << c.what;
        EXPECT_TRUE(y.different(x)) << c.what;
    }
}

TEST_F(DeltaTest, UniquificationLinesOfRoots)
{
    const std::string u1 = "Keystow Uniquification: 1", u2 = "Keystow Uniquification: 2";
    Wsk_sfile &none = load({{1, 0, "1.1", d1, {"created"}}});
    Wsk_sfile &one = load({{1, 0, "1.1", d1, {u1, "created"}}});
    Wsk_sfile &two = load({{1, 0, "1.1", d1, {u1, u2, "created"}}});
    Wsk_sfile &two_b = load({{1, 0, "1.1", d1, {u1, u2, "created"}}});
    Wsk_delta *rn = none.delta_tree->root_delta(), *r1 = one.delta_tree->root_delta(),
              *r2 = two.delta_tree->root_delta(), *r2b = two_b.delta_tree->root_delta();
    // Uniquification lines on roots count just when both sides have some: two against none is
    // equal, one against two is not, two against the same two is equal.
    EXPECT_FALSE(r2->comments_differ(*rn));
    EXPECT_FALSE(rn->comments_differ(*r2));
    EXPECT_FALSE(r1->comments_differ(*rn));
    EXPECT_TRUE(r1->comments_differ(*r2));
    EXPECT_TRUE(r2->comments_differ(*r1));
    EXPECT_FALSE(r2->comments_differ(*r2b));
    EXPECT_TRUE(r2->has_uniquification());
    EXPECT_FALSE(rn->has_uniquification());
    // Not roots: the lines count as comments.
    Wsk_sfile &c1 = load({{2, 1, "1.2", d2, {u1, "fix"}}, {1, 0, "1.1", d1, {"x"}}});
    Wsk_sfile &c0 = load({{2, 1, "1.2", d2, {"fix"}}, {1, 0, "1.1", d1, {"x"}}});
    EXPECT_TRUE(c1.delta_tree->delta(2)->comments_differ(*c0.delta_tree->delta(2)));
}

TEST_F(DeltaTest, SignatureAndDataDeltas)
{
    Wsk_sfile &plain = load({{2, 1, "1.2", d2, {"fix"}}, {1, 0, "1.1", d1, {"x"}}});
    Wsk_sfile &signed_ = load({{2, 1, "1.2", d2, {"fix", "sfilemeld-signature: ann 98/01/02 10:00:00"}},
                               {1, 0, "1.1", d1, {"x"}}});
    Wsk_sfile &middle = load({{2, 1, "1.2", d2, {"sfilemeld-signature: ann", "fix"}}, {1, 0, "1.1", d1, {"x"}}});
    Wsk_delta *p = plain.delta_tree->delta(2), *s = signed_.delta_tree->delta(2),
              *m = middle.delta_tree->delta(2);
    // A signature as the last comment line is ignored, whichever side has it; as the first line,
    // before "fix", it counts like other text.
    EXPECT_FALSE(p->comments_differ(*s));
    EXPECT_FALSE(s->comments_differ(*p));
    EXPECT_TRUE(p->comments_differ(*m));

    const std::string sd = "Morvane Keystow data about conflicts, renames, etc...";
    Wsk_sfile &da = load({{2, 1, "1.2", d2, {sd, "Name history : 1 0 a.c"}, "Keystow"}, {1, 0, "1.1", d1, {"x"}}});
    Wsk_sfile &db = load({{2, 1, "1.2", d2, {sd, "Name history : 1 0 b.c", "more"}, "Keystow"},
                          {1, 0, "1.1", d1, {"x"}}});
    Wsk_delta *a = da.delta_tree->delta(2), *b = db.delta_tree->delta(2);
    // A delta by user Keystow with that first line is a data delta. Its comments do not take part
    // in the comparison, so neither the other name history nor the additional line makes a and b
    // differ.
    EXPECT_TRUE(a->is_sdata());
    EXPECT_FALSE(a->comments_differ(*b));
    EXPECT_FALSE(a->different(*b));
    EXPECT_EQ(da.data_delta, a);
    EXPECT_FALSE(plain.data_delta);
}

// A: 1.1 - 1.2 with branch 1.1.1.1; B unrelated: A gets the fake root 1.1 above both.
TEST_F(DeltaTest, MergeWithoutCommonRootAddsFake)
{
    Wsk_sfile &a = load({{3, 1, "1.1.1.1", d3, {"branch"}}, {2, 1, "1.2", d2, {"two"}}, {1, 0, "1.1", d1, {"a"}}});
    Wsk_sfile &b = load({{2, 1, "1.2", d4, {"b2"}}, {1, 0, "1.1", d1, {"b"}}}, true);
    Wsk_delta_tree &ta = *a.delta_tree, &tb = *b.delta_tree;
    int counter = 0;
    bool matched = false;
    // counter receives the number of matched pairs. There are none here, so matched stays false
    // and a fake root has to join the trees.
    ta.merge_trees(tb, counter, matched);
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(matched);
    auto *fake = ta.root_delta();
    ASSERT_TRUE(fake->fake);
    EXPECT_TRUE(fake->is_fake());
    EXPECT_EQ(fake, ta.delta(0));
    EXPECT_TRUE(a.fake_was_added());
    EXPECT_EQ(fake->sid, "1.1");
    EXPECT_EQ(fake->user, "Fake");
    EXPECT_EQ(fake->datetime, "70/01/01 00:00:00");
    ASSERT_EQ(fake->comments.size(), 1u);
    EXPECT_EQ(fake->comments[0], "Fake Keystow delta to combine two files with no common deltas\n");
    EXPECT_EQ(fake->peer, fake);
    // A's three deltas and the fake; B's two are linked in but not counted yet.
    EXPECT_EQ(ta.node_count, 4);
    // A's old root first, B's root second.
    auto *old_root = static_cast<Wsk_delta *>(fake->first_child);
    ASSERT_TRUE(old_root);
    EXPECT_EQ(old_root->sid, "1.2");
    EXPECT_EQ(old_root->serial, 2);
    EXPECT_EQ(old_root->parent, fake);
    EXPECT_EQ(ta.delta(2)->sid, "1.3");
    EXPECT_EQ(ta.delta(3)->sid, "1.2.1.1");
    EXPECT_EQ(ta.delta(3)->serial, 4);
    auto *broot = static_cast<Wsk_delta *>(old_root->next_sibling);
    ASSERT_EQ(broot, tb.delta(1));
    EXPECT_EQ(broot->sid, "1.1");  // B's deltas keep theirs
    EXPECT_EQ(broot->serial, 1);
    EXPECT_EQ(broot->parent, fake);
    ta.assign_roots();
    EXPECT_EQ(ta.real_roots, 2);
    EXPECT_EQ(tb.delta(2)->root, broot);
    // The grafted deltas are counted by the merge's recount.
    std::vector<Wsk_delta *> list;
    // The list is refused while node_count disagrees with the tree, four against six, so the
    // recount must come before mklist.
    Wsk_errp e = a.mklist(&list);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_MELD_TREE_TO_LIST);
    ta.node_count = ta.count_nodes();
    EXPECT_EQ(ta.node_count, 6);
    ASSERT_FALSE(a.mklist(&list));
    ASSERT_EQ(list.size(), 6u);
    // Newest first: b2 of January 4 leads, and the fake with its 1970 date ends the list.
    EXPECT_EQ(list.back(), fake);
    EXPECT_EQ(list.front(), tb.delta(2));
}

TEST_F(DeltaTest, MergeWithCommonRootGraftsNewDeltas)
{
    Wsk_sfile &a = load({{3, 2, "1.3", d3, {"a3"}}, {2, 1, "1.2", d2, {"two"}}, {1, 0, "1.1", d1, {"one"}}});
    Wsk_sfile &b = load({{4, 3, "1.4", d5, {"b4"}}, {3, 2, "1.3", d4, {"b3"}}, {2, 1, "1.2", d2, {"two"}},
                         {1, 0, "1.1", d1, {"one"}}},
                        true);
    Wsk_delta_tree &ta = *a.delta_tree, &tb = *b.delta_tree;
    int counter = 0;
    bool matched = false;
    ta.merge_trees(tb, counter, matched);
    EXPECT_TRUE(matched);
    // Serials 1 and 2 agree on both sides. B's 1.3 has the same SID and serial as A's but another
    // date and comment, so it is not a match.
    EXPECT_EQ(counter, 2);
    EXPECT_FALSE(ta.root->fake);
    EXPECT_EQ(ta.delta(1)->peer, tb.delta(1));
    EXPECT_EQ(tb.delta(2)->peer, ta.delta(2));
    EXPECT_FALSE(ta.delta(3)->peer);
    // B's 1.3 (with its child 1.4) now hangs under A's 1.2, after A's own 1.3.
    EXPECT_EQ(ta.delta(2)->first_child, ta.delta(3));
    EXPECT_EQ(ta.delta(3)->next_sibling, tb.delta(3));
    EXPECT_EQ(tb.delta(3)->parent, ta.delta(2));
    EXPECT_EQ(tb.delta(4)->parent, tb.delta(3));
    EXPECT_TRUE(tb.delta(3)->from_other);
    // The search crosses from A's own deltas into the grafted ones: A's 1.3 and B's 1.4 meet at
    // A's 1.2.
    Wsk_tree_node *anc = Wsk_tree::find_ancestor(ta.delta(3), tb.delta(4));
    EXPECT_EQ(anc, ta.delta(2));
    // Include lists are redirected to the peers.
    tb.delta(4)->include = {tb.delta(2)};
    tb.delta(4)->adjust_ieg_nodes();
    EXPECT_EQ(tb.delta(4)->include[0], ta.delta(2));
}

// Leaves 1.5 (through 1.4) and 1.3.1.1 both descend from 1.3.
TEST_F(DeltaTest, FindAncestor)
{
    Wsk_sfile &f = load({{6, 3, "1.3.1.1", d5, {"b"}},
                         {5, 4, "1.5", d5, {"5"}},
                         {4, 3, "1.4", d4, {"4"}},
                         {3, 2, "1.3", d3, {"3"}},
                         {2, 1, "1.2", d2, {"2"}},
                         {1, 0, "1.1", d1, {"1"}}});
    auto &t = *f.delta_tree;
    EXPECT_EQ(Wsk_tree::find_ancestor(t.delta(5), t.delta(6)), t.delta(3));
    EXPECT_EQ(Wsk_tree::find_ancestor(t.delta(6), t.delta(5)), t.delta(3));
    // A delta counts as its own ancestor, so for 1.4 and 1.5 the answer is 1.4 itself.
    EXPECT_EQ(Wsk_tree::find_ancestor(t.delta(5), t.delta(4)), t.delta(4));
    EXPECT_EQ(Wsk_tree::find_ancestor(t.delta(4), t.delta(5)), t.delta(4));
    // The search marks nodes through color and has to clear them again, or leftover marks would
    // mislead the next search.
    for (int s = 1; s <= 6; ++s)
        EXPECT_FALSE(t.delta(s)->color) << s;
    // Through an include list.
    t.delta(6)->include = {t.delta(4)};
    // Serial 6 now reaches 4 through its include list as well as 3 through its parent, and 4 is
    // the nearer meeting point with 5.
    EXPECT_EQ(Wsk_tree::find_ancestor(t.delta(6), t.delta(5)), t.delta(4));
    Wsk_tree_node *best = nullptr;
    t.delta(2)->color = true;
    t.delta(3)->color = true;
    // The test returns true for an unmarked node and false for a marked one, which it also offers
    // as best; there 3 replaces 2.
    EXPECT_TRUE(wsk_tree_test_color(t.delta(1), best));
    EXPECT_FALSE(wsk_tree_test_color(t.delta(2), best));
    EXPECT_FALSE(wsk_tree_test_color(t.delta(3), best));
    EXPECT_EQ(best, t.delta(3));
    EXPECT_TRUE(wsk_tree_set_color(t.delta(1), true));
    EXPECT_FALSE(wsk_tree_set_color(t.delta(1), true));
}

TEST_F(DeltaTest, SortNewestFirstTiesBySmid)
{
    Wsk_sfile &f = load({{3, 1, "1.1.1.1", d2, {"other"}}, {2, 1, "1.2", d2, {"fix"}}, {1, 0, "1.1", d1, {"x"}}});
    auto &t = *f.delta_tree;
    Wsk_delta *a = t.delta(2), *b = t.delta(3), *root = t.delta(1);
    // A negative result puts the first argument ahead, so the newer delta sorts before the root.
    EXPECT_LT(wsk_delta_cmp(a, root), 0);
    EXPECT_GT(wsk_delta_cmp(root, a), 0);
    // Serial 3 was moved one second past serial 2; put them back on one time.
    b->time = a->time;
    Wsk_smid sa = wsk_smid_of(*a), sb = wsk_smid_of(*b);
    int c = wsk_smid_cmp(&sa, &sb);
    ASSERT_NE(c, 0);
    EXPECT_EQ(wsk_delta_cmp(a, b) < 0, c < 0);
    EXPECT_EQ(wsk_delta_cmp(b, a) < 0, c > 0);
    EXPECT_EQ(wsk_delta_cmp(a, a), 0);
}

TEST_F(DeltaTest, FindDeltaAndWalkRoots)
{
    Wsk_sfile &f = load({{2, 1, "1.2", d2, {"fix"}}, {1, 0, "1.1", d1, {"x"}}});
    auto &t = *f.delta_tree;
    EXPECT_EQ(t.find_delta("1.2"), t.delta(2));
    EXPECT_EQ(t.find_delta("1.9"), nullptr);
    // The cast gives the null pointer the type of a SID text; a null SID finds nothing.
    EXPECT_EQ(t.find_delta(static_cast<const char *>(nullptr)), nullptr);
    EXPECT_EQ(t.find_delta(wsk_smid_of(*t.delta(2))), t.delta(2));
    EXPECT_EQ(t.largest_serial(), 2);
    EXPECT_EQ(t.find_root(t.delta(2)), t.delta(1));
    int calls = 0;
    // The callback gets a root together with its peer. This tree was not merged, so there is no
    // pair to visit and the result is false.
    EXPECT_FALSE(t.walk_roots([&](Wsk_delta *, Wsk_delta *) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
    Wsk_delta other;
    t.delta(1)->peer = &other;
    EXPECT_TRUE(t.walk_roots([&](Wsk_delta *r, Wsk_delta *p) { return r == t.delta(1) && p == &other; }));
    EXPECT_EQ(t.get_common_ancestor(t.delta(1), t.delta(2)), nullptr);
}

TEST_F(DeltaTest, WriteEntry)
{
    Wsk_sfile &f = load({{3, 2, "1.3", d3, {"c1", "c2"}}, {2, 1, "1.2", d2, {"two"}}, {1, 0, "1.1", d1, {"x"}}});
    auto &t = *f.delta_tree;
    Wsk_delta *d = t.delta(3);
    // Lists go out as serials in the order they are held, so exclude gives "2 1". The removed flag
    // turns type D into R, and new_sid replaces 1.3 because has_new_sid is set.
    d->include = {t.delta(1)};
    d->exclude = {t.delta(2), t.delta(1)};
    d->mrs = {"mr1\n"};
    d->removed = true;
    d->new_sid = "1.2.1.1";
    d->has_new_sid = true;
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    ASSERT_FALSE(d->write(mem, "mem"));
    // buf and len can be relied on only once the stream is flushed or closed; the buffer then
    // belongs to the caller, who frees it.
    std::fclose(mem);
    EXPECT_EQ(std::string(buf, len), fx::ctl("^As 00001/00000/00000\n^Ad R 1.2.1.1 98/01/03 10:00:00 ann 3 2\n"
                                             "^Ai 1\n^Ax 2 1\n^Am mr1\n^Ac c1\n^Ac c2\n^Ae\n"));
    std::free(buf);
}

TEST(DeltaDeathTest, ListOperationsExit)
{
    Wsk_delta d;
    // EXPECT_EXIT runs each call in a child process, so the exit with status 10 does not end the
    // test run. The message is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(d.copy(), testing::ExitedWithCode(10), "Wsk_delta::copy\\(\\) called, exiting\n");
    EXPECT_EXIT(d.print(), testing::ExitedWithCode(10), "Wsk_delta::print\\(\\) called, exiting\n");
    EXPECT_EXIT(d.compare(), testing::ExitedWithCode(10), "Wsk_delta::compare\\(\\) called, exiting\n");
}

// A long trunk: walking, matching and ancestors need no deep recursion.
TEST_F(DeltaTest, LongTrunk)
{
    constexpr int n = 50000;
    std::string text = "^Ah00000\n";
    // Counts down to write the newest entry first; each predecessor is s - 1, so serial 1 gets 0
    // and is the root.
    for (int s = n; s >= 1; --s)
        text += "^As 00001/00000/00000\n^Ad D 1." + std::to_string(s) + " 98/01/01 10:00:00 ann " +
                std::to_string(s) + " " + std::to_string(s - 1) + "\n^Ae\n";
    text += "^Au\n^AU\n^At\n^AT\n";
    std::vector<std::unique_ptr<Wsk_sfile>> sfs;
    for (int i = 0; i < 2; ++i) {
        std::string path = tmp / ("s.long" + std::to_string(i));
        fx::write_file(path, fx::ctl(text));
        sfs.push_back(std::make_unique<Wsk_sfile>(path.c_str()));
        ASSERT_FALSE(sfs.back()->buildtree(i == 1, false));
        sfs.back()->delta_tree->assign_roots();
    }
    Wsk_delta_tree &a = *sfs[0]->delta_tree, &b = *sfs[1]->delta_tree;
    EXPECT_EQ(a.leaf_delta()->sid, "1." + std::to_string(n));
    EXPECT_EQ(a.count_nodes(), n);
    int counter = 0;
    bool matched = false;
    a.merge_trees(b, counter, matched);
    EXPECT_EQ(counter, n);
    // The delta of b has a match, so the search answers with its peer: 50000 of a and 25000 of b
    // give 25000 of a.
    EXPECT_EQ(Wsk_tree::find_ancestor(a.delta(n), b.delta(n / 2)), a.delta(n / 2));
    std::vector<Wsk_delta *> list;
    ASSERT_FALSE(sfs[0]->mklist(&list));
    EXPECT_EQ(list.front(), a.delta(n));
}
