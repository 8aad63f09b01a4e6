#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sccslock.h"
#include "wsk_sfile.h"

namespace {

// PID has exited and waits to be reaped.
bool process_exited(pid_t pid)
{
    siginfo_t info = {};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::string host()
{
    std::string t = wsk_lock_text(1);
    return t.substr(2, t.size() - 3);
}

class LockTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = wsk_lock_params();
        wsk_lock_params() = Wsk_lock_params{3, 5, 0};
    }
    void TearDown() override { wsk_lock_params() = saved; }
    Wsk_lock_params saved;
    fx::Scratch tmp;
};

}  // namespace

TEST_F(LockTest, CountedLockMakesOneZfile)
{
    Wsk_sfile sf((tmp / "s.a.c").c_str());
    const std::string z = tmp / "z.a.c";
    ASSERT_FALSE(sf.lock_file());
    struct stat first;
    ASSERT_EQ(stat(z.c_str(), &first), 0);
    EXPECT_EQ(fx::read_file(z), std::to_string(getpid()) + " " + host() + "\n");
    EXPECT_EQ(mylock(z.c_str(), getpid()), 1);
    ASSERT_FALSE(sf.lock_file());
    EXPECT_EQ(sf.lock_count, 2);
    struct stat second;
    ASSERT_EQ(stat(z.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    sf.unlock_file();
    EXPECT_TRUE(exists(z.c_str()));
    sf.unlock_file();
    EXPECT_FALSE(exists(z.c_str()));
    sf.unlock_file();
    EXPECT_EQ(sf.lock_count, 0);
    // Only the lock file itself is left behind, never the temporary one.
    auto r = fx::run(tmp.dir, {"ls", "-A"});
    EXPECT_EQ(r.out, "");
}

TEST_F(LockTest, NameWithoutSTakesNoLock)
{
    Wsk_sfile sf((tmp / "x.a.c").c_str());
    ASSERT_FALSE(sf.lock_file());
    EXPECT_EQ(sf.lock_count, 0);
    EXPECT_EQ(fx::run(tmp.dir, {"ls", "-A"}).out, "");
    sf.unlock_file();
}

// Ours with this host, or an SCCS command's bare pid.
TEST_F(LockTest, DeadProcessOfThisHostIsTakenOver)
{
    for (const std::string &text : {std::to_string(fx::dead_pid()) + " " + host() + "\n", std::to_string(fx::dead_pid())}) {
        const std::string z = tmp / "z.a.c";
        fx::write_file(z, text);
        Wsk_sfile sf((tmp / "s.a.c").c_str());
        ASSERT_FALSE(sf.lock_file()) << text;
        EXPECT_EQ(mylock(z.c_str(), getpid()), 1);
        sf.unlock_file();
        EXPECT_FALSE(exists(z.c_str()));
    }
}

// Before SCCS commands run: a dead z-file goes, and then an x-file without a lock beside its
// s-file.
TEST_F(LockTest, DeadLocksAndTheirCopiesAreBroken)
{
    const std::string s = tmp / "s.a.c", z = tmp / "z.a.c", x = tmp / "x.a.c";
    fx::write_file(s, "the s-file\n");
    const struct {
        std::string lock;  // empty: no z-file
        bool broken;
    } cases[] = {{std::to_string(fx::dead_pid()), true}, {"", true}, {std::to_string(getppid()), false},
                 {std::to_string(fx::dead_pid()) + " elsewhere.example\n", false}};
    // One s-file at a time, and through a scan of the directory that looks at it.
    const std::function<void()> ways[] = {[&] { wsk_break_dead_locks(s); },
                                          [&] { Wsk_dead_lock_scan(tmp.str()).break_dead_locks(s); }};
    for (const auto &breaking : ways)
        for (const auto &c : cases) {
            if (!c.lock.empty())
                fx::write_file(z, c.lock);
            const std::string smoosh = tmp / "p.a.c.smoosh.tmp";
            fx::write_file(x, "half a copy\n");
            fx::write_file(smoosh, "1.1 1.2 u 26/01/01 00:00:00\n");
            breaking();
            EXPECT_EQ(exists(z.c_str()), !c.lock.empty() && !c.broken) << c.lock;
            EXPECT_EQ(exists(x.c_str()), !c.broken) << c.lock;
            EXPECT_EQ(exists(smoosh.c_str()), !c.broken) << c.lock;
            EXPECT_EQ(fx::read_file(s), "the s-file\n");
            for (const std::string &f : {z, x, smoosh})
                unlink(f.c_str());
        }
}

// A scan finds each of the three for its own s-file only, and nothing in a missing directory.
TEST_F(LockTest, ADirectoryScanLooksOnlyWhereSomethingWasLeft)
{
    fx::write_file(tmp / "s.a.c", "the s-file\n");
    for (const char *left : {"z.a.c", "x.a.c", "p.a.c.smoosh.tmp"}) {
        fx::write_file(tmp / left, std::to_string(fx::dead_pid()));
        const Wsk_dead_lock_scan scan(tmp.str());
        scan.break_dead_locks(tmp / "s.b.c");
        EXPECT_TRUE(exists((tmp / left).c_str())) << left;
        scan.break_dead_locks(tmp / "s.a.c");
        EXPECT_FALSE(exists((tmp / left).c_str())) << left;
    }
    fx::write_file(tmp / "x.a.c", "half a copy\n");
    Wsk_dead_lock_scan(tmp / "none").break_dead_locks(tmp / "none/s.a.c");
    EXPECT_TRUE(exists((tmp / "x.a.c").c_str()));
}

// Every other z-file is waited for, then the lock fails with 2068 and the z-file stays.
TEST_F(LockTest, ForeignLocksAreWaitedFor)
{
    const std::string dead = std::to_string(fx::dead_pid());
    const std::pair<const char *, std::string> cases[] = {
        {"live process", std::to_string(getppid()) + " " + host() + "\n"},
        {"other host", dead + " elsewhere.example\n"},
        {"SCCS command, newline", dead + "\n"},
        {"three bytes", "abc"},
        {"binary pid", std::string("\x01\x02\x03\x04", 4)},
        {"extra words", dead + " " + host() + " more\n"},
    };
    for (const auto &c : cases) {
        const std::string z = tmp / "z.a.c";
        fx::write_file(z, c.second);
        Wsk_sfile sf((tmp / "s.a.c").c_str());
        Wsk_errp e = sf.lock_file();
        ASSERT_TRUE(e) << c.first;
        EXPECT_EQ(e->code(), WSK_E_SFILE_LOCK);
        EXPECT_NE(std::strstr(e->message(), ("SCCS error for file \"" + sf.path +
                                             "\" - cannot create lock file (cm4)").c_str()),
                  nullptr);
        EXPECT_EQ(fx::read_file(z), c.second) << c.first;
        EXPECT_EQ(sf.lock_count, 0);
        EXPECT_EQ(unlockit(z.c_str(), getpid()), -1);
        EXPECT_TRUE(exists(z.c_str()));
        unlink(z.c_str());
    }
}

namespace {

// A process that has Z open for writing (or, READ_ONLY, for reading) and then stops itself
// before it writes anything: an SCCS command stalled between linking its z-file and writing
// its pid into it.
pid_t stopped_holder(const std::string &z, bool read_only = false)
{
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(z.c_str(), read_only ? O_RDONLY : O_WRONLY);
        raise(SIGSTOP);
        _exit(fd >= 0 ? 0 : 1);
    }
    siginfo_t info = {};
    waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOWAIT);
    return pid;
}

void end(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The pid of a process that has ended and been reaped.
pid_t gone_pid()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The processes strace (process TRACER) runs: the program traced and, at its start, the
// children strace makes to probe what ptrace offers.
std::vector<pid_t> traced_children(pid_t tracer)
{
    std::istringstream children(
        fx::read_file("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children"));
    std::vector<pid_t> pids;
    for (long pid; children >> pid;)
        pids.push_back(pid_t(pid));
    return pids;
}

// PID is stopped in unlink or unlinkat.
bool in_unlink(pid_t pid)
{
    const std::string call = fx::read_file("/proc/" + std::to_string(pid) + "/syscall");
    return call.rfind(std::to_string(SYS_unlink) + " ", 0) == 0 || call.rfind(std::to_string(SYS_unlinkat) + " ", 0) == 0;
}

}  // namespace

// Two commands find one dead lock: the first is held up just before it removes the lock,
// the second breaks it meanwhile and takes the lock. The first must not remove the second's.
TEST_F(LockTest, SecondBreakerOfADeadLockKeepsTheLockItTakes)
{
    if (const char *sfile = std::getenv("FORGEBAY_TEST_BREAK_LOCK")) {  // the first, under strace
        wsk_break_dead_locks(sfile);
        return;
    }
    const std::string strace = "/usr/bin/strace";
    ASSERT_EQ(access(strace.c_str(), X_OK), 0) << "strace is needed (Debian package strace)";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string s = tmp / "s.a.c", z = tmp / "z.a.c";
    fx::write_file(z, std::to_string(gone_pid()) + " " + host() + "\n");
    pid_t tracer = fork();
    if (tracer == 0) {
        setenv("FORGEBAY_TEST_BREAK_LOCK", s.c_str(), 1);
        execl(strace.c_str(), "strace", "-qq", "-o", "/dev/null", "-P", z.c_str(), "-e", "trace=unlink,unlinkat",
              "-e", "inject=unlink,unlinkat:delay_enter=2000000:when=1", self,
              "--gtest_filter=LockTest.SecondBreakerOfADeadLockKeepsTheLockItTakes", static_cast<char *>(nullptr));
        _exit(127);
    }
    bool held_up = false;
    for (int i = 0; i < 6000 && !held_up && !process_exited(tracer); ++i) {
        for (pid_t child : traced_children(tracer))
            held_up = held_up || in_unlink(child);
        if (!held_up)
            usleep(10000);
    }
    ASSERT_TRUE(held_up) << "the first breaker never reached its removal of the lock";

    Wsk_sfile sf(s.c_str());
    const bool took = sf.lock_file() == 0;
    int status = -1;
    waitpid(tracer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (took) {
        EXPECT_EQ(fx::read_file(z), wsk_lock_text(getpid())) << "the first breaker removed the lock the second took";
        sf.unlock_file();
    }
    ASSERT_FALSE(sf.lock_file()) << "the dead lock is gone once the first breaker is done";
    sf.unlock_file();
}

// The z-file of a killed command: empty with no process that has it open for writing, or
// of a process gone but not yet reaped, is dead at once. An empty one that a live process
// has open for writing is held, however old, and dead once that process is gone.
TEST_F(LockTest, EmptyLocksWithoutAWriterAndZombiesAreDead)
{
    const std::string s = tmp / "s.a.c", z = tmp / "z.a.c";
    pid_t zombie = fork();
    if (zombie == 0)
        _exit(0);
    for (int i = 0; i < 500 && !process_exited(zombie); ++i)
        usleep(2000);
    const std::pair<const char *, std::function<bool()>> ways[] = {{"lock_file", [&] {
                                                                        Wsk_sfile sf(s.c_str());
                                                                        if (sf.lock_file())
                                                                            return false;
                                                                        sf.unlock_file();
                                                                        return true;
                                                                    }},
                                                                   {"wsk_break_dead_locks", [&] {
                                                                        wsk_break_dead_locks(s);
                                                                        return !exists(z.c_str());
                                                                    }}};
    const struct timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    for (const auto &[way, taken] : ways) {
        fx::write_file(z, "");
        EXPECT_TRUE(taken()) << way;
        EXPECT_FALSE(exists(z.c_str())) << way;

        fx::write_file(z, std::to_string(zombie));
        EXPECT_TRUE(taken()) << way;
        EXPECT_FALSE(exists(z.c_str())) << way;

        fx::write_file(z, "");
        pid_t reader = stopped_holder(z, true);
        EXPECT_TRUE(taken()) << way << ": a reader is no writer";
        end(reader);

        fx::write_file(z, "");
        pid_t writer = stopped_holder(z);
        ASSERT_EQ(utimensat(AT_FDCWD, z.c_str(), long_ago, 0), 0);
        EXPECT_FALSE(taken()) << way;
        EXPECT_TRUE(exists(z.c_str())) << way;
        end(writer);
        EXPECT_TRUE(taken()) << way;
        EXPECT_FALSE(exists(z.c_str())) << way;
    }
    waitpid(zombie, nullptr, 0);
}

// A z-file written by CSSC while it works on the file.
TEST_F(LockTest, LiveCsscLockIsWaitedFor)
{
    const std::string s = tmp / "s.f.c", z = tmp / "z.f.c";
    ASSERT_EQ(mkfifo(s.c_str(), 0644), 0);  // CSSC holds its lock while it waits to read
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(tmp.dir.c_str()) == 0) {
            int nul = open("/dev/null", O_WRONLY);
            dup2(nul, 1);
            dup2(nul, 2);
            std::string get = fx::sccs_dir() + "/get";
            execl(get.c_str(), get.c_str(), "-e", "s.f.c", static_cast<char *>(nullptr));
        }
        _exit(127);
    }
    for (int i = 0; i < 500 && !exists(z.c_str()); ++i)
        usleep(10000);
    ASSERT_TRUE(exists(z.c_str()));
    EXPECT_EQ(fx::read_file(z), std::to_string(pid));
    Wsk_sfile sf(s.c_str());
    Wsk_errp e = sf.lock_file();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_SFILE_LOCK);
    EXPECT_EQ(fx::read_file(z), std::to_string(pid));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Its process is gone: the lock is taken over.
    ASSERT_FALSE(sf.lock_file());
    EXPECT_EQ(mylock(z.c_str(), getpid()), 1);
    sf.unlock_file();
}

// While we hold the lock, CSSC's get -e does not get through.
TEST_F(LockTest, CsscWaitsForOurLock)
{
    std::string path = fx::cssc_history(tmp.dir, "w.c", {"a\n"});
    Wsk_sfile sf(path.c_str());
    ASSERT_FALSE(sf.lock_file());
    auto r = fx::run(tmp.dir, {"timeout", "-s", "KILL", "1.5", fx::sccs_dir() + "/get", "-e", "s.w.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(exists((tmp / "p.w.c").c_str()));
    EXPECT_EQ(mylock((tmp / "z.w.c").c_str(), getpid()), 1);
    sf.unlock_file();
    r = fx::sccs(tmp.dir, "get", {"-e", "s.w.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists((tmp / "p.w.c").c_str()));
}

TEST(LockHelpers, DnameCatXmsg)
{
    const std::pair<const char *, const char *> dirs[] = {
        {"a/b/z.c", "a/b"}, {"z.c", "."}, {"/z.c", "/"}, {"/a/z.c", "/a"}};
    for (const auto &d : dirs)
        EXPECT_EQ(dname(d.first), d.second) << d.first;
    EXPECT_EQ(cat({"a", "/", "b", nullptr}), "a/b");

    struct Case {
        int err;
        const char *text;
    };
    const Case cases[] = {
        {ENOENT, "`f' nonexistent (ut4)"},
        {EACCES, "directory containing file `f' unwritable (ut2)"},
        {EMFILE, "no file (ut3)"},
        {EFBIG, "write error (ut8)"},
        {ENOSPC, "no space! (ut10)"},
        {EIO, "errno = 5, function = `lockit' (ut11)"},
    };
    for (const auto &c : cases) {
        int before = sccs_fatal_count();
        errno = c.err;
        EXPECT_EQ(xmsg("f", "lockit"), -1);
        EXPECT_STREQ(sccs_fatal_text(), c.text);
        EXPECT_EQ(sccs_fatal_count(), before + 1);
    }
    std::string long_name(300, 'n');
    errno = ENOENT;
    xmsg(long_name.c_str(), "lockit");
    EXPECT_EQ(std::strlen(sccs_fatal_text()), 127u);
}

TEST_F(LockTest, OnelockOnTakenLock)
{
    const std::string z = tmp / "z.q", t = tmp / "tmpname";
    EXPECT_EQ(onelock(getpid(), t.c_str(), z.c_str()), 0);
    EXPECT_EQ(onelock(getpid(), t.c_str(), z.c_str()), -1);
    EXPECT_FALSE(exists(t.c_str()));
    EXPECT_EQ(unlockit(z.c_str(), getpid() + 1), -1);
    EXPECT_EQ(unlockit(z.c_str(), getpid()), 0);
    EXPECT_EQ(lockit(z.c_str(), 0, getpid()), -1);  // no attempts
    EXPECT_FALSE(exists(z.c_str()));
}

// A lock temporary that cannot be written (a full disk, here a file-size limit) is an error
// at once, with its text and system error, not a held lock waited for.
TEST_F(LockTest, AnUnwritableLockTemporaryFailsAtOnce)
{
    wsk_lock_params() = Wsk_lock_params{3, 60000, 0};
    struct rlimit saved_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    struct sigaction ignore = {}, saved_action;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved_action);
    struct rlimit none = saved_limit;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    Wsk_sfile sf((tmp / "s.a.c").c_str());
    const auto start = std::chrono::steady_clock::now();
    Wsk_errp e = sf.lock_file();
    const auto took = std::chrono::steady_clock::now() - start;
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    sigaction(SIGXFSZ, &saved_action, nullptr);
    ASSERT_TRUE(e);
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(e->code(), WSK_E_SFILE_LOCK);
    EXPECT_EQ(e->system_error(), EFBIG);
    EXPECT_NE(std::strstr(e->message(), "cannot create lock file (cm4)\nwrite error (ut8)"), nullptr) << e->message();
    EXPECT_EQ(sf.lock_count, 0);
    EXPECT_EQ(fx::run(tmp.dir, {"ls", "-A"}).out, "");
}
