// The sheets' side of the Workspace Properties window: the lists they fill, the buttons
// they make sensitive, the entry dialogs they empty and the form they bring to the front.
#include <Xm/List.h>
#include <Xm/TextF.h>

#include "ks_md_item.h"
#include "ks_md_sheets.h"
#include "ks_widgets.h"
#include "main_shell.h"
#include "ks_ws_props.h"

namespace {

// A sheet without a display has a null list widget, which is skipped here and in empty_list().
void set_rows(Widget list, const std::vector<std::string> &rows)
{
    if (list)
        ks_list_set_items(list, rows);
}

// Replaces the text of ROW (from 1); true when the row was selected.
bool replace_row(Widget list, int row, const std::string &text)
{
    // Asked before the replacement, since the new item need not inherit the selection; the callers
    // use the answer to select the row again.
    const bool selected = XmListPosSelected(list, row);
    XmString s = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    XmListReplaceItemsPos(list, &s, 1, row);
    // The list keeps its own copy of the string, so this one has to be freed here.
    XmStringFree(s);
    return selected;
}

void empty_list(Widget list)
{
    if (list)
        XmListDeleteAllItems(list);
}

// Empties SHEET's list and fills it from the file (read again when it changed).
template <class Sheet> Wsk_errp fill_from_file(Sheet &sheet)
{
    // The rows are set even when get_file() reports an error, so the widget shows what the sheet
    // holds. With an unchanged file these are the rows in memory, unsaved edits included.
    empty_list(sheet.list_widget);
    Wsk_errp err = sheet.get_file();
    set_rows(sheet.list_widget, sheet.rows());
    return err;
}

}  // namespace

// --- access control ---

Wsk_errp Wsk_gui_md_access::setup_scroll() { return fill_from_file(*this); }

// The list is filled first and the form raised last, so the form comes up with its rows, button
// and entry dialog already prepared for this workspace.
void Wsk_gui_md_access::setup_category()
{
    setup_scroll();
    ws_props_shell_c *window = ws_props_window();
    XtSetSensitive(window->ws_props_edit_btn1, ks_md_writable(path()) ? True : False);
    if (ac_item) {
        const char *ws_name = ws_->wsname();
        ks_set_label(ac_item->ws_label, ws_name ? ws_name : "");
        ac_item->empty_panel();
    }
    front_this_layer();
}

void Wsk_gui_md_access::front_this_layer()
{
    if (ws_props_shell_c *window = ws_props_window())
        window->front_layer(Wsk_gui_wsp::access);
}

void Wsk_gui_md_access::clear_scroll_lists() { empty_list(list_widget); }

// Takes a row counted from 0, as get_op() does, whereas replace_scroll_line() and
// add_to_selection() take Motif positions from 1.
bool Wsk_gui_md_access::is_op_selected(int row) const { return XmListPosSelected(list_widget, row + 1); }

void Wsk_gui_md_access::replace_scroll_line(int row, const Wsk_access &entry)
{
    if (replace_row(list_widget, row, build_line(entry)))
        add_to_selection(row);
}

// Under the extended policy XmListSelectPos would drop the other selected rows, so the list is
// switched to multiple selection for this one call and then back. Other policies are left alone,
// and with them the usual rules of the widget apply.
void Wsk_gui_md_access::add_to_selection(int row)
{
    if (XmListPosSelected(list_widget, row))
        return;
    // Selected as in a multiple selection, which keeps the other selected rows.
    unsigned char policy = XmSINGLE_SELECT;
    // The variable must be an unsigned char, the size of this resource, because XtVaGetValues
    // writes through the pointer by that size.
    XtVaGetValues(list_widget, XmNselectionPolicy, &policy, nullptr);
    if (policy == XmEXTENDED_SELECT)
        XtVaSetValues(list_widget, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    // False keeps the selection callbacks from running for a selection made by the program.
    XmListSelectPos(list_widget, row, False);
    if (policy == XmEXTENDED_SELECT)
        XtVaSetValues(list_widget, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
}

// --- locks ---

Wsk_errp Wsk_gui_md_locks::setup_main_scroll() { return fill_from_file(*this); }

void Wsk_gui_md_locks::setup_category()
{
    setup_main_scroll();
    front_this_layer();
}

void Wsk_gui_md_locks::front_this_layer()
{
    if (ws_props_shell_c *window = ws_props_window())
        window->front_layer(Wsk_gui_wsp::locks);
}

void Wsk_gui_md_locks::clear_scroll_list() { empty_list(list_widget); }

// --- notification ---

Wsk_errp Wsk_gui_md_notify::setup_scroll() { return fill_from_file(*this); }

void Wsk_gui_md_notify::setup_category()
{
    setup_scroll();
    ws_props_shell_c *window = ws_props_window();
    const Boolean writable = ks_md_writable(path()) ? True : False;
    for (Widget w : {window->ws_props_entry_btn, window->ws_props_create_btn, window->ws_props_delete_btn2})
        XtSetSensitive(w, writable);
    // A null entry sets the dialog up without one, so nothing from the previously shown workspace
    // is passed on.
    if (notif_item)
        notif_item->setup_panel(nullptr);
    front_this_layer();
}

void Wsk_gui_md_notify::front_this_layer()
{
    if (ws_props_shell_c *window = ws_props_window())
        window->front_layer(Wsk_gui_wsp::notify);
}

void Wsk_gui_md_notify::clear_scroll_lists()
{
    empty_list(list_widget);
    if (notif_item)
        notif_item->delete_all();
}

// Needs a real list widget, as replace_row() does not test for null. The row is selected again
// without callbacks.
void Wsk_gui_md_notify::replace_scroll_line(int row, const Wsk_notify &entry)
{
    if (replace_row(list_widget, row, build_line(entry)))
        XmListSelectPos(list_widget, row, False);
}

bool Wsk_gui_md_notify::no_textfield_value(Widget field) { return ks_field_text(field).empty(); }

bool Wsk_gui_md_notify::no_events_selected() const
{
    // Without an entry-editing object there are no toggles to look at, which counts as no event
    // selected.
    if (!notif_item)
        return true;
    for (Widget toggle : notif_item->dialog.events)
        if (ks_toggle_set(toggle))
            return false;
    return true;
}

void Wsk_gui_md_notify::set_eventlist_from_setting()
{
    if (!notif_item)
        return;
    // Cleared first so that events of an earlier entry do not remain. The toggles share the slot
    // order of ks_op_names: with toggles 0 and 4 set, the list becomes "ferryin-from", "undo".
    notif_item->events.clear();
    for (int slot = 0; slot < 9; ++slot)
        if (ks_toggle_set(notif_item->dialog.events[slot]))
            notif_item->events.push_back(ks_op_names[slot]);
}
