// The Transactions window with its ferryin form, the Transaction Output window with its Save
// dialog, and the ferryin runner that follows the program from a timer.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>
#include <vector>

#include "mgui_dialogs.h"
#include "mgui_save.h"

class WSFLPChooser;
class WSSfileChooser;
class Wsk_gui_ferryin;
class Wsk_strlist;

// Transaction categories, in the order of the Category menu.
enum Ks_category { KS_FERRYIN_CREATE = 0, KS_FERRYIN_UPDATE = 1, KS_FERRYOUT = 2, KS_RESOLVE = 3, KS_UNDO = 4 };

class output_shell_c {
public:
    explicit output_shell_c(Widget parent);
    void update_output(const std::string &text);
    void clear();
    void show();
    void hide();
    void set_footer(const std::string &text);
    // Save (to the last name, else as Save as...) and Save as...
    void save(bool ask);

    Widget output_shell, output_dialog, output_text, output_status;

private:
    static void save_ok(Widget, XtPointer self, XtPointer);
    Widget save_box_ = nullptr;
    Widget save_dialog_shell_ = nullptr;
    std::unique_ptr<save_shell_c> writer_;
    XmTextPosition position_ = 0;
};

class trans_shell_c {
public:
    explicit trans_shell_c(Widget parent);
    ~trans_shell_c();

    // Opens the window on CATEGORY, set up from the canvas's selection unless FROM_SELECTION
    // is false (a drop names the workspaces itself).
    void init_trans_form(int category, bool from_selection = true);
    // The ferryin pane of a drop: From PARENT, To CHILD (empty for a create), the lists from
    // the child's args file, the prompt.
    void prepare_ferryin(const std::string &parent, const std::string &child);
    void print_footer(int which, const std::string &text);
    void issue_errdialog(const char *message);
    // Asks the resolve question; true unless the answer is No.
    bool confirm_resolve_prompt();
    void set_panel_sensitive(bool on);
    output_shell_c &output();
    int category() const { return category_; }
    // The operands of the next run: the file list and the file-list programs.
    const std::vector<std::string> &files() const { return files_; }
    const std::vector<std::string> &flps() const { return flps_; }

    // The file list's buttons.
    void add_files();
    int add_chosen(Wsk_strlist *paths);
    void save_args_file();
    void load_args_file();
    void select_all(bool on);
    void delete_selected();
    void set_flp_mode(bool flp);
    // Close: the choosers go down with the window.
    void close();
    // Return in the From and To fields; a ". . ." button of FIELD.
    void parent_entered();
    void child_entered();
    void open_dotdot(Widget button, Widget field);

    Widget trans_shell, trans_form, trans_option1, trans_status_label, trans_status_label2;
    Widget trans_ibc_form, trans_ibc_parent, trans_ibc_child, trans_text1, trans_ibc_list;
    Widget trans_ibc_preview, trans_ibc_skip, trans_ibc_verbose, trans_ibc_force, trans_ibc_quiet,
        trans_ibc_backups;
    Widget trans_ibc_ib_btn, trans_ibc_output_btn, trans_option2;
    std::unique_ptr<Wsk_gui_ferryin> running;

private:
    std::vector<std::string> &shown_list() { return flp_mode_ ? flps_ : files_; }
    void show_list();
    // PATH's args file into the file list, shown.
    void read_args_file(const std::string &path);
    void clear_lists();
    // Both lists emptied, then WS's args file read when the tool properties ask for it.
    void set_argument_lists(const std::string &ws);
    // The Add Files and Add FLPS choosers: whether one is up, both rooted at DIR, both emptied.
    bool choosers_showing() const;
    void root_choosers(const std::string &dir);
    void empty_choosers();
    // Whether the chooser of the list kind shows the workspace FROM.
    bool chooser_in_sync(const std::string &from) const;
    // Before an add: a chooser without a root is rooted at FROM; one rooted elsewhere is
    // rerooted when the user agrees. False when the add ends here.
    bool sync_chooser(const std::string &from);
    // F on each chooser made so far; on the chooser of the list kind (only while it exists).
    template <class F> void each_chooser(F f);
    template <class F> auto kind_chooser(F f) const;
    // The To field as a workspace, else the notice and false.
    bool destination_workspace(std::string &path);
    // The From and To fields of two selected workspaces: parent and child, else as the user
    // answers; false when the user cancels or a parent cannot be read.
    bool related_pair(const std::string &a, const std::string &b, std::string &from, std::string &to);
    void setup_ferryin_create();
    void setup_ferryin_update();
    Widget category_buttons_[5] = {};
    Widget panel_[6] = {};
    int category_ = KS_FERRYIN_CREATE;
    bool flp_mode_ = false;
    std::vector<std::string> files_, flps_;
    std::unique_ptr<WSSfileChooser> file_chooser_;
    std::unique_ptr<WSFLPChooser> flp_chooser_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> empty_args_prompt_;
    Widget file_actions_[2] = {};
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> resolve_prompt_;
    std::unique_ptr<output_shell_c> output_;
};

// The Transactions window (made on first use) opened on CATEGORY; see init_trans_form.
trans_shell_c &ks_open_transactions(int category, bool from_selection = true);
// The Transactions menu's Ferryin Create... and Update... items.
void ks_ferryin_create_callback(Widget, XtPointer, XtPointer);
void ks_ferryin_update_callback(Widget, XtPointer, XtPointer);
