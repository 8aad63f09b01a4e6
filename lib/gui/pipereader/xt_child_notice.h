// Child ends reported from an Xt loop: while anything holds an application context, an input
// source on the SIGCHLD notice pipe runs childWatchReap in that context's loop.
#pragma once
#include <X11/Intrinsic.h>

// Call with a hold of the child watch taken (the notice pipe exists).
void xtChildNoticeAcquire(XtAppContext app);
void xtChildNoticeRelease(XtAppContext app);
