// The secondary windows of snapmktool: the output window, the file dialog and the select
// dialog of a partial extraction.
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <libintl.h>

#include "DwHelp.h"
#include "HelpCascadeButton.h"
#include "ScrolledLabel.h"
#include "mgui_children.h"
#include "mgui_util.h"
#include "sn_command.h"
#include "sn_gui.h"

namespace {
const char *tr(const char *text) { return gettext(text); }
// main() passes the same text to the main window's help from a copy of its own; keep the two
// equal.
const char version[] = "Crewline 2.1 12/16/98";

// A close from the window manager only hides the dialog: XmUNMAP keeps its widgets alive, so
// pointers to them stay valid and it can be shown again.
Widget dialog_shell(Widget parent, const char *name, const char *title)
{
    return XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNtitle, title, XmNallowShellResize, True,
                                XmNdeleteResponse, XmUNMAP, nullptr);
}

output_shell_c &out() { return get_gui().get_output_shell_win(); }

void save_cb(Widget, XtPointer, XtPointer)
{
    Wsk_gui &g = get_gui();
    // The file dialog is shared with the snapshot fields, and file_ok_cb looks at save_target to
    // tell the uses apart. The value 1 must be set before the dialog opens, or the chosen name
    // would land in a snapshot field.
    g.save_target = 1;
    save_shell_c_dialog &d = g.get_save_shell_win();
    // Once the output has a file name, Save writes to it straight away; the dialog comes up only
    // for the first save.
    if (!d.writer.file_name().empty())
        d.writer.save_file();
    else
        d.cp_show_save_dialog(tr("Snapmarking: Save output"), d.writer.file_name());
}

void save_as_cb(Widget, XtPointer, XtPointer)
{
    Wsk_gui &g = get_gui();
    g.save_target = 1;
    save_shell_c_dialog &d = g.get_save_shell_win();
    // Save As asks each time and offers the present name as the starting point.
    d.cp_show_save_dialog(tr("Snapmarking: Save output"), d.writer.file_name());
}

void clear_cb(Widget, XtPointer, XtPointer)
{
    Widget text = out().out_text;
    Wsk_mgui_util::set_busy_cursor(out().shell, out().shell);
    // The range ends at the insertion position. set_output_text() leaves that just after the text
    // it added, so when 40 characters have gone into an empty window, positions 0 to 40 are
    // removed.
    XmTextReplace(text, 0, XmTextGetInsertionPosition(text), const_cast<char *>(""));
    XmTextSetInsertionPosition(text, 0);
    // The reader writes into the same text widget, so it has to be told that the text is gone.
    // Before the first command there is no reader.
    if (out().reader)
        out().reader->textCleared();
    Wsk_mgui_util::set_normal_cursor(out().shell);
}

void abort_cb(Widget, XtPointer, XtPointer)
{
    // The window can be open before any command has run, and then Stop has no reader to act on.
    if (out().reader)
        out().reader->killChild();
}

// Only the form is unmanaged, which takes the dialog off the screen. The reader and the text stay,
// so a running command goes on and its output is there at the next showing.
void close_cb(Widget, XtPointer, XtPointer) { XtUnmanageChild(out().out_form); }

void help_cascade(Widget bar, const char *name, Widget &cascade)
{
    cascade = XtVaCreateManagedWidget(name, dwHelpCascadeButtonWidgetClass, bar, nullptr);
    sn_set_label(cascade, tr("Help"));
    XtAddCallback(cascade, "spare1Callback", showVideoOverviewProc, nullptr);
    XtVaSetValues(bar, XmNmenuHelpWidget, cascade, nullptr);
}

// The file dialog's OK: the name becomes the output's file and is written, or goes into a
// snapshot field. The two names are kept apart: Save never writes over a snapshot file.
void file_ok_cb(Widget, XtPointer, XtPointer)
{
    Wsk_gui &g = get_gui();
    save_shell_c_dialog &d = g.get_save_shell_win();
    const std::string name = sn_text_of(XmFileSelectionBoxGetChild(d.save_file_chooser, XmDIALOG_TEXT));
    if (g.save_target == 1) {
        d.writer.set_file_name(name.c_str());
        d.writer.save_file();
    } else {
        d.snapshot_name = name;
        // Here 1 means the field of the Creation form, and any other value the one of the
        // Extraction form.
        Widget field = g.snapshot_target == 1 ? g.main.chkpt_text : g.main.chkpt_text_2;
        XmTextFieldSetString(field, const_cast<char *>(name.c_str()));
    }
    g.cp_hide_save_dialog();
}

void file_cancel_cb(Widget, XtPointer, XtPointer) { get_gui().cp_hide_save_dialog(); }
void file_help_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "FileChooser", 0); }
}  // namespace

output_shell_c::output_shell_c(Widget parent)
{
    shell = dialog_shell(parent, "output_shell", tr("Snapmarking: Output"));
    // Created unmanaged: managing the child of a dialog shell pops the dialog up, and that is left
    // to cp_show_output_dialog().
    out_form = XtVaCreateWidget("out_form", xmFormWidgetClass, shell, nullptr);
    Widget bar = XmCreateMenuBar(out_form, const_cast<char *>("output_mb"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    Widget file_pd, edit_pd;
    sn_cascade(bar, "file_cas", "file_pd", tr("File"), file_pd);
    sn_push_button(file_pd, "save_btn", tr("Save"), save_cb);
    sn_push_button(file_pd, "save_as_btn", tr("Save As..."), save_as_cb);
    sn_cascade(bar, "edit_cas", "edit_pd", tr("Edit"), edit_pd);
    sn_push_button(edit_pd, "clear_btn", tr("Clear"), clear_cb);
    help_cascade(bar, "outputDwHelp", outputDwHelp);

    out_footer = XtVaCreateManagedWidget("out_footer", dwScrolledLabelWidgetClass, out_form, XmNbottomAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                         XmATTACH_FORM, nullptr);
    set_status_label(out_footer, "  ");
    // A template message box brings no buttons of its own; ot_form becomes its work area and the
    // push buttons added below, Stop and Close, form its button row. With XmNautoUnmanage off,
    // pressing a button does not take the box away by itself.
    out_dlg = XtVaCreateManagedWidget("out_dlg", xmMessageBoxWidgetClass, out_form, XmNdialogType,
                                      XmDIALOG_TEMPLATE, XmNautoUnmanage, False, XmNtopAttachment, XmATTACH_WIDGET,
                                      XmNtopWidget, bar, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                      out_footer, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                      XmATTACH_FORM, nullptr);
    Widget ot_form = XtVaCreateManagedWidget("ot_form", xmFormWidgetClass, out_dlg, nullptr);
    // The text is read-only for the user, but set_output_text() can still insert into it.
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNeditable), False},
                  {const_cast<char *>(XmNcolumns), 52},
                  {const_cast<char *>(XmNwidth), 484},
                  {const_cast<char *>(XmNheight), 321}};
    out_text = XmCreateScrolledText(ot_form, const_cast<char *>("out_text"), args, XtNumber(args));
    XtVaSetValues(XtParent(out_text), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(out_text);
    abort_btn = sn_push_button(out_dlg, "abort_btn", tr("Stop"), abort_cb);
    close_btn = sn_push_button(out_dlg, "close_btn", tr("Close"), close_cb);
}

void output_shell_c::cp_show_output_dialog()
{
    XtVaSetValues(outputDwHelp, "splashVersionLabel", version, "appVersion", version, nullptr);
    XtManageChild(out_form);
    XtPopup(shell, XtGrabNone);
}

void output_shell_c::set_status_label(Widget label, const char *text) { sn_set_label(label, text); }

// Follows the managed state that cp_show_output_dialog() and close_cb switch, so a dialog that is
// merely covered by other windows still counts as shown.
bool output_shell_c::shown() const { return XtIsManaged(out_form); }

void output_shell_c::set_output_text(const std::string &text)
{
    // Text goes in at the insertion position, which then moves behind it, so successive calls
    // append. With the position at 100, a plain text of 12 characters leaves it at 112, and the
    // view scrolls there.
    XmTextPosition at = XmTextGetInsertionPosition(out_text);
    XmTextInsert(out_text, at, const_cast<char *>(text.c_str()));
    at += static_cast<XmTextPosition>(text.size());
    XmTextShowPosition(out_text, at);
    XmTextSetInsertionPosition(out_text, at);
}

void output_shell_c::run(const Sn_command &command, int operation)
{
    Wsk_gui &g = get_gui();
    // The new reader replaces the one of the previous command, which is destroyed by the
    // assignment. So there is one reader at a time, and Stop and Clear act on the latest command.
    reader = std::make_unique<SntPipeReader>(command.argv, command.shown, out_text, g.app, operation, g);
    // The command line is put in before the child starts, so it stands above the output that it
    // produces.
    set_output_text(command.shown);
    reader->exec();
    cp_show_output_dialog();
}

save_shell_c_dialog::save_shell_c_dialog(Widget parent, Widget busy, Widget output) : writer(parent, busy, output)
{
    shell = dialog_shell(parent, "save_shell", tr("Snapmarking: Save Output"));
    save_file_chooser = XmCreateFileSelectionBox(shell, const_cast<char *>("save_file_chooser"), nullptr, 0);
    XtAddCallback(save_file_chooser, XmNokCallback, file_ok_cb, nullptr);
    XtAddCallback(save_file_chooser, XmNcancelCallback, file_cancel_cb, nullptr);
    XtAddCallback(save_file_chooser, XmNhelpCallback, file_help_cb, nullptr);
}

void save_shell_c_dialog::cp_show_save_dialog(const char *title, const std::string &offered)
{
    // The title is set at each showing because the dialog is shared and keeps the title of its
    // last use.
    XtVaSetValues(shell, XmNtitle, title, nullptr);
    XtManageChild(save_file_chooser);
    // The directory as it is now, no file picked: the box would offer the first one.
    XmFileSelectionDoSearch(save_file_chooser, nullptr);
    XmListDeselectAllItems(XmFileSelectionBoxGetChild(save_file_chooser, XmDIALOG_LIST));
    Widget selection = XmFileSelectionBoxGetChild(save_file_chooser, XmDIALOG_TEXT);
    if (offered.empty()) {
        XmString directory = nullptr;
        XtVaGetValues(save_file_chooser, XmNdirectory, &directory, nullptr);
        // XtVaGetValues hands out a copy of the directory string, which is why it is freed after
        // the conversion.
        const std::string shown = directory ? gui_xmstring_text(directory) : std::string();
        XmStringFree(directory);
        XmTextSetString(selection, const_cast<char *>(shown.c_str()));
    } else {
        XmTextSetString(selection, const_cast<char *>(offered.c_str()));
    }
    // With the cursor at the end, the user can type a file name directly after the directory.
    XmTextSetInsertionPosition(selection, XmTextGetLastPosition(selection));
    XtPopup(shell, XtGrabNone);
}


namespace {
void select_all_items(Widget, XtPointer, XtPointer)
{
    select_shell_c &s = *get_gui().select;
    Wsk_mgui_util::set_busy_cursor(s.shell, s.shell);
    // The busy cursor covers the time a long list needs; the buttons are then brought into line
    // with the new selection.
    sn_select_all_items(s.scr_ext_list);
    s.update_buttons();
    Wsk_mgui_util::set_normal_cursor(s.shell);
}

void deselect_all_items(Widget, XtPointer, XtPointer)
{
    select_shell_c &s = *get_gui().select;
    XmListDeselectAllItems(s.scr_ext_list);
    // XmListDeselectAllItems changes the selection without running the list's selection callback,
    // so the buttons have to be updated by hand.
    s.update_buttons();
}

void selection_changed(Widget, XtPointer, XtPointer) { get_gui().select->update_buttons(); }

// Ends the select dialog: the dialog goes, the cursor comes back and the snapshot is closed.
void end_select()
{
    Wsk_gui &g = get_gui();
    // Destroys the dialog, so references to it are dead from here on. The listed snapshot is
    // closed before its object is released; it may also be absent.
    g.select.reset();
    Wsk_mgui_util::set_normal_cursor(g.main.shell);
    if (g.listed)
        g.listed->close();
    g.listed.reset();
}

void cancel_select(Widget, XtPointer, XtPointer) { end_select(); }

// The chosen names of SELECT go into a new list file, passed with -f to the extraction, which
// runs in OUTPUT; the select dialog ends unless the list file fails.
Wsk_errp extract_list(select_shell_c &select, output_shell_c &output)
{
    Wsk_gui &g = get_gui();
    std::vector<std::string> names;
    int positions_count = 0;
    int *positions = nullptr;
    std::vector<int> order;
    // Returns False when nothing is selected, and then there is no array to free. Otherwise the
    // array belongs to the caller and goes back through XtFree.
    if (XmListGetSelectedPos(select.scr_ext_list, &positions, &positions_count)) {
        order.assign(positions, positions + positions_count);
        XtFree(reinterpret_cast<char *>(positions));
    }
    XmStringTable all = nullptr;
    // This is the list's own table, not a copy: it must not be freed, and it must be read before
    // end_select() destroys the list.
    XtVaGetValues(select.scr_ext_list, XmNitems, &all, nullptr);
    std::sort(order.begin(), order.end());
    // List positions count from 1 and the table from 0. Selected positions 5 and 2 are sorted to 2
    // and 5 and read as all[1] and all[4], so the names keep the order of the list.
    for (int p : order)
        names.push_back(gui_xmstring_text(all[p - 1]));
    // The list file of an earlier extraction is removed while its name is still known, since the
    // next call puts a new name in its place.
    g.remove_list_file();
    if (Wsk_errp err = sn_write_list_file(names, g.main.list_file))
        return err;
    // Works on a copy, so the pending command itself does not pick up the -f option.
    Sn_command command = *g.pending;
    command.argv.insert(command.argv.end(), {"-f", g.main.list_file});
    // The option goes in front of the last two characters of the shown line: in a text of 30
    // characters it is inserted at 28. The text must therefore have at least two characters, as
    // the unsigned subtraction would otherwise wrap.
    command.shown.insert(command.shown.size() - 2, "-f " + g.main.list_file);
    // SELECT refers to the dialog destroyed here and must not be used after this call. The names
    // are already in the list file by now.
    end_select();
    output.run(command, SNT_EXTRACT);
    return nullptr;
}

void extract_selected(Widget, XtPointer, XtPointer)
{
    Wsk_gui &g = get_gui();
    if (Wsk_errp err = extract_list(*g.select, g.get_output_shell_win())) {
        // Reached only on failure, when extract_list() has left the dialog open; on success it has
        // already ended it. Either way the dialog is ended once, and the error is shown after it
        // has gone.
        end_select();
        g.showError(err->message());
    }
}
}  // namespace

select_shell_c::select_shell_c(Widget parent)
{
    shell = dialog_shell(parent, "select_shell", tr("Extract: file chooser"));
    // Left unmanaged until the list and the buttons are in place, so the dialog is laid out and
    // popped up complete.
    select_box = XtVaCreateWidget("select_box", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE,
                                  XmNautoUnmanage, False, nullptr);
    XtAddCallback(select_box, XmNcancelCallback, cancel_select, nullptr);
    Arg args[] = {{const_cast<char *>(XmNselectionPolicy), XmEXTENDED_SELECT},
                  {const_cast<char *>(XmNvisibleItemCount), 15},
                  {const_cast<char *>(XmNwidth), 360}};
    // The list starts empty and the buttons get no sensitivity here, so code that fills the list
    // has to call update_buttons() afterwards.
    scr_ext_list = XmCreateScrolledList(select_box, const_cast<char *>("scr_ext_list"), args, XtNumber(args));
    XtAddCallback(scr_ext_list, XmNextendedSelectionCallback, selection_changed, nullptr);
    XtManageChild(scr_ext_list);
    extract_btn = sn_push_button(select_box, "extract", tr("extract"), extract_selected);
    select_all_btn = sn_push_button(select_box, "select_all", tr("select all"), select_all_items);
    deselect_all_btn = sn_push_button(select_box, "deselect_all", tr("deselect all"), deselect_all_items);
    cancel_btn = sn_push_button(select_box, "cancel", tr("cancel"), cancel_select);
    XtManageChild(select_box);
    XtPopup(shell, XtGrabNone);
}

// Destroying the shell takes all its children with it. Xt puts off the final destruction until the
// current event has been handled, so the dialog can be ended from a callback of one of its own
// buttons.
select_shell_c::~select_shell_c() { XtDestroyWidget(shell); }

void select_shell_c::update_buttons()
{
    int count = 0, selected = 0;
    XtVaGetValues(scr_ext_list, XmNitemCount, &count, XmNselectedItemCount, &selected, nullptr);
    // With 3 of 10 items selected both buttons are active; with all 10 only "deselect all" is. An
    // empty list greys both, since neither 0 < 0 nor 0 > 0 holds.
    XtSetSensitive(select_all_btn, selected < count);
    XtSetSensitive(deselect_all_btn, selected > 0);
}
