// Test driver of the HTML widget: shows the document of a file in a 400x300 widget (resources
// from the Xt options, e.g. -xrm '*html.scrollBarPlacement: 2'), settles the event loop,
// prints the geometry of view and bars and the document outputs, then "ready", and keeps
// running until killed unless -exit is given.
//   html_driver FILE [-exit] [Xt options]
#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "DwTestDump.h"
#include "HTMLP.h"

namespace {

XtAppContext app;
Widget shell;

void settle()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Display *d = XtDisplay(shell);
    int idle_rounds = 0;
    while (idle_rounds < 3 && std::chrono::steady_clock::now() < limit) {
        XSync(d, False);
        if (XtAppPending(app)) {
            XtAppProcessEvent(app, XtIMAll);
            idle_rounds = 0;
        } else {
            ++idle_rounds;
            usleep(20000);
        }
    }
}

void print_widget(const char *name, Widget w)
{
    std::printf("%s %d %d %d %d %d\n", name, XtX(w), XtY(w), XtWidth(w), XtHeight(w), XtIsManaged(w) ? 1 : 0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: html_driver FILE [-exit] [Xt options]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "html_driver: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool stay = true;
    for (int i = 2; i < argc; ++i)
        stay = stay && std::strcmp(argv[i], "-exit") != 0;
    shell = XtOpenApplication(&app, "HtmlDriver", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass,
                              nullptr, 0);
    XtVaSetValues(shell, XmNtitle, "html_driver", nullptr);
    DwTestDumpInstall(app, shell);
    Widget html = XtVaCreateManagedWidget("html", htmlWidgetClass, shell, XmNwidth, 400, XmNheight, 300, WbNtext,
                                          doc.c_str(), nullptr);
    XtRealizeWidget(shell);
    settle();
    const HTMLPart &h = reinterpret_cast<HTMLWidget>(html)->html;
    print_widget("view", h.view);
    print_widget("vbar", h.vbar);
    print_widget("hbar", h.hbar);
    std::printf("document %d %d\n", h.doc_width, h.doc_height);
    std::printf("title %s\n", h.title_text != nullptr ? h.title_text : "(none)");
    std::printf("ready\n");
    std::fflush(stdout);
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
