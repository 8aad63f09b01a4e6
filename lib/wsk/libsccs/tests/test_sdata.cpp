// The data delta: creation and renumbering, attribute values, conflict records, name history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sdata.h"
#include "wsk_sfile.h"

namespace {

// Version 1.(i+1) has text i. The last one replaces the first line, so the body holds a deletion
// as well as insertions when serials are moved.
const std::vector<std::string> texts = {"a\n", "a\nb\n", "a\nb\nc\n", "x\nb\nc\n"};

class SdataTest : public testing::Test {
protected:
    std::string make() { return fx::cssc_history(tmp.dir, "d.c", texts); }
    std::string get(const std::string &sid)
    {
        // With -k keywords are left unexpanded, so the output can be compared with the stored text
        // as it stands.
        auto r = fx::sccs(tmp.dir, "get", {"-s", "-p", "-k", "-r" + sid, "s.d.c"});
        EXPECT_EQ(r.status, 0) << sid << ": " << r.err;
        return r.out;
    }
    // A hand-made s-file: root 1.1 at DATE with the text "a", fixed checksum.
    std::string crafted(const std::string &date)
    {
        // Writing the file by hand lets a test choose the root's date, which the commands would
        // take from the clock. The checksum starts as zeros and admin -z below fills it in.
        std::string path = tmp / "s.h.c";
        fx::write_file(path, fx::ctl("^Ah00000\n^As 00001/00000/00000\n^Ad D 1.1 " + date +
                                     " ann 1 0\n^Ac first\n^Ae\n^Au\n^AU\n^At\n^AT\n^AI 1\na\n^AE 1\n"));
        auto r = fx::sccs(tmp.dir, "admin", {"-z", "s.h.c"});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }
    fx::Scratch tmp;
};

}  // namespace

// The data delta takes serial 2, right above the root, so the old serials 1, 2, 3, 4 become 1, 3,
// 4, 5. SIDs stay as they were, which leaves two deltas called 1.2: the removed data delta and the
// real one.
TEST_F(SdataTest, FirstConflictCreatesDataDeltaAndRenumbers)
{
    std::string path = make();
    {
        Wsk_conflict c(path.c_str());
        // The arguments run force, child, parent, ancestor, workspace, whereas the stored record
        // puts the workspace right after the force word.
        c.set("noforce", "1.3.1", "1", "1.3", "/ws/p");
        Wsk_errp e = c.write();
        ASSERT_FALSE(e) << e->message();
        Wsk_sfile *sf = c.sfile();
        ASSERT_TRUE(sf->data_delta_inserted);
        Wsk_delta *d = sf->data_delta;
        ASSERT_TRUE(d);
        EXPECT_EQ(d->serial, 2);
        EXPECT_EQ(d->pred_serial, 1);
        EXPECT_EQ(d->sid, "1.2");
        EXPECT_TRUE(d->removed);
        EXPECT_EQ(d->user, "Keystow");
        EXPECT_EQ(d->stats, "00000/00000/00000\n");
        // The deltas above the root moved up by one; the one on the root keeps predecessor 1.
        Wsk_delta_tree &t = *sf->delta_tree;
        EXPECT_EQ(t.find_delta("1.2")->serial, 3);  // last in walk order: the real 1.2
        // delta() is indexed by the serial read from the file, not by the moved one: index 2 gives
        // the delta that now has serial 3.
        EXPECT_EQ(t.delta(2)->serial, 3);
        EXPECT_EQ(t.delta(2)->pred_serial, 1);
        EXPECT_EQ(t.delta(3)->serial, 4);
        EXPECT_EQ(t.delta(3)->pred_serial, 3);
        EXPECT_EQ(t.delta(4)->serial, 5);
        EXPECT_EQ(t.delta(4)->pred_serial, 4);
        // Until this call the record and the new serials exist only in memory.
        e = sf->write();
        ASSERT_FALSE(e) << e->message();
    }
    std::string after = fx::read_file(path);
    EXPECT_NE(after.find(fx::ctl("^Ad R 1.2 ")), std::string::npos);
    EXPECT_NE(after.find(fx::ctl("^Ac Conflict from ws : noforce /ws/p 1.3.1 1 1.3\n")), std::string::npos);
    // The top serial moved from 4 to 5 in the body too. Serial 2 must not insert any lines,
    // because the data delta carries comments and no text.
    EXPECT_NE(after.find(fx::ctl("^AI 5\n")), std::string::npos);
    EXPECT_EQ(after.find(fx::ctl("^AI 2\n")), std::string::npos);
    auto v = fx::sccs(tmp.dir, "val", {"s.d.c"});
    EXPECT_EQ(v.status, 0) << v.err;
    // The same SIDs must still give the same texts, although the serials behind them have moved.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(get("1." + std::to_string(i + 1)), texts[i]);

    // Read back from the file.
    Wsk_conflict again(path.c_str());
    ASSERT_FALSE(again.get());
    EXPECT_TRUE(again.in_conflict());
    EXPECT_EQ(again.force, "noforce");
    EXPECT_EQ(again.workspace, "/ws/p");
    EXPECT_EQ(again.child, "1.3.1");
    EXPECT_EQ(again.parent, "1");
    EXPECT_EQ(again.ancestor, "1.3");
    ASSERT_FALSE(again.clear());
    // A fresh reader of the path, with no sfile write in between, shows that clear saves the file
    // itself. It removes the record but leaves the data delta in place for later values.
    Wsk_conflict cleared(path.c_str());
    EXPECT_FALSE(cleared.in_conflict());
    EXPECT_TRUE(cleared.sfile()->data_delta);
}

TEST_F(SdataTest, ReadingNeverCreates)
{
    std::string path = make();
    std::string before = fx::read_file(path);
    Wsk_sdata s(path.c_str());
    std::vector<std::string> v;
    // A file without a data delta is no error for a reader; the list just comes back empty.
    ASSERT_FALSE(s.get_values("Conflict from ws", v));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(s.sdata);
    EXPECT_FALSE(s.sfile()->data_delta_inserted);
    Wsk_conflict c(path.c_str());
    EXPECT_FALSE(c.in_conflict());
    EXPECT_FALSE(c.sfile()->data_delta);
    // Storing nothing makes none either.
    ASSERT_FALSE(c.replace_values("Conflict from ws", {}));
    EXPECT_FALSE(c.sfile()->data_delta);
    EXPECT_EQ(fx::read_file(path), before);
    // A null attribute name is an error with its own code for reading and for replacing, whether
    // or not a data delta exists.
    Wsk_errp e = s.get_values(nullptr, v);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SDATA_GET_NULL);
    e = s.replace_values(nullptr, v);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SDATA_REPLACE_NULL);
}

TEST_F(SdataTest, ValuesAndLineLimit)
{
    std::string path = make();
    Wsk_sdata s(path.c_str());
    const std::string big(2000, 'v');
    ASSERT_FALSE(s.replace_values("A", {"one\n", "two"}));
    ASSERT_FALSE(s.replace_values("B", {big}));
    // Replacing drops both earlier values of A and adds the new one at the end, so B comes first
    // in the list below.
    ASSERT_FALSE(s.replace_values("A", {"three"}));
    std::vector<std::string> all;
    ASSERT_FALSE(s.get_entire_list(all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].size(), 1024u);
    // A stored line is at most 1024 bytes, newline included: "B : " takes 4, the newline 1, and
    // 1019 of the 2000 characters are left.
    EXPECT_EQ(all[0], "B : " + big.substr(0, 1019) + "\n");
    EXPECT_EQ(all[1], "A : three\n");
    // Each value must fit on one comment line of the s-file, so a newline inside it becomes a
    // blank, and a final newline is added where there is none.
    ASSERT_FALSE(s.replace_values("A", {"x\ny"}));
    std::vector<std::string> a;
    ASSERT_FALSE(s.get_values("A", a));
    EXPECT_EQ(a, std::vector<std::string>{"x y\n"});
    ASSERT_FALSE(s.sfile()->write());
    auto v = fx::sccs(tmp.dir, "val", {"s.d.c"});
    EXPECT_EQ(v.status, 0) << v.err;
}

// One stored conflict value and what reading it must give. With a nonzero code the read must fail
// and the string fields are not looked at.
struct ConflictCase {
    const char *value;
    int code;  // 0: reads
    const char *force, *ws, *child, *parent, *ancestor;
};

class ConflictForms : public SdataTest, public testing::WithParamInterface<ConflictCase> {};

TEST_P(ConflictForms, Reads)
{
    const ConflictCase &c = GetParam();
    std::string path = make();
    {
        Wsk_sdata s(path.c_str());
        // The value is stored through the plain attribute interface, so forms that Wsk_conflict
        // itself might not write, even incomplete ones, reach its reader.
        ASSERT_FALSE(s.replace_values("Conflict from ws", {c.value}));
        ASSERT_FALSE(s.sfile()->write());
    }
    Wsk_conflict r(path.c_str());
    Wsk_errp e = r.get();
    if (c.code) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), c.code);
        // The message must name the s-file at fault.
        EXPECT_NE(std::string(e->message()).find(path), std::string::npos);
        return;
    }
    ASSERT_FALSE(e) << e->message();
    EXPECT_EQ(r.force, c.force);
    EXPECT_EQ(r.workspace, c.ws);
    EXPECT_EQ(r.child, c.child);
    EXPECT_EQ(r.parent, c.parent);
    EXPECT_EQ(r.ancestor, c.ancestor);
}

// Workspace, child and parent are required. A missing force word reads as "noforce" and a missing
// ancestor as empty, so "/ws c p" is complete while "ws child" is not. Inside quotes, a backslash
// protects a quote or another backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, ConflictForms,
    testing::Values(ConflictCase{"force /ws c p a", 0, "force", "/ws", "c", "p", "a"},
                    ConflictCase{"noforce /ws c p", 0, "noforce", "/ws", "c", "p", ""},
                    ConflictCase{"/ws c p a", 0, "noforce", "/ws", "c", "p", "a"},
                    ConflictCase{"/ws c p", 0, "noforce", "/ws", "c", "p", ""},
                    ConflictCase{"noforce ws child", WSK_E_MELD_CONFLICT_INCOMPLETE, "", "", "", "", ""},
                    ConflictCase{"ws child", WSK_E_MELD_CONFLICT_INCOMPLETE, "", "", "", "", ""},
                    // Quoted workspaces.
                    ConflictCase{"noforce \"/x/a b 1.1\" 1.2 1", 0, "noforce", "/x/a b 1.1", "1.2", "1", ""},
                    ConflictCase{"force \"/x/q\\\"\\\\ z\" 1.2 1 1.1", 0, "force", "/x/q\"\\ z", "1.2", "1", "1.1"},
                    ConflictCase{"noforce \"/x/a b\" 1.2", WSK_E_MELD_CONFLICT_INCOMPLETE, "", "", "", "", ""}));

// Records written before workspaces were quoted: a path with blanks is everything between the
// force word and the SIDs at the end, when that is a directory.
TEST_F(SdataTest, UnquotedWorkspacesWithBlanks)
{
    const std::string top = tmp / "top";
    // The names "a 2" and "2" are there because their last word could itself be a SID, which makes
    // the end of the path ambiguous.
    for (const char *dir : {"a b", "a  b\tc", "a 2", "2"})
        std::filesystem::create_directories(top + "/" + dir);
    struct Case {
        std::string value, ws, child, parent, ancestor;
    };
    // In "top/a 2 1.1.1 1" the last three words could all be SIDs, but that leaves "top/a", which
    // is no directory; taking two SIDs leaves "top/a 2", which is. Where no reading names a
    // directory, the words are taken in order and one beyond the ancestor is ignored: "top/x y 1.2
    // 1 1.1" gives child "y", parent "1.2" and ancestor "1".
    const Case cases[] = {
        {"noforce " + top + "/a b 1.1.1 1 1.1", top + "/a b", "1.1.1", "1", "1.1"},
        {"noforce " + top + "/a  b\tc 1.2 1", top + "/a  b\tc", "1.2", "1", ""},
        {"force " + top + "/a 2 1.1.1 1 1.1", top + "/a 2", "1.1.1", "1", "1.1"},
        {top + "/a b 1.1.1 1 1.1", top + "/a b", "1.1.1", "1", "1.1"},
        {"noforce " + top + "/a 2 1.1.1 1", top + "/a 2", "1.1.1", "1", ""},
        // One word whose SIDs fit stays one word.
        {"noforce " + top + "/2 1.1 1", top + "/2", "1.1", "1", ""},
        {"noforce " + top + "/2 1.1 1 1.1", top + "/2", "1.1", "1", "1.1"},
        // No directory of that name: the words as they stand.
        {"noforce " + top + "/x y 1.2 1 1.1", top + "/x", "y", "1.2", "1"},
        {"noforce " + top + " 1.2;touch x 1 1.1", top, "1.2;touch", "x", "1"},
    };
    const std::string path = make();
    const std::string plain = fx::read_file(path);
    for (const Case &c : cases) {
        // Each case starts again from the history without a data delta, so no record of an earlier
        // case can be read by mistake.
        fx::write_file(path, plain);
        {
            Wsk_sdata s(path.c_str());
            ASSERT_FALSE(s.replace_values("Conflict from ws", {c.value}));
            ASSERT_FALSE(s.sfile()->write());
        }
        Wsk_conflict r(path.c_str());
        ASSERT_FALSE(r.get()) << c.value;
        EXPECT_EQ(r.workspace, c.ws) << c.value;
        EXPECT_EQ(r.child, c.child) << c.value;
        EXPECT_EQ(r.parent, c.parent) << c.value;
        EXPECT_EQ(r.ancestor, c.ancestor) << c.value;
    }
}

// A workspace of any name comes back from the record it is written into.
TEST_F(SdataTest, ConflictWorkspaceNamesRoundTrip)
{
    // Blanks, tabs, quotes, backslashes and shell characters, a blank at the end, a quote at the
    // start only, and a name that looks like a SID: each could be split or cut wrongly when the
    // record is read.
    const char *names[] = {"/ws/p", "/ws/a b", "/ws/a b 1.1", "/ws/a;b", "/ws/a|b&c`d`$(e)", "/ws/t\tab",
                           "/ws/\"q\"", "\"lead", "/ws/back\\slash", "/ws/end ", "2"};
    const std::string path = make();
    const std::string plain = fx::read_file(path);
    // An empty ancestor makes the record one word shorter, so the reader cannot rely on a fixed
    // number of words after the workspace.
    for (const char *ancestor : {"1.1", ""})
        for (const char *ws : names) {
            fx::write_file(path, plain);
            {
                Wsk_conflict c(path.c_str());
                c.set("noforce", "1.2.1", "1.3", ancestor, ws);
                ASSERT_FALSE(c.write());
                ASSERT_FALSE(c.sfile()->write());
            }
            Wsk_conflict r(path.c_str());
            ASSERT_FALSE(r.get()) << ws;
            EXPECT_TRUE(r.in_conflict());
            EXPECT_EQ(r.workspace, ws);
            EXPECT_EQ(r.child, "1.2.1");
            EXPECT_EQ(r.parent, "1.3");
            EXPECT_EQ(r.ancestor, ancestor);
            EXPECT_EQ(fx::sccs(tmp.dir, "val", {"s.d.c"}).status, 0) << ws;
        }
    // A plain name is written as before, without quotes.
    fx::write_file(path, plain);
    Wsk_conflict c(path.c_str());
    c.set("noforce", "1.2.1", "1.3", "1.1", "/ws/p");
    ASSERT_FALSE(c.write());
    ASSERT_FALSE(c.sfile()->write());
    EXPECT_NE(fx::read_file(path).find(fx::ctl("^Ac Conflict from ws : noforce /ws/p 1.2.1 1.3 1.1\n")),
              std::string::npos);
}

TEST_F(SdataTest, ConflictWriteNeedsFields)
{
    std::string path = make();
    Wsk_conflict c(path.c_str());
    // Null parent and ancestor are taken by set without complaint; the error comes from write.
    c.set("noforce", "1.3.1", nullptr, nullptr, "/ws");
    Wsk_errp e = c.write();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_MELD_CONFLICT_NULL_DELTA);
}

// The data delta is dated one second after the root, in GMT whatever TZ says.
TEST_F(SdataTest, DateIsRootPlusOneSecondInGmt)
{
    const char *old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether TZ was set.
    std::string saved = old ? old : "";
    // This zone is 14 hours ahead of GMT, so a conversion through local time would show up as a
    // wrong hour or day.
    setenv("TZ", "Pacific/Kiritimati", 1);
    // The extra second has to carry across a century of two-digit years and into a leap day. Year
    // 69 means 1969, so that date is a negative time, which must not be taken for a failure.
    const std::pair<const char *, const char *> cases[] = {
        {"98/12/16 10:20:30", "98/12/16 10:20:31"},
        {"99/12/31 23:59:59", "00/01/01 00:00:00"},
        {"24/02/28 23:59:59", "24/02/29 00:00:00"},
        {"69/01/01 00:00:00", "69/01/01 00:00:01"},
    };
    for (const auto &c : cases) {
        std::string path = crafted(c.first);
        Wsk_sdata s(path.c_str());
        ASSERT_FALSE(s.replace_values("A", {"v"}));
        ASSERT_TRUE(s.sdata);
        EXPECT_EQ(s.sdata->datetime, c.second) << c.first;
        EXPECT_EQ(s.sdata->pred_serial, 1);
    }
    // An unset TZ is restored by unsetting it, since an empty value means something else to the
    // time functions.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
}

TEST_F(SdataTest, FakeRootDate)
{
    std::string path = make();
    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    sf.delta_tree->add_fake();
    ++sf.delta_tree->node_count;
    // Built on the open sfile rather than a path, so the data delta goes into the very tree that
    // holds the fake root.
    Wsk_sdata s(&sf);
    ASSERT_FALSE(s.replace_values("A", {"v"}));
    ASSERT_TRUE(s.sdata);
    // The fake root is dated 70/01/01 00:00:00, and one second is added as for a real root.
    EXPECT_EQ(s.sdata->datetime, "70/01/01 00:00:01");
    EXPECT_EQ(s.sdata->parent, sf.delta_tree->delta(0));
    // Old root: 1 -> 2 (fake) -> 3 (data delta), predecessor the fake.
    EXPECT_EQ(sf.delta_tree->delta(1)->serial, 3);
    EXPECT_EQ(sf.delta_tree->delta(1)->pred_serial, 1);
    EXPECT_EQ(sf.delta_tree->delta(2)->serial, 4);
    EXPECT_EQ(sf.delta_tree->delta(2)->pred_serial, 3);
    // No room for a second one.
    Wsk_sdata other(&sf);
    other.create = true;
    // Clearing the pointer makes the sfile look as if it had no data delta, while the tree still
    // holds the one inserted above. With create set, the check then tries to insert another and
    // must report an error.
    sf.data_delta = nullptr;
    Wsk_errp e = other.check_for_sdata();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SDATA_NO_ROOM);
}

// History lines read "serial predecessor name", newest first. When code is nonzero the build must
// fail and the fields after it are not looked at.
struct HistoryCase {
    std::vector<std::string> lines;
    const char *current;
    int code;
    std::vector<std::string> chain;  // names from the root along first children
    int leaf_serial;
    bool changed;
};

class NameHistory : public testing::TestWithParam<HistoryCase> {};

TEST_P(NameHistory, Builds)
{
    const HistoryCase &c = GetParam();
    Wsk_name_tree t;
    Wsk_errp e = t.build_name_tree("s.x", c.lines, c.current, false);
    if (c.code) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), c.code);
        return;
    }
    ASSERT_FALSE(e) << e->message();
    std::vector<std::string> chain;
    // Only first children are followed, so a sibling branch does not appear in the chain.
    for (Wsk_tree_node *n = t.root; n; n = n->first_child)
        chain.push_back(static_cast<Wsk_name_node *>(n)->name);
    EXPECT_EQ(chain, c.chain);
    EXPECT_EQ(t.leaf->serial, c.leaf_serial);
    EXPECT_EQ(t.changed, c.changed);
    EXPECT_EQ(t.leaf_node()->name, c.current);
}

// A current name that is not in the history is added on top: "d.c" after serial 3 gets serial 4
// and sets changed, and an empty history starts at 1. With "3 1 c.c" and "2 1 b.c" both under the
// root, "b.c" is found as the leaf and nothing changes. Serials must strictly fall from line to
// line, so 2 then 3, or 2 twice, is an order error. Unreadable lines, a predecessor that does not
// exist and a missing root line are bad history.
INSTANTIATE_TEST_SUITE_P(
    Table, NameHistory,
    testing::Values(
        HistoryCase{{"3 2 c.c\n", "2 1 b.c\n", "1 0 a.c\n"}, "d.c", 0, {"a.c", "b.c", "c.c", "d.c"}, 4, true},
        HistoryCase{{"3 2 c.c\n", "2 1 b.c\n", "1 0 a.c\n"}, "c.c", 0, {"a.c", "b.c", "c.c"}, 3, false},
        HistoryCase{{}, "a.c", 0, {"a.c"}, 1, true},
        HistoryCase{{"3 1 c.c\n", "2 1 b.c\n", "1 0 a.c\n"}, "b.c", 0, {"a.c", "b.c"}, 2, false},
        HistoryCase{{"2 1 b.c\n", "3 2 c.c\n", "1 0 a.c\n"}, "c.c", WSK_E_NAME_HISTORY_ORDER, {}, 0, false},
        HistoryCase{{"2 1 b.c\n", "2 1 b.c\n", "1 0 a.c\n"}, "b.c", WSK_E_NAME_HISTORY_ORDER, {}, 0, false},
        HistoryCase{{"garbage\n"}, "a.c", WSK_E_BAD_NAME_HISTORY, {}, 0, false},
        HistoryCase{{"2 5 b.c\n", "1 0 a.c\n"}, "a.c", WSK_E_BAD_NAME_HISTORY, {}, 0, false},
        HistoryCase{{"2 1 b.c\n"}, "b.c", WSK_E_BAD_NAME_HISTORY, {}, 0, false}));

TEST_F(SdataTest, NameHistoryRoundTrip)
{
    std::string path = make();
    {
        Wsk_sfile sf(path.c_str());
        ASSERT_FALSE(sf.buildtree(false, false));
        ASSERT_FALSE(sf.build_name_tree("a.c", false));
        Wsk_name_history h(&sf);
        // The history is stored in the s-file by this call alone; the next block opens the path
        // anew and builds on it.
        ASSERT_FALSE(h.write_from_tree(*sf.name_tree));
    }
    {
        Wsk_sfile sf(path.c_str());
        ASSERT_FALSE(sf.buildtree(false, false));
        ASSERT_FALSE(sf.build_name_tree("b.c", false));
        auto &t = static_cast<Wsk_name_tree &>(*sf.name_tree);
        // The stored history ends in "a.c", so the name "b.c" adds a second node.
        EXPECT_TRUE(t.changed);
        Wsk_name_history h(&sf);
        ASSERT_FALSE(h.write_from_tree(t));
    }
    Wsk_name_history h(path.c_str());
    std::vector<std::string> lines;
    ASSERT_FALSE(h.get_name_history(lines));
    // The newest name comes first, the same order that build_name_tree requires of its input.
    EXPECT_EQ(lines, (std::vector<std::string>{"2 1 b.c\n", "1 0 a.c\n"}));
    auto v = fx::sccs(tmp.dir, "val", {"s.d.c"});
    EXPECT_EQ(v.status, 0) << v.err;
    // Storing names must leave the text of every version as it was.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(get("1." + std::to_string(i + 1)), texts[i]);
}
