// Child-exit notifiers of the build GUI: the end of a child is reported inside the Xt loop of
// the context given to MyXtInitChildNotifiers (the SIGCHLD handler only notes the signal).
#pragma once
#include <X11/Intrinsic.h>

using ChildNotifierProc = void (*)(void *data, int pid, int status);

// Installs the SIGCHLD handling for the rest of the run, its reports in APP's loop.
void MyXtInitChildNotifiers(XtAppContext app);
// The context of the reports; null before MyXtInitChildNotifiers.
XtAppContext childNotifierAppContext();
// PROC (DATA, PID, wait status) runs in the loop once PID has ended: 0, or -1 when no record
// could be made.
int MyXtAppAddChildNotifier(ChildNotifierProc proc, void *data, int pid);
// The build GUI's forward to MyXtAppAddChildNotifier.
int genericChildNotifier(ChildNotifierProc proc, void *data, int pid);
