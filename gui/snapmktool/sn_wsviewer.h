// The workspace chooser of snapmktool: an s-file matrix in a chooser dialog that draws
// workspaces with the workspace image and puts the chosen workspace (or directory) into a
// field of the main window.
#pragma once
#include <string>

#include "FileChooser.h"

// Key data of an element: 1 for a directory that is a workspace, else 0.
constexpr int SN_WORKSPACE_KEY = 10001;

// PATH (a trailing "/" removed) holds a workspace.
bool sn_is_workspace(const std::string &path);
bool sn_is_directory(const std::string &path);

class SN_wsviewer : public SfileChooser {
public:
    // MODE 0 chooses a workspace, 1 a directory; the choice goes into TARGET.
    SN_wsviewer(Widget parent, Widget target, int mode);
    ~SN_wsviewer() override;

    using SfileChooser::addFile;
    GwRectobj *addFile(FMFile *f) override;
    int dirBelongsInMatrix(const char *) override { return 1; }
    void doubleClick(GwRectobj *icon) override;
    void changeImage(GwRectobj *icon, Pixmap pixmap) override;

    // The add button and the Name field.
    void choose();
    Widget target() const { return target_; }

private:
    static void choose_cb(Widget, XtPointer self, XtPointer);
    static bool flagged(GwRectobj *icon);
    // The absolute name of the workspace PATH into the target field.
    void take_workspace(const std::string &path);
    void take(const std::string &text);

    Widget target_;
    int mode_;
    Pixmap wsImage_ = XmUNSPECIFIED_PIXMAP, wsHilite_ = XmUNSPECIFIED_PIXMAP;
};
