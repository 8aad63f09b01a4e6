// Child mode in one process: how announcements are filed (waiting proxies, children that came
// early, old-form texts, bad addresses), the parent's two sockets, and the notifier
// registrations of asynchronous waits.
#include "bindle.h"
#include "bindle_test_base.h"
#include "bindle_test_util.h"
#include "notifier.h"
#include "pending_slave.h"
#include "surrogate.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// A proxy whose service is meant to be a child process: Surrogate_CONNECT_CHILD is or-ed into the
// caller's flags, so a test chooses only between asynchronous and not. svc_available() does
// nothing because these tests look at the pending and ready records, not at connect results.
class ChildProxy : public Surrogate {
public:
    ChildProxy(Notifier *notifier, unsigned flags) : Surrogate(notifier, Surrogate_CONNECT_CHILD | flags) {}
    const char *svc_name() override { return "child_svc"; }
    int protocol_version() override { return 1; }
    void svc_available(bool) override {}
};

// Gives the process id as at least eight lower-case hex digits with leading zeros, the form used
// in announcements: 0x4242 becomes "00004242". The 16 bytes leave room for eight digits and the
// terminator.
std::string hex_pid(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(pid));
    return text;
}

// The name includes the process id, so this sees only the socket of the running test process in
// the base directory, not one left by another test binary.
bool socket_exists(const char *kind)
{
    return std::filesystem::exists(std::string(Bindle::bindle.base()) + "/" + PendingSlave::socket_name(kind, getpid()));
}

// Announcements while no proxy waits for their child: each is kept for a later connect.
TEST(PendingSlave, EarlyChildrenAreKeptByPid)
{
    bindle_test_base();
    // Each text is an address, a blank and a process id in hex. Leading zeros are optional: "1234"
    // is filed under 0x1234 just as "0000abcd" is under 0xabcd.
    struct Case {
        const char *text;
        pid_t pid;
        const char *address;  // null: no record
        const char *warning;
    } cases[] = {
        {"UN:/a/b 0000abcd", 0xabcd, "UN:/a/b", nullptr},
        {"IN:4000:h 1234", 0x1234, "IN:4000:h", nullptr},
        {"XX:bad 00000011", 0x11, "NO:", "PendingSlave::by_msg(): bad child NetAddr 'XX:bad'"},
        // A process id of 0 names no child: nothing is kept.
        {"UN:/a 00000000", 0, nullptr, "PendingSlave::by_msg(): no child pid in 'UN:/a 00000000'"},
        {"UN:/a zz", 0, nullptr, "PendingSlave::by_msg(): no child pid in 'UN:/a zz'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WarningRecorder warnings;
        // Null means that no waiting proxy took the announcement, whether it was kept for later or
        // dropped.
        EXPECT_EQ(PendingSlave::by_msg(c.text), nullptr);
        // Rows without a usable id look under 0, which shows that nothing was filed there either.
        ReadySlave *ready = ReadySlave::by_pid(c.pid);
        if (c.address == nullptr) {
            EXPECT_EQ(ready, nullptr);
        } else {
            ASSERT_NE(ready, nullptr);
            EXPECT_EQ(ready->pid, c.pid);
            // A child with an unusable address still gets a record. A null str() is read as "NO:"
            // here, so that row passes whichever of the two the address gives.
            EXPECT_STREQ(ready->address.str() ? ready->address.str() : "NO:", c.address);
            // take() removes the record, so ready must not be used after it. The copy is what the
            // taken address is compared with.
            const NetAddr kept = ready->address;
            NetAddr taken;
            EXPECT_TRUE(ReadySlave::take(c.pid, taken));
            EXPECT_EQ(taken, kept);
            EXPECT_EQ(ReadySlave::by_pid(c.pid), nullptr);
            // One announcement serves one connect: a second take() of the same id finds nothing.
            EXPECT_FALSE(ReadySlave::take(c.pid, taken));
        }
        if (c.warning != nullptr) {
            ASSERT_EQ(warnings.warnings().size(), 1u);
            EXPECT_NE(warnings.warnings()[0].find(c.warning), std::string::npos) << warnings.warnings()[0];
        } else {
            EXPECT_TRUE(warnings.warnings().empty());
        }
    }
}

// The newest announcement of a child is the one taken.
TEST(PendingSlave, NewestReadyRecordFirst)
{
    bindle_test_base();
    PendingSlave::by_msg("UN:/old 00000077");
    PendingSlave::by_msg("UN:/new 00000077");
    NetAddr taken;
    // The second announcement for 0x77 does not replace the first. Both are kept and come back
    // newest first, "UN:/new" and then "UN:/old".
    ASSERT_TRUE(ReadySlave::take(0x77, taken));
    EXPECT_STREQ(taken.str(), "UN:/new");
    ASSERT_TRUE(ReadySlave::take(0x77, taken));
    EXPECT_STREQ(taken.str(), "UN:/old");
}

// A waiting proxy gets its own child's announcement; an old-form text goes to the only one.
TEST(PendingSlave, AnnouncementsOfWaitingProxies)
{
    bindle_test_base();
    EXPECT_FALSE(socket_exists("parent"));
    NotifierPoll notifier;
    {
        // The inner block ends the proxy before the notifier it points to, and lets the checks
        // after it see that both sockets went with the last child proxy.
        ChildProxy proxy(&notifier, Surrogate_CONNECT_ASYNC);
        EXPECT_TRUE(socket_exists("parent"));
        EXPECT_TRUE(socket_exists("master"));
        // Just a number to file under; no process is started for it.
        const pid_t child = 0x4242;
        ASSERT_TRUE(proxy.connect(child, nullptr));  // asynchronous: the wait has begun
        PendingSlave *slave = PendingSlave::by_pid(child);
        ASSERT_NE(slave, nullptr);
        EXPECT_FALSE(slave->announced());
        // With a proxy waiting for this id, by_msg() returns that proxy's record and stores the
        // address in it. Nothing goes to the ReadySlave records.
        EXPECT_EQ(PendingSlave::by_msg(("UN:/svc " + hex_pid(child)).c_str()), slave);
        EXPECT_TRUE(slave->announced());
        EXPECT_STREQ(slave->address().str(), "UN:/svc");
        EXPECT_EQ(ReadySlave::by_pid(child), nullptr);

        // This text has no process id, so it goes to the only pending record, and overwrites the
        // address that was announced before.
        EXPECT_EQ(PendingSlave::by_msg("UN:/old"), slave);
        EXPECT_STREQ(slave->address().str(), "UN:/old");
    }
    EXPECT_FALSE(socket_exists("parent"));
    EXPECT_FALSE(socket_exists("master"));
}

// Both sockets are registered with the notifier once, while any asynchronous proxy waits.
TEST(PendingSlave, AsynchronousWaitsRegisterTheSocketsOnce)
{
    bindle_test_base();
    NotifierPoll notifier;
    auto first = std::make_unique<ChildProxy>(&notifier, Surrogate_CONNECT_ASYNC);
    auto second = std::make_unique<ChildProxy>(&notifier, Surrogate_CONNECT_ASYNC);
    // Making asynchronous proxies registers nothing; the registrations begin with the first
    // connect() that has to wait.
    EXPECT_EQ(notifier.registered(), 0);
    ASSERT_TRUE(first->connect(0x101, nullptr));
    // Two registrations stand for the two sockets, "parent" and "master". The second waiting proxy
    // shares them, so the count does not become 4.
    EXPECT_EQ(notifier.registered(), 2);
    ASSERT_TRUE(second->connect(0x102, nullptr));
    EXPECT_EQ(notifier.registered(), 2);
    // The second proxy is still waiting, so the shared registrations must outlive the first. They
    // go when the last waiting proxy does.
    first.reset();
    EXPECT_EQ(notifier.registered(), 2);
    second.reset();
    EXPECT_EQ(notifier.registered(), 0);
}

TEST(PendingSlaveDeathTest, OldFormWithoutAWaitingProxyPanics)
{
    // In the "threadsafe" style the death test runs the test binary afresh instead of going on
    // from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bindle_test_base();
    EXPECT_DEATH(PendingSlave::by_msg("UN:/x"), "no pending slave for 'UN:/x'");
}

TEST(PendingSlaveDeathTest, OldFormWithTwoWaitingProxiesEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bindle_test_base();
    // The lambda keeps the comma between the two declarations out of the macro's argument list.
    // Neither proxy calls connect(): being constructed is enough to count as pending, and a text
    // without an id cannot be matched to one of two.
    auto two_waiting = [] {
        ChildProxy one(nullptr, 0), two(nullptr, 0);
        PendingSlave::by_msg("UN:/x");
    };
    EXPECT_EXIT(two_waiting(), testing::ExitedWithCode(2),
        "cannot deal with more than one pendinge slave if one of them is a BINDLE 1.8 or older server");
}

}  // namespace
