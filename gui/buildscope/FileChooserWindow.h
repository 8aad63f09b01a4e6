// The build GUI's modal file chooser around DwFile: the owner's open procedure gets the chosen
// path; a change-directory procedure, where installed, fills the list (directories only, or
// directories and executables). Checks of a chosen path explain a rejection in the footer.
#pragma once
#include <X11/Intrinsic.h>

class FileChooserWindow;
// Gets a new malloc path the receiver owns, or null.
typedef void (*FCWPathProc)(FileChooserWindow *chooser, void *data, char *path);

class FileChooserWindow {
public:
    explicit FileChooserWindow(Widget parent);
    FileChooserWindow(const FileChooserWindow &) = delete;
    FileChooserWindow &operator=(const FileChooserWindow &) = delete;
    ~FileChooserWindow();

    void show();
    void hide();
    void setOpenCallback(FCWPathProc procedure, void *data);
    // FCWDirectoryChooserChangeDir makes a directory chooser: no navigation on OK or Return,
    // no filter line.
    void setChangeDirCallback(FCWPathProc procedure, void *data);
    void setTitle(const char *text);
    // Taken when the chooser is first shown.
    void setFilter(const char *pattern);
    void setCurrentDirectory(const char *path);
    // New malloc copy without one final "/" ("/" stays), or null.
    char *getCurrentDirectory();

    void setFooter(const char *message);
    void hiliteFileField();
    void setFileFieldText(const char *text, bool moveCursor);
    void clearFileField();

    static bool isFile(const char *path);
    static bool isDirectory(const char *path);
    static bool isExecutable(const char *path);
    bool validateFile(const char *path);
    bool validateDirectory(const char *path);
    bool validateExecutable(const char *path);

    Widget dialog = nullptr;  // the DwFile
    Widget shell = nullptr;   // its dialog shell
    Widget parent = nullptr;
    // When set, the not-allowed cursor goes on and off through it (forAllShells), else on the
    // parent alone.
    void (*cursorProc)(void (*)(Widget)) = nullptr;

private:
    void createWidgets();
    void destroyWidgets();
    void cursor(void (*apply)(Widget));
    Widget fileField();
    static void onOk(Widget, XtPointer, XtPointer);
    static void onCancel(Widget, XtPointer, XtPointer);
    static void onDirectory(Widget, XtPointer, XtPointer);
    static void onClose(Widget, XtPointer, XtPointer);

    char *title_;
    char *filter_;
    bool navigate_ = true;
    FCWPathProc open_ = nullptr;
    void *openData_ = nullptr;
    FCWPathProc changeDir_ = nullptr;
    void *changeDirData_ = nullptr;
    bool shown_ = false;
    bool firstShow_ = true;
};

// Change-directory procedures: list only the directories, or the directories and the files
// with an execute bit.
void FCWDirectoryChooserChangeDir(FileChooserWindow *chooser, void *data, char *path);
void FCWExecutableChooserChangeDir(FileChooserWindow *chooser, void *data, char *path);

