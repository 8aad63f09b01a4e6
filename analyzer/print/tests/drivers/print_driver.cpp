// Test driver of DwPrint: a dialog "print" made by DwCreatePrintDialog and managed.
//
//   print_driver [nowrite|remove] [-copies N] [-set-paper N] [-do ACTION ARG]... [-exit] [Xt options]
// After "ready" the actions run in order, each followed by "message TEXT", "managed 0|1"
// and "file_text TEXT": type WIDGET TEXT (sets a text field), press WIDGET (activates a
// button, or the print dialog's OK, Cancel or dots for "..."), toggle WIDGET, chooser NAME (the chooser's OK
// with NAME), shown WIDGET (prints "WIDGET managed 0|1").
// The printCallback prints "print FILE written 0 copies 1 mode 0600", then (unless nowrite)
// writes a line into the file and sets written ("remove" deletes the file instead). It prints
// "paper N orientation N", the option menus' buttons and the shell's minimum and the
// dialog's preferred size, then "ready".
#include <Xm/Xm.h>
#include <X11/IntrinsicP.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include "File.h"

#include "DwTestDump.h"
#include "Print.h"
#include "PrintP.h"
#include "wsk_startup.h"

namespace {
// Taken from the last argument that main() does not recognize; print_callback() tells apart only
// "nowrite", "remove" and everything else.
std::string mode = "write";
int copies = 1;
std::vector<std::pair<std::string, std::string>> actions;
// Set by the destroy callback; state() checks it first, because the widget's record must not be
// read after destruction.
bool destroyed = false;

void print_callback(Widget, XtPointer, XtPointer call)
{
    auto *r = static_cast<DwPrintCallbackStruct *>(call);
    struct stat st;
    // Mode bits are taken before the file is touched, so they show how the dialog created it. 0
    // means that stat() failed.
    const unsigned perm = ::stat(r->file_name, &st) == 0 ? st.st_mode & 07777 : 0;
    std::printf("print %s written %d copies %d mode %04o\n", r->file_name, r->written, r->copies, perm);
    std::fflush(stdout);
    // Returns with WRITTEN and COPIES as the dialog passed them, the case of a client that
    // produced nothing.
    if (mode == "nowrite")
        return;
    if (mode == "remove") {
        ::unlink(r->file_name);
    } else if (FILE *f = std::fopen(r->file_name, "w")) {
        std::fputs("report\n", f);
        std::fclose(f);
    }
    // Set after "remove" as well, so the dialog is told of a written file that no longer exists.
    r->written = 1;
    r->copies = copies;
}

// Reads the dialog's private record next to what the option menus show, so a mismatch between the
// stored value and the visible choice appears in the output.
void report(Widget w)
{
    DwPrintPart &p = reinterpret_cast<DwPrintWidget>(w)->print;
    Widget paper = nullptr, orientation = nullptr;
    XtVaGetValues(p.paper_option, XmNmenuHistory, &paper, nullptr);
    XtVaGetValues(p.orientation_option, XmNmenuHistory, &orientation, nullptr);
    int min_w = 0, min_h = 0;  // the shell keeps them as int
    XtVaGetValues(XtParent(w), XmNminWidth, &min_w, XmNminHeight, &min_h, nullptr);
    const DwDialogPart &d = reinterpret_cast<DwPrintWidget>(w)->dialog;
    std::printf("paper %d orientation %d\nshown %s %s\nminsize %d %d preferred %d %d\n", p.paper_size, p.orientation,
                XtName(paper), XtName(orientation), min_w, min_h, d.preferred_width, d.preferred_height);
    std::fflush(stdout);
}

// OK, Cancel, dots and the chooser come from the private records; any other name is looked up at
// any depth below the dialog. The chooser is null until it has been opened.
Widget find(Widget w, const std::string &name)
{
    DwPrintPart &p = reinterpret_cast<DwPrintWidget>(w)->print;
    DwDialogPart &d = reinterpret_cast<DwPrintWidget>(w)->dialog;
    if (name == "OK")
        return d.buttons[DW_BUTTON_OK];
    if (name == "dots")
        return p.dots;
    if (name == "Cancel")
        return d.buttons[DW_BUTTON_CANCEL];
    if (name == "chooser")
        return p.chooser;
    return XtNameToWidget(w, ("*" + name).c_str());
}

void state(Widget w)
{
    if (destroyed) {
        // After destruction there are no values to read, so dashes are printed and the file_text
        // line is left out.
        std::printf("message -\nmanaged -\n");
        std::fflush(stdout);
        return;
    }
    XmString msg = nullptr;
    XtVaGetValues(w, "msgLabelString", &msg, nullptr);
    // The unparsed text is a new string, freed below with XtFree(), as is the one from the text
    // field.
    char *text = msg ? static_cast<char *>(XmStringUnparse(msg, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                           XmOUTPUT_ALL))
                     : nullptr;
    char *file = XmTextFieldGetString(find(w, "file_text"));
    std::printf("message %s\nmanaged %d\nfile_text %s\n", text ? text : "", XtIsManaged(w) ? 1 : 0, file);
    XtFree(text);
    XtFree(file);
    std::fflush(stdout);
}

void act(Widget w, const std::string &what, const std::string &arg)
{
    // ARG is split at the first '=': "file_text=/tmp/x" finds the widget "file_text" and types
    // "/tmp/x". For "chooser" the whole ARG is a file name, so the target is fixed.
    Widget target = what == "chooser" ? find(w, "chooser") : find(w, arg.substr(0, arg.find('=')));
    if (!target) {
        std::printf("no widget %s\n", arg.c_str());
    } else if (what == "type") {
        // Without '=' the search gives npos, and npos + 1 wraps to 0, so the whole ARG is typed
        // into the widget of that name.
        XmTextFieldSetString(target, const_cast<char *>(arg.substr(arg.find('=') + 1).c_str()));
    } else if (what == "return") {
        // Runs the activate callbacks directly with null call data, so no key event is needed, but
        // callbacks must not read their call data.
        XtCallCallbacks(target, XmNactivateCallback, nullptr);
    } else if (what == "press") {
        // Uses the button's own action, so its callbacks run as for a keyboard activation, without
        // a real event.
        XtCallActionProc(target, const_cast<char *>("ArmAndActivate"), nullptr, nullptr, 0);
    } else if (what == "toggle") {
        // The last argument True makes the toggle run its value-changed callbacks; with False the
        // dialog would not hear of the change.
        XmToggleButtonSetState(target, !XmToggleButtonGetState(target), True);
        std::printf("%s state %d\n", arg.c_str(), XmToggleButtonGetState(target) ? 1 : 0);
    } else if (what == "chooser") {
        // The name must be in the field before OK is activated, because the chooser acts on it at
        // that moment.
        XmTextFieldSetString(DwFileGetChild(target, DW_FILE_TEXT), const_cast<char *>(arg.c_str()));
        XtCallActionProc(DwFileGetChild(target, DW_FILE_OK_BUTTON), const_cast<char *>("ArmAndActivate"), nullptr,
                         nullptr, 0);
    } else if (what == "shown") {
        std::printf("%s managed %d\n", arg.c_str(), XtIsManaged(target) ? 1 : 0);
    }
    // Looked up again after the action, which may have created the chooser (press dots) or
    // destroyed it. The line is printed for an unmanaged chooser too, showing that it closed and
    // which name it kept.
    if (Widget chooser = destroyed ? nullptr : find(w, "chooser")) {
        char *dir = nullptr;
        XtVaGetValues(chooser, "currentDirectory", &dir, nullptr);
        char *name = XmTextFieldGetString(DwFileGetChild(chooser, DW_FILE_TEXT));
        XmString msg = nullptr;
        XtVaGetValues(DwFileGetChild(chooser, DW_FILE_MESSAGE), XmNlabelString, &msg, nullptr);
        char *text = msg ? static_cast<char *>(XmStringUnparse(msg, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr,
                                                               0, XmOUTPUT_ALL))
                         : nullptr;
        char *title = nullptr;
        XtVaGetValues(XtParent(chooser), XmNtitle, &title, nullptr);
        std::printf("chooser managed %d dir %s name %s title %s message %s\n", XtIsManaged(chooser) ? 1 : 0,
                    dir ? dir : "", name, title ? title : "", text ? text : "");
        XtFree(name);
        XtFree(text);
    }
    state(w);
}

// Processes events until three checks in a row, 20 ms apart, find nothing pending; any event
// starts the count again. The two-second limit ends the wait when events keep coming, for instance
// from a repeating timer.
void settle(XtAppContext app, Widget shell)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int idle = 0;
    while (idle < 3 && std::chrono::steady_clock::now() < limit) {
        // Waits until the server has handled all requests, so the events they cause are queued
        // before the check below.
        XSync(XtDisplay(shell), False);
        if (XtAppPending(app)) {
            XtAppProcessEvent(app, XtIMAll);
            idle = 0;
        } else {
            ++idle;
            usleep(20000);
        }
    }
}
}

// Parses the options, builds the dialog with its reporting callbacks, shows it, and then plays the
// actions one at a time. Output is flushed at each step, since a program reading it through a pipe
// would otherwise not see "ready" in time.
int main(int argc, char **argv)
{
    wsk_init_gui(argv[0]);
    XtAppContext app;
    // Xt removes the options it recognizes from argc and argv, so the loop below sees only the
    // rest.
    Widget shell = XtOpenApplication(&app, "PrintDriver", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass,
                                     nullptr, 0);
    bool stay = true;
    // -1 means not given, so that 0 can still be passed on to the resource.
    int set_paper = -1;
    for (int i = 1; i < argc; ++i) {
        // An option lacking its values fails its count check and falls through to become the mode,
        // as would a "-copies" at the end.
        if (std::strcmp(argv[i], "-exit") == 0)
            stay = false;
        else if (std::strcmp(argv[i], "-copies") == 0 && i + 1 < argc)
            copies = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-do") == 0 && i + 2 < argc)
            actions.emplace_back(argv[i + 1], argv[i + 2]), i += 2;
        else if (std::strcmp(argv[i], "-set-paper") == 0 && i + 1 < argc)
            set_paper = std::atoi(argv[++i]);
        else
            mode = argv[i];
    }
    XtVaSetValues(shell, XmNtitle, "print_driver", nullptr);
    DwTestDumpInstall(app, shell);
    Widget w = DwCreatePrintDialog(shell, "print", nullptr, 0);
    XtAddCallback(w, "printCallback", print_callback, nullptr);
    // The call data is the paper size itself, cast to a pointer, not the address of one.
    XtAddCallback(w, "paperSizeChangedCallback", [](Widget, XtPointer, XtPointer v) {
        std::printf("paperSizeChanged %d\n", static_cast<int>(reinterpret_cast<std::intptr_t>(v)));
        std::fflush(stdout);
    }, nullptr);
    XtAddCallback(w, XmNdestroyCallback, [](Widget, XtPointer, XtPointer) {
        destroyed = true;
        std::printf("destroyed\n");
        std::fflush(stdout);
    }, nullptr);
    // Popdown belongs to the shell, hence the parent; it reports closing separately from
    // destruction.
    XtAddCallback(XtParent(w), XmNpopdownCallback, [](Widget, XtPointer, XtPointer) {
        std::printf("closed\n");
        std::fflush(stdout);
    }, nullptr);
    XtRealizeWidget(shell);
    // Managing the child of a Motif dialog shell is what pops the shell up.
    XtManageChild(w);
    // Set on the dialog once it is managed, so the change goes through a live widget rather than
    // its creation arguments.
    if (set_paper >= 0)
        XtVaSetValues(w, "desiredPaperSize", set_paper, nullptr);
    // The sizes in report() are read only after the pending layout events have been handled.
    settle(app, shell);
    report(w);
    std::printf("ready\n");
    std::fflush(stdout);
    for (const auto &[what, arg] : actions) {
        // act() prints the state at once; output caused by events still queued follows from
        // settle(), before the next action starts.
        act(w, what, arg);
        settle(app, shell);
    }
    std::printf("done\n");
    std::fflush(stdout);
    // Without -exit the dialog stays usable after the scripted actions, and the process runs until
    // it is ended from elsewhere.
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
