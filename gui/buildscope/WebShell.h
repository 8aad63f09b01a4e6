// The window tree of the web update window: the address (read only), the browser command with
// a "..." button for a file chooser, OK, Cancel, Help and a footer. Its callbacks forward to
// the virtual handlers, which the window supplies.
#pragma once
#include "xd_widget.h"

class webShell_c : public xd_XmDialog_c {
public:
    virtual void create(Widget parent, const char *name = "webShell");
    virtual void onFile(Widget, XtPointer) = 0;
    virtual void onNoEdit(Widget, XtPointer) = 0;
    virtual void onLeaveNoEdit(Widget, XtPointer) = 0;
    virtual void onHelp(Widget, XtPointer) = 0;
    virtual void onCancel(Widget, XtPointer) = 0;
    virtual void onOk(Widget, XtPointer) = 0;

    Widget topForm = nullptr, messageBox1 = nullptr, footerLabel = nullptr, urlfield = nullptr,
           browserfield = nullptr, browseButton = nullptr, button1 = nullptr, button2 = nullptr, button3 = nullptr;
};
