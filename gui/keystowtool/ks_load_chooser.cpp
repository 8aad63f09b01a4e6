/*
 * Runs the Load Workspaces chooser, from the menu callback that creates it to the drawing of what
 * was picked. The button callbacks combine the Name field with the icon selection, check both, and
 * answer in the chooser's footer when the input is unusable. Accepted workspaces go as a list to
 * load_list, which widens it through Wsk_gui_load and hands it to the root object's canvas. The
 * callbacks reach the chooser through get_gui(), so it must be registered there before any of them
 * runs.
 */
#include "ks_load_chooser.h"

#include <Xm/TextF.h>
#include <libintl.h>
#include <unistd.h>

#include "DwHelp.h"
#include "ks_chooser_rules.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_load.h"
#include "ks_text.h"
#include "ks_wsviewer.h"
#include "mgui_paths.h"
#include "mgui_util.h"

namespace {

// Null until main_load_ws_btn_callback has stored the chooser; the helpers below use it unchecked.
KS_wsviewer *viewer() { return get_gui()->ws_viewer(); }

std::string name_field()
{
    // Motif returns an allocated copy that the caller must release with XtFree, which accepts
    // null.
    char *text = XmTextFieldGetString(viewer()->dialog.nameText);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

void say(const char *text) { viewer()->setFooter(text); }

// The selection must not be empty, since the first node is used without a test.
GwRectobj *first_selected(KS_wsviewer *v) { return static_cast<GwRectobj *>(v->getSelectedElements()->getFirst()->data); }

// The workspace named by PATH's automounter-free absolute form; a construction error is shown
// in the main error dialog.
std::unique_ptr<Wsk_workspace> typed_workspace(const std::string &path)
{
    char expanded[WSK_PATH_MAX];
    expand_filename(path.c_str(), expanded);
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(expanded, &err);
    if (err) {
        get_gui()->main_window()->issue_errdialog(err->message());
        return nullptr;
    }
    return ws;
}

// A path such as /ws/sub/.. would pass the workspace test when /ws is one; this check lets the
// chooser go up to that directory instead of loading it.
bool last_component_is_dot_dot(const std::string &path) { return std::string(compute_basename(path.c_str())) == ".."; }

// Draws LIST (with parents and children when the property says so) and reports the counts,
// NOT_LOADED of them unreachable, in the left footer and the message line.
void load_list(Wsk_list_ptr<Wsk_wslist> list, int not_loaded)
{
    Wsk_gui *gui = get_gui();
    KS_wsviewer *v = viewer();
    Widget shell = gui->main_window()->main_shell;
    Wsk_mgui_util::set_busy_cursor(shell, shell);
    v->busy(1);
    Wsk_gui_load job;
    job.found = std::move(list);
    // An error while adding relatives is shown but does not end the load: whatever context holds
    // by then is still drawn.
    if (!gui->get_gui_props().load_parents_and_children())
        job.no_context();
    else if (Wsk_errp err = job.add_parent_children_context())
        gui->main_window()->issue_errdialog(err->message());
    // The count can be 0, when every selected workspace was unreachable; the report is still
    // wanted for NOT_LOADED.
    const int k = job.context.get()->count();
    gui->print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(gettext("Loading %d workspace%s..."), k, k < 2 ? "" : "s").c_str());
    const int loaded = gui->load_workspaces(job.context.get());
    // load_workspaces returns just the newly drawn ones, so the difference is what was not added.
    // With 5 in context and 3 drawn, the report gets 3, 2 and NOT_LOADED.
    const std::string report = ks_load_report(loaded, k - loaded, not_loaded);
    gui->print_footer(WSK_GUI_LEFT_FOOTER, report.c_str());
    say(report.c_str());
    Wsk_mgui_util::set_normal_cursor(shell);
    v->busy(0);
    // With selection and Name field both emptied, pressing the button again asks for a choice
    // instead of repeating this load.
    v->clearSelection();
    v->dialog.setDirNameText("");
}

// Loads what the Name field and the selection name.
void chooser_load_workspaces()
{
    KS_wsviewer *v = viewer();
    say("  ");
    const std::string text = name_field();
    const int selected = v->getNumSelected();
    const char *const select_workspaces = gettext("Select workspaces or enter a workspace in the Name field");
    if (selected == 0 && text.empty()) {
        say(select_workspaces);
        return;
    }
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    int not_loaded = 0;
    if (!text.empty()) {
        std::string path = ks_name_field_path(text, v->currentDirectory());
        // A typed directory that is no workspace is a request to go there, honoured only when
        // nothing is selected; with a selection the click is refused and the selected entries are
        // not loaded either.
        if (last_component_is_dot_dot(path) || !is_workspace(path)) {
            if (!Wsk_gui_util::is_directory(path)) {
                say(gettext("Name field requires a valid workspace or directory"));
            } else if (selected == 0) {
                v->chooser_show_directory(path.c_str());
                v->dialog.setDirNameText("");
            } else {
                say(gettext("Select or enter a single directory"));
            }
            return;
        }
        std::unique_ptr<Wsk_workspace> ws = typed_workspace(path);
        if (!ws)
            return;
        list->add_new_copy(ws.get());
        v->dialog.setDirNameText("");
    }
    // The selection is added to a typed workspace, not used in place of it. Entries not marked as
    // workspaces are passed over without being counted.
    for (GwListNode *n = selected ? v->getSelectedElements()->getFirst() : nullptr; n; n = n->next) {
        auto *icon = static_cast<GwRectobj *>(n->data);
        if (!KS_wsviewer::is_marked_workspace(icon))
            continue;
        const std::string &path = FileMatrix::fileOf(icon)->fullName;
        Wsk_errp err;
        Wsk_workspace ws(path.c_str(), &err);
        // A nonzero or non-null result of accessible_dir rejects the entry, which then appears
        // only in the count of those not loaded.
        if (!err && !accessible_dir(path.c_str()))
            list->add_new_copy(&ws);
        else
            ++not_loaded;
    }
    // Reached with an empty list when only plain directories were selected. If some workspaces
    // were unreachable, the load goes on so that their number is reported.
    if (list->empty() && not_loaded == 0) {
        say(select_workspaces);
        return;
    }
    load_list(std::move(list), not_loaded);
}

// The "Load Workspaces" button.
void gui_stubs_load_from_chooser(Widget, XtPointer, XtPointer) { chooser_load_workspaces(); }

// Return in the Name field.
void gui_stubs_load_chooser_name_field(Widget, XtPointer, XtPointer)
{
    // Return in an empty field does nothing, even with icons selected; loading a selection takes
    // the button.
    if (!name_field().empty())
        chooser_load_workspaces();
}

// The "Load Directory" button: shows the directory that the Name field or the one selected
// entry names.
void gui_stubs_chooser_load_dir(Widget, XtPointer, XtPointer)
{
    KS_wsviewer *v = viewer();
    say("  ");
    const std::string text = name_field();
    const int selected = v->getNumSelected();
    if (selected == 0 && text.empty()) {
        say(gettext("Select or enter a directory in the Name field"));
        return;
    }
    std::string path = text.empty() ? "" : ks_name_field_path(text, v->currentDirectory());
    // is_directory is false for an empty path and drops one trailing slash from a typed one, so
    // /a/b/ is shown as /a/b.
    const bool typed_directory = Wsk_gui_util::is_directory(path);
    std::string candidate;
    bool workspace = false;
    if (selected == 0) {
        if (!typed_directory) {
            say(gettext("Name field requires a valid directory"));
            return;
        }
        candidate = path;
        workspace = is_workspace(path);
    } else if (selected >= 2 || typed_directory) {
        // Two targets are ambiguous, whether two icons or an icon and a typed directory. Typed
        // text that names no directory does not count: with one icon selected, the icon is used.
        say(gettext("Select or enter a single directory"));
        return;
    } else {
        GwRectobj *icon = first_selected(v);
        const FMFile *f = FileMatrix::fileOf(icon);
        if (!f->isDirectory()) {
            say(gettext("Select or enter a directory in the Name field"));
            return;
        }
        candidate = f->fullName;
        workspace = KS_wsviewer::is_marked_workspace(icon);
    }
    // A typed path was tested on the file system, a selected icon by the mark the viewer gave it.
    if (workspace) {
        say(gettext("Cannot load a directory which is a workspace"));
        return;
    }
    v->chooser_show_directory(candidate.c_str());
}

// Only builds and wires the chooser; the caller must store it in the root object before showing
// it, because the callbacks look it up there.
std::unique_ptr<KS_wsviewer> create_load_chooser(Widget parent)
{
    auto v = std::make_unique<KS_wsviewer>(parent);
    FChooser_c &d = v->dialog;
    d.setTitle(gettext("Forgebay Configuring: Load Workspaces"));
    d.setWidgetLabelString(d.dirLabel, gettext("Directory:"));
    d.setWidgetLabelString(d.nameLabel, gettext("Name:"));
    d.setWidgetLabelString(d.addButton, gettext("Load Workspaces"));
    d.setWidgetLabelString(d.loadButton, gettext("Load Directory"));
    d.setWidgetLabelString(d.cancelButton, gettext("Close"));
    d.setWidgetLabelString(d.footer, " ");
    ks_replace_activate_callback(d.addButton, gui_stubs_load_from_chooser);
    ks_replace_activate_callback(d.loadButton, gui_stubs_chooser_load_dir);
    ks_replace_activate_callback(d.nameText, gui_stubs_load_chooser_name_field);
    XtAddCallback(d.helpButton, XmNactivateCallback, ks_chooser_help_callback, nullptr);
    XtAddCallback(d.fcDlg, XmNhelpCallback, ks_chooser_help_callback, nullptr);
    return v;
}

}  // namespace

void ks_replace_activate_callback(Widget w, XtCallbackProc proc, XtPointer data)
{
    // Removes every activate callback on W, whoever added it, so that PROC alone answers; callers
    // needing several must add the others afterwards.
    XtRemoveAllCallbacks(w, XmNactivateCallback);
    XtAddCallback(w, XmNactivateCallback, proc, data);
}

void ks_chooser_help_callback(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "ksLoadWorkspaceDlg", 0); }

bool gui_stubs_load_ws(Wsk_workspace *ws)
{
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    list->add_new_copy(ws);
    // The returned count is ignored because it is 0 for a workspace already drawn; looking up the
    // node gives the right answer in both cases. Parents and children are not added here, whatever
    // the property says.
    get_gui()->load_workspaces(list.get());
    return get_gui()->canvas()->wsk_find_node(ws) != nullptr;
}

void main_load_ws_btn_callback(Widget, XtPointer, XtPointer)
{
    Wsk_gui *gui = get_gui();
    if (!gui->ws_viewer()) {
        // Stored first, since viewer() below reads it back from the root object. If getcwd fails,
        // the chooser still opens, with no directory loaded.
        gui->set_ws_viewer(create_load_chooser(gui->main_window()->main_draw));
        char cwd[WSK_PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            viewer()->chooser_show_directory(cwd);
    } else if (!viewer()->currentDirectory().empty()) {
        // Showing the same directory again picks up entries that changed since the last use.
        viewer()->chooser_show_directory(viewer()->currentDirectory().c_str());
    }
    viewer()->show();
}
