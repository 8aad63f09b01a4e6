// lentout file comment-file flag [TRUE]: asks for the check-in comment of FILE and answers by
// exit code: 2 after Ok (the comment written to COMMENT-FILE), 0 after Skip or the one-button
// form's OK (TRUE given), 3 after Cancel or the window's close, 1 when the comment could not
// be written (after an error dialog) or the arguments are too few, 255 without a display.
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>

#include "DwTestDump.h"
#include "checkin_shell.h"
#include "libutil_cat.h"
#include "lt_comment.h"
#include "lt_texts.h"
#include "mgui_dialogs.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "wsk_startup.h"

namespace {
const char version[] = "Crewline 2.1 12/16/98";
const char app_class[] = "XHandin";

std::string cmtfile;
XtAppContext app;

// The GUI library's message domain.
int libmgui_init()
{
    if (!std::getenv("NLSPATH")) {
        std::fputs("Internal error: Set NLSPATH before opening catalogue file\n", stderr);
        return 1;
    }
    textdomain("libmgui_1");
    return 0;
}

// Shows MESSAGE until it is acknowledged, then ends with status 1.
[[noreturn]] void fail(const std::string &message)
{
    const Wsk_arg labels[] = {{XmNokLabelString, lt_text(LT_ONE_BUTTON_OK)}, {XmNcancelLabelString, ""}};
    Wsk_mgui_prompt_dialogs dialog(checkin_shell->application_shell, app, "Keystow: Resolve Checkin Error", labels,
                                   2, XmDIALOG_ERROR);
    dialog.show_dialog(message.c_str(), XmDIALOG_FULL_APPLICATION_MODAL);
    std::exit(1);
}

// Writes the typed comment; a failure ends the process after the error dialog.
void write_comment()
{
    char *typed = XmTextGetString(checkin_shell->text);
    std::string contents = lt_comment_file_text(typed ? typed : "");
    XtFree(typed);
    std::string error = lt_write_comment(cmtfile, contents);
    if (!error.empty())
        fail(error);
}

void window_closed(Widget, XtPointer, XtPointer) { std::exit(3); }
}  // namespace

void checkin_shell_c::checkin_ok_callback(Widget, XtPointer, XtPointer)
{
    write_comment();
    std::exit(2);
}

void checkin_shell_c::checkin_skip_or_ok_callback(Widget w, XtPointer, XtPointer)
{
    if (gui_label_text(w) != lt_text(LT_SKIP))
        write_comment();
    std::exit(0);
}

void checkin_shell_c::checkin_cancel_callback(Widget, XtPointer, XtPointer) { std::exit(3); }

int main(int argc, char **argv)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version))
        return 0;
    wsk_init_gui(argv[0]);
    libutil_init();
    libmgui_init();
    gui_set_resource_file_path();
    if (argc < 4) {
        const char *slash = std::strrchr(argv[0], '/');
        std::fprintf(stderr, "usage: %s file comment-file flag [TRUE]\n", slash ? slash + 1 : argv[0]);
        return 1;
    }
    const std::string file = argv[1];
    cmtfile = argv[2];
    const bool skip_unavailable = std::atoi(argv[3]) != 0;

    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    const char *slash = std::strrchr(argv[0], '/');
    const char *name = slash ? slash + 1 : argv[0];
    Display *display = XtOpenDisplay(app, nullptr, name, app_class, nullptr, 0, &argc, argv);
    if (!display) {
        std::printf(lt_text(LT_NO_DISPLAY), argv[0]);
        std::fflush(stdout);
        return 255;
    }
    const bool one_button = argc == 5;

    static checkin_shell_c shell;
    checkin_shell = &shell;
    shell.create(display, name, argc, argv, app_class);
    DwTestDumpInstall(app, shell.application_shell);
    checkin_shell_c::set_label(shell.label1, file.c_str());
    XtRealizeWidget(shell.application_shell);

    // The widgets a form does not show leave it, so that they take no room.
    if (one_button) {
        checkin_shell_c::set_label(shell.skip_or_ok, lt_text(LT_ONE_BUTTON_OK));
        XtUnmanageChild(shell.label2);
        XtUnmanageChild(shell.ok);
        XtUnmanageChild(shell.cancel);
        XtSetMappedWhenManaged(shell.label3, True);
        XtSetMappedWhenManaged(shell.skip_or_ok, True);
    } else {
        XtVaSetValues(shell.text_window, XmNtopWidget, shell.label2, nullptr);
        XtUnmanageChild(shell.label3);
        XtSetMappedWhenManaged(shell.label2, True);
        for (Widget b : {shell.ok, shell.skip_or_ok, shell.cancel})
            XtSetMappedWhenManaged(b, True);
        if (skip_unavailable)
            XtSetSensitive(shell.skip_or_ok, False);
    }

    XtVaSetValues(shell.application_shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom delete_window = XmInternAtom(display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell.application_shell, delete_window, window_closed, nullptr);
    XtAppMainLoop(app);
    return 0;
}
