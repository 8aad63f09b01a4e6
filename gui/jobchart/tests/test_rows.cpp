// Rows and job bars: which row takes a job, how bars grow, scale and look.
#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace {
// startJob needs an interactor; this one handles no event, so the row can be tested without clicks
// or selection.
struct NoInteraction : JkInteractor {
    bool handleEvent(JkGraphic &, const JkEvent &, JkContainer &) override { return false; }
};

TEST(Row, TakesAJobOnlyWhenIdleAndOfItsHost)
{
    // Container and interactor are declared before the row, so they are destroyed after it and the
    // row's references to them stay valid.
    JkContainer container(nullptr);
    NoInteraction interactor;
    Bs_timeline row("alpha", 1, container);
    EXPECT_FALSE(row.startJob("beta", 1, nullptr, interactor));
    EXPECT_FALSE(row.startJob(nullptr, 1, nullptr, interactor));
    // The whole name has to match; a prefix of the host is refused like a different host or a null
    // one.
    EXPECT_FALSE(row.startJob("alph", 1, nullptr, interactor));
    EXPECT_TRUE(row.startJob("alpha", 1, nullptr, interactor));
    EXPECT_FALSE(row.startJob("alpha", 2, nullptr, interactor));
    // The refused starts left no bar behind, neither in the row's list nor in the container.
    EXPECT_EQ(row.segments().count(), 1);
    EXPECT_EQ(container.objects().size(), 1u);
    row.stopJob(0);
    EXPECT_FALSE(row.busy());
    row.stopJob(1);  // nothing runs: the finished bar keeps its state
    EXPECT_EQ(row.segments().last().status(), 0);
    EXPECT_TRUE(row.startJob("alpha", 3, nullptr, interactor));
    EXPECT_EQ(row.segments().count(), 2);
}

// The answer is the index of the row, counted from 0 over all hosts. Row 0 belongs to x, so the
// jobs of h get 1, 2 and 3, and then -1 while all three are busy.
TEST(Chart, GivesTheFirstIdleRowOfTheHost)
{
    auto chart = makeChart({"x", "h", "h", "h"});
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), 1);
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), 2);
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), 3);
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), -1);
    EXPECT_EQ(chart->startJobTracking("y", 0, nullptr), -1);
    for (int row : {-1, 4, 1000})
        chart->stopJobTracking(row, 0);
    // Still -1, which shows that stopping rows outside 0 to 3 freed none of the rows of h.
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), -1);
    chart->stopJobTracking(2, 0);
    EXPECT_EQ(chart->startJobTracking("h", 0, nullptr), 2);
    EXPECT_EQ(chart->startJobTracking("x", 0, nullptr), 0);
}

TEST(SegmentList, GrowsByFive)
{
    auto chart = makeChart({"h"});
    // Capacity after each of eleven jobs: five bars fit at first, the sixth takes it to 10 and the
    // eleventh to 15. Each job is stopped before the next, since the single row takes one at a
    // time.
    const int capacities[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15};
    for (int expected : capacities) {
        ASSERT_EQ(chart->startJobTracking("h", 0, nullptr), 0);
        chart->stopJobTracking(0, 0);
        EXPECT_EQ(chart->timeline(0).segments().capacity(), expected);
    }
    EXPECT_EQ(chart->timeline(0).segments().count(), 11);
}

// Times go in as seconds and bars are kept in the chart's unit: 10 / 60 = 0.1667 and 25 / 60 =
// 0.4167. Changing the unit has to rescale bars that already exist, so both orders give the same
// points.
TEST(Bar, FollowsTheTimeInTheChartsUnit)
{
    // The unit is set before the job starts or while it runs.
    for (bool unitFirst : {true, false}) {
        auto chart = makeChart({"h"});
        if (unitFirst)
            chart->setTimeUnits(BsMinutes);
        chart->startJobTracking("h", 10, nullptr);
        chart->updateActiveJobs(25);
        if (!unitFirst)
            chart->setTimeUnits(BsMinutes);
        const Bs_timeline_segment &bar = lastBar(*chart, 0);
        EXPECT_NEAR(bar.point(0).x, 0.1667, 1e-4) << unitFirst;
        EXPECT_NEAR(bar.point(1).x, 0.4167, 1e-4) << unitFirst;
        EXPECT_EQ(bar.point(0).y, 1);
        EXPECT_EQ(bar.point(1).y, 1);
        chart->setTimeUnits(BsHours);
        // The same bar object is read again after the change to hours: its end is now 25 / 3600,
        // about 0.0069.
        EXPECT_NEAR(bar.point(1).x, 25.0 / 3600, 1e-6);
    }
}

// stopJobTracking gets no time, so the bar of row 0 keeps the end from the last update, 5. The bar
// of row 1 still runs and follows to 9. Its y is 2 because rows are drawn at index + 1.
TEST(Bar, StopsGrowingWhenItsJobEnds)
{
    auto chart = makeChart({"h", "h"});
    chart->startJobTracking("h", 2, nullptr);
    chart->startJobTracking("h", 3, nullptr);
    chart->updateActiveJobs(5);
    chart->stopJobTracking(0, 0);
    chart->updateActiveJobs(9);
    EXPECT_EQ(lastBar(*chart, 0).point(1).x, 5);
    EXPECT_EQ(lastBar(*chart, 1).point(1).x, 9);
    EXPECT_EQ(lastBar(*chart, 1).point(1).y, 2);
}

// Status 0 means success and a nonzero one failure, negative values included. A running bar also
// reports status 0, so its look has to come from whether it has ended and not from the status
// alone. The end marker appears when the job ends.
TEST(Bar, LooksByItsState)
{
    const struct {
        bool stopped;
        int status;
        const char *colour;
        JkLineStyle style;
        bool endMarker;
    } cases[] = {
        {false, 0, "green", JkLineStyle::dot, false},
        {true, 0, "blue", JkLineStyle::solid, true},
        {true, 1, "red", JkLineStyle::dot, true},
        {true, -1, "red", JkLineStyle::dot, true},
        {true, 2, "red", JkLineStyle::dot, true},
    };
    for (const auto &c : cases) {
        auto chart = makeChart({"h"});
        chart->startJobTracking("h", 0, nullptr);
        if (c.stopped)
            chart->stopJobTracking(0, c.status);
        const Bs_timeline_segment &bar = lastBar(*chart, 0);
        ASSERT_TRUE(bar.palette());
        EXPECT_EQ(bar.palette(), bar.currentPalette());
        EXPECT_EQ(bar.palette()->foreground, c.colour) << c.status;
        EXPECT_EQ(bar.palette()->style, c.style);
        EXPECT_EQ(bar.palette()->width, 2);
        EXPECT_TRUE(bar.marker(0));
        EXPECT_EQ(bar.marker(1), c.endMarker);
        EXPECT_EQ(bar.status(), c.stopped ? c.status : 0);
    }
}

// One bar is selected at a time across the class. The selected palette takes colour and line style
// from the bar and widens the line from 2 to 6, so a running bar stays green and dotted and a
// finished one blue and solid.
TEST(Bar, SelectionGivesThePreviousBarItsOwnLookBack)
{
    auto chart = makeChart({"h", "h"});
    chart->startJobTracking("h", 0, nullptr);
    chart->startJobTracking("h", 0, nullptr);
    chart->stopJobTracking(1, 0);
    Bs_timeline_segment &a = lastBar(*chart, 0), &b = lastBar(*chart, 1);
    a.showSelected();
    EXPECT_EQ(a.palette(), Bs_timeline_segment::jobSelectedPalette);
    EXPECT_EQ(a.palette()->foreground, "green");
    EXPECT_EQ(a.palette()->style, JkLineStyle::dot);
    EXPECT_EQ(a.palette()->width, 6);
    b.showSelected();
    // Selecting b has to give a the palette of its own state again, or two bars would look
    // selected.
    EXPECT_EQ(a.palette(), Bs_timeline_segment::jobInProgressPalette);
    EXPECT_EQ(b.palette()->foreground, "blue");
    EXPECT_EQ(b.palette()->style, JkLineStyle::solid);
    EXPECT_EQ(b.palette()->width, 6);
    EXPECT_EQ(Bs_timeline_segment::selected(), &b);
    // A selected running bar that ends takes its end state's look.
    a.showSelected();
    chart->stopJobTracking(0, 1);
    EXPECT_EQ(a.palette(), Bs_timeline_segment::jobFailPalette);
}
}  // namespace
