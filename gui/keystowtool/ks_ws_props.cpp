/*
 * Runs the Workspace Properties window, where a text field names a workspace and an option menu
 * chooses among three forms laid over each other: access control, locks and notification. The Xt
 * callbacks pass each request to the controller that the window owns, and answer with a footer
 * message when there is none. The controller turns the field's text into a workspace object, then
 * makes a sheet for the chosen category, which works on that category's list. Sheets hold a plain
 * pointer to the workspace, so they are dropped before it is replaced. Opening the window makes a
 * controller and closing it destroys that controller, while the window and its entry dialogs are
 * kept for the next opening.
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

// Dereferences without a test, so it may be used only after main_ws_btn_callback has made the
// window. Code that can run earlier goes through get_global_wsp, which tests the pointer.
ws_props_shell_c &window() { return *ws_props_window(); }

// Stored untranslated: a static is set before main can choose a locale, so gettext is applied at
// each use.
const char *const please_specify = "Please specify a workspace in the Workspace textfield";

void say(const char *text) { window().print_footer(text); }

Wsk_gui_wsp *controller() { return get_global_wsp(); }

void ws_field_cb(Widget, XtPointer, XtPointer)
{
    if (!controller()) {
        say(gettext(please_specify));
        return;
    }
    // The controller's category is brought to the front before loading, because change_wsdir
    // returns early on a bad path without touching the layers.
    window().front_layer(controller()->category);
    controller()->change_wsdir();
}

void dotdot_cb(Widget, XtPointer, XtPointer)
{
    ws_props_shell_c &w = window();
    Wsk_mgui_util::set_busy_cursor(w.ws_props_shell, w.ws_props_shell);
    showDotDotChooser(w.ws_props_dialog, w.ws_dotdot, w.ws_props_ws, dotdot_chooser::workspace_mode);
    Wsk_mgui_util::set_normal_cursor(w.ws_props_shell);
}

void category_cb(Widget, XtPointer chosen, XtPointer)
{
    // The client data is the loop index that create gave to the menu button, 0 to 2, carried
    // inside the pointer itself and not pointing at anything.
    const int category = static_cast<int>(reinterpret_cast<intptr_t>(chosen));
    if (Wsk_gui_wsp *c = controller()) {
        // Without a loaded workspace there is nothing to build a sheet from, so the choice is only
        // remembered; the next successful change_wsdir builds the sheet for it.
        if (c->loaded())
            c->change_category(category);
        else
            c->category = category;
    }
    window().front_layer(category);
}

void load_cb(Widget, XtPointer, XtPointer) { wsdir_button_notify(false); }

void apply_cb(Widget, XtPointer, XtPointer)
{
    window().clear_footer();
    // Asks only for a controller, not for a loaded workspace as Reset does: apply() checks that
    // itself, and in the notification category it first tries to load the path in the field.
    if (Wsk_gui_wsp *c = controller())
        c->apply();
    else
        say(gettext(please_specify));
}

void ok_cb(Widget w, XtPointer, XtPointer)
{
    // Has to come before close(), which destroys the controller and with it the sheets that Apply
    // saves from.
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

// The template argument puts the create-or-edit choice in the function itself, so no client data
// is needed. The false form serves both the Edit Entry button and a double click in the
// notification list.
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

// The access list lets several rows be selected, for "<Selected operations>".
Widget scrolled_list(const char *name, Widget form, Widget above, int rows, unsigned char policy = XmSINGLE_SELECT)
{
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), rows},
                  {const_cast<char *>(XmNselectionPolicy), policy},
                  {const_cast<char *>(XmNfontList), reinterpret_cast<XtArgVal>(gui_app_fonts()[0])}};
    // The font list is the last argument so that it can be left out by count: 3 arguments are
    // passed when the application has a font, 2 when the toolkit's default is to apply.
    Widget list = XmCreateScrolledList(form, const_cast<char *>(name), args, gui_app_fonts()[0] ? 3 : 2);
    // XmCreateScrolledList returns the list, but the form's child is the scrolled window around
    // it. The attachments therefore go on the list's parent; set on the list itself they would not
    // place it in the form.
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
    // Attached to the list's parent for the same reason as in scrolled_list: a form can attach a
    // widget only to one of its own children.
    return XtVaCreateManagedWidget("buttons", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                   XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, XtParent(list),
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
}

}  // namespace

// --- the controller ---

Wsk_gui_wsp *get_global_wsp()
{
    // Null in two cases: the window has not been made yet, or it has been closed and its
    // controller dropped.
    ws_props_shell_c *w = ws_props_window();
    return w ? w->controller.get() : nullptr;
}

void set_global_wsp(std::unique_ptr<Wsk_gui_wsp> wsp) { window().controller = std::move(wsp); }

// The order matters. init() copies the category from the controller still installed, and the old
// lists are cleared through its sheets, so both steps come before set_global_wsp destroys it.
void init_main_panels(ws_props_shell_c *w)
{
    auto fresh = std::make_unique<Wsk_gui_wsp>(w);
    fresh->init();
    if (Wsk_gui_wsp *old = get_global_wsp())
        old->clear_scroll_lists();
    set_global_wsp(std::move(fresh));
}

void Wsk_gui_wsp::init()
{
    // Keeps the category on view when the window is opened again without having been closed. After
    // close() there is no old controller, so the category keeps its initial value.
    if (Wsk_gui_wsp *old = get_global_wsp())
        category = old->category;
    initialised = true;
}

// With empty text, a controller that init() has set up reports in the footer; one that has not
// been set up puts its own name back in the field instead.
bool Wsk_gui_wsp::check_wsname(const std::string &text)
{
    if (!text.empty())
        return true;
    if (initialised)
        window->print_footer(gettext(please_specify));
    else
        ks_set_field(window->ws_props_ws, name);
    return false;
}

bool Wsk_gui_wsp::check_ws(const std::string &text)
{
    if (is_workspace(text))
        return true;
    window->issue_errdialog(ks_printf(gettext("Workspace: %s does not exist"), text.c_str()).c_str());
    // Empties the rows of the workspace shown before, so that they do not stand under a path they
    // do not belong to.
    clear_scroll_lists();
    return false;
}

// Loads the workspace named in the field. The new object is built to one side, and name, ws and
// the sheets are replaced only once every check has passed, so a refused path leaves name at the
// last workspace that loaded, which is what reset() puts back. False means nothing was loaded.
bool Wsk_gui_wsp::change_wsdir()
{
    std::string text;  // without leading blanks
    Wsk_gui_util::fully_qualify_textfield(window->ws_props_ws, &text);
    if (!check_wsname(text))
        return false;
    Wsk_errp err;
    auto fresh = std::make_unique<Wsk_workspace>(text.c_str(), &err);
    if (err) {
        window->issue_errdialog(err->message());
        return false;
    }
    if (!check_ws(text))
        return false;
    name = text;
    // The sheets read the old workspace: they go before it.
    clear_scroll_lists();
    access_sheet.reset();
    locks_sheet.reset();
    notify_sheet.reset();
    ws = std::move(fresh);
    // Builds only the sheet of the current category; the other two stay null until their category
    // is chosen.
    change_category(category);
    return true;
}

// A sheet is made afresh each time its category is chosen, even when it is the one already shown,
// so changes not yet applied to that sheet are lost at that point. The value must be 0 to 2, as
// front_layer uses it as an index.
void Wsk_gui_wsp::change_category(int chosen)
{
    category = chosen;
    window->front_layer(chosen);
    // With no workspace only the form comes to the front, and the later load comes back here with
    // the stored category.
    if (!ws)
        return;
    if (chosen == access)
        change_category_access();
    else if (chosen == locks)
        change_category_locks();
    else
        change_category_notify();
}

namespace {

// SHEET is replaced by the one MAKE gives (from an error slot) and set up; LIST is emptied
// when none can be made.
template <class Sheet, class Make> void rebuild_sheet(std::unique_ptr<Sheet> &sheet, Widget list, Make make)
{
    // The old sheet is destroyed before its successor is made, because both work on the same list
    // widget.
    sheet.reset();
    Wsk_errp err;
    sheet = make(&err);
    if (sheet)
        sheet->setup_category();
    else
        XmListDeleteAllItems(list);
}

}  // namespace

void Wsk_gui_wsp::change_category_access()
{
    // Made once and kept by the controller, since each new access sheet is given a plain pointer
    // to it. It has to outlive those sheets.
    if (!ac_item)
        ac_item = std::make_unique<Wsk_gui_md_ac_item>();
    rebuild_sheet(access_sheet, window->ws_props_list1, [this](Wsk_errp *err) {
        return Wsk_gui_md_access::make(ws.get(), window->ws_props_list1, ac_item.get(), err);
    });
}

void Wsk_gui_wsp::change_category_locks()
{
    rebuild_sheet(locks_sheet, window->ws_props_list2,
                  [this](Wsk_errp *err) { return Wsk_gui_md_locks::make(ws.get(), window->ws_props_list2, err); });
}

void Wsk_gui_wsp::change_category_notify()
{
    if (!notif_item)
        notif_item = std::make_unique<Wsk_gui_md_notif_item>();
    rebuild_sheet(notify_sheet, window->ws_props_list3, [this](Wsk_errp *err) {
        return Wsk_gui_md_notify::make(ws.get(), window->ws_props_list3, notif_item.get(), err);
    });
}

void Wsk_gui_wsp::clear_scroll_lists()
{
    if (access_sheet)
        access_sheet->clear_scroll_lists();
    if (locks_sheet)
        locks_sheet->clear_scroll_list();
    if (notify_sheet)
        notify_sheet->clear_scroll_lists();
}

// Used when set_defaults reports no error but a changed file. The sheet is kept as it is; Reset
// makes a new one from the file, which gives up the changes made here.
void Wsk_gui_wsp::changed_meanwhile(const Wsk_gui_metadata &sheet)
{
    window->print_footer(
        ks_printf(gettext("%s changed since it was read; nothing saved (Reset reads it again)"), sheet.path().c_str())
            .c_str());
}

void Wsk_gui_wsp::apply()
{
    // Only the notification category tries to load the path in the field at this point. The other
    // two need a workspace that was loaded before, and stop at the next test.
    if (category == notify && !ws && !change_wsdir()) {
        window->print_footer(gettext(please_specify));
        return;
    }
    if (!ws) {
        window->print_footer(gettext(please_specify));
        return;
    }
    bool changed = false;
    switch (category) {
    case access:
        if (!access_sheet)
            return;
        // There are three outcomes: an error, no error with changed set, which means nothing was
        // written, and no error with changed clear, which means the entries were saved. The error
        // has to be tested first, since changed alone does not tell a failure from a save.
        if (Wsk_errp err = access_sheet->set_defaults(&changed)) {
            window->issue_errdialog(err->message());
            window->print_footer(
                ks_printf(gettext("Writing of access entries failed in %s"), access_sheet->path().c_str()).c_str());
        } else if (changed) {
            changed_meanwhile(*access_sheet);
        } else {
            window->print_footer(
                ks_printf(gettext("Access entries saved to %s"), access_sheet->path().c_str()).c_str());
        }
        break;
    case locks:
        apply_locks();
        break;
    default:
        if (!notify_sheet)
            return;
        if (Wsk_errp err = notify_sheet->set_defaults(&changed))
            window->print_footer(
                ks_printf(gettext("Writing of notification entries to %s failed"), notify_sheet->path().c_str())
                    .c_str());
        else if (changed)
            changed_meanwhile(*notify_sheet);
        else
            window->print_footer(
                ks_printf(gettext("Notification entries saved to %s"), notify_sheet->path().c_str()).c_str());
    }
}

// Removes the locks that delete_lock marked, after a confirmation. With none marked it returns
// without asking. A refusal returns before anything is removed and leaves the marks in the sheet,
// so the next Apply asks again.
void Wsk_gui_wsp::apply_locks()
{
    const int marked = locks_sheet ? locks_sheet->marked_count() : 0;
    if (marked == 0)
        return;
    // The warning is created at its first use and then kept for later ones.
    if (!window->lock_warning.created())
        window->lock_warning.create(window->ws_props_shell, XtWidgetToApplicationContext(window->ws_props_shell));
    if (window->lock_warning.do_modal() != 0)
        return;
    int running = 0;
    // A failure is reported with the number marked, for example "Delete of 3 locks failed" for 3
    // and "Delete of 1 lock failed" for 1. Without a failure, running counts the locks left
    // because their command still runs on this host, and only a count above zero is reported.
    if (locks_sheet->really_delete(&running))
        window->print_footer(ks_printf(gettext("Delete of %d lock%s failed in %s"), marked,
                                       marked == 1 ? "" : gettext("s"), locks_sheet->path().c_str())
                                 .c_str());
    else if (running)
        window->print_footer(ks_printf(gettext("%d lock%s not removed: the command still runs on this host"),
                                       running, running == 1 ? "" : gettext("s"))
                                 .c_str());
}

// Puts back the path of the last workspace that loaded, then rebuilds the current category's
// sheet. Lock marks and unsaved entries in the old sheet go with it.
void Wsk_gui_wsp::reset()
{
    ks_set_field(window->ws_props_ws, name);
    change_category(category);
}

void Wsk_gui_wsp::edit_access()
{
    if (!ws || !access_sheet) {
        window->print_footer(gettext(please_specify));
        return;
    }
    // Rows count from 0 and a negative value means no selection. This list allows several selected
    // rows; the first one is passed to init_panel.
    const int row = ks_list_first_selected(window->ws_props_list1);
    if (row < 0) {
        window->print_footer(gettext("No item is selected - please select an access control entry."));
        return;
    }
    bool reread = false;
    // The file is checked before the row is used, because a row number means something only for
    // the contents the list was filled from.
    if (Wsk_errp err = access_sheet->get_file(&reread)) {
        window->issue_errdialog(err->message());
        return;
    }
    if (reread) {
        // The rows no longer match what was selected: show the file as it is now.
        ks_list_set_items(window->ws_props_list1, access_sheet->rows());
        window->print_footer(gettext("The access_control file changed meanwhile; it was read again"));
        return;
    }
    if (Wsk_errp err = ac_item->init_panel(row)) {
        window->issue_errdialog(err->message());
        return;
    }
    props_acc_shell_c &d = ac_item->dialog;
    ks_set_field(d.props_acc_name, "");
    d.print_footer("   ");
    XtManageChild(d.props_acc_form);
    XtPopup(d.props_acc_shell, XtGrabNone);
    d.open = true;
}

void Wsk_gui_wsp::edit_notify(bool create)
{
    if (!ws || !notify_sheet) {
        window->print_footer(gettext(please_specify));
        return;
    }
    // Creating needs no row, so -1 stands in for it and the selection is not looked at.
    const int row = create ? -1 : ks_list_first_selected(window->ws_props_list3);
    if (!create && row < 0) {
        window->print_footer(gettext("No item is selected - please select a notification entry."));
        return;
    }
    bool reread = false;
    if (Wsk_errp err = notify_sheet->get_file(&reread)) {
        window->print_footer(err->message());
        return;
    }
    if (reread) {
        ks_list_set_items(window->ws_props_list3, notify_sheet->rows());
        // A new entry does not depend on any row, so creating goes on after the list is refreshed;
        // an edit stops, because its row may now be a different entry.
        if (!create) {
            window->print_footer(gettext("The notification file changed meanwhile; it was read again"));
            return;
        }
    }
    // The row's position among all entries, from 1 (entries without an address have no row).
    int pos = 0;
    if (!create) {
        // Turns a row into a position by finding the same entry object in the full list. With
        // entries A, B and C where B has no address, the rows are A at 0 and C at 1; choosing row
        // 1 gives C, and the loop counts 1, 2, 3, so pos is 3.
        const Wsk_notify *entry = notify_sheet->entry_of_row(row);
        for (Wsk_listelem *e = notify_sheet->list()->first(); e != notify_sheet->list()->end(); e = e->next) {
            ++pos;
            if (e->data == entry)
                break;
        }
    }
    // A null entry opens the panel for a new one, while init_panel takes the position counted from
    // 1.
    Wsk_errp err = create ? notif_item->setup_panel(nullptr) : notif_item->init_panel(pos);
    if (err) {
        window->print_footer(err->message());
        return;
    }
    props_not_shell_c &d = notif_item->dialog;
    d.print_footer("   ");
    XtManageChild(d.props_not_form);
    XtPopup(d.props_not_shell, XtGrabNone);
    d.open = true;
}

// Only marks the lock and takes its row out of the list. The lock itself is removed by apply_locks
// on Apply, so Reset can still bring the row back.
void Wsk_gui_wsp::delete_lock()
{
    const int row = ks_list_first_selected(window->ws_props_list2);
    if (row < 0 || !locks_sheet) {
        window->print_footer(gettext("No items are selected to delete"));
        return;
    }
    locks_sheet->mark_deleted(row);
    // Motif list positions start at 1 and position 0 means the last item, so passing row 0
    // unshifted would take away the wrong row.
    XmListDeletePos(window->ws_props_list2, row + 1);
}

void Wsk_gui_wsp::delete_notify()
{
    const int row = ks_list_first_selected(window->ws_props_list3);
    if (row < 0 || !notify_sheet) {
        window->print_footer(gettext("No items are selected to delete"));
        return;
    }
    // Read again before deleting, since the row number refers to the entries the list was filled
    // from.
    bool reread = false;
    notify_sheet->get_file(&reread);
    if (reread) {
        // The rows no longer match what was selected: show the file as it is now.
        ks_list_set_items(window->ws_props_list3, notify_sheet->rows());
        window->print_footer(gettext("The notification file changed meanwhile; it was read again, nothing deleted"));
        return;
    }
    notify_sheet->delete_notify(row);
    ks_list_set_items(window->ws_props_list3, notify_sheet->rows());
}

// --- the lock removal warning ---

void lock_delete_warning_dlg::create(Widget on, XtAppContext app)
{
    parent = on;
    const Wsk_arg labels[] = {{XmNokLabelString, gettext("Remove Lock(s)")},
                              {XmNcancelLabelString, gettext("Cancel")},
                              {XmNhelpLabelString, ""}};
    dialog = std::make_unique<Wsk_mgui_prompt_dialogs>(parent, app, "Warning", labels, 3, XmDIALOG_WARNING);
    XtVaSetValues(dialog->dialog_shell, XmNtitle, gettext("Warning"), nullptr);
    // Cancel is the default button, so pressing Return in the warning does not remove a lock.
    XtVaSetValues(dialog->message_box, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, nullptr);
}

// Returns 0 to go ahead and 1 to refuse, the reverse of a truth value, which is why apply_locks
// stops on anything but 0. The call blocks until the user answers, and answer is -1 in the
// meantime.
int lock_delete_warning_dlg::do_modal()
{
    answer = -1;
    Wsk_mgui_util::set_busy_cursor(parent, parent);
    // The prompt answers 1 for its OK button; Cancel and a window-manager close refuse.
    answer = dialog->show_dialog(gettext("Removing a command's lock while the command is running\nmay corrupt SCCS "
                                         "files in either the parent or the child workspace."),
                                 XmDIALOG_FULL_APPLICATION_MODAL) == 1
                 ? 0
                 : 1;
    Wsk_mgui_util::set_normal_cursor(parent);
    return answer;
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
    const char *const names[] = {"ws_props_acc_btn", "ws_props_lock_btn", "ws_props_not_btn"};
    const char *const labels[] = {"Access Control", "Locks", "Notification"};
    // One index ties three things together: the menu button, the category its callback receives
    // and the form that front_layer shows. Index 1, for example, is the Locks button, category 1
    // and the locks form, so the name, label and form arrays must keep the same order.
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
    // All three forms get the same attachments and so lie on top of each other; front_layer
    // decides which one is seen.
    for (int i = 0; i < 3; ++i)
        forms[i] = XtVaCreateManagedWidget(form_names[i], xmFormWidgetClass, form1, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, sep, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           nullptr);

    Widget f = forms[Wsk_gui_wsp::access];
    ws_props_list1 = scrolled_list(
        "ws_props_list1", f, heading("ws_porps_label3", f, "Operation                                     Permissions"),
        16, XmEXTENDED_SELECT);
    Widget row = button_row(f, ws_props_list1);
    Widget load1 = ks_button("ws_props_load_btn1", row, "Load", load_cb);
    ws_props_edit_btn1 = ks_button("ws_props_edit_btn1", row, "Edit...", edit_access_cb);
    Wsk_mgui_util::set_btn_size_to_max(2, load1, ws_props_edit_btn1);
    // A double click on a row does the same as the Edit button.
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
    // A row column places its children in the order they are created, so these statements also set
    // the buttons' order from left to right.
    Widget load3 = ks_button("ws_props_load_btn3", row, "Load", load_cb);
    ws_props_entry_btn = ks_button("ws_props_entry_btn", row, "Edit Entry...", edit_notify_cb<false>);
    ws_props_create_btn = ks_button("ws_props_create_btn", row, "Create Entry...", edit_notify_cb<true>);
    XtAddCallback(ws_props_list3, XmNdefaultActionCallback, edit_notify_cb<false>, nullptr);
    ws_props_delete_btn2 = ks_button("ws_props_delete_btn2", row, "Delete", delete_notify_cb);
    // Each group's buttons are as wide as its widest.
    Wsk_mgui_util::set_btn_size_to_max(4, load3, ws_props_entry_btn, ws_props_create_btn, ws_props_delete_btn2);
    // Comes last because it uses all three forms, the option menu and its buttons.
    front_layer(Wsk_gui_wsp::access);
}

void ws_props_shell_c::print_footer(const char *text) { ks_set_label(ws_props_footer, text); }

void ws_props_shell_c::issue_errdialog(const char *message)
{
    ks_show_error(error_dialog_, ws_props_shell, message);
}

// Shows one form by mapping it and unmapping the others. All three stay managed, so the layout
// takes each of them into account and does not change with the category.
void ws_props_shell_c::front_layer(int category)
{
    for (int i = 0; i < 3; ++i) {
        XtVaSetValues(forms[i], XmNmappedWhenManaged, i == category ? True : False, nullptr);
        // Mapping needs an X window, which exists only after realization. Before that, the
        // resource set above decides what appears when the form is realized.
        if (XtIsRealized(forms[i]))
            i == category ? XtMapWidget(forms[i]) : XtUnmapWidget(forms[i]);
    }
    // Keeps the option menu in step when the category was set by code and not chosen from the
    // menu.
    XtVaSetValues(ws_props_opt, XmNmenuHistory, category_buttons[category], nullptr);
}

// Serves both the opening of the window (true, using the canvas selection) and the Load buttons
// (false, using the text field). The first opening with two workspaces selected has no controller
// yet, so it makes one, leaves the field empty, shows the current category and stops. With exactly
// one selected, its path goes into the field and is loaded.
void wsdir_button_notify(bool from_selection)
{
    ws_props_shell_c &w = window();
    std::string selected;
    const int single = Wsk_gui_util::get_single_sel_ws_name(*get_gui()->canvas(), selected);
    w.clear_footer();
    // Opening from the selection reads no text: without a single selection an open window
    // keeps its controller and empties its lists.
    const std::string text = from_selection ? "" : ks_field_text(w.ws_props_ws);
    if (controller() && text.empty() && single != 1) {
        controller()->clear_scroll_lists();
        ks_set_field(w.ws_props_ws, "");
        w.print_footer(gettext(please_specify));
        return;
    }
    if (from_selection) {
        // Opening for a single selection starts with a new controller, so no sheet or workspace of
        // the previous one is carried over; only the category is.
        init_main_panels(&w);
        ks_set_field(w.ws_props_ws, single == 1 ? selected : "");
        if (single != 1) {
            w.front_layer(controller()->category);
            return;
        }
    }
    if (!controller()) {
        w.print_footer(gettext(please_specify));
        return;
    }
    w.front_layer(controller()->category);
    controller()->change_wsdir();
}

// Made at the first call and then kept. close() tests the pointer directly instead of calling
// this, so closing the window does not create a dialog merely to close it.
props_acc_shell_c &ws_props_shell_c::acc_dialog()
{
    if (!acc_dialog_)
        acc_dialog_ = std::make_unique<props_acc_shell_c>(get_gui()->main_window()->main_shell);
    return *acc_dialog_;
}

props_not_shell_c &ws_props_shell_c::not_dialog()
{
    if (!not_dialog_)
        not_dialog_ = std::make_unique<props_not_shell_c>(get_gui()->main_window()->main_shell);
    return *not_dialog_;
}

ws_props_shell_c::ws_props_shell_c() = default;
// The controller goes first: its entry-editing objects point into the entry dialogs.
ws_props_shell_c::~ws_props_shell_c() { controller.reset(); }

ws_props_shell_c *ws_props_window() { return get_gui()->ws_props().get(); }

// The entry dialogs go first, while the controller still owns the objects that edit entries in
// them. Dropping the controller then discards whatever was not applied, and the callbacks find
// none until the window is opened again. The widgets are only hidden.
void ws_props_shell_c::close()
{
    if (acc_dialog_)
        acc_dialog_->close();
    if (not_dialog_) {
        if (not_dialog_->item)
            not_dialog_->item->cancel();
        not_dialog_->close();
    }
    if (controller) {
        controller->clear_scroll_lists();
        controller.reset();
    }
    ks_set_field(ws_props_ws, "");
    XtUnmanageChild(ws_props_form);
}

void main_ws_btn_callback(Widget, XtPointer, XtPointer)
{
    // A reference to the GUI's own pointer, so the assignment below also makes window() and
    // ws_props_window() valid, which wsdir_button_notify depends on.
    std::unique_ptr<ws_props_shell_c> &w = get_gui()->ws_props();
    if (!w) {
        w = std::make_unique<ws_props_shell_c>();
        w->create(get_gui()->main_window()->main_shell);
    }
    // Fills the field and the lists before the window is popped up. This runs at each opening,
    // whereas the widgets are created only once.
    wsdir_button_notify(true);
    XtManageChild(window().ws_props_form);
    XtPopup(window().ws_props_shell, XtGrabNone);
}
