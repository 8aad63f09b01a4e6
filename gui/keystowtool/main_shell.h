// The main window of the configuring GUI: menu bar, the drawing area of the workspace canvas
// and the message area of two footer labels, and the window's error dialog.
#pragma once
#include <Xm/Xm.h>
#include <memory>

#include "mgui_dialogs.h"

class main_shell_c {
public:
    // The application shell NAME on DISPLAY (class "XKeystow" when CLS is null) and its widgets.
    void create(Display *display, const char *name, int argc, char **argv, const char *cls = nullptr);
    // The one error dialog of the main window, titled "Error Dialog", made on first use.
    // The main window's error dialog (KS_ERROR_MODALITY).
    void issue_errdialog(const char *message);

    Widget main_shell = nullptr;
    Widget mainWin = nullptr;
    Widget main_menubar = nullptr;
    Widget main_form = nullptr;
    Widget main_draw = nullptr;
    Widget msg_rowcol = nullptr;
    Widget main_left_label = nullptr;
    Widget main_right_label = nullptr;
    Widget main_vertical_tgl = nullptr;
    Widget main_hor_tgl = nullptr;
    Widget main_full_tgl = nullptr;
    Widget main_short_tgl = nullptr;
    Widget helpButton = nullptr;
    Widget exit_btn = nullptr;

    // The Exit item's callback (the window manager's close request runs it too).
    static void main_exit_btn_callback(Widget, XtPointer, XtPointer);

private:
    void create_menus();
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
};

// The left footer's text while no workspace is loaded (a gettext key).
extern const char *const ks_no_workspaces_text;

// Sets a label's text (a localized compound string).
void ks_set_label(Widget label, const char *text);
