// The workspace file viewer: a chooser that lists every entry of a directory, draws
// workspaces with the workspace icon, moves into a directory and loads a workspace on a
// double click.
#pragma once
#include "FileChooser.h"

// Key data of the viewer's icons: 1 for a workspace, 0 otherwise.
constexpr int KS_WS_MARK_KEY = 10001;

class KS_wsviewer : public SfileChooser {
public:
    explicit KS_wsviewer(Widget parent);
    ~KS_wsviewer() override;

    using SfileChooser::addFile;
    // Every entry of the directory, not only the s-files.
    int loadDirectory(const char *dir) override;
    GwRectobj *addFile(const char *name, const struct stat &st) override;
    GwRectobj *addFile(const char *name) override;
    GwRectobj *addFile(FMFile *f) override;
    void doubleClick(GwRectobj *icon) override;
    // The image becomes PIXMAP, the highlighted image the workspace's highlighted one.
    void changeImage(GwRectobj *icon, Pixmap pixmap) override;

    static bool is_marked_workspace(GwRectobj *icon);
    // Loads DIR when it can be read (message line "Loading directory..." meanwhile) and shows
    // it in the Directory label; otherwise the message line says why.
    void chooser_show_directory(const char *dir);

protected:
    // Shows the directory F (a trailing ".." resolved), busy meanwhile.
    void open_directory(const FMFile &f);

private:
    void load_workspace(const FMFile &entry);

    Pixmap ws_image_, ws_hilite_;
};
