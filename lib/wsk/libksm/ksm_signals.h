// Noting hangup, interrupt, quit and terminate while a command holds a workspace, so that
// it can give back what it holds (and undo half-done work) instead of dying at once.
#pragma once

// While one lives, the four signals are noted instead of ending the program (a signal
// ignored before stays ignored); nested ones share the note. Once a signal is noted, the
// children that ksm_wait waits for are ended, and a move's copy and a deletion's removal
// stop; a wait for a file lock gives up when a signal comes while it waits (so the clean-up
// after one signal still waits, unless a second one comes). A noted signal raises the
// wake-up (wsk_wake.h) until the outermost one ends: a wait on a child, a pipe or an SCCS
// lock that starts after the signal ends at once.
class Wsk_signal_note {
public:
    Wsk_signal_note();
    ~Wsk_signal_note();
    Wsk_signal_note(const Wsk_signal_note &) = delete;
    Wsk_signal_note &operator=(const Wsk_signal_note &) = delete;
    // The first signal noted since the outermost one began; 0 for none (or outside one).
    static int caught();
    // How many signals were noted since the outermost one began.
    static int count();
    // Raises the noted signal again under the action it had before (for a program that
    // has given back what it held); returns when that does not end the program.
    static void end_by_signal();
};
