/*
 * Builds Motif message boxes that do not block the caller and counts the open ones. Each public
 * function ends in make_dialog, which creates the shell, the box and a Record, and then in show,
 * which sets the cursor, manages the box and raises the count. OK or a close request leads to
 * dismissed, which undoes this and destroys the shell.
 */
#include "ErrorDialog.h"

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <libintl.h>
#include <string>

#include "FileChooserWindow.h"
#include "ShellUtil.h"

namespace {
constexpr std::size_t perror_size = 2048;

// Raised in show and lowered in dismissed; the two must stay paired, or the cursor comes off too
// early or not at all.
int open_dialogs = 0;

// One open dialog; the chooser, when there is one, shows again when it closes.
struct Record {
    Widget shell;
    FileChooserWindow *chooser;
    bool closed = false;
};

void forget(Widget, XtPointer client, XtPointer) { delete static_cast<Record *>(client); }

// The close handler: the last dialog to go takes the cursor off the shells.
void dismissed(Widget, XtPointer client, XtPointer)
{
    Record *r = static_cast<Record *>(client);
    // Xt can put off the destruction until the running dispatch ends, so another OK or close may
    // still arrive; the flag keeps one dialog from being counted down twice.
    if (r->closed)
        return;
    r->closed = true;
    // With two dialogs open, the first to go leaves 1 and the cursor stays.
    if (--open_dialogs == 0)
        forAllShells(unsetNoNoCursor);
    if (r->chooser)
        r->chooser->show();
    XtDestroyWidget(r->shell);
}

// A dialog shell NAME titled TITLE holding a message box BOX of TYPE with MESSAGE and only its
// OK button; OK and the window manager's close request both dismiss it. Returns the box.
Widget make_dialog(Widget parent, const char *shellName, const char *title, const char *box, unsigned char type,
                   const char *message, FileChooserWindow *chooser = nullptr)
{
    // XmDO_NOTHING leaves a close request to the protocol callback below; otherwise Motif would
    // take the shell down itself.
    Widget shell = XtVaCreatePopupShell(shellName, xmDialogShellWidgetClass, parent, XmNtitle, title,
                                        XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmString ok = XmStringCreateLocalized(gettext("OK"));
    XmString text = XmStringCreateLocalized(const_cast<char *>(message));
    Widget w = XtVaCreateWidget(box, xmMessageBoxWidgetClass, shell, XmNdialogType, type, XmNokLabelString, ok,
                                XmNmessageString, text, XmNautoUnmanage, False, XmNdefaultPosition, False, nullptr);
    // The box keeps its own copies of the strings.
    XmStringFree(ok);
    XmStringFree(text);
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    auto *record = new Record{shell, chooser};
    // The record belongs to the shell and is freed with it, so both dismiss callbacks can use it
    // until then.
    XtAddCallback(shell, XmNdestroyCallback, forget, record);
    XtAddCallback(w, XmNokCallback, dismissed, record);
    XmAddWMProtocolCallback(shell, XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            dismissed, record);
    return w;
}

int show(Widget box)
{
    forAllShells(setNoNoCursor);
    XtManageChild(box);
    return ++open_dialogs;
}

int error_dialog(Widget parent, const char *message, const char *details, FileChooserWindow *chooser = nullptr)
{
    assert(parent != NULL);
    assert(message != NULL);
    Widget box = make_dialog(parent, "shell", gettext("Forgebay Error"), "showError", XmDIALOG_ERROR, message,
                             chooser);
    // Added while the box is still unmanaged, so the text is part of its first layout.
    if (details) {
        Widget text = XmCreateScrolledText(box, const_cast<char *>("showErrorsText"), nullptr, 0);
        XtVaSetValues(text, XmNeditMode, XmMULTI_LINE_EDIT, XmNeditable, False, XmNrows, 4, XmNvalue, details,
                      nullptr);
        XtManageChild(text);
    }
    return show(box);
}
}

int showError(Widget parent, const char *message) { return error_dialog(parent, message, nullptr); }

int showErrors(Widget parent, const char *message, const char *details)
{
    return error_dialog(parent, message, details);
}

int showPerror(Widget parent, const char *path)
{
    // Read before anything else, since later library calls may change errno.
    const char *systemErrorMsg = std::strerror(errno);
    assert(systemErrorMsg != NULL);
    std::string message = path ? std::string(path) + ": " + systemErrorMsg : systemErrorMsg;
    if (message.size() >= perror_size)
        message.resize(perror_size - 1);
    return showError(parent, message.c_str());
}

int showWarning(Widget parent, const char *message)
{
    assert(parent != NULL);
    assert(message != NULL);
    return show(make_dialog(parent, "warning", gettext("Warning"), "warning", XmDIALOG_WARNING, message));
}

// The record keeps the bare pointer, so CHOOSER must live until the dialog is dismissed.
int showFCError(FileChooserWindow *chooser, const char *message)
{
    chooser->hide();
    return error_dialog(chooser->shell, message, nullptr, chooser);
}
