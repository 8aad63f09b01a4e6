// The chart's time window, row labels, time scale and layout, without a display.
#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace {
using Labels = std::vector<std::string>;

// The scale has two labels more than there are rows: a blank before the first and one after the
// last, so row i has its label at i + 1. Runs count only neighbouring rows: in A, B, A both A rows
// end a run and show their name.
TEST(RowLabels, OnlyTheLastRowOfAHostsRunShowsItsName)
{
    const struct {
        Labels hosts, shown;
    } cases[] = {
        {{"A", "A", "B", "B", "B"}, {" ", " ", "A", " ", " ", "B", " "}},
        {{"A", ""}, {" ", "A", " ", " "}},
        {{"A", "B", "A"}, {" ", "A", "B", "A", " "}},
        {{}, {" ", " "}},
    };
    for (const auto &c : cases) {
        auto chart = makeChart(c.hosts);
        EXPECT_EQ(chart->rowLabels(), c.shown);
        EXPECT_EQ(chart->rowScale().labels, c.shown);
        // Rows keep the host name itself, at y 1, 2, ...
        for (int i = 0; i < chart->rowCount(); ++i) {
            EXPECT_EQ(chart->timeline(i).label(), c.hosts[i]);
            EXPECT_EQ(chart->timeline(i).row(), i + 1);
        }
    }
}

// Both ends are truncated, so 2.4 to 5.05 becomes 2 to 5. A span below one is widened first: 3 to
// 3 gives 3 to 4. That holds even where the truncated ends differ, as 7.9 to 8.2 gives 7 to 9 and
// not 7 to 8.
TEST(RoundMinMax, TruncatesAndWidensAnEmptyRange)
{
    const struct {
        float min, max, roundedMin, roundedMax;
    } cases[] = {{2.4f, 5.05f, 2, 5}, {3, 3, 3, 4}, {0, 1, 0, 1}, {0, 0.2f, 0, 1}, {7.9f, 8.2f, 7, 9}};
    for (const auto &c : cases) {
        // roundMinMax changes its arguments in place, so it works on copies and the messages can
        // still print the input.
        float min = c.min, max = c.max;
        Bs_chart::roundMinMax(min, max);
        EXPECT_EQ(min, c.roundedMin) << c.min << " " << c.max;
        EXPECT_EQ(max, c.roundedMax) << c.min << " " << c.max;
    }
}

TEST(TimeWindow, StartsAtOneSecondAndKeepsItForShortBuilds)
{
    auto chart = makeChart({"h"});
    EXPECT_EQ(chart->getElapsedTime(), 1.0f);
    chart->setElapsedTime(0.5f);
    EXPECT_EQ(chart->viewStart(), 0);
    EXPECT_EQ(chart->viewEnd(), 1.0f);
    EXPECT_EQ(chart->range().xMin, 0);
    EXPECT_EQ(chart->range().xMax, 1);
}

TEST(TimeWindow, ViewableTimeZeroShowsTheWholeBuild)
{
    auto chart = makeChart({"h"});
    chart->setElapsedTime(120);
    // Zero stands for the whole elapsed time, here 120, so the window starts at 0 and the slider
    // fills the scroll bar.
    chart->setViewableTime(0);
    EXPECT_EQ(chart->viewableTime(), 120);
    EXPECT_EQ(chart->viewStart(), 0);
    EXPECT_EQ(chart->viewEnd(), 120);
    EXPECT_EQ(chart->scrollBar().sliderSize(), 120);
}

// Times are in seconds whatever the unit, and the smallest window is one unit: 30 becomes 60 in
// minutes, 600 becomes 3600 in hours, and 0.5 or -4 becomes 1 in seconds.
TEST(TimeWindow, LessThanOneUnitWidensToOneUnit)
{
    const struct {
        int unit;
        float asked;
    } cases[] = {{BsMinutes, 30}, {BsHours, 600}, {BsSeconds, 0.5f}, {BsSeconds, -4}};
    for (const auto &c : cases) {
        auto chart = makeChart({"h"});
        chart->setTimeUnits(c.unit);
        chart->setViewableTime(c.asked);
        EXPECT_EQ(chart->viewableTime(), 1.0f / chart->unitScale()) << c.unit << " " << c.asked;
    }
    auto chart = makeChart({"h"});
    chart->setTimeUnits(BsMinutes);
    chart->setViewableTime(30);
    // Compared with a tolerance because 1 / (1.0f / 60) need not come out as exactly 60 in float.
    EXPECT_NEAR(chart->viewableTime(), 60, 0.001);
}

// A window of 10 over a build of 100 starts at 90, the highest scroll value, and moves along as
// the build grows. Once the user scrolls back, new elapsed times extend the scroll bar but leave
// the view alone.
TEST(TimeWindow, FollowsTheBuildOnlyWhileScrolledToTheEnd)
{
    auto chart = makeChart({"h"});
    chart->setViewableTime(10);
    chart->setElapsedTime(100);
    EXPECT_EQ(chart->viewStart(), 90);
    EXPECT_EQ(chart->viewEnd(), 100);
    JkScrollBar &sb = chart->scrollBar();
    EXPECT_EQ(sb.minimum(), 0);
    EXPECT_EQ(sb.maximum(), 100);
    EXPECT_EQ(sb.value(), 90);
    EXPECT_EQ(sb.sliderSize(), 10);

    sb.setValue(20);  // the user drags back
    EXPECT_EQ(chart->viewStart(), 20);
    EXPECT_EQ(chart->viewEnd(), 30);
    chart->setElapsedTime(110);
    EXPECT_EQ(chart->viewStart(), 20);
    EXPECT_EQ(chart->viewEnd(), 30);
    EXPECT_EQ(sb.maximum(), 110);
    EXPECT_EQ(sb.value(), 20);

    // 110 - 10 = 100 is the end position again, so the next elapsed time of 120 moves the view to
    // 110 to 120.
    sb.setValue(100);  // and to the end again
    chart->setElapsedTime(120);
    EXPECT_EQ(chart->viewStart(), 110);
    EXPECT_EQ(chart->viewEnd(), 120);
    EXPECT_EQ(sb.value(), 110);
}

// A window of 4 seconds at 25 runs from 21 to 25 and has five labels, both ends included. 150
// seconds are 2.5 minutes, and the labels go on to 3 so that the started minute has its end
// marked; 9000 seconds in hours work the same way.
TEST(TimeScale, OneLabelPerUnitOfTheWindow)
{
    const struct {
        int unit;
        float viewable, elapsed;
        Labels labels;
    } cases[] = {
        {BsSeconds, 1, 1, {"0", "1"}},
        {BsSeconds, 4, 25, {"21", "22", "23", "24", "25"}},
        {BsMinutes, 0, 150, {"0", "1", "2", "3"}},
        {BsHours, 0, 9000, {"0", "1", "2", "3"}},
    };
    for (const auto &c : cases) {
        auto chart = makeChart({"h"});
        chart->setTimeUnits(c.unit);
        // Set before the viewable time, because a viewable time of 0 takes the elapsed time known
        // at that moment. The second call afterwards brings the window up to date with both
        // values.
        chart->setElapsedTime(c.elapsed);
        chart->setViewableTime(c.viewable);
        chart->setElapsedTime(c.elapsed);
        EXPECT_EQ(chart->timeScale().labels, c.labels) << c.unit << " " << c.elapsed;
        EXPECT_EQ(chart->timeScale().first, std::stof(c.labels.front()));
    }
}

TEST(TimeUnits, SetTheCaptionAndFactor)
{
    const struct {
        int unit;
        BsTimeUnit shown;
        float scale;
        const char *caption;
    } cases[] = {
        {1, BsMinutes, 1.0f / 60, "Time in Minutes"},
        {2, BsHours, 1.0f / 3600, "Time in Hours"},
        {0, BsSeconds, 1.0f, "Time in Seconds"},
        {5, BsSeconds, 1.0f, "Time in Seconds"},
        {-1, BsSeconds, 1.0f, "Time in Seconds"},
    };
    for (const auto &c : cases) {
        auto chart = makeChart({"h"});
        // Starts from a unit other than the expected one, so a call without effect would be
        // noticed. Units 5 and -1 thus have to switch from hours to seconds, not just keep what
        // was set.
        chart->setTimeUnits(BsHours == c.shown ? BsMinutes : BsHours);
        chart->setTimeUnits(c.unit);
        EXPECT_EQ(chart->timeUnit(), c.shown);
        EXPECT_EQ(chart->unitScale(), c.scale);
        EXPECT_EQ(chart->caption().text(), c.caption);
        EXPECT_EQ(chart->getObject("timeAxisLabel"), &chart->caption());
    }
}

// The chart leaves 65 of the view's height for what lies below it but is at least 50 high: 200
// gives 135, while 100 would give 35 and becomes 50. A margin of 5 on the left and right takes 10
// from the width.
TEST(Layout, ChartsCaptionAndScrollBarFollowTheView)
{
    const struct {
        int width, height, chartHeight;
    } cases[] = {{400, 100, 50}, {400, 200, 135}, {300, 40, 50}, {800, 600, 535}};
    for (const auto &c : cases) {
        EXPECT_EQ(Bs_chart::chartHeight(c.height), c.chartHeight);
        auto chart = makeChart({"alpha", "beta"});
        chart->handleResize({0, 0, c.width, c.height});
        const JkRect r = chart->chartRect();
        EXPECT_EQ(r.x, 5);
        EXPECT_EQ(r.y, 5);
        EXPECT_EQ(r.width, c.width - 10);
        EXPECT_EQ(r.height, c.chartHeight);
        const JkPoint origin = chart->timeScaleOrigin();
        const int length = chart->timeScaleLength();
        // Scroll bar and caption are placed from the origin of the time scale and share its
        // length. The caption covers 20 to 40 below the origin and the scroll bar 50 to 70, so
        // they do not overlap.
        const JkRect sb = chart->scrollBar().bbox();
        EXPECT_EQ(sb.x, origin.x);
        EXPECT_EQ(sb.y, origin.y + 50);
        EXPECT_EQ(sb.width, length);
        EXPECT_EQ(sb.height, 20);
        const JkRect cap = chart->caption().bbox();
        EXPECT_EQ(cap.x, origin.x);
        EXPECT_EQ(cap.y, origin.y + 20);
        EXPECT_EQ(cap.width, length);
        EXPECT_EQ(cap.height, 20);
        EXPECT_EQ(chart->getObject("scrollBar"), &chart->scrollBar());
    }
}
}  // namespace
