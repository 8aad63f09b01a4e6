#include "ks_trans_shell.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <libintl.h>
#include <vector>

#include "DwHelp.h"
#include "FileChooser.h"
#include "ks_file_list.h"
#include "ks_canvas.h"
#include "ks_dotdot.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_run.h"
#include "ks_widgets.h"
#include "mgui_children.h"
#include "mgui_util.h"
#include "wsk_list.h"
#include "wsk_path.h"
#include "wsk_smallmd.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

const char *const SOURCE_NOTICE = "Enter a valid Parent Workspace in the Parent Workspace Directory field";

trans_shell_c &trans() { return *get_gui()->trans_shell(); }

// A field's text made absolute in place.
std::string absolute_field(Widget field)
{
    std::string text = ks_field_text(field);
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (text.empty())
        return text;
    char absolute[WSK_PATH_MAX] = "";
    text = wsk_fully_qualify(text.c_str(), absolute);
    ks_set_field(field, text);
    return text;
}

// The absolute names of the workspaces selected on the canvas, in selection order.
std::vector<std::string> selected_names()
{
    std::vector<std::string> names;
    Wsk_list_ptr<Wsk_wslist> selected = get_gui()->canvas()->get_selected_workspaces();
    for (Wsk_listelem *e = selected->first(); e != selected->end(); e = e->next)
        names.push_back(Wsk_wslist::item(e)->absname());
    return names;
}

std::string parent_directory(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// One ferryin run: the checks of the pane's fields, the program and its output.
class Wsk_gui_ferryin {
public:
    explicit Wsk_gui_ferryin(trans_shell_c &shell) : shell_(shell) {}
    ~Wsk_gui_ferryin()
    {
        if (timer_)
            XtRemoveTimeOut(timer_);
    }
    // Checks the pane and starts the program; false when nothing runs.
    bool process();
    void stop();

private:
    bool verify_child_ws();
    bool verify_parent_ws();
    void run(const Ks_command &command);
    void arm(unsigned long ms);
    static void tick(XtPointer self, XtIntervalId *);
    void take(const std::string &data);
    void line(const std::string &text);
    void update_statistics_footer();
    void finish_output();
    void cleanup();

    trans_shell_c &shell_;
    Ks_ferryin_request request_;
    std::unique_ptr<Wsk_workspace> child_ws_, parent_ws_;
    bool create_child_ = false, conflicts_created_ = false, stopped_ = false, at_end_ = false;
    Ks_child child_;
    Ks_line_buffer lines_;
    Ks_trans_counts counts_;
    XtIntervalId timer_ = 0;
    int wait_status_ = 0, reap_ticks_ = 0;
};

bool Wsk_gui_ferryin::verify_child_ws()
{
    const std::string path = absolute_field(shell_.trans_ibc_child);
    if (path.empty()) {
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
        return false;
    }
    Wsk_errp err;
    child_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    if (shell_.category() == KS_FERRYIN_UPDATE) {
        if (!is_workspace(path)) {
            shell_.issue_errdialog(ks_printf(tr("Ferryin failed - non-existent child workspace: %s"), path.c_str()).c_str());
            return false;
        }
        return true;
    }
    std::string containing = parent_directory(path);
    if (!Wsk_gui_util::is_directory(containing)) {
        shell_.issue_errdialog(
            ks_printf(tr("Ferryin failed - non-existent containing directory: %s"), parent_directory(path).c_str()).c_str());
        return false;
    }
    if (is_workspace(path)) {
        shell_.issue_errdialog(ks_printf(tr("Ferryin create failed - child workspace `%s` already exists."), path.c_str()).c_str());
        return false;
    }
    create_child_ = !request_.preview;
    return true;
}

bool Wsk_gui_ferryin::verify_parent_ws()
{
    std::string path = absolute_field(shell_.trans_ibc_parent);
    if (path.empty()) {
        std::unique_ptr<Wsk_workspace> parent;
        if (child_ws_ && child_ws_->exists()) {
            if (Wsk_errp err = child_ws_->get_parent(parent)) {
                shell_.issue_errdialog(err->message());
                return false;
            }
        }
        if (!parent) {
            shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return false;
        }
        path = parent->absname();
        ks_set_field(shell_.trans_ibc_parent, path);
    }
    Wsk_errp err;
    parent_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        parent_ws_.reset();
        return false;
    }
    // A directory that is not a workspace is left to ferryin to judge.
    std::string dir = path;
    if (!parent_ws_->exists() && !Wsk_gui_util::is_directory(dir)) {
        shell_.issue_errdialog(ks_printf(tr("Ferryin failed - non-existent parent workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryin::process()
{
    Wsk_gui *gui = get_gui();
    shell_.output().set_footer("");
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    request_.preview = ks_toggle_set(shell_.trans_ibc_preview);
    request_.verbose = ks_toggle_set(shell_.trans_ibc_verbose);
    request_.quiet = ks_toggle_set(shell_.trans_ibc_quiet);
    request_.skip_gets = ks_toggle_set(shell_.trans_ibc_skip);
    request_.force_conflicts = ks_toggle_set(shell_.trans_ibc_force);
    request_.skip_backups = ks_toggle_set(shell_.trans_ibc_backups);
    if (!verify_child_ws() || !verify_parent_ws())
        return false;
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable("ferryin", program)) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    request_.program = program;
    request_.child = ks_field_text(shell_.trans_ibc_child);
    request_.parent = ks_field_text(shell_.trans_ibc_parent);
    char *comment = XmTextGetString(shell_.trans_text1);
    request_.comment = comment;
    XtFree(comment);
    request_.files = shell_.files();
    request_.flps = shell_.flps();
    shell_.set_panel_sensitive(false);
    shell_.print_footer(WSK_GUI_LEFT_FOOTER,
                        ks_printf(tr("ferryin %sfrom %s to %s..."), request_.preview ? tr("preview ") : "",
                                  Wsk_gui_util::basename(request_.parent.c_str()),
                                  Wsk_gui_util::basename(request_.child.c_str())));
    if (gui->props().auto_display_output())
        shell_.output().show();
    run(ks_ferryin_command(request_));
    return child_.running();
}

void Wsk_gui_ferryin::run(const Ks_command &command)
{
    shell_.output().update_output("\n\n" + command.shown + "\n");
    counts_ = {};
    update_statistics_footer();
    const std::string error = child_.start(command.argv);
    if (!error.empty()) {
        shell_.issue_errdialog(error.c_str());
        shell_.set_panel_sensitive(true);
        return;
    }
    ks_set_label(shell_.trans_ibc_ib_btn, tr("Stop"));
    Wsk_mgui_util::set_busy_cursor(get_gui()->main_window()->main_shell, get_gui()->main_window()->main_shell);
    arm(100);
}

void Wsk_gui_ferryin::arm(unsigned long ms)
{
    timer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(shell_.trans_shell), ms, tick, this);
}

void Wsk_gui_ferryin::tick(XtPointer self, XtIntervalId *)
{
    auto *run = static_cast<Wsk_gui_ferryin *>(self);
    run->timer_ = 0;
    if (!run->at_end_) {
        std::string data;
        const Ks_child::Read r = run->child_.read_available(data);
        run->take(data);
        if (r != Ks_child::Read::end) {
            run->arm(r == Ks_child::Read::more ? 0 : 100);
            return;
        }
        run->finish_output();
    }
    // The outcome waits until the child itself is reaped; a stopped group that lingers is killed.
    if (!run->child_.reap(run->wait_status_)) {
        if (run->stopped_ && ++run->reap_ticks_ == 40)
            run->child_.signal_group(SIGKILL);
        run->arm(50);
        return;
    }
    run->cleanup();
}

void Wsk_gui_ferryin::take(const std::string &data)
{
    lines_.feed(data.data(), data.size(), [this](const std::string &text) { line(text); });
}

void Wsk_gui_ferryin::finish_output()
{
    lines_.flush([this](const std::string &text) { line(text); });
    at_end_ = true;
}

void Wsk_gui_ferryin::line(const std::string &text)
{
    const Ks_trans_counts before = counts_;
    const Ks_line_kind kind = ks_ferryin_line(text, request_.preview, counts_);
    if (kind == Ks_line_kind::resolve_hint) {
        conflicts_created_ = true;
        return;
    }
    shell_.output().update_output(text);
    if (kind != Ks_line_kind::plain || before.changes != counts_.changes)
        update_statistics_footer();
}

void Wsk_gui_ferryin::update_statistics_footer()
{
    if (request_.quiet)
        return;
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER,
                        ks_printf(tr("%d of %d changes processed"), counts_.processed(), counts_.changes));
    shell_.output().set_footer(ks_printf(tr("%d changes, %d creates, %d updates, %d conflicts, %d renames"),
                                         counts_.changes, counts_.creates, counts_.updates, counts_.conflicts,
                                         counts_.renames));
}

void Wsk_gui_ferryin::stop()
{
    if (!child_.running() || at_end_)
        return;
    stopped_ = true;
    Wsk_mgui_util::set_busy_cursor(shell_.trans_shell, shell_.trans_shell);
    child_.signal_group(SIGTERM);
    while (child_.wait_readable(100)) {
        std::string data;
        const Ks_child::Read r = child_.read_available(data);
        take(data);
        if (r == Ks_child::Read::end)
            break;
    }
    finish_output();
    shell_.output().update_output(tr("\nStopped\n"));
    if (timer_)
        XtRemoveTimeOut(timer_);
    arm(0);
}

void Wsk_gui_ferryin::cleanup()
{
    Wsk_gui *gui = get_gui();
    ks_set_label(shell_.trans_ibc_ib_btn, tr("Ferryin"));
    shell_.set_panel_sensitive(true);
    Wsk_mgui_util::set_normal_cursor(gui->main_window()->main_shell);
    Wsk_mgui_util::set_normal_cursor(shell_.trans_shell);
    bool report = true;
    if (conflicts_created_) {
        if (Wsk_graph_node *node = gui->canvas()->wsk_find_node(child_ws_.get()))
            node->change_state(WSK_WS_CONFLICT);
        report = shell_.confirm_resolve_prompt();
    }
    const int outcome = ks_outcome(stopped_, wait_status_);
    if (report) {
        const std::string text = ks_ferryin_outcome_text(outcome, request_.preview);
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, text);
        shell_.output().set_footer(text);
    }
    if (create_child_ && outcome == 0) {
        Wsk_errp err;
        Wsk_workspace created(request_.child.c_str(), &err);
        if (!err)
            gui->canvas()->add_workspace(parent_ws_.get(), &created);
    }
    // Last: this deletes the runner.
    shell_.running.reset();
}

// ---- the Transaction Output window ----

output_shell_c::output_shell_c(Widget parent)
{
    output_shell = XtVaCreatePopupShell("output_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                        tr("Forgebay Configuring: Transaction Output"), XmNdeleteResponse, XmUNMAP,
                                        XmNallowShellResize, True, nullptr);
    output_dialog = XtVaCreateWidget("output_dialog", xmFormWidgetClass, output_shell, XmNwidth, 600, XmNheight, 450,
                                     nullptr);
    Widget bar = XmCreateMenuBar(output_dialog, const_cast<char *>("menuBar1"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    Widget file_menu = XmCreatePulldownMenu(bar, const_cast<char *>("menu1"), nullptr, 0);
    Widget edit_menu = XmCreatePulldownMenu(bar, const_cast<char *>("menu2"), nullptr, 0);
    XtVaSetValues(ks_labelled("output_file_cas", xmCascadeButtonWidgetClass, bar, "File"), XmNsubMenuId, file_menu,
                  nullptr);
    XtVaSetValues(ks_labelled("output_edit_cas", xmCascadeButtonWidgetClass, bar, "Edit"), XmNsubMenuId, edit_menu,
                  nullptr);
    ks_button("output_save_btn", file_menu, "Save", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->save(false);
    }, this);
    ks_button("output_saveas_btn", file_menu, "Save as...", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->save(true);
    }, this);
    ks_button("output_clear_btn", edit_menu, "Clear", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->clear();
    }, this);
    output_status = XtVaCreateManagedWidget("output_status", xmLabelWidgetClass, output_dialog, XmNalignment,
                                            XmALIGNMENT_BEGINNING, XmNbottomAttachment, XmATTACH_FORM,
                                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    ks_set_label(output_status, "   ");
    Widget close = ks_button("output_close", output_dialog, "Close", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->hide();
    }, this);
    XtVaSetValues(close, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, output_status, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNeditable), False},
                  {const_cast<char *>(XmNcursorPositionVisible), False}};
    output_text = XmCreateScrolledText(output_dialog, const_cast<char *>("output_text"), args, XtNumber(args));
    XtVaSetValues(XtParent(output_text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, bar, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, close, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(output_text);
    writer_ = std::make_unique<save_shell_c>(output_shell, output_shell, output_text);
}

void output_shell_c::update_output(const std::string &text)
{
    XmTextInsert(output_text, position_, const_cast<char *>(text.c_str()));
    position_ += static_cast<XmTextPosition>(text.size());
    XmTextShowPosition(output_text, position_);
    XmTextSetInsertionPosition(output_text, position_);
}

void output_shell_c::clear()
{
    XmTextSetString(output_text, const_cast<char *>(""));
    position_ = 0;
}

void output_shell_c::show()
{
    XtManageChild(output_dialog);
    XtPopup(output_shell, XtGrabNone);
}

void output_shell_c::hide()
{
    if (save_box_)
        XtUnmanageChild(save_box_);
    XtUnmanageChild(output_dialog);
}

void output_shell_c::set_footer(const std::string &text) { ks_set_label(output_status, text.empty() ? " " : text.c_str()); }

void output_shell_c::save(bool ask)
{
    if (!ask && !writer_->file_name().empty()) {
        writer_->save_file();
        return;
    }
    if (!save_box_) {
        save_dialog_shell_ = XtVaCreatePopupShell("save_shell", xmDialogShellWidgetClass, output_shell, XmNtitle,
                                                  tr("Forgebay Configuring: Save"), XmNdeleteResponse, XmUNMAP,
                                                  nullptr);
        save_box_ = XmCreateFileSelectionBox(save_dialog_shell_, const_cast<char *>("save_dialog"), nullptr, 0);
        XtAddCallback(save_box_, XmNokCallback, save_ok, this);
        XtAddCallback(save_box_, XmNcancelCallback, [](Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); },
                      nullptr);
        XtAddCallback(save_box_, XmNhelpCallback,
                      [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("FileChooser"), 0); },
                      nullptr);
    }
    XtManageChild(save_box_);
    XtPopup(save_dialog_shell_, XtGrabNone);
}

void output_shell_c::save_ok(Widget w, XtPointer self, XtPointer)
{
    auto *out = static_cast<output_shell_c *>(self);
    out->writer_->set_file_name(ks_field_text(XmFileSelectionBoxGetChild(w, XmDIALOG_TEXT)).c_str());
    XtUnmanageChild(w);
    out->writer_->save_file();
}

// ---- the Transactions window ----

namespace {

void ferryin_button_cb(Widget, XtPointer, XtPointer)
{
    trans_shell_c &t = trans();
    if (t.running) {
        t.running->stop();
        return;
    }
    t.running = std::make_unique<Wsk_gui_ferryin>(t);
    if (!t.running->process())
        t.running.reset();
}

void output_button_cb(Widget, XtPointer, XtPointer) { trans().output().show(); }

void close_cb(Widget, XtPointer, XtPointer) { trans().close(); }

void help_cb(Widget w, XtPointer, XtPointer)
{
    HelpOnTopic(w, const_cast<char *>(trans().category() == KS_FERRYIN_UPDATE ? "ksibupdateCat" : "ksibcreateCat"), 0);
}

template <int category>
void category_cb(Widget, XtPointer, XtPointer)
{
    trans().init_trans_form(category);
}

template <bool flp>
void list_kind_cb(Widget, XtPointer, XtPointer)
{
    trans().set_flp_mode(flp);
}

void dotdot_cb(Widget w, XtPointer field, XtPointer) { trans().open_dotdot(w, static_cast<Widget>(field)); }

Widget row(const char *name, Widget parent, bool horizontal = true)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation,
                                   horizontal ? XmHORIZONTAL : XmVERTICAL, nullptr);
}

// A labelled text field with its ". . ." button.
Widget field_row(Widget parent, const char *row_name, const char *label_name, const char *label,
                 const char *field_name, const char *dotdot_name)
{
    Widget r = row(row_name, parent);
    ks_labelled(label_name, xmLabelWidgetClass, r, label);
    Widget field = XtVaCreateManagedWidget(field_name, xmTextFieldWidgetClass, r, XmNcolumns, 40, nullptr);
    ks_button(dotdot_name, r, ". . .", dotdot_cb, field);
    return field;
}

}  // namespace

trans_shell_c::trans_shell_c(Widget parent)
{
    trans_shell = XtVaCreatePopupShell("trans_shell", topLevelShellWidgetClass, parent, XmNtitle,
                                       tr("Forgebay Configuring: Transactions"), XmNdeleteResponse, XmUNMAP, nullptr);
    wsk_set_icon("trans_48.xpm", trans_shell);
    trans_form = XtVaCreateManagedWidget("trans_form", xmRowColumnWidgetClass, trans_shell, nullptr);
    Widget menu = XmCreatePulldownMenu(trans_form, const_cast<char *>("trans_menu1"), nullptr, 0);
    const struct {
        const char *name, *label;
        XtCallbackProc cb;
    } categories[] = {{"trans_ib_btn", "Ferryin Create", category_cb<KS_FERRYIN_CREATE>},
                      {"trans_ib_update_btn", "Ferryin Update", category_cb<KS_FERRYIN_UPDATE>},
                      {"trans_ob_btn", "Ferryout", category_cb<KS_FERRYOUT>},
                      {"trans_resolve_btn", "Resolve", category_cb<KS_RESOLVE>},
                      {"trans_undo_btn", "Undo", category_cb<KS_UNDO>}};
    for (int i = 0; i < 5; ++i)
        category_buttons_[i] = ks_button(categories[i].name, menu, categories[i].label, categories[i].cb);
    trans_option1 = ks_option_menu(trans_form, "trans_option1", menu, "Category:", {});
    XtManageChild(trans_option1);
    XtVaCreateManagedWidget("trans_sep2", xmSeparatorWidgetClass, trans_form, nullptr);

    trans_ibc_form = row("trans_ibc_form", trans_form, false);
    Widget widget1 = row("widget1", trans_ibc_form, false);
    trans_ibc_parent = field_row(widget1, "trans_rc1", "trans_label2", "From Parent Workspace Directory:",
                                 "trans_ibc_parent", "ibc_parent_dotdot");
    trans_ibc_child = field_row(widget1, "trans_rc2", "trans_label3", "To Child Workspace Directory:",
                                "trans_ibc_child", "ibc_child_dotdot");
    XtAddCallback(trans_ibc_parent, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { trans().parent_entered(); },
                  nullptr);
    XtAddCallback(trans_ibc_child, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { trans().child_entered(); },
                  nullptr);
    Widget widget2 = row("widget2", trans_ibc_form, false);
    Widget options = row("trans_rc4", widget2);
    ks_labelled("trans_options_label", xmLabelWidgetClass, options, "Options:");
    Widget toggles = XtVaCreateManagedWidget("trans_rc3", xmRowColumnWidgetClass, options, XmNnumColumns, 3,
                                             XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL, nullptr);
    trans_ibc_preview = ks_toggle("trans_ibc_preview", toggles, "Preview");
    trans_ibc_skip = ks_toggle("trans_ibc_skip", toggles, "Skip SCCS gets");
    trans_ibc_verbose = ks_toggle("trans_ibc_verbose", toggles, "Verbose");
    trans_ibc_force = ks_toggle("trans_ibc_force", toggles, "Force Conflicts");
    trans_ibc_quiet = ks_toggle("trans_ibc_quiet", toggles, "Quiet");
    trans_ibc_backups = ks_toggle("trans_ibc_backups", toggles, "Skip Backups");
    ks_labelled("trans_label6", xmLabelWidgetClass, widget2, "Comments:");
    Arg text_args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                       {const_cast<char *>(XmNrows), 3},
                       {const_cast<char *>(XmNcolumns), 60}};
    trans_text1 = XmCreateScrolledText(widget2, const_cast<char *>("trans_text1"), text_args, XtNumber(text_args));
    XtManageChild(trans_text1);
    Widget list_menu = XmCreatePulldownMenu(trans_ibc_form, const_cast<char *>("trans_menu2"), nullptr, 0);
    Widget dir_btn = ks_button("trans_ibc_dir_btn", list_menu, "Directories and Files", list_kind_cb<false>);
    ks_button("trans_ibc_flp_btn", list_menu, "File List Programs (FLPs)", list_kind_cb<true>);
    trans_option2 = ks_option_menu(trans_ibc_form, "trans_option2", list_menu, "", {});
    XtVaSetValues(trans_option2, XmNmenuHistory, dir_btn, nullptr);
    XtUnmanageChild(XmOptionLabelGadget(trans_option2));
    XtManageChild(trans_option2);
    Widget list_buttons = row("trans_rc5", trans_ibc_form);
    const struct {
        const char *name, *label;
        XtCallbackProc cb;
    } list_actions[] = {
        {"trans_ibc_add_btn", "Add...", [](Widget, XtPointer, XtPointer) { trans().add_files(); }},
        {"trans_ibc_load_btn", "Load From args File", [](Widget, XtPointer, XtPointer) { trans().load_args_file(); }},
        {"trans_ibc_save_btn", "Save To args File", [](Widget, XtPointer, XtPointer) { trans().save_args_file(); }},
        {"trans_ibc_select_btn", "Select All", [](Widget, XtPointer, XtPointer) { trans().select_all(true); }},
        {"trans_ibc_deselect_btn", "Deselect All", [](Widget, XtPointer, XtPointer) { trans().select_all(false); }},
        {"trans_ibc_delete_btn", "Delete", [](Widget, XtPointer, XtPointer) { trans().delete_selected(); }},
    };
    for (const auto &a : list_actions) {
        Widget b = ks_button(a.name, list_buttons, a.label, a.cb);
        if (a.cb == list_actions[1].cb)
            file_actions_[0] = b;
        if (a.cb == list_actions[2].cb)
            file_actions_[1] = b;
    }
    Arg list_args[] = {{const_cast<char *>(XmNvisibleItemCount), 7},
                       {const_cast<char *>(XmNselectionPolicy), XmMULTIPLE_SELECT}};
    trans_ibc_list = XmCreateScrolledList(trans_ibc_form, const_cast<char *>("trans_ibc_list"), list_args,
                                          XtNumber(list_args));
    XtManageChild(trans_ibc_list);
    Widget rowcol3 = row("rowcol3", trans_ibc_form);
    trans_ibc_ib_btn = ks_button("trans_ibc_ib_btn", rowcol3, "Ferryin", ferryin_button_cb);
    trans_ibc_output_btn = ks_button("trans_ibc_output_btn", rowcol3, "Show Output", output_button_cb);
    ks_button("trans_ibc_close", rowcol3, "Close", close_cb);
    ks_button("trans_ibc_help_btn", rowcol3, "Help", help_cb);
    panel_[0] = trans_option1;
    panel_[1] = widget1;
    panel_[2] = widget2;
    panel_[3] = XtParent(trans_ibc_list);
    panel_[4] = trans_option2;
    panel_[5] = list_buttons;

    trans_status_label = XtVaCreateManagedWidget("trans_status_label", xmLabelWidgetClass, trans_form, XmNalignment,
                                                 XmALIGNMENT_BEGINNING, nullptr);
    ks_set_label(trans_status_label, "     \t");
    trans_status_label2 = XtVaCreateManagedWidget("trans_status_label2", xmLabelWidgetClass, trans_form,
                                                  XmNalignment, XmALIGNMENT_END, nullptr);
    ks_set_label(trans_status_label2, "  \t");
}

trans_shell_c::~trans_shell_c() = default;

output_shell_c &trans_shell_c::output()
{
    if (!output_)
        output_ = std::make_unique<output_shell_c>(trans_shell);
    return *output_;
}

void trans_shell_c::print_footer(int which, const std::string &text)
{
    ks_set_label(which == WSK_GUI_LEFT_FOOTER ? trans_status_label : trans_status_label2, text.c_str());
    XmUpdateDisplay(trans_shell);
}

void trans_shell_c::issue_errdialog(const char *message)
{
    if (!error_dialog_) {
        error_dialog_ = std::make_unique<Wsk_mgui_dialogs>(trans_shell, "errorDialog", XmDIALOG_ERROR);
        XtVaSetValues(error_dialog_->dialog_shell, XmNtitle, tr("Error Dialog"), nullptr);
    }
    error_dialog_->show_dialog(message, XmDIALOG_MODELESS);
}

bool trans_shell_c::confirm_resolve_prompt()
{
    if (!resolve_prompt_) {
        const Wsk_arg labels[] = {{XmNokLabelString, tr("Yes")},
                                  {XmNcancelLabelString, tr("No")},
                                  {XmNhelpLabelString, tr("Help")}};
        resolve_prompt_ = std::make_unique<Wsk_mgui_prompt_dialogs>(
            trans_shell, XtWidgetToApplicationContext(trans_shell), "resolvePrompt", labels, 3, XmDIALOG_QUESTION);
        XtVaSetValues(resolve_prompt_->dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
    }
    const int answer = resolve_prompt_->show_dialog(
        tr("Ferryin detected conflict(s) between files \nyou ferried in and files in your workspace.\nDo you want "
           "to resolve them now?"),
        XmDIALOG_FULL_APPLICATION_MODAL);
    if (answer == 2) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Ferryin created conflicts; to resolve, double click on conflicting workspace"));
        return false;
    }
    return true;
}

void trans_shell_c::set_panel_sensitive(bool on)
{
    for (Widget w : panel_)
        XtSetSensitive(w, on);
}

void trans_shell_c::init_trans_form(int category, bool from_selection)
{
    category_ = category;
    static const char *const icon_names[] = {"Create", "Update", "Ferryout", "Resolve", "Undo"};
    XtVaSetValues(trans_shell, XmNiconName, tr(icon_names[category]), nullptr);
    XtVaSetValues(trans_option1, XmNmenuHistory, category_buttons_[category], nullptr);
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    // The other categories' panes are not built: their place stays empty.
    if (category == KS_FERRYIN_CREATE || category == KS_FERRYIN_UPDATE)
        XtManageChild(trans_ibc_form);
    else
        XtUnmanageChild(trans_ibc_form);
    XtPopup(trans_shell, XtGrabNone);
    if (!from_selection)
        return;
    if (category == KS_FERRYIN_CREATE)
        setup_ferryin_create();
    else if (category == KS_FERRYIN_UPDATE)
        setup_ferryin_update();
}

void trans_shell_c::setup_ferryin_create()
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = selected_names();
    if (selected.size() > 1) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Ferryin Create"));
        return;
    }
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    ks_set_field(trans_ibc_child, "");
    std::string from;
    if (selected.size() == 1)
        from = selected[0];
    ks_set_field(trans_ibc_parent, from);
    if (from.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
    else if (!Wsk_gui_util::is_directory(from))
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Parent Workspace Directory"));
    else
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
    clear_lists();
}

bool trans_shell_c::related_pair(const std::string &a, const std::string &b, std::string &from, std::string &to)
{
    std::unique_ptr<Wsk_workspace> parent_a, parent_b;
    Wsk_workspace ws_a(a.c_str()), ws_b(b.c_str());
    Wsk_errp err = ws_a.get_parent(parent_a);
    if (!err)
        err = ws_b.get_parent(parent_b);
    if (err) {
        get_gui()->main_window()->issue_errdialog(err->message(), XmDIALOG_MODELESS);
        return false;
    }
    if (parent_a && b == parent_a->absname()) {
        from = b, to = a;
        return true;
    }
    if (parent_b && a == parent_b->absname()) {
        from = a, to = b;
        return true;
    }
    const char *name_a = Wsk_gui_util::basename(a.c_str()), *name_b = Wsk_gui_util::basename(b.c_str());
    const std::string one = ks_printf(tr("Ferryin from %s to %s..."), name_a, name_b);
    const std::string other = ks_printf(tr("Ferryin from %s to %s..."), name_b, name_a);
    const Wsk_arg labels[] = {{XmNokLabelString, one.c_str()},
                              {XmNcancelLabelString, other.c_str()},
                              {XmNhelpLabelString, tr("Cancel")}};
    Wsk_mgui_prompt_dialogs question(trans_shell, XtWidgetToApplicationContext(trans_shell), "directionPrompt",
                                     labels, 3, XmDIALOG_QUESTION);
    XtVaSetValues(question.dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
    switch (question.show_dialog(tr("Workspaces are not related.\nPlease specify desired transaction."),
                                 XmDIALOG_FULL_APPLICATION_MODAL)) {
    case 1:
        from = a, to = b;
        return true;
    case 2:
        from = b, to = a;
        return true;
    default:
        return false;
    }
}

void trans_shell_c::setup_ferryin_update()
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = selected_names();
    if (selected.size() > 2) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 2 workspaces for a Ferryin Update"));
        return;
    }
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    std::string to, from;
    if (selected.size() == 1) {
        to = selected[0];
        std::unique_ptr<Wsk_workspace> parent;
        Wsk_workspace child(to.c_str());
        if (Wsk_errp err = child.get_parent(parent)) {
            issue_errdialog(err->message());
            return;
        }
        if (parent)
            from = parent->absname();
    } else if (selected.size() == 2 && !related_pair(selected[0], selected[1], from, to)) {
        return;
    }
    ks_set_field(trans_ibc_parent, from);
    ks_set_field(trans_ibc_child, to);
    set_argument_lists(to);
    if (to.empty() || !is_workspace(to))
        print_footer(WSK_GUI_LEFT_FOOTER, tr(to.empty() ? "Enter a Child Workspace Directory"
                                                        : "Enter a valid Child Workspace Directory"));
    else if (from.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
    else
        print_footer(WSK_GUI_LEFT_FOOTER, tr("No files to ferryin - Hit =>Add..."));
}

void trans_shell_c::prepare_ferryin(const std::string &parent, const std::string &child)
{
    ks_set_field(trans_ibc_parent, parent);
    ks_set_field(trans_ibc_child, child);
    if (choosers_showing())
        root_choosers(parent);
    set_argument_lists(child);
    if (child.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
    else if (files_.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("No files to ferryin - Select File=>Add Files to List..."));
}

trans_shell_c &ks_open_transactions(int category, bool from_selection)
{
    Wsk_gui *gui = get_gui();
    if (!gui->trans_shell())
        gui->trans_shell() = std::make_unique<trans_shell_c>(gui->main_window()->main_shell);
    gui->trans_shell()->init_trans_form(category, from_selection);
    return *gui->trans_shell();
}

void ks_ferryin_create_callback(Widget, XtPointer, XtPointer) { ks_open_transactions(KS_FERRYIN_CREATE); }
void ks_ferryin_update_callback(Widget, XtPointer, XtPointer) { ks_open_transactions(KS_FERRYIN_UPDATE); }

// ---- the file list ----

namespace {

int add_files_notify(Wsk_strlist *paths)
{
    Wsk_strlist_ptr owned(paths);
    return trans().add_chosen(paths);
}

void raise_shell(Widget shell)
{
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

bool executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

void trans_shell_c::show_list()
{
    ks_list_set_items(trans_ibc_list, shown_list());
    for (Widget w : file_actions_)
        XtSetSensitive(w, !flp_mode_);
}

void trans_shell_c::clear_lists()
{
    files_.clear();
    flps_.clear();
    set_flp_mode(false);
}

void trans_shell_c::set_argument_lists(const std::string &ws)
{
    clear_lists();
    if (!ws.empty() && is_workspace(ws) && get_gui()->props().auto_load_file_list())
        read_args_file(ws);
}

template <class F> void trans_shell_c::each_chooser(F f)
{
    if (file_chooser_)
        f(*file_chooser_);
    if (flp_chooser_)
        f(*flp_chooser_);
}

// Made before it is shown, and the only one that can be up.
template <class F> auto trans_shell_c::kind_chooser(F f) const
{
    return flp_mode_ ? f(*flp_chooser_) : f(*file_chooser_);
}

bool trans_shell_c::choosers_showing() const
{
    return (file_chooser_ && XtIsManaged(file_chooser_->dialog.fcDlg)) ||
           (flp_chooser_ && XtIsManaged(flp_chooser_->dialog.fcDlg));
}

// A chooser that is up loads DIR at once; one that is down forgets its root and loads when
// it is next opened.
void trans_shell_c::root_choosers(const std::string &dir)
{
    each_chooser([&dir](auto &chooser) {
        if (!XtIsManaged(chooser.dialog.fcDlg)) {
            chooser.wsRoot.reset();
            return;
        }
        chooser.setFooter(ks_printf(tr("Loading %s ..."), dir.c_str()));
        chooser.setWsDirectory(dir.c_str());
        chooser.load(dir.c_str());
    });
}

void trans_shell_c::empty_choosers()
{
    each_chooser([](auto &chooser) {
        chooser.clearSelection();
        chooser.freezeDisplay();
        chooser.clearDisplay();
        chooser.destroyObjects();
        chooser.thawDisplay();
        chooser.wsRoot.reset();
        chooser.dialog.setWidgetLabelString(chooser.dialog.pathLabel, "");
    });
}

bool trans_shell_c::chooser_in_sync(const std::string &from) const
{
    const std::string root = kind_chooser([](auto &chooser) { return chooser.wsRoot ? chooser.wsRoot->fullName : ""; });
    if (root.empty() || from.empty())
        return root.empty() && from.empty();
    return root == FMExpandFilename(from);
}

bool trans_shell_c::sync_chooser(const std::string &from)
{
    const std::string root = kind_chooser([](auto &chooser) { return chooser.wsRoot ? chooser.wsRoot->fullName : ""; });
    if (root.empty()) {
        root_choosers(from);
        return true;
    }
    if (chooser_in_sync(from))
        return true;
    const Wsk_arg labels[] = {{XmNokLabelString, tr("Yes")},
                              {XmNcancelLabelString, tr("No")},
                              {XmNhelpLabelString, tr("Help")}};
    Wsk_mgui_prompt_dialogs question(trans_shell, XtWidgetToApplicationContext(trans_shell), "resyncPrompt", labels, 3,
                                     XmDIALOG_QUESTION);
    XtVaSetValues(question.dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
    const std::string text = std::string(tr("Parent Workspace Directory has been changed from")) +
                             ks_printf(tr(" %s to %s.  Is it ok to load %s into the chooser?"), root.c_str(),
                                       from.c_str(), from.c_str());
    if (question.show_dialog(text.c_str(), XmDIALOG_FULL_APPLICATION_MODAL) == 1)
        root_choosers(from);
    return false;
}

void trans_shell_c::parent_entered()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string from = absolute_field(trans_ibc_parent);
    if (from.empty() || !Wsk_gui_util::is_directory(from)) {
        if (!from.empty())
            print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Parent Workspace Directory"));
        if (choosers_showing())
            empty_choosers();
        return;
    }
    if (choosers_showing() && !chooser_in_sync(from))
        root_choosers(from);
    XmProcessTraversal(trans_ibc_parent, XmTRAVERSE_NEXT_TAB_GROUP);
}

void trans_shell_c::child_entered()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    const std::string to = absolute_field(trans_ibc_child);
    if (to.empty())
        return;
    const bool child_exists = is_workspace(to);
    std::string containing = parent_directory(to);
    if (category_ == KS_FERRYIN_CREATE && !Wsk_gui_util::is_directory(containing)) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid containing directory for Child Workspace Directory"));
        return;
    }
    if (category_ == KS_FERRYIN_UPDATE && !child_exists) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Child Workspace Directory"));
        return;
    }
    if (child_exists && files_.empty() && flps_.empty())
        set_argument_lists(to);
    std::string from = absolute_field(trans_ibc_parent);
    if (from.empty() && child_exists) {
        std::unique_ptr<Wsk_workspace> parent;
        Wsk_workspace child(to.c_str());
        if (Wsk_errp err = child.get_parent(parent)) {
            issue_errdialog(err->message());
            return;
        }
        if (!parent) {
            print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return;
        }
        from = parent->absname();
        ks_set_field(trans_ibc_parent, from);
    }
    if (files_.empty() && flps_.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("No files to ferryin - Hit =>Add..."));
    XmProcessTraversal(trans_ibc_child, from.empty() ? XmTRAVERSE_PREV_TAB_GROUP : XmTRAVERSE_NEXT_TAB_GROUP);
}

void trans_shell_c::open_dotdot(Widget button, Widget field)
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Wsk_mgui_util::set_busy_cursor(trans_shell, trans_shell);
    const bool new_child = field == trans_ibc_child && category_ == KS_FERRYIN_CREATE;
    showDotDotChooser(trans_shell, button, field,
                      new_child ? dotdot_chooser::directory_mode : dotdot_chooser::workspace_mode);
    Wsk_mgui_util::set_normal_cursor(trans_shell);
}

void trans_shell_c::close()
{
    if (file_chooser_)
        XtUnmanageChild(file_chooser_->dialog.fcDlg);
    if (flp_chooser_)
        XtUnmanageChild(flp_chooser_->dialog.fcDlg);
    XtPopdown(trans_shell);
}

void trans_shell_c::set_flp_mode(bool flp)
{
    flp_mode_ = flp;
    // Only the chooser of the list shown stays up: the other would add to a list not shown.
    if (flp && file_chooser_)
        XtUnmanageChild(file_chooser_->dialog.fcDlg);
    if (!flp && flp_chooser_)
        XtUnmanageChild(flp_chooser_->dialog.fcDlg);
    XtVaSetValues(trans_option2, XmNmenuHistory,
                  XtNameToWidget(trans_shell, flp ? "*trans_ibc_flp_btn" : "*trans_ibc_dir_btn"), nullptr);
    show_list();
}

void trans_shell_c::add_files()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string from = absolute_field(trans_ibc_parent);
    if (!Wsk_gui_util::is_directory(from)) {
        issue_errdialog(tr(SOURCE_NOTICE));
        return;
    }
    if (const char *message = accessible_dir(from.c_str())) {
        issue_errdialog(message);
        return;
    }
    if (flp_mode_ && !flp_chooser_) {
        flp_chooser_ = std::make_unique<WSFLPChooser>(trans_shell);
        flp_chooser_->dialog.setTitle(tr("Forgebay Configuring: Add FLPS"));
        flp_chooser_->addCallback = add_files_notify;
    }
    if (!flp_mode_ && !file_chooser_) {
        file_chooser_ = std::make_unique<WSSfileChooser>(trans_shell);
        file_chooser_->dialog.setTitle(tr("Forgebay Configuring: Add Files"));
        file_chooser_->addCallback = add_files_notify;
    }
    kind_chooser([](auto &chooser) {
        chooser.dialog.setWidgetLabelString(chooser.dialog.cancelButton, tr("Close"));
        chooser.show();
        raise_shell(chooser.dialog.dialogShell);
        return 0;
    });
    if (!chooser_in_sync(from))
        root_choosers(from);
}

int trans_shell_c::add_chosen(Wsk_strlist *paths)
{
    auto footer = [this](const std::string &text) {
        kind_chooser([&text](auto &chooser) {
            chooser.setFooter(text);
            return 0;
        });
    };
    footer("   ");
    std::string root = absolute_field(trans_ibc_parent);
    if (!Wsk_gui_util::is_directory(root)) {
        issue_errdialog(tr(SOURCE_NOTICE));
        return 0;
    }
    if (!sync_chooser(root))
        return 0;
    int added = 0, duplicates = 0, total = 0;
    for (Wsk_listelem *e = paths->first(); e != paths->end(); e = e->next) {
        const std::string path = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        ++total;
        std::string name;
        if (flp_mode_) {
            std::string dir = path;
            if (Wsk_gui_util::is_directory(dir))
                continue;
            if (!executable_file(path)) {
                footer(tr("FLP's must be executable files"));
                return 0;
            }
            name = path;
        } else {
            name = ks_file_list_name(root, path);
            if (name.empty()) {
                footer(tr("Enter a file or directory under the workspace"));
                return 0;
            }
        }
        std::vector<std::string> &list = shown_list();
        if (flp_mode_ ? std::find(list.begin(), list.end(), name) != list.end() : ks_file_list_has(list, name)) {
            ++duplicates;
            continue;
        }
        list.push_back(name);
        ks_list_insert(trans_ibc_list, name, static_cast<int>(list.size()) - 1);
        XmListSelectPos(trans_ibc_list, static_cast<int>(list.size()), False);
        ++added;
    }
    if (duplicates == 0 || added > 0) {
        footer(ks_printf(tr("%d of %d added"), added, total));
        raise_shell(trans_shell);
    } else {
        footer(ks_printf(tr("%d file(s) already in file list"), duplicates));
    }
    return 1;
}

bool trans_shell_c::destination_workspace(std::string &path)
{
    path = absolute_field(trans_ibc_child);
    if (!path.empty() && is_workspace(path))
        return true;
    issue_errdialog(tr("Enter a valid Child Workspace in the Child Workspace Directory field"));
    return false;
}

void trans_shell_c::save_args_file()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string path;
    if (!destination_workspace(path))
        return;
    const char *name = Wsk_gui_util::basename(path.c_str());
    int count = 0;
    XtVaGetValues(trans_ibc_list, XmNitemCount, &count, nullptr);
    if (count == 0) {
        if (!empty_args_prompt_) {
            const Wsk_arg labels[] = {{XmNokLabelString, tr("Yes")},
                                      {XmNcancelLabelString, tr("No")},
                                      {XmNhelpLabelString, tr("Help")}};
            empty_args_prompt_ = std::make_unique<Wsk_mgui_prompt_dialogs>(
                trans_shell, XtWidgetToApplicationContext(trans_shell), "emptyArgsPrompt", labels, 3,
                XmDIALOG_QUESTION);
            XtVaSetValues(empty_args_prompt_->dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
        }
        const std::string question = ks_printf(
            tr("Files/Directories list for %s is empty.  Is it ok to write out an empty arguments file?"), path.c_str());
        if (empty_args_prompt_->show_dialog(question.c_str(), XmDIALOG_FULL_APPLICATION_MODAL) != 1)
            return;
    }
    Wsk_mgui_util::set_busy_cursor(trans_shell, trans_shell);
    Wsk_strlist_ptr files(new Wsk_strlist), flps(new Wsk_strlist);
    for (const std::string &item : shown_list())
        if (!item.empty())
            files->add_copy(item.c_str());
    if (count == 0)
        files->add_copy("  ");
    Wsk_errp err;
    Wsk_workspace ws(path.c_str(), &err);
    std::unique_ptr<Wsk_md_args> args;
    if (!err)
        err = ws.get_md_args(args);
    if (!err)
        err = args->rewrite(files.get(), flps.get());
    Wsk_mgui_util::set_normal_cursor(trans_shell);
    if (err) {
        issue_errdialog(err->message());
        print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("Error occurred while saving args file for %s"), name));
        return;
    }
    print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("Saved args file for %s"), name));
}

void trans_shell_c::load_args_file()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string path;
    if (destination_workspace(path))
        read_args_file(path);
}

void trans_shell_c::read_args_file(const std::string &path)
{
    files_.clear();
    Wsk_errp err;
    Wsk_workspace ws(path.c_str(), &err);
    std::unique_ptr<Wsk_md_args> args;
    Wsk_strlist_ptr lines(new Wsk_strlist);
    if (!err)
        err = ws.get_md_args(args);
    if (!err && args->exists())
        err = args->get_contents(lines.get());
    if (err) {
        issue_errdialog(err->message());
        return;
    }
    // The program-list lines and the blank entry of an empty list are not files.
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next) {
        const char *line = Wsk_strlist::text(e);
        if (line && std::strncmp(line, "-f ", 3) != 0 && std::string(line).find_first_not_of(' ') != std::string::npos)
            files_.push_back(line);
    }
    set_flp_mode(false);
}

void trans_shell_c::select_all(bool on)
{
    XmListDeselectAllItems(trans_ibc_list);
    if (!on)
        return;
    for (std::size_t i = 1; i <= shown_list().size(); ++i)
        XmListSelectPos(trans_ibc_list, static_cast<int>(i), False);
}

void trans_shell_c::delete_selected()
{
    std::vector<std::string> &list = shown_list();
    const std::vector<int> selected = ks_list_selected(trans_ibc_list);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        list.erase(list.begin() + *it);
    show_list();
}
