// Catalogue start-up, the saved umask, file kinds and the workspace variables.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cmdname.h"
#include "ksm_services.h"
#include "ksm_signals.h"
#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "wsk_sccslock.h"
#include "wsk_wake.h"

// Exercises services that act on the whole process: the message catalogue, the saved umask, the
// shared file kind objects, the workspace variables, and the signal notes that cut waits short.
// Much of this state is global, so the order of steps within a test matters, and several tests put
// back the mask, signal handling or lock settings they changed. The signal tests raise real
// signals in the test process, which lives on because a Wsk_signal_note is catching them at that
// moment.
TEST(LibksmInit, NeedsNlspath)
{
    unsetenv("NLSPATH");
    testing::internal::CaptureStderr();
    EXPECT_EQ(libksm_init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Set NLSPATH before opening catalogue file\n");
    // Texts are still available after a failed start, from the built-in wording.
    EXPECT_STREQ(libksm_text(KSM_FILETYPE_DIRECTORY), "directory");

    setenv("NLSPATH", "/nonexistent/%N.cat", 1);
    // A catalogue that cannot be found is no failure; only an unset NLSPATH is. The built-in texts
    // serve here as well.
    EXPECT_EQ(libksm_init(), 0);
    EXPECT_STREQ(libksm_text(KSM_FILETYPE_SYMLINK), "symlink");
    libksm_fini();
    unsetenv("NLSPATH");
}

TEST(LibksmInit, StagedCatalogue)
{
    const char *stage = std::getenv("FORGEBAY_STAGE");
    // Without the staged tree the test fails instead of being skipped.
    ASSERT_NE(stage, nullptr);
    std::string cat = std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/libksm_1.cat";
    ASSERT_EQ(access(cat.c_str(), R_OK), 0) << cat;
    // In NLSPATH, %N stands for the catalogue name, so the path leads to the libksm_1.cat checked
    // above.
    setenv("NLSPATH", (std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/%N.cat").c_str(), 1);
    ASSERT_EQ(libksm_init(), 0);
    EXPECT_STREQ(libksm_text(KSM_NO_CURRENT_DIRECTORY), "%s: Could not determine current directory.\n");
    // Messages show only the last part of the command path, hence "ferryin:" below.
    wsk_set_full_cmdname("/usr/bin/ferryin");
    testing::internal::CaptureStderr();
    libksm_print_cwd_error();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ferryin: Could not determine current directory.\n");
    wsk_set_full_cmdname(nullptr);
    libksm_fini();
    unsetenv("NLSPATH");
}

TEST(Umask, SaveLeavesTheMaskAlone)
{
    // Holds only as long as nothing in this process has called umask_save() before.
    EXPECT_EQ(umask_get(), 0);
    mode_t old = umask(027);
    umask_save();
    EXPECT_EQ(umask_get(), 027);
    // A mask can be read only by setting one, so this call both restores the old mask and returns
    // the one umask_save() left.
    mode_t now = umask(old);
    EXPECT_EQ(now, 027);
}

TEST(Filetype, CompatibilityAndWords)
{
    Wsk_filetype *f1 = wsk_get_filetype(1), *f3 = wsk_get_filetype(3), *dir = wsk_get_filetype(4),
                 *link = wsk_get_filetype(5), *unk = wsk_get_filetype(0);
    EXPECT_EQ(f1, wsk_get_filetype(1));  // one shared object per kind
    // Kinds 1, 2 and 3 are all files and go together; a directory, a symlink and the unknown kind
    // each match only themselves here.
    EXPECT_TRUE(f1->compatible(f3));
    EXPECT_TRUE(f3->compatible(wsk_get_filetype(2)));
    EXPECT_FALSE(f1->compatible(dir));
    EXPECT_FALSE(dir->compatible(link));
    EXPECT_FALSE(unk->compatible(f1));
    EXPECT_TRUE(dir->compatible(dir));
    EXPECT_TRUE(unk->compatible(unk));
    EXPECT_STREQ(unk->get_string(), "unknown");
    EXPECT_STREQ(f1->get_string(), "file");
    EXPECT_STREQ(f3->get_string(), "file");
    EXPECT_STREQ(dir->get_string(), "directory");
    EXPECT_STREQ(link->get_string(), "symlink");
    // A number outside the known kinds gives the shared unknown object, not null.
    EXPECT_EQ(wsk_get_filetype(17), unk);
}

TEST(KeystowEnv, Variables)
{
    // Starts with old content to show that an unset variable empties the buffer. The path variable
    // below reports the same case with a null pointer instead.
    char buf[1024] = "junk";
    unsetenv("KEYSTOW_WS");
    getenv_keystow_ws(buf);
    EXPECT_STREQ(buf, "");
    setenv("KEYSTOW_WS", "/ws/child", 1);
    getenv_keystow_ws(buf);
    EXPECT_STREQ(buf, "/ws/child");

    const char *path = "junk";
    unsetenv("KEYSTOW_WSPATH");
    getenv_keystow_wspath(&path);
    EXPECT_EQ(path, nullptr);
    setenv("KEYSTOW_WSPATH", "/a:/b", 1);
    getenv_keystow_wspath(&path);
    EXPECT_STREQ(path, "/a:/b");
}

TEST(SignalNote, NotesSharesRestoresAndEndsChildren)
{
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    EXPECT_EQ(Wsk_signal_note::caught(), 0);
    {
        Wsk_signal_note outer;
        ::raise(SIGINT);
        {
            // Notes nest and share one record: the signal raised here is counted with the outer
            // one, and the end of the inner note clears nothing.
            Wsk_signal_note inner;
            ::raise(SIGTERM);
            EXPECT_EQ(Wsk_signal_note::caught(), SIGINT);  // the first one counts
            EXPECT_EQ(Wsk_signal_note::count(), 2);
        }
        EXPECT_EQ(Wsk_signal_note::caught(), SIGINT);
        // A child waited for after the note is ended, not waited out.
        char *argv[] = {const_cast<char *>("sleep"), const_cast<char *>("600"), nullptr};
        // The sleep would last ten minutes. ksm_wait sees the SIGINT noted earlier, ends the child
        // and reports it as killed.
        Ksm_spawn req{"/bin/sleep", argv};
        pid_t pid = -1;
        ASSERT_EQ(ksm_spawn(req, &pid), nullptr);
        Wsk_errp e = ksm_wait(pid, "/bin/sleep", argv);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code(), WSK_E_COMMAND_KILLED);  // killed by a signal
    }
    // The end of the outermost note clears the record and gives SIGTERM back its former handler.
    EXPECT_EQ(Wsk_signal_note::caught(), 0);
    EXPECT_EQ(Wsk_signal_note::count(), 0);
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // An ignored signal stays ignored.
    ::signal(SIGHUP, SIG_IGN);
    {
        Wsk_signal_note note;
        ::raise(SIGHUP);
        // The note leaves an ignored signal alone, so raising it records nothing.
        EXPECT_EQ(Wsk_signal_note::caught(), 0);
    }
    ::signal(SIGHUP, SIG_DFL);
}

// A signal noted before a wait begins ends the wait all the same: a lock wait, a pause, and a
// child whose whole process group goes with it.
TEST(SignalNote, AWaitThatStartsAfterTheSignalEndsAtOnce)
{
    char dir[] = "/tmp/ksm_wake.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string z = std::string(dir) + "/z.a.c";
    // The parent is sure to be running, so the lock cannot be taken over as one left by a dead
    // process.
    std::ofstream(z) << wsk_lock_text(::getppid());  // held by a live process
    // wsk_lock_params() gives access to the shared settings themselves, so a copy is kept and put
    // back at the end.
    const Wsk_lock_params saved = wsk_lock_params();
    wsk_lock_params() = Wsk_lock_params{3, 600000, 600000};
    {
        Wsk_signal_note note;
        EXPECT_FALSE(wsk_wake_raised());
        ::raise(SIGTERM);
        EXPECT_TRUE(wsk_wake_raised());
        // False means that the pause was cut short; the pause of 1 ms after the note has ended
        // returns true.
        EXPECT_FALSE(wsk_pause_ms(600000));
        EXPECT_EQ(lockit(z.c_str(), 3, ::getpid()), -1);

        char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                        const_cast<char *>("sleep 600 & sleep 600"), nullptr};
        Ksm_spawn req{"/bin/sh", argv};
        // Puts the shell in a process group of its own, so ending the group also reaches the sleep
        // it started in the background.
        req.own_group = true;
        pid_t pid = -1;
        ASSERT_EQ(ksm_spawn(req, &pid), nullptr);
        Wsk_errp e = ksm_wait(pid, "/bin/sh", argv);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code(), WSK_E_COMMAND_KILLED);
        int tries = 0;
        // Signal 0 only asks whether the group -pid still has a member. Ended processes can linger
        // until they are reaped, so the loop allows about five seconds, in steps of 10 ms.
        while (::kill(-pid, 0) == 0 && ++tries < 500)
            ::usleep(10000);
        EXPECT_EQ(::kill(-pid, 0), -1);  // the background sleep went with it
    }
    EXPECT_FALSE(wsk_wake_raised());  // the note's end resets it
    EXPECT_TRUE(wsk_pause_ms(1));
    wsk_lock_params() = saved;
    ::unlink(z.c_str());
    ::rmdir(dir);
}
