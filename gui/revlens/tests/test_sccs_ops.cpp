// Sccs_cmd runs and the s-file operations on s-files made by the SCCS tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "sccs_cmd.h"
#include "sfile.h"
#include "tmpdir_scope.h"
#include "wsk_test_dir.h"

namespace {
// A path that cannot be opened gives an empty string, just as an empty file does, so a comparison
// with "" alone does not prove that the file is there.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing. An error of any
// kind counts as absent.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class SccsOps : public ::testing::Test {
protected:
    // The operations enter the file's directory, which goes with the test.
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }
    // temps is built from dir, so dir has to be declared first. Members are destroyed in reverse
    // order, so temps also goes before the directory it lies in.
    Wsk_test_dir dir{"revlens_ops"};
    Tmpdir_scope temps{dir.path("tmp")};  // where the operations put their copies
    // A file NAME with deltas 1.1 .. 1.N, line k of delta k added each time.
    std::string make(const std::string &name, int deltas)
    {
        mkdir(dir.path("SCCS").c_str(), 0755);
        std::ofstream(dir.path(name)) << "line 1\n";
        sccs("admin -i" + quoted(name) + " " + quoted("SCCS/s." + name));
        // get refuses to write over a writable clear file, so the source has to go before the
        // first get -e.
        unlink(dir.path(name).c_str());
        for (int k = 2; k <= deltas; ++k) {
            sccs("get -e " + quoted("SCCS/s." + name));
            std::ofstream(dir.path(name), std::ios::app) << "line " << k << "\n";
            sccs("delta -ydelta" + std::to_string(k) + " " + quoted("SCCS/s." + name));
        }
        return dir.path(name);
    }
    // Single quotes keep blanks and $(...) literal for the shell. The string itself must not
    // contain a single quote, which would end the quoting early.
    static std::string quoted(const std::string &s) { return "'" + s + "'"; }
    // ASSERT macros need a function that returns void, and they leave only this function. A caller
    // such as make goes on after a failed command, with the failure recorded.
    void sccs(const std::string &command)
    {
        const char *bin = std::getenv("FORGEBAY_SCCS_DIR");
        ASSERT_NE(bin, nullptr);
        // The cd happens in the shell that system starts, so the working directory of the test
        // process does not change and relative names such as SCCS/s.f.c still work.
        std::string line = "cd " + dir.str() + " && " + bin + "/" + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    std::string prs(const std::string &what, const std::string &name)
    {
        // WHAT is a prs data specification such as :FD: or :C:. prs ends its output with a newline
        // of its own, which the expected texts have to include.
        std::string line = "cd " + dir.str() + " && " + std::getenv("FORGEBAY_SCCS_DIR") + "/prs -d'" + what +
                           "' " + quoted("SCCS/s." + name) + " > out.txt";
        EXPECT_EQ(std::system(line.c_str()), 0);
        return slurp(dir.path("out.txt"));
    }
};
}  // namespace

TEST(SccsCmd, ShowsTheLineAndKeepsOutputWhole)
{
    Sccs_cmd c({"get", "-e", "-r1.3", "/w/SCCS/s.f.c"});
    c.execute();
    EXPECT_EQ(c.cmd, "get -e -r1.3 /w/SCCS/s.f.c\n");
    EXPECT_NE(c.ret_stat, 0);

    // The numbers 1 to 3000 with their newlines make 18 + 270 + 3600 + 10005 = 13893 bytes, so a
    // single 4096-byte read could not hold them.
    Sccs_cmd big = Sccs_cmd::shell("seq 1 3000");
    EXPECT_EQ(big.execute(), 0);
    std::string expected;
    for (int i = 1; i <= 3000; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_GT(expected.size(), 4096u);
    EXPECT_EQ(big.results, expected);
    EXPECT_EQ(big.cmd, "seq 1 3000\n");
}

TEST(SccsCmd, ErrorsKeptOnlyAfterFailure)
{
    struct Case {
        const char *line;
        int status;
        const char *errors;
    };
    // Statuses are in the form wait gives them, with the exit code in the high byte: exit 3
    // becomes 3 << 8 = 768. The same warning is dropped when the command succeeds.
    for (const Case &t : {Case{"echo warn >&2; echo out", 0, ""}, Case{"echo warn >&2; exit 3", 3 << 8, "warn\n"}}) {
        Sccs_cmd c = Sccs_cmd::shell(t.line);
        EXPECT_EQ(c.execute(), t.status) << t.line;
        EXPECT_EQ(c.errors, t.errors) << t.line;
    }
    // The command itself would succeed, so the -1 comes from the directory that cannot be entered.
    // The empty cmd shows that nothing was recorded as run.
    Sccs_cmd missing({"true"});
    EXPECT_EQ(missing.execute("/nonexistent/dir"), -1);
    EXPECT_TRUE(missing.cmd.empty());
}

TEST(SccsCmd, PrintsItsMembers)
{
    auto printed = [](const Sccs_cmd &c) {
        char *buf = nullptr;
        std::size_t size = 0;
        // The stream sets buf and size when it is flushed or closed, so they are read only after
        // fclose. The buffer then belongs to the caller, who frees it.
        std::FILE *out = open_memstream(&buf, &size);
        c.print(out);
        std::fclose(out);
        std::string text(buf, size);
        std::free(buf);
        return text;
    };
    // Cmd_word takes the word itself and the form to show. print uses the shown form, and splits
    // the words after the program into the first one (subcmd) and the rest (args).
    Sccs_cmd before({"get", "-e", Cmd_word("a b", "a\\ b")});
    EXPECT_EQ(printed(before), "--Sccs_cmd::print()---\n cmd = get -e a\\ b\n subcmd = -e\n args = a\\ b\n"
                               " results = \n errors = \n ret_stat = 0\n");
    Sccs_cmd after = Sccs_cmd::shell("echo out; echo err >&2; exit 2");
    after.execute();
    const std::string text = printed(after);
    // The kept output ends with its own newline and print adds another, hence the blank lines.
    // Exit code 2 appears as 2 << 8 = 512.
    EXPECT_NE(text.find(" results = out\n\n errors = err\n\n ret_stat = 512\n"), std::string::npos) << text;
}

TEST(Sid, Forms)
{
    for (const char *good : {"1", "1.2", "1.2.1.1", "10.20.30.40"})
        EXPECT_TRUE(valid_sid(good)) << good;
    // A SID has one to four numbers joined by single dots. A fifth number, an empty part, a sign,
    // a blank or a shell character makes it invalid.
    for (const char *bad : {"", "1.", ".1", "1.2.3.4.5", "1.3;id>x", "-1", "1..2", "1.2 "})
        EXPECT_FALSE(valid_sid(bad)) << bad;
    EXPECT_TRUE(valid_sid_list("1.1,1.2.1.1"));
    EXPECT_FALSE(valid_sid_list("1.1,"));
    EXPECT_FALSE(valid_sid_list("1.1,$(id)"));
    // The last letter takes two bytes, and a limit of 3 falls between them. The cut moves back to
    // 2 bytes rather than leave half a character, while "abc" fits exactly.
    EXPECT_EQ(cut_at_char("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(cut_at_char("abc", 3), "abc");
}

TEST_F(SccsOps, GetClearFileFromTheEditedParent)
{
    const std::string f = make("f.c", 3);
    // This records an edit of 1.3 that will become 1.4. No delta 1.4 exists yet, so asking for it
    // below has to fetch its parent, 1.3.
    sccs("get -e SCCS/s.f.c");
    Sfile s(f, Sfile::read_history);
    ASSERT_TRUE(s.pfile_present());
    const std::string copy = dir.path("copy");
    // The target already exists with other contents, so the test also shows that the copy replaces
    // them and ends up with mode 0600.
    std::ofstream(copy) << "old";
    Sccs_cmd c = s.get_clear_file("1.4", "-k", copy);
    EXPECT_EQ(c.ret_stat, 0) << c.errors;
    EXPECT_EQ(c.cmd, "get -k -r1.3 -p " + s.get_sname() + " > " + copy + "\n");
    EXPECT_EQ(slurp(copy), "line 1\nline 2\nline 3\n");
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SccsOps, UncheckoutWithSid)
{
    const std::string f = make("f.c", 3);
    sccs("get -e SCCS/s.f.c");
    Sfile s(f, Sfile::read_history);
    Sccs_cmd c = s.uncheckout("1.3");
    EXPECT_EQ(c.ret_stat, 0) << c.errors;
    EXPECT_FALSE(exists(dir.path("SCCS/p.f.c")));
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // The clear file comes back without write permission for anyone, the state of a file that is
    // not being edited.
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(SccsOps, UncheckoutOfAnotherUsersEditFails)
{
    const std::string f = make("f.c", 1);
    sccs("get -e SCCS/s.f.c");
    // Opening the stream truncates the p-file, so this entry replaces the one get just wrote and
    // the edit now belongs to another user.
    std::ofstream(dir.path("SCCS/p.f.c")) << "1.1 1.2 someone 26/12/27 01:00:00\n";
    Sfile s(f, Sfile::read_history);
    EXPECT_TRUE(s.uncheckout_loses_work());
    Sccs_cmd c = s.uncheckout();
    EXPECT_NE(c.ret_stat, 0);
    EXPECT_FALSE(c.errors.empty());
    EXPECT_TRUE(exists(dir.path("SCCS/p.f.c")));
}

TEST_F(SccsOps, SetDefaultDelta)
{
    const std::string f = make("f.c", 2);
    Sfile s(f, Sfile::read_history);
    Sccs_cmd none = s.set_default_delta("");
    EXPECT_EQ(none.ret_stat, 0);
    // An empty SID leaves ret_stat at 0 and reports only through errors, so a caller that checks
    // the status alone misses it.
    EXPECT_EQ(none.errors, "Error:  Must specify sid to set default delta");
    EXPECT_EQ(s.set_default_delta("1.1").ret_stat, 0);
    // A new Sfile reads the flag back from disk, which shows that the s-file itself was changed.
    EXPECT_EQ(Sfile(f, Sfile::read_history).flags().default_sid, "1.1");
}

TEST_F(SccsOps, ChangeDescriptiveText)
{
    const std::string f = make("f.c", 1);
    // The first text has an apostrophe and a command substitution that must be stored as plain
    // characters; had it run, the file x would exist. The second pass shows that new text replaces
    // the old.
    for (const std::string text : {"About f.\nIt's $(touch x) here.\n", "second\n"}) {
        Sfile s(f, Sfile::read_history);
        Sccs_cmd c = s.chg_desc_text(text);
        EXPECT_EQ(c.ret_stat, 0) << c.errors;
        EXPECT_EQ(s.desc_text(), text);
        EXPECT_EQ(prs(":FD:", "f.c"), text + "\n");
    }
    EXPECT_FALSE(exists(dir.path("x")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("tmp"))) << "the temporary file stays";

    Sfile missing(dir.path("none.c"), Sfile::read_history);
    // There is no s-file for none.c, so the command fails and the object must not take over the
    // text that was never stored.
    const Sccs_cmd failed = missing.chg_desc_text("lost\n");
    EXPECT_NE(failed.ret_stat, 0);
    EXPECT_EQ(missing.desc_text(), "");
}

TEST_F(SccsOps, DiffTwoDeltasRemovesOnlyItsCopies)
{
    const std::string f = make("f.c", 2);
    sccs("get -e SCCS/s.f.c");
    std::ofstream(f, std::ios::app) << "work\n";
    Sfile s(f, Sfile::read_history);
    struct Case {
        const char *sid1, *sid2, *has;
        int copies;
    };
    // 1.3 is the delta being made, so its side is the working file and only the other side needs a
    // temporary copy. 1.1 against 1.2 are both recorded deltas, so that diff needs two.
    for (const Case &t : {Case{"1.3", "1.1", "< line 2", 1}, Case{"1.1", "1.3", "> work", 1},
                          Case{"1.1", "1.2", "> line 2", 2}}) {
        Sccs_cmd c = s.diff_two_deltas(t.sid1, t.sid2);
        // diff exits with 1 when the files differ, so 1 << 8 is the normal result here and not an
        // error.
        EXPECT_EQ(c.ret_stat, 1 << 8) << c.cmd << c.errors;
        EXPECT_NE(c.results.find(t.has), std::string::npos) << c.results;
        // The copies the diff compared (other programs may make copies of their own meanwhile).
        std::istringstream words(c.cmd);
        int copies = 0;
        for (std::string w; words >> w;)
            if (w.rfind(temps.str() + "/rvlns", 0) == 0) {
                ++copies;
                EXPECT_FALSE(exists(w)) << w;
            }
        EXPECT_EQ(copies, t.copies) << c.cmd;
    }
    EXPECT_EQ(slurp(f), "line 1\nline 2\nwork\n");
}

TEST_F(SccsOps, CraftedParentSidRunsNothing)
{
    const std::string f = make("f.c", 2);
    sccs("get -e SCCS/s.f.c");
    {
        std::ofstream p(dir.path("SCCS/p.f.c"));
        // Fields of a p-file line end at a blank, so ${IFS} lets the whole string stay inside the
        // parent SID. It fails the SID check, and the missing x shows that no shell ran it.
        p << "1.3;touch${IFS}x 1.4 root 26/12/27 01:00:00\n";
    }
    Sfile s(f, Sfile::read_history);
    Sccs_cmd c = s.get_clear_file("1.4", "-k", dir.path("copy"));
    EXPECT_NE(c.ret_stat, 0);
    EXPECT_NE(c.errors.find("Invalid SID"), std::string::npos);
    EXPECT_FALSE(exists(dir.path("x")));
}

TEST_F(SccsOps, CheckOutAndInOddNamesAndComments)
{
    const std::string name = "a b$(id).c";
    const std::string f = make(name, 1);
    Sfile s(f, Sfile::read_history);
    Sccs_cmd out = s.check_out();
    EXPECT_EQ(out.ret_stat, 0) << out.errors;
    EXPECT_TRUE(exists(dir.path("SCCS/p." + name)));
    std::ofstream(f, std::ios::app) << "more\n";
    // The p-file was written after s was read, so check-in starts from a fresh Sfile that sees the
    // edit.
    Sccs_cmd in = Sfile(f, Sfile::read_history).check_in("", "it's a b");
    EXPECT_EQ(in.ret_stat, 0) << in.errors;
    // Each apostrophe closes the quoted string, adds an escaped quote and opens the string again.
    EXPECT_NE(in.cmd.find("-y'it'\\''s a b' "), std::string::npos) << in.cmd;
    EXPECT_EQ(prs(":C:", name), "it's a b\n\n");
    EXPECT_FALSE(exists(dir.path("SCCS/p." + name)));

    ASSERT_EQ(Sfile(f, Sfile::read_history).check_out().ret_stat, 0);
    const std::string long_comment(2000, 'c');
    EXPECT_EQ(Sfile(f, Sfile::read_history).check_in("", long_comment).ret_stat, 0);
    // Of the 2000 characters, 1024 are stored. The two newlines are the one that ends the comment
    // and the one prs adds.
    EXPECT_EQ(prs(":C:", name), std::string(1024, 'c') + "\n\n");
}
