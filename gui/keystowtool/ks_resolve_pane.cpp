#include "ks_resolve_pane.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "ks_canvas.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_merge_link.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "mgui_resources.h"
#include "mgui_util.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

trans_shell_c *shell_or_null()
{
    Wsk_gui *gui = get_gui();
    return gui ? gui->trans_shell().get() : nullptr;
}

trans_shell_c &trans() { return *get_gui()->trans_shell(); }

trans_resolve_form_c &pane() { return *trans().resolve; }

const Wsk_resolve_rc &settings()
{
    static const Wsk_resolve_rc defaults;
    const auto &rc = get_gui()->get_gui_props().resolve_settings();
    return rc ? *rc : defaults;
}

void show_error(Wsk_errp err) { trans().issue_errdialog(err->message()); }

// The engine's progress: the left footer, and the tool's.
void rt_footer(const char *text, int flag)
{
    trans().print_footer(WSK_GUI_LEFT_FOOTER, text);
    ks_merge_link().footer(text, flag);
}

std::string text_of(Widget text)
{
    char *value = XmTextGetString(text);
    std::string s = value;
    XtFree(value);
    return s;
}

// A dialog shell NAME with a message box holding a form of labels over a scrolled text, and
// the push buttons BUTTONS; the name label and the text come back.
struct Checkin_dialog {
    Widget shell, box, name_label, text;
};
Checkin_dialog checkin_dialog(Widget parent, const char *prefix, const char *title,
                              std::initializer_list<const char *> lines,
                              std::initializer_list<std::pair<const char *, XtCallbackProc>> buttons)
{
    Checkin_dialog d;
    const std::string p = prefix;
    d.shell = XtVaCreatePopupShell((p + "_shell").c_str(), xmDialogShellWidgetClass, parent, XmNtitle, tr(title),
                                   XmNdeleteResponse, XmUNMAP, nullptr);
    load_app_fonts(d.shell);
    Widget box = d.box = XtVaCreateWidget((p + "_dialog").c_str(), xmMessageBoxWidgetClass, d.shell, XmNdialogType,
                                          XmDIALOG_TEMPLATE, nullptr);
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON})
        if (Widget w = XmMessageBoxGetChild(box, child))
            XtUnmanageChild(w);
    Widget form = XtVaCreateManagedWidget("form1", xmFormWidgetClass, box, nullptr);
    Widget above = d.name_label = XtVaCreateManagedWidget((p + "_name_label").c_str(), xmLabelWidgetClass, form,
                                                          XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                                          XmATTACH_FORM, nullptr);
    ks_set_label(d.name_label, "foo");
    int n = 1;
    for (const char *line : lines) {
        above = XtVaCreateManagedWidget((p + "_label" + std::to_string(n++)).c_str(), xmLabelWidgetClass, form,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment,
                                        XmATTACH_FORM, nullptr);
        ks_set_label(above, tr(line));
    }
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNcolumns), 70},
                  {const_cast<char *>(XmNrows), 5}};
    d.text = XmCreateScrolledText(form, const_cast<char *>((p + "_text").c_str()), args, XtNumber(args));
    XtVaSetValues(XtParent(d.text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(d.text);
    for (const auto &[label, cb] : buttons) {
        const std::string name = p + "_" + (std::string(label) == "Checkin" ? "checkin" : "skip") + "_btn";
        ks_button(name.c_str(), box, label, cb);
    }
    return d;
}

}  // namespace

trans_resolve_form_c::trans_resolve_form_c(Widget parent)
{
    form = ks_trans_row("trans_resolve_form", parent, false);
    Widget widget5 = ks_trans_row("widget5", form, false);
    trans_resolve_dir = ks_trans_field_row(widget5, "trans_rc14", "trans_label13", "Workspace Directory:",
                                           "trans_resolve_dir", "resolve_dir_dotdot");
    XtAddCallback(trans_resolve_dir, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { pane().reload(); },
                  nullptr);
    ks_labelled("trans_label14", xmLabelWidgetClass, widget5, "Files in Conflict:");
    Arg list_args[] = {{const_cast<char *>(XmNvisibleItemCount), 24},
                       {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    trans_resolve_list = XmCreateScrolledList(form, const_cast<char *>("trans_resolve_list"), list_args,
                                              XtNumber(list_args));
    XtAddCallback(trans_resolve_list, XmNsingleSelectionCallback,
                  [](Widget, XtPointer, XtPointer) { pane().update_action_button_state(); }, nullptr);
    XtManageChild(trans_resolve_list);
    Widget buttons = ks_trans_row("trans_resolve_help", form);
    trans_wd_btn = ks_button("trans_wd_btn", buttons, "Merge Conflicts...",
                             [](Widget, XtPointer, XtPointer) { pane().merge_conflicts(); });
    trans_loadconf_btn = ks_button("trans_loadconf_btn", buttons, "Reload",
                                   [](Widget, XtPointer, XtPointer) { pane().reload(); });
    ks_button("trans_resolve_close", buttons, "Close", ks_trans_close_cb);
    ks_button("trans_resolve_help_btn", buttons, "Help", ks_trans_help_cb);
    XtSetSensitive(trans_wd_btn, False);
    XtUnmanageChild(form);
}

trans_resolve_form_c::~trans_resolve_form_c() = default;

int trans_resolve_form_c::count() const
{
    int n = 0;
    XtVaGetValues(trans_resolve_list, XmNitemCount, &n, nullptr);
    return n;
}

void trans_resolve_form_c::update_action_button_state()
{
    XtSetSensitive(trans_wd_btn, ks_list_first_selected(trans_resolve_list) >= 0);
}

void trans_resolve_form_c::empty_list()
{
    XmListDeleteAllItems(trans_resolve_list);
    update_action_button_state();
}

void trans_resolve_form_c::setup(trans_shell_c &shell)
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 1) {
        gui->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Resolve"));
        return;
    }
    shell.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Wsk_gui_util::set_textfield_from_ws_selection(trans_resolve_dir, true);
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    if (selected.empty())
        return;
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(selected[0].c_str(), &err);
    if (err) {
        show_error(std::move(err));
        return;
    }
    empty_list();
    ws_ = std::move(ws);
}

void trans_resolve_form_c::set_ws(std::unique_ptr<Wsk_workspace> ws) { ws_ = std::move(ws); }

bool trans_resolve_form_c::display_ws_info()
{
    if (!ws_)
        return false;
    Wsk_strlist_ptr conflicts = resolve_get_conflicts(ws_.get(), show_error);
    if (!conflicts)
        return true;
    std::vector<std::string> names;
    for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
        names.push_back(Wsk_strlist::text(e));
    ks_list_set_items(trans_resolve_list, names);
    XmListSelectPos(trans_resolve_list, 1, False);
    update_action_button_state();
    if (!take_item(1))
        return true;
    total_conflicts_ = count();
    trans().print_footer(WSK_GUI_LEFT_FOOTER,
                         ks_printf(tr("%d of %d files unresolved"), total_conflicts_, total_conflicts_));
    if (settings().start_weavediff && !checked_out_check())
        invoke_weavediff();
    return true;
}

bool trans_resolve_form_c::take_item(int pos)
{
    if (file_)
        file_->remove_tmpfiles();
    file_ = std::make_unique<Wsk_resolve>();
    const std::vector<std::string> items = [this] {
        XmStringTable table = nullptr;
        int n = 0;
        XtVaGetValues(trans_resolve_list, XmNitems, &table, XmNitemCount, &n, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            char *text = nullptr;
            XmStringGetLtoR(table[i], XmFONTLIST_DEFAULT_TAG, &text);
            out.push_back(text ? text : "");
            XtFree(text);
        }
        return out;
    }();
    if (pos < 1 || pos > static_cast<int>(items.size()))
        return false;
    int resolved = 0;
    Wsk_errp err = file_->set_names(items[pos - 1].c_str(), ws_.get(), &resolved);
    if (!err && !resolved)
        err = file_->materialize_tmpfiles(&resolved);
    if (err) {
        show_error(std::move(err));
        return false;
    }
    if (resolved) {
        update_conflict_list();
        return false;
    }
    return true;
}

void trans_resolve_form_c::update_conflict_list()
{
    const int pos = ks_list_first_selected(trans_resolve_list);
    if (pos >= 0) {
        XmStringTable table = nullptr;
        XtVaGetValues(trans_resolve_list, XmNitems, &table, nullptr);
        char *text = nullptr;
        XmStringGetLtoR(table[pos], XmFONTLIST_DEFAULT_TAG, &text);
        trans().issue_errdialog(
            ks_printf(tr("File \"%s\" is not conflict\naccording to the SCCS file.  It will be removed from the list."),
                      text ? text : "")
                .c_str());
        XtFree(text);
        XmListDeletePos(trans_resolve_list, pos + 1);
    }
    file_.reset();
    update_action_button_state();
}

void trans_resolve_form_c::reload()
{
    trans_shell_c &shell = trans();
    completed_ = false;
    shell.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    empty_list();
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(trans_resolve_dir, &path);
    if (path.empty()) {
        shell.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Workspace to be resolved"));
        return;
    }
    if (!is_workspace(path)) {
        shell.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Workspace to be resolved"));
        return;
    }
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        show_error(std::move(err));
        return;
    }
    // The list was emptied above: without conflicts it stays empty.
    Wsk_gui_util::set_conflicts_list_from_ws_dir(trans_resolve_list, path);
    update_action_button_state();
    ws_ = std::move(ws);
    total_conflicts_ = count();
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, total_conflicts_ == 0 ? tr("0 files unresolved")
                                                                   : ks_printf(tr("%d of %d files unresolved"),
                                                                               total_conflicts_, total_conflicts_));
}

void trans_resolve_form_c::merge_conflicts()
{
    if (ks_merge_link().load_outstanding())
        return;
    const int pos = ks_list_first_selected(trans_resolve_list);
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(trans_resolve_dir, &path);
    if (pos < 0 || path.empty())
        return;
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        show_error(std::move(err));
        return;
    }
    ws_ = std::move(ws);
    if (take_item(pos + 1) && !checked_out_check())
        invoke_weavediff();
}

void trans_resolve_form_c::make_dialogs()
{
    if (co_box_)
        return;
    const Checkin_dialog co = checkin_dialog(
        form, "co", "Forgebay Configuring: Transaction Checkin",
        {"is not checked in.  It must be checked in before it can be resolved.",
         "To check it in, enter comments below and use the <Checkin>",
         "button.  Otherwise, use the <Skip> button to resolve the next file."},
        {{"Checkin", [](Widget, XtPointer, XtPointer) { pane().checkin_checked_out(); }},
         {"Skip", [](Widget, XtPointer, XtPointer) { pane().skip(); }}});
    co_box_ = co.box, co_name_label_ = co.name_label, co_text_ = co.text;
    const Checkin_dialog co2 = checkin_dialog(
        form, "co2", "Configuring: Transaction Checkin",
        {"is being checked in.  If you would like to add comments", "to the default, enter them here."},
        {{"Checkin", [](Widget, XtPointer, XtPointer) { pane().checkin_comment(); }}});
    co2_box_ = co2.box, co2_name_label_ = co2.name_label, co2_text_ = co2.text;
}

bool trans_resolve_form_c::checked_out_check()
{
    if (!file_ || !file_->is_lentout())
        return false;
    make_dialogs();
    XmTextSetString(co_text_, const_cast<char *>(""));
    ks_set_label(co_name_label_, file_->path().c_str());
    XtManageChild(co_box_);
    return true;
}

void trans_resolve_form_c::checkin_checked_out()
{
    Wsk_errp err = file_->checkin(text_of(co_text_).c_str(), rt_footer);
    int resolved = 0;
    if (!err)
        err = file_->materialize_child(&resolved);
    if (err) {
        show_error(std::move(err));
        return;
    }
    invoke_weavediff();
}

void trans_resolve_form_c::skip() { next_file(true); }

void trans_resolve_form_c::invoke_weavediff()
{
    if (co_box_)
        XtUnmanageChild(co_box_);
    if (!file_) {
        trans().issue_errdialog(tr("You must select a file."));
        return;
    }
    int resolved = 0;
    if (Wsk_errp err = file_->materialize_tmpfiles(&resolved)) {
        show_error(std::move(err));
        return;
    }
    if (!file_->has_ancestor()) {
        const std::string text =
            ks_printf(tr("No common ancestor file for file\n%s\nTwo-way merging only"), file_->path().c_str());
        if (trans().ask("warningPrompt", "Forgebay Configuring: Warning", {"OK", "Cancel"}, text.c_str()) != 1)
            return;
    }
    send_load();
}

void trans_resolve_form_c::send_load()
{
    if (file_)
        ks_merge_link().send_load(*file_, settings().autosave, settings().reuse_weavediff);
}

void trans_resolve_form_c::commit_file(bool parent, bool child)
{
    if (!file_)
        return;
    ks_resolve_cursor(true);
    const bool comments = settings().checkin_comments;
    Wsk_errp err;
    const char *status = parent ? "accepted parent" : child ? "accepted child" : "merged";
    if (parent)
        err = file_->accept_parent(rt_footer);
    else if (child)
        err = file_->accept_child(!comments, rt_footer);
    else
        err = file_->commit_merge(!comments, rt_footer);
    if (err) {
        ks_resolve_cursor(false);
        show_error(std::move(err));
        return;
    }
    if (parent || !comments) {
        finish_file(status);
        return;
    }
    // The check-in waits for the comment.
    make_dialogs();
    pending_status_ = status;
    ks_set_label(co2_name_label_, file_->path().c_str());
    const std::string comment = child ? file_->accept_child_def_comment() : file_->merge_def_comment();
    XmTextSetString(co2_text_, const_cast<char *>(comment.c_str()));
    ks_resolve_cursor(false);
    XtManageChild(co2_box_);
}

void trans_resolve_form_c::checkin_comment()
{
    if (!file_ || !pending_status_)
        return;
    // Only a check-in that worked ends the conflict.
    if (Wsk_errp err = file_->checkin(text_of(co2_text_).c_str(), rt_footer)) {
        show_error(std::move(err));
        return;
    }
    XtUnmanageChild(co2_box_);
    const char *status = pending_status_;
    pending_status_ = nullptr;
    finish_file(status);
}

void trans_resolve_form_c::finish_file(const char *status)
{
    if (Wsk_errp err = file_->clean_up(nullptr, status))
        show_error(std::move(err));
    ks_resolve_cursor(false);
    trans().print_footer(WSK_GUI_LEFT_FOOTER, " ");
    next_file(false);
}

void trans_resolve_form_c::next_file(bool skipped)
{
    const int n = count();
    int p = ks_list_first_selected(trans_resolve_list) + 1;
    if (n <= 1) {
        if (co_box_)
            XtUnmanageChild(co_box_);
        quit();
        if (!skipped) {
            empty_list();
            completed_ = true;
            if (co_name_label_)
                ks_set_label(co_name_label_, tr("Resolve completed"));
            trans().print_footer(WSK_GUI_LEFT_FOOTER, tr("Resolve completed"));
        }
        update_action_button_state();
        if (!skipped && ws_)
            if (Wsk_graph_node *node = get_gui()->canvas()->wsk_find_node(ws_.get()))
                node->update_state();
        return;
    }
    if (p < 1)
        p = 1;
    if (!skipped) {
        file_.reset();
        XmListDeletePos(trans_resolve_list, p);
        trans().print_footer(WSK_GUI_LEFT_FOOTER,
                             ks_printf(tr("%d of %d files unresolved"), n - 1, total_conflicts_));
        if (p > n - 1)
            p = 1;
    } else {
        file_->remove_tmpfiles();
        file_.reset();
        XmListDeselectPos(trans_resolve_list, p);
        p = p == n ? 1 : p + 1;
    }
    XmListSelectPos(trans_resolve_list, p, False);
    update_action_button_state();
    if (!skipped && !settings().autoadvance) {
        ks_merge_link().unload();
        return;
    }
    if (take_item(p) && !checked_out_check())
        invoke_weavediff();
}

void trans_resolve_form_c::quit()
{
    file_.reset();
    ks_merge_link().quit();
}

void trans_resolve_form_c::merge_ended()
{
    // The merge tool's end clears the footer; the outcome of the list stays shown.
    if (completed_ && count() == 0)
        trans().print_footer(WSK_GUI_LEFT_FOOTER, tr("Resolve completed"));
    // A file that the pane still asks the user about is kept until that is answered.
    if (pending_status_ || (co_box_ && XtIsManaged(co_box_)))
        return;
    file_.reset();
}

void trans_shell_c::show_resolve_pane(const std::string &path)
{
    XtVaSetValues(trans_option1, XmNmenuHistory, XtNameToWidget(trans_shell, "*trans_resolve_btn"), nullptr);
    ks_set_field(resolve->trans_resolve_dir, path);
    resolve->empty_list();
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        issue_errdialog(err->message());
        return;
    }
    show_form(KS_RESOLVE);
    resolve->set_ws(std::move(ws));
    resolve->display_ws_info();
    XtSetSensitive(resolve->trans_wd_btn, True);
    XtPopup(trans_shell, XtGrabNone);
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
}

void ks_resolve_shortcut()
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 1) {
        gui->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Resolve"));
        return;
    }
    if (!gui->trans_shell())
        gui->trans_shell() = std::make_unique<trans_shell_c>(gui->main_window()->main_shell);
    trans_shell_c &shell = *gui->trans_shell();
    shell.show_form(KS_RESOLVE);
    XtPopup(shell.trans_shell, XtGrabNone);
    shell.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    trans_resolve_form_c &form = *shell.resolve;
    Wsk_gui_util::set_textfield_from_ws_selection(form.trans_resolve_dir, true);
    if (selected.empty()) {
        gui->clear_footer(WSK_GUI_LEFT_FOOTER);
        gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
        return;
    }
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(selected[0].c_str(), &err);
    if (err) {
        shell.issue_errdialog(err->message());
        return;
    }
    form.empty_list();
    form.set_ws(std::move(ws));
    form.display_ws_info();
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
}

void ks_resolve_callback(Widget, XtPointer, XtPointer) { ks_open_transactions(KS_RESOLVE); }

void ks_resolve_quit()
{
    if (trans_shell_c *shell = shell_or_null())
        shell->resolve->quit();
    else
        ks_merge_link().quit();
}

const Wsk_resolve *ks_resolve_current()
{
    trans_shell_c *shell = shell_or_null();
    return shell ? shell->resolve->current() : nullptr;
}

void ks_resolve_send_load()
{
    if (trans_shell_c *shell = shell_or_null())
        shell->resolve->send_load();
}

void ks_resolve_saved(bool parent, bool child)
{
    if (trans_shell_c *shell = shell_or_null())
        shell->resolve->commit_file(parent, child);
}

void ks_resolve_status(const std::string &text, bool busy)
{
    if (trans_shell_c *shell = shell_or_null())
        shell->print_footer(WSK_GUI_LEFT_FOOTER, text.empty() ? " " : text);
    ks_resolve_cursor(busy);
}

void ks_resolve_cursor(bool busy)
{
    trans_shell_c *shell = shell_or_null();
    if (!shell)
        return;
    if (busy)
        Wsk_mgui_util::set_busy_cursor(shell->trans_shell, shell->trans_shell);
    else
        Wsk_mgui_util::set_normal_cursor(shell->trans_shell);
}

void ks_resolve_merge_ended()
{
    if (trans_shell_c *shell = shell_or_null())
        shell->resolve->merge_ended();
}

void ks_resolve_error(const char *text)
{
    if (trans_shell_c *shell = shell_or_null())
        shell->issue_errdialog(text);
}
