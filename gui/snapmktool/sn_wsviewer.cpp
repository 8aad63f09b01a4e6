/*
 * Lists directories in a file chooser, recognises workspaces by opening each directory as one, and
 * writes the user's choice into a text field of another window. addFile flags workspace icons with
 * key data and gives them their own image; doubleClick and choose later read that flag instead of
 * probing the disk again. A double click takes a workspace or enters a plain directory. choose
 * serves both the add button and the Name field, working from the typed name if there is one and
 * from the selection otherwise. Results reach the target through take, for workspaces after
 * take_workspace has turned the path into an absolute name.
 */
#include "sn_wsviewer.h"

#include <Xm/TextF.h>
#include <cstdio>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mgui_paths.h"
#include "mgui_util.h"
#include "sn_command.h"
#include "sn_gui.h"
#include "wsk_workspace.h"

namespace {
const char *tr(const char *text) { return gettext(text); }
const char ws_image[] = "keystow_16.xpm";
}  // namespace

bool sn_is_workspace(const std::string &path)
{
    std::string p = path;
    // The size test keeps "/" itself from becoming an empty path; "/w/ws/" becomes "/w/ws".
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    Wsk_errp err;
    Wsk_workspace ws(p.c_str(), &err);
    return !err && ws.exists();
}

bool sn_is_directory(const std::string &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as a directory; a path that
    // can't be examined does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SN_wsviewer::SN_wsviewer(Widget parent, Widget target, int mode)
    : SfileChooser(parent), target_(target), mode_(mode)
{
    wsImage_ = wsk_XPM2Pixmap(ws_image, parent);
    // The same picture is loaded a second time with the screen's black pixel; changeImage uses
    // this copy as the highlight image.
    wsHilite_ = wsk_XPM2Pixmap(ws_image, parent, BlackPixelOfScreen(XtScreen(parent)));
    const bool ws_mode = mode == 0;
    dialog.setTitle(ws_mode ? tr("Forgebay Snapmarking: Choose Workspace")
                            : tr("Forgebay Snapmarking: Choose Directory"));
    dialog.setWidgetLabelString(dialog.addButton, ws_mode ? tr("Choose Workspace") : tr("Choose Directory"));
    dialog.setWidgetLabelString(dialog.dirLabel, tr("Directory:"));
    dialog.setWidgetLabelString(dialog.nameLabel, tr("Name:"));
    dialog.setWidgetLabelString(dialog.loadButton, tr("Load Directory"));
    dialog.setWidgetLabelString(dialog.cancelButton, tr("Close"));
    // The inherited activate callbacks go first, so that pressing the button or Return in the Name
    // field runs choose alone.
    for (Widget w : {dialog.addButton, dialog.nameText}) {
        XtRemoveAllCallbacks(w, XmNactivateCallback);
        XtAddCallback(w, XmNactivateCallback, choose_cb, this);
    }
    setFooter(" ");
    char cwd[WSK_PATH_MAX];
    // Loading comes last because addFile needs wsImage_ already set. If the working directory
    // can't be read, "." stands in for it.
    load(getcwd(cwd, sizeof cwd) ? cwd : ".");
}

SN_wsviewer::~SN_wsviewer()
{
    // The icons refer to the two pixmaps, so they are destroyed before the pixmaps are freed.
    destroyObjects();
    freeImage(wsImage_);
    freeImage(wsHilite_);
}

// Tests that the key is present, not its value: addFile adds it for workspaces and leaves other
// icons without it.
bool SN_wsviewer::flagged(GwRectobj *icon) { return icon->getKeyData(SN_WORKSPACE_KEY) != nullptr; }

GwRectobj *SN_wsviewer::addFile(FMFile *f)
{
    // ".." is left unflagged even when the parent is a workspace, so that it remains a way to move
    // up.
    const bool dir = f->isDirectory() && f->baseName != "..";
    const std::string path = f->fullName;
    GwRectobj *icon = SfileChooser::addFile(f);
    if (icon && dir && sn_is_workspace(path)) {
        icon->addKeyData(SN_WORKSPACE_KEY, reinterpret_cast<void *>(1));
        changeImage(icon, wsImage_);
    }
    return icon;
}

void SN_wsviewer::changeImage(GwRectobj *icon, Pixmap pixmap)
{
    auto *drawn = dynamic_cast<GwDrawIcon *>(icon);
    // If the pixmap could not be loaded, the icon keeps the image it already has.
    if (!drawn || pixmap == XmUNSPECIFIED_PIXMAP)
        return;
    drawn->setImage(pixmap);
    drawn->setHiliteImage(wsHilite_);
}

void SN_wsviewer::take(const std::string &text)
{
    XmTextFieldSetString(target_, const_cast<char *>(text.c_str()));
    XmTextFieldSetInsertionPosition(target_, static_cast<XmTextPosition>(text.size()));
}

// Opens the workspace again to obtain its absolute name. On failure an error dialog appears and
// the target field keeps its old text.
void SN_wsviewer::take_workspace(const std::string &path)
{
    Wsk_errp err;
    Wsk_workspace ws(path.c_str(), &err);
    if (err || !ws.get_absname()) {
        get_gui().showError(tr("Error in loading workspace"));
        return;
    }
    take(ws.get_absname());
}

void SN_wsviewer::doubleClick(GwRectobj *icon)
{
    setFooter(" ");
    FMFile *f = fileOf(icon);
    if (!f)
        return;
    // A directory that accessible_dir objects to is neither entered nor taken; its message goes to
    // the footer.
    if (f->isDirectory()) {
        if (const char *message = accessible_dir(f->fullName.c_str())) {
            setFooter(message);
            return;
        }
    }
    if (f->baseName == ".." || !flagged(icon)) {
        if (f->isDirectory()) {
            // strip_trailing_dot_dot edits its argument in place, hence the local buffer in place
            // of the entry's own string.
            char path[WSK_PATH_MAX];
            std::snprintf(path, sizeof path, "%s", f->fullName.c_str());
            strip_trailing_dot_dot(path);
            load(path);
        }
        return;
    }
    Wsk_gui &g = get_gui();
    g.clear_footer_label();
    g.setBusy(true);
    busy(1);
    const std::string path = f->fullName;
    take_workspace(path);
    g.setBusy(false);
    busy(0);
    clearSelection();
}

void SN_wsviewer::choose_cb(Widget, XtPointer self, XtPointer) { static_cast<SN_wsviewer *>(self)->choose(); }

// With an empty Name field exactly one element must be selected. A typed name is tried as a
// workspace, then as a directory, and in mode 1 finally accepted as plain text.
void SN_wsviewer::choose()
{
    setFooter(" ");
    char *field = XmTextFieldGetString(dialog.nameText);
    std::string name = field ? field : "";
    // Motif allocates the returned string, so it is copied into name before being freed here.
    XtFree(field);
    const int selected = getNumSelected();
    if (name.empty()) {
        if (selected == 0) {
            setFooter(tr("Select workspace/directory or enter it in the Name field"));
            return;
        }
        if (selected > 1) {
            setFooter(tr("Please, select only one workspace/directory"));
            return;
        }
        auto *icon = static_cast<GwRectobj *>(getSelectedElements()->getFirst()->data);
        FMFile *f = fileOf(icon);
        const std::string path = f->fullName;
        if (flagged(icon)) {
            if (const char *message = accessible_dir(path.c_str())) {
                setFooter(message);
                return;
            }
            take_workspace(path);
        } else if (mode_ == 0) {
            // In mode 0 a plain directory is no valid answer, so it is opened for further browsing
            // instead of being taken.
            load(path.c_str());
            dialog.setDirNameText("");
            return;
        } else {
            take(path);
        }
        clearSelection();
        dialog.setDirNameText("");
        return;
    }
    if (selected > 1) {
        setFooter(tr("Please, select only one workspace/directory"));
        return;
    }
    std::string typed = name;
    if (name[0] == '~') {
        char full[WSK_PATH_MAX];
        typed = wsk_fully_qualify(name.c_str(), full) ? full : name;
    } else if (name[0] != '/') {
        // A relative name is resolved against the directory on display: "src" typed while "/w" is
        // shown becomes "/w/src".
        typed = currentDirectory() + "/" + name;
    }
    const std::size_t slash = typed.find_last_of('/');
    const std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
    // A path ending in ".." is treated as a directory to move to, even if it leads to a workspace.
    // For "/w/ws/" the last part is empty, and the workspace test still applies.
    if (last != ".." && sn_is_workspace(typed)) {
        char expanded[WSK_PATH_MAX];
        take_workspace(expand_filename(typed.c_str(), expanded) ? expanded : typed);
        dialog.setDirNameText("");
    } else if (sn_is_directory(typed)) {
        if (selected) {
            setFooter(tr("Select or enter a single directory"));
            return;
        }
        if (mode_ == 0)
            load(typed.c_str());
        else
            take(sn_full_path(typed));
        dialog.setDirNameText("");
    } else if (mode_ == 1) {
        // Mode 1 also accepts a name that is not an existing directory. It passes on the text as
        // entered, without the directory put in front.
        take(name);
        dialog.setDirNameText("");
    } else {
        setFooter(tr("Name field requires a valid workspace or directory"));
    }
}
