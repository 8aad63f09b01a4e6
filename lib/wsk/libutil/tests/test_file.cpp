// File copies through mapped windows, link copies and directory creation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdname.h"
#include "wsk_file.h"
#include "wsk_test_dir.h"
#include "wsk_timing.h"

// Sizes of the writes the library makes to files (descriptors above 2) while recording.
static std::vector<std::size_t> *recorded_writes = nullptr;

// Defined in the test program, this takes the place of the C library's write for calls that the
// linker binds by name, so the library under test comes through here. It has to use the system
// call directly, since calling write would recurse.
extern "C" ssize_t write(int fd, const void *buf, size_t n)
{
    // Notes the size asked for, before the outcome is known, and leaves out the standard streams.
    if (recorded_writes && fd > 2)
        recorded_writes->push_back(n);
    return syscall(SYS_write, fd, buf, n);
}

namespace {
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With no mask the permission bits on disk are exactly those the library asked for.
        umask(0);
        // Without a command name the messages start with their own text, which the comparisons at
        // position 0 below rely on.
        wsk_set_full_cmdname(nullptr);
    }
    std::string p(const std::string &rel) const { return dir_.path(rel); }

    void make_file(const std::string &rel, std::size_t size, mode_t mode = 0644) const
    {
        std::string data(size, '\0');
        // The i / 4096 term adds a shift for each page, so a page or window copied to the wrong
        // place changes the contents. Byte 0 is 'a', while byte 4096 gives 28672 + 1, which is 21
        // modulo 26, so 'v'.
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        std::ofstream(p(rel), std::ios::binary) << data;
        chmod(p(rel).c_str(), mode);
    }
    // A file that cannot be opened gives an empty string, just like an empty file.
    static std::string contents(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Uses lstat, so a link counts as present even if its target is missing.
    static bool exists(const std::string &path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    Wsk_test_dir dir_{"wsk_file"};
};
}

TEST_F(FileTest, EmptyFileKeepsItsPermissionBits)
{
    // Nothing can be mapped here, as mmap refuses a length of zero, yet the copy must still exist
    // and carry the mode.
    make_file("empty", 0, 0751);
    EXPECT_EQ(wsk_copy_file(p("copy").c_str(), p("empty").c_str()), nullptr);
    struct stat st;
    ASSERT_EQ(stat(p("copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST_F(FileTest, CopiesInWindowsOf256K)
{
    // Sizes on both sides of the window limit: 262144 fits in one write, one byte more needs a
    // second, and 600000 leaves 600000 - 2 * 262144 = 75712 for the third.
    struct Case {
        std::size_t size;
        std::vector<std::size_t> writes;
    } cases[] = {
        {1, {1}},
        {262144, {262144}},
        {262145, {262144, 1}},
        {600000, {262144, 262144, 75712}},
    };
    for (const auto &c : cases) {
        make_file("src", c.size, 0640);
        std::vector<std::size_t> writes;
        recorded_writes = &writes;
        Wsk_errp err = wsk_copy_file(p("dst").c_str(), p("src").c_str());
        // The vector lives for one round only, so the pointer must be cleared before the round
        // ends; this also keeps later writes out of the list.
        recorded_writes = nullptr;
        EXPECT_EQ(err, nullptr) << c.size;
        EXPECT_EQ(writes, c.writes) << c.size;
        EXPECT_EQ(contents(p("dst")), contents(p("src"))) << c.size;
        struct stat st;
        ASSERT_EQ(stat(p("dst").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Makes the next round create the file anew, so that its mode comes from that copy.
        unlink(p("dst").c_str());
    }
}

TEST_F(FileTest, CopyOverwritesAnOldDestination)
{
    make_file("src", 10);
    // Longer than the source: without truncation the old tail would remain after the first 10
    // bytes.
    make_file("dst", 100000);
    EXPECT_EQ(wsk_copy_file(p("dst").c_str(), p("src").c_str()), nullptr);
    EXPECT_EQ(contents(p("dst")), contents(p("src")));
}

TEST_F(FileTest, CopyErrors)
{
    make_file("src", 100);
    Wsk_errp err = wsk_copy_file(p("dst").c_str(), p("missing").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_OPEN_READ);
    EXPECT_EQ(err->system_error(), ENOENT);
    // rfind with position 0 tests for a prefix; the system's wording after the dash is left out of
    // the comparison.
    EXPECT_EQ(std::string(err->message()).rfind("Open of \"" + p("missing") + "\" for reading failed  (Error 1001) - ", 0), 0u);

    err = wsk_copy_file(p("no/dir/dst").c_str(), p("src").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_CREATE);
    EXPECT_EQ(std::string(err->message()).rfind("Create of \"" + p("no/dir/dst") + "\" failed", 0), 0u);

    // A copy onto itself must not truncate the source.
    err = wsk_copy_file(p("src").c_str(), p("src").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_CREATE);
    EXPECT_EQ(contents(p("src")).size(), 100u);
}

// In a child: the file-size limit cuts the copy short.
TEST_F(FileTest, ShortWriteRemovesTheDestination)
{
    make_file("src", 5000);
    struct Case {
        rlim_t limit;
        std::string text;
        int syserr;
    } cases[] = {
        // The write of the rest after a short one tells why.
        {1000, "Write to \"" + p("dst") + "\" failed  (Error 1008) - ", EFBIG},
        {0, "Write to \"" + p("dst") + "\" failed  (Error 1008) - ", EFBIG},
    };
    for (const auto &c : cases) {
        // The limit and the ignored signal would otherwise stay with the test process; an
        // unprivileged process cannot raise a hard limit again.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // By default this signal ends the process. Ignored, it lets write fail with EFBIG,
            // which the library can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // At 1000 the first write stores 1000 of the 5000 bytes and the next one fails; at 0
            // the very first fails.
            struct rlimit rl = {c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
                _exit(10);
            // The exit codes 10 to 14 tell the parent which step went wrong. _exit skips
            // destructors and the flushing of inherited buffers, so the child does not touch what
            // belongs to the parent.
            Wsk_errp err = wsk_copy_file(p("dst").c_str(), p("src").c_str());
            if (!err)
                _exit(11);
            if (err->code() != WSK_E_WRITE || err->system_error() != c.syserr)
                _exit(12);
            if (std::string(err->message()).rfind(c.text, 0) != 0) {
                std::fprintf(stderr, "got: %s", err->message());
                _exit(13);
            }
            // 14 means that the partly written destination was left behind.
            _exit(exists(p("dst")) ? 14 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "limit " << c.limit;
    }
}

TEST_F(FileTest, CopyToTempTakesAFreshNameAndTheMode)
{
    // Read-only even for its owner, so the copy has to be filled through a descriptor already open
    // for writing.
    make_file("src", 3000, 0440);
    make_file("t.XXXXXX", 10);  // the template itself is never the name
    std::string tmpl = p("t.XXXXXX");
    // The template is replaced in place by the name chosen, which the caller needs to find the
    // file.
    ASSERT_EQ(wsk_copy_to_temp(tmpl, p("src").c_str()), nullptr);
    EXPECT_NE(tmpl, p("t.XXXXXX"));
    EXPECT_EQ(contents(tmpl), contents(p("src")));
    struct stat st;
    ASSERT_EQ(stat(tmpl.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0440u);
    EXPECT_EQ(contents(p("t.XXXXXX")).size(), 10u);
}

// In a child: a copy cut short by the file-size limit leaves no temporary file.
TEST_F(FileTest, CopyToTempRemovesAHalfWrittenCopy)
{
    make_file("src", 5000);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(10);
        std::string tmpl = p("t.XXXXXX");
        Wsk_errp err = wsk_copy_to_temp(tmpl, p("src").c_str());
        if (!err || err->code() != WSK_E_WRITE || err->system_error() != EFBIG)
            _exit(11);
        // No file of the template's own name is made in this test, so a file found here can only
        // be the unfinished copy.
        _exit(exists(tmpl) ? 12 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileTest, CopyIsTimed)
{
    make_file("src", 10);
    // Holds only while nothing else in this process has started the timing, since the stopwatch
    // outlives a single copy.
    EXPECT_EQ(wsk_copy_timing(), nullptr);
    EXPECT_EQ(wsk_copy_file(p("dst").c_str(), p("src").c_str()), nullptr);  // no stopwatch yet
    wsk_copy_init_timing();
    ASSERT_NE(wsk_copy_timing(), nullptr);
    EXPECT_EQ(wsk_copy_file(p("dst").c_str(), p("src").c_str()), nullptr);
    EXPECT_NE(wsk_copy_file(p("dst").c_str(), p("missing").c_str()), nullptr);
    // The copy made before the stopwatch existed is not counted, the failed one is. The check
    // below shows that the error path stops the stopwatch as well.
    EXPECT_EQ(wsk_copy_timing()->count(), 2);
    EXPECT_FALSE(wsk_copy_timing()->running());
}

TEST_F(FileTest, CopyLink)
{
    // The target does not exist: the link's text is copied without being followed.
    ASSERT_EQ(symlink("../some/target", p("link").c_str()), 0);
    EXPECT_EQ(wsk_copy_link(p("copy").c_str(), p("link").c_str()), nullptr);
    char buf[1100];
    ssize_t n = readlink(p("copy").c_str(), buf, sizeof buf);
    ASSERT_GT(n, 0);
    // readlink adds no final zero, so the length has to come from n.
    EXPECT_EQ(std::string(buf, n), "../some/target");

    make_file("plain", 1);
    Wsk_errp err = wsk_copy_link(p("copy2").c_str(), p("plain").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_READLINK);
    EXPECT_EQ(std::string(err->message()).rfind("Readlink of \"" + p("plain") + "\" failed   (Error 1011)", 0), 0u);

    // An existing destination is not replaced, unlike in a file copy.
    err = wsk_copy_link(p("copy").c_str(), p("link").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_SYMLINK);
    EXPECT_EQ(err->system_error(), EEXIST);
    EXPECT_EQ(std::string(err->message()).rfind("Symlink(\"../some/target\", \"" + p("copy") + "\") failed", 0), 0u);
}

TEST_F(FileTest, CreateDirs)
{
    ASSERT_EQ(mkdir(p("a").c_str(), 0755), 0);
    // Two levels are missing, and one call makes both.
    EXPECT_EQ(wsk_create_dirs(p("a/b/c").c_str()), nullptr);
    struct stat st;
    ASSERT_EQ(stat(p("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0777u);  // the process mask is 0
    // Remembered: a second call does not look at the file system.
    ASSERT_EQ(rmdir(p("a/b/c").c_str()), 0);
    // Success therefore does not prove that the directory is still there. Code that removes a
    // directory and asks for it again gets no error and no directory.
    EXPECT_EQ(wsk_create_dirs(p("a/b/c").c_str()), nullptr);
    EXPECT_FALSE(exists(p("a/b/c")));

    EXPECT_EQ(wsk_create_dirs("."), nullptr);
    EXPECT_EQ(wsk_create_dirs("/"), nullptr);
    EXPECT_EQ(wsk_create_dirs(p("x/y/").c_str()), nullptr);
    EXPECT_TRUE(exists(p("x/y")));
    // Only the part before the last slash is created.
    EXPECT_EQ(wsk_create_file_dirs(p("f/g/file.c").c_str()), nullptr);
    EXPECT_TRUE(exists(p("f/g")));
    EXPECT_FALSE(exists(p("f/g/file.c")));
}

TEST_F(FileTest, CreateDirsErrors)
{
    make_file("file", 1);
    Wsk_errp err = wsk_create_dirs(p("file/sub/dir").c_str());
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_MKDIR);
    EXPECT_EQ(err->system_error(), ENOTDIR);
    // The message names the whole path asked for, not the component that stood in the way.
    EXPECT_EQ(std::string(err->message()).rfind("Mkdir of \"" + p("file/sub/dir") + "\" failed", 0), 0u);

    // A relative name in a removed directory: nothing left to create it in.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(mkdir(p("gone").c_str(), 0755), 0);
    ASSERT_EQ(chdir(p("gone").c_str()), 0);
    // Linux lets a process remove its own empty working directory; creating anything in it then
    // fails with ENOENT.
    ASSERT_EQ(rmdir(p("gone").c_str()), 0);
    err = wsk_create_dirs("newdir");
    // Goes back before the result is checked, because a failed assertion would leave the later
    // tests in the removed directory.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_MKDIR);
    EXPECT_EQ(err->system_error(), ENOENT);
}

// A file, a link or nothing is replaced by the rename; a FIFO or a directory is left alone
// with the new file beside it.
TEST_F(FileTest, RenameOverReplacesOnlyFilesAndLinks)
{
    make_file("file", 3);
    ASSERT_EQ(symlink("elsewhere", p("link").c_str()), 0);
    ASSERT_EQ(mkfifo(p("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(p("dir").c_str(), 0700), 0);
    const struct {
        const char *target;
        bool replaced;
    } cases[] = {{"file", true}, {"link", true}, {"missing", true}, {"fifo", false}, {"dir", false}};
    for (const auto &c : cases) {
        // Made anew each round: a successful rename has taken it away, a refused one has left it.
        std::ofstream(p("new")) << "new\n";
        // Zeroed because lstat fills nothing in for "missing".
        struct stat before {};
        lstat(p(c.target).c_str(), &before);
        // The caller supplies the wording, with one %s for each of the two paths.
        Wsk_errp e = wsk_rename_over(p("new").c_str(), p(c.target).c_str(), "Rename of \"%s\" to \"%s\" failed");
        if (c.replaced) {
            EXPECT_EQ(e, nullptr) << c.target;
            EXPECT_EQ(contents(p(c.target)), "new\n");
            EXPECT_FALSE(exists(p("new")));
            continue;
        }
        ASSERT_NE(e, nullptr) << c.target;
        EXPECT_EQ(e->code(), WSK_E_RENAME);
        EXPECT_NE(std::strstr(e->message(), ("\"" + p(c.target) + "\" is not a regular file").c_str()), nullptr);
        struct stat after {};
        lstat(p(c.target).c_str(), &after);
        // st_mode holds the file type as well as the permissions, so this notices a FIFO turned
        // into a plain file.
        EXPECT_EQ(after.st_mode, before.st_mode) << c.target;
        // The new data must survive a refusal under its own name.
        EXPECT_EQ(contents(p("new")), "new\n");
    }
    // A device is to be written into, not replaced by a rename.
    EXPECT_EQ(wsk_target_kind("/dev/null"), Wsk_target_kind::write_into);
}
