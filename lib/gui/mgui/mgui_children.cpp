/*
 * Starts child processes without waiting for them and reports their end through a callback, and
 * uses this to open the overview video in a separate viewer.
 */
#include "mgui_children.h"

#include <clocale>
#include <cstdio>
#include <unistd.h>
#include <utility>

#include "child_watch.h"
#include "mgui_text.h"
#include "wsk_startup.h"
#include "xt_child_notice.h"

pid_t gui_start_unwaited(XtAppContext app, const std::function<void()> &child, ChildExitCallback ended)
{
    // The notice exists before the fork, so an end that comes before the watch is not lost.
    if (!childWatchHold())
        return -1;
    xtChildNoticeAcquire(app);
    // Output still buffered at the fork would be copied into the child and could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        child();
        // Reached only if the child function returns; _exit keeps the child from running the
        // parent's exit handlers.
        _exit(1);
    }
    if (pid < 0) {
        xtChildNoticeRelease(app);
        childWatchRelease();
        return -1;
    }
    // The hold and the notice last until the child ends, and are given back before the callback
    // runs.
    childWatch(pid, [app, ended = std::move(ended)](pid_t child_pid, int status) {
        xtChildNoticeRelease(app);
        childWatchRelease();
        if (ended)
            ended(child_pid, status);
    });
    return pid;
}

Gui_video_command gui_video_command(const std::string &run_dir, const std::string &locale)
{
    // With run directory /a/b/c the program is /a/bin/reelview and the document lies under
    // /a/b/lib/locale.
    return {run_dir + "/../../bin/reelview", run_dir + "/../lib/locale/" + locale + "/LC_MESSAGES/crewline.overview.avx"};
}

void showVideoOverviewProc(Widget w, XtPointer, XtPointer)
{
    // A null locale argument only queries the current setting.
    const char *locale = std::setlocale(LC_MESSAGES, nullptr);
    const char *run_dir = nullptr;
    Wsk_errp err = wsk_find_run_dir(&run_dir);
    Gui_video_command command = gui_video_command(err ? "" : run_dir, locale && *locale ? locale : "C");
    gui_start_unwaited(XtWidgetToApplicationContext(w), [&command] {
        execl(command.program.c_str(), "reelview", "-nobanner", command.document.c_str(), static_cast<char *>(nullptr));
        // execl returns only when it fails.
        std::printf(mgui_text(VIDEO_EXEC_FAILED), command.program.c_str());
        std::fflush(stdout);
        _exit(1);
    });
}
