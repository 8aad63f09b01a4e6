/*
 * Replaces the actions of four ending signals by a handler that only records the signal and raises
 * the wake-up. The counter depth tracks nested notes, so only the outermost one clears the record,
 * installs the handler and later puts the old actions back. The static readers look at the same
 * record and report 0 outside a note.
 */
#include "ksm_signals.h"

#include <signal.h>

#include <cstdio>

#include "wsk_wake.h"

namespace {
volatile sig_atomic_t noted_signal = 0;
volatile sig_atomic_t noted_count = 0;
int depth = 0;
constexpr int nsigs = 4;
constexpr int sigs[nsigs] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction old_actions[nsigs];

extern "C" void note_signal(int sig)
{
    if (!noted_signal)
        noted_signal = sig;
    noted_count = noted_count + 1;
    wsk_wake_raise();
}
}

Wsk_signal_note::Wsk_signal_note()
{
    if (depth++ > 0)
        return;
    noted_signal = 0;
    noted_count = 0;
    // Cleared before the handlers go in, so a signal that arrives right after is not wiped out.
    wsk_wake_reset();
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < nsigs; ++i) {
        ::sigaction(sigs[i], nullptr, &old_actions[i]);
        if (old_actions[i].sa_handler != SIG_IGN)
            ::sigaction(sigs[i], &sa, nullptr);
    }
}

Wsk_signal_note::~Wsk_signal_note()
{
    if (--depth > 0)
        return;
    for (int i = 0; i < nsigs; ++i)
        ::sigaction(sigs[i], &old_actions[i], nullptr);
    wsk_wake_reset();
}

int Wsk_signal_note::caught() { return depth > 0 ? noted_signal : 0; }

int Wsk_signal_note::count() { return depth > 0 ? noted_count : 0; }

void Wsk_signal_note::end_by_signal()
{
    int sig = caught();
    if (!sig)
        return;
    for (int i = 0; i < nsigs; ++i)
        if (sigs[i] == sig)
            ::sigaction(sig, &old_actions[i], nullptr);
    // The default action ends the process without flushing stdio, so buffered output would be
    // lost.
    std::fflush(stdout);
    ::raise(sig);
}
