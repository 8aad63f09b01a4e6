/*
 * Writes the state of a widget tree as lines of JSON each time SIGUSR1 arrives. Installation
 * stores the directory and the shell, opens a pipe and gives its read end to the Xt event loop.
 * The signal handler writes a single byte, and the loop's callback makes the dump later, outside
 * the handler, where Xt, Xlib and memory allocation may be used. A dump walks the tree from the
 * shell, adds the lines of the registered sources and renames the finished file into place; one
 * state object is shared by all steps.
 */
#include "DwTestDump.h"

#include <Xm/BulletinB.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <Xm/XmP.h>
#include <X11/Shell.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {
struct Dump_state {
    std::string dir;
    Widget shell = nullptr;
    // Not zero once installed, which makes a second installation fail.
    XtInputId input = 0;
    int count = 0;
    // May be filled before installation, because the state object is built at its first use.
    std::vector<DwTestDumpSource> sources;
};

Dump_state &state()
{
    static Dump_state s;
    return s;
}

// The handler writes a byte to a pipe the event loop watches: a signal that comes just before
// the loop blocks still wakes it (a bare XtNoticeSignal would wait for the next event).
int wake_pipe[2] = {-1, -1};

void on_sigusr1(int)
{
    // The handler may run between a failed call and the test of its errno, so the value is put
    // back.
    const int saved = errno;
    const char byte = 0;
    if (::write(wake_pipe[1], &byte, 1) < 0) {
        // pipe full: dumps are already pending
    }
    errno = saved;
}

std::string xm_text(XmString s)
{
    if (!s)
        return "";
    char *t = static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

std::string label_text(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string t = xm_text(s);
    if (s)
        XmStringFree(s);
    return t;
}

bool viewable(Widget w)
{
    if (!XtIsManaged(w) && !XtIsShell(w))
        return false;
    // A gadget has no window of its own and shows when its parent does.
    if (!XtIsWidget(w))
        return XtParent(w) && viewable(XtParent(w));
    if (!XtIsRealized(w))
        return false;
    XWindowAttributes a;
    // IsViewable requires the ancestors to be mapped as well, not just this window.
    return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
}

void kind_fields(Widget w, std::ostream &out)
{
    if (XtIsShell(w)) {
        char *title = nullptr;
        XtVaGetValues(w, XtNtitle, &title, nullptr);
        out << ",\"title\":" << DwTestDumpQuote(title ? title : "");
    }
    if (XmIsBulletinBoard(w)) {
        XmString title = nullptr;
        XtVaGetValues(w, XmNdialogTitle, &title, nullptr);
        if (title) {
            out << ",\"dialogTitle\":" << DwTestDumpQuote(xm_text(title));
            XmStringFree(title);  // the widget gives a copy
        }
    }
    // Kept apart from the chain below because toggles are labels too: they get both a state and a
    // label.
    if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w))
        out << ",\"state\":" << (XmToggleButtonGetState(w) ? "true" : "false");
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        out << ",\"label\":" << DwTestDumpQuote(label_text(w));
    } else if (XmIsText(w) || XmIsTextField(w)) {
        char *v = XmIsText(w) ? XmTextGetString(w) : XmTextFieldGetString(w);
        out << ",\"value\":" << DwTestDumpQuote(v ? v : "");
        XtFree(v);
        const XmTextPosition insert = XmIsText(w) ? XmTextGetInsertionPosition(w) : XmTextFieldGetInsertionPosition(w);
        out << ",\"insert\":" << insert;
    } else if (XmIsList(w)) {
        // The list hands out its own table here, so unlike the label strings it is not freed.
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(w, XmNitems, &items, XmNitemCount, &count, nullptr);
        out << ",\"items\":[";
        for (int i = 0; i < count; ++i)
            out << (i ? "," : "") << DwTestDumpQuote(xm_text(items[i]));
        out << "],\"selected\":[";
        int *positions = nullptr, selected = 0;
        // The array is allocated only when something is selected. Positions count from 1.
        if (XmListGetSelectedPos(w, &positions, &selected)) {
            for (int i = 0; i < selected; ++i)
                out << (i ? "," : "") << positions[i];
            XtFree(reinterpret_cast<char *>(positions));
        }
        out << "]";
    } else if (XmIsRowColumn(w)) {
        unsigned char type = 0;
        Widget history = nullptr;
        XtVaGetValues(w, XmNrowColumnType, &type, XmNmenuHistory, &history, nullptr);
        if (type == XmMENU_OPTION)
            out << ",\"shown\":" << DwTestDumpQuote(history ? label_text(history) : "");
    }
}

void dump_widget(Widget w, const std::string &parent_path, std::ostream &out)
{
    const std::string path = parent_path.empty() ? XtName(w) : parent_path + "." + XtName(w);
    Position x = 0, y = 0;
    // Whether coordinates are known depends on a window, for a gadget its parent's. They are
    // relative to the root window, and stay 0 before realization.
    if (XtIsRealized(XtIsWidget(w) ? w : XtParent(w)))
        XtTranslateCoords(w, 0, 0, &x, &y);
    out << "{\"path\":" << DwTestDumpQuote(path) << ",\"class\":"
        << DwTestDumpQuote(XtClass(w)->core_class.class_name) << ",\"managed\":"
        << (XtIsManaged(w) ? "true" : "false") << ",\"viewable\":" << (viewable(w) ? "true" : "false")
        << ",\"sensitive\":" << (XtIsSensitive(w) ? "true" : "false") << ",\"x\":" << x << ",\"y\":" << y
        << ",\"width\":" << XtWidth(w) << ",\"height\":" << XtHeight(w);
    if (XtIsWidget(w) && XtIsRealized(w))
        out << ",\"window\":" << XtWindow(w);
    kind_fields(w, out);
    out << "}\n";
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; ++i)
            if (!c->composite.children[i]->core.being_destroyed)
                dump_widget(c->composite.children[i], path, out);
    }
    // Gadgets lack the popup fields of a widget's core record, so the class is tested before they
    // are read.
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; ++i)
            dump_widget(w->core.popup_list[i], path, out);
}

void write_dump()
{
    Dump_state &s = state();
    std::ostringstream lines;
    dump_widget(s.shell, "", lines);
    for (const DwTestDumpSource &source : s.sources)
        source(lines);
    // The counter rises before use, so the first dump of process 4711 is 4711.1.json.
    const std::string base = s.dir + "/" + std::to_string(::getpid()) + "." + std::to_string(++s.count);
    const std::string partial = base + ".partial";
    {
        std::ofstream f(partial);
        f << lines.str();
    }
    // Renaming inside one directory is atomic: a reader waiting for the .json name does not meet a
    // half-written file.
    std::rename(partial.c_str(), (base + ".json").c_str());
}

// One dump for every signal received.
void on_wake(XtPointer, int *fd, XtInputId *)
{
    char bytes[64];
    // The pipe does not block, so reading ends when it is empty. Three bytes give three dumps.
    for (ssize_t n; (n = ::read(*fd, bytes, sizeof bytes)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            write_dump();
}
}

bool DwTestDumpInstall(XtAppContext app, Widget shell)
{
    const char *dir = std::getenv("FORGEBAY_GUI_DUMP");
    Dump_state &s = state();
    // The pipe is opened last in this test, so the other refusals leave no descriptors behind.
    if (!dir || !*dir || s.input || !app || !shell || ::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    s.dir = dir;
    s.shell = shell;
    s.input = XtAppAddInput(app, wake_pipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), on_wake, nullptr);
    struct sigaction action {};
    action.sa_handler = on_sigusr1;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handler goes in only after the pipe and its input exist, so it finds a valid descriptor.
    // SA_RESTART lets interrupted system calls of the program resume.
    sigaction(SIGUSR1, &action, nullptr);
    return true;
}

void DwTestDumpAddSource(DwTestDumpSource source) { state().sources.push_back(std::move(source)); }

std::string DwTestDumpQuote(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}
