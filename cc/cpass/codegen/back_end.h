// quarn on a thread of its own: while it translates one procedure the front end parses the
// next. Everything the front end asks of quarn during the parse (the procedures, the side-door
// records, file-scope asm texts) is posted here as work and runs there in the order posted, so
// quarn's tables fill as they would in one thread.
#pragma once
#include <functional>

// Starts the thread; until then, and after back_end_stop, posted work runs at once.
void back_end_start();
// Runs WORK on quarn's thread after the work posted before it. A PROCEDURE counts against the
// few procedures that may wait, so memory does not grow with the unit.
void back_end_post(std::function<void()> work, bool procedure = false);
// Returns once all posted work has run: called before the front end writes a message, so that
// quarn's messages of the procedures before it come first. A front end that waits here while
// quarn ends the run with a fatal error waits until the process has gone.
void back_end_drain();
// Drains and ends the thread.
void back_end_stop();
// True when called on quarn's thread.
bool on_back_end();
// First thing on the way to exit (a fatal error of quarn's among them). On quarn's thread the
// front end is stopped where it next waits, so that it writes nothing more and exit tears
// nothing down under it; on the front end's, the work posted before runs first.
void back_end_before_exit();
