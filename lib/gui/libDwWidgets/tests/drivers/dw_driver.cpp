// Test driver of the widget library: builds one scene from its options, settles the event
// loop, prints what the test asks for and keeps running (until killed) unless -exit is given.
//
//   dw_driver SCENE [-exit] [Xt options]
// Scenes without a display: wmtype, respath DIR, umask FILE.
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/XmP.h>
#include <X11/IntrinsicP.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Caption.h"
#include "CaptionLayout.h"
#include "DwDialog.h"
#include "DwHelp.h"
#include "DwTestDump.h"
#include "DwWmType.h"
#include "File.h"
#include "Grid.h"
#include "HelpCascadeButton.h"
#include "RunDirectory.h"
#include "ScrolledLabel.h"
#include "wsk_exec.h"
#include "wsk_startup.h"

namespace {
XtAppContext app;
Widget shell;
std::function<void()> after_realize;  // a scene's step once the windows exist

XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Runs the event loop until the server has answered everything and nothing is pending (and at
// least AT_LEAST has passed), or two seconds have passed.
void settle(std::chrono::milliseconds at_least = std::chrono::milliseconds(0))
{
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::seconds(2);
    Display *d = XtDisplay(shell);
    int idle_rounds = 0;
    while ((idle_rounds < 3 || std::chrono::steady_clock::now() < start + at_least) &&
           std::chrono::steady_clock::now() < limit) {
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

Widget label(Widget parent, const char *name, const char *text)
{
    XmString s = xm(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

Widget column(const char *name)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, shell, nullptr);
}

void scene_dump()
{
    Widget box = column("box");
    label(box, "words", "x y");
    Widget toggle = XtVaCreateManagedWidget("toggle", xmToggleButtonWidgetClass, box, nullptr);
    XmToggleButtonSetState(toggle, True, False);
    Widget text = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, box, nullptr);
    XmTextFieldSetString(text, const_cast<char *>("abc"));
    XmString items[] = {xm("first"), xm("second")};
    Widget list = XtVaCreateManagedWidget("list", xmListWidgetClass, box, XmNitems, items, XmNitemCount, 2,
                                          XmNvisibleItemCount, 2, nullptr);
    XmListSelectPos(list, 2, False);
    for (XmString s : items)
        XmStringFree(s);
    Widget menu = XmCreatePulldownMenu(box, const_cast<char *>("menu"), nullptr, 0);
    XtVaCreateManagedWidget("one", xmPushButtonWidgetClass, menu, nullptr);
    Widget two = XtVaCreateManagedWidget("two", xmPushButtonWidgetClass, menu, nullptr);
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, menu);
    XtSetArg(args[1], XmNmenuHistory, two);
    XtManageChild(XmCreateOptionMenu(box, const_cast<char *>("choice"), args, 2));
}

// A caption with CAPTIONS pairs (and ODD one more caption); the first caption's alignment
// ALIGN, its control TALL pixels high.
Widget caption_with(int pairs, bool odd, const char *align, int tall)
{
    Widget c = DwCreateCaption(shell, "caption", nullptr, 0);
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        Widget cap = label(c, ("caption" + n).c_str(), ("Caption " + n).c_str());
        if (i == 0 && align)
            XtVaSetValues(cap, DwNcaptionAlignment, std::atoi(align), nullptr);
        Widget ctl = label(c, ("control" + n).c_str(), ("Control " + n).c_str());
        if (i == 0 && tall)
            XtVaSetValues(ctl, XmNrecomputeSize, False, XmNheight, tall, nullptr);
    }
    if (odd)
        label(c, "lonely", "Lonely");
    XtManageChild(c);
    return c;
}

Widget scrolled_label(const char *text, int width, int scrolled)
{
    XmString s = xm(text);
    Widget w = XtVaCreateManagedWidget("slabel", dwScrolledLabelWidgetClass, shell, XmNlabelString, s, XmNwidth,
                                       width, DwNscrolledAlignment, scrolled, nullptr);
    XmStringFree(s);
    return w;
}

void ask_help(Widget, XtPointer, XtPointer) { HelpOnTopic(shell, "Overview", 0); }

void print_buttons(Widget dialog)
{
    int count, gap, width, height, border;
    GetButtonsMaxDimensions(dialog, &count, &gap, &width, &height, &border);
    std::printf("buttons %d gap %d width %d height %d border %d\n", count, gap, width, height, border);
}

// A main window with a menu bar holding the Help menu (in a row column that is no menu bar
// with "nobar"), buttons "okBtn" and "cancelBtn", and a spare1 callback that prints.
// The Help menu's Send Comments, as if chosen.
void send_comments(Widget help)
{
    Widget menu = nullptr;
    XtVaGetValues(help, XmNsubMenuId, &menu, nullptr);
    XtCallCallbacks(XtNameToWidget(menu, "Send Comments"), XmNactivateCallback, nullptr);
}

void help_menu(const std::string &variant)
{
    Widget main = XtVaCreateManagedWidget("main", xmMainWindowWidgetClass, shell, nullptr);
    Widget bar = variant == "nobar" ? XtVaCreateManagedWidget("bar", xmRowColumnWidgetClass, main, nullptr)
                                    : XmCreateMenuBar(main, const_cast<char *>("bar"), nullptr, 0);
    XtManageChild(bar);
    XmString help = xm("Help");
    Widget button = XtVaCreateManagedWidget("help", dwHelpCascadeButtonWidgetClass, bar, XmNlabelString, help,
                                            nullptr);
    XmStringFree(help);
    XtAddCallback(button, "spare1Callback", [](Widget, XtPointer, XtPointer) {
        std::printf("spare1Callback\n");
        std::fflush(stdout);
    }, nullptr);
    Widget work = XtVaCreateManagedWidget("work", xmRowColumnWidgetClass, main, nullptr);
    XtVaCreateManagedWidget("okBtn", xmPushButtonWidgetClass, work, nullptr);
    XtVaCreateManagedWidget("cancelBtn", xmPushButtonWidgetClass, work, nullptr);
    if (variant == "comments") {
        // Opens the comment box as soon as the menu exists and prints its message line then.
        XtAppAddTimeOut(app, 50, [](XtPointer client, XtIntervalId *) {
            send_comments(static_cast<Widget>(client));
            XmString s = nullptr;
            XtVaGetValues(XtNameToWidget(shell, "*commentbox.MessageArea"), XmNlabelString, &s, nullptr);
            char *text = nullptr;
            XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text);
            std::printf("message %s\n", text ? text : "");
            std::fflush(stdout);
            XtFree(text);
            XmStringFree(s);
        }, button);
    }
    if (variant == "setcomments") {
        // Opens the comment box, then changes the Help menu's comment resources and the box's
        // label spacing, and asks to move the panel ("panel move RESULT").
        XtAppAddTimeOut(app, 50, [](XtPointer client, XtIntervalId *) {
            Widget help = static_cast<Widget>(client);
            send_comments(help);
            XmString header = xm("Later header");
            XtVaSetValues(help, "commentTopic", 6, "commentHeaderText", header, "commentBoxTitle", "Later title",
                          nullptr);
            XmStringFree(header);
            XtVaSetValues(XtNameToWidget(shell, "*commentbox"), "labelSpacing", 30, nullptr);
            XtWidgetGeometry move{};
            move.request_mode = CWX;
            move.x = 7;
            std::printf("panel move %d\n", XtMakeGeometryRequest(XtNameToWidget(shell, "*commentPanel"), &move, nullptr));
            std::printf("comments set\n");
            std::fflush(stdout);
        }, button);
    }
    if (variant == "sep15") {
        // Once start-up warnings are no longer held back.
        XtAppAddTimeOut(app, 300, [](XtPointer client, XtIntervalId *) {
            XtVaSetValues(static_cast<Widget>(client), "separator1Position", 15, nullptr);
            std::printf("separator set\n");
            std::fflush(stdout);
        }, button);
    }
    after_realize = [button, previous = after_realize] {
        if (previous)
            previous();
        settle(std::chrono::milliseconds(200));  // the Help menu's start-up timers
        std::printf("rundir %s\n", DwGetRunDirectory(button));
    };
}

// Prints a grid callback's cells: "<name> <label>,<label>..." or "<name> none".
void print_cells(Widget, XtPointer client, XtPointer call)
{
    std::string labels;
    for (auto **c = static_cast<DwGridCellData **>(call); c && *c; ++c) {
        char *t = nullptr;
        if ((*c)->label)
            XmStringGetLtoR((*c)->label, XmFONTLIST_DEFAULT_TAG, &t);
        labels += (labels.empty() ? "" : ",") + std::string(t ? t : "") + "/" + std::to_string((*c)->data);
        XtFree(t);
    }
    std::printf("%s %s\n", static_cast<const char *>(client), labels.empty() ? "none" : labels.c_str());
    std::fflush(stdout);
}

void print_text_changed(Widget, XtPointer, XtPointer call)
{
    auto *c = static_cast<DwGridCellData *>(call);
    char *t = nullptr;
    XmStringGetLtoR(c->label, XmFONTLIST_DEFAULT_TAG, &t);
    std::printf("textChanged %s\n", t ? t : "");
    std::fflush(stdout);
    XtFree(t);
}

// A grid "grid" from its resources (-xrm); its callbacks print. VARIANT "child" adds a child,
// "resize W H" resizes it after start-up, "select N" puts a button beside it that sets
// numSelectedCells to N, "override" gives new contents to two places, "xftfont" gives it a font
// list without a server font. Moves of its vertical scroll bar print "vscroll VALUE INCREMENT
// PAGE".
void grid(int argc, char **argv)
{
    const std::string variant = argc > 2 ? argv[2] : "";
    Widget parent = shell;
    if (variant == "select") {
        // A button "set" that sets numSelectedCells to the scene's number.
        parent = column("box");
        Widget set = XtVaCreateManagedWidget("set", xmPushButtonWidgetClass, parent, XmNuserData,
                                             static_cast<XtPointer>(argc > 3 ? argv[3] : const_cast<char *>("0")), nullptr);
        XtAddCallback(set, XmNactivateCallback, [](Widget b, XtPointer, XtPointer) {
            char *count = nullptr;
            XtVaGetValues(b, XmNuserData, &count, nullptr);
            XtVaSetValues(XtNameToWidget(XtParent(b), "grid"), "numSelectedCells", std::atoi(count), nullptr);
            std::printf("numSelectedCells set\n");
            std::fflush(stdout);
        }, nullptr);
    }
    Widget g = nullptr;
    if (variant == "xftfont") {
        // A font list of one client-side font: it has no server font to draw with.
        Arg args[2];
        XtSetArg(args[0], XmNfontType, XmFONT_IS_XFT);
        XtSetArg(args[1], XmNfontName, "monospace");
        XmRendition rendition = XmRenditionCreate(shell, const_cast<char *>("xft"), args, 2);
        XmRenderTable table = XmRenderTableAddRenditions(nullptr, &rendition, 1, XmMERGE_REPLACE);
        XmRenditionFree(rendition);
        g = XtVaCreateManagedWidget("grid", dwGridWidgetClass, parent, XmNfontList, table, nullptr);
        XmRenderTableFree(table);
    } else {
        g = XtVaCreateManagedWidget("grid", dwGridWidgetClass, parent, nullptr);
    }
    for (const char *name : {"singleSelectionCallback", "multipleSelectionCallback", "defaultActionCallback"})
        XtAddCallback(g, name, print_cells, const_cast<char *>(name));
    XtAddCallback(g, "textChangedCallback", print_text_changed, nullptr);
    // "vscroll VALUE INCREMENT PAGE" after each move of the vertical scroll bar (once the grid
    // has taken it).
    for (const char *moved : {XmNvalueChangedCallback, XmNincrementCallback, XmNdecrementCallback,
                              XmNpageIncrementCallback, XmNpageDecrementCallback})
        XtAddCallback(XtNameToWidget(g, "vert_scroll"), moved, [](Widget bar, XtPointer, XtPointer) {
            int value = 0, increment = 0, page = 0;
            XtVaGetValues(bar, XmNvalue, &value, XmNincrement, &increment, XmNpageIncrement, &page, nullptr);
            std::printf("vscroll %d %d %d\n", value, increment, page);
            std::fflush(stdout);
        }, nullptr);
    if (variant == "child")
        label(g, "intruder", "intruder");
    if (variant == "resize" && argc > 4) {
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        after_realize = [width, height] { XtVaSetValues(shell, XmNwidth, width, XmNheight, height, nullptr); };
    }
    if (variant == "override") {
        // New contents for (0, 0) and a new cell at (1, 1).
        after_realize = [g] {
            static DwGridCellData changed{xm("new"), nullptr, nullptr, nullptr, 0, 0, False, 10};
            static DwGridCellData added{xm("added"), nullptr, nullptr, nullptr, 1, 1, False, 11};
            DwGridCellData *records[] = {&changed, &added};
            std::printf("override %d\n", DwGridOverrideData(g, records, 2));
        };
    }
    after_realize = [g, previous = after_realize] {
        if (previous)
            previous();
        Dimension w, h;
        XtVaGetValues(g, "prefWidth", &w, "prefHeight", &h, nullptr);
        std::printf("pref %dx%d\n", w, h);
    };
}

void print_file_callback(Widget, XtPointer client, XtPointer call)
{
    auto *cb = static_cast<DwFileCallbackStruct *>(call);
    std::printf("%s reason %d value %s directory %s\n", static_cast<const char *>(client), cb->reason,
                cb->value ? cb->value : "(null)", cb->directory ? cb->directory : "(null)");
    std::fflush(stdout);
}

std::string scrolled_text(Widget line)
{
    XmString s = nullptr;
    XtVaGetValues(line, XmNlabelString, &s, nullptr);
    char *t = nullptr;
    XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &t);
    std::string r = t ? t : "";
    XtFree(t);
    XmStringFree(s);
    return r;
}

// Prints the chooser's entries ("entry NAME KIND PICTURE", the picture's number or "none")
// and its lines.
void print_files(Widget f)
{
    DwFileEntry *entries = DwFileGetFiles(f);
    const int n = DwFileGetNumFiles(f);
    for (int i = 0; i < n; ++i) {
        int picture = -1;
        for (int k = 0; k < 5; ++k)
            if (entries[i].picture == DwFileGetXpmData(f, k))
                picture = k;
        std::printf("entry %s %d %s\n", entries[i].name, entries[i].kind,
                    picture < 0 ? "none" : std::to_string(picture).c_str());
    }
    DwFileFreeEntries(entries, n);
    std::printf("directory %s\nfilter %s\nmessage %s\n", scrolled_text(DwFileGetChild(f, DW_FILE_DIRECTORY_LINE)).c_str(),
                scrolled_text(DwFileGetChild(f, DW_FILE_FILTER_LINE)).c_str(),
                scrolled_text(DwFileGetChild(f, DW_FILE_MESSAGE)).c_str());
    std::fflush(stdout);
}

// A file chooser "file" on DIR; its callbacks print. VARIANT: "sccs" reads DIR in SCCS mode,
// "setmulti" sets multiSelectMode later, "workarea2" adds two work areas, "children" prints
// the children by code, "dircb" installs a directory callback.
void file_chooser(int argc, char **argv)
{
    const char *dir = argc > 2 ? argv[2] : ".";
    const std::string variant = argc > 3 ? argv[3] : "";
    Arg args[1];
    XtSetArg(args[0], const_cast<char *>("currentDirectory"), dir);
    Widget f = DwFileCreateFile(shell, "file", args, 1);
    for (const char *name : {"fileCallback", "okCallback", "applyCallback", "cancelCallback"})
        XtAddCallback(f, name, print_file_callback, const_cast<char *>(name));
    if (variant == "dircb") {
        // The application lists the directory itself: "..", "given.c" and ".hid".
        XtAddCallback(f, "directoryCallback", print_file_callback, const_cast<char *>("directoryCallback"));
        XtAddCallback(f, "directoryCallback", [](Widget w, XtPointer, XtPointer call) {
            DwFileEntry given[] = {{0, const_cast<char *>(".."), DwFileGetXpmData(w, 2), 1},
                                   {0, const_cast<char *>("given.c"), DwFileGetXpmData(w, 0), 2},
                                   {0, const_cast<char *>(".hid"), DwFileGetXpmData(w, 0), 2}};
            DwFileDisplayFiles(w, static_cast<DwFileCallbackStruct *>(call)->directory, given, 3);
        }, nullptr);
    }
    if (variant == "workarea2") {
        label(f, "work1", "first");
        label(f, "work2", "second");
    }
    XtManageChild(f);
    if (variant == "sccs")
        DwFileFilterSCCS(f, dir);
    if (variant == "setmulti")
        XtVaSetValues(f, "multiSelectMode", True, nullptr);
    if (variant == "children")
        for (int code = 0; code < 19; ++code) {
            Widget c = DwFileGetChild(f, code);
            std::printf("child %d %s\n", code, c ? XtName(c) : "null");
        }
    print_files(f);
    XtAddCallback(f, XmNokCallback, [](Widget w, XtPointer, XtPointer) { print_files(w); }, nullptr);
}

using Scene = std::function<void(int argc, char **argv)>;

const std::map<std::string, Scene> &scenes()
{
    static const std::map<std::string, Scene> table = {
        {"dump", [](int, char **) { scene_dump(); }},
        {"caption-empty", [](int, char **) { caption_with(0, false, nullptr, 0); }},
        // caption-row ALIGN HEIGHT: one pair, the control HEIGHT pixels high.
        {"caption-row", [](int argc, char **argv) {
             caption_with(1, false, argc > 2 ? argv[2] : "2", argc > 3 ? std::atoi(argv[3]) : 60);
         }},
        {"caption-odd", [](int, char **) { caption_with(1, true, nullptr, 0); }},
        {"caption-width", [](int, char **) {
             Widget c = XtVaCreateManagedWidget("caption", dwCaptionWidgetClass, shell, DwNcaptionWidth, 40, nullptr);
             XtVaSetValues(c, DwNcaptionWidth, 50, nullptr);
         }},
        // slabel TEXT WIDTH SCROLLED
        {"slabel", [](int argc, char **argv) {
             scrolled_label(argc > 2 ? argv[2] : "", argc > 3 ? std::atoi(argv[3]) : 100,
                            argc > 4 ? std::atoi(argv[4]) : 0);
         }},
        {"slabel-child", [](int, char **) {
             Widget w = scrolled_label("text", 100, 0);
             label(w, "intruder", "intruder");
         }},
        // dialog WIDTH [nobuttons|twowork|move]: OK and Cancel only, or none.
        {"dialog", [](int argc, char **argv) {
             const std::string variant = argc > 3 ? argv[3] : "";
             const Boolean buttons = variant != "nobuttons";
             Widget d = XtVaCreateManagedWidget("dialog", dwDialogWidgetClass, shell, "okButtonManaged", buttons,
                                                "cancelButtonManaged", buttons, "applyButtonManaged", False,
                                                "helpButtonManaged", variant == "help", nullptr);
             Widget work = label(d, "work", "Work area");
             if (variant == "twowork")
                 label(d, "work2", "Second work area");
             const int width = argc > 2 ? std::atoi(argv[2]) : 0;
             if (width > 0)
                 after_realize = [width] { XtVaSetValues(shell, XmNwidth, width, nullptr); };
             if (variant == "move") {
                 after_realize = [work] {
                     XtWidgetGeometry request{};
                     request.request_mode = CWX;
                     request.x = static_cast<Position>(XtX(work) + 5);
                     XtGeometryResult r = XtMakeGeometryRequest(work, &request, nullptr);
                     std::printf("move %s\n", r == XtGeometryNo ? "refused" : "granted");
                 };
             }
         }},
        {"bell", [](int, char **) {
             Widget d = XtVaCreateManagedWidget("dialog", dwDialogWidgetClass, shell, nullptr);
             XtRealizeWidget(shell);
             DwBell(d);
             XFlush(XtDisplay(d));
         }},
        // file DIR [sccs|setmulti|workarea2|children|dircb]
        {"file", [](int argc, char **argv) { file_chooser(argc, argv); }},
        // grid [child|resize W H|select N|override|xftfont]
        {"grid", [](int argc, char **argv) { grid(argc, argv); }},
        // helpmenu [nobar|sep15|comments|setcomments]
        {"helpmenu", [](int argc, char **argv) { help_menu(argc > 2 ? argv[2] : ""); }},
        // help [register]: a button "ask" whose activation asks for help on the shell.
        {"help", [](int argc, char **argv) {
             if (argc > 2 && std::strcmp(argv[2], "register") == 0) {
                 std::printf("init %d\n", InitHelpSvcs(shell, "/nonexistent/bin", "Driver", "vol", 0));
                 std::printf("init-null %d\n", InitHelpSvcs(nullptr, "/x", "t", "v", 0));
                 std::printf("context3 %d\n", SetContextDialogType(3));
             }
             Widget box = column("box");
             Widget ask = XtVaCreateManagedWidget("ask", xmPushButtonWidgetClass, box, nullptr);
             XtAddCallback(ask, XmNactivateCallback, ask_help, nullptr);
         }},
    };
    return table;
}

// Scenes that need no application: they print and return the exit status.
int scene_without_display(const std::string &scene, int argc, char **argv)
{
    if (scene == "wmtype") {
        std::printf("wmtype %d\n", DwGetWindowMgrType());
    } else if (scene == "respath") {
        DwSetResourceFilePath(argc > 2 ? argv[2] : "");
        std::printf("%s\n", std::getenv("XFILESEARCHPATH"));
    } else if (scene == "umask") {
        mode_t mask = ::umask(0);
        ::umask(mask);
        std::printf("umask %04o\n", static_cast<unsigned>(mask));
        int fd = ::open(argv[2], O_CREAT | O_WRONLY | O_TRUNC, 0666);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return 1;
        ::close(fd);
        std::printf("mode %04o\n", static_cast<unsigned>(st.st_mode & 07777));
        std::fflush(stdout);
        if (auto err = wsk_system("umask"))
            return 1;
    } else {
        return -1;
    }
    return 0;
}
}

int main(int argc, char **argv)
{
    wsk_init_gui(argv[0]);
    const std::string scene = argc > 1 ? argv[1] : "";
    int status = scene_without_display(scene, argc, argv);
    if (status >= 0)
        return status;
    auto found = scenes().find(scene);
    if (found == scenes().end()) {
        std::fprintf(stderr, "dw_driver: unknown scene \"%s\"\n", scene.c_str());
        return 2;
    }
    bool stay = true;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "-exit") == 0)
            stay = false;
    shell = XtOpenApplication(&app, "DwDriver", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass, nullptr, 0);
    XtVaSetValues(shell, XmNtitle, ("dw_driver " + scene).c_str(), nullptr);
    DwTestDumpInstall(app, shell);
    found->second(argc, argv);
    XtRealizeWidget(shell);
    if (after_realize)
        after_realize();
    settle();
    if (scene == "dialog") {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(shell);
        print_buttons(c->composite.children[0]);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
