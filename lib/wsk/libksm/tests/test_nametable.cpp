// The name table: records, file format, edit log folding, damage and rebuild by scanning,
// duplicate root SmIDs, modes of the files it makes.
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

#include "../../libsccs/tests/sccs_fixture.h"
#include "ksm_fixture.h"
#include "wsk_nametable.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

// Each test gets workspace "w" with two real s-files, one at the top and one in src, and no name
// table on disk. A first read_table therefore scans and rebuilds, unless the test writes a table
// file beforehand.
class NametableTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        root_ = make_ws("w");
        mkdirs("w/SCCS");
        mkdirs("w/src/SCCS");
        // The two histories start from different text and comments, so their root deltas, and with
        // them their SmIDs, differ. Equal ones would count as duplicates and upset the tests that
        // expect a table to be written.
        fx::cssc_history(p("w/src/SCCS"), "main.c", {"int main;\n", "int main(void);\n"}, {"main program"});
        fx::cssc_history(p("w/SCCS"), "README", {"read me\n"}, {"the readme"});
        Wsk_errp err;
        ws_ = std::make_unique<Wsk_workspace>(root_.c_str(), &err);
        ASSERT_FALSE(err);
    }
    // Every call makes a new table object that has read nothing yet, so a second call in a test
    // stands for a later command that sees only what is on disk.
    std::unique_ptr<Wsk_md_nametable> table()
    {
        std::unique_ptr<Wsk_md_nametable> t;
        EXPECT_FALSE(ws_->make_md(t));
        return t;
    }
    // The SmID is worked out from the root delta of the s-file itself, not from the table under
    // test, so the expected texts do not depend on the code they check.
    std::string smid_of(const std::string &sfile)
    {
        std::unique_ptr<Wsk_sfile> sf;
        EXPECT_FALSE(build_tree_of_roots(sfile.c_str(), nullptr, &sf));
        return wsk_smid_of(*sf->delta_tree->root_delta()).text();
    }
    std::string nt_path() const { return md("w", "nametable"); }
    std::string log_path() const { return md("w", "nametable_editlog"); }
    // Names in list order, which the tests compare as well. Records marked as removed are passed
    // over, since the mark alone does not take a record off the list.
    std::vector<std::string> names(Wsk_md_nametable &t)
    {
        std::vector<std::string> out;
        for (Wsk_listelem *e = t.records()->first(); e != t.records()->end(); e = e->next)
            if (Wsk_ntlist::item(e)->edit() != Wsk_nt::remove)
                out.push_back(Wsk_ntlist::item(e)->name());
        return out;
    }
    // What a scan of the untouched fixture must write: the version line, then one line per s-file
    // with the g-file's path relative to the workspace root and the SmID's four words.
    std::string expected_table()
    {
        return "VERSION 1\nREADME " + smid_of(p("w/SCCS/s.README")) + "\nsrc/main.c " +
               smid_of(p("w/src/SCCS/s.main.c")) + "\n";
    }
    std::string root_;
    std::unique_ptr<Wsk_workspace> ws_;
};

// Only the name and the first word vary, so rec("new.c", 0x77) is written as "new.c 77 ab 0 10" in
// the table, with the edit state as one more column in the edit log.
Wsk_nt rec(const char *name, std::uint32_t w0)
{
    return Wsk_nt(name, new Wsk_smid(w0, 0xab, 0, 0x10));
}

}  // namespace

TEST(NtRecord, PrintScanAndEquality)
{
    Wsk_nt a("src/x.c", new Wsk_smid(0x1a2b, 0, 0xffffffff, 7));
    char buf[WSK_PATH_MAX + 64];
    a.print(buf);
    // The words are hexadecimal without leading zeros, and a zero word is a single 0.
    EXPECT_STREQ(buf, "src/x.c 1a2b 0 ffffffff 7");
    a.set_edit(Wsk_nt::remove);
    a.print_with_edit(buf);
    EXPECT_STREQ(buf, "src/x.c 1a2b 0 ffffffff 7 2");

    // The plain form takes exactly four words after the name and the edit form exactly five, so no
    // line passes as both. This keeps a log line from being read as a table line.
    struct Case {
        const char *text;
        bool plain, with_edit;
    } cases[] = {
        {"a 1 2 3 4", true, false},       {"a 1 2 3 4 1", false, true}, {"a 1 2 3", false, false},
        {"a 1 2 3 4 junk", false, false}, {"", false, false},           {"a 1 2 3 4 9", false, true},
    };
    for (const Case &c : cases) {
        Wsk_nt r;
        EXPECT_EQ(r.scan(c.text), c.plain) << c.text;
        Wsk_nt s;
        EXPECT_EQ(s.scan_with_edit(c.text), c.with_edit) << c.text;
    }
    Wsk_nt odd;
    ASSERT_TRUE(odd.scan_with_edit("a 1 2 3 4 9"));
    EXPECT_EQ(odd.edit(), 0);  // an unknown edit state is stored as 0
    EXPECT_TRUE(odd.owns_name());

    Wsk_nt b("src/x.c", new Wsk_smid(0x1a2b, 0, 0xffffffff, 7));
    EXPECT_TRUE(wsk_nt_equal(&a, &b));  // the edit state does not count
    // Equal records must hash alike, or a look-up by hash would miss a record that differs only in
    // its edit state.
    EXPECT_EQ(wsk_nt_hash(&a), wsk_nt_hash(&b));
    Wsk_nt c("src/y.c", new Wsk_smid(0x1a2b, 0, 0xffffffff, 7));
    EXPECT_FALSE(wsk_nt_equal(&a, &c));
    auto d = a.copy();
    EXPECT_TRUE(wsk_nt_equal(d.get(), &a));
    EXPECT_EQ(d->edit(), Wsk_nt::remove);

    testing::internal::CaptureStdout();
    a.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Name: src/x.c\nEdit: remove\nDelete_Name: true\n");
}

TEST(NtRecord, PooledInBlocksOf400UntilTheHeapIsDestroyed)
{
    // The first record makes the pool. The pool is shared by the whole process, so the live count
    // of 1 below also requires that no earlier test left a record alive.
    auto *r = new Wsk_nt;
    ASSERT_NE(Wsk_nt::heap(), nullptr);
    EXPECT_EQ(Wsk_nt::heap()->records_per_block(), 400);
    EXPECT_EQ(Wsk_nt::heap()->live_count(), 1);
    delete r;
    // This has to hold before the heap is destroyed: a record still alive would lose its storage.
    ASSERT_EQ(Wsk_nt::heap()->live_count(), 0);
    wsk_nt_delete_heap();
    EXPECT_EQ(Wsk_nt::heap(), nullptr);
    delete new Wsk_nt;  // the next record makes the heap anew
    ASSERT_NE(Wsk_nt::heap(), nullptr);
    EXPECT_EQ(Wsk_nt::heap()->live_count(), 0);
}

TEST_F(NametableTest, MissingTableIsRebuiltFromTheSfilesAndWritten)
{
    auto t = table();
    Wsk_smid_int_hash dups;
    ASSERT_FALSE(t->read_table(nullptr, &dups));
    EXPECT_TRUE(t->rebuilt());
    EXPECT_EQ(dups.item_count(), 0);
    std::string text = read_file(nt_path());
    EXPECT_EQ(text, expected_table());
    // Checks the form of the words apart from their values: lower-case hexadecimal with no leading
    // zeros, so "77" and "0" match but "077" does not.
    EXPECT_TRUE(std::regex_match(text, std::regex("VERSION 1\n(\\S+( [1-9a-f][0-9a-f]*| 0){4}\n)+")));
    struct stat st;
    ASSERT_EQ(stat(nt_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);  // 0666 less the saved mask 022
    EXPECT_FALSE(t->write_pending());
    // No temporary file is left beside it.
    int others = 0;
    // rfind with position 0 tests for a prefix. The dot in it leaves out the table itself and
    // nametable_editlog, while a forgotten nametable.lock would be counted.
    for (auto &e : std::filesystem::directory_iterator(p("w/" WSK_METADATA_DIR)))
        others += e.path().filename().string().rfind("nametable.", 0) == 0;
    EXPECT_EQ(others, 0);

    // Read again: from the file, no rebuild.
    auto again = table();
    ASSERT_FALSE(again->read_table(nullptr, nullptr));
    EXPECT_FALSE(again->rebuilt());
    EXPECT_EQ(names(*again), (std::vector<std::string>{"README", "src/main.c"}));
}

TEST_F(NametableTest, EditLogAddThenRemoveLeavesNoRecordAndTheNextWriteRemovesTheLog)
{
    write_file(nt_path(), expected_table());
    {
        auto t = table();
        ASSERT_FALSE(t->read_table(nullptr, nullptr));
        // Changes are logged only while the workspace is marked write-locked, so this comes before
        // the first add_record.
        ws_->set_writelocked(true);
        Wsk_nt x = rec("new.c", 0x77);
        Wsk_nt *stored = nullptr;
        ASSERT_FALSE(t->add_record(&x, &stored));
        ASSERT_NE(stored, nullptr);
        // The table keeps a record of its own, so the caller's local one may go out of scope.
        EXPECT_NE(stored, &x);
        // Starts out non-null so that the null found afterwards must have been set by add_record.
        Wsk_nt *again = &x;
        ASSERT_FALSE(t->add_record(&x, &again));
        EXPECT_EQ(again, nullptr);  // already there: nothing added
        ASSERT_FALSE(t->remove_record(&x));
        Wsk_nt y = rec("kept.c", 0x88);
        ASSERT_FALSE(t->add_record(&y));
        // The process "dies" here: the table is not written.
        t->cleanup_on_intr();
    }
    std::string log = read_file(log_path());
    // Four calls leave three lines, because the repeated add changes nothing and is not logged.
    // The last column is the edit state, 1 for an add and 2 for a remove.
    EXPECT_EQ(log, "VERSION 1\nnew.c 77 ab 0 10 1\nnew.c 77 ab 0 10 2\nkept.c 88 ab 0 10 1\n");
    struct stat st;
    ASSERT_EQ(stat(log_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ws_->set_writelocked(false);
    auto t = table();
    ASSERT_FALSE(t->read_table(nullptr, nullptr));
    // Folding replays the log in order: new.c is added and removed again and so vanishes, while
    // kept.c goes after the records of the table file.
    EXPECT_EQ(names(*t), (std::vector<std::string>{"README", "src/main.c", "kept.c"}));
    EXPECT_NE(access(log_path().c_str(), F_OK), 0);  // folded in by the write that followed
    EXPECT_EQ(read_file(nt_path()), expected_table() + "kept.c 88 ab 0 10\n");
}

TEST_F(NametableTest, EditLogOnlyUnderTheWriteLock)
{
    write_file(nt_path(), expected_table());
    auto t = table();
    ASSERT_FALSE(t->read_table(nullptr, nullptr));
    EXPECT_FALSE(t->editlog_enabled());
    Wsk_nt x = rec("x.c", 1);
    ASSERT_FALSE(t->add_record(&x));
    EXPECT_NE(access(log_path().c_str(), F_OK), 0);
    // Without the log the new record exists only in memory until update_table writes the whole
    // table.
    EXPECT_TRUE(t->write_pending());
    ASSERT_FALSE(t->update_table());
    EXPECT_EQ(read_file(nt_path()), expected_table() + "x.c 1 ab 0 10\n");
    EXPECT_FALSE(t->write_pending());
}

TEST_F(NametableTest, DamagedLinesWarnAndRebuild)
{
    std::string good = "README 1 2 3 4\n";
    struct Case {
        std::string body, warning;
    } cases[] = {
        {good + "nocolumns\n", "Line 2 has bad format in \"" + nt_path() + "\""},
        {good + "x.c 1 2 3\n", "Line 2 has bad format in \"" + nt_path() + "\""},
        {"x.c 1 2 3 4 5\n", "Line 1 has bad format in \"" + nt_path() + "\""},
        {good + "x.c 1 2 3 q\n", "Line 2 has bad format in \"" + nt_path() + "\""},
        {good + "x.c 1 2 3 4", "Line 2 too long or unexpected end of file in \"" + nt_path() + "\""},
        {std::string(1100, 'a') + " 1 2 3 4\n", "Line 1 too long or unexpected end of file"},
    };
    for (const Case &c : cases) {
        write_file(nt_path(), "VERSION 1\n" + c.body);
        auto t = table();
        testing::internal::CaptureStdout();
        ASSERT_FALSE(t->read_table(nullptr, nullptr));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        EXPECT_TRUE(t->rebuilt());
        // The rebuild takes nothing from the damaged file: README has its real SmID again, not the
        // 1 2 3 4 of the line that was well formed.
        EXPECT_EQ(read_file(nt_path()), expected_table());
    }
}

TEST_F(NametableTest, IdenticalRootDeltasMakeTheTableUnreadable)
{
    std::string a = smid_of(p("w/src/SCCS/s.main.c"));
    // Both lines are well formed, so this is no damage that a rebuild would answer: read_table
    // returns an error naming both files.
    write_file(nt_path(), "VERSION 1\nsrc/a.c " + a + "\nsrc/b.c " + a + "\n");
    auto t = table();
    Wsk_errp e = t->read_table(nullptr, nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_DUPLICATE_ROOTS_READING);
    std::string m = e->message();
    EXPECT_NE(m.find("cannot be read because the following SCCS files have identical root deltas\n\tsrc/a.c\n\tsrc/b.c\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("workspace updatenames " + root_ + "\""), std::string::npos) << m;

    // The same table read as it is, duplicates allowed.
    auto raw = table();
    ASSERT_FALSE(raw->read_existing_table_with_dups());
    EXPECT_EQ(names(*raw), (std::vector<std::string>{"src/a.c", "src/b.c"}));
    // Writing it refuses.
    Wsk_errp w = raw->write_table();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->code(), WSK_E_BAD_DELTA_REFERENCE);
    EXPECT_NE(std::string(w->message()).find("not written because"), std::string::npos);
}

TEST_F(NametableTest, CopiedSfileFoundByTheScanIsNotWritten)
{
    // A copied s-file keeps its root delta, so both names carry one SmID. When a scan finds this,
    // read_table succeeds and reports it through dups, unlike a table file that holds duplicates.
    std::filesystem::copy_file(p("w/src/SCCS/s.main.c"), p("w/src/SCCS/s.copy.c"));
    auto t = table();
    Wsk_smid_int_hash dups;
    ASSERT_FALSE(t->read_table(nullptr, &dups));
    EXPECT_EQ(dups.item_count(), 1);
    EXPECT_NE(access(nt_path().c_str(), F_OK), 0);
    int found = 0;
    auto u = table();
    ASSERT_FALSE(u->rebuild_table(nullptr, nullptr, &found));
    // Counts the surplus files, so a pair sharing one root delta gives 1; both names stay in the
    // list.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(names(*u), (std::vector<std::string>{"README", "src/copy.c", "src/main.c"}));
}

TEST_F(NametableTest, ScanSkipsNamesWithBlanksAndDamagedSfilesAndTheMetadataDirectory)
{
    // A blank separates the columns of a table line, so such a name could not be read back. This
    // copy and s.meta share README's root delta: if either were taken in, there would be a
    // duplicate and no table written.
    std::filesystem::copy_file(p("w/SCCS/s.README"), p("w/src/SCCS/s.two words"));
    write_file(p("w/src/SCCS/s.broken"), "not an s-file\n");
    mkdirs("w/" WSK_METADATA_DIR "/SCCS");
    std::filesystem::copy_file(p("w/SCCS/s.README"), p("w/" WSK_METADATA_DIR "/SCCS/s.meta"));
    auto t = table();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_FALSE(t->read_table(nullptr, nullptr));
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Filename \"src/two words\" has whitespace characters in it - ignored"), std::string::npos)
        << out;
    // The two streams are joined because the test requires only that the damaged file is named,
    // not where.
    EXPECT_NE((out + err).find("s.broken"), std::string::npos) << out << err;
    EXPECT_EQ(read_file(nt_path()), expected_table());
    // Read back without warnings.
    auto again = table();
    testing::internal::CaptureStdout();
    ASSERT_FALSE(again->read_table(nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(again->rebuilt());
}

TEST_F(NametableTest, ScanFromAnotherDirectoryComesBack)
{
    ASSERT_EQ(chdir(p("w/src").c_str()), 0);
    auto t = table();
    ASSERT_FALSE(t->read_table(nullptr, nullptr));
    char cwd[WSK_PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), p("w/src"));
}

TEST_F(NametableTest, WorkspaceWithoutSccsDirectoryName)
{
    // With no SCCS directory name, a directory called SCCS is like any other: its name stays in
    // the recorded path, and s-files are found beside ordinary files.
    ws_->set_sccs_dir(nullptr);
    std::filesystem::copy_file(p("w/SCCS/s.README"), p("w/src/s.plain.c"));
    auto t = table();
    int found = 0;
    ASSERT_FALSE(t->rebuild_table(nullptr, nullptr, &found));
    EXPECT_EQ(found, 1);  // s.plain.c is a copy of s.README
    EXPECT_EQ(names(*t), (std::vector<std::string>{"SCCS/README", "src/SCCS/main.c", "src/plain.c"}));
}

TEST_F(NametableTest, NotWritableMetadataDirectoryIsNeverWritten)
{
    chmod(p("w/" WSK_METADATA_DIR).c_str(), 0555);
    // Lets the child reach the workspace after it has changed its user.
    chmod(dir_.c_str(), 0755);
    // Root writes everywhere: the checks run in a child that has given up root.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // From here the child reports only through its exit status, with a different number for
        // each failed check. It leaves by _exit so that it never runs the fixture's clean-up on
        // the directory it shares with the parent.
        auto t = table();
        if (t->writable())
            _exit(11);
        if (t->read_table(nullptr, nullptr))
            _exit(12);
        if (names(*t) != std::vector<std::string>{"README", "src/main.c"})
            _exit(13);
        if (access(nt_path().c_str(), F_OK) == 0 || access((nt_path() + ".lock").c_str(), F_OK) == 0)
            _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Entries of the directory can be deleted again only once it is writable.
    chmod(p("w/" WSK_METADATA_DIR).c_str(), 0755);
}

TEST_F(NametableTest, BadEditLogLineIsAnError)
{
    write_file(nt_path(), expected_table());
    // A bad log line fails the read with an error quoting the line, whereas a bad table line only
    // warns and leads to a rebuild.
    write_file(log_path(), "VERSION 1\nonly two\n");
    auto t = table();
    Wsk_errp e = t->read_table(nullptr, nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_BAD_EDITLOG_LINE);
    EXPECT_NE(std::string(e->message()).find("Badly formatted line in \"" + log_path() + "\":\n\"only two\""),
              std::string::npos)
        << e->message();
}

TEST_F(NametableTest, EditLogNamesMayHoldHashSigns)
{
    write_file(nt_path(), expected_table());
    {
        auto t = table();
        ASSERT_FALSE(t->read_table(nullptr, nullptr));
        ws_->set_writelocked(true);
        // The sign must be kept as part of the name and not end the line as a comment would.
        Wsk_nt x = rec("a#b.c", 0x5);
        ASSERT_FALSE(t->add_record(&x));
    }
    ws_->set_writelocked(false);
    auto t = table();
    ASSERT_FALSE(t->read_table(nullptr, nullptr));
    EXPECT_EQ(names(*t), (std::vector<std::string>{"README", "src/main.c", "a#b.c"}));
}

TEST_F(NametableTest, ScanSurvivesSymbolicLinkLoops)
{
    // Following either link would reach the same s-files again under ever longer names, such as
    // src/up/src/main.c. Each would repeat a known root delta, so a count of 0 shows that none was
    // recorded twice.
    ASSERT_EQ(symlink("..", p("w/src/up").c_str()), 0);
    ASSERT_EQ(symlink(".", p("w/self").c_str()), 0);
    auto t = table();
    int found = 0;
    ASSERT_FALSE(t->rebuild_table(nullptr, nullptr, &found));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(names(*t), (std::vector<std::string>{"README", "src/main.c"}));
}
