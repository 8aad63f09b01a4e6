/* The entry points of the jobs chart plug-in libJobloom.so.1, in the order a loader looks them
   up, and the types of their pointers. A chart handle is opaque; every entry point but
   chartConstructor does nothing (or gives 0.0, -1) for a null one. Times are seconds. */
#ifndef JOBLOOM_H
#define JOBLOOM_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*JobloomUserCallback)(void *userData);

void *chartConstructor(Widget parent, char **labels, int count);
void chartDestructor(void *chart);
void scrollToTime(void *chart, float time);
void setViewableTime(void *chart, float seconds);
void setElapsedTime(void *chart, float time);
float getElapsedTime(void *chart);
int startJobTracking(void *chart, char *host, float start, void *userData);
void stopJobTracking(void *chart, int row, int status);
void updateActiveJobs(void *chart, float time);
void setUserCallback(void *chart, JobloomUserCallback callback);
void callUserCallback(void *chart, void *userData);
void setTimeUnits(void *chart, int unit);

#ifdef __cplusplus
}
#endif

#define JOBLOOM_ENTRY_NAMES                                                                         \
    "chartConstructor", "chartDestructor", "scrollToTime", "setViewableTime", "setElapsedTime",    \
        "getElapsedTime", "startJobTracking", "stopJobTracking", "updateActiveJobs",               \
        "setUserCallback", "callUserCallback", "setTimeUnits"

#endif
