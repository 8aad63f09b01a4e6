// The entry points of the staged plug-in, loaded as the build GUI loads it, on an X server of
// the test's own: null handles, a new chart, and allocations that fail inside the plug-in.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <cstdlib>
#include <new>

#include "../plugin_loader.h"
#include "failing_new.h"

namespace {
// From this allocation on (counted from 1), operator new fails.
long failFrom = 0;
long allocations = 0;

// Makes operator new fail for as long as the object lives. The count restarts in the constructor,
// so a from of 3 lets the next two allocations through and refuses the third and those after it.
// The lambda captures nothing, which is why both counters sit at namespace scope.
struct FailingAllocations {
    explicit FailingAllocations(long from)
    {
        allocations = 0;
        failFrom = from;
        failing_new::fails = [](std::size_t) { return ++allocations >= failFrom; };
    }
    // Taking the hook out here ends the failures at the closing brace, also when a failed ASSERT
    // returns early from the test.
    ~FailingAllocations() { failing_new::fails = nullptr; }
};

class EntryPoints : public ::testing::Test {
protected:
    // Runs once before the first test, so the tests share one plug-in, shell and form. A failed
    // ASSERT returns from here with the later members still unset.
    static void SetUpTestSuite()
    {
        const char *stage = std::getenv("FORGEBAY_STAGE");
        ASSERT_TRUE(stage);
        const std::string error = plugin.load(std::string(stage) + "/lib/libJobloom.so.1");
        ASSERT_EQ(error, "");
        // Static storage, so the argument count and strings handed to Xt outlive this function.
        static int argc = 1;
        static char name[] = "jobchart_test";
        static char *argv[] = {name, nullptr};
        shell = XtVaOpenApplication(&app, "JobchartTest", nullptr, 0, &argc, argv, nullptr,
                                    applicationShellWidgetClass, XmNwidth, 600, XmNheight, 400, nullptr);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        XtRealizeWidget(shell);
    }

    // The form is shared, so a test has to destroy its chart itself; a widget left under the form
    // is reported at the test that left it.
    void TearDown() override { ASSERT_EQ(children(), 0u) << "a chart left widgets behind"; }

    static Cardinal children()
    {
        // XtVaGetValues writes through the pointer with the size of the resource, so the variable
        // has to be a Cardinal.
        Cardinal n = 0;
        XtVaGetValues(form, XmNnumChildren, &n, nullptr);
        return n;
    }

    // Builds three rows: 0 and 1 for alpha, 2 for beta. The label arrays end with this function,
    // while the tests go on using the chart.
    void *newChart()
    {
        char a[] = "alpha", b[] = "beta";
        char *labels[] = {a, a, b};
        return plugin.chartConstructor(form, labels, 3);
    }

    static JobloomPlugin plugin;
    static XtAppContext app;
    static Widget shell, form;
};
JobloomPlugin EntryPoints::plugin;
XtAppContext EntryPoints::app;
Widget EntryPoints::shell, EntryPoints::form;

int calls;
void countCall(void *) { ++calls; }

// With a null chart the getters and starters answer with fixed values, 0 and -1, and the others
// return without effect. The callback counter stays at 0 because there is no chart to keep the
// callback in.
TEST_F(EntryPoints, NullChartIsIgnored)
{
    char host[] = "alpha";
    plugin.chartDestructor(nullptr);
    plugin.scrollToTime(nullptr, 3);
    plugin.setViewableTime(nullptr, 3);
    plugin.setElapsedTime(nullptr, 3);
    EXPECT_EQ(plugin.getElapsedTime(nullptr), 0.0f);
    EXPECT_EQ(plugin.startJobTracking(nullptr, host, 0, nullptr), -1);
    plugin.stopJobTracking(nullptr, 0, 0);
    plugin.updateActiveJobs(nullptr, 3);
    calls = 0;
    plugin.setUserCallback(nullptr, countCall);
    plugin.callUserCallback(nullptr, nullptr);
    plugin.setTimeUnits(nullptr, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(plugin.chartConstructor(nullptr, nullptr, 0), nullptr);
}

TEST_F(EntryPoints, NewChartRunsJobsAndGoesAway)
{
    void *chart = newChart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(plugin.getElapsedTime(chart), 1.0f);
    EXPECT_EQ(children(), 1u);
    EXPECT_TRUE(XtIsManaged(form));
    char alpha[] = "alpha", gamma[] = "gamma";
    EXPECT_EQ(plugin.startJobTracking(chart, alpha, 0, nullptr), 0);
    // Alpha has two rows, so the second job gets row 1 and the third finds both busy. Gamma has no
    // row at all and gets the same -1.
    EXPECT_EQ(plugin.startJobTracking(chart, alpha, 0, nullptr), 1);
    EXPECT_EQ(plugin.startJobTracking(chart, alpha, 0, nullptr), -1);
    EXPECT_EQ(plugin.startJobTracking(chart, gamma, 0, nullptr), -1);
    // Valid rows are 0 to 2, so these two calls sit just outside both ends and must not end a
    // running job.
    plugin.stopJobTracking(chart, -1, 0);
    plugin.stopJobTracking(chart, 3, 0);
    plugin.updateActiveJobs(chart, 4);
    plugin.setElapsedTime(chart, 4);
    EXPECT_EQ(plugin.getElapsedTime(chart), 4.0f);
    plugin.stopJobTracking(chart, 1, 0);
    // Row 0 is still busy and row 1 was freed just above, so the new job lands in row 1 again.
    EXPECT_EQ(plugin.startJobTracking(chart, alpha, 5, nullptr), 1);
    plugin.setTimeUnits(chart, 2);
    plugin.setViewableTime(chart, 0);
    plugin.scrollToTime(chart, 0);
    calls = 0;
    // No callback has been set yet, so this call must do nothing; the same call after
    // setUserCallback counts one.
    plugin.callUserCallback(chart, nullptr);
    EXPECT_EQ(calls, 0);
    plugin.setUserCallback(chart, countCall);
    plugin.callUserCallback(chart, nullptr);
    EXPECT_EQ(calls, 1);
    plugin.chartDestructor(chart);
}

// Moves the point of failure one allocation further in each round until the constructor gets
// through. If it needs 40 allocations, rounds 1 to 40 give null and round 41 gives the chart.
TEST_F(EntryPoints, ConstructorGivesNullWhenMemoryRunsOut)
{
    int failed = 0;
    void *chart = nullptr;
    for (long from = 1; from < 2000 && !chart; ++from) {
        {
            // The inner block restores normal allocation before the checks below run, so they
            // cannot fail for lack of memory themselves.
            FailingAllocations fail(from);
            chart = newChart();
        }
        if (!chart) {
            ++failed;
            // A constructor that gives up halfway has to destroy the widgets it already made and
            // leave the parent form managed.
            ASSERT_EQ(children(), 0u) << "allocation " << from;
            ASSERT_TRUE(XtIsManaged(form)) << "allocation " << from;
        }
    }
    ASSERT_TRUE(chart);
    // Guards against a loop that passes without testing much, for instance if the hook never
    // reached the plug-in and the first round succeeded.
    EXPECT_GT(failed, 5);
    plugin.chartDestructor(chart);
}

TEST_F(EntryPoints, NoExceptionLeavesAnEntryPoint)
{
    void *chart = newChart();
    ASSERT_TRUE(chart);
    char alpha[] = "alpha";
    {
        // From 1 means that no allocation succeeds in this block. The start has to report -1, and
        // the two setters have to return normally, since an exception would end the test.
        FailingAllocations fail(1);
        EXPECT_EQ(plugin.startJobTracking(chart, alpha, 0, nullptr), -1);
        plugin.setTimeUnits(chart, 1);
        plugin.setElapsedTime(chart, 30);
    }
    // The row that could not take the job is still free.
    EXPECT_EQ(plugin.startJobTracking(chart, alpha, 0, nullptr), 0);
    plugin.chartDestructor(chart);
}
}  // namespace
