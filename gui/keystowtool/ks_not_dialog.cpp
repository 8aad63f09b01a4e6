/*
 * Builds the Notification Entry dialog and edits one entry through it. The widgets live in the
 * dialog object, while the editing object holds the address, events, files and scope; the button
 * callbacks find it through the dialog's item pointer and do nothing when that is null. Filling
 * the panel copies an entry from the sheet into those fields and keeps a copy as the sheet's
 * current entry, which Reset and Cancel put back. Apply goes the other way: it checks the fields,
 * builds a new entry and hands it to the sheet. The file names exist twice, in a vector and in the
 * list widget, and the two must be kept in step.
 */
#include "ks_not_dialog.h"

#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Caption.h"
#include "FileChooser.h"
#include "DwHelp.h"
#include "ScrolledLabel.h"
#include "ks_acc_dialog.h"
#include "ks_md_item.h"
#include "ks_md_sheets.h"
#include "ks_ws_props.h"
#include "main_shell.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "mgui_util.h"
#include "wsk_path.h"

namespace {

// A button of the dialog that runs OP of the object editing through it.
template <auto Op> constexpr XtCallbackProc on_item = ks_item_cb<props_not_shell_c, Op>;

Wsk_gui_md_notif_item *item_of(XtPointer data) { return static_cast<props_not_shell_c *>(data)->item; }

template <int Scope> void scope_cb(Widget, XtPointer data, XtPointer call)
{
    // A change in the radio box reports both the toggle going off and the one going on; acting
    // only on the latter gives one scope change per click.
    if (static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        if (Wsk_gui_md_notif_item *item = item_of(data))
            item->scope_val_changed(Scope);
}

props_not_shell_c &not_dialog() { return ws_props_window()->not_dialog(); }

// The chooser's add callback gets no data of its own: the dialog's object takes the paths.
int add_chooser_notify(Wsk_strlist *paths)
{
    // Frees the list on return, also when no object is there to take the paths; the member called
    // below only borrows it.
    Wsk_strlist_ptr owned(paths);
    // Both tests come before not_dialog(), which dereferences the window.
    Wsk_gui_md_notif_item *item = ws_props_window() && ws_props_window()->has_not_dialog() ? not_dialog().item
                                                                                             : nullptr;
    return item ? item->add_chooser_notify(paths) : 0;
}

void add_help_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksAddFiles"), 0); }
void ok_cb(Widget w, XtPointer data, XtPointer)
{
    on_item<&Wsk_gui_md_notif_item::apply>(w, data, nullptr);
    static_cast<props_not_shell_c *>(data)->close();
}
void cancel_cb(Widget, XtPointer data, XtPointer)
{
    if (Wsk_gui_md_notif_item *item = item_of(data))
        item->cancel();
    static_cast<props_not_shell_c *>(data)->close();
}
void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksNotifEntry"), 0); }

}  // namespace

props_not_shell_c::props_not_shell_c(Widget parent) { create(parent); }

// Defined here because the header only declares WSSfileChooser, and destroying the unique_ptr to
// it needs the complete type.
props_not_shell_c::~props_not_shell_c() = default;

void props_not_shell_c::create(Widget parent)
{
    // The order is that of the buttons: OK, Apply, Reset, Cancel, Help.
    const XtCallbackProc callbacks[5] = {ok_cb, on_item<&Wsk_gui_md_notif_item::apply>,
                                         on_item<&Wsk_gui_md_notif_item::reset>, cancel_cb, help_btn_cb};
    const Ks_dialog_frame f = ks_dialog_frame(parent,
                                              {"props_not_shell", "props_not_form", "props_not_footer",
                                               "props_not_dialog", "props_not_form1", "props_not_"},
                                              "Forgebay Configuring: Notification Entry", "   ", callbacks, this);
    props_not_shell = f.shell;
    props_not_form = f.form;
    props_not_footer = f.footer;
    Widget cap = XtVaCreateManagedWidget("widget1", dwCaptionWidgetClass, f.work, XmNtopAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, nullptr);
    ks_labelled("props_not_label1", xmLabelWidgetClass, cap, "Workspace:");
    props_not_ws = ks_labelled("props_not_ws", dwScrolledLabelWidgetClass, cap, "<workspace>");
    ks_labelled("props_not_label3", xmLabelWidgetClass, cap, "Mail To:");
    props_not_mailto = XtVaCreateManagedWidget("props_not_mailto", xmTextFieldWidgetClass, cap, XmNcolumns, 30,
                                               nullptr);
    ks_labelled("props_not_label4", xmLabelWidgetClass, cap, "Events:");
    Widget rc = XtVaCreateManagedWidget("props_not_rc", xmRowColumnWidgetClass, cap, XmNnumColumns, 3, XmNpacking,
                                        XmPACK_COLUMN, nullptr);
    // The toggles stand in this order; each stands for its own slot.
    const struct {
        const char *name;
        int slot;
    } toggles[] = {{"props_not_ibfrom", 0}, {"props_not_ibto", 1},   {"props_not_obfrom", 2},
                   {"props_not_obto", 3},   {"props_not_undo", 4},   {"props_not_wsdelete", 5},
                   {"props_not_wsrep", 7},  {"props_not_wsmove", 6}, {"props_not_wsrepto", 8}};
    // Storing by slot keeps events independent of the layout: props_not_wsrep is made seventh but
    // goes to events[7] with label 7, and props_not_wsmove, made eighth, goes to events[6]. The
    // nine slots 0 to 8 are each filled once.
    for (const auto &t : toggles)
        events[t.slot] = ks_toggle(t.name, rc, ks_op_labels[t.slot]);

    ks_labelled("props_not_label5", xmLabelWidgetClass, cap, "Files:");
    Widget files = XtVaCreateManagedWidget("props_not_rc2", xmRowColumnWidgetClass, cap, nullptr);
    Widget rb = ks_radio_box("props_not_rb", XtVaCreateManagedWidget("props_not_rb2", xmRowColumnWidgetClass, files,
                                                                      nullptr));
    props_not_all = ks_toggle("props_not_all", rb, "All", true);
    props_not_specify = ks_toggle("props_not_specify", rb, "Specify", true);
    XtAddCallback(props_not_all, XmNvalueChangedCallback, scope_cb<Wsk_gui_md_notif_item::all>, this);
    XtAddCallback(props_not_specify, XmNvalueChangedCallback, scope_cb<Wsk_gui_md_notif_item::specify>, this);
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), 8},
                  {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    // Motif returns the list itself, not the scrolled window around it; that window is its parent,
    // which is why XtParent appears below.
    props_not_list = XmCreateScrolledList(files, const_cast<char *>("props_not_list"), args, XtNumber(args));
    XtManageChild(props_not_list);
    Widget rowcol2 = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, files, XmNorientation, XmHORIZONTAL,
                                             nullptr);
    // What is usable only under Specify. The buttons must stay at indices 2 to 4, where the size
    // adjustment below picks them up.
    specify_widgets = {
        props_not_list, XtParent(props_not_list),
        ks_button("props_not_add_btn", rowcol2, "Add to List...", on_item<&Wsk_gui_md_notif_item::add_files>, this),
        ks_button("props_not_selection_btn", rowcol2, "Delete", on_item<&Wsk_gui_md_notif_item::delete_selection>,
                  this),
        ks_button("props_not_all_btn", rowcol2, "Delete All", on_item<&Wsk_gui_md_notif_item::delete_all>, this)};
    Wsk_mgui_util::set_btn_size_to_max(3, specify_widgets[2], specify_widgets[3], specify_widgets[4]);
}

void props_not_shell_c::print_footer(const char *text) { ks_set_label(props_not_footer, text); }

void props_not_shell_c::close()
{
    // A second close does nothing, as open is already false.
    if (open)
        XtUnmanageChild(props_not_form);
    open = false;
}

// --- the entry-editing object ---

Wsk_gui_md_notif_item::Wsk_gui_md_notif_item()
    : Wsk_gui_md_item(not_dialog().props_not_ws, not_dialog().props_not_list, nullptr), dialog(not_dialog())
{
    // The callbacks now reach this object; one made later takes its place.
    dialog.item = this;
}

Wsk_gui_md_notif_item::~Wsk_gui_md_notif_item()
{
    // A newer object may have taken over the dialog already, and its pointer must survive the end
    // of this one.
    if (dialog.item == this)
        dialog.item = nullptr;
}

// POS counts from 1, as list positions do. A position past the end leaves the panel unchanged and
// is no error.
Wsk_errp Wsk_gui_md_notif_item::init_panel(int pos)
{
    if (!sheet || !sheet->list())
        return nullptr;
    int at = 1;
    for (Wsk_listelem *e = sheet->list()->first(); e != sheet->list()->end(); e = e->next, ++at)
        if (at == pos) {
            // The panel is filled from a copy, so that nothing done to the sheet's list meanwhile
            // can take away the entry being read.
            std::unique_ptr<Wsk_notify> copy = static_cast<Wsk_notify *>(e->data)->copy();
            return setup_panel(copy.get());
        }
    return nullptr;
}

void Wsk_gui_md_notif_item::setup_textfield(const char *text, Widget field) { ks_set_field(field, text ? text : ""); }

// A null ENTRY empties the panel and works without a sheet; any other ENTRY needs the sheet to be
// set. ENTRY must not be the sheet's current_entry itself, because that is replaced here while
// ENTRY is still being read.
Wsk_errp Wsk_gui_md_notif_item::setup_panel(const Wsk_notify *entry)
{
    const char *ws_name = sheet ? sheet->workspace()->wsname() : nullptr;
    ks_set_label(ws_label, ws_name ? ws_name : "");
    if (!entry) {
        empty_panel();
        return nullptr;
    }
    // On an error only the workspace label has changed; the fields still show the former entry.
    if (Wsk_errp err = sheet->get_file())
        return err;
    sheet->current_entry = entry->copy();
    setup_textfield(entry->address(), dialog.props_not_mailto);
    for (Widget toggle : dialog.events)
        ks_set_toggle(toggle, false);
    events.clear();
    if (const Wsk_strlist *entry_events = entry->events())
        for (Wsk_listelem *e = entry_events->first(); e != entry_events->end(); e = e->next) {
            const char *event = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
            events.push_back(event);
            const int slot = Wsk_gui_md_notify::slot_num_from_events_str(event);
            // An event without a slot gives a negative number: it is kept in events but no toggle
            // shows it.
            if (slot >= 0)
                ks_set_toggle(dialog.events[slot], true);
        }
    address = entry->address() ? entry->address() : "";
    scope = prev_scope = not_set;
    // Otherwise choosing Specify later would bring back files saved for the entry shown before.
    saved.clear();
    setup_scope_and_scroll(entry);
    return nullptr;
}

void Wsk_gui_md_notif_item::setup_scope_and_scroll(const Wsk_notify *entry)
{
    files.clear();
    // An entry with no file list covers all files. A list makes the scope specify, even an empty
    // one, unless it holds ".": with a.c followed by "." the scope ends as all, and a.c still
    // stands in the greyed list.
    int found = all;
    if (const Wsk_strlist *entry_files = entry ? entry->files() : nullptr) {
        found = specify;
        for (Wsk_listelem *e = entry_files->first(); e != entry_files->end(); e = e->next) {
            const std::string name = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
            if (name == ".") {
                found = all;
                break;
            }
            files.push_back(name);
        }
    }
    ks_list_set_items(scroll.list, files);
    setup_scope(found);
}

void Wsk_gui_md_notif_item::setup_scope(int new_scope)
{
    // A scope that is neither all nor specify turns both toggles off and disables the file
    // widgets.
    ks_set_toggle(dialog.props_not_all, new_scope == all);
    ks_set_toggle(dialog.props_not_specify, new_scope == specify);
    toggle_specify_items(new_scope == specify);
    scope = new_scope;
}

void Wsk_gui_md_notif_item::toggle_specify_items(bool on) { set_specify_sensitive(dialog.specify_widgets, on); }

void Wsk_gui_md_notif_item::empty_panel()
{
    setup_textfield("", dialog.props_not_mailto);
    for (Widget toggle : dialog.events)
        ks_set_toggle(toggle, false);
    address.clear();
    events.clear();
    files.clear();
    saved.clear();
    ks_list_set_items(scroll.list, {});
    setup_scope(all);
}

// Lets the user try All and return without losing the list. With a.c and b.c under Specify,
// choosing All saves both names; choosing Specify again copies them back into files and the list.
// Choosing the scope already in force changes nothing, so the saved names are not overwritten.
void Wsk_gui_md_notif_item::scope_val_changed(int new_scope)
{
    if (!sheet || new_scope == scope)
        return;
    prev_scope = scope;
    if (new_scope == all)
        save_specify_values();
    setup_values(new_scope);
    setup_scope(new_scope);
}

void Wsk_gui_md_notif_item::save_specify_values() { saved = files; }

void Wsk_gui_md_notif_item::setup_values(int new_scope)
{
    // For all there is nothing to load: files and the list keep their names and are merely
    // disabled.
    if (new_scope == specify) {
        files = saved;
        ks_list_set_items(scroll.list, files);
    }
}

void Wsk_gui_md_notif_item::add_files()
{
    if (!sheet)
        return;
    std::unique_ptr<WSSfileChooser> &chooser = dialog.chooser;
    // The chooser belongs to the dialog and outlives the editing object. Its callback therefore
    // looks up the current object on each call rather than being bound to this one.
    if (!chooser) {
        chooser = std::make_unique<WSSfileChooser>(dialog.props_not_shell);
        FChooser_c &d = chooser->dialog;
        d.setTitle(gettext("Forgebay Configuring: Add Notification Files"));
        // The leading :: picks the free function above; without it the name would mean the member
        // function.
        chooser->addCallback = ::add_chooser_notify;
        XtAddCallback(d.helpButton, XmNactivateCallback, add_help_cb, nullptr);
        XtAddCallback(d.fcDlg, XmNhelpCallback, add_help_cb, nullptr);
    }
    // Set on each opening, since a chooser made earlier may still point at another workspace.
    const char *root = sheet->workspace()->wsname();
    chooser->setWsDirectory(root ? root : "");
    chooser->load(root ? root : "");
    chooser->show();
}

void Wsk_gui_md_notif_item::chooser_left_footer(const std::string &text)
{
    if (dialog.chooser)
        dialog.chooser->setFooter(text);
}

// Decides whether NAME, relative to the workspace, may join the list, and puts the reason for a
// refusal in the chooser's footer. Needs the sheet to be set; add_chooser_notify checks that
// before calling.
bool Wsk_gui_md_notif_item::verify_file(const std::string &name)
{
    const char *ws_name = sheet->workspace()->wsname();
    const std::string root = ws_name ? ws_name : "";
    const std::string full = root + "/" + name;
    struct stat st;
    if (std::find(files.begin(), files.end(), name) != files.end()) {
        chooser_left_footer(ks_printf(gettext("The file: %s is already in the list."), name.c_str()));
        return false;
    }
    if (stat(full.c_str(), &st) != 0) {
        chooser_left_footer(ks_printf(gettext("The file: %s does not exist."), full.c_str()));
        return false;
    }
    // Only names inside the workspace, one word each, can stand in the file.
    char real_root[WSK_PATH_MAX], real[WSK_PATH_MAX];
    // realpath resolves links and "..", so a link leading out of the workspace is refused. The
    // slash is part of the comparison: with the root /ws/a the first 6 characters must be
    // "/ws/a/", which keeps out /ws/ab/x and also the workspace directory itself.
    const bool inside = !name.empty() && realpath(root.c_str(), real_root) && realpath(full.c_str(), real) &&
                        std::string(real).compare(0, std::strlen(real_root) + 1, std::string(real_root) + "/") == 0;
    if (!inside || name.find_first_of(" \t\n") != std::string::npos) {
        chooser_left_footer(
            ks_printf(gettext("The file: %s must lie in the workspace and hold no white space."), full.c_str()));
        return false;
    }
    return true;
}

void Wsk_gui_md_notif_item::insert_before_selection(const std::string &file)
{
    insert_near_selection(files, file, GUI_BEFORE_SELECTION);
}

void Wsk_gui_md_notif_item::insert_after_selection(const std::string &file)
{
    insert_near_selection(files, file, GUI_AFTER_SELECTION);
}

// Returns 1 only when each path was added, which holds for an empty list too, and 0 without a
// sheet. A refused path does not stop the rest: of three paths with the second refused, the footer
// shows "1 of 3 added", then the refusal, then "2 of 3 added", and the result is 0.
int Wsk_gui_md_notif_item::add_chooser_notify(Wsk_strlist *paths)
{
    const int total = paths->count();
    int added = 0;
    chooser_left_footer(ks_printf(gettext("%d of %d added"), added, total));
    if (!sheet)
        return 0;
    const char *ws_name = sheet->workspace()->wsname();
    const std::string root = ws_name ? ws_name : "";
    for (Wsk_listelem *e = paths->first(); e != paths->end(); e = e->next) {
        const std::string path = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        // The name after the workspace path and one more character; a path elsewhere is
        // refused by verify_file.
        const bool below = path.compare(0, root.size() + 1, root + "/") == 0;
        // With the root /ws/a, the path /ws/a/src/x.c loses its first 6 characters and becomes
        // src/x.c.
        const std::string name = below ? path.substr(root.size() + 1) : path;
        if (!verify_file(name))
            continue;
        insert_after_selection(name);
        chooser_left_footer(ks_printf(gettext("%d of %d added"), ++added, total));
    }
    return added == total;
}

void Wsk_gui_md_notif_item::delete_selection()
{
    if (!delete_selected(files))
        dialog.print_footer(gettext("No items are selected to delete"));
}

void Wsk_gui_md_notif_item::delete_all()
{
    // The vector and the list widget are cleared separately; leaving out either would make the
    // display differ from what apply stores.
    string_delete_all(files);
    scroll.delete_all();
}

// The address is checked first, then the events, and a refusal leaves the sheet's entries
// untouched with the reason in the footer. The new entry replaces the first row that
// notify_key_equal matches; when no row matches, it is added as a new one.
void Wsk_gui_md_notif_item::apply()
{
    if (!sheet)
        return;
    if (Wsk_gui_md_notify::no_textfield_value(dialog.props_not_mailto)) {
        dialog.print_footer(gettext("Apply failed - missing Mail To: value"));
        return;
    }
    const std::string typed = ks_field_text(dialog.props_not_mailto);
    if (!ks_mail_address_ok(typed)) {
        dialog.print_footer(
            gettext("Apply failed - a Mail To: address may not hold white space nor begin with # or -"));
        return;
    }
    address = typed;
    if (sheet->no_events_selected()) {
        dialog.print_footer(gettext("Apply failed - no Events are selected"));
        return;
    }
    sheet->set_eventlist_from_setting();
    auto entry = std::make_unique<Wsk_notify>();
    entry->set_emailaddr(address.c_str());
    for (const std::string &event : events)
        entry->add_event(event.c_str());
    // Under All, files may still hold names from an earlier Specify, so they are copied only for
    // this scope.
    if (scope == specify)
        for (const std::string &f : files)
            entry->add_file(f.c_str());
    dialog.print_footer("   ");
    // Rows count from 0 and a null entry ends the loop.
    for (int row = 0; Wsk_notify *old = sheet->entry_of_row(row); ++row)
        if (notify_key_equal(*old)) {
            // Copied before the move on the next line leaves entry empty; from here on Reset
            // returns to the applied values.
            sheet->current_entry = entry->copy();
            sheet->replace_entry(row, std::move(entry));
            sheet->replace_scroll_line(row + 1, *sheet->entry_of_row(row));
            return;
        }
    sheet->create_entry(std::move(entry));
    ks_list_set_items(sheet->list_widget, sheet->rows());
}

void Wsk_gui_md_notif_item::reset()
{
    if (!sheet)
        return;
    // setup_panel replaces current_entry while still reading its argument; passing current_entry
    // directly would have it read a destroyed object. Without a current entry the null pointer
    // empties the panel.
    std::unique_ptr<Wsk_notify> current = sheet->current_entry ? sheet->current_entry->copy() : nullptr;
    setup_panel(current.get());
}

void Wsk_gui_md_notif_item::cancel()
{
    // Unlike reset, this leaves the panel as it stands when there is no current entry.
    if (sheet && sheet->current_entry) {
        std::unique_ptr<Wsk_notify> current = sheet->current_entry->copy();
        setup_panel(current.get());
    }
}
