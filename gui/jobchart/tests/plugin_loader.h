// Loads the staged plug-in the way the build GUI does: dlopen with immediate binding and
// global symbols, then the twelve entry points by name in their order; a missing one fails.
#ifndef PLUGIN_LOADER_H
#define PLUGIN_LOADER_H

#include <dlfcn.h>
#include <string>

#include "jobloom.h"

// Each pointer takes its type from the declaration in jobloom.h, so a changed signature there
// shows up when the callers are compiled. The :: is needed because the members have the same names
// as the functions. They stay null until load() fills them.
struct JobloomPlugin {
    decltype(&::chartConstructor) chartConstructor = nullptr;
    decltype(&::chartDestructor) chartDestructor = nullptr;
    decltype(&::scrollToTime) scrollToTime = nullptr;
    decltype(&::setViewableTime) setViewableTime = nullptr;
    decltype(&::setElapsedTime) setElapsedTime = nullptr;
    decltype(&::getElapsedTime) getElapsedTime = nullptr;
    decltype(&::startJobTracking) startJobTracking = nullptr;
    decltype(&::stopJobTracking) stopJobTracking = nullptr;
    decltype(&::updateActiveJobs) updateActiveJobs = nullptr;
    decltype(&::setUserCallback) setUserCallback = nullptr;
    decltype(&::callUserCallback) callUserCallback = nullptr;
    decltype(&::setTimeUnits) setTimeUnits = nullptr;

    // Empty on success, else what went wrong.
    std::string load(const std::string &path)
    {
        // The handle is not kept or closed, so the library stays mapped and the pointers stay
        // valid until the process ends.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle)
            return dlerror();
        // Paired with names by index, so the order here must match JOBLOOM_ENTRY_NAMES. A swapped
        // pair would still load, but calls would reach the wrong function.
        void **slots[] = {
            reinterpret_cast<void **>(&chartConstructor), reinterpret_cast<void **>(&chartDestructor),
            reinterpret_cast<void **>(&scrollToTime),     reinterpret_cast<void **>(&setViewableTime),
            reinterpret_cast<void **>(&setElapsedTime),   reinterpret_cast<void **>(&getElapsedTime),
            reinterpret_cast<void **>(&startJobTracking), reinterpret_cast<void **>(&stopJobTracking),
            reinterpret_cast<void **>(&updateActiveJobs), reinterpret_cast<void **>(&setUserCallback),
            reinterpret_cast<void **>(&callUserCallback), reinterpret_cast<void **>(&setTimeUnits),
        };
        const char *names[] = {JOBLOOM_ENTRY_NAMES};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            *slots[i] = dlsym(handle, names[i]);
            // Stops at the first missing name: the pointers before it are already set and those
            // after it are still null.
            if (!*slots[i])
                return std::string("missing ") + names[i];
        }
        return {};
    }
};

#endif
