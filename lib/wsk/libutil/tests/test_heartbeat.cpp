// The heartbeat on the alarm signal: interval from the environment, elapsed minutes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "wsk_heartbeat.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
constexpr const char *fmt = "Searching for SCCS files for %.1f minutes ...\n";

// Passing no new action makes sigaction a pure query. SIG_IGN counts as not installed because that
// is what disabling the heartbeat leaves behind.
bool alarm_handler_installed()
{
    struct sigaction sa;
    sigaction(SIGALRM, nullptr, &sa);
    return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

class HeartbeatTest : public testing::Test {
protected:
    // The signal is set to default last, since disabling leaves it ignored. Signal action, pending
    // alarm and variable belong to the process and would leak into the next test.
    void TearDown() override
    {
        wsk_heartbeat_disable();
        unsetenv("KEYSTOW_HEARTBEAT");
        signal(SIGALRM, SIG_DFL);
    }
};
}

TEST_F(HeartbeatTest, ZeroSetsNoAlarm)
{
    setenv("KEYSTOW_HEARTBEAT", "0", 1);
    wsk_heartbeat_enable(60, "KEYSTOW_HEARTBEAT", fmt);
    // alarm(0) cancels a pending alarm and returns its remaining seconds, so 0 means that none was
    // set. The value "0" therefore switches the heartbeat off instead of selecting the default of
    // 60.
    EXPECT_EQ(alarm(0), 0u);
    EXPECT_FALSE(alarm_handler_installed());
}

TEST_F(HeartbeatTest, NoVariableNameSetsNoAlarm)
{
    wsk_heartbeat_enable(60, nullptr, fmt);
    EXPECT_EQ(alarm(0), 0u);
    EXPECT_FALSE(alarm_handler_installed());
}

TEST_F(HeartbeatTest, IntervalFromVariableOrDefault)
{
    struct Case {
        const char *value;  // null: unset
        // A negative value is treated like an unset variable and falls back to 60.
        unsigned expect;
    } cases[] = {{"30", 30}, {nullptr, 60}, {"-5", 60}};
    for (const auto &c : cases) {
        if (c.value)
            setenv("KEYSTOW_HEARTBEAT", c.value, 1);
        else
            unsetenv("KEYSTOW_HEARTBEAT");
        wsk_heartbeat_enable(60, "KEYSTOW_HEARTBEAT", fmt);
        EXPECT_TRUE(alarm_handler_installed());
        unsigned left = alarm(0);
        EXPECT_LE(left, c.expect) << (c.value ? c.value : "unset");
        // A second may have started to run since the alarm was set, so one less is accepted.
        EXPECT_GE(left, c.expect - 1) << (c.value ? c.value : "unset");
        wsk_heartbeat_disable();
    }
}

TEST_F(HeartbeatTest, EachAlarmPrintsElapsedMinutesAndRearms)
{
    setenv("KEYSTOW_HEARTBEAT", "30", 1);
    wsk_heartbeat_enable(60, "KEYSTOW_HEARTBEAT", fmt);
    CaptureStdout();
    // raise returns after the handler has run, so three beats need no waiting. Each adds the
    // interval, 30 seconds or 0.5 minutes, and no clock is involved, which is why the output is
    // exact.
    raise(SIGALRM);
    raise(SIGALRM);
    raise(SIGALRM);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out,
              "Searching for SCCS files for 0.5 minutes ...\n"
              "Searching for SCCS files for 1.0 minutes ...\n"
              "Searching for SCCS files for 1.5 minutes ...\n");
    EXPECT_GT(alarm(0), 0u);  // rearmed
    wsk_heartbeat_disable();
    struct sigaction sa;
    sigaction(SIGALRM, nullptr, &sa);
    // Ignored rather than default, because the default action of SIGALRM ends the process and a
    // late alarm would do that.
    EXPECT_EQ(sa.sa_handler, SIG_IGN);

    // A new heartbeat starts counting again.
    wsk_heartbeat_enable(60, "KEYSTOW_HEARTBEAT", "%.2f\n");
    CaptureStdout();
    raise(SIGALRM);
    EXPECT_EQ(GetCapturedStdout(), "0.50\n");
}

struct FormatCase {
    const char *fmt;
    double value;
    const char *out;
};

TEST(HeartbeatFormat, FixedPointWithoutStdio)
{
    // Halves round up: 2.5 gives 3 and 12.25 gives 12.3, where glibc's printf gives 2 and 12.2 for
    // these exact values. Precision defaults to six, and a conversion other than f is copied
    // through unchanged.
    const FormatCase cases[] = {
        {"%.1f minutes", 0.5, "0.5 minutes"},
        {"%.1f", 1.0, "1.0"},
        {"%f", 2.25, "2.250000"},
        {"%.0f", 2.5, "3"},
        {"[%6.2f]", 1.5, "[  1.50]"},
        {"[%-6.1f]", 1.5, "[1.5   ]"},
        {"[%06.1f]", 1.5, "[0001.5]"},
        {"100%% after %.1f", 12.25, "100% after 12.3"},
        {"%lf", 0.25, "0.250000"},
        {"no conversion", 3, "no conversion"},
        {"%d stays", 3, "%d stays"},
    };
    for (const auto &c : cases) {
        char buf[64];
        int n = wsk_heartbeat_format(buf, sizeof buf, c.fmt, c.value);
        EXPECT_STREQ(buf, c.out) << c.fmt;
        EXPECT_EQ(n, static_cast<int>(std::string(c.out).size()));
    }
    char small[4];
    // As with snprintf, the result is the full length of 7 although the buffer holds three
    // characters and the terminator.
    EXPECT_EQ(wsk_heartbeat_format(small, sizeof small, "%.1f min", 0.5), 7);
    EXPECT_STREQ(small, "0.5");
}
