// History records (the COMMAND line, comment blocks, the appended record and its private
// file, command records, printing) and the small files: args, backup list, conflicts.
#include <dirent.h>

#include <vector>

#include "ksm_fixture.h"
#include "wsk_history.h"
#include "wsk_smallmd.h"

namespace {
// Checks what the workspace's record writers leave in its metadata directory, comparing whole
// files wherever the text is fixed. A transaction record goes through set_args, start, printf or
// print_comment, and done, and reaches the history file only at the end; a command record is
// written in one call. The args, backup list and conflicts tests use the same workspace object and
// also check that lock files are gone, when lines reach the disk, and how duplicates are treated.
class HistoryTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        make_ws("ws");
        w_ = ws("ws");
    }
    std::vector<std::string> md_files() const
    {
        std::vector<std::string> names;
        if (DIR *d = opendir((p("ws") + "/" WSK_METADATA_DIR).c_str())) {
            // Names starting with a dot are skipped, which drops "." and "..". readdir gives no
            // fixed order, hence the sort below; a directory that can't be opened gives an empty
            // list.
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::unique_ptr<Wsk_workspace> w_;
};
}

TEST_F(HistoryTest, TransactionRecord)
{
    char a0[] = "ferryin", a1[] = "-w", a2[] = "/ws/child", a3[] = "file.c";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    std::unique_ptr<Wsk_md_history> h;
    ASSERT_EQ(text_of(w_->get_md_history(h)), "");
    // The arguments must be known before the record is written, as they make its COMMAND line.
    // Each is followed by a blank, so the expected line ends in one.
    h->set_args(4, argv);
    ASSERT_EQ(text_of(h->start(false, w_.get())), "");
    ASSERT_NE(h->tmp_name(), nullptr);
    // Copied, because the name is checked again after done().
    std::string tmp = h->tmp_name();
    EXPECT_EQ(tmp.rfind(md("ws", "history."), 0), 0u);
    EXPECT_FALSE(exists(tmp));  // no name a kill could leave behind
    ASSERT_EQ(text_of(h->printf("status %d\n", 3)), "");
    Wsk_strlist comment;
    comment.add_copy("first line");
    comment.add_copy("second line");
    ASSERT_EQ(text_of(h->print_comment(&comment)), "");
    comment.clear();
    // Nothing reaches the history before done.
    EXPECT_FALSE(exists(md("ws", "history")));
    h->done();
    EXPECT_FALSE(exists(tmp));
    EXPECT_EQ(read_file(md("ws", "history")),
              "VERSION 1\nCOMMAND ferryin -w /ws/child file.c \nstatus 3\n"
              "BEGIN COMMENT\nfirst line\nsecond line\nEND COMMENT\n");
    EXPECT_EQ(mode_of(md("ws", "history")), 0644);
    // The history is the only file left, so neither a lock nor a private file stays behind.
    EXPECT_EQ(md_files(), std::vector<std::string>{"history"});

    testing::internal::CaptureStdout();
    ASSERT_EQ(text_of(w_->print_history()), "");
    // Printing leaves out the VERSION line, which belongs to the file format and not to a record.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "COMMAND ferryin -w /ws/child file.c \nstatus 3\nBEGIN COMMENT\nfirst line\nsecond line\nEND COMMENT\n");
}

TEST_F(HistoryTest, PreviewWritesNothing)
{
    std::unique_ptr<Wsk_md_history> h;
    ASSERT_EQ(text_of(w_->get_md_history(h)), "");
    // The first argument asks for a preview. Later calls still succeed, so a caller can use the
    // same path for both cases, but not even an empty history is made.
    ASSERT_EQ(text_of(h->start(true, w_.get())), "");
    EXPECT_EQ(text_of(h->printf("x\n")), "");
    h->done();
    EXPECT_TRUE(md_files().empty());
}

TEST_F(HistoryTest, PrintMissingHistory)
{
    // Writing creates a history where there is none; printing one that isn't there is an error.
    Wsk_errp err = w_->print_history();
    EXPECT_EQ(code_of(err), 1001);
    EXPECT_EQ(text_of(err), "Open of \"" + md("ws", "history") + "\" for reading failed");
}

TEST_F(HistoryTest, CommandRecord)
{
    char a0[] = "ferryin";
    char *argv[] = {a0, nullptr};
    Wsk_cmdlog log(1, argv);
    // The child's two names are null, which gives a CHILD_WORKSPACE line with nothing after the
    // heading, not a line left out.
    log.set_ws("/ws/main", "server:/export/ws/main", nullptr, nullptr);
    // The second argument is the exit status and ends the record as "STATUS 4".
    w_->write_cmdlog(&log, 4);
    std::string text = read_file(md("ws", "history"));
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 10u) << text;
    EXPECT_EQ(lines[0], "VERSION 1");
    // Values that depend on the machine, user or time are checked by their heading only.
    EXPECT_EQ(lines[1].rfind("CWD /", 0), 0u);
    EXPECT_EQ(lines[2], "RELEASE 2.1");
    EXPECT_EQ(lines[3].rfind("HOST ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("USER ", 0), 0u);
    EXPECT_EQ(lines[5], "PARENT_WORKSPACE  (/ws/main) (server:/export/ws/main)");
    EXPECT_EQ(lines[6], "CHILD_WORKSPACE ");
    EXPECT_EQ(lines[7].rfind("START (", 0), 0u);
    EXPECT_EQ(lines[8].rfind("END (", 0), 0u);
    EXPECT_EQ(lines[9], "STATUS 4");
    // The result carries only the inner brackets between its two times; the outer ones belong to
    // the START and END lines around it.
    EXPECT_EQ(wsk_cmdlog_time(0), "Thu Jan  1 00:00:00 1970 UTC) (Thu Jan  1 00:00:00 1970 GMT");
}

TEST_F(HistoryTest, ArgsRewrite)
{
    std::unique_ptr<Wsk_md_args> args;
    ASSERT_EQ(text_of(w_->get_md_args(args)), "");
    Wsk_strlist names, flps;
    // With both lists empty and no args file yet, nothing is created.
    ASSERT_EQ(text_of(args->rewrite(&names, &flps)), "");
    EXPECT_FALSE(exists(md("ws", "args")));
    names.add_copy("src");
    names.add_copy("doc/a.txt");
    flps.add_copy("-f ./list.flp");
    ASSERT_EQ(text_of(args->rewrite(&names, &flps)), "");
    // The -f entries come before the names, although the names are the first argument, and each
    // list keeps its own order.
    EXPECT_EQ(read_file(md("ws", "args")), "VERSION 1\n-f ./list.flp\nsrc\ndoc/a.txt\n");
    EXPECT_FALSE(exists(md("ws", "args.lock")));
    names.clear();
    flps.clear();
}

TEST_F(HistoryTest, BackupListForcedEveryTenLines)
{
    std::unique_ptr<Wsk_md_backupnew> list;
    ASSERT_EQ(text_of(w_->get_md_backupnew(list)), "");
    ASSERT_EQ(text_of(list->open()), "");
    EXPECT_TRUE(exists(md("ws", "backup")));
    std::string expect = "VERSION 1\n";
    // 25 lines give two forced writes and five left over, which the last check finds in the file
    // after close().
    for (int i = 1; i <= 25; ++i) {
        std::string line = "f" + std::to_string(i);
        ASSERT_EQ(text_of(list->add_line(line.c_str())), "");
        expect += line + "\n";
        // The tenth and twentieth lines reach the file at once; the rest wait in the stream.
        if (i == 10 || i == 20) {
            EXPECT_EQ(read_file(md("ws", "backup/new")), expect);
        }
    }
    ASSERT_EQ(text_of(list->close()), "");
    EXPECT_EQ(read_file(md("ws", "backup/new")), expect);
}

TEST_F(HistoryTest, Conflicts)
{
    ASSERT_EQ(text_of(w_->add_conflict("a.c")), "");
    ASSERT_EQ(text_of(w_->add_conflict("b.c")), "");
    // A name already listed is accepted without a second line, and removing one that isn't listed,
    // as with zz.c below, is no error either.
    ASSERT_EQ(text_of(w_->add_conflict("a.c")), "");
    EXPECT_EQ(read_file(md("ws", "conflicts")), "VERSION 1\na.c\nb.c\n");
    ASSERT_EQ(text_of(w_->remove_conflict("zz.c")), "");
    ASSERT_EQ(text_of(w_->remove_conflict("a.c")), "");
    Wsk_strlist_ptr list;
    ASSERT_EQ(text_of(w_->get_conflicts(list)), "");
    ASSERT_EQ(list->count(), 1);
    EXPECT_STREQ(Wsk_strlist::text(list->first()), "b.c");
    auto gone = ws("nothere");
    // No workspace was made under this name, so adding a conflict is refused with 2016.
    EXPECT_EQ(code_of(gone->add_conflict("a.c")), 2016);
}
