// Children the GUI starts and does not wait for (the overview video): reaped by their own
// pid from the event loop of the application context, through the process-wide child watch.
#pragma once
#include <X11/Intrinsic.h>
#include <functional>
#include <string>
#include <sys/types.h>

#include "child_watch.h"

// Forks; the child runs CHILD (which must not return). The parent goes on at once; the
// child is reaped in APP's loop when it ends, and ENDED (when given) then runs with its wait
// status. -1 when fork fails.
pid_t gui_start_unwaited(XtAppContext app, const std::function<void()> &child, ChildExitCallback ended = {});

// The viewer and its arguments for the overview video of RUN_DIR in LOCALE.
struct Gui_video_command {
    std::string program;
    std::string document;
};
Gui_video_command gui_video_command(const std::string &run_dir, const std::string &locale);

// The Help menu's demonstration entry: plays the overview video without waiting for it.
void showVideoOverviewProc(Widget w, XtPointer client_data, XtPointer call_data);
