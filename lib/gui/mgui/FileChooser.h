// File and s-file choosers: an icon matrix in a dialog with a directory line, a Name field,
// Add Files / Load Directory / Cancel / Help buttons and a footer for messages. The owner's
// add callback receives the chosen full names.
#pragma once
#include <string>

#include "FileMatrix.h"
#include "xd_widget.h"

class Wsk_strlist;

// The widgets of a chooser dialog.
class FChooser_c : public xd_XmDialog_c {
public:
    // The shell is named NAME, "FChooser" when null.
    virtual void create(Widget parent, const char *name);
    void setWidgetLabelString(Widget w, const char *text);
    // XtFree the result.
    char *getWidgetLabelString(Widget w);
    void setTitle(const char *text);
    char *getTitle();
    void setDirNameText(const char *text);

    Widget dialogShell = nullptr;
    Widget addButton = nullptr, loadButton = nullptr, cancelButton = nullptr, helpButton = nullptr;
    Widget hscroll = nullptr, vscroll = nullptr;
    Widget drawArea = nullptr;
    Widget fcDlg = nullptr, fcForm1 = nullptr, fcForm = nullptr;
    Widget dirLabel = nullptr, pathLabel = nullptr;
    Widget scrolledWindow = nullptr;
    Widget nameLabel = nullptr, nameText = nullptr;
    Widget footer = nullptr;
};

// How a typed name reads: none (empty or one blank), a name that cannot be cleaned, or a path.
struct Chooser_name {
    enum Kind { none, invalid, path } kind;
    std::string name;
};
// FIELD (the Name field) against the shown directory DIR: one leading blank is dropped; "~"
// names are fully qualified, "/" names taken as they are, others joined to DIR and cleaned.
Chooser_name chooser_typed_name(const std::string &field, const std::string &dir);
// Null when PATH is a readable and searchable directory, else the message naming its last
// component.
const char *accessible_dir(const char *path);

using ChooserAddCallback = int (*)(Wsk_strlist *list);
using ChooserCancelCallback = void (*)();

// The chooser operations over a matrix class (FileMatrix or SFileMatrix).
template <class MatrixBase> class ChooserOf : public MatrixBase {
public:
    explicit ChooserOf(Widget parent);
    ~ChooserOf() override;

    void setDimensions(int width, int height);
    void busy(int on);
    void show();
    int load(const char *dir);
    Wsk_strlist *getSelectedList();
    // The typed name's full path into OUT; null when there is none.
    const char *getFiletextFullname(std::string &out);
    void addButtonAction();
    void loadButtonAction();
    void cancelButtonAction();
    // The directory shown in the path label.
    const std::string &currentDirectory() const { return shownDirectory; }
    void setFooter(const std::string &text);

    FChooser_c dialog;
    ChooserAddCallback addCallback = nullptr;
    ChooserCancelCallback cancelCallback = nullptr;

protected:
    // The s-file chooser's extra check of a typed name before anything is added.
    virtual bool typedNameAcceptable(const std::string &) { return true; }
    // The s-file chooser's access check and message for a load that the matrix refused.
    virtual const char *loadAccessMessage(const std::string &) { return nullptr; }
    virtual const char *refusedLoadMessage() { return nullptr; }
    std::string nameLabelText();
    void setPathLabel(const std::string &dir);

private:
    static void addCb(Widget, XtPointer self, XtPointer);
    static void loadCb(Widget, XtPointer self, XtPointer);
    static void cancelCb(Widget, XtPointer self, XtPointer);
    static void structureCb(Widget, XtPointer self, XEvent *event, Boolean *);
    Chooser_name typedName();

    std::string shownDirectory;
    int lastWidth = -1, lastHeight = -1;
};

class GfileChooser : public ChooserOf<FileMatrix> {
public:
    explicit GfileChooser(Widget parent) : ChooserOf<FileMatrix>(parent) {}
    int dirBelongsInMatrix(const char *) override { return 1; }
    void doubleClick(GwRectobj *icon) override;
};

class SfileChooser : public ChooserOf<SFileMatrix> {
public:
    explicit SfileChooser(Widget parent) : ChooserOf<SFileMatrix>(parent) {}
    int dirBelongsInMatrix(const char *) override { return 1; }
    void doubleClick(GwRectobj *icon) override;

protected:
    bool typedNameAcceptable(const std::string &name) override;
    const char *loadAccessMessage(const std::string &dir) override { return accessible_dir(dir.c_str()); }
    const char *refusedLoadMessage() override;
};

// Whether DIR lies in the workspace ROOT: the same directory or below it.
bool dir_in_workspace(const std::string &root, const std::string &dir);

// The workspace of a bounded chooser.
class Workspace_root {
public:
    explicit Workspace_root(Widget parent) : parentWidget(parent) {}
    // The workspace root (expanded); null, and the root unchanged, when PATH does not stat.
    FMFile *setWsDirectory(const char *path);

    std::unique_ptr<FMFile> wsRoot;
    Widget parentWidget;
};

class WSSfileChooser : public SfileChooser, public Workspace_root {
public:
    explicit WSSfileChooser(Widget parent) : SfileChooser(parent), Workspace_root(parent) {}
    static bool fileUnderPath(const char *prefix, const char *path);

    using SfileChooser::fileBelongsInMatrix;
    int dirBelongsInMatrix(const char *dir) override;
    int fileBelongsInMatrix(const FMFile *f) override;
};

class WSFLPChooser : public GfileChooser, public Workspace_root {
public:
    explicit WSFLPChooser(Widget parent) : GfileChooser(parent), Workspace_root(parent) {}
    int fileBelongsInMatrix(const FMFile *f) override;
};
