/*
 * Passes a child notifier on unchanged and returns the registration's result.
 */
#include "RunDirectory.h"

int genericChildNotifier(ChildNotifierProc proc, void *data, int pid) { return MyXtAppAddChildNotifier(proc, data, pid); }
