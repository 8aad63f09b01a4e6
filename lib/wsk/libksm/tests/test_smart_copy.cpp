#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ksm_fixture.h"
#include "wsk_sdata.h"
#include "wsk_smart_copy.h"

namespace {

// An s-file: a root delta, optionally the data delta with DATA_COMMENTS, and deltas 4 on 3
// and 3 on the root (OUT_OF_ORDER: 3 on 2 listed before 4 on the root).
std::string sfile_text(const std::string &data_comments, bool out_of_order = false)
{
    // The checksum field stays 00000 and is not computed; the reads in these tests succeed with it
    // all the same.
    std::string text = "\001h00000\n";
    // A d line ends with the delta's serial and then the serial it builds on. The normal order
    // runs downwards, 4 on 3 and then 3 on 1, with 2 left for the data delta; when that delta is
    // absent the gap is accepted. The other order lists 3 and then 4, a rise that read must
    // refuse.
    text += out_of_order ? "\001s 00001/00000/00001\n\001d D 1.3 98/01/01 10:00:03 me 3 2\n\001c three\n\001e\n"
                           "\001s 00001/00000/00000\n\001d D 1.2 98/01/01 10:00:02 me 4 1\n\001c two\n\001e\n"
                         : "\001s 00001/00000/00001\n\001d D 1.3 98/01/01 10:00:03 me 4 3\n\001c three\n\001e\n"
                           "\001s 00001/00000/00000\n\001d D 1.2 98/01/01 10:00:02 me 3 1\n\001c two\n\001e\n";
    // The caller's comments go in raw before the end mark, so each line needs its own \001c in
    // front and a newline at its end.
    if (!data_comments.empty())
        text += "\001s 00000/00000/00000\n\001d R 1.2 98/01/01 10:00:01 Keystow 2 1\n"
                "\001c Morvane Keystow data about conflicts, renames, etc...\n" +
                data_comments + "\001e\n";
    text += "\001s 00001/00000/00000\n\001d D 1.1 98/01/01 10:00:00 me 1 0\n\001c one\n\001e\n";
    // Only delta 1 has a block in the body, so this text suits tests of the delta table, not tests
    // that extract the text of deltas 3 and 4.
    text += "\001u\n\001U\n\001t\n\001T\n\001I 1\nline\n\001E 1\n";
    return text;
}

class SmartCopy : public KsmTest {};

TEST_F(SmartCopy, CopiesTheBytesAndModeAndReadsTheHead)
{
    const std::string text = sfile_text("\001c Name history : 1 0 a.c\n\001c Name history : 2 1 b.c\n");
    write_file(p("s.a.c"), text, 0440);
    Wsk_smart_copy copy;
    ASSERT_EQ(copy.read(p("s.a.c").c_str()), nullptr);
    // The "Name history : " prefix is cut off, the newline stays, and the entries keep the order
    // they have in the file.
    EXPECT_EQ(copy.name_history(), (std::vector<std::string>{"1 0 a.c\n", "2 1 b.c\n"}));
    EXPECT_FALSE(copy.conflict());
    ASSERT_NE(copy.roots(), nullptr);
    EXPECT_EQ(copy.roots()->delta_tree->root_delta()->comments, (std::vector<std::string>{"one\n"}));
    // write_temp takes the name as a template and overwrites it with the name it really used, so
    // the checks below must go through tmp.
    std::string tmp = p("T.s.a.c.XXXXXX");
    ASSERT_EQ(copy.write_temp(tmp), nullptr);
    EXPECT_NE(tmp, p("T.s.a.c.XXXXXX"));
    EXPECT_EQ(read_file(tmp), text);
    struct stat st;
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare with the 0440 given to
    // the source.
    EXPECT_EQ(st.st_mode & 07777, 0440u);
}

// A FIFO where the file to copy should be fails at once.
TEST_F(SmartCopy, FifoSourceIsRefused)
{
    // Nobody opens the other end, so a plain blocking open for reading would hang the test here
    // instead of failing.
    const std::string fifo = p("s.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Wsk_smart_copy copy;
    Wsk_errp err = copy.read(fifo.c_str());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code(), WSK_E_OPEN_READ);
}

// Bytes read stand for the file only while it is that file: not once it is changed in place
// or replaced, nor for another name or bytes taken.
TEST_F(SmartCopy, StillReadFromOnlyTheUnchangedFile)
{
    const std::string text = sfile_text("");
    write_file(p("s.a.c"), text);
    write_file(p("s.b.c"), text);
    Wsk_smart_copy copy;
    ASSERT_EQ(copy.read(p("s.a.c").c_str()), nullptr);
    EXPECT_TRUE(copy.still_read_from(p("s.a.c").c_str()));
    // Equal bytes are not enough: s.b.c holds the same text but was not the file read.
    EXPECT_FALSE(copy.still_read_from(p("s.b.c").c_str()));
    // The rename puts another file with the same name, size and bytes in place, so only the file's
    // identity can give the change away.
    std::filesystem::rename(p("s.b.c"), p("s.a.c"));
    EXPECT_FALSE(copy.still_read_from(p("s.a.c").c_str()));

    ASSERT_EQ(copy.read(p("s.a.c").c_str()), nullptr);
    std::string same_size = text;
    // The text ends in "\001E 1\n", so the third byte from the end is the blank before the 1.
    // Replacing it keeps the length, and a check of the size alone would miss the change.
    same_size[same_size.size() - 3] = 'X';
    write_file(p("s.a.c"), same_size);
    EXPECT_FALSE(copy.still_read_from(p("s.a.c").c_str()));

    // These are exactly the bytes now in the file, yet they were handed over and not read from it,
    // so the answer must still be no.
    ASSERT_EQ(copy.take(p("s.a.c").c_str(), same_size), nullptr);
    EXPECT_FALSE(copy.still_read_from(p("s.a.c").c_str()));
}

// The names in the test directory.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted before being compared
    // with a list.
    std::sort(out.begin(), out.end());
    return out;
}

// A create puts the bytes and mode at their place only after the step before it, which runs
// once; a file already there is replaced as by a rename; the step's error leaves nothing.
TEST_F(SmartCopy, CreateNamesTheCopyAfterTheStepBeforeIt)
{
    const std::string text = sfile_text("");
    ::mkdir(p("src").c_str(), 0777);
    write_file(p("src/s.a.c"), text, 0440);
    Wsk_smart_copy copy;
    ASSERT_EQ(copy.read(p("src/s.a.c").c_str()), nullptr);
    ::mkdir(p("dst").c_str(), 0777);
    const std::string dst = p("dst/s.a.c");
    // The first round creates a new file and the second replaces an old one; the result must be
    // the same.
    for (bool there : {false, true}) {
        if (there)
            write_file(dst, "old\n");
        int steps = 0;
        // The step looks at the directory from inside create. No T. name may show at that moment,
        // and the target must be absent in the first round and still hold its old bytes in the
        // second.
        auto step = [&]() -> Wsk_errp {
            ++steps;
            EXPECT_EQ(names_in(p("dst")), there ? std::vector<std::string>{"s.a.c"} : std::vector<std::string>{});
            if (there) {
                EXPECT_EQ(read_file(dst), "old\n");
            }
            return nullptr;
        };
        ASSERT_EQ(copy.create(p("dst").c_str(), dst.c_str(), p("dst/T.s.a.c.XXXXXX"), step, "%s %s"), nullptr);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(read_file(dst), text);
        struct stat st;
        ASSERT_EQ(::stat(dst.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0440u);
        EXPECT_EQ(names_in(p("dst")), std::vector<std::string>{"s.a.c"});
    }
    ::unlink(dst.c_str());
    auto failing = [] { return wsk_make_err(WSK_E_WRITE, 0, "%s", "failed"); };
    Wsk_errp e = copy.create(p("dst").c_str(), dst.c_str(), p("dst/T.s.a.c.XXXXXX"), failing, "%s %s");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_WRITE);
    // The old target was unlinked before this call, so an empty directory shows that neither the
    // target nor a temporary name was left behind.
    EXPECT_EQ(names_in(p("dst")), std::vector<std::string>{});
}

TEST_F(SmartCopy, ConflictRecordAndItsOlderForm)
{
    // The second value is the expected conflict(). Three words after the colon are enough and a
    // fourth is the force word in front; with two the record is ignored, and read still succeeds.
    const std::pair<const char *, bool> cases[] = {
        {"\001c Conflict from ws : noforce /ws c.c p.c\n", true},
        {"\001c Conflict from ws : /ws c.c p.c\n", true},  // without the force word
        {"\001c Conflict from ws : /ws c.c\n", false},     // incomplete
        {"\001c Name history : 1 0 a.c\n", false},
    };
    for (const auto &c : cases) {
        write_file(p("s.c.c"), sfile_text(c.first));
        // A new object for each case keeps one case's conflict flag from reaching the next.
        Wsk_smart_copy copy;
        ASSERT_EQ(copy.read(p("s.c.c").c_str()), nullptr) << c.first;
        EXPECT_EQ(copy.conflict(), c.second) << c.first;
    }
}

TEST_F(SmartCopy, SerialsOutOfOrderAndEmptyFiles)
{
    write_file(p("s.bad.c"), sfile_text("", true));
    Wsk_smart_copy copy;
    Wsk_errp e = copy.read(p("s.bad.c").c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_SERIAL_ORDER);
    write_file(p("s.empty.c"), "");
    // An empty file is a successful read that empty() reports, unlike the missing file below,
    // which is an error. The object is usable again after the failed read above.
    ASSERT_EQ(copy.read(p("s.empty.c").c_str()), nullptr);
    EXPECT_TRUE(copy.empty());
    EXPECT_NE(copy.read(p("s.none.c").c_str()), nullptr);
}

// The one-call copy: the file and its mode at DST, the tree of the name, the root, the
// conflict record; an empty source gives nothing and no copy, a bad one no copy either.
TEST_F(SmartCopy, CopyFileGivesTreeRootsAndConflict)
{
    const std::string text = sfile_text("\001c Name history : 1 0 a.c\n\001c Conflict from ws : noforce /ws c.c p.c\n");
    write_file(p("s.a.c"), text, 0444);
    ::mkdir(p("SCCS").c_str(), 0777);
    std::unique_ptr<Wsk_name_tree> tree;
    std::unique_ptr<Wsk_sfile> roots;
    int conflict = 0;
    ASSERT_EQ(wsk_smart_copy_file(p("SCCS/s.b.c").c_str(), p("s.a.c").c_str(), "b.c", tree, roots, &conflict), nullptr);
    EXPECT_EQ(read_file(p("SCCS/s.b.c")), text);
    struct stat st;
    ASSERT_EQ(::stat(p("SCCS/s.b.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(names_in(p("SCCS")), std::vector<std::string>{"s.b.c"});
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->changed);  // the history names a.c only
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(roots->delta_tree->root_delta()->comments, (std::vector<std::string>{"one\n"}));
    EXPECT_EQ(conflict, 1);

    struct Case {
        std::string text;
        const char *what;
        bool error;
    };
    const Case nothing_made[] = {{"", "empty", false}, {sfile_text("", true), "serials out of order", true}};
    for (const Case &c : nothing_made) {
        write_file(p("s.x.c"), c.text);
        tree.reset();
        roots.reset();
        conflict = 0;
        Wsk_errp e = wsk_smart_copy_file(p("SCCS/s.x.c").c_str(), p("s.x.c").c_str(), "x.c", tree, roots, &conflict);
        EXPECT_EQ(e != nullptr, c.error) << c.what;
        EXPECT_EQ(tree, nullptr) << c.what;
        EXPECT_EQ(roots, nullptr) << c.what;
        EXPECT_EQ(conflict, 0) << c.what;
        EXPECT_EQ(names_in(p("SCCS")), std::vector<std::string>{"s.b.c"}) << c.what;
    }
}

}  // namespace
