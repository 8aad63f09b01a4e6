// Test driver of the code-management GUI library: builds one scene from its arguments,
// settles the event loop, prints what the test reads and "ready", and runs until killed
// (-exit: ends at once).
//
//   mgui_driver xpm NAME...            pixmap NAME ok|unspecified, for each image
//   mgui_driver icon NAME              icon 1|0 (wsk_set_icon on the shell)
//   mgui_driver xerror                 a FreePixmap and a GetGeometry of bad ids, then "alive"
//   mgui_driver prompt N               a message dialog ("message 1"), then N showings of a
//                                      prompt (OK, Cancel, no Help): "answer A" each
//   mgui_driver matrix f|s DIR [-nofiles] [-narrow]
//                                      a FileMatrix / SFileMatrix of DIR: "loaded R", "layout
//                                      ROWS COLUMNS" (-narrow: again after a too narrow canvas)
//   mgui_driver chooser g|s|wss|flp DIR [-root ROOT] [-keep]
//                                      a chooser of DIR; adds print "added NAME...", and
//                                      answer 0 with -keep
//   mgui_driver video                  the overview video, then a second window ("second")
//   mgui_driver save FILE TEXT         the Save writer: "dialog MESSAGE" or "dialog none"
//   mgui_driver tools                  a menu bar with the Tools menu: "tools RESULT", and
//                                      "mnemonic KEYSYM" when the cascade was made
#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "DwTestDump.h"
#include "FileChooser.h"
#include "GwCanvasDump.h"
#include "mgui_children.h"
#include "mgui_dialogs.h"
#include "mgui_resources.h"
#include "mgui_save.h"
#include "mgui_tools.h"
#include "mgui_util.h"
#include "wsk_list.h"
#include "wsk_startup.h"

namespace {
XtAppContext app;
Widget shell;
std::vector<std::string> args;      // the scene's words after the scene name
std::function<void()> after_ready;  // a scene's step once "ready" is out

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool has_flag(const char *flag)
{
    for (const auto &a : args)
        if (a == flag)
            return true;
    return false;
}

std::string option(const char *name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return args[i + 1];
    return "";
}

// Runs the event loop until nothing is pending for a few rounds, or two seconds have passed.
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

void scene_xpm()
{
    for (const auto &name : args)
        say("pixmap " + name + (wsk_XPM2Pixmap(name.c_str(), shell) == XmUNSPECIFIED_PIXMAP ? " unspecified" : " ok"));
}

void scene_icon()
{
    say(std::string("icon ") + (wsk_set_icon(args.at(0).c_str(), shell) ? "1" : "0"));
}

void scene_xerror()
{
    gui_set_xerror_handler("mgui_driver");
    XFreePixmap(XtDisplay(shell), 0x1fffffff);
    XSync(XtDisplay(shell), False);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(XtDisplay(shell), 0x1fffffff, &root, &x, &y, &width, &height, &border, &depth);
    XSync(XtDisplay(shell), False);
    say("alive");
}

std::unique_ptr<Wsk_mgui_dialogs> message;
std::unique_ptr<Wsk_mgui_prompt_dialogs> prompt;

void scene_prompt()
{
    message = std::make_unique<Wsk_mgui_dialogs>(shell, "messageDialog", XmDIALOG_INFORMATION);
    say("message " + std::to_string(message->show_dialog("Shown without waiting", XmDIALOG_MODELESS)));
    const Wsk_arg labels[] = {{"okLabelString", "Yes"}, {"cancelLabelString", "No"}, {"helpLabelString", ""}};
    prompt = std::make_unique<Wsk_mgui_prompt_dialogs>(shell, app, "promptDialog", labels, 3, XmDIALOG_QUESTION);
    XtVaSetValues(prompt->dialog_shell, XmNtitle, "mgui prompt", nullptr);
    const int showings = std::stoi(args.at(0));
    after_ready = [showings] {
        for (int i = 0; i < showings; ++i)
            say("answer " + std::to_string(prompt->show_dialog("Go on?", XmDIALOG_FULL_APPLICATION_MODAL)));
    };
}

Widget drawing_area(Widget *hscroll, Widget *vscroll)
{
    Widget sw = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, shell, XmNscrollingPolicy, XmAUTOMATIC,
                                        XmNwidth, 500, XmNheight, 400, nullptr);
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, sw, XmNwidth, 480, XmNheight, 380,
                                          XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtVaGetValues(sw, XmNhorizontalScrollBar, hscroll, XmNverticalScrollBar, vscroll, nullptr);
    return area;
}

std::unique_ptr<FileMatrix> matrix;

void print_layout()
{
    say("layout " + std::to_string(matrix->rows) + " " + std::to_string(matrix->columns));
}

void scene_matrix()
{
    Widget h, v;
    Widget area = drawing_area(&h, &v);
    XtRealizeWidget(shell);
    if (args.at(0) == "s")
        matrix = std::make_unique<SFileMatrix>(area, h, v);
    else
        matrix = std::make_unique<FileMatrix>(area, h, v);
    if (has_flag("-nofiles"))
        matrix->showFiles = 0;
    say("loaded " + std::to_string(matrix->loadDirectory(args.at(1).c_str())));
    print_layout();
    if (has_flag("-narrow")) {
        matrix->canvas->setWidth(matrix->cellWidth / 2);
        matrix->relayout();
        print_layout();
    }
}

std::unique_ptr<GfileChooser> gchooser;
std::unique_ptr<SfileChooser> schooser;

int print_added(Wsk_strlist *list)
{
    Wsk_strlist_ptr owned(list);
    std::string line = "added";
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        line += std::string(" ") + Wsk_strlist::text(e);
    say(line);
    return has_flag("-keep") ? 0 : 1;
}

template <class Chooser> void set_up(Chooser &c)
{
    c.addCallback = print_added;
    c.cancelCallback = [] { say("cancelled"); };
    c.load(args.at(1).c_str());
    c.show();
}

void scene_chooser()
{
    XtVaSetValues(shell, XmNwidth, 100, XmNheight, 100, nullptr);
    XtRealizeWidget(shell);
    const std::string kind = args.at(0);
    const std::string root = option("-root");
    if (kind == "g" || kind == "flp") {
        auto *flp = kind == "flp" ? new WSFLPChooser(shell) : nullptr;
        gchooser.reset(flp ? flp : new GfileChooser(shell));
        if (flp && !root.empty())
            flp->setWsDirectory(root.c_str());
        set_up(*gchooser);
    } else {
        auto *wss = kind == "wss" ? new WSSfileChooser(shell) : nullptr;
        schooser.reset(wss ? wss : new SfileChooser(shell));
        if (wss)
            wss->setWsDirectory(root.c_str());
        set_up(*schooser);
    }
}

void scene_video()
{
    after_ready = [] {
        showVideoOverviewProc(shell, nullptr, nullptr);
        say("started");
        XtAppAddTimeOut(app, 100, [](XtPointer, XtIntervalId *) {
            Widget second = XtVaAppCreateShell("second", "Second", topLevelShellWidgetClass, XtDisplay(shell),
                                               XmNwidth, 50, XmNheight, 50, XmNtitle, "mgui second", nullptr);
            XtRealizeWidget(second);
            say("second");
        }, nullptr);
    };
}

std::unique_ptr<save_shell_c> saver;

void scene_save()
{
    Widget text = XtVaCreateManagedWidget("output", xmTextWidgetClass, shell, XmNeditMode, XmMULTI_LINE_EDIT,
                                          XmNvalue, args.at(1).c_str(), nullptr);
    XtRealizeWidget(shell);
    saver = std::make_unique<save_shell_c>(shell, shell, text);
    saver->set_file_name(args.at(0).c_str());
    saver->save_file();
    std::string shown = "none";
    if (Wsk_mgui_dialogs *d = saver->error_dialog()) {
        XmString s = nullptr;
        XtVaGetValues(d->message_box, XmNmessageString, &s, nullptr);
        shown = gui_xmstring_text(s);
        XmStringFree(s);
    }
    say("dialog " + shown);
}

void scene_tools()
{
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, XmNwidth, 240, XmNheight, 160, nullptr);
    Widget bar = XmCreateMenuBar(form, const_cast<char *>("menuBar"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    const char *run_dir = nullptr;
    Wsk_errp err = wsk_find_run_dir(&run_dir);
    say("tools " + std::to_string(insert_tools_menu(err ? "" : run_dir, bar)));
    XtRealizeWidget(shell);
    if (Widget cascade = XtNameToWidget(bar, "tools_menu_cascade")) {
        KeySym mnemonic = NoSymbol;
        XtVaGetValues(cascade, XmNmnemonic, &mnemonic, nullptr);
        const char *name = XKeysymToString(mnemonic);
        say(std::string("mnemonic ") + (name ? name : "none"));
    }
}

const std::map<std::string, void (*)()> scenes = {
    {"xpm", scene_xpm},         {"icon", scene_icon},       {"xerror", scene_xerror}, {"prompt", scene_prompt},
    {"matrix", scene_matrix},   {"chooser", scene_chooser}, {"video", scene_video},   {"save", scene_save},
    {"tools", scene_tools},
};
}

int main(int argc, char **argv)
{
    wsk_init_gui(argv[0]);
    const std::string scene = argc > 1 ? argv[1] : "";
    auto found = scenes.find(scene);
    if (found == scenes.end()) {
        std::fprintf(stderr, "mgui_driver: unknown scene \"%s\"\n", scene.c_str());
        return 2;
    }
    shell = XtOpenApplication(&app, "MguiDriver", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass, nullptr,
                              0);
    XtVaSetValues(shell, XmNtitle, ("mgui_driver " + scene).c_str(), nullptr);
    DwTestDumpInstall(app, shell);
    GwCanvasDumpInstall();
    bool stay = true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-exit") == 0)
            stay = false;
        else
            args.emplace_back(argv[i]);
    }
    found->second();
    if (!XtIsRealized(shell)) {
        XtVaSetValues(shell, XmNwidth, 100, XmNheight, 100, nullptr);
        XtRealizeWidget(shell);
    }
    settle();
    say("ready");
    if (after_ready)
        after_ready();
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
