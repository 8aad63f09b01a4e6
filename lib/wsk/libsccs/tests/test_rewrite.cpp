/*
 * Builds small histories with the SCCS commands, has Wsk_sfile parse and rewrite them, and checks
 * the result both byte by byte and by handing it back to SCCS. The fixture's make creates the
 * s-file, buildtree loads it, and write puts it back, or the tests drive the lower steps
 * make_tmp_sfile and rename_tmp_sfile by hand. A tree must be built before write or rewrite_pfile
 * is called, and a temporary file made before it is renamed. Reading every version back through
 * get shows damage to the body that a header check would miss.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sfile.h"

namespace {

// Splits at newlines and drops them, so a missing newline at the end of the text does not show in
// the result.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        out.push_back(l);
    return out;
}

// Index of the ^Au line.
std::size_t table_end(const std::vector<std::string> &l)
{
    // Without such a line the size is returned, so a loop starting there runs zero times; the
    // caller's count of control lines then stays 0 and fails the test.
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == "\001u")
            return i;
    return l.size();
}

// Checksum worked out apart from the library: bytes after the first line, taken as signed and
// summed modulo 65536. The byte 0xff counts as -1, so a body of 0xff and a newline gives -1 + 10 =
// 9. The header line is left out because it holds the sum itself.
unsigned signed_sum(const std::string &text)
{
    unsigned short sum = 0;
    for (std::size_t i = text.find('\n') + 1; i < text.size(); ++i)
        sum = static_cast<unsigned short>(sum + static_cast<signed char>(text[i]));
    return sum;
}

class RewriteTest : public testing::Test {
protected:
    // A file with users, flags, descriptive text and three versions.
    // USERS restricts the file to two users (no more get -e by the tests).
    std::string make(const std::vector<std::string> &texts, bool users = true)
    {
        std::string path = fx::cssc_history(tmp.dir, "w.c", texts);
        fx::write_file(tmp / "desc", "Descriptive text\nof w.c\n");
        std::vector<std::string> args = {"-tdesc", "-fb", "-fqQ", "s.w.c"};
        // Inserted at the front so that the file name stays the last argument.
        if (users)
            args.insert(args.begin(), {"-aann", "-abob"});
        auto r = fx::sccs(tmp.dir, "admin", args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Every version is read once before the test touches the file, so a later mismatch comes
        // from the rewrite and not from the setup.
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(get(i), texts[i]);
        return path;
    }
    // Text of SID 1.(i+1), or of SID when given.
    std::string get(std::size_t i, std::string sid = "")
    {
        if (sid.empty())
            sid = "1." + std::to_string(i + 1);
        auto r = fx::sccs(tmp.dir, "get", {"-s", "-p", "-r" + sid, "s.w.c"});
        EXPECT_EQ(r.status, 0) << sid << ": " << r.err;
        return r.out;
    }
    // Matching text is not enough: val validates the file and admin -h compares the stored
    // checksum with the contents, so a stale header sum is caught here.
    void expect_cssc_accepts()
    {
        auto v = fx::sccs(tmp.dir, "val", {"s.w.c"});
        EXPECT_EQ(v.status, 0) << v.err;
        auto a = fx::run(tmp.dir, {"sccs", "admin", "-h", "s.w.c"});
        EXPECT_EQ(a.status, 0) << a.err;
    }
    fx::Scratch tmp;
};

}  // namespace

TEST_F(RewriteTest, UnchangedTreeRewritesSameFile)
{
    const std::vector<std::string> texts = {"a\n", "a\nb\n", "a\nc\n"};
    std::string path = make(texts);
    // Access time first, then modification time. The odd 500 nanoseconds show below whether the
    // rewrite carries over the full modification time or just its seconds.
    struct timespec old_times[2] = {{1000000000, 0}, {1100000000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    std::string before = fx::read_file(path);

    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    Wsk_errp e = sf.write();
    // The message is streamed only when the assertion fails, so a null error is not dereferenced
    // on success.
    ASSERT_FALSE(e) << e->message();
    EXPECT_EQ(fx::read_file(path), before);
    EXPECT_EQ(sf.written(), before);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    EXPECT_TRUE(sf.tmp_path.empty());
    expect_cssc_accepts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(get(i), texts[i]);
}

// Bytes read earlier stand for the file only while it is the file they were read from.
TEST_F(RewriteTest, BytesReadBeforeAreTakenOnlyForTheSameFile)
{
    std::string path = make({"a\n", "a\nb\n"});
    const std::string first = fx::read_file(path);
    struct stat read;
    ASSERT_EQ(stat(path.c_str(), &read), 0);
    {
        Wsk_sfile sf(path.c_str());
        // The bytes are accepted because the stat data taken right after reading still describes
        // the file at this path.
        ASSERT_TRUE(sf.take_bytes_if_unchanged(first, read));
        ASSERT_FALSE(sf.buildtree(false, false));
        ASSERT_FALSE(sf.write());
        EXPECT_EQ(sf.written(), first);
    }
    ASSERT_EQ(stat(path.c_str(), &read), 0);  // the rewrite made a new file
    ::unlink(path.c_str());
    // The path now names a different file, so both the bytes and the stat data are stale. They
    // must be refused, and buildtree must read the new file itself; otherwise write would bring
    // back the old history.
    make({"a\n", "a\nc\n", "d\n"});
    const std::string second = fx::read_file(path);
    Wsk_sfile sf(path.c_str());
    EXPECT_FALSE(sf.take_bytes_if_unchanged(first, read));
    ASSERT_FALSE(sf.buildtree(false, false));
    ASSERT_FALSE(sf.write());
    EXPECT_EQ(sf.written(), second);
    expect_cssc_accepts();
}

// Renumbered serials (a fake root above the file) change only ^AI, ^AD and ^AE lines.
TEST_F(RewriteTest, MovedSerialsChangeOnlyBodyControlLines)
{
    const std::string long_line(2000, 'x');
    // Long lines and bytes above 0x7f must come through the writer unaltered while the numbers
    // around them change.
    const std::vector<std::string> texts = {"a\n" + long_line + "\n", "a\n\xe9t\xe9\n" + long_line + "\n",
                                            "\xff\n" + long_line + "\nz\n"};
    std::string path = make(texts);
    std::vector<std::string> old_lines = lines(fx::read_file(path));

    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    // The node count is kept in step by hand after adding the fake root.
    sf.delta_tree->add_fake();
    ++sf.delta_tree->node_count;
    Wsk_errp e = sf.write();
    ASSERT_FALSE(e) << e->message();

    std::string after = fx::read_file(path);
    EXPECT_EQ(sf.written(), after);
    std::vector<std::string> new_lines = lines(after);
    std::size_t oe = table_end(old_lines), ne = table_end(new_lines);
    // The delta table grows by the fake's entry, so the two files are lined up from ^Au onward,
    // each with its own offset; from there the line counts must agree.
    ASSERT_EQ(old_lines.size() - oe, new_lines.size() - ne);
    int control = 0;
    for (std::size_t i = 0; oe + i < old_lines.size(); ++i) {
        const std::string &o = old_lines[oe + i], &n = new_lines[ne + i];
        bool body_ctl = o.size() > 2 && o[0] == '\001' && std::strchr("IDE", o[1]) && i > 5;
        if (body_ctl && o.find("\001T") == std::string::npos) {
            ++control;
            // The first three characters are ^A, the letter and a blank; the serial follows. "^AI
            // 3" must become "^AI 4", since the fake root takes serial 1.
            EXPECT_EQ(n, o.substr(0, 3) + std::to_string(std::stoi(o.substr(3)) + 1));
        } else {
            EXPECT_EQ(n, o) << "line " << i << " after ^Au";
        }
    }
    EXPECT_GT(control, 0);
    EXPECT_NE(after.find("\001d D 1.1 70/01/01 00:00:00 Fake 1 0\n"), std::string::npos);
    EXPECT_NE(after.find("\001d D 1.2 "), std::string::npos);
    EXPECT_EQ(unsigned(std::stoi(after.substr(2, 5))), signed_sum(after));
    expect_cssc_accepts();
    // The fake root is now 1.1, so the text that was 1.1 is read as 1.2, and so on up.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(get(i, "1." + std::to_string(i + 2)), texts[i]);
}

TEST_F(RewriteTest, ChecksumCountsHighBytesNegative)
{
    // Signed, these bytes sum to -128 - 61 - 87 - 1 + 10 = -267; unsigned they would give 757, so
    // the two readings cannot be confused.
    std::string path = fx::cssc_history(tmp.dir, "w.c", {"\x80\xc3\xa9\xff\n"});
    std::string text = fx::read_file(path);
    ASSERT_EQ(std::stoi(text.substr(2, 5)), int(signed_sum(text)));  // CSSC sums signed bytes too
    // The header is seven characters, ^Ah and five digits, so the rest starts at its newline.
    // 99999 is above 65535 and cannot be a valid sum.
    fx::write_file(path, "\001h99999" + text.substr(7));
    ASSERT_FALSE(chksum(path.c_str()));
    EXPECT_EQ(fx::read_file(path), text);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // Three inputs fail at three stages: an empty file cannot be mapped, one without a newline has
    // no complete checksum line, and a missing one cannot be opened.
    fx::write_file(tmp / "empty", "");
    Wsk_errp e = chksum((tmp / "empty").c_str());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_MMAP);
    fx::write_file(tmp / "noline", "\001h00000");
    e = chksum((tmp / "noline").c_str());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_MELD_CHKSUM_LINE);
    e = chksum((tmp / "missing").c_str());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_OPEN_WRITE);
}

// A failed rename keeps the old s-file and reports 1018.
TEST_F(RewriteTest, FailedRenameKeepsOldFile)
{
    std::string path = make({"a\n", "b\n"});
    std::string before = fx::read_file(path);
    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, false));
    ASSERT_FALSE(sf.make_tmp_sfile(nullptr));
    // The temporary file lies beside the s-file, which keeps the rename within one file system.
    EXPECT_EQ(sf.tmp_path.rfind(tmp / "S.s.w.c.", 0), 0u) << sf.tmp_path;
    fx::write_file(sf.tmp_path, "\001h00000\nnew\n");
    // The target's directory does not exist, so the rename itself fails after the temporary file
    // has been made.
    Wsk_errp e = sf.rename_tmp_sfile((tmp / "missing/s.w.c").c_str());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_RENAME);
    EXPECT_NE(std::strstr(e->message(), "Rename of \""), nullptr);
    EXPECT_NE(e->system_error(), 0);
    EXPECT_EQ(fx::read_file(path), before);
    EXPECT_TRUE(exists(sf.tmp_path.c_str()));
}

TEST_F(RewriteTest, PfileRewriteAndReplace)
{
    std::string path = make({"a\n", "b\n"}, false);
    ASSERT_EQ(fx::sccs(tmp.dir, "get", {"-e", "s.w.c"}).status, 0);
    std::string pfile = tmp / "p.w.c";
    std::string old_p = fx::read_file(pfile);

    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, true));
    ASSERT_EQ(sf.pfile_entries.size(), 1u);
    Wsk_delta *d = sf.delta_tree->find_delta("1.2");
    // The delta's new SID replaces the first field of the p-file line, and the entry's own new SID
    // the second.
    d->new_sid = "1.5";
    d->has_new_sid = true;
    sf.pfile_entries[0].new_sid = "1.6";
    Wsk_errp e = sf.rewrite_pfile();
    ASSERT_FALSE(e) << e->message();
    EXPECT_EQ(sf.new_pfile_path, pfile + ".smoosh.tmp");
    // The search from index 4 starts inside the second SID and finds the blank after it: "1.2 1.3
    // user" keeps " user" and what follows.
    std::string expected = "1.5 1.6" + old_p.substr(old_p.find(' ', 4));
    EXPECT_EQ(fx::read_file(sf.new_pfile_path), expected);
    EXPECT_EQ(fx::read_file(pfile), old_p);  // replaced only with the s-file
    ASSERT_FALSE(sf.make_tmp_sfile(nullptr));
    fx::write_file(sf.tmp_path, fx::read_file(path));
    // This one call puts both the new s-file and the waiting p-file in place.
    ASSERT_FALSE(sf.rename_tmp_sfile(nullptr));
    EXPECT_EQ(fx::read_file(pfile), expected);
    EXPECT_FALSE(exists((pfile + ".smoosh.tmp").c_str()));
    struct stat st;
    ASSERT_EQ(stat(pfile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// The temporary p-file cannot be opened: 1017 before anything is replaced.
TEST_F(RewriteTest, PfileOpenFailureIsAnError)
{
    std::string path = make({"a\n", "b\n"}, false);
    ASSERT_EQ(fx::sccs(tmp.dir, "get", {"-e", "s.w.c"}).status, 0);
    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.buildtree(false, true));
    // A directory under the temporary name makes opening it for writing fail whatever the user's
    // permissions.
    ASSERT_EQ(mkdir((tmp / "p.w.c.smoosh.tmp").c_str(), 0755), 0);
    Wsk_errp e = sf.rewrite_pfile();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_OPEN_WRITE);
    EXPECT_NE(std::strstr(e->message(), "Open of \""), nullptr);
    EXPECT_TRUE(sf.new_pfile_path.empty());

    Wsk_sfile none(path.c_str());
    ASSERT_FALSE(none.buildtree(false, false));
    EXPECT_FALSE(none.rewrite_pfile());  // no entries: nothing to do
}
