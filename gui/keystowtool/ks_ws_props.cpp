/*
 * Shows one workspace's access control, locks and notification metadata in three stacked layers,
 * and lets the user edit and save it. Motif callbacks find the window through the GUI object and
 * pass the work to the controller, which owns the workspace and a sheet for each category; a sheet
 * reads and writes its file, and the lists display its rows. Opening from the canvas selection
 * makes a fresh controller, change_wsdir() validates the name and change_category() loads the
 * sheet. Edits and lock marks gather in the sheets until Apply. Closing destroys the controller,
 * so callbacks must cope with having none.
 */
#include "ks_ws_props.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "Caption.h"
#include "DwHelp.h"
#include "ks_dotdot.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "mgui_dialogs.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "wsk_path.h"

namespace {

// Dereferences the pointer that main_ws_btn_callback() fills, so it may be called only once that
// has created the window. The callbacks here meet this because they hang on the window's own
// widgets.
ws_props_shell_c &window() { return *get_gui()->ws_props(); }

// Kept as the untranslated message key; callers pass it through gettext() when they show it.
const char *const please_specify = "Please specify a workspace in the Workspace textfield";

void say(const char *text) { window().print_footer(text); }

// Null before the first opening and again after close(), so callers test the result before using
// it.
Wsk_gui_wsp *controller() { return window().controller.get(); }

// Runs when Return is pressed in the text field. The result of change_wsdir() can be dropped
// because it reports its own failures to the user.
void ws_field_cb(Widget, XtPointer, XtPointer)
{
    if (!controller()) {
        say(gettext(please_specify));
        return;
    }
    controller()->change_wsdir();
}

void dotdot_cb(Widget, XtPointer, XtPointer)
{
    ws_props_shell_c &w = window();
    Wsk_mgui_util::set_busy_cursor(w.ws_props_shell, w.ws_props_shell);
    showDotDotChooser(w.ws_props_dialog, w.ws_dotdot, w.ws_props_ws, dotdot_chooser::workspace_mode);
    Wsk_mgui_util::set_normal_cursor(w.ws_props_shell);
}

// The category travels as a small integer inside the client data pointer, put there by create().
// The same number indexes forms and category_buttons, so 1 means the locks layer in all of them.
void category_cb(Widget, XtPointer chosen, XtPointer)
{
    const int category = static_cast<int>(reinterpret_cast<intptr_t>(chosen));
    if (Wsk_gui_wsp *c = controller())
        c->change_category(category);
    // Repeats what change_category() does, so that the layer also switches when there is no
    // controller.
    window().front_layer(category);
}

// False makes the window take the name from the text field instead of the canvas selection.
void load_cb(Widget, XtPointer, XtPointer) { window().wsdir_button_notify(false); }

void apply_cb(Widget, XtPointer, XtPointer)
{
    window().clear_footer();
    if (Wsk_gui_wsp *c = controller())
        c->apply();
    else
        say(gettext(please_specify));
}

// Apply has to come first: close() destroys the controller and the sheets that hold the edits.
void ok_cb(Widget w, XtPointer, XtPointer)
{
    apply_cb(w, nullptr, nullptr);
    window().close();
}

void cancel_cb(Widget, XtPointer, XtPointer) { window().close(); }

void reset_cb(Widget, XtPointer, XtPointer)
{
    window().clear_footer();
    if (Wsk_gui_wsp *c = controller(); c && c->loaded())
        c->reset();
    else
        say(gettext(please_specify));
}

void delete_lock_cb(Widget, XtPointer, XtPointer)
{
    if (Wsk_gui_wsp *c = controller(); c && c->loaded())
        c->delete_lock();
    else
        say(gettext(please_specify));
}

void edit_access_cb(Widget, XtPointer, XtPointer)
{
    if (Wsk_gui_wsp *c = controller())
        c->edit_access();
    else
        say(gettext(please_specify));
}

// The flag is a template parameter, so both variants fit the Xt callback signature without client
// data: true opens an empty entry, false the selected one.
template <bool Create> void edit_notify_cb(Widget, XtPointer, XtPointer)
{
    window().clear_footer();
    if (Wsk_gui_wsp *c = controller())
        c->edit_notify(Create);
    else
        say(gettext(please_specify));
}

void delete_notify_cb(Widget, XtPointer, XtPointer)
{
    window().clear_footer();
    if (Wsk_gui_wsp *c = controller(); c && c->loaded())
        c->delete_notify();
    else
        say(gettext(please_specify));
}

void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("kswrkspdia"), 0); }

// Makes a single-selection list that fills the width of FORM below ABOVE. XmCreateScrolledList
// returns the list itself, whose parent is the scrolled window.
Widget scrolled_list(const char *name, Widget form, Widget above, int rows)
{
    // The font must stay last: without an application font the count passed below is 2 instead of
    // 3, which leaves out just that argument.
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), rows},
                  {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT},
                  {const_cast<char *>(XmNfontList), reinterpret_cast<XtArgVal>(gui_app_fonts()[0])}};
    Widget list = XmCreateScrolledList(form, const_cast<char *>(name), args, gui_app_fonts()[0] ? 3 : 2);
    // The attachments go on the scrolled window, because that is the child of the form; the list
    // is one level deeper.
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(list);
    return list;
}

// A heading label at the top of FORM.
Widget heading(const char *name, Widget form, const char *text)
{
    Widget w = ks_labelled(name, xmLabelWidgetClass, form, text);
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    return w;
}

// A row of buttons below the list LIST.
Widget button_row(Widget form, Widget list)
{
    // Attached to the list's parent, since a form can attach a child only to one of its siblings
    // and the list is not one.
    return XtVaCreateManagedWidget("buttons", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                   XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, XtParent(list),
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
}

}  // namespace

// --- the controller ---

void Wsk_gui_wsp::init(int category)
{
    // The category is remembered before any workspace is loaded; the first successful
    // change_wsdir() then loads that layer.
    category_ = category;
    initialised_ = true;
}

// Accepts any name that is not empty. For an empty one, a controller that went through init() asks
// for a workspace in the footer, while one that did not puts the last accepted name back in the
// field.
bool Wsk_gui_wsp::check_wsname(const std::string &name)
{
    if (!name.empty())
        return true;
    if (initialised_)
        window_->print_footer(gettext(please_specify));
    else
        ks_set_field(window_->ws_props_ws, name_);
    return false;
}

// Loads the workspace named in the text field. The new object is built on the side, and name_ and
// ws_ change only after all checks have passed, so after a failure reset() can still return to the
// previous workspace.
bool Wsk_gui_wsp::change_wsdir()
{
    const std::string text = Wsk_gui_util::fully_qualified(ks_field_text(window_->ws_props_ws));
    // Shows the user the full path that is really used. An empty result is left to check_wsname().
    if (!text.empty())
        ks_set_field(window_->ws_props_ws, text);
    if (!check_wsname(text))
        return false;
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(text.c_str(), &err);
    if (err) {
        window_->issue_errdialog(err->message());
        return false;
    }
    if (!is_workspace(text)) {
        window_->issue_errdialog(ks_printf(gettext("Workspace: %s does not exist"), text.c_str()).c_str());
        clear_scroll_lists();
        return false;
    }
    // From here on the change is final. ws_ must be replaced before change_category(), which
    // builds the new sheet from it.
    name_ = text;
    ws_ = std::move(ws);
    change_category(category_);
    return true;
}

// A null sheet empties the list. List rows and sheet rows must keep the same order, because the
// edit and delete methods pass a list row straight to the sheet or its dialog.
void Wsk_gui_wsp::show_rows(Widget list, const Wsk_gui_metadata *sheet)
{
    ks_list_set_items(list, sheet ? sheet->rows() : std::vector<std::string>{});
}

// Brings a layer to the front and, if a workspace is loaded, makes that category's sheet anew and
// reads its file. Reset and Load rely on this to show what is on disk. Without a workspace only
// the layer changes.
void Wsk_gui_wsp::change_category(int category)
{
    category_ = category;
    window_->front_layer(category);
    if (!ws_)
        return;
    Wsk_errp err;
    switch (category) {
    case access:
        access_ = Ks_access_sheet::make(ws_.get(), &err);
        if (access_)
            access_->get_file();
        show_rows(window_->ws_props_list1, access_.get());
        // Editing is offered only when there is a sheet and its file can be written.
        XtSetSensitive(window_->ws_props_edit_btn1, access_ && ks_md_writable(access_->path()) ? True : False);
        // The assignment above replaced the sheet an existing dialog was attached to, so the
        // dialog must be pointed at the new one. The test comes first because acc_dialog() would
        // otherwise create the dialog just for this.
        if (window_->has_acc_dialog())
            window_->acc_dialog().attach(access_.get(), name_);
        break;
    case locks:
        locks_ = Ks_locks_sheet::make(ws_.get(), &err);
        if (locks_)
            locks_->get_file();
        show_rows(window_->ws_props_list2, locks_.get());
        break;
    default: {
        notify_ = Ks_notify_sheet::make(ws_.get(), &err);
        if (notify_)
            notify_->get_file();
        show_rows(window_->ws_props_list3, notify_.get());
        const Boolean writable = notify_ && ks_md_writable(notify_->path()) ? True : False;
        // Creating is disabled along with editing and deleting, as all three end in writing the
        // same file.
        for (Widget w : {window_->ws_props_entry_btn, window_->ws_props_create_btn, window_->ws_props_delete_btn2})
            XtSetSensitive(w, writable);
        if (window_->has_not_dialog())
            window_->not_dialog().attach(notify_.get(), name_);
    }
    }
}

// Empties the widgets only; the sheets keep their contents, and the next show_rows() fills a list
// again.
void Wsk_gui_wsp::clear_scroll_lists()
{
    for (Widget list : {window_->ws_props_list1, window_->ws_props_list2, window_->ws_props_list3})
        XmListDeleteAllItems(list);
    if (window_->has_not_dialog())
        window_->not_dialog().delete_all();  // the entry dialog's file list
}

// Told to the user when set_defaults() finds that the file is no longer the one that was read.
// Saving would have overwritten someone else's change, so the user has to reset and edit again.
void Wsk_gui_wsp::changed_meanwhile(const Wsk_gui_metadata &sheet)
{
    window_->print_footer(
        ks_printf(gettext("%s changed since it was read; nothing saved (Reset reads it again)"), sheet.path().c_str())
            .c_str());
}

// Saves the sheet of the category in front; the other categories are not written. An error is
// tested before the changed flag, and success is reported only when neither is set.
void Wsk_gui_wsp::apply()
{
    // The notification layer may be applied with just a name typed in: the workspace is loaded
    // from the field first. The other layers need one that is already loaded.
    if (category_ == notify && !ws_ && !change_wsdir()) {
        window_->print_footer(gettext(please_specify));
        return;
    }
    if (!ws_) {
        window_->print_footer(gettext(please_specify));
        return;
    }
    bool changed = false;
    switch (category_) {
    case access:
        if (!access_)
            return;
        if (Wsk_errp err = access_->set_defaults(&changed)) {
            window_->issue_errdialog(err->message());
            window_->print_footer(
                ks_printf(gettext("Writing of access entries failed in %s"), access_->path().c_str()).c_str());
        } else if (changed) {
            changed_meanwhile(*access_);
        } else {
            window_->print_footer(ks_printf(gettext("Access entries saved to %s"), access_->path().c_str()).c_str());
        }
        break;
    case locks:
        apply_locks();
        break;
    default:
        if (!notify_)
            return;
        if (Wsk_errp err = notify_->set_defaults(&changed))
            window_->print_footer(
                ks_printf(gettext("Writing of notification entries to %s failed"), notify_->path().c_str()).c_str());
        else if (changed)
            changed_meanwhile(*notify_);
        else
            window_->print_footer(
                ks_printf(gettext("Notification entries saved to %s"), notify_->path().c_str()).c_str());
    }
}

// Removes the locks that delete_lock() marked, after a confirmation. With nothing marked, or when
// the user cancels, it returns without a message and the marks stay. Locks whose command still
// runs on this host are left alone and counted: if one of three marked locks is such a case, the
// footer says "1 lock not removed".
void Wsk_gui_wsp::apply_locks()
{
    const int marked = locks_ ? locks_->marked_count() : 0;
    if (marked == 0 || !window_->confirm_lock_removal())
        return;
    int running = 0;
    if (locks_->really_delete(&running))
        window_->print_footer(ks_printf(gettext("Delete of %d lock%s failed in %s"), marked,
                                        marked == 1 ? "" : gettext("s"), locks_->path().c_str())
                                  .c_str());
    else if (running)
        window_->print_footer(
            ks_printf(gettext("%d lock%s not removed: the command still runs on this host"), running,
                      running == 1 ? "" : gettext("s"))
                .c_str());
}

// Typed text that was never loaded is replaced by the last accepted name, then the current
// category is read again.
void Wsk_gui_wsp::reset()
{
    ks_set_field(window_->ws_props_ws, name_);
    change_category(category_);
}

void Wsk_gui_wsp::edit_access()
{
    if (!ws_ || !access_) {
        window_->print_footer(gettext(please_specify));
        return;
    }
    // Rows count from 0 here; a negative value means that nothing is selected.
    const int row = ks_list_first_selected(window_->ws_props_list1);
    if (row < 0) {
        window_->print_footer(gettext("No item is selected - please select an access control entry."));
        return;
    }
    // The file is checked again before the dialog opens. If it had to be reread, the selected row
    // number may now belong to another entry, so the edit stops and the user selects again.
    bool reread = false;
    if (Wsk_errp err = access_->get_file(&reread)) {
        window_->issue_errdialog(err->message());
        return;
    }
    if (reread) {
        // The rows no longer match what was selected: show the file as it is now.
        show_rows(window_->ws_props_list1, access_.get());
        window_->print_footer(gettext("The access_control file changed meanwhile; it was read again"));
        return;
    }
    props_acc_shell_c &d = window_->acc_dialog();
    d.attach(access_.get(), name_);
    d.open(row);
}

// Opens the entry dialog on the selected row, or on a new entry when CREATE is set. Both check
// first whether the file has changed on disk.
void Wsk_gui_wsp::edit_notify(bool create)
{
    if (!ws_ || !notify_) {
        window_->print_footer(gettext(please_specify));
        return;
    }
    // Row -1 tells the dialog that there is no existing entry to edit.
    const int row = create ? -1 : ks_list_first_selected(window_->ws_props_list3);
    if (!create && row < 0) {
        window_->print_footer(gettext("No item is selected - please select a notification entry."));
        return;
    }
    bool reread = false;
    if (Wsk_errp err = notify_->get_file(&reread)) {
        window_->print_footer(err->message());
        return;
    }
    if (reread && !create) {
        show_rows(window_->ws_props_list3, notify_.get());
        window_->print_footer(gettext("The notification file changed meanwhile; it was read again"));
        return;
    }
    // A new entry does not depend on a selected row, so creating goes on after a reread; only the
    // list is refreshed.
    if (reread)
        show_rows(window_->ws_props_list3, notify_.get());
    props_not_shell_c &d = window_->not_dialog();
    d.attach(notify_.get(), name_);
    d.open(row);
}

// Marks the lock in the sheet and takes its row out of the list. The lock itself stays until
// Apply, where apply_locks() asks for confirmation.
void Wsk_gui_wsp::delete_lock()
{
    const int row = ks_list_first_selected(window_->ws_props_list2);
    if (row < 0 || !locks_) {
        window_->print_footer(gettext("No items are selected to delete"));
        return;
    }
    locks_->mark_deleted(row);
    // Motif counts list positions from 1, so row 0 becomes position 1. Passing 0 would delete the
    // last item instead.
    XmListDeletePos(window_->ws_props_list2, row + 1);
}

void Wsk_gui_wsp::delete_notify()
{
    const int row = ks_list_first_selected(window_->ws_props_list3);
    if (row < 0 || !notify_) {
        window_->print_footer(gettext("No items are selected to delete"));
        return;
    }
    // As when editing, a reread makes the selected row number unreliable, and deleting by it could
    // remove the wrong entry.
    bool reread = false;
    notify_->get_file(&reread);
    if (reread) {
        // The rows no longer match what was selected: show the file as it is now.
        show_rows(window_->ws_props_list3, notify_.get());
        window_->print_footer(gettext("The notification file changed meanwhile; it was read again, nothing deleted"));
        return;
    }
    notify_->delete_notify(row);
    show_rows(window_->ws_props_list3, notify_.get());
    // Lets an existing entry dialog follow the sheet after the deletion.
    if (window_->has_not_dialog())
        window_->not_dialog().attach(notify_.get(), name_);
}

// --- the window ---

void ws_props_shell_c::create(Widget parent, const char *name)
{
    const XtCallbackProc callbacks[5] = {ok_cb, apply_cb, reset_cb, cancel_cb, help_btn_cb};
    const Ks_dialog_frame frame = ks_dialog_frame(
        parent, {name, "ws_props_form", "ws_props_footer", "ws_props_dialog", "ws_props_form1", "ws_props_"},
        "Forgebay Configuring: Workspace Properties", "    ", callbacks);
    ws_props_shell = frame.shell;
    ws_props_form = frame.form;
    ws_props_footer = frame.footer;
    ws_props_dialog = frame.box;
    Widget form1 = frame.work;
    Widget widget1 = XtVaCreateManagedWidget("widget1", dwCaptionWidgetClass, form1, XmNtopAttachment,
                                             XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    ks_labelled("ws_props_label1", xmLabelWidgetClass, widget1, "Workspace:");
    Widget form = XtVaCreateManagedWidget("form1", xmFormWidgetClass, widget1, nullptr);
    ws_props_ws = XtVaCreateManagedWidget("ws_props_ws", xmTextFieldWidgetClass, form, XmNcolumns, 40,
                                          XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(ws_props_ws, XmNactivateCallback, ws_field_cb, nullptr);
    ws_dotdot = ks_button("ws_dotdot", form, ". . .", dotdot_cb);
    XtVaSetValues(ws_dotdot, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, ws_props_ws, XmNtopAttachment,
                  XmATTACH_FORM, nullptr);

    Widget menu = XmCreatePulldownMenu(form1, const_cast<char *>("ws_props_menu1"), nullptr, 0);
    // The order here, in the labels and in form_names must match the values of access, locks and
    // notify in Wsk_gui_wsp, since these serve as indexes into the arrays filled below.
    const char *const names[] = {"ws_props_acc_btn", "ws_props_lock_btn", "ws_props_not_btn"};
    const char *const labels[] = {"Access Control", "Locks", "Notification"};
    for (int i = 0; i < 3; ++i) {
        category_buttons[i] = ks_button(names[i], menu, labels[i], category_cb, reinterpret_cast<XtPointer>(intptr_t{i}));
    }
    ws_props_opt = ks_option_menu(form1, "ws_props_opt", menu, "Category:",
                                  {{const_cast<char *>(XmNtopAttachment), XmATTACH_WIDGET},
                                   {const_cast<char *>(XmNtopWidget), reinterpret_cast<XtArgVal>(widget1)},
                                   {const_cast<char *>(XmNleftAttachment), XmATTACH_FORM}});
    Widget sep = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, form1, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, ws_props_opt, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    const char *const form_names[] = {"ws_props_acc_form", "ws_props_locks_form", "ws_props_not_form"};
    // All three forms get the same attachments and so lie on top of each other; front_layer()
    // decides which one is visible.
    for (int i = 0; i < 3; ++i)
        forms[i] = XtVaCreateManagedWidget(form_names[i], xmFormWidgetClass, form1, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, sep, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);

    Widget f = forms[Wsk_gui_wsp::access];
    ws_props_list1 = scrolled_list(
        "ws_props_list1", f, heading("ws_porps_label3", f, "Operation                                     Permissions"),
        16);
    Widget row = button_row(f, ws_props_list1);
    Widget load1 = ks_button("ws_props_load_btn1", row, "Load", load_cb);
    ws_props_edit_btn1 = ks_button("ws_props_edit_btn1", row, "Edit...", edit_access_cb);
    Wsk_mgui_util::set_btn_size_to_max(2, load1, ws_props_edit_btn1);
    // A double click on a row does the same as the Edit... button.
    XtAddCallback(ws_props_list1, XmNdefaultActionCallback, edit_access_cb, nullptr);
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, row, nullptr);
    Widget rowcol1 = XtVaCreateManagedWidget("rowcol1", xmRowColumnWidgetClass, frame1, nullptr);
    ks_labelled("ws_props_label6", xmLabelWidgetClass, rowcol1, "@ = Netgroup");
    ks_labelled("ws_props_label4", xmLabelWidgetClass, rowcol1, "- = Access Denied ");

    f = forms[Wsk_gui_wsp::locks];
    ws_props_list2 = scrolled_list(
        "ws_props_list2", f,
        heading("ws_props_label5", f, "Type     Operation                      Process ID   Host                    User"),
        17);
    row = button_row(f, ws_props_list2);
    Wsk_mgui_util::set_btn_size_to_max(2, ks_button("ws_props_load_btn2", row, "Load", load_cb),
                                       ks_button("ws_props_delete_btn", row, "Delete", delete_lock_cb));

    f = forms[Wsk_gui_wsp::notify];
    ws_props_list3 = scrolled_list(
        "ws_props_list3", f, heading("ws_props_label7", f, "Mail Address                                Events"),
        17);
    row = button_row(f, ws_props_list3);
    // The row column places its children in the order of creation, so these calls also set the
    // order of the buttons.
    Widget load3 = ks_button("ws_props_load_btn3", row, "Load", load_cb);
    ws_props_entry_btn = ks_button("ws_props_entry_btn", row, "Edit Entry...", edit_notify_cb<false>);
    ws_props_create_btn = ks_button("ws_props_create_btn", row, "Create Entry...", edit_notify_cb<true>);
    XtAddCallback(ws_props_list3, XmNdefaultActionCallback, edit_notify_cb<false>, nullptr);
    ws_props_delete_btn2 = ks_button("ws_props_delete_btn2", row, "Delete", delete_notify_cb);
    // Each group's buttons are as wide as its widest.
    Wsk_mgui_util::set_btn_size_to_max(4, load3, ws_props_entry_btn, ws_props_create_btn, ws_props_delete_btn2);
    front_layer(Wsk_gui_wsp::access);
}

void ws_props_shell_c::print_footer(const char *text) { ks_set_label(ws_props_footer, text); }

void ws_props_shell_c::issue_errdialog(const char *message)
{
    ks_show_error(error_dialog_, ws_props_shell, message);
}

// Switches layers by mapping and unmapping. The forms all stay managed, so the window keeps its
// layout when the category changes.
void ws_props_shell_c::front_layer(int category)
{
    for (int i = 0; i < 3; ++i) {
        XtVaSetValues(forms[i], XmNmappedWhenManaged, i == category ? True : False, nullptr);
        // Mapping needs the widget's X window, which exists only once it is realized. Before that,
        // the resource set above decides whether the form appears when the window is first shown.
        if (XtIsRealized(forms[i]))
            i == category ? XtMapWidget(forms[i]) : XtUnmapWidget(forms[i]);
    }
    // Layers are also switched from code, not just from the menu, so the option menu has to be
    // told which category to display.
    XtVaSetValues(ws_props_opt, XmNmenuHistory, category_buttons[category], nullptr);
}

// Returns true only if the user chose to remove the locks. The dialog is built at the first call
// and reused afterwards.
bool ws_props_shell_c::confirm_lock_removal()
{
    if (!lock_warning_) {
        const Wsk_arg labels[] = {{XmNokLabelString, gettext("Remove Lock(s)")},
                                  {XmNcancelLabelString, gettext("Cancel")},
                                  {XmNhelpLabelString, ""}};
        lock_warning_ = std::make_unique<Wsk_mgui_prompt_dialogs>(
            ws_props_shell, XtWidgetToApplicationContext(ws_props_shell), "Warning", labels, 3, XmDIALOG_WARNING);
        XtVaSetValues(lock_warning_->dialog_shell, XmNtitle, gettext("Warning"), nullptr);
        // Cancel is the default button, so pressing Return by habit does not remove a lock.
        XtVaSetValues(lock_warning_->message_box, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, nullptr);
    }
    Wsk_mgui_util::set_busy_cursor(ws_props_shell, ws_props_shell);
    const int answer = lock_warning_->show_dialog(
        gettext("Removing a command's lock while the command is running\nmay corrupt SCCS files in either the "
                "parent or the child workspace."),
        XmDIALOG_FULL_APPLICATION_MODAL);
    Wsk_mgui_util::set_normal_cursor(ws_props_shell);
    return answer == 1;
}

// Loads a workspace from the canvas selection when the window is opened, or from the text field
// for the Load button. Only a selection result of 1 supplies a name. Opening for the first time
// without one still makes a controller and shows an empty access layer, ready for a typed name.
void ws_props_shell_c::wsdir_button_notify(bool from_selection)
{
    std::string name;
    const int single = Wsk_gui_util::get_single_sel_ws_name(*get_gui()->canvas(), name);
    clear_footer();
    // Opening from the selection reads no text: without a single selection an open window
    // keeps its controller and empties its lists.
    const std::string text = from_selection ? "" : ks_field_text(ws_props_ws);
    if (controller && text.empty() && single != 1) {
        controller->clear_scroll_lists();
        ks_set_field(ws_props_ws, "");
        print_footer(gettext(please_specify));
        return;
    }
    // Taken from the old controller before it is replaced, so the window stays on the layer the
    // user was looking at.
    const int category = controller ? controller->category() : Wsk_gui_wsp::access;
    if (from_selection) {
        auto fresh = std::make_unique<Wsk_gui_wsp>(this);
        fresh->init(category);
        if (controller)
            controller->clear_scroll_lists();
        controller = std::move(fresh);
        // change_wsdir() below reads the name back from this field, so it has to be set first.
        XmTextFieldSetString(ws_props_ws, const_cast<char *>(single == 1 ? name.c_str() : ""));
        if (single != 1) {
            front_layer(category);
            return;
        }
    }
    if (!controller) {
        print_footer(gettext(please_specify));
        return;
    }
    front_layer(controller->category());
    controller->change_wsdir();
}

// Creates the dialog at first use and keeps it for the life of the window. Code that only wants to
// update an existing dialog asks has_acc_dialog() first.
props_acc_shell_c &ws_props_shell_c::acc_dialog()
{
    if (!acc_dialog_)
        acc_dialog_ = std::make_unique<props_acc_shell_c>(get_gui()->main_window()->main_shell, ws_props_list1);
    return *acc_dialog_;
}

props_not_shell_c &ws_props_shell_c::not_dialog()
{
    if (!not_dialog_)
        not_dialog_ = std::make_unique<props_not_shell_c>(get_gui()->main_window()->main_shell, ws_props_list3);
    return *not_dialog_;
}

// Hides the window but keeps it and its dialogs for the next opening. The dialogs are closed and
// detached first, because they point to sheets that go away with the controller.
void ws_props_shell_c::close()
{
    if (acc_dialog_) {
        acc_dialog_->close();
        acc_dialog_->attach(nullptr, "");
    }
    if (not_dialog_) {
        not_dialog_->close();
        not_dialog_->attach(nullptr, "");
    }
    if (controller) {
        // Must precede the reset, as it is a method of the controller.
        controller->clear_scroll_lists();
        controller.reset();
    }
    ks_set_field(ws_props_ws, "");
    XtUnmanageChild(ws_props_form);
}

// Opens the window, creating it the first time. The reference is to the GUI's own pointer, so the
// assignment is what makes window() usable below.
void main_ws_btn_callback(Widget, XtPointer, XtPointer)
{
    std::unique_ptr<ws_props_shell_c> &w = get_gui()->ws_props();
    if (!w) {
        w = std::make_unique<ws_props_shell_c>();
        w->create(get_gui()->main_window()->main_shell);
    }
    // The contents are loaded before the form is managed and popped up, so the window appears
    // already filled.
    window().wsdir_button_notify(true);
    XtManageChild(window().ws_props_form);
    XtPopup(window().ws_props_shell, XtGrabNone);
}
