// Command locks: the lines of the locks file, the refusal text with the age of each holder,
// taking and releasing locks, and removal by number.
#include <unistd.h>

#include "cmdname.h"
#include "ksm_fixture.h"
#include "wsk_cmdlock.h"

namespace {
// Drives the lock calls of a workspace against a real locks file under "ws". Two parameterized
// fixtures feed tables to Wsk_cmdlock alone, one for parsing and formatting a line, one for the
// age in its message. The remaining tests mostly go through obtain_lock, release_lock and
// print_locks, or write the locks file by hand, and then compare its exact text and the error
// codes. Locks are matched by the content of their line, so a test can add or release one on
// behalf of another process.
class CmdlockTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        // A new lock takes its command from this name, here "ferryin". It is set again for each
        // test because one of them changes it.
        wsk_set_full_cmdname("/some/bin/ferryin");
        make_ws("ws");
        w_ = ws("ws");
    }
    std::string locks_file() const { return md("ws", "locks"); }
    std::unique_ptr<Wsk_workspace> w_;
};

// A line as read, the fields it must give, and the line format_lock_line must write from them.
struct LineCase {
    const char *line;
    int type;
    const char *command;
    int pid;
    const char *host;
    const char *user;
    long time;
    const char *formatted;
};

// Reading a line never fails: what is missing gets a default. "read ferryin 42" has no host, user
// or time and gives Unknown, Unknown and 0, and an empty line gives pid -1. A type word other than
// exact lower-case "write" counts as a read lock, so "WRITE" is read as "read".
const LineCase line_cases[] = {
    {"write ferryout 12 hostA alice 1000", WSK_WRITE_LOCK, "ferryout", 12, "hostA", "alice", 1000,
     "write ferryout 12 hostA alice 1000"},
    {"read ferryin 7 h u 5", WSK_READ_LOCK, "ferryin", 7, "h", "u", 5, "read ferryin 7 h u 5"},
    {"read ferryin 42", WSK_READ_LOCK, "ferryin", 42, "Unknown", "Unknown", 0, "read ferryin 42 Unknown Unknown 0"},
    {"bogus cmd 3 h u 9", WSK_READ_LOCK, "cmd", 3, "h", "u", 9, "read cmd 3 h u 9"},
    {"WRITE cmd 3 h u 9", WSK_READ_LOCK, "cmd", 3, "h", "u", 9, "read cmd 3 h u 9"},
    {"", WSK_READ_LOCK, "Unknown", -1, "Unknown", "Unknown", 0, "read Unknown -1 Unknown Unknown 0"},
};

class CmdlockLine : public CmdlockTest, public testing::WithParamInterface<LineCase> {};

struct AgeCase {
    long age;
    const char *text;
};

// Days and hours are split off first and only the rest is rounded to minutes, with no carry. So
// 3599 seconds is no full hour and prints as 60 minutes, while 3600 prints as 1 hour and 0
// minutes. 29 seconds round down and 40 round up. Once there is a larger unit the smaller ones are
// printed even when zero.
const AgeCase age_cases[] = {
    {20, "0 minutes\n"},
    {50, "1 minutes\n"},
    {3599, "60 minutes\n"},
    {3600, "1 hours, 0 minutes\n"},
    {86400 + 2 * 3600 + 29 * 60 + 40, "1 days, 2 hours, 30 minutes\n"},
    {86400 + 10, "1 days, 0 hours, 0 minutes\n"},
    {3 * 86400 + 5 * 3600 + 29, "3 days, 5 hours, 0 minutes\n"},
};

class CmdlockAge : public CmdlockTest, public testing::WithParamInterface<AgeCase> {};
}

TEST_P(CmdlockLine, ReadAndFormat)
{
    const LineCase &c = GetParam();
    Wsk_cmdlock l(c.line, w_.get());
    EXPECT_EQ(l.type, c.type);
    EXPECT_EQ(l.command, c.command);
    EXPECT_EQ(l.pid, c.pid);
    EXPECT_EQ(l.host, c.host);
    EXPECT_EQ(l.user, c.user);
    EXPECT_EQ(l.time, c.time);
    EXPECT_EQ(l.format_lock_line(), c.formatted);
    // The defaults are written out in full, so a line that came in short still matches itself
    // after a round trip. compare gives 1 for a match, unlike strcmp.
    Wsk_cmdlock again(l.format_lock_line().c_str(), w_.get());
    EXPECT_EQ(again.compare(&l), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, CmdlockLine, testing::ValuesIn(line_cases));

TEST_P(CmdlockAge, Message)
{
    Wsk_cmdlock l("read ferryin 4242 otherhost alice 1000000", w_.get());
    // The current time is passed in, the lock's fixed 1000000 plus the age, so the result doesn't
    // depend on the clock.
    EXPECT_EQ(l.format_msg(1000000 + GetParam().age),
              std::string("    User alice has been running a ferryin command (pid 4242)\n        on otherhost for ") +
                  GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ages, CmdlockAge, testing::ValuesIn(age_cases));

TEST_F(CmdlockTest, NewLockDescribesThisProcess)
{
    Wsk_cmdlock l(WSK_WRITE_LOCK, w_.get());
    EXPECT_EQ(l.command, "ferryin");
    EXPECT_EQ(l.pid, static_cast<int>(getpid()));
    EXPECT_EQ(l.type_str(), std::string("write"));
    // The second may turn between making the lock and this check, so a small difference is
    // allowed.
    EXPECT_LE(std::abs(l.time - static_cast<long>(time(nullptr))), 2);
}

// A command name that is not one plain word still gives a line that reads back as this
// lock, so its pid and host are never taken from the name.
TEST_F(CmdlockTest, NewLockLineReadsBackWhateverTheCommandName)
{
    const std::string long_name(150, 'c');
    // Blanks and tabs in the base name become underscores, since fields are split at white space;
    // nothing after the last slash gives "Unknown", and 150 characters are cut to 99.
    const struct {
        std::string argv0, command;
    } cases[] = {
        {"/bin/x 99999 " + std::string(wsk_hostname()), "x_99999_" + std::string(wsk_hostname())},
        {"/bin/tab\there", "tab_here"},
        {"/bin/", "Unknown"},
        {"/bin/" + long_name, long_name.substr(0, 99)},
    };
    for (const auto &c : cases) {
        wsk_set_full_cmdname(c.argv0.c_str());
        Wsk_cmdlock mine(WSK_WRITE_LOCK, w_.get());
        EXPECT_EQ(mine.command, c.command) << c.argv0;
        Wsk_cmdlock back(mine.format_lock_line().c_str(), w_.get());
        EXPECT_EQ(back.compare(&mine), 1) << mine.format_lock_line();
        EXPECT_EQ(back.pid, static_cast<int>(getpid())) << mine.format_lock_line();
    }
}

TEST_F(CmdlockTest, ReadersShareWritersExclude)
{
    std::unique_ptr<Wsk_cmdlock> r1, r2, w;
    ASSERT_EQ(text_of(w_->obtain_lock(WSK_READ_LOCK, r1)), "");
    ASSERT_TRUE(r1);
    std::string one = read_file(locks_file());
    EXPECT_EQ(one, "VERSION 1\n" + r1->format_lock_line() + "\n");
    EXPECT_EQ(mode_of(locks_file()), 0644);
    // A second reader (another command) shares the workspace.
    {
        // This lock goes straight into the file with a pid and host that are not this process's.
        // The inner scope ends the locks object before the next lock call, and r2 is a copy
        // because "other" ends there too.
        Wsk_cmdlock other("read ferryout 99 elsewhere bob 0", w_.get());
        std::unique_ptr<Wsk_md_locks> locks;
        ASSERT_EQ(text_of(w_->get_md_locks(locks)), "");
        ASSERT_EQ(text_of(locks->add_line(other.format_lock_line().c_str())), "");
        r2 = other.copy();
    }
    EXPECT_FALSE(w_->is_writelocked());

    Wsk_errp refused = w_->obtain_lock(WSK_WRITE_LOCK, w);
    EXPECT_EQ(code_of(refused), 2021);
    EXPECT_FALSE(w);
    std::string head = "ferryin: Cannot obtain a write lock in workspace \"" + std::string(w_->wsname()) +
                       "\"\nbecause it has the following locks:\n";
    // A refused writer is told of both readers, in file order, and the file stays as it was.
    EXPECT_EQ(text_of(refused), head + r1->format_msg() + r2->format_msg());
    EXPECT_EQ(read_file(locks_file()), one + r2->format_lock_line() + "\n");

    ASSERT_EQ(text_of(w_->release_lock(r1.get())), "");
    // r2 was not obtained through w_, yet it can be released, because only its line has to match.
    ASSERT_EQ(text_of(w_->release_lock(r2.get())), "");
    EXPECT_EQ(read_file(locks_file()), "VERSION 1\n");
    // Releasing a line already gone changes nothing.
    EXPECT_EQ(text_of(w_->release_lock(r2.get())), "");
    EXPECT_EQ(read_file(locks_file()), "VERSION 1\n");

    ASSERT_EQ(text_of(w_->obtain_lock(WSK_WRITE_LOCK, w)), "");
    EXPECT_TRUE(w_->is_writelocked());
    std::unique_ptr<Wsk_cmdlock> r3;
    Wsk_errp read_refused = w_->obtain_lock(WSK_READ_LOCK, r3);
    EXPECT_EQ(code_of(read_refused), 2021);
    EXPECT_NE(text_of(read_refused).find("Cannot obtain a read lock"), std::string::npos);
    // 7 is neither lock type. The answer is 2019 and not 2021 although w still holds the write
    // lock, so the type is checked before the holders.
    EXPECT_EQ(code_of(w_->obtain_lock(7, r3)), 2019);
}

TEST_F(CmdlockTest, ReadRefusalListsWritersOnly)
{
    // Written by hand to have readers around a writer. Only the writer stands in the way of
    // another reader, so only it may be named.
    write_file(locks_file(), "VERSION 1\nread a 1 h u 0\nwrite b 2 h u 0\nread c 3 h u 0\n");
    std::unique_ptr<Wsk_cmdlock> r;
    Wsk_errp err = w_->obtain_lock(WSK_READ_LOCK, r);
    ASSERT_EQ(code_of(err), 2021);
    // The message reads "running a NAME command", so "a command" can match only the lock of
    // command a; the writer's text is "a b command".
    EXPECT_EQ(text_of(err).find("a command"), std::string::npos);
    EXPECT_NE(text_of(err).find("b command"), std::string::npos);
    EXPECT_EQ(text_of(err).find("c command"), std::string::npos);
}

TEST_F(CmdlockTest, ReleaseByNumber)
{
    write_file(locks_file(), "VERSION 1\nread a 1 h u 0\nread b 2\nread c 3 h u 0\n");
    // Numbers count the locks from 1, without the VERSION line. There are three, so 4 removes
    // nothing and is no error.
    ASSERT_EQ(text_of(w_->release_lock(4)), "");
    ASSERT_EQ(text_of(w_->release_lock(2)), "");
    EXPECT_EQ(read_file(locks_file()), "VERSION 1\nread a 1 h u 0\nread c 3 h u 0\n");
    // Starts at a value print_locks can't give, so a count left unset would show.
    int count = -1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(text_of(w_->print_locks(&count)), "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out.rfind("1)     User u has been running a a command (pid 1)\n", 0), 0u);
    // Numbers are positions, not lasting names: c was 3 and is 2 once b has gone. Removing several
    // by number has to allow for that shift.
    EXPECT_NE(out.find("\n2)     User u has been running a c command (pid 3)\n"), std::string::npos);
}

TEST_F(CmdlockTest, NotRealWorkspaceTakesNoLock)
{
    mkdirs("plain");
    auto plain = ws("plain");
    testing::internal::CaptureStdout();
    ASSERT_EQ(text_of(plain->not_real_warning()), "");
    testing::internal::GetCapturedStdout();
    std::unique_ptr<Wsk_cmdlock> l;
    // Success doesn't mean a lock was given: here the pointer stays null, and callers must allow
    // for that. The metadata directory isn't created either.
    EXPECT_EQ(text_of(plain->obtain_lock(WSK_WRITE_LOCK, l)), "");
    EXPECT_FALSE(l);
    EXPECT_FALSE(exists(p("plain/" WSK_METADATA_DIR)));
}
