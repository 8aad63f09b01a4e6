// The twelve entry points of the plug-in. No exception leaves them; a null chart is ignored.
#include <memory>

#include "bs_chart.h"
#include "jk_xview.h"
#include "jobloom.h"

// Keeps a symbol visible even in a library built with hidden visibility.
#define JOBLOOM_EXPORT __attribute__((visibility("default")))

namespace {
// Runs F on the chart behind HANDLE, giving FALLBACK for a null handle or an exception.
template <typename R, typename F> R onChart(void *handle, R fallback, F f)
{
    if (!handle)
        return fallback;
    try {
        // The handle must be a live pointer from chartConstructor(); nothing can check that here.
        return f(*static_cast<Bs_chart *>(handle));
    } catch (...) {
        return fallback;
    }
}

// For calls without a result: a dummy 0 lets them share the null test and the catch above.
template <typename F> void onChart(void *handle, F f)
{
    onChart(handle, 0, [&](Bs_chart &c) {
        f(c);
        return 0;
    });
}
}  // namespace

extern "C" {

JOBLOOM_EXPORT void *chartConstructor(Widget parent, char **labels, int count)
{
    if (!parent)
        return nullptr;
    try {
        // Converted from Bs_chart * directly, because the other entry points cast back to exactly
        // that type. If construction throws, the view is released and the caller gets null.
        return new Bs_chart(std::make_unique<JkXView>(parent), labels, count);
    } catch (...) {
        return nullptr;
    }
}

// Ends the handle's life, so it may be passed once and not used afterwards.
JOBLOOM_EXPORT void chartDestructor(void *chart)
{
    if (chart)
        delete static_cast<Bs_chart *>(chart);
}

JOBLOOM_EXPORT void scrollToTime(void *chart, float time)
{
    onChart(chart, [&](Bs_chart &c) { c.scrollToTime(time); });
}

JOBLOOM_EXPORT void setViewableTime(void *chart, float seconds)
{
    onChart(chart, [&](Bs_chart &c) { c.setViewableTime(seconds); });
}

JOBLOOM_EXPORT void setElapsedTime(void *chart, float time)
{
    onChart(chart, [&](Bs_chart &c) { c.setElapsedTime(time); });
}

JOBLOOM_EXPORT float getElapsedTime(void *chart)
{
    return onChart(chart, 0.0f, [](Bs_chart &c) { return c.getElapsedTime(); });
}

// A null host matches no row and gives -1, the same as when no row is free. A click on the bar
// hands userData to the callback.
JOBLOOM_EXPORT int startJobTracking(void *chart, char *host, float start, void *userData)
{
    return onChart(chart, -1, [&](Bs_chart &c) { return c.startJobTracking(host, start, userData); });
}

// A row of -1 from a failed start is ignored.
JOBLOOM_EXPORT void stopJobTracking(void *chart, int row, int status)
{
    onChart(chart, [&](Bs_chart &c) { c.stopJobTracking(row, status); });
}

JOBLOOM_EXPORT void updateActiveJobs(void *chart, float time)
{
    onChart(chart, [&](Bs_chart &c) { c.updateActiveJobs(time); });
}

JOBLOOM_EXPORT void setUserCallback(void *chart, JobloomUserCallback callback)
{
    onChart(chart, [&](Bs_chart &c) { c.setUserCallback(callback); });
}

JOBLOOM_EXPORT void callUserCallback(void *chart, void *userData)
{
    onChart(chart, [&](Bs_chart &c) { c.callUserCallback(userData); });
}

// Values other than minutes (1) and hours (2) select seconds.
JOBLOOM_EXPORT void setTimeUnits(void *chart, int unit)
{
    onChart(chart, [&](Bs_chart &c) { c.setTimeUnits(unit); });
}
}
