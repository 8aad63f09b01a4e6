// A stand-in chart plug-in for tests: the twelve entry points log every call with its
// arguments, one line each, to the file named by TEST_JOBLOOM_LOG. Built once whole and once
// without the name in TEST_JOBLOOM_OMIT. A "click" on the last bar of a row comes from
// testJobloomClick, or in a program from a file TEST_JOBLOOM_CLICK holding the row, looked for
// every 100 ms and removed when read.
#include <X11/Intrinsic.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "jobloom.h"

namespace {

// Answers like a chart without drawing anything. The Chart made by chartConstructor passes through
// the other entry points as an opaque pointer and keeps the row labels, the busy rows and the last
// user data of each row. startJobTracking takes a free row and stopJobTracking frees it, while a
// click hands the row's last user data to the callback set with setUserCallback. Entry points that
// take a chart accept null and log it as such. Each has its own OMIT_ guard, so that a build can
// leave one out.
struct Chart {
    std::vector<std::string> labels;
    // Runs parallel to labels, one flag per row.
    std::vector<bool> busy;
    std::map<int, void *> lastJob;  // row -> user data of its last bar
    JobloomUserCallback callback = nullptr;
    float elapsed = 0;
    // Set only when clicks are polled from a file.
    XtAppContext app = nullptr;
    // The pending timer, or 0 when there is none to remove.
    XtIntervalId poll = 0;
};

// Joins the name and the arguments with spaces: a stop of row 2 with status 0 gives
// "stopJobTracking chart 2 0". Without TEST_JOBLOOM_LOG it does nothing.
template <typename... Args>
void log(const char *name, const Args &...args)
{
    const char *path = getenv("TEST_JOBLOOM_LOG");
    if (!path)
        return;
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    // The file is opened in append mode and closed again for each line, so a test can read the log
    // while the program still runs.
    std::ofstream(path, std::ios::app) << line.str() << '\n';
}

// Logs a word instead of the address, which would differ from run to run.
std::string chartName(const void *chart) { return chart ? "chart" : "null"; }

// The last job of a row stays known after it stops, so a finished bar can be clicked too. A row
// that never had a job is logged as "none" and calls nothing.
void clickRow(Chart *c, int row)
{
    auto it = c->lastJob.find(row);
    log("click", row, it == c->lastJob.end() ? "none" : "job");
    if (it != c->lastJob.end() && c->callback)
        c->callback(it->second);
}

void pollClick(XtPointer data, XtIntervalId *)
{
    auto c = static_cast<Chart *>(data);
    // An Xt timeout fires once, so this id is spent until the end of the function arms the next
    // one.
    c->poll = 0;
    const char *path = getenv("TEST_JOBLOOM_CLICK");
    std::ifstream in(path);
    int row;
    // A file that is missing or holds no number fails here, and polling simply goes on.
    if (in >> row) {
        // Removed before the callback runs, so one file makes one click.
        unlink(path);
        clickRow(c, row);
    }
    c->poll = XtAppAddTimeOut(c->app, 100, pollClick, c);
}

}  // namespace

extern "C" {

// Exported by its attribute, so it can be looked up even in a library built with hidden symbols.
__attribute__((visibility("default"))) void testJobloomClick(void *chart, int row)
{
    if (chart)
        clickRow(static_cast<Chart *>(chart), row);
}

#ifndef OMIT_chartConstructor
void *chartConstructor(Widget parent, char **labels, int count)
{
    auto c = std::make_unique<Chart>();
    std::string all;
    for (int i = 0; i < count; ++i) {
        c->labels.emplace_back(labels[i]);
        all += (i ? "," : "") + c->labels.back();
    }
    c->busy.assign(c->labels.size(), false);
    // The labels are logged joined by commas, as in "h1,h2". A "-" stands for no labels, so the
    // line keeps its number of words.
    log("chartConstructor", count, all.empty() ? "-" : all);
    // The timer needs the parent's application context, so without a parent there is no polling.
    if (parent && getenv("TEST_JOBLOOM_CLICK")) {
        c->app = XtWidgetToApplicationContext(parent);
        c->poll = XtAppAddTimeOut(c->app, 100, pollClick, c.get());
    }
    // The caller owns the chart until chartDestructor. The timer's pointer stays good, since
    // release gives up ownership without moving the object.
    return c.release();
}
#endif
#ifndef OMIT_chartDestructor
void chartDestructor(void *chart)
{
    log("chartDestructor", chartName(chart));
    auto c = static_cast<Chart *>(chart);
    // A timer left behind would fire with a deleted chart.
    if (c && c->poll)
        XtRemoveTimeOut(c->poll);
    delete c;
}
#endif
#ifndef OMIT_scrollToTime
void scrollToTime(void *chart, float time) { log("scrollToTime", chartName(chart), time); }
#endif
#ifndef OMIT_setViewableTime
void setViewableTime(void *chart, float seconds) { log("setViewableTime", chartName(chart), seconds); }
#endif
#ifndef OMIT_setElapsedTime
void setElapsedTime(void *chart, float time)
{
    log("setElapsedTime", chartName(chart), time);
    if (chart)
        static_cast<Chart *>(chart)->elapsed = time;
}
#endif
#ifndef OMIT_getElapsedTime
float getElapsedTime(void *chart)
{
    log("getElapsedTime", chartName(chart));
    return chart ? static_cast<Chart *>(chart)->elapsed : 0.0f;
}
#endif
#ifndef OMIT_startJobTracking
// Takes the first free row whose label equals the host, or returns -1. With the labels h1, h1 and
// h2, two jobs on h1 get rows 0 and 1, and a third gets -1 until one of them stops.
int startJobTracking(void *chart, char *host, float start, void *userData)
{
    int row = -1;
    if (auto c = static_cast<Chart *>(chart))
        for (size_t i = 0; i < c->labels.size() && row < 0; ++i)
            if (!c->busy[i] && c->labels[i] == host) {
                row = static_cast<int>(i);
                c->busy[i] = true;
                c->lastJob[row] = userData;
            }
    log("startJobTracking", chartName(chart), host, start, row);
    return row;
}
#endif
#ifndef OMIT_stopJobTracking
void stopJobTracking(void *chart, int row, int status)
{
    log("stopJobTracking", chartName(chart), row, status);
    auto c = static_cast<Chart *>(chart);
    // The range check lets a caller pass on the -1 of a failed start. The row's user data stays,
    // so that its last bar can still be clicked.
    if (c && row >= 0 && row < static_cast<int>(c->busy.size()))
        c->busy[row] = false;
}
#endif
#ifndef OMIT_updateActiveJobs
void updateActiveJobs(void *chart, float time) { log("updateActiveJobs", chartName(chart), time); }
#endif
#ifndef OMIT_setUserCallback
void setUserCallback(void *chart, JobloomUserCallback callback)
{
    log("setUserCallback", chartName(chart), callback ? "proc" : "none");
    if (chart)
        static_cast<Chart *>(chart)->callback = callback;
}
#endif
#ifndef OMIT_callUserCallback
// Passes on the user data it is given, without looking at rows, unlike a click.
void callUserCallback(void *chart, void *userData)
{
    log("callUserCallback", chartName(chart));
    if (auto c = static_cast<Chart *>(chart); c && c->callback)
        c->callback(userData);
}
#endif
#ifndef OMIT_setTimeUnits
void setTimeUnits(void *chart, int unit) { log("setTimeUnits", chartName(chart), unit); }
#endif
}
