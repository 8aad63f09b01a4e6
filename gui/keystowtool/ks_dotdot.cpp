/*
 * Picks a workspace or directory for a text field. OK and Return arrive in choose_workspace, a
 * double click in doubleClick; an accepted path goes through choose, which fills the target and
 * hides the dialog, while a refusal shows its reason in the footer and leaves the dialog up. The
 * GUI object owns the choosers, and a button's XmNuserData points to its own, so a later press
 * finds the same one with its directory.
 */
#include "ks_dotdot.h"

#include <Xm/TextF.h>
#include <libintl.h>
#include <memory>
#include <unistd.h>

#include "ks_chooser_rules.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_load_chooser.h"
#include "mgui_paths.h"
#include "wsk_path.h"
#include "wsk_workspace.h"

namespace {

// The cast is right only for client data registered as a dotdot_chooser pointer, as
// get_dotdot_chooser does.
void choose_cb(Widget, XtPointer self, XtPointer) { static_cast<dotdot_chooser *>(self)->choose_workspace(); }

const char *title_of(int mode)
{
    return gettext(mode == dotdot_chooser::directory_mode ? "Choose Directory" : "Choose Workspace");
}

std::string name_field(Widget w)
{
    char *text = XmTextFieldGetString(w);
    std::string out = text ? text : "";
    // Motif hands over an allocated copy, so it is freed here once OUT has its own.
    XtFree(text);
    return out;
}

// PATH with a last component ".." resolved.
std::string without_dot_dot(const std::string &path)
{
    char buf[WSK_PATH_MAX];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    strip_trailing_dot_dot(buf);
    return buf;
}

}  // namespace

dotdot_chooser::dotdot_chooser(Widget parent, Widget target, int mode)
    : KS_wsviewer(parent), target_(target), mode_(mode)
{
}

void dotdot_chooser::choose(const std::string &path)
{
    XmTextFieldSetString(target_, const_cast<char *>(without_dot_dot(path).c_str()));
    // With the cursor at the end, the last components of a long path stay in view.
    XmTextFieldSetInsertionPosition(target_, XmTextFieldGetLastPosition(target_));
    hideDotDotChooser(this);
}

bool dotdot_chooser::choose_workspace_at(const std::string &path)
{
    Wsk_errp err;
    Wsk_workspace ws(path.c_str(), &err);
    if (err) {
        setFooter(err->message());
        return false;
    }
    // A null absname falls back to PATH as given.
    choose(ws.absname() ? ws.absname() : path);
    return true;
}

void dotdot_chooser::choose_workspace()
{
    setFooter("  ");
    const std::string text = name_field(dialog.nameText);
    const int selected = getNumSelected();
    if (selected == 0 && text.empty()) {
        setFooter(gettext("Select workspace/directory or enter it in the Name field"));
        return;
    }
    if (selected > 1) {
        setFooter(gettext("Please, select only one workspace/directory"));
        return;
    }
    if (!text.empty()) {
        std::string path = ks_name_field_path(text, currentDirectory());
        // A last component ".." skips the workspace test and reaches choose further down, which
        // resolves it.
        if (mode_ == workspace_mode && std::string(Wsk_gui_util::basename(path.c_str())) != ".." &&
            is_workspace(path)) {
            // The field is emptied only on success, so a refused name can be corrected.
            if (choose_workspace_at(path))
                dialog.setDirNameText("");
            return;
        }
        // One trailing "/" goes here, and is_directory drops one more.
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // An existing directory typed while an icon is selected is ambiguous and is refused. Any
        // other name goes to choose without a test for existence, and a selection is then ignored.
        if (Wsk_gui_util::is_directory(path)) {
            if (selected) {
                setFooter(gettext("Select or enter a single directory"));
                return;
            }
            dialog.setDirNameText("");
        }
        choose(path);
        return;
    }
    // Here the text is empty and exactly one icon is selected, so the list has a first element.
    auto *icon = static_cast<GwRectobj *>(getSelectedElements()->getFirst()->data);
    const std::string &path = fileOf(icon)->fullName;
    if (is_marked_workspace(icon)) {
        if (const char *message = accessible_dir(path.c_str()))
            setFooter(message);
        else
            choose_workspace_at(path);
    } else if (mode_ == workspace_mode) {
        setFooter(gettext("Select a workspace or enter it in the Name field"));
    } else {
        choose(path);
    }
}

void dotdot_chooser::doubleClick(GwRectobj *icon)
{
    const FMFile *f = fileOf(icon);
    if (!f)
        return;
    const bool directory = f->isDirectory();
    setFooter("");
    if (directory) {
        if (const char *message = accessible_dir(f->fullName.c_str())) {
            setFooter(message);
            return;
        }
    }
    // ".." is walked into even when the directory above is a marked workspace, and directory mode
    // walks into workspaces too; OK is then the way to choose them.
    if (mode_ == directory_mode || f->baseName == ".." || !is_marked_workspace(icon)) {
        if (directory)
            open_directory(*f);
        else
            hideDotDotChooser(this);
        return;
    }
    // Copied first, so that the path does not depend on F once the selection is cleared.
    const std::string path = f->fullName;
    clearSelection();
    choose_workspace_at(path);
}

dotdot_chooser *get_dotdot_chooser(Widget dialog, Widget button, Widget target, int mode)
{
    XtPointer data = nullptr;
    XtVaGetValues(button, XmNuserData, &data, nullptr);
    // A chooser made earlier keeps the parent and target it was made with. Mode, title and listing
    // are renewed, but TARGET is not read again, so a button must keep to one field.
    if (auto *chooser = static_cast<dotdot_chooser *>(data)) {
        chooser->set_mode(mode);
        chooser->dialog.setTitle(title_of(mode));
        if (!chooser->currentDirectory().empty())
            chooser->chooser_show_directory(chooser->currentDirectory().c_str());
        return chooser;
    }
    auto &choosers = get_gui()->dotdot_choosers();
    choosers.push_back(std::make_unique<dotdot_chooser>(dialog, target, mode));
    // The raw pointer stays good when the container grows, since the chooser itself is on the
    // heap.
    dotdot_chooser *chooser = choosers.back().get();
    FChooser_c &d = chooser->dialog;
    d.setTitle(title_of(mode));
    d.setWidgetLabelString(d.dirLabel, gettext("Directory:"));
    d.setWidgetLabelString(d.nameLabel, gettext("Name:"));
    d.setWidgetLabelString(d.addButton, gettext("OK"));
    d.setWidgetLabelString(d.loadButton, gettext("Update"));
    d.setWidgetLabelString(d.cancelButton, gettext("Cancel"));
    d.setWidgetLabelString(d.footer, " ");
    ks_replace_activate_callback(d.addButton, choose_cb, chooser);
    ks_replace_activate_callback(d.nameText, choose_cb, chooser);
    XtAddCallback(d.helpButton, XmNactivateCallback, ks_chooser_help_callback, nullptr);
    XtAddCallback(d.fcDlg, XmNhelpCallback, ks_chooser_help_callback, nullptr);
    char cwd[1024];
    // If getcwd fails, as it does for a name that does not fit in CWD, the chooser is made without
    // a directory shown.
    if (getcwd(cwd, sizeof cwd))
        chooser->chooser_show_directory(cwd);
    XtVaSetValues(button, XmNuserData, static_cast<XtPointer>(chooser), nullptr);
    return chooser;
}

void showDotDotChooser(Widget dialog, Widget button, Widget target, int mode)
{
    get_dotdot_chooser(dialog, button, target, mode)->show();
}

void hideDotDotChooser(dotdot_chooser *chooser)
{
    // Unmanaged, not destroyed: the next press of the button reuses the dialog.
    if (chooser)
        XtUnmanageChild(chooser->dialog.fcDlg);
}
