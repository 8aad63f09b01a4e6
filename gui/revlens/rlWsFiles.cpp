/*
 * Runs the workspace program on files the user has picked, after listing them in a Motif dialog
 * for confirmation. One class serves both the delete and the move variant; a table of strings and
 * tests of kind tell them apart. The popup functions pass the file list's selection to show(),
 * which keeps it in paths_. ok() turns that list into a command, waits for it to end, and on
 * success clears the list, closes the dialog and reloads the base window's directory. After an
 * error the list and the dialog stay for another try.
 */
#include "rlWsFiles.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <libintl.h>
#include <memory>

#include "Caption.h"
#include "DwHelp.h"
#include "ScrolledLabel.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"
#include "rlBaseWin.h"
#include "rlDialogs.h"
#include "rlFileList.h"
#include "sccs_cmd.h"
#include "wsk_exec.h"
#include "wsk_startup.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

struct Names {
    const char *shell, *title, *box, *ok, *cancel, *help, *form, *label, *label_text, *text, *topic;
};
// Indexed by Kind, so the rows must keep the order of the enum: remove first, move second. Titles
// and label texts are stored untranslated and go through tr() when a dialog is built.
const Names names[] = {
    {"sccs_del_sh", "Versioning: Delete Confirmation", "sccs_del_dlg", "sccs_del_ok_btn", "sccs_del_cancel_btn",
     "sccs_del_help_btn", "sccs_del_f1", "sccs_del_label",
     "Do you want to delete the following listed files under SCCS control?", "sccs_del_scl_textwdgt",
     "DelConfirm"},
    {"sccs_mv_sh", "Versioning: Move Confirmation", "sccs_mv_dlg", "sccs_mv_ok_btn", "sccs_mv_cancel_btn",
     "sccs_mv_help_btn", "sccs_mv_fm1", "sccs_mv_label",
     "Move the following file(s) under version control\nto the directory in the destination field below.",
     "sccs_mv_textwdgt", "MoveConfirm"},
};

void help_cb(Widget w, XtPointer topic, XtPointer) { HelpOnTopic(w, static_cast<const char *>(topic), 0); }

// Adapts a member function to the Xt callback signature. The client data is the dialog object
// itself, so it must outlive its widgets.
template <void (RL_wsfiles_dialog::*action)()> void on(Widget, XtPointer self, XtPointer)
{
    (static_cast<RL_wsfiles_dialog *>(self)->*action)();
}

Widget attached_below(const char *name, WidgetClass cls, Widget parent, Widget above)
{
    // With no widget above, the top edge is attached to the form and the null XmNtopWidget plays
    // no part.
    return XtVaCreateManagedWidget(name, cls, parent, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM,
                                   XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                   XmATTACH_FORM, nullptr);
}
}  // namespace

RL_wsfiles_dialog::RL_wsfiles_dialog(Widget parent, Kind k) : kind(k)
{
    const Names &n = names[kind];
    shell = XtVaCreatePopupShell(n.shell, xmDialogShellWidgetClass, parent, XmNtitle, tr(n.title), nullptr);
    // The move dialog needs a form between shell and message box, to hold the footer as well; the
    // delete dialog puts its box straight into the shell. In both cases top ends up as the shell's
    // child, the widget that show() and unshow() manage.
    Widget parent_of_box = shell;
    if (kind == move) {
        top = XtVaCreateWidget("sccs_mv_fm", xmFormWidgetClass, shell, XmNautoUnmanage, False, nullptr);
        footer = XtVaCreateManagedWidget("dwdllabel", dwScrolledLabelWidgetClass, top, XmNbottomAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                         XmATTACH_FORM, nullptr);
        write_footer("        ");
        parent_of_box = top;
    }
    // The template type brings no buttons of its own, so the three added below are the whole row.
    // With XmNautoUnmanage off, pressing one does not close the dialog, which lets ok() report a
    // problem and leave it up.
    Widget box = XtVaCreateWidget(n.box, xmMessageBoxWidgetClass, parent_of_box, XmNdialogType, XmDIALOG_TEMPLATE,
                                  XmNautoUnmanage, False, nullptr);
    if (kind == move) {
        XtVaSetValues(box, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                      XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, footer, nullptr);
        XtManageChild(box);
    } else {
        top = box;
    }
    XtAddCallback(box, XmNhelpCallback, help_cb, const_cast<char *>(n.topic));
    ok_btn = rl_push_button(box, n.ok, "OK");
    Widget cancel = rl_push_button(box, n.cancel, "Cancel");
    Widget help = rl_push_button(box, n.help, "Help");
    XtAddCallback(ok_btn, XmNactivateCallback, on<&RL_wsfiles_dialog::ok>, this);
    XtAddCallback(cancel, XmNactivateCallback, on<&RL_wsfiles_dialog::unshow>, this);
    XtAddCallback(help, XmNactivateCallback, help_cb, const_cast<char *>(n.topic));

    Widget form = XtVaCreateManagedWidget(n.form, xmFormWidgetClass, box, nullptr);
    Widget label = attached_below(n.label, xmLabelWidgetClass, form, nullptr);
    rl_set_label(label, tr(n.label_text));
    XtVaSetValues(label, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    Arg args[10];
    int c = 0;
    XtSetArg(args[c], XmNeditMode, XmMULTI_LINE_EDIT), ++c;
    XtSetArg(args[c], XmNeditable, False), ++c;
    XtSetArg(args[c], XmNrows, 6), ++c;
    XtSetArg(args[c], XmNcolumns, 60), ++c;
    XtSetArg(args[c], XmNtopAttachment, XmATTACH_WIDGET), ++c;
    XtSetArg(args[c], XmNtopWidget, label), ++c;
    XtSetArg(args[c], XmNleftAttachment, XmATTACH_FORM), ++c;
    XtSetArg(args[c], XmNrightAttachment, XmATTACH_FORM), ++c;
    // In the move dialog the bottom edge stays free, because the destination caption hangs below
    // the text and takes the form's bottom edge instead.
    XtSetArg(args[c], XmNbottomAttachment, kind == move ? XmATTACH_NONE : XmATTACH_FORM), ++c;
    text = XmCreateScrolledText(form, const_cast<char *>(n.text), args, c);
    XtManageChild(text);
    if (kind == move) {
        // XmCreateScrolledText wraps the text in a scrolled window. That parent is the form's
        // child, so the caption has to be attached to it and not to the text widget.
        Widget caption = attached_below("sccs_mv_caption", dwCaptionWidgetClass, form, XtParent(text));
        XtVaSetValues(caption, XmNbottomAttachment, XmATTACH_FORM, nullptr);
        rl_set_label(XtVaCreateManagedWidget("sccs_dest_label", xmLabelWidgetClass, caption, nullptr),
                     tr("Destination directory:"));
        dest_text = XtVaCreateManagedWidget("sccs_mv_dest_textwdgt", xmTextFieldWidgetClass, caption,
                                            DwNstretchHorizontal, True, nullptr);
        XtAddCallback(dest_text, XmNactivateCallback, on<&RL_wsfiles_dialog::ok>, this);
    }
}

void RL_wsfiles_dialog::show(std::vector<std::string> paths)
{
    // Each call replaces the former list, which keeps paths_ and the displayed lines in step.
    // Managing the child of a dialog shell is what pops the dialog up.
    paths_ = std::move(paths);
    std::string lines;
    for (const auto &p : paths_)
        lines += p + "\n";
    XmTextSetString(text, const_cast<char *>(lines.c_str()));
    XtManageChild(top);
}

void RL_wsfiles_dialog::unshow() { XtUnmanageChild(top); }

void RL_wsfiles_dialog::busy(bool on)
{
    if (on)
        Wsk_mgui_util::set_busy_cursor(shell, get_basewin().top_shell);
    else
        Wsk_mgui_util::set_normal_cursor(shell);
}

void RL_wsfiles_dialog::write_footer(const char *text)
{
    if (footer)
        rl_set_label(footer, text);
}

void RL_wsfiles_dialog::ok()
{
    // An empty list, as when nothing was selected, ends here: nothing is run and the dialog stays
    // up.
    if (paths_.empty())
        return;
    std::string destination;
    if (kind == move) {
        // Motif returns an allocated copy, so it is freed once the string holds the text.
        char *typed = XmTextFieldGetString(dest_text);
        destination = typed ? typed : "";
        XtFree(typed);
        if (destination.empty()) {
            write_footer(tr("Enter path in the Destination field"));
            return;
        }
    }
    RL_basewin_obj &w = get_basewin();
    char program[1024];
    if (Wsk_errp err = wsk_find_executable("workspace", program)) {
        w.error_dialog->show_dialog(err->message(), XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    // Each path is given twice: raw as the argument, since no shell reads it, and escaped for the
    // line as shown. Moving /a/x and /a/y to /b gives the program, filemv, /a/x, /a/y and, last,
    // /b.
    std::vector<Cmd_word> words{Cmd_word(program), kind == move ? "filemv" : "filerm"};
    for (const auto &p : paths_)
        words.emplace_back(p, shell_escape(p));
    if (kind == move)
        words.emplace_back(destination, shell_escape(destination));
    Sccs_cmd c(std::move(words));
    // execute() blocks until the program ends, so both windows are marked busy beforehand and
    // released before any error dialog appears.
    w.busy(true);
    busy(true);
    c.execute();
    w.busy(false);
    busy(false);
    // Covers a failed program as well as the -2 of a child that could not be started. Returning
    // here skips the cleanup, so OK can run the same list again.
    if (c.ret_stat != 0) {
        w.error_dialog->show_dialog(c.errors.c_str(), XmDIALOG_PRIMARY_APPLICATION_MODAL);
        return;
    }
    if (kind == move)
        mv_cleanup(*this);
    else
        delete_cleanup(*this);
    unshow();
    load_dir_in_filelist(w.dir_text());
}

// Once the list is empty, a further ok() does nothing until show() fills it again.
void delete_cleanup(RL_wsfiles_dialog &d) { d.paths_.clear(); }

void mv_cleanup(RL_wsfiles_dialog &d)
{
    // The text in the destination field is left alone, so the next move starts out with the same
    // directory.
    delete_cleanup(d);
    d.write_footer("        ");
}

namespace {
RL_wsfiles_dialog &dialog_of(RL_wsfiles_dialog::Kind kind)
{
    // One slot for each Kind; the static storage keeps a dialog, and the references handed out to
    // it, valid until the program exits.
    static std::unique_ptr<RL_wsfiles_dialog> dialogs[2];
    auto &d = dialogs[kind];
    if (!d)
        d = std::make_unique<RL_wsfiles_dialog>(get_basewin().top_shell, kind);
    return *d;
}
}  // namespace

RL_wsfiles_dialog &get_sccs_del_popup() { return dialog_of(RL_wsfiles_dialog::remove); }
RL_wsfiles_dialog &get_sccs_mv_popup() { return dialog_of(RL_wsfiles_dialog::move); }

void RL_basewin_show_delete_popup() { get_sccs_del_popup().show(get_filelist().selected_paths()); }
void RL_basewin_show_move_popup() { get_sccs_mv_popup().show(get_filelist().selected_paths()); }
