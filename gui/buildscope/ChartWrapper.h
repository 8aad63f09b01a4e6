// The binding of the jobs chart plug-in libJobloom: its twelve entry points are looked up on
// the first chart and cleared again when the last chart goes (the library stays loaded).
// Without the plug-in no chart is made and every call says so on standard output.
#pragma once
#include <X11/Intrinsic.h>

#include "jobloom.h"

class Bs_chart_wrapper {
public:
    Bs_chart_wrapper(Widget parent, char **labels, int count);
    ~Bs_chart_wrapper();
    Bs_chart_wrapper(const Bs_chart_wrapper &) = delete;
    Bs_chart_wrapper &operator=(const Bs_chart_wrapper &) = delete;

    bool hasChart() const { return chart_ != nullptr; }
    bool failed() const { return failed_; }

    // 0 when all twelve names are bound, else 1 (the binding is cleared).
    int initialize();
    static void library_close();
    static void not_initialized(int line);

    void scrollToTime(float seconds);
    void setViewableTime(float seconds);
    void setElapsedTime(float seconds);
    float getElapsedTime();
    int startJobTracking(const char *host, float start, void *userData);
    void stopJobTracking(int row, int status);
    void updateActiveJobs(float seconds);
    void setUserCallback(JobloomUserCallback callback);
    void callUserCallback(void *userData);
    void setTimeUnits(int unit);

private:
    void *chart_ = nullptr;
    bool failed_ = false;
};
