/*
 * Builds the access control properties window from Motif widgets and runs the edits made in it.
 * The window object holds the widgets and a pointer to the object that edits through it; the
 * widget callbacks get the window as client data and reach the editor by that pointer. An entry is
 * copied out of the sheet into the panel, where its users and netgroups live in the vector values,
 * with the scrolled list as their display. Changing the scope or inserting and deleting rows
 * alters the vector, and the sheet gets the new values when apply runs.
 */
#include "ks_acc_dialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <libintl.h>
#include <pwd.h>

#include "Caption.h"
#include "DwHelp.h"
#include "ScrolledLabel.h"
#include "ks_md_item.h"
#include "ks_md_sheets.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "ks_ws_props.h"
#include "main_shell.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"

namespace {

// A button of the dialog that runs OP of the object editing through it.
template <auto Op> constexpr XtCallbackProc on_item = ks_item_cb<props_acc_shell_c, Op>;

// The object editing through the dialog, or null.
Wsk_gui_md_ac_item *item_of(XtPointer data) { return static_cast<props_acc_shell_c *>(data)->item; }

// Every button of the operation menu shares this callback and the same client data, so the
// operation number travels in the button's XmNuserData, where create stored it.
void op_cb(Widget w, XtPointer data, XtPointer)
{
    XtPointer op = nullptr;
    XtVaGetValues(w, XmNuserData, &op, nullptr);
    if (Wsk_gui_md_ac_item *item = item_of(data))
        item->change_op(static_cast<int>(reinterpret_cast<intptr_t>(op)));
}

template <int Scope> void scope_cb(Widget, XtPointer data, XtPointer call)
{
    // A radio box reports a change both for the toggle going off and for the one coming on. Acting
    // on the set one alone gives a single scope change per click.
    if (static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        if (Wsk_gui_md_ac_item *item = item_of(data))
            item->scope_val_changed(Scope);
}

int chosen_type(const props_acc_shell_c &d)
{
    // Looks at the User toggle alone, so whenever it is not set the answer is netgroup.
    return ks_toggle_set(d.props_acc_user) ? Wsk_gui_md_ac_item::user : Wsk_gui_md_ac_item::netgroup;
}

void before_cb(Widget, XtPointer data, XtPointer)
{
    if (Wsk_gui_md_ac_item *item = item_of(data))
        item->insert_before(chosen_type(item->dialog));
}
void after_cb(Widget, XtPointer data, XtPointer)
{
    if (Wsk_gui_md_ac_item *item = item_of(data))
        item->insert_after(chosen_type(item->dialog));
}
// Applies first and then closes, because close only hides the window and writes nothing back. The
// window goes away whatever apply did.
void ok_cb(Widget w, XtPointer data, XtPointer)
{
    on_item<&Wsk_gui_md_ac_item::apply>(w, data, nullptr);
    static_cast<props_acc_shell_c *>(data)->close();
}
void cancel_cb(Widget, XtPointer data, XtPointer) { static_cast<props_acc_shell_c *>(data)->close(); }
void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksAccessControl"), 0); }

// Goes through the properties window, which must therefore exist before an editing object is
// constructed.
props_acc_shell_c &acc_dialog() { return ws_props_window()->acc_dialog(); }

}  // namespace

props_acc_shell_c::props_acc_shell_c(Widget parent) { create(parent); }

void props_acc_shell_c::create(Widget parent)
{
    // The position in this array ties a callback to its button in the frame: OK, Apply, Reset,
    // Cancel, Help. Reordering it would swap what the buttons do.
    const XtCallbackProc callbacks[5] = {ok_cb, on_item<&Wsk_gui_md_ac_item::apply>,
                                         on_item<&Wsk_gui_md_ac_item::reset>, cancel_cb, help_btn_cb};
    const Ks_dialog_frame f = ks_dialog_frame(parent,
                                              {"props_acc_shell", "props_acc_form", "props_acc_footer",
                                               "props_acc_dialog", "props_acc_form1", "props_acc_"},
                                              "Forgebay Configuring: Access Control Properties", "   ", callbacks, this);
    props_acc_shell = f.shell;
    props_acc_form = f.form;
    props_acc_footer = f.footer;
    Widget cap = XtVaCreateManagedWidget("widget1", dwCaptionWidgetClass, f.work, XmNtopAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, nullptr);
    ks_labelled("props_acc_label1", xmLabelWidgetClass, cap, "Workspace:");
    props_acc_ws = ks_labelled("props_acc_ws", dwScrolledLabelWidgetClass, cap, "<workspace>");

    ks_labelled("props_acc_label8", xmLabelWidgetClass, cap, "Operation:");
    Widget menu = XmCreatePulldownMenu(cap, const_cast<char *>("props_acmenu1"), nullptr, 0);
    op_buttons[Wsk_gui_md_access::selected_operations] = ks_button("props_acc_select", menu, "<Selected operations>", op_cb, this);
    // op_cb reads this number back, so a button without it would be taken for operation 0.
    XtVaSetValues(op_buttons[Wsk_gui_md_access::selected_operations], XmNuserData, reinterpret_cast<XtPointer>(intptr_t{Wsk_gui_md_access::selected_operations}),
                  nullptr);
    const char *const names[9] = {"props_acc_ibfrom", "props_acc_ibto",  "props_acc_obfrom",
                                  "props_acc_obto",   "props_acc_undo",  "props_acc_wsdel",
                                  "props_acc_wsmove", "props_acc_wsrep", "props_acc_wsrepto"};
    // The index is at once the operation number, the slot in op_buttons and the place in names and
    // ks_op_labels. The tables must keep the same order, or a button would show one operation and
    // edit another. One slot of op_buttons between these nine and the selected-operations button
    // stays null.
    for (int i = 0; i < 9; ++i) {
        op_buttons[i] = ks_button(names[i], menu, ks_op_labels[i], op_cb, this);
        XtVaSetValues(op_buttons[i], XmNuserData, reinterpret_cast<XtPointer>(intptr_t{i}), nullptr);
    }
    props_acc_opt1 = ks_option_menu(cap, "props_acc_opt1", menu, "", {});
    // The caption already has its own "Operation:" label, so the option menu's built-in one is
    // taken out of the layout.
    XtUnmanageChild(XmOptionLabelGadget(props_acc_opt1));

    ks_labelled("props_acc_label3", xmLabelWidgetClass, cap, "Permissions:");
    Widget rc1 = XtVaCreateManagedWidget("props_acc_rc1", xmRowColumnWidgetClass, cap, nullptr);
    Widget rb1 = ks_radio_box("props_acc_rb1", rc1);
    props_acc_none = ks_toggle("props_acc_none", rb1, "None", true);
    props_acc_all = ks_toggle("props_acc_all", rb1, "All", true);
    props_acc_specify = ks_toggle("props_acc_specify", rb1, "Specify", true);
    XtAddCallback(props_acc_none, XmNvalueChangedCallback, scope_cb<Wsk_gui_md_ac_item::none>, this);
    XtAddCallback(props_acc_all, XmNvalueChangedCallback, scope_cb<Wsk_gui_md_ac_item::all>, this);
    XtAddCallback(props_acc_specify, XmNvalueChangedCallback, scope_cb<Wsk_gui_md_ac_item::specify>, this);
    // Single selection leaves at most one selected row, which gives Insert Before and Insert After
    // one place to work from.
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), 15},
                  {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    props_acc_list = XmCreateScrolledList(rc1, const_cast<char *>("props_acc_list"), args, XtNumber(args));
    XtManageChild(props_acc_list);

    // The parent of a scrolled list is its scrolled window, so the scroll bars change sensitivity
    // along with the rows.
    specify_widgets = {props_acc_list, XtParent(props_acc_list)};
    // Records a widget that makes sense only under Specify and hands it back, so the call can wrap
    // a creation. A new control for editing single names belongs in here too, or it stays usable
    // under None and All.
    auto keep = [this](Widget w) {
        specify_widgets.push_back(w);
        return w;
    };
    keep(ks_labelled("props_acc_label4", xmLabelWidgetClass, cap, "Name:"));
    props_acc_name = keep(XtVaCreateManagedWidget("props_acc_name", xmTextFieldWidgetClass, cap, XmNcolumns, 24, nullptr));
    keep(ks_labelled("props_acc_label5", xmLabelWidgetClass, cap, "Type:"));
    Widget rb2 = ks_radio_box("props_acc_rb2", XtVaCreateManagedWidget("props_acc_rc2", xmRowColumnWidgetClass, cap, nullptr));
    props_acc_user = keep(ks_toggle("props_acc_user", rb2, "User", true));
    props_acc_netgrp = keep(ks_toggle("props_acc_netgrp", rb2, "Netgroup", true));
    keep(ks_labelled("props_acc_label6", xmLabelWidgetClass, cap, "Access:"));
    Widget rb3 = ks_radio_box("props_acc_rb3", XtVaCreateManagedWidget("props_acc_rc3", xmRowColumnWidgetClass, cap, nullptr));
    props_acc_granted = keep(ks_toggle("props_acc_granted", rb3, "Granted", true));
    props_acc_denied = keep(ks_toggle("props_acc_denied", rb3, "Denied", true));
    // Gives both radio boxes a definite choice from the start, as chosen_type and the verify
    // methods read them without checking for an empty choice.
    ks_set_toggle(props_acc_user, true);
    ks_set_toggle(props_acc_granted, true);

    ks_labelled("props_acc_label9", xmLabelWidgetClass, cap, " ");
    Widget buttons = XtVaCreateManagedWidget("props_acc_rc4", xmRowColumnWidgetClass, cap, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    list_buttons[0] = keep(ks_button("props_acc_before_btn", buttons, "Insert Before", before_cb, this));
    list_buttons[1] = keep(ks_button("props_acc_after_btn", buttons, "Insert After", after_cb, this));
    list_buttons[2] = keep(
        ks_button("props_acc_sel_btn", buttons, "Delete", on_item<&Wsk_gui_md_ac_item::delete_selection>, this));
    list_buttons[3] = keep(
        ks_button("props_acc_all_btn", buttons, "Delete All", on_item<&Wsk_gui_md_ac_item::delete_all>, this));
    Wsk_mgui_util::set_btn_size_to_max(4, list_buttons[0], list_buttons[1], list_buttons[2], list_buttons[3]);
    ks_labelled("props_acc_label10", xmLabelWidgetClass, cap, " ");
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, cap, nullptr);
    Widget rowcol4 = XtVaCreateManagedWidget("rowcol4", xmRowColumnWidgetClass, frame1, nullptr);
    ks_labelled("props_acc_label7", xmLabelWidgetClass, rowcol4, "@ = Netgroup");
    ks_labelled("props_acc_label2", xmLabelWidgetClass, rowcol4, "- = Access Denied");
}

void props_acc_shell_c::print_footer(const char *text) { ks_set_label(props_acc_footer, text); }

void props_acc_shell_c::issue_errdialog(const std::string &text)
{
    ks_show_error(error_dialog_, props_acc_shell, text.c_str());
}

// Unmanages the form without destroying it, so the widgets and the editor pointer stay valid. A
// second call finds open false and does nothing.
void props_acc_shell_c::close()
{
    if (open)
        XtUnmanageChild(props_acc_form);
    open = false;
}

// --- the entry-editing object ---

Wsk_gui_md_ac_item::Wsk_gui_md_ac_item()
    : Wsk_gui_md_item(acc_dialog().props_acc_ws, acc_dialog().props_acc_list, acc_dialog().props_acc_name),
      dialog(acc_dialog())
{
    // The latest editing object takes over the window, and from here on the callbacks reach this
    // one.
    dialog.item = this;
}

Wsk_gui_md_ac_item::~Wsk_gui_md_ac_item()
{
    // Clears the pointer only if it is still ours. If A is built, then B, destroying A leaves B
    // attached; clearing without the test would cut B off.
    if (dialog.item == this)
        dialog.item = nullptr;
}

// Fills the panel from a row of the sheet. A null result means no error, and it is also what an
// absent sheet, a row out of range or a row without an entry gives.
Wsk_errp Wsk_gui_md_ac_item::init_panel(int row)
{
    if (!sheet || row < 0 || row >= static_cast<int>(sheet->rows().size()))
        return nullptr;
    const std::string &line = sheet->rows()[row];
    // The operation is the text before the first blank: "abc def" gives "abc". Without a blank,
    // find returns npos and the whole line is used.
    const Wsk_access *entry = sheet->access_from_op_string(line.substr(0, line.find(' ')).c_str());
    return entry ? setup_panel(entry->copy()) : nullptr;
}

// Needs a sheet, which init_panel and change_op check before they call. The file is fetched first,
// so on an error the panel still shows what it showed before.
Wsk_errp Wsk_gui_md_ac_item::setup_panel(std::unique_ptr<Wsk_access> entry)
{
    if (Wsk_errp err = sheet->get_file())
        return err;
    const char *ws_name = sheet->workspace()->wsname();
    ks_set_label(ws_label, ws_name ? ws_name : "");
    op = sheet->current_op = Wsk_gui_md_access::acl_op_to_op(entry->operation());
    scope = prev_scope = not_set;
    ks_set_field(name_field, "");
    // Names saved from the previous entry must not reappear when Specify is chosen for this one.
    saved.clear();
    setup_scope(setup_scope_and_scroll(*entry));
    return nullptr;
}

// Shows the entry in the menu and list and tells which scope it stands for. Null values mean All,
// a value of "-" means None, and anything else is Specify. So {"joe", "-@ops"} gives Specify with
// two rows, while a list that exists but is empty gives Specify with no rows.
int Wsk_gui_md_ac_item::setup_scope_and_scroll(const Wsk_access &entry)
{
    const int entry_op = Wsk_gui_md_access::acl_op_to_op(entry.operation());
    // Such an operation has no button of its own to select in the menu. Returning here leaves the
    // menu, the values and the list as they were.
    if (entry_op >= 9)
        return none;
    XtVaSetValues(dialog.props_acc_opt1, XmNmenuHistory, dialog.op_buttons[entry_op], nullptr);
    values.clear();
    std::vector<std::string> listed;
    const Wsk_strlist *entry_values = entry.values();
    int found = entry_values ? specify : all;
    // The test on entry_values is repeated in the condition because end() may not be called
    // through a null pointer.
    for (Wsk_listelem *e = entry_values ? entry_values->first() : nullptr; entry_values && e != entry_values->end();
         e = e->next) {
        const std::string v = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        values.push_back(v);
        // From a "-" onward the values are still collected, but they no longer go to the visible
        // list.
        if (found == specify && v == "-")
            found = none;
        if (found == specify)
            listed.push_back(v);
    }
    ks_list_set_items(scroll.list, listed);
    return found;
}

// Sets the toggles and the scope for values that are already in place. Unlike scope_val_changed,
// it neither saves nor replaces them.
void Wsk_gui_md_ac_item::setup_scope(int new_scope)
{
    ks_set_toggle(dialog.props_acc_none, new_scope == none);
    ks_set_toggle(dialog.props_acc_all, new_scope == all);
    ks_set_toggle(dialog.props_acc_specify, new_scope == specify);
    toggle_specify_items(new_scope == specify);
    scope = new_scope;
}

void Wsk_gui_md_ac_item::toggle_specify_items(bool on) { set_specify_sensitive(dialog.specify_widgets, on); }

// Puts the panel back to operation 0 with scope All and no rows. It may be called without a sheet.
void Wsk_gui_md_ac_item::empty_panel()
{
    XtVaSetValues(dialog.props_acc_opt1, XmNmenuHistory, dialog.op_buttons[0], nullptr);
    op = 0;
    if (sheet)
        sheet->current_op = 0;
    values.clear();
    saved.clear();
    ks_list_set_items(scroll.list, {});
    setup_scope(all);
}

void Wsk_gui_md_ac_item::change_op(int new_op)
{
    if (!sheet)
        return;
    // Here the panel keeps its present values and only the target changes, so that apply can write
    // them to each selected row.
    if (new_op == Wsk_gui_md_access::selected_operations) {
        sheet->current_op = new_op;
        return;
    }
    if (Wsk_errp err = sheet->get_file()) {
        dialog.issue_errdialog(err->message());
        return;
    }
    sheet->current_op = new_op;
    const Wsk_access *entry = sheet->access_from_op_string(Wsk_gui_md_access::op_to_acl_op(new_op));
    // An operation with no entry yet starts from a new one without values. An existing entry is
    // copied, since setup_panel calls get_file again and should not depend on the sheet's own
    // object across that call.
    std::unique_ptr<Wsk_access> copy =
        entry ? entry->copy()
              : std::make_unique<Wsk_access>(nullptr, Wsk_gui_md_access::op_to_acl_op(new_op), nullptr);
    if (Wsk_errp err = setup_panel(std::move(copy)))
        dialog.issue_errdialog(err->message());
}

// Turns the values into those of the new scope. Choosing the present scope again is ignored, which
// keeps a repeated click from replacing the edited names.
void Wsk_gui_md_ac_item::scope_val_changed(int new_scope)
{
    if (!sheet || new_scope == scope)
        return;
    prev_scope = scope;
    scope = new_scope;
    // Must come before setup_values, which overwrites values. Saving only on leaving Specify lets
    // the names survive a detour: from Specify with {a, b} to All, to None and back gives {a, b}
    // again.
    if (new_scope != specify && prev_scope == specify)
        save_specify_values();
    setup_values(new_scope);
    toggle_specify_items(new_scope == specify);
}

void Wsk_gui_md_ac_item::save_specify_values()
{
    saved = values;
}

// None is kept as the single value "-" and All as an empty vector. For these two the list keeps
// its old rows, which toggle_specify_items makes insensitive.
void Wsk_gui_md_ac_item::setup_values(int new_scope)
{
    if (new_scope == none) {
        values = {"-"};
    } else if (new_scope == all) {
        values.clear();
    } else {
        // The list shows what Specify gives, so that its rows stay the values.
        values = saved;
        ks_list_set_items(scroll.list, values);
    }
}

void Wsk_gui_md_ac_item::insert_before(int type)
{
    type == user ? insert_user(GUI_BEFORE_SELECTION) : insert_netgroup(GUI_BEFORE_SELECTION);
}

void Wsk_gui_md_ac_item::insert_after(int type)
{
    type == user ? insert_user(GUI_AFTER_SELECTION) : insert_netgroup(GUI_AFTER_SELECTION);
}

// A name that fails the check stays in the text field for correction; the field is cleared only
// after a successful insert.
void Wsk_gui_md_ac_item::insert_user(Gui_scrolling_list_pos where)
{
    std::string value;
    if (!sheet || !verify_user(value))
        return;
    where == GUI_BEFORE_SELECTION ? insert_before_selection(value) : insert_after_selection(value);
    clear_insert_textfield();
}

void Wsk_gui_md_ac_item::insert_netgroup(Gui_scrolling_list_pos where)
{
    std::string value;
    if (!sheet || !verify_netgroup(value))
        return;
    where == GUI_BEFORE_SELECTION ? insert_before_selection(value) : insert_after_selection(value);
    clear_insert_textfield();
}

void Wsk_gui_md_ac_item::insert_before_selection(const std::string &value)
{
    insert_near_selection(values, value, GUI_BEFORE_SELECTION);
}

void Wsk_gui_md_ac_item::insert_after_selection(const std::string &value)
{
    insert_near_selection(values, value, GUI_AFTER_SELECTION);
}

// A name may be listed once, whatever its access. With "-joe" in the list, adding joe as granted
// is refused, and so is the reverse. Pass the name without its minus sign.
bool Wsk_gui_md_ac_item::already_listed(const std::string &granted, const std::string &shown)
{
    if (!scroll.member_of(granted.c_str(), 0) && !scroll.member_of(("-" + granted).c_str(), 0))
        return false;
    dialog.issue_errdialog(shown);
    return true;
}

// The empty string stands for a rejected name, and the footer then already tells why, so callers
// just stop.
std::string Wsk_gui_md_ac_item::typed_name()
{
    const std::string name = ks_field_text(name_field);
    if (ks_access_name_ok(name))
        return name;
    dialog.print_footer(gettext("A name may not be empty nor hold a colon, comma, blank or tab"));
    return "";
}

// Checks the form of the name, then duplicates, then the password database, and writes out only on
// success.
bool Wsk_gui_md_ac_item::verify_user(std::string &out)
{
    const std::string name = typed_name();
    if (name.empty())
        return false;
    if (already_listed(name, ks_printf(gettext("The user: %s is already in the list."), name.c_str())))
        return false;
    // The local password database can't vouch for a user of another domain, so such names skip the
    // lookup.
    if (!other_domain(name) && !getpwnam(name.c_str())) {
        dialog.issue_errdialog(ks_printf(gettext("The user: %s does not exist."), name.c_str()));
        return false;
    }
    // Denied access is stored as a leading minus: joe becomes "-joe".
    out = ks_toggle_set(dialog.props_acc_denied) ? "-" + name : name;
    return true;
}

bool Wsk_gui_md_ac_item::verify_netgroup(std::string &out)
{
    const std::string name = typed_name();
    if (name.empty())
        return false;
    // The "@" is part of the name compared, so the user ops and the netgroup ops can both be
    // listed.
    if (already_listed("@" + name,
                       ks_printf(gettext("The netgroup: %s%s is already in the list."), "@", name.c_str())))
        return false;
    // The minus goes before the at sign, as in "-@ops"; already_listed builds the same form when
    // it looks for a denied entry.
    out = ks_toggle_set(dialog.props_acc_denied) ? "-@" + name : "@" + name;
    return true;
}

void Wsk_gui_md_ac_item::clear_insert_textfield()
{
    ks_set_field(name_field, "");
    dialog.print_footer("   ");
}

void Wsk_gui_md_ac_item::delete_selection()
{
    if (!delete_selected(values))
        dialog.print_footer(gettext("No items are selected to delete"));
}

// The vector and the widget are emptied separately and both steps are needed. The scope stays
// Specify, so a later apply hands over an empty list, not the null that means All.
void Wsk_gui_md_ac_item::delete_all()
{
    string_delete_all(values);
    scroll.delete_all();
}

// Writes the panel's values to one operation. All goes over as a null list, None as a list holding
// "-", and Specify as the names in order.
void Wsk_gui_md_ac_item::apply_operation(int entry_op)
{
    Wsk_list_ptr<Wsk_strlist> entry_values;
    if (scope != all) {
        entry_values.reset(new Wsk_strlist);
        for (const std::string &v : values)
            entry_values->add_copy(v.c_str());
    }
    const int row = sheet->replace_values(Wsk_gui_md_access::op_to_acl_op(entry_op), entry_values.get());
    if (row >= 0)
        sheet->replace_scroll_line(row + 1, *sheet->entry_of_row(row));
}

// A number below 9 is a single operation and is written alone. With selected operations, the same
// values go to each row selected in the sheet.
void Wsk_gui_md_ac_item::apply()
{
    if (!sheet)
        return;
    if (sheet->current_op < 9) {
        apply_operation(sheet->current_op);
        return;
    }
    if (sheet->current_op != Wsk_gui_md_access::selected_operations)
        return;
    for (int row = 0;; ++row) {
        const int row_op = sheet->get_op(row);
        // An operation number of 9 or more marks the end of the rows; the loop has no other bound.
        if (row_op >= 9)
            break;
        if (sheet->is_op_selected(row))
            apply_operation(row_op);
    }
}

// Reads the entry from the sheet again through change_op, which drops the unsaved edits. With
// selected operations there is no single entry to read, so nothing changes.
void Wsk_gui_md_ac_item::reset()
{
    if (sheet && sheet->current_op < 9)
        change_op(sheet->current_op);
}
