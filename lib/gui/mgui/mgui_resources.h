// The app-defaults search path, the X error handler and the font lists of the generated
// dialogs and the file chooser.
#pragma once
#include <Xm/Xm.h>

// Appends "<absolute locale dir>/app-defaults/%N%S" to XFILESEARCHPATH.
void gui_set_resource_file_path();
// Installs _X_error_handler, which names APP_NAME in its messages.
void gui_set_xerror_handler(const char *app_name);
// Prints the error and goes on (1).
int _X_error_handler(Display *display, XErrorEvent *event);

enum { GUI_FONT_SLOTS = 4 };
// Once: DataMonospacedFont, DataProportionalFont, ApplicationEmphasisFont and
// ApplicationNormalFont from the application resources of WIDGET's topmost ancestor.
void load_app_fonts(Widget widget);
XmFontList *gui_app_fonts();
// Once: the chooser's four lucida font lists.
void load_chooser_fonts(Widget widget);
XmFontList *gui_chooser_fonts();
