// The Transactions window with its forms, the Transaction Output window with its Save dialog,
// and the runner of the pane in use.
#pragma once
#include <Xm/Xm.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ks_gui_util.h"
#include "mgui_dialogs.h"
#include "mgui_save.h"

class Wsk_gui_trans;
class WSFLPChooser;
class Ks_file_chooser;
class Wsk_strlist;
class trans_resolve_form_c;
class trans_undo_form_c;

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
    friend const char *save_shell_get_savefile();
    static void save_ok(Widget, XtPointer self, XtPointer);
    Widget save_box_ = nullptr;
    Widget save_dialog_shell_ = nullptr;
    std::unique_ptr<save_shell_c> writer_;
    XmTextPosition position_ = 0;
};

// The operands of a list-bearing pane (ferryin, ferryout): the files and directories, the
// file-list programs, and the button grayed while both are empty.
struct Wsk_trans_data {
    Widget action_button = nullptr;
    std::vector<std::string> files, flps;
};

// A form of the file-list kind (ferryin, ferryout): the two workspace fields, six option
// toggles, the comment, the file or FLP list with its buttons, and the run buttons.
struct Ks_list_form {
    enum Toggle { preview, skip_gets, verbose, fourth, quiet, skip_backups };
    Widget form = nullptr, parent = nullptr, child = nullptr, comment = nullptr, list = nullptr, option = nullptr,
           dir_btn = nullptr, flp_btn = nullptr, output = nullptr;
    Widget toggles[6] = {};
    // What a run grays: the fields, the options and comment, the list, its kind and its buttons.
    Widget panel[5] = {};
    // Load From and Save To args File, grayed in FLP mode.
    Widget file_actions[2] = {};
    // The From field (whose workspace Add... browses), the To field, and the field whose args
    // file the list reads.
    Widget source = nullptr, destination = nullptr, args = nullptr;
    Wsk_trans_data data;
    bool toggle(Toggle t) const;
};

class trans_shell_c {
public:
    explicit trans_shell_c(Widget parent);
    ~trans_shell_c();

    // Opens the window on CATEGORY, set up from the canvas's selection unless FROM_SELECTION
    // is false (a drop names the workspaces itself).
    void init_trans_form(int category, bool from_selection = true);
    // The form shown after a drop: its From field SOURCE (the ferryin's parent, the ferryout's
    // child), its To field DESTINATION (empty for a create), the lists from the child's args
    // file, the prompt.
    void prepare_propagation(const std::string &source, const std::string &destination);
    void print_footer(int which, const std::string &text);
    void issue_errdialog(const char *message);
    // Asks TEXT in the question NAME (made on first use and kept, titled TITLE) with the
    // buttons LABELS (OK, Cancel and, when given, Help): 1 OK, 2 Cancel, 3 Help.
    int ask(const char *name, const char *title, std::initializer_list<const char *> labels, const char *text);
    // Asks the resolve question; true unless the answer is No.
    bool confirm_resolve_prompt();
    // The resolve pane on PATH's conflicts, the window up, both footers cleared.
    void show_resolve_pane(const std::string &path);
    // The controls of CATEGORY's form that a run grays (a ferryin, ferryout or undo form),
    // with the category menu.
    void set_panel_sensitive(bool on, int category);
    // The output window, made on first use.
    output_shell_c &ensure_output_shell();
    // The output window if it was made.
    const output_shell_c *output_shell() const { return output_.get(); }
    // The category every pane-dependent operation addresses.
    int get_category_setting() const { return category_setting; }
    void set_category_setting(int category) { category_setting = category; }
    // The operands of the next run: the file list and the file-list programs of the pane set up.
    const std::vector<std::string> &file_list() const { return list_form().data.files; }
    const std::vector<std::string> &flp_list() const { return list_form().data.flps; }
    // The file-list form of the category (the ferryout form for Ferryout, else the ferryin form).
    Ks_list_form &list_form() { return category_setting == KS_FERRYOUT ? ob : ibc; }
    const Ks_list_form &list_form() const { return category_setting == KS_FERRYOUT ? ob : ibc; }
    // Sets the category and shows its form, with no set-up from the canvas.
    void show_form(int category);
    // Only that form mapped, the footers cleared.
    void show_ib_form();
    void show_ob_form();
    void show_resolve_form();
    void show_undo_form();

    // The From and To fields of a ferryin or ferryout ("" for the other categories; null
    // sets an empty text).
    std::string get_source_ws_dir() const;
    std::string get_destination_ws_dir() const;
    void set_source_ws_dir(const char *dir);
    void set_destination_ws_dir(const char *dir);
    // Whether PATH (qualified) can be the From field: ferryin a directory, ferryout a workspace.
    bool source_ws_usable(std::string &path) const;
    // The error dialogs asking for a usable From or To field (nothing for other categories).
    void specify_source_ws_notice();
    void specify_destination_ws_notice();

    // The list kind: the ferryin or ferryout list-kind menu (null for other categories), set to
    // "Directories and Files"; true unless it shows the file-list programs; the scrolled list
    // refilled from the list of that kind.
    Widget get_file_list_switch() const;
    void set_file_list_switch();
    bool file_list_mode() const;
    void switch_to_file_list();
    void switch_to_flp_list();
    // Both lists of the pane emptied (and WS's args file read into the file list when the tool
    // properties ask for it), the chooser of the kind rerooted, the action button updated.
    void clear_argument_lists();
    void set_argument_lists(const std::string &ws);
    bool args_lists_empty() const;
    // The pane's action button grayed while there is nothing to act on (the resolve pane's
    // while no conflict is selected).
    void update_action_button_state();
    // The scrolled list of the category (null for Undo).
    Widget get_scroll_list() const;
    static void fill_scroll_list(const std::vector<std::string> &list, Widget w);
    void clear_scroll_list(Widget w);
    // The selected items out of the list of the kind, then out of the scrolled list.
    void delete_selected_backing_files(Widget w);
    void delete_selection_scroll_list(Widget w);
    void select_all_scroll_list(Widget w);
    void unselect_all_scroll_list(Widget w);
    static int get_scroll_list_num_elems(Widget w);
    // WS's args file read into the file list, or the list written to it.
    void load_dirs_files_list(const std::string &ws);
    void save_dirs_files_list(const std::string &ws);

    // The Add Files and Add FLPS choosers, made on first use.
    void show_file_viewer();
    void show_flp_viewer();
    // The chooser of the list kind on DIR, after the access check; false when it is refused.
    bool show_viewer(const std::string &dir);
    bool trans_chooser_showing() const;
    // The chooser's workspace root, "" when it has none.
    std::string get_chooser_ws_dir() const;
    // Whether the chooser's root is the From field.
    bool trans_chooser_in_sync() const;
    // Both choosers rooted at DIR (emptied for "").
    void set_trans_chooser_ws_directory(const std::string &dir);
    void clear_trans_chooser();
    // Before an add: a chooser without a root is rooted at the From field; one rooted
    // elsewhere is rerooted when the user agrees. False when the add ends here.
    bool sync_trans_chooser();
    // The chooser of the list kind labelled with its root.
    void set_file_chooser_directory_field();
    // PATH added to the file list under the chooser's root ROOT / to the FLP list; false
    // when it is there already.
    bool add_file_to_list(const std::string &root, const std::string &path);
    bool add_flp_to_list(const std::string &path);
    // The choosers and the output window down.
    void unmanage_choosers();

    // The file list's buttons.
    void add_files();
    int add_chosen(Wsk_strlist *paths);
    void save_args_file();
    void load_args_file();
    // Close: the choosers go down with the window.
    void close();
    // Return in the parent and child fields of the form shown; a ". . ." button of FIELD.
    void parent_entered();
    void child_entered();
    void open_dotdot(Widget button, Widget field);

    Widget trans_shell, trans_form, trans_option1, trans_status_label, trans_status_label2;
    Ks_list_form ibc, ob;
    std::unique_ptr<trans_undo_form_c> undo;
    std::unique_ptr<trans_resolve_form_c> resolve;
    // The run of the pane in use, if any.
    std::unique_ptr<Wsk_gui_trans> running;

private:
    std::vector<std::string> &shown_list() { return file_list_mode() ? list_form().data.files : list_form().data.flps; }
    // The scrolled list refilled from the list of the kind, the file actions set by it.
    void show_list();
    void show_only(Widget form);
    // ITEM at the end of LIST and of the scrolled list, selected.
    void append_selected(std::vector<std::string> &list, const std::string &item);
    // Return in the From field, with PATH in it: a chooser that is up follows it, or is
    // emptied when PATH is not USABLE.
    void source_entered(const std::string &path, bool usable);
    // F on each chooser made so far; on the chooser of the list kind (only while it exists).
    template <class F> void each_chooser(F f);
    template <class F> auto kind_chooser(F f) const;
    // The field whose args file the list reads as a workspace, else the notice and false.
    bool args_workspace(std::string &path);
    // FORM's parent and child fields from the canvas selection for a ferryin update or
    // ferryout (KIND): one workspace is the child and its parent file names the parent; two are
    // set as they are related or as the user answers. False when the set-up stops.
    bool pair_from_selection(const std::vector<std::string> &selected, Ks_list_form &form, int kind);
    void setup_ferryin_create();
    void setup_ferryin_update();
    void setup_ferryout();
    Widget category_buttons_[5] = {};
    int category_setting = KS_FERRYIN_CREATE;
    std::unique_ptr<Ks_file_chooser> file_chooser_;
    std::unique_ptr<WSFLPChooser> flp_chooser_;
    std::unique_ptr<Wsk_mgui_dialogs> error_dialog_;
    std::map<std::string, std::unique_ptr<Wsk_mgui_prompt_dialogs>> prompts_;
    std::unique_ptr<output_shell_c> output_;
};

// The absolute names of the workspaces selected on the canvas, in selection order.
std::vector<std::string> ks_selected_names();

// The pieces every form of the window is built from: a row-column, a labelled text field
// with its ". . ." button, and the buttons Show Output, Close and Help.
Widget ks_trans_row(const char *name, Widget parent, bool horizontal = true);
Widget ks_trans_field_row(Widget parent, const char *row_name, const char *label_name, const char *label,
                          const char *field_name, const char *dotdot_name);
void ks_trans_output_cb(Widget, XtPointer, XtPointer);
void ks_trans_close_cb(Widget, XtPointer, XtPointer);
void ks_trans_help_cb(Widget, XtPointer, XtPointer);
// A pane's run button: Stop while a run goes on, else a runner from MAKE, kept while it runs.
void ks_run_or_stop(std::unique_ptr<Wsk_gui_trans> (*make)(trans_shell_c &shell));

// The Transactions window (made on first use) opened on CATEGORY; see init_trans_form.
trans_shell_c &init_trans_shell(int category, bool from_selection = true);
// The file the output was saved to last, null before the first Save as....
const char *save_shell_get_savefile();
// The Transactions menu's Ferryin Create... and Update..., Ferryout..., Resolve... and Undo... items.
void ks_ferryin_create_callback(Widget, XtPointer, XtPointer);
void ks_ferryin_update_callback(Widget, XtPointer, XtPointer);
void ks_ferryout_callback(Widget, XtPointer, XtPointer);
void ks_resolve_callback(Widget, XtPointer, XtPointer);
void ks_undo_callback(Widget, XtPointer, XtPointer);
