// Run and locale directories of the build GUI, and the forward of its child notifiers.
#pragma once
#include "ChildNotifiers.h"

// PROC (DATA, PID, wait status) runs in the Xt loop once PID has ended (MyXtAppAddChildNotifier).
int genericChildNotifier(ChildNotifierProc proc, void *data, int pid);
