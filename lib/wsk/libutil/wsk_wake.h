// A process-wide wake-up for waits that a signal must end: a signal handler raises it (the
// raise is async-signal-safe) and it stays raised until it is reset, so that a wait that
// starts after the signal ends at once as well as one that was already waiting.
#pragma once

// Drains the wake-up (a new span of noting signals begins).
void wsk_wake_reset();
// Raises it; callable from a signal handler.
void wsk_wake_raise();
// Whether it is raised.
bool wsk_wake_raised();
// A descriptor that is readable while it is raised (for poll beside other descriptors).
int wsk_wake_fd();
// Sleeps MS milliseconds, or less when it is raised: true when the whole pause passed.
bool wsk_pause_ms(long ms);
