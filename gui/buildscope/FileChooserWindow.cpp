/*
 * Runs a modal file chooser on top of a DwFile dialog. The constructor builds the dialog and its
 * shell, show() and hide() map and unmap them, and shown_ makes a second show() do nothing. OK
 * reaches onOk, which either moves into a chosen directory or hands a path to the open procedure,
 * and does nothing without one. A directory change reaches onDirectory, which uses the installed
 * procedure or else DwFile's own. The two list procedures at the end share list_directory and
 * differ in their test of an entry.
 */
#include "FileChooserWindow.h"

#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ErrorDialog.h"
#include "DwPath.h"
#include "File.h"
#include "ShellUtil.h"

namespace {
// Null for an empty string too, so a receiver has one case for no path.
char *copy_or_null(const char *s) { return s && *s ? ::strdup(s) : nullptr; }

// stat follows symbolic links, so a link to a directory counts as a directory, and a dangling link
// fails like a missing name.
bool stat_of(const char *path, struct stat &st) { return path && ::stat(path, &st) == 0; }

// Lists PATH's directory with the entries KEEP chooses (kind, or 0 to leave it out).
void list_directory(FileChooserWindow *chooser, const char *path, int (*keep)(const struct stat &))
{
    char *directory = nullptr, *filter = nullptr;
    DwFileQualify(path ? path : "", "*", &directory, &filter);
    XtFree(filter);
    struct stat st;
    if (!directory || !stat_of(directory, st)) {
        XtFree(directory);
        chooser->setFooter(gettext("Directory does not exist."));
        chooser->hiliteFileField();
        return;
    }
    char **names = nullptr;
    int count = 0;
    if (DwFileReadDirectoryEntries(directory, True, &names, &count) != 0) {
        XtFree(directory);
        return;  // unreadable: the list keeps what it showed
    }
    std::vector<DwFileEntry> items;
    for (int i = 0; i < count; ++i) {
        struct stat entry;
        // An entry that cannot be examined, such as a dangling link, gets kind 0 and is left out.
        const int kind = stat_of(names[i], entry) ? keep(entry) : 0;
        if (kind)
            items.push_back({0, DwFileBasename(names[i]), DwFileGetXpmData(chooser->dialog, kind == 1 ? 1 : 0),
                             static_cast<unsigned char>(kind)});
    }
    // The items hold names of their own from DwFileBasename, so this array can go before the sort
    // and the display; those names are freed after the display.
    DwFileFreeNames(names, count);
    DwFileSortFiles(items.data(), static_cast<int>(items.size()));
    DwFileDisplayFiles(chooser->dialog, directory, items.data(), static_cast<int>(items.size()));
    for (DwFileEntry &e : items)
        XtFree(e.name);
    XtFree(directory);
    chooser->clearFileField();
}
}

FileChooserWindow::FileChooserWindow(Widget parentWidget)
    : parent(parentWidget), title_(::strdup("")), filter_(::strdup("*"))
{
    createWidgets();
}

FileChooserWindow::~FileChooserWindow()
{
    destroyWidgets();
    std::free(title_);
    std::free(filter_);
}

void FileChooserWindow::createWidgets()
{
    Screen *screen = XtScreen(parent);
    Arg args[2];
    XtSetArg(args[0], XmNheight, 400);
    XtSetArg(args[1], const_cast<char *>("currentFilter"), filter_);
    dialog = DwFileCreateFileDialog(parent, "fileChooser", args, 2);
    shell = XtParent(dialog);
    // The place goes to the shell: a dialog placed inside its shell would not know where its
    // buttons are on the screen, and a click would not press them.
    XtVaSetValues(shell, XmNx, WidthOfScreen(screen) / 2 - 150, XmNy, HeightOfScreen(screen) / 2 - 200,
                  XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL, XmNallowShellResize, True, XmNdeleteResponse,
                  XmUNMAP, nullptr);
    XtUnmanageChild(DwFileGetChild(dialog, DW_FILE_APPLY_BUTTON));
    XtAddCallback(dialog, "directoryCallback", onDirectory, this);
    // On a close from the window manager, XmUNMAP takes the shell off the screen but changes
    // nothing in this object. onClose calls hide(), which also clears shown_ and the cursor;
    // without it the next show() would return at once.
    XmAddWMProtocolCallback(shell, XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            onClose, this);
}

void FileChooserWindow::destroyWidgets()
{
    if (!shell)
        return;
    // The dialog goes with its shell, so both pointers are cleared and later calls that test them
    // do nothing.
    XtDestroyWidget(shell);
    shell = dialog = nullptr;
}

void FileChooserWindow::cursor(void (*apply)(Widget))
{
    if (cursorProc)
        cursorProc(apply);
    else
        apply(parent);
}

void FileChooserWindow::show()
{
    if (shown_)
        return;
    // The OK and Cancel callbacks are added once; adding them at each show would run the open
    // procedure several times for one click.
    if (firstShow_) {
        XtVaSetValues(shell, XmNtitle, title_, nullptr);
        XtVaSetValues(dialog, "currentFilter", filter_, nullptr);
        XtAddCallback(dialog, XmNokCallback, onOk, this);
        XtAddCallback(dialog, XmNcancelCallback, onCancel, this);
        firstShow_ = false;
    } else {
        DwFileClearSelection(dialog);
    }
    DwFileReset(dialog);
    cursor(setNoNoCursor);
    shown_ = true;
    XtManageChild(dialog);
    XMapWindow(XtDisplay(shell), XtWindow(shell));
}

void FileChooserWindow::hide()
{
    cursor(unsetNoNoCursor);
    shown_ = false;
    XtUnmanageChild(dialog);
    // The shell has no window until it is realized, and hide() may be called before that.
    if (XtIsRealized(shell))
        XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

void FileChooserWindow::setOpenCallback(FCWPathProc procedure, void *data)
{
    open_ = procedure;
    openData_ = data;
}

void FileChooserWindow::setChangeDirCallback(FCWPathProc procedure, void *data)
{
    changeDir_ = procedure;
    changeDirData_ = data;
    // The procedure's address is what selects the directory chooser; other procedures leave
    // navigation and the filter line as they are.
    if (procedure != FCWDirectoryChooserChangeDir)
        return;
    navigate_ = false;
    if (dialog) {
        XtVaSetValues(dialog, "navigateOnReturn", False, nullptr);
        XtUnmanageChild(DwFileGetChild(dialog, DW_FILE_FILTER_LABEL));
        XtUnmanageChild(DwFileGetChild(dialog, DW_FILE_FILTER_LINE));
        DwFileReset(dialog);
    }
}

void FileChooserWindow::setTitle(const char *text)
{
    std::free(title_);
    title_ = ::strdup(text ? text : "");
    if (shell)
        XtVaSetValues(shell, XmNtitle, title_, nullptr);
}

void FileChooserWindow::setFilter(const char *pattern)
{
    std::free(filter_);
    filter_ = ::strdup(pattern ? pattern : "*");
}

void FileChooserWindow::setCurrentDirectory(const char *path)
{
    if (path && dialog)
        XtVaSetValues(dialog, "currentDirectory", path, nullptr);
}

char *FileChooserWindow::getCurrentDirectory()
{
    String current = nullptr;
    if (dialog)
        XtVaGetValues(dialog, "currentDirectory", &current, nullptr);
    if (!current)
        return nullptr;
    std::string r = current;
    // "/usr/lib/" gives "/usr/lib"; the size test keeps the root from becoming an empty string.
    if (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return ::strdup(r.c_str());
}

void FileChooserWindow::setFooter(const char *message)
{
    if (!message || !dialog)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(message));
    XtVaSetValues(dialog, "messageLabelString", s, nullptr);
    XmStringFree(s);
}

Widget FileChooserWindow::fileField() { return dialog ? DwFileGetChild(dialog, DW_FILE_TEXT) : nullptr; }

void FileChooserWindow::hiliteFileField()
{
    if (Widget field = fileField()) {
        const XmTextPosition end = XmTextFieldGetLastPosition(field);
        XmTextFieldSetSelection(field, 0, end, CurrentTime);
        XmTextFieldSetInsertionPosition(field, end);
    }
}

void FileChooserWindow::setFileFieldText(const char *text, bool moveCursor)
{
    Widget field = fileField();
    if (!field || !text)
        return;
    XmTextFieldSetString(field, const_cast<char *>(text));
    if (moveCursor)
        XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
}

void FileChooserWindow::clearFileField()
{
    if (Widget field = fileField())
        XmTextFieldSetString(field, const_cast<char *>(""));
}

// Whatever exists and is not a directory passes, so devices and named pipes count as files here.
bool FileChooserWindow::isFile(const char *path)
{
    struct stat st;
    return stat_of(path, st) && !S_ISDIR(st.st_mode);
}

bool FileChooserWindow::isDirectory(const char *path)
{
    struct stat st;
    return stat_of(path, st) && S_ISDIR(st.st_mode);
}

bool FileChooserWindow::isExecutable(const char *path)
{
    struct stat st;
    // One of the three execute bits is enough: mode 0710 passes and 0644 does not. This does not
    // tell whether the current user may run the file.
    return stat_of(path, st) && !S_ISDIR(st.st_mode) && (st.st_mode & 0111);
}

bool FileChooserWindow::validateFile(const char *path)
{
    if (!path) {
        setFooter(gettext("Please enter a file"));
        return false;
    }
    if (isFile(path))
        return true;
    setFooter(gettext("Entry is not a file"));
    hiliteFileField();
    return false;
}

bool FileChooserWindow::validateDirectory(const char *path)
{
    if (isDirectory(path))
        return true;
    setFooter(gettext("Entry is not a directory"));
    hiliteFileField();
    return false;
}

bool FileChooserWindow::validateExecutable(const char *path)
{
    if (!path) {
        setFooter(gettext("Please enter an executable"));
        return false;
    }
    // Tested first, so a missing path or a directory gets this message and the one below is left
    // to files without an execute bit.
    if (!isFile(path)) {
        setFooter(gettext("No such file or directory"));
        return false;
    }
    if (isExecutable(path))
        return true;
    setFooter(gettext("Entry is not an executable"));
    hiliteFileField();
    return false;
}

// Accepts at most one value. With navigation on, a directory is entered and its path freed here;
// otherwise the path goes to the open procedure, which then owns it. With no value, or an empty
// one, the procedure gets null, the case validateFile and validateExecutable answer by asking for
// an entry.
void FileChooserWindow::onOk(Widget, XtPointer client, XtPointer call)
{
    auto *self = static_cast<FileChooserWindow *>(client);
    auto *cb = static_cast<DwFileCallbackStruct *>(call);
    if (!self->open_ || !cb)
        return;
    if (cb->numValues >= 2) {
        self->setFooter(gettext("Please enter one item at a time"));
        self->hiliteFileField();
        return;
    }
    char *path = cb->numValues == 1 ? copy_or_null(cb->values[0]) : nullptr;
    if (self->navigate_ && isDirectory(path)) {
        // On a directory, X_OK asks for the right to search it, without which it cannot be
        // entered.
        if (::access(path, X_OK) != 0) {
            showFCError(self, gettext("Cannot change directory, permission denied"));
        } else {
            XtVaSetValues(self->dialog, "currentDirectory", path, nullptr);
        }
        std::free(path);
        return;
    }
    self->open_(self, self->openData_, path);
}

void FileChooserWindow::onCancel(Widget, XtPointer client, XtPointer) { static_cast<FileChooserWindow *>(client)->hide(); }

void FileChooserWindow::onClose(Widget, XtPointer client, XtPointer) { static_cast<FileChooserWindow *>(client)->hide(); }

void FileChooserWindow::onDirectory(Widget w, XtPointer client, XtPointer call)
{
    auto *self = static_cast<FileChooserWindow *>(client);
    auto *cb = static_cast<DwFileCallbackStruct *>(call);
    const char *path = cb ? cb->directory : nullptr;
    if (!self->changeDir_)
        DwFileChangeDirectory(w, path);
    else
        self->changeDir_(self, self->changeDirData_, copy_or_null(path));
}

void FCWDirectoryChooserChangeDir(FileChooserWindow *chooser, void *, char *path)
{
    list_directory(chooser, path, [](const struct stat &st) { return S_ISDIR(st.st_mode) ? 1 : 0; });
    // list_directory just borrows the path; the procedure owns it and must free it, which does
    // nothing for null.
    std::free(path);
}

void FCWExecutableChooserChangeDir(FileChooserWindow *chooser, void *, char *path)
{
    // Directories get kind 1 and files with an execute bit kind 2: a plain file of mode 0755 is
    // listed, one of 0644 is dropped. The directory test comes first because directories normally
    // carry execute bits too.
    list_directory(chooser, path, [](const struct stat &st) {
        return S_ISDIR(st.st_mode) ? 1 : (st.st_mode & 0111) ? 2 : 0;
    });
    std::free(path);
}
