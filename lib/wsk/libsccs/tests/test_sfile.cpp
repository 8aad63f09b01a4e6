/*
 * Checks the reading of SCCS history files (s-files) into a tree of deltas, and the helpers around
 * it: dates, SIDs, file names, the checksum test and the p-file. Input is either written by hand
 * in ^A notation, often from entry() and tail, or made by running the SCCS commands in a scratch
 * directory. put() stores a text, build() runs the full reader on it, and the test then looks at
 * the error or at the tree held by the returned Built. The second reader, build_tree_of_roots,
 * gets similar files, and on a CSSC history its result is held against the full reader's.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "sccs_fixture.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

const std::string one_delta = "^Ah00000\n"
                              "^As 00001/00000/00000\n"
                              "^Ad D 1.1 98/12/16 10:20:30 ann 1 0\n"
                              "^Ac first\n"
                              "^Ae\n"
                              "^Au\n"
                              "^AU\n"
                              "^At\n"
                              "^AT\n"
                              "^AI 1\n"
                              "hello\n"
                              "^AE 1\n";

// Builds one four-line table entry. entry(2, 1, "1.2") gives a ^Ad line ending in "ann 2 1" and
// the comment c2, so the comment shows which entry a node came from. The full reader wants falling
// serials, so callers join entries newest first. Entries that keep the default date have equal
// times.
std::string entry(int serial, int pred, const char *sid = "1.1", const char *type = "D",
                  const char *date = "98/12/16 10:20:30")
{
    return "^As 00001/00000/00000\n^Ad " + std::string(type) + " " + sid + " " + date + " ann " +
           std::to_string(serial) + " " + std::to_string(pred) + "\n^Ac c" +
           std::to_string(serial) + "\n^Ae\n";
}

// Begins with ^Au, which closes the delta table, so a text of entries without this tail ends
// inside the table.
const std::string tail = "^Au\n^AU\n^At\n^AT\n^AI 1\nhello\n^AE 1\n";

// Keeps the Wsk_sfile alive next to its error, since the tests go on to use trees and deltas
// reached through sf.
struct Built {
    std::unique_ptr<Wsk_sfile> sf;
    Wsk_errp err;
};

// A null err means that the tree was built. The error is handed back rather than asserted here,
// because many tests expect a failure. With read_p the p-file beside the s-file is read too.
Built build(const std::string &path, bool read_p = false)
{
    Built b;
    b.sf = std::make_unique<Wsk_sfile>(path.c_str());
    b.err = b.sf->buildtree(false, read_p);
    return b;
}

class SfileTest : public testing::Test {
protected:
    // Returns the full path for build(). A test that calls this in a loop with the default name
    // replaces the same s.f each time, and a p-file for it has to be called p.f.
    std::string put(const std::string &text, const std::string &name = "s.f")
    {
        fx::write_file(tmp / name, fx::ctl(text));
        return tmp / name;
    }
    // gtest makes a new fixture object for each test, so files written by one test are not shared
    // through this member with the next.
    fx::Scratch tmp;
};

}  // namespace

TEST_F(SfileTest, OneDeltaFileIsOneNodeTree)
{
    Built b = build(put(one_delta));
    ASSERT_FALSE(b.err) << b.err->message();
    Wsk_delta_tree &t = *b.sf->delta_tree;
    EXPECT_EQ(t.node_count, 1);
    EXPECT_EQ(t.first_serial, 1);
    Wsk_delta *d = t.root_delta();
    ASSERT_TRUE(d);
    EXPECT_EQ(t.leaf, d);
    EXPECT_EQ(d->sid, "1.1");
    // The stats text keeps its line end, as the comments do, while the date-time and the user come
    // without one.
    EXPECT_EQ(d->stats, "00001/00000/00000\n");
    EXPECT_EQ(d->datetime, "98/12/16 10:20:30");
    EXPECT_EQ(d->user, "ann");
    ASSERT_EQ(d->comments.size(), 1u);
    EXPECT_EQ(d->comments[0], "first\n");
    EXPECT_TRUE(d->on_default_line);
    // The file has no ^Af d line, yet the default SID is set: it comes out as 1, and delta 1.1
    // lies on that line.
    EXPECT_EQ(b.sf->default_sid, "1");
    EXPECT_EQ(b.sf->table_end_line, 6);
    EXPECT_FALSE(b.sf->data_delta);
}

TEST_F(SfileTest, CsscFileOfOneDelta)
{
    std::string path = fx::cssc_history(tmp.dir, "a.c", {"one\n"});
    Built b = build(path);
    ASSERT_FALSE(b.err) << b.err->message();
    EXPECT_EQ(b.sf->delta_tree->node_count, 1);
    EXPECT_EQ(b.sf->delta_tree->root, b.sf->delta_tree->leaf);
    EXPECT_EQ(b.sf->delta_tree->leaf_delta()->sid, "1.1");
}

// CSSC stamps deltas made in one second with the same date-time: the parsed times are made
// one second apart, the texts stay.
TEST_F(SfileTest, EqualTimesBecomeIncreasing)
{
    std::string path = put("^Ah00000\n" + entry(3, 2, "1.3") + entry(2, 1, "1.2") + entry(1, 0) + tail);
    Built b = build(path);
    ASSERT_FALSE(b.err) << b.err->message();
    auto &t = *b.sf->delta_tree;
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(t.delta(s)->datetime, "98/12/16 10:20:30");
    // The oldest delta keeps its parsed second and the later ones move up: 30 stays, the next 30
    // becomes 31, the third becomes 32.
    EXPECT_EQ(t.delta(1)->time.tm_sec, 30);
    EXPECT_EQ(t.delta(2)->time.tm_sec, 31);
    EXPECT_EQ(t.delta(3)->time.tm_sec, 32);
    // cmptm is positive when its second argument is the later one, the reverse of the strcmp
    // habit.
    EXPECT_GT(cmptm(t.delta(1), t.delta(2)), 0);
    EXPECT_EQ(t.leaf_delta()->sid, "1.3");
}

TEST(ParseDate, CenturyAndFields)
{
    std::tm tm;
    parse_date_to_tm("69/01/02 03:04:05", &tm);
    // tm_year counts from 1900. Two-digit years up to 69 belong to the 2000s, so 69 is 2069 and
    // gives 169, while 70 below is 1970 and gives 70.
    EXPECT_EQ(tm.tm_year, 169);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_hour, 3);
    EXPECT_EQ(tm.tm_min, 4);
    EXPECT_EQ(tm.tm_sec, 5);
    parse_date_to_tm("70/12/31 23:59:58", &tm);
    EXPECT_EQ(tm.tm_year, 70);
    EXPECT_EQ(tm.tm_mon, 11);
}

TEST(ParseDate, DamagedFieldsStayInTheirPlaces)
{
    std::tm tm;
    // Fields are taken from fixed columns, two characters each at offsets 0, 3, 6, 9, 12 and 15,
    // whatever stands between them. Here those pairs are "21", "74", "36", "8/", "99" and "99"; a
    // pair stops counting at its first non-digit, and values out of range are passed on unchanged.
    parse_date_to_tm("2147483648/99999999999 -2147483648:x", &tm);
    EXPECT_EQ(tm.tm_year, 121);  // "21", taken as 2021
    EXPECT_EQ(tm.tm_mon, 73);    // "74" less one
    EXPECT_EQ(tm.tm_mday, 36);
    EXPECT_EQ(tm.tm_hour, 8);    // "8/"
    EXPECT_EQ(tm.tm_min, 99);
    EXPECT_EQ(tm.tm_sec, 99);
    // Empty text reads as zero in the fields: year 00 is 2000, hence 100, and month 0 less one is
    // -1.
    parse_date_to_tm("", &tm);
    EXPECT_EQ(tm.tm_year, 100);
    EXPECT_EQ(tm.tm_mon, -1);
}

TEST(ParseDate, TimesOfAnyFieldsCompareWithoutOverflow)
{
    Wsk_delta a, b;
    // The gap between these two values does not fit in an int, so a comparison made by subtracting
    // them would overflow and could give the wrong sign.
    a.time.tm_mday = std::numeric_limits<int>::min();
    b.time.tm_mday = std::numeric_limits<int>::max();
    EXPECT_GT(cmptm(&a, &b), 0);
    EXPECT_LT(cmptm(&b, &a), 0);
    EXPECT_EQ(cmptm(&a, &a), 0);
}

TEST(Sids, SamebranchAndMkbranchsid)
{
    // The trunk counts as one branch whatever the release, so 1 and 2.5 match. Off the trunk the
    // first three numbers decide, and 1.0.0 is treated as trunk.
    EXPECT_TRUE(samebranch("1", "2.5"));
    EXPECT_TRUE(samebranch("1.2.1", "1.2.1.3"));
    EXPECT_FALSE(samebranch("1.2.1", "1.3"));
    EXPECT_FALSE(samebranch("1", "1.2.1.1"));
    EXPECT_TRUE(samebranch("1.0.0", "1.4"));
    // A SID of two or four numbers names a delta and loses its last number; one of one or three
    // numbers already names a branch and stays. A trailing dot or line end must not count as a
    // further number, so "1.3." gives 1.
    const std::pair<const char *, const char *> cuts[] = {
        {"1.5", "1"}, {"1.3.1.2", "1.3.1"}, {"1.3.", "1"}, {"1.3.1", "1.3.1"}, {"1", "1"},
        {"1.5\n", "1"}};
    for (const auto &c : cuts)
        EXPECT_EQ(mkbranchsid(std::string(c.first)), c.second) << c.first;
}

TEST_F(SfileTest, RemovedDeltaIsNeverLeaf)
{
    std::string path = fx::cssc_history(tmp.dir, "r.c", {"a\n", "a\nb\n"});
    ASSERT_EQ(fx::sccs(tmp.dir, "rmdel", {"-r1.2", "s.r.c"}).status, 0);
    Built b = build(path);
    ASSERT_FALSE(b.err) << b.err->message();
    auto &t = *b.sf->delta_tree;
    // rmdel leaves the entry in the delta table, marked as removed, so the node count stays 2 and
    // the SID can still be found. Only the choice of leaf passes over it.
    EXPECT_EQ(t.node_count, 2);
    Wsk_delta *removed = t.find_delta("1.2");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->removed);
    EXPECT_EQ(t.leaf_delta()->sid, "1.1");
    EXPECT_FALSE(removed->on_default_line);
}

// Default SID 1.2.1: the newest live delta of branch 1.2.1, else 1.2.
TEST_F(SfileTest, DefaultSidSelectsBranchLeaf)
{
    std::string path = fx::cssc_history(tmp.dir, "b.c", {"a\n", "a\nb\n", "a\nb\nc\n"});
    const std::string s = "s.b.c";
    // The b flag in the history lets get -b start a branch.
    ASSERT_EQ(fx::sccs(tmp.dir, "admin", {"-fb", s}).status, 0);
    // The order matters: the first get opens 1.2 for a new branch, and its delta becomes 1.2.1.1.
    // The second then asks for branch 1.2.1, which must exist by now, and leads to 1.2.1.2.
    const std::vector<std::string> gets[] = {{"-e", "-b", "-r1.2", s}, {"-e", "-r1.2.1", s}};
    for (const auto &args : gets) {
        auto r = fx::sccs(tmp.dir, "get", args);
        ASSERT_EQ(r.status, 0) << r.err;
        // delta takes its new text from this working file. args[1] is "-b" in the first round and
        // "-r1.2.1" in the second, so the two branch deltas differ.
        fx::write_file(tmp / "b.c", "branch " + args[1] + "\n");
        ASSERT_EQ(fx::sccs(tmp.dir, "delta", {"-ybranch", s}).status, 0);
    }
    ASSERT_EQ(fx::sccs(tmp.dir, "admin", {"-fd1.2.1", s}).status, 0);
    {
        // The enclosing block ends the life of this Wsk_sfile before rmdel changes the same
        // history.
        Built b = build(path);
        ASSERT_FALSE(b.err) << b.err->message();
        EXPECT_EQ(b.sf->default_sid, "1.2.1");
        EXPECT_EQ(b.sf->delta_tree->leaf_delta()->sid, "1.2.1.2");
        // The default line runs from the branch leaf back through the delta the branch grew from.
        // So 1.2 is on it, while 1.3, the trunk successor of 1.2, is not.
        EXPECT_TRUE(b.sf->delta_tree->find_delta("1.2")->on_default_line);
        EXPECT_FALSE(b.sf->delta_tree->find_delta("1.3")->on_default_line);
    }
    ASSERT_EQ(fx::sccs(tmp.dir, "rmdel", {"-r1.2.1.2", s}).status, 0);
    ASSERT_EQ(fx::sccs(tmp.dir, "rmdel", {"-r1.2.1.1", s}).status, 0);
    Built b = build(path);
    ASSERT_FALSE(b.err) << b.err->message();
    EXPECT_EQ(b.sf->delta_tree->leaf_delta()->sid, "1.2");
}

TEST_F(SfileTest, PfileEntriesOpenTheirDeltas)
{
    std::string path = fx::cssc_history(tmp.dir, "p.c", {"a\n", "a\nb\n"});
    ASSERT_EQ(fx::sccs(tmp.dir, "get", {"-e", "s.p.c"}).status, 0);
    Built b = build(path, true);
    ASSERT_FALSE(b.err) << b.err->message();
    ASSERT_EQ(b.sf->pfile_entries.size(), 1u);
    const Wsk_pfile &e = b.sf->pfile_entries[0];
    EXPECT_EQ(e.old_sid, "1.2");
    EXPECT_EQ(e.new_sid, "1.3");
    // The entry points at the tree's own node, so marking it open shows in the tree as well.
    EXPECT_EQ(e.delta, b.sf->delta_tree->find_delta("1.2"));
    EXPECT_TRUE(e.delta->open_for_edit);
    EXPECT_FALSE(b.sf->delta_tree->find_delta("1.1")->open_for_edit);
    EXPECT_TRUE(b.sf->local_changes);
    EXPECT_EQ(b.sf->pfile_path, tmp / "p.p.c");

    // The p-file is still on disk here; without read_p neither the entries nor the open marks are
    // filled in.
    Built unread = build(path, false);
    EXPECT_TRUE(unread.sf->pfile_entries.empty());
    EXPECT_FALSE(unread.sf->delta_tree->find_delta("1.2")->open_for_edit);
}

// One refused text, in ^A notation. message is a part of the expected text, looked for with
// strstr, and name only labels a failed check.
struct BadCase {
    const char *name;
    std::string text;
    int code;
    const char *message;
};

TEST_F(SfileTest, MalformedFilesAreRefused)
{
    // One character more than the 19 that the reader allows in a SID.
    const std::string long_sid(20, '1');
    const BadCase cases[] = {
        {"no ^A", "hello\n" + tail, WSK_E_NOT_AN_SFILE,
         "is probably not an s-file\non line 1 expected ^A, but got 'h' (0x68)"},
        {"serials 3 2 2", "^Ah00000\n" + entry(3, 2) + entry(2, 1) + entry(2, 1) + entry(1, 0) + tail,
         WSK_E_SERIAL_ORDER, "Delta serial number 2 out of order in file"},
        {"end before ^Au", "^Ah00000\n" + entry(1, 0), WSK_E_INCOMPLETE_SFILE, "has incomplete delta table"},
        {"end in comments", "^Ah00000\n^As 1/0/0\n^Ad D 1.1 98/12/16 10:20:30 ann 1 0\n^Ac x\n", WSK_E_INCOMPLETE_SFILE,
         "has incomplete delta table"},
        {"no deltas", "^Ah00000\n" + tail, WSK_E_NO_DELTAS, "has no deltas"},
        {"unknown letter", "^Ah00000\n" + entry(1, 0) + "^Aq\n" + tail, WSK_E_BAD_CONTROL_CHAR,
         "Unknown SCCS control character (q) in file\n"},
        {"include outside", "^Ah00000\n^As 1/0/0\n^Ad D 1.1 98/12/16 10:20:30 ann 1 0\n^Ai 5\n^Ae\n" + tail,
         WSK_E_NOT_AN_SFILE, "Serial number 5 at line 4 of file"},
        {"exclude zero", "^Ah00000\n^As 1/0/0\n^Ad D 1.1 98/12/16 10:20:30 ann 1 0\n^Ax 0\n^Ae\n" + tail,
         WSK_E_NOT_AN_SFILE, "Serial number 0 at line 4"},
        {"predecessor not lower", "^Ah00000\n" + entry(2, 2) + entry(1, 0) + tail, WSK_E_NOT_AN_SFILE,
         "Serial number 2 at line 3"},
        {"huge serial", "^Ah00000\n" + entry(999999999, 0) + tail, WSK_E_NOT_AN_SFILE,
         "Serial number 999999999 at line 3"},
        {"missing predecessor", "^Ah00000\n" + entry(3, 2) + entry(1, 0) + tail, WSK_E_NOT_AN_SFILE,
         "has no predecessor 2"},
        {"long SID", "^Ah00000\n" + entry(1, 0, long_sid.c_str()) + tail, WSK_E_NOT_AN_SFILE,
         "SID at line 3 of file"},
        {"short entry", "^Ah00000\n^As x\n^Ad D 1.1 98/12/16\n^Ae\n" + tail, WSK_E_NOT_AN_SFILE,
         "Malformed delta entry at line 3"},
        {"long default SID", "^Ah00000\n" + entry(1, 0) + "^Au\n^AU\n^Af d " + long_sid + "\n^At\n^AT\n",
         WSK_E_NOT_AN_SFILE, "longer than 19 characters"},
    };
    for (const auto &c : cases) {
        std::string path = put(c.text);
        Built b = build(path);
        ASSERT_TRUE(b.err) << c.name;
        EXPECT_EQ(b.err->code(), c.code) << c.name;
        EXPECT_NE(std::strstr(b.err->message(), c.message), nullptr) << c.name << ": " << b.err->message();
        // Besides the wording of the case, the message has to name the file that was refused.
        EXPECT_NE(std::strstr(b.err->message(), path.c_str()), nullptr) << c.name;
    }
}

// Include and exclude lists name lower serials, which the table holds further down.
TEST_F(SfileTest, IncludeListsNameLowerSerials)
{
    // Entry 3 is left without its ^Ae so that the tests below can add list lines before closing
    // it. Its predecessor is 1, so leaving out entry 2 later breaks only the include list.
    const std::string head = "^Ah00000\n^As 00001/00000/00000\n^Ad D 1.3 98/12/16 10:20:32 ann 3 1\n";
    // When ^Ai 2 and ^Ax 1 are read, entries 2 and 1 are still to come, yet the finished lists
    // must point at the very nodes of the tree.
    Built b = build(put(head + "^Ai 2\n^Ax 1\n^Ae\n" + entry(2, 1, "1.2") + entry(1, 0) + tail));
    ASSERT_FALSE(b.err) << b.err->message();
    Wsk_delta_tree &t = *b.sf->delta_tree;
    ASSERT_EQ(t.delta(3)->include.size(), 1u);
    EXPECT_EQ(t.delta(3)->include[0], t.delta(2));
    ASSERT_EQ(t.delta(3)->exclude.size(), 1u);
    EXPECT_EQ(t.delta(3)->exclude[0], t.delta(1));

    std::string path = put(head + "^Ai 2\n^Ae\n" + entry(1, 0) + tail, "s.g");
    // This assignment destroys the Wsk_sfile that t was taken from, so t must not be used from
    // here on.
    b = build(path);
    ASSERT_TRUE(b.err);
    EXPECT_EQ(b.err->code(), WSK_E_NOT_AN_SFILE);
    EXPECT_NE(std::strstr(b.err->message(), "Serial number 2 at line"), nullptr) << b.err->message();
}

// A missing s-file, and a FIFO in its place (read at once, never waited on), by both readers.
TEST_F(SfileTest, MissingFileOrFifoIs1001)
{
    // A plain open for reading on a FIFO without a writer blocks, so a reader that waited would
    // hang this test instead of failing it.
    ASSERT_EQ(mkfifo((tmp / "s.fifo").c_str(), 0644), 0);
    for (const char *name : {"s.none", "s.fifo"}) {
        Built b = build(tmp / name);
        ASSERT_TRUE(b.err) << name;
        EXPECT_EQ(b.err->code(), WSK_E_OPEN_READ) << name;
        std::unique_ptr<Wsk_sfile> roots;
        Wsk_errp e = build_tree_of_roots((tmp / name).c_str(), nullptr, &roots);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->code(), WSK_E_OPEN_READ) << name;
    }
}

TEST_F(SfileTest, BadPfileIsRefused)
{
    std::string path = put(one_delta);
    // The faults are, in turn: the time is missing, which leaves four words; the user name has 32
    // characters; the old SID has 20.
    const std::string words[] = {"1.1 1.2 ann 98/12/16", "1.1 1.2 " + std::string(32, 'u') + " 98/12/16 10:00:00",
                                 std::string(20, '1') + " 1.2 ann 98/12/16 10:00:00"};
    for (const auto &w : words) {
        // The p-file's name is the s-file's with s. changed to p., so this is the one belonging to
        // s.f. It is plain text and needs no fx::ctl.
        fx::write_file(tmp / "p.f", w + "\n");
        Built b = build(path, true);
        ASSERT_TRUE(b.err) << w;
        EXPECT_EQ(b.err->code(), WSK_E_BAD_DELTA_REFERENCE);
        EXPECT_NE(std::strstr(b.err->message(), (tmp / "p.f").c_str()), nullptr);
    }
    // Options after the five words are kept.
    fx::write_file(tmp / "p.f", "1.1 1.2 ann 98/12/16 10:00:00 -i1\n");
    Built b = build(path, true);
    ASSERT_FALSE(b.err);
    ASSERT_EQ(b.sf->pfile_entries.size(), 1u);
    // What follows the time is kept with its leading blank but without the line end.
    EXPECT_EQ(b.sf->pfile_entries[0].rest, " -i1");
    EXPECT_EQ(b.sf->pfile_entries[0].time, "10:00:00");
}

TEST_F(SfileTest, RootsReaderAcceptsRepeatedSerials)
{
    // Serial 2 appears twice. The full reader stops at the repeat with WSK_E_SERIAL_ORDER; the
    // roots reader has to go on and make a single node of the two entries.
    std::string text = "^Ah00000\n" + entry(3, 2, "1.3") + entry(2, 1, "1.2") + entry(2, 1, "1.2") +
                       entry(1, 0) + tail;
    std::string path = put(text);
    Built b = build(path);
    ASSERT_TRUE(b.err);
    EXPECT_EQ(b.err->code(), WSK_E_SERIAL_ORDER);

    std::unique_ptr<Wsk_sfile> roots;
    // The name is given relative to a directory here, while other tests pass a full path and a
    // null directory. The path stored in the result is the two joined.
    Wsk_errp e = build_tree_of_roots("s.f", tmp.dir.c_str(), &roots);
    ASSERT_FALSE(e) << e->message();
    ASSERT_TRUE(roots);
    EXPECT_EQ(roots->path, path);
    EXPECT_FALSE(roots->stream);
    Wsk_delta *root = roots->delta_tree->root_delta();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->serial, 1);
    EXPECT_EQ(root->datetime, "98/12/16 10:20:30");
    EXPECT_EQ(root->user, "ann");
    ASSERT_EQ(root->comments.size(), 1u);
    EXPECT_EQ(root->comments[0], "c1\n");
    // The roots reader fills in serial, date-time, user and comments but leaves the SID empty, so
    // code working on its tree can't look at sid.
    EXPECT_TRUE(root->sid.empty());
    ASSERT_TRUE(root->first_child);
    EXPECT_EQ(root->first_child->serial, 2);
    // The repeated entry must not show up as a second child with serial 2.
    EXPECT_FALSE(root->first_child->next_sibling);
    EXPECT_EQ(roots->delta_tree->delta(3)->serial, 0);  // not a root's child: not built
}

// Through the mapped reader, with a comment line longer than a reader page.
TEST_F(SfileTest, RootsReaderOfCsscFile)
{
    const std::string long_comment(3000, 'c');
    std::string path = fx::cssc_history(tmp.dir, "r.c", {"a\n", "b\n", "c\n"}, {"first", long_comment, "third"});
    Wsk_sfile full(path.c_str());
    // buildtree returns null on success, hence the ASSERT_FALSE.
    ASSERT_FALSE(full.buildtree(false, false));
    std::unique_ptr<Wsk_sfile> roots;
    Wsk_errp e = build_tree_of_roots("s.r.c", tmp.dir.c_str(), &roots);
    ASSERT_FALSE(e) << e->message();
    Wsk_delta *r = roots->delta_tree->root_delta(), *child = roots->delta_tree->delta(2);
    EXPECT_EQ(r->comments, full.delta_tree->delta(1)->comments);
    // Ids worked out from either reader's deltas must agree, though the roots reader keeps less of
    // an entry.
    EXPECT_EQ(wsk_smid_of(*r), wsk_smid_of(*full.delta_tree->delta(1)));
    EXPECT_EQ(child->comments, std::vector<std::string>{long_comment + "\n"});
    EXPECT_EQ(wsk_smid_of(*child), wsk_smid_of(*full.delta_tree->delta(2)));
    EXPECT_EQ(roots->delta_tree->delta(3)->serial, 0);
    // r and child point into the tree that roots holds, so they are not used after roots is passed
    // in again.
    e = build_tree_of_roots("s.none", tmp.dir.c_str(), &roots);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_OPEN_READ);
}

TEST_F(SfileTest, RootsReaderErrors)
{
    // In "serial up" the table goes from 1 to 2. The roots reader lets a serial repeat, as the
    // test above shows, but not rise.
    const BadCase cases[] = {
        {"no ^A", "x\n", WSK_E_NOT_AN_SFILE, "on line 1 expected ^A, but got 'x' (0x78)"},
        {"serial up", "^Ah00000\n" + entry(1, 0) + entry(2, 1) + tail, WSK_E_SERIAL_ORDER,
         "Delta serial number 2 out of order"},
        {"unknown", "^Ah00000\n^Aw\n" + tail, WSK_E_BAD_CONTROL_CHAR, "Unknown SCCS control character (w)"},
        {"end", "^Ah00000\n" + entry(1, 0), WSK_E_INCOMPLETE_SFILE, "incomplete delta table"},
        {"end in comments", "^Ah00000\n^As 1/0/0\n^Ad D 1.1 98/12/16 10:20:30 ann 1 0\n^Ac x\n", WSK_E_INCOMPLETE_SFILE,
         "incomplete delta table"},
        {"no deltas", "^Ah00000\n" + tail, WSK_E_NO_DELTAS, "has no deltas"},
    };
    for (const auto &c : cases) {
        std::string path = put(c.text);
        std::unique_ptr<Wsk_sfile> roots;
        Wsk_errp e = build_tree_of_roots(path.c_str(), nullptr, &roots);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->code(), c.code) << c.name;
        EXPECT_NE(std::strstr(e->message(), c.message), nullptr) << c.name << ": " << e->message();
        // On failure the caller's pointer stays empty, so no half-built tree is handed out.
        EXPECT_FALSE(roots);
    }
}

TEST_F(SfileTest, CorruptedFileIs2043)
{
    std::string path = fx::cssc_history(tmp.dir, "k.c", {"a\n"});
    Wsk_sfile good(path.c_str());
    EXPECT_FALSE(good.test_corrupted());
    std::string text = fx::read_file(path);
    // The last byte is the line end of the final body line. Changing it from 10 to 88 alters the
    // sum of the bytes while the stored checksum stays the same.
    text.back() = 'X';  // the checksum no longer fits
    fx::write_file(path, text);
    Wsk_sfile bad(path.c_str());
    Wsk_errp e = bad.test_corrupted();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SFILE_CORRUPTED);
    EXPECT_NE(std::strstr(e->message(), ("SCCS file \"" + path + "\" is corrupted").c_str()), nullptr);
    // A file that isn't there is not reported as corrupted; the tree readers report it, with
    // WSK_E_OPEN_READ.
    Wsk_sfile missing((tmp / "s.none").c_str());
    EXPECT_FALSE(missing.test_corrupted());
}

TEST(SfileNames, PfileAndZfileNames)
{
    // Only the s. that begins the last path component is changed: SCCS in the directory part
    // stays. A name such as t.x.c, without that prefix, makes both builders return false.
    Wsk_sfile a("dir/SCCS/s.x.c");
    std::string p;
    ASSERT_TRUE(a.build_pfilename(p));
    EXPECT_EQ(p, "dir/SCCS/p.x.c");
    ASSERT_TRUE(a.build_zfilename(nullptr));
    EXPECT_EQ(a.zfile_path, "dir/SCCS/z.x.c");
    Wsk_sfile b("dir/t.x.c");
    EXPECT_FALSE(b.build_pfilename(p));
    EXPECT_FALSE(b.build_zfilename(nullptr));
}

// The delta line's serials as the C library's sscanf reads them, over lines that differ in
// their blanks, signs, lengths and missing words.
TEST(DeltaLineSerials, AsSscanfReadsThem)
{
    // "ann 4x 3" stops after one number, because the second %d meets the x. "^AdD" still gives
    // both, since a blank in the format matches no characters as well as many.
    const char *lines[] = {
        "^Ad D 1.2 96/02/29 10:00:00 ann 2 1\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann 2\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann\n",
        "^Ad\tR  1.2.1.1\v96/02/29 10:00:00  ann\t 17 +3\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann -4 -0\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann 4x 3\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann x4 3\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann 3000000000 99999999999999999999\n",
        "^Ad D 1.2 96/02/29 10:00:00 ann - 3\n",
        "^AdD 1.2 96/02/29 10:00:00 ann 2 1\n",
        "^Ad \n",
        "^Ad",
        "^A",
    };
    for (const char *l : lines) {
        const std::string line = fx::ctl(l);
        int a = -7, b = -7, serial = -7, pred = -7;
        // The + 1 steps over the control byte, so the first %*c takes the d and the second the
        // delta type. For the line that is only ^A it leaves an empty string, for which sscanf
        // returns EOF, not 2.
        const bool read = std::sscanf(line.c_str() + 1, "%*c %*c %*s %*s %*s %*s %d %d", &a, &b) == 2;
        EXPECT_EQ(wsk_delta_line_serials(line.c_str(), &serial, &pred), read) << l;
        // Values are compared only when both numbers were read; on other lines just the refusal
        // has to agree.
        if (read) {
            EXPECT_EQ(std::make_pair(serial, pred), std::make_pair(a, b)) << l;
        }
    }
}
