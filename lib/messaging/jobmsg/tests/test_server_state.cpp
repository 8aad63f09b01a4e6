// Server records of the distributed make, its job-done report, and the library's catalogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "libpubhvbi18n.h"
#include "rw_test_bytes.h"
#include "wsk_rsrc_info.h"
#include "wsk_server_state.h"

namespace {

TEST(ServerState, Defaults)
{
    Wsk_ServerState s;
    EXPECT_EQ(s.maximum(), 2);
    EXPECT_EQ(s.getRshPid(), -1);
    // One check for five values: the combination is 0 just when all of them are.
    EXPECT_EQ(s.count() | s.advisoryMaximum() | s.getLoad() | static_cast<int>(s.state()), 0);
    EXPECT_EQ(s.inFd() | s.outFd(), 0);
    EXPECT_STREQ(s.getHost(), "");
    // A null path is accepted and reads back as the empty text.
    s.setPath(nullptr);
    EXPECT_STREQ(s.getPath(), "");
    s.increment();
    s.increment();
    // A null report still counts one job as finished: 2 falls to 1.
    s.updateState(nullptr);
    EXPECT_EQ(s.count(), 1);
}

// A report can lower the maximum of 2 but not raise it. The advisory values fit the room left, max
// - cnt, held to that maximum: 4 - 3 gives 1, while 8 - 1 = 7 is cut to 2.
TEST(ServerState, MaximaFromJobDoneReports)
{
    struct Case {
        const char *name;
        int max, cnt;
        int maximum_after, advisory_after;
    } cases[] = {
        {"larger max changes no maximum", 5, 0, 2, 2},
        {"max 1 lowers the maximum", 1, 0, 1, 1},
        {"max 4 count 3: advisory 1", 4, 3, 2, 1},
        {"max 8 count 1: advisory 2", 8, 1, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the count before the maximum, the reverse of the table's columns.
        Wsk_JobDoneMsg m(c.cnt, c.max, 0);
        // Two records, so that lowering the maximum of one cannot affect the advisory value of the
        // other.
        Wsk_ServerState a, b;
        a.setClientMaximum(&m);
        EXPECT_EQ(a.maximum(), c.maximum_after);
        b.setAdvisoryMaximum(&m);
        EXPECT_EQ(b.advisoryMaximum(), c.advisory_after);
        EXPECT_EQ(b.maximum(), 2);
    }
}

TEST(ServerState, ResourceMessageFromStates)
{
    RWSlistCollectables states;
    Wsk_BsToolRsrcInfoMsg none(states);
    EXPECT_FALSE(none.next());
    states.append(new Wsk_ServerState(2, "a", "u"));
    states.append(new RWCollectableInt(9));  // not a state: skipped
    states.append(new Wsk_ServerState(4, "b", "u"));
    Wsk_BsToolRsrcInfoMsg msg(states);
    ASSERT_EQ(msg.getServers().entries(), 2u);
    // Each state becomes "host maximum". The skipped number leaves no gap: "b 4" moves up to index
    // 1.
    EXPECT_EQ(static_cast<RWCollectableString *>(msg.getServers().at(0))->text(), "a 2");
    EXPECT_EQ(static_cast<RWCollectableString *>(msg.getServers().at(1))->text(), "b 4");
    // Building the message leaves the source list as it was, the number included.
    EXPECT_EQ(states.entries(), 3u);
}

TEST(ServerState, ClosedInputDescriptor)
{
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    Wsk_ServerState s;
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.createInOutXdrs(fd, 1), 0);
    // The message may still sit in the stdio buffer; without the flush the capture could miss it.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fdopen() of the hivebuild server inFd failed.\n");
    // The input descriptor is stored even though its stream failed, while the output side is not
    // reached and keeps its defaults.
    EXPECT_EQ(s.inFd(), fd);
    EXPECT_EQ(s.outFd(), 0);
    EXPECT_EQ(s.outXdrs(), nullptr);
}

TEST(ServerState, StreamsOnTheDescriptors)
{
    // Both ends belong to one record, so what it writes to p[1] it reads back from p[0].
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    Wsk_ServerState s(3, "h", "u");
    ASSERT_EQ(s.createInOutXdrs(p[0], p[1]), 1);
    Wsk_ServerState copy(s);  // streams of its own on the same descriptors
    ASSERT_TRUE(copy.inXdrs());
    Wsk_JobDoneMsg done(1, 4, 7);
    done.setResult(9, 0, 0);
    // xdr takes the base pointer by reference, so a variable of that exact type is needed.
    RWCollectable *out = &done;
    ASSERT_TRUE(xdr(s.outXdrs(), out));
    // Pushes the buffered message into the pipe; otherwise the read below would wait for bytes
    // that never come.
    std::fflush(nullptr);
    RWCollectable *in = nullptr;
    ASSERT_TRUE(xdr(s.inXdrs(), in));
    // Owns the object from here on, so a failed cast below does not leak it.
    std::unique_ptr<RWCollectable> got(in);
    auto *back = dynamic_cast<Wsk_JobDoneMsg *>(in);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getId(), 9);
    EXPECT_EQ(back->getMax(), 4);
    EXPECT_EQ(back->getLoad(), 7);
    EXPECT_STREQ(copy.getHost(), "h");
    EXPECT_EQ(copy.maximum(), 3);
    s.setPath("/p");
    EXPECT_STREQ(Wsk_ServerState(s).getPath(), "") << "the copying constructor leaves the path empty";
    std::unique_ptr<RWCollectable> same(s.copy());
    EXPECT_EQ(encode(same.get()), encode(&s)) << "copy keeps every saved member";
    close(p[0]);
    close(p[1]);
}

// NLSPATH and the library's catalogue are shared by the whole process. TearDown also runs after a
// fatal assertion, so neither carries over into the next test.
class Catalogue : public testing::Test {
protected:
    void TearDown() override
    {
        libpubhvbi18n_fini();
        unsetenv("NLSPATH");
    }
};

TEST_F(Catalogue, NeedsNlspath)
{
    unsetenv("NLSPATH");
    testing::internal::CaptureStderr();
    EXPECT_EQ(libpubhvbi18n_init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error: Set NLSPATH before opening catalogue file\n");
    EXPECT_FALSE(libpubhvbi18n_catd.is_open());
    // Lookups work without an open catalogue and fall back to the built-in text.
    EXPECT_STREQ(libpubhvbi18n_text(E_OUTFD_FDOPEN), "fdopen() of the hivebuild server outFd failed.");
}

TEST_F(Catalogue, StagedCatalogue)
{
    const char *stage = std::getenv("FORGEBAY_STAGE");
    // Must come before the std::string below, which may not be built from a null pointer.
    ASSERT_NE(stage, nullptr);
    // catopen puts the catalogue's name in place of %N.
    setenv("NLSPATH", (std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/%N.cat").c_str(), 1);
    ASSERT_EQ(libpubhvbi18n_init(), 0);
    // The outFd text equals the built-in one, so the lookups alone would not show that the
    // catalogue was found.
    EXPECT_TRUE(libpubhvbi18n_catd.is_open());
    EXPECT_STREQ(libpubhvbi18n_text(E_INFD_FDOPEN), "fdopen() of the hivebuild server inFd failed.");
    EXPECT_STREQ(libpubhvbi18n_text(E_OUTFD_FDOPEN), "fdopen() of the hivebuild server outFd failed.");
}

}  // namespace
