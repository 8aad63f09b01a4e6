// snapmktool's windows and its root object: the main window with its Creation and Extraction
// forms, the error and question dialogs, the output window, the file dialog, the select
// dialog of a partial extraction, the Add Files chooser and the workspace chooser.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

#include "SntPipeReader.h"
#include "mgui_save.h"
#include "sn_command.h"
#include "wsk_snapmark.h"

class Wsk_mgui_dialogs;
class Wsk_mgui_prompt_dialogs;
class WSSfileChooser;
class SN_wsviewer;

// The main window.
class main_shell_c {
public:
    void create(Display *display, const char *name, int argc, char **argv, const char *app_class);

    Widget shell, main_form, menu_bar_1, main_file_cas, main_exit_btn, main_view_cas, main_view_show_btn,
        dwMainHelp, create_extract_btn, opt_menu, cr_btn, ext_btn;
    Widget create_form, tg_7, tg_8, chkpt_text, load_sn_btn1, wks_text, load_ws_btn1, scr_list, cmt_text,
        add_btn, load_dir_btn, select_all_btn, deselect_all_btn, delete_btn;
    Widget extract_form, tg_4, tg_5, tg_6, chkpt_text_2, load_sn_btn2, ext_wksp_label, ext_wksp_text,
        load_ws_btn2, ext_dest_text, load_ws_btn3, tg_1, tg_2, tg_3;
    Widget footer_msg_lb;
    // The list file of the last partial extraction; empty when there is none.
    std::string list_file;
};

// The output window: each command and its output, Stop, Save, Clear.
class output_shell_c {
public:
    explicit output_shell_c(Widget parent);
    // Shows the window (its message box managed).
    void cp_show_output_dialog();
    bool shown() const;
    void set_output_text(const std::string &text);
    static void set_status_label(Widget label, const char *text);
    // Starts COMMAND's reader (replacing the last one) and shows the window.
    void run(const Sn_command &command, int operation);

    Widget shell, out_form, out_footer, out_dlg, out_text, abort_btn, close_btn, outputDwHelp;
    std::unique_ptr<SntPipeReader> reader;
};

// The file dialog: a snapshot file name for a field, or the file the output is saved to.
class save_shell_c_dialog {
public:
    save_shell_c_dialog(Widget parent, Widget busy, Widget output);
    // Pops the dialog up titled TITLE with OFFERED in its selection field (the box's
    // directory when OFFERED is empty).
    void cp_show_save_dialog(const char *title, const std::string &offered);

    Widget shell, save_file_chooser;
    save_shell_c writer;          // its file name is the output's file, chosen only for the output
    std::string snapshot_name;    // the last snapshot file chosen for a field
};

// The select dialog of a partial extraction.
class select_shell_c {
public:
    explicit select_shell_c(Widget parent);
    ~select_shell_c();
    void update_buttons();

    Widget shell, select_box, scr_ext_list, extract_btn, select_all_btn, deselect_all_btn, cancel_btn;
};

class Wsk_gui : public SntWindows {
public:
    Wsk_gui(XtAppContext app, main_shell_c &main);
    ~Wsk_gui() override;

    // SntWindows
    void display_footer_label(const std::string &text) override;
    void setBusy(bool busy) override;
    bool outputWindowOpen() const override;
    void showError(const std::string &message) override;

    // Twenty blanks.
    void clear_footer_label();
    // 1 for Yes, 2 for No.
    int ask(const std::string &question);
    Wsk_mgui_dialogs &get_error_dialog();
    Wsk_mgui_prompt_dialogs &get_question_dialog();
    // The windows, each made on first use.
    output_shell_c &get_output_shell_win();
    save_shell_c_dialog &get_save_shell_win();
    WSSfileChooser &get_file_chooser_win();
    // The workspace chooser for TARGET: made, or its directory reloaded.
    SN_wsviewer &get_ws_chooser_win(Widget target);
    // The Add Files chooser on the workspace WORKSPACE, loaded and shown.
    void showChooser(const std::string &workspace);
    // Hide the Add Files chooser and the file dialog when they exist.
    void hideChooser();
    void cp_hide_save_dialog();
    // The workspace chooser for TARGET (one for another field goes first), shown.
    void showWsChooser(Widget target);
    void hideWsChooser();
    void remove_list_file();
    [[noreturn]] void exit_program();

    XtAppContext app;
    main_shell_c &main;
    int category = 0;          // 0 Creation, 1 Extraction
    int save_target = 0;       // 0: a snapshot file for a field, 1: the output's file
    int snapshot_target = 1;   // 1: the Creation field, 0: the Extraction field
    int chooser_mode = 0;      // 0: a workspace, 1: a directory
    std::unique_ptr<SN_wsviewer> ws_chooser;
    std::unique_ptr<select_shell_c> select;
    std::unique_ptr<Wsk_snapmark> listed;  // the snapshot the select dialog lists
    std::unique_ptr<Sn_command> pending;   // the extract command of the select dialog

private:
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> question_dialog_;
    std::unique_ptr<output_shell_c> output_;
    std::unique_ptr<save_shell_c_dialog> save_;
    std::unique_ptr<WSSfileChooser> add_files_;
};

Wsk_gui &get_gui();
main_shell_c &get_main_shell_win();
void init_gui(XtAppContext app, main_shell_c &main);

// Text of a text field or text widget.
std::string sn_text_of(Widget w);
void sn_set_label(Widget w, const char *text);
// A managed push button labelled LABEL whose activation runs CB.
Widget sn_push_button(Widget parent, const char *name, const char *label, XtCallbackProc cb, XtPointer data = nullptr);
// Selects every item of the (extended-selection) LIST without calling its callbacks.
void sn_select_all_items(Widget list);
// A cascade button labelled LABEL on BAR with a new pulldown menu PULLDOWN, returned in MENU.
Widget sn_cascade(Widget bar, const char *name, const char *pulldown, const char *label, Widget &menu);

// The main window's actions (sn_actions.cpp), connected by main_shell_c::create.
namespace sn_actions {
void exit_btn(Widget, XtPointer, XtPointer);
void show_output(Widget, XtPointer, XtPointer);
void create_extract(Widget, XtPointer, XtPointer);
void creation(Widget, XtPointer, XtPointer);
void extraction(Widget, XtPointer, XtPointer);
void update(Widget, XtPointer, XtPointer);
void default_ws(Widget, XtPointer, XtPointer);
void load_sn(Widget, XtPointer creation, XtPointer);
void load_ws(Widget, XtPointer target, XtPointer);
void load_dest(Widget, XtPointer, XtPointer);
void add_files(Widget, XtPointer, XtPointer);
void load_entire_dir(Widget, XtPointer, XtPointer);
void select_all(Widget, XtPointer, XtPointer);
void deselect_all(Widget, XtPointer, XtPointer);
void delete_items(Widget, XtPointer, XtPointer);
void selection(Widget, XtPointer, XtPointer);
void source_default(Widget, XtPointer, XtPointer);
void source_specify(Widget, XtPointer, XtPointer);
void source_show(Widget, XtPointer, XtPointer);
void map_create_form();
void map_extract_form();
}  // namespace sn_actions
