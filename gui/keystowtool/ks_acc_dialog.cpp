/*
 * Runs a Motif dialog that edits who may perform a workspace operation. Widget callbacks recover
 * the dialog object from their client data and forward to its public methods. attach binds a
 * sheet, open or the option menu has setup_panel load one entry into values_, the edit buttons
 * change values_ and the list widget together, and apply hands the result to the sheet and redraws
 * the matching row of the window's list. op_ holds the operation being edited, 9 meaning none, and
 * scope_ the choice of None, All or Specify. attach has to come first, since open and apply return
 * at once while sheet_ is null.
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
#include "ks_md_sheets.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "main_shell.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"

// The index into this table is the operation number used throughout the dialog. ks_op_names, the
// first nine op_buttons and the widget names in create follow the same order, so an operation has
// to be added or moved in all of them together.
const char *const ks_op_labels[9] = {"Ferryin-From",     "Ferryin-To",     "Ferryout-From",      "Ferryout-To",
                                     "Undo",             "Workspace-Delete", "Workspace-Move", "Workspace-Reparent",
                                     "Workspace-Reparent-To"};
const char *const ks_op_names[9] = {"ferryin-from",     "ferryin-to",     "ferryout-from",      "ferryout-to",
                                    "undo",             "workspace-delete", "workspace-move", "workspace-reparent",
                                    "workspace-reparent-to"};

namespace {

props_acc_shell_c *self(XtPointer data) { return static_cast<props_acc_shell_c *>(data); }

void op_cb(Widget w, XtPointer data, XtPointer)
{
    // The menu button carries its operation number as a pointer-sized integer in XmNuserData,
    // which lets one callback serve the whole menu.
    XtPointer op = nullptr;
    XtVaGetValues(w, XmNuserData, &op, nullptr);
    self(data)->choose_operation(static_cast<int>(reinterpret_cast<intptr_t>(op)));
}

template <int Scope> void scope_cb(Widget, XtPointer data, XtPointer call)
{
    // A radio box reports both the toggle that goes off and the one that comes on. Acting on the
    // set one alone gives a single scope change per click.
    if (static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        self(data)->scope_changed(Scope);
}

void before_cb(Widget, XtPointer data, XtPointer) { self(data)->insert(false); }
void after_cb(Widget, XtPointer data, XtPointer) { self(data)->insert(true); }
void delete_cb(Widget, XtPointer data, XtPointer) { self(data)->delete_selection(); }
void delete_all_cb(Widget, XtPointer data, XtPointer) { self(data)->delete_all(); }
void ok_cb(Widget, XtPointer data, XtPointer)
{
    self(data)->apply();
    self(data)->close();
}
void apply_cb(Widget, XtPointer data, XtPointer) { self(data)->apply(); }
void reset_cb(Widget, XtPointer data, XtPointer) { self(data)->reset(); }
void cancel_cb(Widget, XtPointer data, XtPointer) { self(data)->close(); }
void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksAccessControl"), 0); }

// Matches without regard to case, so the lower-case names of the file find the capitalised labels:
// "undo" and "Undo" both give 4. The result 9 stands for an unknown operation and is one past the
// last table index.
int op_of_name(const char *name)
{
    for (int i = 0; i < 9; ++i)
        if (strcasecmp(name, ks_op_labels[i]) == 0)
            return i;
    return 9;
}

}  // namespace

props_acc_shell_c::props_acc_shell_c(Widget parent, Widget rows) : rows_(rows) { create(parent); }

void props_acc_shell_c::create(Widget parent)
{
    // The frame takes its button callbacks by position: OK, Apply, Reset, Cancel, Help.
    const XtCallbackProc callbacks[5] = {ok_cb, apply_cb, reset_cb, cancel_cb, help_btn_cb};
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
    // Stored at index 10, outside the nine real operations. Slot 9 of op_buttons stays null
    // because 9 means no operation, so it must not be used to set the menu history.
    op_buttons[selected_operations] = ks_button("props_acc_select", menu, "<Selected operations>", op_cb, this);
    XtVaSetValues(op_buttons[selected_operations], XmNuserData, reinterpret_cast<XtPointer>(intptr_t{selected_operations}),
                  nullptr);
    const char *const names[9] = {"props_acc_ibfrom", "props_acc_ibto",  "props_acc_obfrom",
                                  "props_acc_obto",   "props_acc_undo",  "props_acc_wsdel",
                                  "props_acc_wsmove", "props_acc_wsrep", "props_acc_wsrepto"};
    for (int i = 0; i < 9; ++i) {
        op_buttons[i] = ks_button(names[i], menu, ks_op_labels[i], op_cb, this);
        XtVaSetValues(op_buttons[i], XmNuserData, reinterpret_cast<XtPointer>(intptr_t{i}), nullptr);
    }
    props_acc_opt1 = ks_option_menu(cap, "props_acc_opt1", menu, "", {});
    // The caption already shows "Operation:" beside the menu, so the option menu's own label is
    // taken out of the layout.
    XtUnmanageChild(XmOptionLabelGadget(props_acc_opt1));

    ks_labelled("props_acc_label3", xmLabelWidgetClass, cap, "Permissions:");
    Widget rc1 = XtVaCreateManagedWidget("props_acc_rc1", xmRowColumnWidgetClass, cap, nullptr);
    Widget rb1 = ks_radio_box("props_acc_rb1", rc1);
    props_acc_none = ks_toggle("props_acc_none", rb1, "None", true);
    props_acc_all = ks_toggle("props_acc_all", rb1, "All", true);
    props_acc_specify = ks_toggle("props_acc_specify", rb1, "Specify", true);
    XtAddCallback(props_acc_none, XmNvalueChangedCallback, scope_cb<none>, this);
    XtAddCallback(props_acc_all, XmNvalueChangedCallback, scope_cb<all>, this);
    XtAddCallback(props_acc_specify, XmNvalueChangedCallback, scope_cb<specify>, this);
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), 15},
                  {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    props_acc_list = XmCreateScrolledList(rc1, const_cast<char *>("props_acc_list"), args, XtNumber(args));
    XtManageChild(props_acc_list);

    // Collects the widgets that make sense for Specify alone; setup_scope greys them out for the
    // other scopes. XmCreateScrolledList returns the list itself, so its parent, the scrolled
    // window, is added too.
    specify_widgets = {props_acc_list, XtParent(props_acc_list)};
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
    ks_set_toggle(props_acc_user, true);
    ks_set_toggle(props_acc_granted, true);

    ks_labelled("props_acc_label9", xmLabelWidgetClass, cap, " ");
    Widget buttons = XtVaCreateManagedWidget("props_acc_rc4", xmRowColumnWidgetClass, cap, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    Widget list_buttons[] = {keep(ks_button("props_acc_before_btn", buttons, "Insert Before", before_cb, this)),
                             keep(ks_button("props_acc_after_btn", buttons, "Insert After", after_cb, this)),
                             keep(ks_button("props_acc_sel_btn", buttons, "Delete", delete_cb, this)),
                             keep(ks_button("props_acc_all_btn", buttons, "Delete All", delete_all_cb, this))};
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

// Resets the panel without reading an entry; that happens in open or choose_operation. The saved
// Specify list is dropped as well, so names from the previous workspace cannot come back through a
// scope change.
void props_acc_shell_c::attach(Ks_access_sheet *sheet, const std::string &ws_name)
{
    sheet_ = sheet;
    ks_set_label(props_acc_ws, ws_name.c_str());
    op_ = 0;
    XtVaSetValues(props_acc_opt1, XmNmenuHistory, op_buttons[0], nullptr);
    values_.clear();
    have_saved_ = false;
    show_values();
    setup_scope(all);
}

void props_acc_shell_c::open(int row)
{
    if (!sheet_)
        return;
    const Wsk_access *entry = sheet_->entry_of_row(row);
    // A row without an entry, or with an operation outside the table, opens the panel with
    // operation 9. Apply and Reset then do nothing until an operation is chosen from the menu.
    setup_panel(entry ? op_of_name(entry->operation()) : 9);
    ks_set_field(props_acc_name, "");
    print_footer("   ");
    XtManageChild(props_acc_form);
    XtPopup(props_acc_shell, XtGrabNone);
    open_ = true;
}

void props_acc_shell_c::close()
{
    // The flag makes a second close do nothing.
    if (open_)
        XtUnmanageChild(props_acc_form);
    open_ = false;
}

// Discards unapplied edits and derives the scope from the stored entry. No entry, or an entry
// without a value list, means All; a value "-" means None; other lists mean Specify. For example,
// the values "alice" and "-@staff" give Specify with two rows. Operation 9 leaves the menu as it
// is and shows None.
void props_acc_shell_c::setup_panel(int op)
{
    op_ = op;
    values_.clear();
    saved_.clear();
    have_saved_ = false;
    int scope = none;
    if (op < 9) {
        XtVaSetValues(props_acc_opt1, XmNmenuHistory, op_buttons[op], nullptr);
        const Wsk_access *entry = sheet_ ? sheet_->list()->find_operation(ks_op_names[op]) : nullptr;
        const Wsk_strlist *values = entry ? entry->values() : nullptr;
        scope = values ? specify : all;
        // values may be null here, so both the start and the condition of the loop test it before
        // using the list.
        for (Wsk_listelem *e = values ? values->first() : nullptr; values && e != values->end(); e = e->next) {
            const char *v = Wsk_strlist::text(e);
            if (v && std::string(v) == "-") {
                scope = none;
                break;
            }
            values_.push_back(v ? v : "");
        }
    }
    show_values();
    scope_ = 3;
    setup_scope(scope);
}

void props_acc_shell_c::show_values() { ks_list_set_items(props_acc_list, values_); }

// Brings the three toggles, the sensitivity of the Specify widgets and scope_ into agreement. It
// leaves values_ alone, so callers fill the list themselves.
void props_acc_shell_c::setup_scope(int scope)
{
    ks_set_toggle(props_acc_none, scope == none);
    ks_set_toggle(props_acc_all, scope == all);
    ks_set_toggle(props_acc_specify, scope == specify);
    for (Widget w : specify_widgets)
        XtSetSensitive(w, scope == specify ? True : False);
    scope_ = scope;
}

void props_acc_shell_c::choose_operation(int op)
{
    if (!sheet_)
        return;
    // Keeps the panel as it stands, because its scope and values are meant to be applied to the
    // rows selected in the window rather than replaced by one entry.
    if (op == selected_operations) {
        op_ = op;
        return;
    }
    // The sheet fetches its file before the entry is looked up. On an error the message is shown
    // and the panel keeps its operation and values.
    if (Wsk_errp err = sheet_->get_file()) {
        issue_errdialog(err->message());
        return;
    }
    setup_panel(op);
}

void props_acc_shell_c::scope_changed(int scope)
{
    // Toggling to the scope already in force must stop here; going on with Specify would reload
    // the list from saved_ and lose newer edits.
    if (!sheet_ || scope == scope_)
        return;
    // Leaving Specify remembers its list so that a trip through None or All can be undone: with
    // "alice" listed, choosing All and then Specify brings "alice" back. If Specify was not in
    // force since the panel was set up, nothing is saved and it starts empty.
    if (scope_ == specify) {
        saved_ = values_;
        have_saved_ = true;
    }
    if (scope == specify) {
        values_ = have_saved_ ? saved_ : std::vector<std::string>{};
        show_values();
    }
    setup_scope(scope);
}

// Checks the name, builds its stored form and puts it at the same index in values_ and in the list
// widget. The two must stay in step, since delete_selection uses a list row as an index into
// values_. A rejected name stays in the field for correction.
void props_acc_shell_c::insert(bool after)
{
    if (!sheet_)
        return;
    const std::string name = ks_field_text(props_acc_name);
    if (!ks_access_name_ok(name)) {
        print_footer(gettext("A name may not be empty nor hold a colon, comma, blank or tab"));
        return;
    }
    const bool user = ks_toggle_set(props_acc_user);
    // The stored form has "-" for denied in front of "@" for a netgroup: user alice granted is
    // "alice", netgroup staff denied is "-@staff".
    const std::string granted = user ? name : "@" + name;
    const std::string value = ks_toggle_set(props_acc_denied) ? "-" + granted : granted;
    // Both forms are searched, so one name cannot be granted and denied at once. Adding alice as
    // denied is refused when "alice" is already listed.
    if (std::find(values_.begin(), values_.end(), granted) != values_.end() ||
        std::find(values_.begin(), values_.end(), "-" + granted) != values_.end()) {
        issue_errdialog(user ? ks_printf(gettext("The user: %s is already in the list."), name.c_str())
                             : ks_printf(gettext("The netgroup: %s%s is already in the list."), "@", name.c_str()));
        return;
    }
    // Plain user names must be known to the password database. A name containing "@" skips that
    // lookup, and a netgroup is not looked up at all.
    if (user && name.find('@') == std::string::npos && !getpwnam(name.c_str())) {
        issue_errdialog(ks_printf(gettext("The user: %s does not exist."), name.c_str()));
        return;
    }
    const std::vector<int> rows = ks_list_selected(props_acc_list);
    // With no selection, Insert Before goes to the top and Insert After to the end. In a list of
    // four with row 2 selected, before gives index 2 and after gives 3; without a selection they
    // give 0 and 4.
    std::size_t at = after ? (rows.empty() ? values_.size() : rows.back() + 1) : (rows.empty() ? 0 : rows.front());
    values_.insert(values_.begin() + static_cast<long>(at), value);
    ks_list_insert(props_acc_list, value, static_cast<int>(at));
    ks_set_field(props_acc_name, "");
    print_footer("   ");
}

void props_acc_shell_c::delete_selection()
{
    const std::vector<int> rows = ks_list_selected(props_acc_list);
    if (rows.empty()) {
        print_footer(gettext("No items are selected to delete"));
        return;
    }
    values_.erase(values_.begin() + rows.front());
    // Motif counts list positions from 1 while values_ counts from 0, hence the added one.
    XmListDeletePos(props_acc_list, rows.front() + 1);
}

void props_acc_shell_c::delete_all()
{
    values_.clear();
    XmListDeleteAllItems(props_acc_list);
}

void props_acc_shell_c::apply_operation(int op)
{
    Wsk_list_ptr<Wsk_strlist> values;
    // All is passed as a null list and None as a list holding just "-", the same forms setup_panel
    // reads back. Specify passes a list even when it is empty, which keeps it distinct from All.
    if (scope_ != all) {
        values.reset(new Wsk_strlist);
        if (scope_ == none)
            values->add_copy("-");
        else
            for (const std::string &v : values_)
                values->add_copy(v.c_str());
    }
    const int row = sheet_->replace_values(ks_op_names[op], values.get());
    // A negative row means there is no line in the window's list to redraw.
    if (row < 0)
        return;
    // The selection is noted before the item is replaced, since new text can lose it, and put back
    // afterwards without calling the selection callbacks. apply works on these selected rows, so a
    // repeated Apply should find them still selected.
    const bool selected = XmListPosSelected(rows_, row + 1);
    XmString s = XmStringCreateLocalized(const_cast<char *>(sheet_->rows()[row].c_str()));
    XmListReplaceItemsPos(rows_, &s, 1, row + 1);
    // The list keeps its own copy of the string, so this one can be freed at once.
    XmStringFree(s);
    if (selected)
        XmListSelectPos(rows_, row + 1, False);
}

void props_acc_shell_c::apply()
{
    if (!sheet_)
        return;
    if (op_ < 9) {
        apply_operation(op_);
        return;
    }
    if (op_ != selected_operations)
        return;
    // Gives the panel's one scope and value list to the operation of each selected row in turn. A
    // row without a known operation ends the loop; the rows before it have already been applied.
    for (int row : ks_list_selected(rows_)) {
        const Wsk_access *entry = sheet_->entry_of_row(row);
        const int op = entry ? op_of_name(entry->operation()) : 9;
        if (op == 9)
            break;
        apply_operation(op);
    }
}

void props_acc_shell_c::reset()
{
    // Loading the entry again throws away edits not yet applied. It needs one real operation, so
    // nothing happens for 9 or for the selected operations.
    if (sheet_ && op_ < 9)
        setup_panel(op_);
}
