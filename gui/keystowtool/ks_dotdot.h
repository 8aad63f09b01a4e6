// The chooser behind every ". . ." button: it walks the directory tree and writes the chosen
// workspace or directory, as an absolute path, into the text field beside the button.
#pragma once
#include "ks_wsviewer.h"

class dotdot_chooser : public KS_wsviewer {
public:
    enum Mode { directory_mode = 0, workspace_mode = 1 };

    dotdot_chooser(Widget parent, Widget target, int mode);

    void doubleClick(GwRectobj *icon) override;
    // OK and Return in the Name field.
    void choose_workspace();
    void set_mode(int mode) { mode_ = mode; }

private:
    // PATH into the target field and the chooser hidden.
    void choose(const std::string &path);
    // The absolute name of the workspace at PATH (its error shown in the message line).
    bool choose_workspace_at(const std::string &path);

    Widget target_;
    int mode_;
};

// The chooser of BUTTON (made on its first press, on DIALOG) in MODE, shown afresh.
void showDotDotChooser(Widget dialog, Widget button, Widget target, int mode);
dotdot_chooser *get_dotdot_chooser(Widget dialog, Widget button, Widget target, int mode);
void hideDotDotChooser(dotdot_chooser *chooser);
