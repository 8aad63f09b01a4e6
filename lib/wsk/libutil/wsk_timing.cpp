/*
 * Measures elapsed wall-clock time for a few kinds of operation. A watch is stopped, running or
 * suspended: start to stop makes one counted run, and suspend and cont cut a pause out of it
 * without counting it. A call that does not fit the state leaves the watch unchanged and prints a
 * warning. The module watches are created by their init functions and stay null, hence silent,
 * without them.
 */
#include "wsk_timing.h"

#include <sys/time.h>

#include <cstdio>
#include <memory>

#include "libutil_cat.h"
#include "wsk_hash.h"

namespace {
std::unique_ptr<Wsk_timing> copy_timer, rddir_timer, exec_timer, malloc_timer, free_timer;

void now(long &sec, long &usec)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    sec = tv.tv_sec;
    usec = tv.tv_usec;
}
}

Wsk_timing::Wsk_timing(const char *label) : label_(label) {}

void Wsk_timing::warn(int msg) const
{
    // Flushed first so that the warning comes after output already printed, when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, libutil_text(msg), label_);
}

void Wsk_timing::start()
{
    if (running())
        warn(UTIL_TIMER_START_RUNNING);
    else if (suspended())
        warn(UTIL_TIMER_START_SUSPENDED);
    else {
        flags_ |= running_bit;
        now(start_sec_, start_usec_);
    }
}

void Wsk_timing::cont()
{
    if (running())
        warn(UTIL_TIMER_CONTINUE_RUNNING);
    else if (!suspended())
        warn(UTIL_TIMER_CONTINUE_NOT_SUSPENDED);
    else {
        // Only the start time is renewed; the total so far stays, and the count waits for stop.
        flags_ = (flags_ & ~suspended_bit) | running_bit;
        now(start_sec_, start_usec_);
    }
}

void Wsk_timing::suspend()
{
    if (suspended())
        warn(UTIL_TIMER_SUSPEND_SUSPENDED);
    else if (!running())
        warn(UTIL_TIMER_SUSPEND_NOT_RUNNING);
    else {
        add_to_total();
        flags_ |= suspended_bit;
    }
}

void Wsk_timing::stop()
{
    if (suspended())
        warn(UTIL_TIMER_STOP_SUSPENDED);
    else if (!running())
        warn(UTIL_TIMER_STOP_STOPPED);
    else {
        add_to_total();
        ++count_;
    }
}

// Borrows when the microseconds go negative: from 5 s 900000 to 7 s 100000 gives 2 s and -800000,
// turned into 1 s and 200000. Clears the running bit alone; suspend sets its own bit afterwards.
void Wsk_timing::add_to_total()
{
    long sec, usec;
    now(sec, usec);
    sec -= start_sec_;
    usec -= start_usec_;
    if (usec < 0) {
        usec += 1000000;
        --sec;
    }
    total_sec_ += sec;
    total_usec_ += usec;
    while (total_usec_ >= 1000000) {
        total_usec_ -= 1000000;
        ++total_sec_;
    }
    flags_ &= ~running_bit;
}

void Wsk_timing::print()
{
    if (running()) {
        warn(UTIL_TIMER_PRINT_RUNNING);
        return;
    }
    std::printf(libutil_text(UTIL_TIMER_REPORT), label_, static_cast<int>(total_sec_), static_cast<int>(total_usec_),
                count_);
}

void wsk_copy_init_timing() { copy_timer = std::make_unique<Wsk_timing>("    To copy files:"); }
void wsk_copy_print_timing() { wsk_timing_print(copy_timer.get()); }
Wsk_timing *wsk_copy_timing() { return copy_timer.get(); }

void wsk_rddir_init_timing()
{
    rddir_timer = std::make_unique<Wsk_timing>("    To readir dirs:");
    // The hooks look the watch up at each call, so they stay valid when a second init replaces it.
    wsk_rddir_timing_hooks.start = [] { wsk_timing_start(rddir_timer.get()); };
    wsk_rddir_timing_hooks.stop = [] { wsk_timing_stop(rddir_timer.get()); };
}
void wsk_rddir_print_timing() { wsk_timing_print(rddir_timer.get()); }
Wsk_timing *wsk_rddir_timing() { return rddir_timer.get(); }

void wsk_exec_init_timing() { exec_timer = std::make_unique<Wsk_timing>("    To exec commands:"); }
void wsk_exec_print_timing() { wsk_timing_print(exec_timer.get()); }
Wsk_timing *wsk_exec_timing() { return exec_timer.get(); }

void wsk_malloc_init_timing()
{
    malloc_timer = std::make_unique<Wsk_timing>("To do mallocs");
    free_timer = std::make_unique<Wsk_timing>("To do free");
}

void wsk_malloc_print_timing()
{
    wsk_timing_print(malloc_timer.get());
    wsk_timing_print(free_timer.get());
}
