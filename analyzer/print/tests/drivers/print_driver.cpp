// Test driver of DwPrint: a dialog "print" made by DwCreatePrintDialog and managed.
//
//   print_driver [nowrite|remove] [-copies N] [-set-paper N] [-exit] [Xt options]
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

#include "DwTestDump.h"
#include "Print.h"
#include "PrintP.h"
#include "wsk_startup.h"

namespace {
std::string mode = "write";
int copies = 1;

void print_callback(Widget, XtPointer, XtPointer call)
{
    auto *r = static_cast<DwPrintCallbackStruct *>(call);
    struct stat st;
    const unsigned perm = ::stat(r->file_name, &st) == 0 ? st.st_mode & 07777 : 0;
    std::printf("print %s written %d copies %d mode %04o\n", r->file_name, r->written, r->copies, perm);
    std::fflush(stdout);
    if (mode == "nowrite")
        return;
    if (mode == "remove") {
        ::unlink(r->file_name);
    } else if (FILE *f = std::fopen(r->file_name, "w")) {
        std::fputs("report\n", f);
        std::fclose(f);
    }
    r->written = 1;
    r->copies = copies;
}

void report(Widget w)
{
    DwPrintPart &p = reinterpret_cast<DwPrintWidget>(w)->print;
    Widget paper = nullptr, orientation = nullptr;
    XtVaGetValues(p.paper_option, XmNmenuHistory, &paper, nullptr);
    XtVaGetValues(p.orientation_option, XmNmenuHistory, &orientation, nullptr);
    Dimension min_w = 0, min_h = 0;
    XtVaGetValues(XtParent(w), XmNminWidth, &min_w, XmNminHeight, &min_h, nullptr);
    const DwDialogPart &d = reinterpret_cast<DwPrintWidget>(w)->dialog;
    std::printf("paper %d orientation %d\nshown %s %s\nminsize %d %d preferred %d %d\n", p.paper_size, p.orientation,
                XtName(paper), XtName(orientation), min_w, min_h, d.preferred_width, d.preferred_height);
    std::fflush(stdout);
}

void settle(XtAppContext app, Widget shell)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int idle = 0;
    while (idle < 3 && std::chrono::steady_clock::now() < limit) {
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

int main(int argc, char **argv)
{
    wsk_init_gui(argv[0]);
    XtAppContext app;
    Widget shell = XtOpenApplication(&app, "PrintDriver", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass,
                                     nullptr, 0);
    bool stay = true;
    int set_paper = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-exit") == 0)
            stay = false;
        else if (std::strcmp(argv[i], "-copies") == 0 && i + 1 < argc)
            copies = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-set-paper") == 0 && i + 1 < argc)
            set_paper = std::atoi(argv[++i]);
        else
            mode = argv[i];
    }
    XtVaSetValues(shell, XmNtitle, "print_driver", XmNmappedWhenManaged, False, nullptr);
    DwTestDumpInstall(app, shell);
    Widget w = DwCreatePrintDialog(shell, "print", nullptr, 0);
    XtAddCallback(w, "printCallback", print_callback, nullptr);
    XtAddCallback(w, "paperSizeChangedCallback", [](Widget, XtPointer, XtPointer v) {
        std::printf("paperSizeChanged %d\n", static_cast<int>(reinterpret_cast<std::intptr_t>(v)));
        std::fflush(stdout);
    }, nullptr);
    XtAddCallback(w, XmNdestroyCallback, [](Widget, XtPointer, XtPointer) {
        std::printf("destroyed\n");
        std::fflush(stdout);
    }, nullptr);
    XtAddCallback(XtParent(w), XmNpopdownCallback, [](Widget, XtPointer, XtPointer) {
        std::printf("closed\n");
        std::fflush(stdout);
    }, nullptr);
    XtRealizeWidget(shell);
    XtManageChild(w);
    if (set_paper >= 0)
        XtVaSetValues(w, "desiredPaperSize", set_paper, nullptr);
    settle(app, shell);
    report(w);
    std::printf("ready\n");
    std::fflush(stdout);
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
