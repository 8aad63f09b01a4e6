// Modeless error and warning dialogs of the build GUI. While any is open, every registered
// top-level shell (ShellUtil.h) shows the "not allowed" cursor.
#pragma once
#include <X11/Intrinsic.h>

class FileChooserWindow;

// An error dialog: a dialog shell "shell" titled "Forgebay Error" holding the message box
// "showError" with MESSAGE and its OK button. OK and a window-manager close dismiss it. The
// number of dialogs open.
int showError(Widget parent, const char *message);
// The same with DETAILS in a read-only scrolled text "showErrorsText" of 4 rows.
int showErrors(Widget parent, const char *message, const char *details);
// An error dialog with "PATH: <the text of errno>", or the text alone without a path; a
// message past 2047 bytes is cut there.
int showPerror(Widget parent, const char *path);
// A warning dialog "warning" titled "Warning" with MESSAGE and OK.
int showWarning(Widget parent, const char *message);
// Hides CHOOSER behind an error dialog with MESSAGE on its shell; the chooser shows again when
// the dialog is dismissed.
int showFCError(FileChooserWindow *chooser, const char *message);
