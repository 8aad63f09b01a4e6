/*
 * Keeps one Xt context as the place where child exits are reported and hands callbacks for single
 * pids to the child watch.
 */
#include "ChildNotifiers.h"

#include <new>

#include "child_watch.h"
#include "xt_child_notice.h"

namespace {
XtAppContext execAppContext = nullptr;
}

void MyXtInitChildNotifiers(XtAppContext app)
{
    if (app == execAppContext)
        return;
    // The hold is taken only while no context is set; if it fails, the context stays null and a
    // later call tries again.
    if (execAppContext)
        xtChildNoticeRelease(execAppContext);
    else if (!childWatchHold())  // kept for the rest of the run
        return;
    xtChildNoticeAcquire(app);
    execAppContext = app;
}

XtAppContext childNotifierAppContext() { return execAppContext; }

int MyXtAppAddChildNotifier(ChildNotifierProc proc, void *data, int pid)
{
    try {
        childWatch(pid, [proc, data](pid_t child, int status) { proc(data, child, status); });
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

int genericChildNotifier(ChildNotifierProc proc, void *data, int pid) { return MyXtAppAddChildNotifier(proc, data, pid); }
