/*
 * Edits one notification entry: an address, nine event toggles, and either all files or a list of
 * named ones. attach binds the dialog to a sheet and a workspace and has to come first, since the
 * other actions do nothing without a sheet; open then fills the form from a row or leaves it
 * blank. Edits stay in the widgets, files_ and scope_ until apply checks them, builds a new entry,
 * gives it to the sheet and refreshes the caller's row list. current_ holds a private copy of the
 * entry for reset.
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
#include "ks_md_sheets.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "mgui_util.h"
#include "wsk_path.h"
#include "main_shell.h"

namespace {

props_not_shell_c *self(XtPointer data) { return static_cast<props_not_shell_c *>(data); }

// A change in the radio box calls back for the button going off as well as the one coming on, and
// only the latter counts. The scope is a template argument because the callback's data pointer
// already carries the dialog.
template <int Scope> void scope_cb(Widget, XtPointer data, XtPointer call)
{
    if (static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        self(data)->scope_changed(Scope);
}

// The one dialog, for the chooser's add callback, which gets no data of its own.
props_not_shell_c *the_dialog = nullptr;

int add_chooser_notify(Wsk_strlist *paths)
{
    // The list belongs to this function and is freed on return, so add_chosen must copy the texts
    // it keeps.
    Wsk_strlist_ptr owned(paths);
    return the_dialog ? the_dialog->add_chosen(paths) : 0;
}

void add_cb(Widget, XtPointer data, XtPointer) { self(data)->add_files(); }
void add_help_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksAddFiles"), 0); }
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
void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksNotifEntry"), 0); }

}  // namespace

props_not_shell_c::props_not_shell_c(Widget parent, Widget rows) : rows_(rows)
{
    create(parent);
    the_dialog = this;
}

props_not_shell_c::~props_not_shell_c() { the_dialog = nullptr; }

void props_not_shell_c::create(Widget parent)
{
    const XtCallbackProc callbacks[5] = {ok_cb, apply_cb, reset_cb, cancel_cb, help_btn_cb};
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
        // Index into events, ks_op_names and ks_op_labels alike. It differs from the display
        // position: slot 7 (props_not_wsrep) is shown before slot 6 (props_not_wsmove).
        int slot;
    } toggles[] = {{"props_not_ibfrom", 0}, {"props_not_ibto", 1},   {"props_not_obfrom", 2},
                   {"props_not_obto", 3},   {"props_not_undo", 4},   {"props_not_wsdelete", 5},
                   {"props_not_wsrep", 7},  {"props_not_wsmove", 6}, {"props_not_wsrepto", 8}};
    for (const auto &t : toggles)
        events[t.slot] = ks_toggle(t.name, rc, ks_op_labels[t.slot]);

    ks_labelled("props_not_label5", xmLabelWidgetClass, cap, "Files:");
    Widget files = XtVaCreateManagedWidget("props_not_rc2", xmRowColumnWidgetClass, cap, nullptr);
    Widget rb = ks_radio_box("props_not_rb", XtVaCreateManagedWidget("props_not_rb2", xmRowColumnWidgetClass, files,
                                                                      nullptr));
    props_not_all = ks_toggle("props_not_all", rb, "All", true);
    props_not_specify = ks_toggle("props_not_specify", rb, "Specify", true);
    XtAddCallback(props_not_all, XmNvalueChangedCallback, scope_cb<all>, this);
    XtAddCallback(props_not_specify, XmNvalueChangedCallback, scope_cb<specify>, this);
    Arg args[] = {{const_cast<char *>(XmNvisibleItemCount), 8},
                  {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    props_not_list = XmCreateScrolledList(files, const_cast<char *>("props_not_list"), args, XtNumber(args));
    XtManageChild(props_not_list);
    Widget rowcol2 = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, files, XmNorientation, XmHORIZONTAL,
                                             nullptr);
    specify_widgets = {props_not_list, XtParent(props_not_list),
                       ks_button("props_not_add_btn", rowcol2, "Add to List...", add_cb, this),
                       ks_button("props_not_selection_btn", rowcol2, "Delete", delete_cb, this),
                       ks_button("props_not_all_btn", rowcol2, "Delete All", delete_all_cb, this)};
    // Indexes 2 to 4 are the three buttons, after the list and its scrolled window; a change to
    // the order of specify_widgets must be followed here.
    Wsk_mgui_util::set_btn_size_to_max(3, specify_widgets[2], specify_widgets[3], specify_widgets[4]);
}

void props_not_shell_c::print_footer(const char *text) { ks_set_label(props_not_footer, text); }

void props_not_shell_c::attach(Ks_notify_sheet *sheet, const std::string &ws_name)
{
    // The sheet is only borrowed and must outlive its use here. Dropping current_ keeps a later
    // reset from bringing back an entry of the previous workspace.
    sheet_ = sheet;
    current_.reset();
    root_ = ws_name;
    ks_set_label(props_not_ws, ws_name.c_str());
    setup_panel(nullptr);
}

void props_not_shell_c::open(int row)
{
    if (!sheet_)
        return;
    // A negative row asks for a new entry, and a row without an entry is treated the same way: the
    // form is blank and current_ is null. Otherwise current_ is a copy, so that reset does not
    // depend on the sheet's entry, which a store or delete may replace or remove.
    const Wsk_notify *entry = row < 0 ? nullptr : sheet_->entry_of_row(row);
    current_ = entry ? entry->copy() : nullptr;
    setup_panel(entry);
    print_footer("   ");
    XtManageChild(props_not_form);
    XtPopup(props_not_shell, XtGrabNone);
    open_ = true;
}

void props_not_shell_c::close()
{
    if (open_)
        XtUnmanageChild(props_not_form);
    open_ = false;
}

void props_not_shell_c::setup_panel(const Wsk_notify *entry)
{
    ks_set_field(props_not_mailto, entry && entry->address() ? entry->address() : "");
    for (int slot = 0; slot < 9; ++slot)
        ks_set_toggle(events[slot], entry && entry->has_event(ks_op_names[slot]));
    files_.clear();
    saved_.clear();
    int scope = all;
    // No file list at all means the scope "all". A list means "specify" unless it holds ".", which
    // also stands for all files and ends the reading there.
    if (const Wsk_strlist *files = entry ? entry->files() : nullptr) {
        scope = specify;
        for (Wsk_listelem *e = files->first(); e != files->end(); e = e->next) {
            const char *name = Wsk_strlist::text(e);
            if (name && std::string(name) == ".") {
                scope = all;
                break;
            }
            files_.push_back(name ? name : "");
        }
    }
    show_files();
    setup_scope(scope);
}

void props_not_shell_c::show_files() { ks_list_set_items(props_not_list, files_); }

void props_not_shell_c::setup_scope(int scope)
{
    ks_set_toggle(props_not_all, scope == all);
    ks_set_toggle(props_not_specify, scope == specify);
    for (Widget w : specify_widgets)
        XtSetSensitive(w, scope == specify ? True : False);
    scope_ = scope;
}

void props_not_shell_c::scope_changed(int scope)
{
    // Choosing the scope already in force must do nothing: with "specify" active, going on would
    // put the older saved_ over names added since.
    if (!sheet_ || scope == scope_)
        return;
    if (scope == all) {
        // The names are kept for a change of mind: with two files listed, All and then Specify
        // brings the same two back. The list keeps showing them greyed out, and apply ignores them
        // under "all".
        saved_ = files_;
    } else {
        files_ = saved_;
        show_files();
    }
    setup_scope(scope);
}

void props_not_shell_c::add_files()
{
    if (!sheet_)
        return;
    // The chooser is built on first use and kept; the directory is set on each call because attach
    // may have changed root_ in between.
    if (!chooser_) {
        chooser_ = std::make_unique<WSSfileChooser>(props_not_shell);
        FChooser_c &d = chooser_->dialog;
        d.setTitle(gettext("Forgebay Configuring: Add Notification Files"));
        chooser_->addCallback = add_chooser_notify;
        XtAddCallback(d.helpButton, XmNactivateCallback, add_help_cb, nullptr);
        XtAddCallback(d.fcDlg, XmNhelpCallback, add_help_cb, nullptr);
    }
    chooser_->setWsDirectory(root_.c_str());
    chooser_->load(root_.c_str());
    chooser_->show();
}

int props_not_shell_c::add_chosen(Wsk_strlist *paths)
{
    const int total = paths->count();
    int added = 0;
    chooser_->setFooter(ks_printf(gettext("%d of %d added"), added, total));
    char real_root[WSK_PATH_MAX];
    // The root is resolved too, so that a workspace reached through a symbolic link still compares
    // equal with the resolved paths of its files.
    if (!realpath(root_.c_str(), real_root))
        return 0;
    for (Wsk_listelem *e = paths->first(); e != paths->end(); e = e->next) {
        const std::string path = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        // Takes the part after the root and its slash: with root "/ws/a" (5 characters),
        // "/ws/a/src/x.c" gives "src/x.c" from position 6. A path no longer than the root gives an
        // empty name.
        const std::string name = path.size() > root_.size() ? path.substr(root_.size() + 1) : "";
        const std::string full = root_ + "/" + name;
        char real[WSK_PATH_MAX];
        // Both the path as given and its resolved form must begin with the root plus a slash. The
        // slash keeps "/ws/ab/x" from passing as a file of "/ws/a", and the resolved form catches
        // a symbolic link inside the workspace that leads out of it.
        const bool inside = path.compare(0, root_.size() + 1, root_ + "/") == 0 && !name.empty() &&
                            realpath(full.c_str(), real) &&
                            std::string(real).compare(0, std::strlen(real_root) + 1, std::string(real_root) + "/") == 0;
        struct stat st;
        if (std::find(files_.begin(), files_.end(), name) != files_.end()) {
            chooser_->setFooter(ks_printf(gettext("The file: %s is already in the list."), name.c_str()));
        } else if (stat(full.c_str(), &st) != 0) {
            chooser_->setFooter(ks_printf(gettext("The file: %s does not exist."), full.c_str()));
        } else if (!inside || name.find_first_of(" \t\n") != std::string::npos) {
            chooser_->setFooter(
                ks_printf(gettext("The file: %s must lie in the workspace and hold no white space."), full.c_str()));
        } else {
            // A new name goes right below the selected row, or at the end without a selection:
            // with row 1 selected, at is 2. files_ and the list widget get the same index, because
            // deletion relies on their rows matching.
            const int after = ks_list_first_selected(props_not_list);
            const std::size_t at = after < 0 ? files_.size() : static_cast<std::size_t>(after) + 1;
            files_.insert(files_.begin() + static_cast<long>(at), name);
            ks_list_insert(props_not_list, name, static_cast<int>(at));
            chooser_->setFooter(ks_printf(gettext("%d of %d added"), ++added, total));
        }
    }
    // 1 only when each chosen path was added; one refusal makes it 0, though the names that were
    // accepted stay in the list.
    return added == total;
}

void props_not_shell_c::delete_selection()
{
    const int row = ks_list_first_selected(props_not_list);
    if (row < 0) {
        print_footer(gettext("No items are selected to delete"));
        return;
    }
    files_.erase(files_.begin() + row);
    // files_ counts from 0 but Motif list positions count from 1. Position 0 means the last item
    // to XmListDeletePos, so passing ROW unchanged for the first row would remove the wrong line.
    XmListDeletePos(props_not_list, row + 1);
}

void props_not_shell_c::delete_all()
{
    files_.clear();
    XmListDeleteAllItems(props_not_list);
}

void props_not_shell_c::apply()
{
    if (!sheet_)
        return;
    const std::string address = ks_field_text(props_not_mailto);
    if (address.empty()) {
        print_footer(gettext("Apply failed - missing Mail To: value"));
        return;
    }
    if (!ks_mail_address_ok(address)) {
        print_footer(gettext("Apply failed - a Mail To: address may not hold white space nor begin with # or -"));
        return;
    }
    // Built apart from the sheet, so the refusal for missing events can still return with the
    // sheet's list untouched.
    auto entry = std::make_unique<Wsk_notify>();
    entry->set_emailaddr(address.c_str());
    for (int slot = 0; slot < 9; ++slot)
        if (ks_toggle_set(events[slot]))
            entry->add_event(ks_op_names[slot]);
    if (!entry->events() || entry->events()->empty()) {
        print_footer(gettext("Apply failed - no Events are selected"));
        return;
    }
    // Under "all" the entry gets no files, which setup_panel reads back as "all".
    if (scope_ == specify)
        for (const std::string &f : files_)
            entry->add_file(f.c_str());
    print_footer("   ");
    // Copied before the move, which leaves ENTRY null; from now on reset returns to these applied
    // values.
    current_ = entry->copy();
    sheet_->store_entry(std::move(entry));
    ks_list_set_items(rows_, sheet_->rows());
}

void props_not_shell_c::reset()
{
    // Goes back to the entry as opened or last applied, or to a blank form when a new entry has
    // not been applied yet. The sheet is not changed.
    if (sheet_)
        setup_panel(current_.get());
}
