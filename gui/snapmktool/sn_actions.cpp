// The actions of snapmktool's main window: categories, field checks, create or update,
// extract, the workspace defaults, the file list and its buttons.
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dirent.h>
#include <libintl.h>
#include <sys/stat.h>
#include <vector>

#include "FileChooser.h"
#include "mgui_util.h"
#include "sn_command.h"
#include "sn_gui.h"
#include "sn_wsviewer.h"
#include "wsk_list.h"
#include "wsk_snapmark.h"
#include "wsk_sndata.h"
#include "wsk_startup.h"

namespace {
const char *tr(const char *text) { return gettext(text); }

Wsk_gui &g() { return get_gui(); }

// The Creation workspace as typed; empty when none is.
std::string get_workspace_name() { return sn_text_of(get_main_shell_win().wks_text); }

// The result is cut at 4095 characters, so a very long path shortens the message instead of
// overrunning the buffer.
std::string format(const char *fmt, ...)
{
    char out[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(out, sizeof out, fmt, ap);
    va_end(ap);
    return out;
}

// Shows ERR's text; true when there was an error.
bool shown(Wsk_errp err)
{
    // Callers use the result to leave early. Applied to an error made on the spot, !shown(...)
    // shows the message and gives false.
    if (!err)
        return false;
    g().showError(err->message());
    return true;
}

bool is_set(Widget toggle) { return XmToggleButtonGetState(toggle); }

bool exists(const std::string &path)
{
    // stat follows symbolic links, so a link to nothing counts as missing.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// 0 for an empty field, 2 when its path exists, else 1.
int cp_verify_textfield(Widget field)
{
    const std::string text = sn_text_of(field);
    if (text.empty())
        return 0;
    return exists(sn_full_path(text)) ? 2 : 1;
}

// 0 for an empty field, 2 when the directory of its path exists, else 1.
int cp_verify_textfield_path(Widget field)
{
    const std::string text = sn_text_of(field);
    if (text.empty())
        return 0;
    std::string path = sn_full_path(text);
    // For "/ws/snap" the directory is "/ws"; a slash at position 0, as in "/snap", gives "/"
    // instead of an empty string. The last component is not checked, so the name of a new file
    // passes.
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    return sn_is_directory(dir) ? 2 : 1;
}

// True for a workspace, or a directory the user takes as one.
bool cp_is_a_workspace(const std::string &path)
{
    if (sn_is_workspace(path))
        return true;
    // A path that exists is left to the user, where 1 from ask() means to go on; a missing one is
    // refused with a message.
    if (exists(path))
        return g().ask(format(tr("\"%s\"\n is not a workspace. Would you like to continue?"), path.c_str())) == 1;
    shown(wsk_make_err(WSK_E_NOT_WORKSPACE_OR_DIR, 0, tr("\"%s\" is not a workspace or a directory"), path.c_str()));
    return false;
}

// The destination of an extraction; sets ALLOW_NONEMPTY after Yes to a non-empty directory.
bool cp_verify_dest_path(const std::string &path, bool &allow_nonempty)
{
    // Reset first, so that a Yes given for an earlier directory cannot carry over.
    allow_nonempty = false;
    struct stat st;
    // A missing destination passes; CP_extract_callback has already checked that the directory
    // above it exists.
    if (::stat(path.c_str(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode))
        return !shown(wsk_make_err(WSK_E_SNAP_NOT_A_DIRECTORY, 0, tr("\"%s\" is not a directory"), path.c_str()));
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return !shown(wsk_make_err(WSK_E_OPENDIR, errno, tr("Opendir of \"%s\" failed"), path.c_str()));
    // Directories list "." and ".." themselves, so these two do not count as content.
    bool empty = true;
    while (dirent *e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            empty = false;
    closedir(dir);
    if (empty)
        return true;
    allow_nonempty =
        g().ask(format(tr("Destination directory \"%s\" is not empty. \nWould you like to continue?"), path.c_str())) ==
        1;
    return allow_nonempty;
}

bool find_snapmk(std::string &path)
{
    char found[1024];
    // shown() has already put up the message on failure, and PATH keeps its old value, so callers
    // just return.
    if (shown(wsk_find_executable("snapmk", found)))
        return false;
    path = found;
    return true;
}

// The workspace recorded in the snapshot file named in FIELD; false after a message.
bool get_default_ws(Widget field, std::string &out)
{
    const std::string name = sn_text_of(field);
    if (name.empty()) {
        g().showError(tr("Enter Snapmark filename"));
        return false;
    }
    Wsk_snapmark sm;
    sm.set_name(name.c_str());
    Wsk_errp err = sm.read_header();
    // Closed before the error is looked at, so that both outcomes pass through the close.
    sm.close();
    if (shown(std::move(err)))
        return false;
    // The file may record no workspace, or one without an absolute name; both end in the same
    // message.
    if (!sm.ws() || !sm.ws()->get_absname())
        return !shown(wsk_make_err(WSK_E_SNAP_UNUSABLE, 0, tr("There is no default workspace in snapmark file \"%s\""),
                                   sm.name().c_str()));
    out = sm.ws()->get_absname();
    return true;
}

// EDITABLE decides whether the user may change the text afterwards. The insertion point goes to
// the end, so that the tail of a long path is in view.
void show_read_only(Widget field, const std::string &text, bool editable)
{
    XmTextFieldSetString(field, const_cast<char *>(text.c_str()));
    XmTextFieldSetInsertionPosition(field, static_cast<XmTextPosition>(text.size()));
    XtVaSetValues(field, XmNeditable, editable ? True : False, nullptr);
}

std::vector<std::string> list_items(Widget list)
{
    int count = 0;
    // The table belongs to the list widget: it is read here and must not be freed.
    XmStringTable items = nullptr;
    XtVaGetValues(list, XmNitemCount, &count, XmNitems, &items, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(gui_xmstring_text(items[i]));
    return out;
}

// OTHERS switches Deselect All and Delete together, as both work on a selection.
void set_list_buttons(bool select_all, bool others)
{
    XtSetSensitive(get_main_shell_win().select_all_btn, select_all);
    XtSetSensitive(get_main_shell_win().deselect_all_btn, others);
    XtSetSensitive(get_main_shell_win().delete_btn, others);
}

void set_buttons_state(bool state) { XtSetSensitive(get_main_shell_win().select_all_btn, state); }

// Empties the file list; nothing is left to select or delete.
void delete_all_callback()
{
    XmListDeleteAllItems(get_main_shell_win().scr_list);
    set_list_buttons(false, false);
}

void update_list_buttons()
{
    int count = 0, selected = 0;
    XtVaGetValues(get_main_shell_win().scr_list, XmNitemCount, &count, XmNselectedItemCount, &selected, nullptr);
    // With five items and two selected all three buttons are on; with all five selected Select All
    // goes off; with an empty list all are off.
    set_list_buttons(selected < count, selected > 0);
}

// Adds NAME (trailing "/" removed, one added for a directory) unless it is listed; 1 then.
int add_file_to_scrolling_list(const std::string &workspace, std::string name)
{
    // Names are brought to one form because the list is searched for an equal string: "src",
    // "src/" and "src//" all become "src/" when src is a directory in the workspace. The size test
    // keeps a lone "/" from becoming empty.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (sn_is_directory(workspace + "/" + name) && name.back() != '/')
        name += "/";
    XmString item = XmStringCreateLocalized(const_cast<char *>(name.c_str()));
    const bool listed = XmListItemExists(get_main_shell_win().scr_list, item);
    // Position 0 appends at the end of the list.
    if (!listed)
        XmListAddItemUnselected(get_main_shell_win().scr_list, item, 0);
    // The list keeps its own copy of an item, so the string is freed whether it was added or not.
    XmStringFree(item);
    set_buttons_state(true);
    return listed ? 1 : 0;
}

// The Add Files chooser's choice: each path as a name relative to the workspace.
int load_chooser_callback(Wsk_strlist *chosen)
{
    // Takes over CHOSEN, so the strings are freed on return.
    Wsk_strlist_ptr owned(chosen);
    WSSfileChooser &chooser = g().get_file_chooser_win();
    const std::string workspace = sn_full_path(get_workspace_name());
    const int total = chosen->count();
    // This text stays when no name is new, because each added name overwrites it. Of three chosen
    // names with one already listed, the footer ends as "2 of 3 added" and the result is 0.
    chooser.setFooter(format(tr("%d file(s) already in file list"), total));
    int added = 0;
    bool repeated = false;
    for (Wsk_listelem *e = chosen->first(); e != chosen->end(); e = e->next) {
        if (add_file_to_scrolling_list(workspace, get_list_name(Wsk_strlist::text(e), workspace)))
            repeated = true;
        else
            chooser.setFooter(format(tr("%d of %d added"), ++added, total));
    }
    update_list_buttons();
    return repeated ? 0 : 1;
}

// Switches keyboard traversal for W and, by recursion, for the widgets below it. The two forms are
// hidden by unmapping and stay managed, so their widgets are taken out of traversal separately.
void traversal(Widget w, bool on)
{
    if (XtIsSubclass(w, xmPrimitiveWidgetClass) || XtIsSubclass(w, xmManagerWidgetClass))
        XtVaSetValues(w, XmNtraversalOn, on ? True : False, nullptr);
    // Only composite widgets have the children resource read below, so the recursion ends at the
    // others.
    if (!XtIsComposite(w))
        return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        traversal(children[i], on);
}

// The choosers and the save dialog are hidden along with the form, as a choice made in them would
// go to a form that is no longer shown.
void unmap_create_form()
{
    g().hideChooser();
    g().hideWsChooser();
    g().cp_hide_save_dialog();
    traversal(get_main_shell_win().create_form, false);
    XtSetMappedWhenManaged(get_main_shell_win().create_form, False);
}

void unmap_extract_form()
{
    g().remove_list_file();
    g().hideWsChooser();
    g().cp_hide_save_dialog();
    traversal(get_main_shell_win().extract_form, false);
    XtSetMappedWhenManaged(get_main_shell_win().extract_form, False);
}

void CP_create_callback()
{
    main_shell_c &w = get_main_shell_win();
    const bool update = is_set(w.tg_7);
    const std::string file = sn_text_of(w.chkpt_text);
    // An update needs the file itself to exist, a new snapshot just its directory; 2 is the
    // passing value of both checks.
    const int file_state = update ? cp_verify_textfield(w.chkpt_text) : cp_verify_textfield_path(w.chkpt_text);
    if (file_state != 2) {
        g().showError(file_state == 0 ? tr("Enter Snapmark filename")
                      : update        ? tr("Snapmark file does not exist")
                                      : tr("Entered Invalid Snapmark filename"));
        return;
    }
    const std::string workspace = get_workspace_name();
    // This looks at the directory above the workspace. A missing workspace below an existing
    // directory passes here and is refused by cp_is_a_workspace.
    switch (cp_verify_textfield_path(w.wks_text)) {
    case 0:
        g().showError(tr("Enter a workspace name"));
        return;
    case 1:
        g().showError(format(tr("Workspace \"%s\":\n Does not exist"), workspace.c_str()));
        return;
    }
    if (!cp_is_a_workspace(sn_full_path(workspace)))
        return;
    // A new snapshot must not replace an existing file. An update works on one, so it skips this
    // test.
    if (!update && exists(sn_full_path(file))) {
        g().showError(format(tr("\"%s\"\n already exists."), file.c_str()));
        g().display_footer_label(tr("Failed."));
        return;
    }
    const std::string comment = sn_text_of(w.cmt_text);
    std::string snapmk;
    if (!find_snapmk(snapmk))
        return;
    const std::vector<std::string> items = list_items(w.scr_list);
    if (items.empty()) {
        g().showError(tr("Use Add Files... button to add files to the list"));
        return;
    }
    g().get_output_shell_win().run(sn_create_command(snapmk, update, comment, workspace, file, items), SNT_SNAPSHOT);
}

// Lists the snapshot's entries in a new select dialog; the snapshot stays with the dialog.
Wsk_errp show_list(std::unique_ptr<Wsk_snapmark> sm, const std::string &workspace, const Sn_command &command)
{
    Wsk_gui &gui = g();
    gui.select = std::make_unique<select_shell_c>(get_main_shell_win().shell);
    gui.setBusy(true);
    // Undoes the steps above: the dialog is dropped, the busy state ended and the snapshot closed.
    // It refers to SM and so cannot be used once SM has been moved into gui.listed.
    auto fail = [&](Wsk_errp err) {
        gui.select.reset();
        gui.setBusy(false);
        sm->close();
        return err;
    };
    Wsk_errp err;
    Wsk_workspace ws(workspace.c_str(), &err);
    if (err)
        return fail(std::move(err));
    std::unique_ptr<Wsk_snapmark_names> names;
    if (Wsk_errp e = wsk_snapmark_name_map(&ws, names))
        return fail(std::move(e));
    // The table goes in before the first read, so the entries are read with it in place.
    sm->set_nametable_hash(std::move(names));
    for (;;) {
        std::unique_ptr<Wsk_sndata> entry;
        if (Wsk_errp e = sm->read(entry))
            return fail(std::move(e));
        // A null entry without an error marks the end of the snapshot.
        if (!entry)
            break;
        XmString item = XmStringCreateLocalized(const_cast<char *>(entry->name.c_str()));
        XmListAddItemUnselected(gui.select->scr_ext_list, item, 0);
        XmStringFree(item);
    }
    sm->close();
    gui.select->update_buttons();
    // Stored after the whole list has been read, so a failed listing leaves the earlier listed and
    // pending values alone. The busy state is still on at the return; in this function just the
    // failure path ends it.
    gui.listed = std::move(sm);
    gui.pending = std::make_unique<Sn_command>(command);
    return nullptr;
}

// Checks the fields and the snapshot file in turn and stops at the first check that fails. The
// finished command then runs at once or, with tg_5 set, is kept while the select dialog lists the
// entries.
void CP_extract_callback()
{
    main_shell_c &w = get_main_shell_win();
    g().clear_footer_label();
    switch (cp_verify_textfield(w.chkpt_text_2)) {
    case 0:
        g().showError(tr("Enter Snapmark filename"));
        return;
    case 1:
        g().showError(tr("Snapmark file does not exist"));
        return;
    }
    const std::string file = sn_text_of(w.chkpt_text_2);
    auto sm = std::make_unique<Wsk_snapmark>();
    sm->set_name(file.c_str());
    long stored = 0, sum = 0;
    if (shown(sm->sum_file(&stored, &sum)))
        return;
    // A stored sum of -1 is not compared, so such a file passes; any other value must equal the
    // computed sum.
    if (stored != -1 && stored != sum) {
        shown(wsk_make_err(WSK_E_SNAP_UNUSABLE, 0, tr("Snappmark file \"%s\" is corrupted."), sm->name().c_str()));
        return;
    }
    Sn_extract_options options;
    options.exact = is_set(w.tg_6);
    if (shown(sm->read_header())) {
        sm->close();
        return;
    }
    std::string workspace;
    // With tg_2 set the workspace is taken from the field and checked. Otherwise the one recorded
    // in the snapshot is used and shown in the field, which is why the header has to be read
    // first.
    if (is_set(w.tg_2)) {
        switch (cp_verify_textfield(w.ext_wksp_text)) {
        case 0:
            g().showError(tr("Enter workspace name"));
            return;
        case 1:
            g().showError(tr("Workspace does not exist"));
            return;
        }
        workspace = sn_text_of(w.ext_wksp_text);
        if (!cp_is_a_workspace(sn_full_path(workspace)))
            return;
    } else {
        if (!sm->ws() || !sm->ws()->get_absname()) {
            shown(wsk_make_err(WSK_E_SNAP_UNUSABLE, 0, tr("There is no default workspace in snapmark file \"%s\""),
                               sm->name().c_str()));
            return;
        }
        workspace = sm->ws()->get_absname();
        show_read_only(w.ext_wksp_text, workspace, is_set(w.tg_3));
    }
    const std::string destination = sn_text_of(w.ext_dest_text);
    // The directory above the destination must exist; the destination itself may be missing, and
    // cp_verify_dest_path looks at it next if it is there.
    switch (cp_verify_textfield_path(w.ext_dest_text)) {
    case 0:
        g().showError(tr("Enter Destination Directory"));
        return;
    case 1:
        g().showError(tr("Entered invalid Destination Directory"));
        return;
    }
    if (!cp_verify_dest_path(destination, options.allow_nonempty))
        return;
    std::string snapmk;
    if (!find_snapmk(snapmk))
        return;
    Sn_command command = sn_extract_command(snapmk, workspace, destination, file, options);
    // show_list takes over the snapshot while it is still open and reads the entries that follow
    // the header. Without the dialog it is closed before the command runs.
    if (is_set(w.tg_5)) {
        shown(show_list(std::move(sm), workspace, command));
        return;
    }
    sm->close();
    g().get_output_shell_win().run(command, SNT_EXTRACT);
}
}  // namespace

namespace sn_actions {
void exit_btn(Widget, XtPointer, XtPointer) { get_gui().exit_program(); }

void show_output(Widget, XtPointer, XtPointer) { g().get_output_shell_win().cp_show_output_dialog(); }

// The category is set by map_create_form to 0 and by map_extract_form to 1, so the one button acts
// on the form shown last.
void create_extract(Widget, XtPointer, XtPointer)
{
    if (g().category == 0)
        CP_create_callback();
    else
        CP_extract_callback();
}

void map_create_form()
{
    g().category = 0;
    sn_set_label(get_main_shell_win().create_extract_btn, tr("Create/Update"));
    traversal(get_main_shell_win().create_form, true);
    set_list_buttons(false, false);
    XtSetMappedWhenManaged(get_main_shell_win().create_form, True);
}

void map_extract_form()
{
    g().category = 1;
    sn_set_label(get_main_shell_win().create_extract_btn, tr("Extract"));
    traversal(get_main_shell_win().extract_form, true);
    XtSetMappedWhenManaged(get_main_shell_win().extract_form, True);
}

// The other form is unmapped first, so the two are not mapped at the same time.
void creation(Widget, XtPointer, XtPointer)
{
    unmap_extract_form();
    map_create_form();
}

void extraction(Widget, XtPointer, XtPointer)
{
    unmap_create_form();
    map_extract_form();
}

// tg_8, which default_ws reads, can be used just while tg_7 is set, the state in which
// CP_create_callback updates an existing snapshot.
void update(Widget, XtPointer, XtPointer)
{
    main_shell_c &w = get_main_shell_win();
    XtSetSensitive(w.tg_8, is_set(w.tg_7));
}

// With tg_8 set, the workspace recorded in the snapshot file goes into the field, which is locked
// along with its load button. With tg_8 unset both are released and the text stays. If no
// workspace can be read, the function ends before it changes anything.
void default_ws(Widget, XtPointer, XtPointer)
{
    main_shell_c &w = get_main_shell_win();
    if (!is_set(w.tg_8)) {
        XtVaSetValues(w.wks_text, XmNeditable, True, nullptr);
        XtSetSensitive(w.load_ws_btn1, True);
        return;
    }
    std::string workspace;
    if (!get_default_ws(w.chkpt_text, workspace))
        return;
    show_read_only(w.wks_text, workspace, false);
    XtSetSensitive(w.load_ws_btn1, False);
    g().hideWsChooser();
}

void load_sn(Widget, XtPointer creation, XtPointer)
{
    g().save_target = 0;
    // The client data is a flag: any non-null pointer selects target 1, null selects 0.
    g().snapshot_target = creation ? 1 : 0;
    save_shell_c_dialog &d = g().get_save_shell_win();
    d.cp_show_save_dialog(tr("Snapmarking: Choose file"), d.snapshot_name);
}

// The client data picks the field to fill: null the one of the creation form, non-null the one of
// the extraction form. Mode 0 is set here for workspaces, while load_dest sets 1 for the
// destination.
void load_ws(Widget, XtPointer extraction, XtPointer)
{
    g().chooser_mode = 0;
    if (extraction)
        g().hideWsChooser();
    g().showWsChooser(extraction ? get_main_shell_win().ext_wksp_text : get_main_shell_win().wks_text);
}

void load_dest(Widget, XtPointer, XtPointer)
{
    g().chooser_mode = 1;
    g().hideWsChooser();
    g().showWsChooser(get_main_shell_win().ext_dest_text);
}

void add_files(Widget, XtPointer, XtPointer)
{
    const std::string workspace = get_workspace_name();
    if (workspace.empty()) {
        g().showError(tr("You must specify a workspace name (Error 5201)"));
        return;
    }
    const std::string path = sn_full_path(workspace);
    if (!cp_is_a_workspace(path))
        return;
    // Set before the chooser is shown, so that its choice reaches the file list of this window.
    g().get_file_chooser_win().addCallback = load_chooser_callback;
    g().showChooser(path);
    int count = 0;
    XtVaGetValues(get_main_shell_win().scr_list, XmNitemCount, &count, nullptr);
    if (count)
        set_list_buttons(true, true);
}

void load_entire_dir(Widget, XtPointer, XtPointer)
{
    if (get_workspace_name().empty())
        return;
    // The single entry "./" stands for the whole workspace, so what was listed before is removed
    // first.
    delete_all_callback();
    XmString item = XmStringCreateLocalized(const_cast<char *>("./"));
    XmListAddItemUnselected(get_main_shell_win().scr_list, item, 0);
    XmStringFree(item);
    set_list_buttons(true, true);
}

void select_all(Widget, XtPointer, XtPointer)
{
    sn_select_all_items(get_main_shell_win().scr_list);
    // With everything selected there is nothing more for Select All to do, while Deselect All and
    // Delete now have a selection to work on.
    set_list_buttons(false, true);
}

void deselect_all(Widget, XtPointer, XtPointer)
{
    XmListDeselectAllItems(get_main_shell_win().scr_list);
    set_list_buttons(true, false);
}

void delete_items(Widget, XtPointer, XtPointer)
{
    Wsk_mgui_util::delete_selected_from_list(get_main_shell_win().scr_list);
    // The selected items are the ones just removed, so no selection is left; Select All stays on
    // while other items remain.
    int count = 0;
    XtVaGetValues(get_main_shell_win().scr_list, XmNitemCount, &count, nullptr);
    set_list_buttons(count > 0, false);
}

void selection(Widget, XtPointer, XtPointer) { update_list_buttons(); }

void source_default(Widget, XtPointer, XtPointer call)
{
    // The callback also reports the toggle going off; ignoring that leaves the fields to the
    // handler of the toggle that went on.
    if (!static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        return;
    main_shell_c &w = get_main_shell_win();
    std::string workspace;
    if (get_default_ws(w.chkpt_text_2, workspace))
        show_read_only(w.ext_wksp_text, workspace, false);
    // Done even when no workspace could be read; the field then keeps its old text.
    XtSetSensitive(w.ext_wksp_label, False);
    XtSetSensitive(w.ext_wksp_text, False);
    XtSetSensitive(w.load_ws_btn2, False);
    g().hideWsChooser();
}

void source_specify(Widget, XtPointer, XtPointer call)
{
    if (!static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        return;
    main_shell_c &w = get_main_shell_win();
    // Starts from an empty field, dropping a workspace that source_default or source_show put
    // there.
    show_read_only(w.ext_wksp_text, "", true);
    for (Widget x : {w.ext_wksp_label, w.ext_wksp_text, w.load_ws_btn2})
        XtSetSensitive(x, True);
    // Comes after the field has been made sensitive, because an insensitive widget cannot take the
    // keyboard focus.
    XmProcessTraversal(w.ext_wksp_text, XmTRAVERSE_CURRENT);
}

// Fills in the recorded workspace as source_default does but leaves the field editable, so the
// user can start from that path and change it.
void source_show(Widget, XtPointer, XtPointer call)
{
    if (!static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        return;
    main_shell_c &w = get_main_shell_win();
    std::string workspace;
    if (get_default_ws(w.chkpt_text_2, workspace))
        show_read_only(w.ext_wksp_text, workspace, true);
    for (Widget x : {w.ext_wksp_label, w.ext_wksp_text, w.load_ws_btn2})
        XtSetSensitive(x, True);
    XmProcessTraversal(w.ext_wksp_text, XmTRAVERSE_CURRENT);
}
}  // namespace sn_actions
