// The web update window: where updates of the product are published (the "url" resource) and
// a browser (the "browser" resource, else the first of a few known ones found) to open the
// address with. One window at a time, built when shown and destroyed when hidden.
#pragma once
#include <memory>

#include "WebShell.h"

class FileChooserWindow;
class MessageArea;
class WorkInProgressDialog;

class WebUpdateWindow : public webShell_c {
public:
    explicit WebUpdateWindow(Widget parentShell);
    ~WebUpdateWindow() override;

    void showWindow();
    void hide();
    void front();
    void clearWarning();
    // The executable COMMAND (up to its first blank) names: an absolute command when it is
    // executable (a copy of the whole text), else the first executable along PATH (without
    // the arguments); null for none, an empty command or one beginning with ".".
    static char *checkExecutable(const char *command);
    void chosenFile(FileChooserWindow *chooser, char *path);

    void onFile(Widget, XtPointer) override;
    void onNoEdit(Widget, XtPointer) override;
    void onLeaveNoEdit(Widget, XtPointer) override;
    void onHelp(Widget, XtPointer) override;
    void onCancel(Widget, XtPointer) override;
    void onOk(Widget, XtPointer) override;

    Widget parentShell;
    bool shown = false;
    std::unique_ptr<MessageArea> messageArea;
    std::unique_ptr<FileChooserWindow> chooser;
    // The launch notice while it shows (it deletes itself when it ends).
    WorkInProgressDialog *launchDialog = nullptr;

private:
    void createWidgets();
};

// The Help menu's entry: shows the web update window of WIDGET's top-level shell (one made for
// another shell goes).
void web_update_dialog(Widget widget, XtPointer, XtPointer);
// The window web_update_dialog shows, or null.
WebUpdateWindow *currentWebUpdateWindow();
