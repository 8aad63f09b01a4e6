/*
 * Loads the job chart library at run time and passes chart calls on to it through a table of
 * function pointers. The table is shared by all wrappers: a constructor that finds it empty loads
 * it, numUsing counts the charts that were made, and destroying the last one clears the table, so
 * the next wrapper binds again. A call without a bound entry prints a notice and, where a result
 * is due, returns a fallback.
 */
#include "ChartWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "rundir.h"

namespace {

// decltype takes each pointer type from the library's declarations without linking to the
// functions, so the types follow any change of prototype.
struct EntryPoints {
    decltype(&::chartConstructor) chartConstructor;
    decltype(&::chartDestructor) chartDestructor;
    decltype(&::scrollToTime) scrollToTime;
    decltype(&::setViewableTime) setViewableTime;
    decltype(&::setElapsedTime) setElapsedTime;
    decltype(&::getElapsedTime) getElapsedTime;
    decltype(&::startJobTracking) startJobTracking;
    decltype(&::stopJobTracking) stopJobTracking;
    decltype(&::updateActiveJobs) updateActiveJobs;
    decltype(&::setUserCallback) setUserCallback;
    decltype(&::callUserCallback) callUserCallback;
    decltype(&::setTimeUnits) setTimeUnits;
};

EntryPoints fptrs = {};
void *libHandle = nullptr;
int numUsing = 0;

// One entry can stand for the whole table because initialize clears everything when any lookup
// fails.
bool bound() { return fptrs.chartConstructor != nullptr; }

// Forgets the pointers only; there is no dlclose, so the library stays loaded.
void clearBinding()
{
    fptrs = {};
    libHandle = nullptr;
}

bool readableFile(const char *path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

// The variable counts only if it names a readable regular file; otherwise the default is used
// without notice. A run directory of /opt/app/bin/x leads to /opt/app/lib.
std::string libraryPath()
{
    const char *named = getenv("FB_JOBCHART_LIBFILE");
    if (readableFile(named))
        return named;
    return std::string(getRunDirectory()) + "/../../lib/libJobloom.so.1";
}

// Calls ENTRY when it is bound, else reports LINE and gives FALLBACK (or nothing).
template <typename Entry, typename Result, typename... Args>
Result forward(Entry entry, int line, Result fallback, Args... args)
{
    if (!entry) {
        Bs_chart_wrapper::not_initialized(line);
        return fallback;
    }
    return entry(args...);
}

template <typename Entry, typename... Args>
void forwardVoid(Entry entry, int line, Args... args)
{
    if (!entry) {
        Bs_chart_wrapper::not_initialized(line);
        return;
    }
    entry(args...);
}

}  // namespace

int Bs_chart_wrapper::initialize()
{
    const std::string path = libraryPath();
    // RTLD_NOW makes unresolved functions fail here rather than at a later call, and RTLD_GLOBAL
    // offers the library's symbols to libraries loaded afterwards.
    libHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    bool ok = libHandle != nullptr;
    if (!ok) {
        fprintf(stderr, "\n%s\n", dlerror());
        fflush(stderr);
    } else {
        const char *names[] = {JOBLOOM_ENTRY_NAMES};
        void **slots[] = {
            reinterpret_cast<void **>(&fptrs.chartConstructor), reinterpret_cast<void **>(&fptrs.chartDestructor),
            reinterpret_cast<void **>(&fptrs.scrollToTime),     reinterpret_cast<void **>(&fptrs.setViewableTime),
            reinterpret_cast<void **>(&fptrs.setElapsedTime),   reinterpret_cast<void **>(&fptrs.getElapsedTime),
            reinterpret_cast<void **>(&fptrs.startJobTracking), reinterpret_cast<void **>(&fptrs.stopJobTracking),
            reinterpret_cast<void **>(&fptrs.updateActiveJobs), reinterpret_cast<void **>(&fptrs.setUserCallback),
            reinterpret_cast<void **>(&fptrs.callUserCallback), reinterpret_cast<void **>(&fptrs.setTimeUnits),
        };
        // Names and slots are paired by position, but this checks only that their counts agree. A
        // new entry must take the same place in both lists, or a pointer is bound to the wrong
        // function.
        static_assert(sizeof names / sizeof names[0] == sizeof slots / sizeof slots[0]);
        for (size_t i = 0; ok && i < sizeof names / sizeof names[0]; ++i) {
            *slots[i] = dlsym(libHandle, names[i]);
            ok = *slots[i] != nullptr;
        }
    }
    if (ok)
        return 0;
    printf("Error encountered while querying symbols\n");
    fflush(stdout);
    // Drops entries bound before the failing one, so that bound() is false and the next wrapper
    // tries again.
    clearBinding();
    failed_ = true;
    return 1;
}

Bs_chart_wrapper::Bs_chart_wrapper(Widget parent, char **labels, int count)
{
    if (!bound() && initialize() != 0) {
        printf("Can't load function pointers\n");
        fflush(stdout);
        return;
    }
    chart_ = fptrs.chartConstructor(parent, labels, count);
    // Only wrappers with a chart are counted, and the destructor applies the same test, so the
    // count stays balanced.
    if (chart_)
        ++numUsing;
}

Bs_chart_wrapper::~Bs_chart_wrapper()
{
    if (!chart_)
        return;
    // The chart must go before library_close, which may clear the destructor's pointer.
    if (fptrs.chartDestructor)
        fptrs.chartDestructor(chart_);
    library_close();
}

void Bs_chart_wrapper::library_close()
{
    if (--numUsing == 0)
        clearBinding();
}

// The number is a fixed value passed by the forwarding method, such as 292 from startJobTracking,
// and tells which call found no entry.
void Bs_chart_wrapper::not_initialized(int line)
{
    printf("not_initialized @ line# %d\n", line);
    fflush(stdout);
}

// These methods read the table at each call, so they use the current binding instead of a saved
// pointer.
void Bs_chart_wrapper::scrollToTime(float seconds) { forwardVoid(fptrs.scrollToTime, 240, chart_, seconds); }
void Bs_chart_wrapper::setViewableTime(float seconds) { forwardVoid(fptrs.setViewableTime, 253, chart_, seconds); }
void Bs_chart_wrapper::setElapsedTime(float seconds) { forwardVoid(fptrs.setElapsedTime, 264, chart_, seconds); }
// The fallback's type is also the return type of forward: a plain 0 would cut the time to an int.
float Bs_chart_wrapper::getElapsedTime() { return forward(fptrs.getElapsedTime, 277, 0.0f, chart_); }
int Bs_chart_wrapper::startJobTracking(const char *host, float start, void *userData)
{
    // The cast is needed because the library's prototype takes a non-const host name; -1 is the
    // result when nothing is bound.
    return forward(fptrs.startJobTracking, 292, -1, chart_, const_cast<char *>(host), start, userData);
}
void Bs_chart_wrapper::stopJobTracking(int row, int status) { forwardVoid(fptrs.stopJobTracking, 305, chart_, row, status); }
void Bs_chart_wrapper::updateActiveJobs(float seconds) { forwardVoid(fptrs.updateActiveJobs, 316, chart_, seconds); }
void Bs_chart_wrapper::setUserCallback(JobloomUserCallback callback)
{
    forwardVoid(fptrs.setUserCallback, 327, chart_, callback);
}
void Bs_chart_wrapper::callUserCallback(void *userData) { forwardVoid(fptrs.callUserCallback, 339, chart_, userData); }
void Bs_chart_wrapper::setTimeUnits(int unit) { forwardVoid(fptrs.setTimeUnits, 350, chart_, unit); }
