#include "ks_wsviewer.h"

#include <libintl.h>

#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_load_chooser.h"
#include "mgui_paths.h"
#include "mgui_text.h"
#include "mgui_util.h"

KS_wsviewer::KS_wsviewer(Widget parent)
    : SfileChooser(parent),
      ws_image_(wsk_XPM2Pixmap("keystow_16.xpm", parent)),
      ws_hilite_(wsk_XPM2Pixmap("keystow_16.xpm", parent, BlackPixelOfScreen(XtScreen(parent))))
{
}

KS_wsviewer::~KS_wsviewer()
{
    // The icons refer to the pixmaps, so they are destroyed before the pixmaps are freed.
    destroyObjects();
    Display *d = XtDisplay(dialog.dialogShell);
    for (Pixmap p : {ws_image_, ws_hilite_})
        if (p != XmUNSPECIFIED_PIXMAP)
            XFreePixmap(d, p);
}

// Calls FileMatrix directly, passing over SfileChooser's own version; the addFile overrides do the
// same.
int KS_wsviewer::loadDirectory(const char *dir) { return FileMatrix::loadDirectory(dir); }

GwRectobj *KS_wsviewer::addFile(const char *name, const struct stat &st) { return FileMatrix::addFile(name, st); }

GwRectobj *KS_wsviewer::addFile(const char *name) { return FileMatrix::addFile(name); }

GwRectobj *KS_wsviewer::addFile(FMFile *f)
{
    GwRectobj *icon = FileMatrix::addFile(f);
    if (!icon)
        return nullptr;
    // ".." is never marked, even when the parent directory is a workspace, so a double click on it
    // moves up instead of loading.
    const bool workspace = f->baseName != ".." && is_workspace(f->fullName);
    icon->addKeyData(KS_WS_MARK_KEY, reinterpret_cast<void *>(static_cast<intptr_t>(workspace)));
    if (workspace)
        changeImage(icon, ws_image_);
    return icon;
}

void KS_wsviewer::changeImage(GwRectobj *icon, Pixmap pixmap)
{
    // The highlighted image is the workspace one whatever PIXMAP is, so this suits only workspace
    // icons.
    FileMatrix::changeImage(icon, pixmap);
    FileMatrix::changeImageInvert(icon, ws_hilite_);
}

// A stored 0 comes back as a null pointer, the same as no key data.
bool KS_wsviewer::is_marked_workspace(GwRectobj *icon) { return icon->getKeyData(KS_WS_MARK_KEY) != nullptr; }

void KS_wsviewer::doubleClick(GwRectobj *icon)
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
    // An unmarked plain file falls through here and does nothing.
    if (f->baseName == ".." || !is_marked_workspace(icon)) {
        if (directory)
            open_directory(*f);
        return;
    }
    load_workspace(*f);
}

void KS_wsviewer::open_directory(const FMFile &f)
{
    Widget shell = get_gui()->main_window()->main_shell;
    Wsk_mgui_util::set_busy_cursor(shell, shell);
    busy(1);
    char path[WSK_PATH_MAX];
    // strip_trailing_dot_dot edits its argument, so it works on a local copy, not on the entry's
    // name.
    std::snprintf(path, sizeof path, "%s", f.fullName.c_str());
    strip_trailing_dot_dot(path);
    if (loadDirectory(path))
        setPathLabel(root->fullName);
    busy(0);
    Wsk_mgui_util::set_normal_cursor(shell);
}

void KS_wsviewer::load_workspace(const FMFile &entry)
{
    Wsk_gui *gui = get_gui();
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    Widget shell = gui->main_window()->main_shell;
    Wsk_mgui_util::set_busy_cursor(shell, shell);
    busy(1);
    Wsk_errp err;
    Wsk_workspace ws(entry.fullName.c_str(), &err);
    // The error is tested first, so a workspace that failed to open is not passed on.
    if (!err && gui_stubs_load_ws(&ws))
        gui->print_footer(WSK_GUI_LEFT_FOOTER, gettext("1 workspace loaded"));
    else
        gui->main_window()->issue_errdialog(gettext("Error in loading workspace"));
    busy(0);
    Wsk_mgui_util::set_normal_cursor(shell);
    clearSelection();
}

void KS_wsviewer::chooser_show_directory(const char *dir)
{
    if (const char *message = accessible_dir(dir)) {
        setFooter(message);
        return;
    }
    setFooter(mgui_text(FC_LOADING));
    busy(1);
    if (loadDirectory(dir))
        setPathLabel(root->fullName);
    setFooter("  ");
    busy(0);
}
