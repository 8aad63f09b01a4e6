/*
 * Lets the user open the update address in a browser of their choice. showWindow builds the
 * widgets when there are none and pops them up; hide destroys them again, so the object outlives
 * its widgets and a new showing starts from the resources and PATH. onOk reads both fields, closes
 * the window, starts the browser through a shell and puts up a timed notice. Window and notice
 * hold pointers to one another, which their destructors clear. A static pointer keeps the current
 * window between showings until web_update_dialog replaces it for another top-level shell.
 */
#include "WebUpdateWindow.h"

#include <Xm/Protocols.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unistd.h>

#include "DwHelp.h"
#include "ExecuteCommand.h"
#include "FileChooserWindow.h"
#include "MessageArea.h"
#include "ShellUtil.h"
#include "WorkInProgressDialog.h"
#include "wsk_exec.h"

namespace {
constexpr std::size_t command_max = 1023;

// Desktop and known browsers, in the order they are looked for.
const char *const known_browsers[] = {"xdg-open", "netscape", "firefox", "mozilla", "/usr/dt/bin/firefox",
                                      "/usr/dt/bin/mozilla"};

struct Resources {
    String url, browser;
};

// The strings stay with Xt or are the literal default, so the caller must not free them. A null
// browser means that no resource names one, which is what sends createWidgets to search PATH.
Resources read_resources(Widget shell)
{
    Resources r{};
    XtResource list[] = {
        {const_cast<char *>("url"), const_cast<char *>("Url"), const_cast<char *>(XtRString), sizeof(String),
         XtOffsetOf(Resources, url), const_cast<char *>(XtRString),
         const_cast<char *>("https://forgebay.invalid/updates")},
        {const_cast<char *>("browser"), const_cast<char *>("Browser"), const_cast<char *>(XtRString), sizeof(String),
         XtOffsetOf(Resources, browser), const_cast<char *>(XtRImmediate), nullptr},
    };
    XtGetApplicationResources(shell, &r, list, XtNumber(list), nullptr, 0);
    return r;
}

// The browser's child: nobody waits for it; it goes when the browser ends.
class BrowserLaunch : public ExecuteCommand {
protected:
    void childExit(int) override { delete this; }
};

// The launch notice; the window forgets it when it ends.
class LaunchDialog : public WorkInProgressDialog {
public:
    LaunchDialog(Widget parent, WebUpdateWindow *owner)
        : WorkInProgressDialog(parent, gettext("Browser launched... Please wait.")), owner_(owner)
    {
        // With the default interval of 125 ms the 40th poll brings elapsed to 5000, which is no
        // longer below the limit, so the notice then ends and deletes itself.
        timeLimit = 5000;
    }
    ~LaunchDialog() override
    {
        if (owner_)
            owner_->launchDialog = nullptr;
    }
    WebUpdateWindow *owner_;
};

// Motif hands out an allocated copy of the text; it is freed here once the string holds its own.
std::string text_of(Widget field)
{
    char *t = XmTextFieldGetString(field);
    std::string r = t ? t : "";
    XtFree(t);
    return r;
}

WebUpdateWindow *current = nullptr;
}

WebUpdateWindow::WebUpdateWindow(Widget shell) : parentShell(shell) {}

WebUpdateWindow::~WebUpdateWindow()
{
    // The notice hangs from the parent shell and can outlive this window; without this its
    // destructor would write to a deleted owner.
    if (launchDialog)
        static_cast<LaunchDialog *>(launchDialog)->owner_ = nullptr;
    if (widget)
        hide();
}

void WebUpdateWindow::createWidgets()
{
    create(parentShell);
    Pixel background = 0;
    XtVaGetValues(widget, XmNbackground, &background, nullptr);
    // The address field takes the window's own background, so it does not look like a field to
    // type in.
    XtVaSetValues(urlfield, XmNbackground, background, nullptr);
    const Resources r = read_resources(parentShell);
    XmTextFieldSetString(urlfield, r.url);
    messageArea = std::make_unique<MessageArea>(footerLabel);
    // Closing from the window manager takes the Cancel path, so hide also resets shown and the
    // widget pointers.
    XmAddWMProtocolCallback(widget, XmInternAtom(XtDisplay(widget), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            [](Widget w, XtPointer self, XtPointer) { static_cast<WebUpdateWindow *>(self)->onCancel(w, nullptr); },
                            this);
    xd_show();
    if (r.browser) {
        XmTextFieldSetString(browserfield, r.browser);
        return;
    }
    for (const char *name : known_browsers)
        if (char *found = checkExecutable(name)) {
            XmTextFieldSetString(browserfield, found);
            std::free(found);
            return;
        }
    messageArea->postAlertMessage("%s", gettext("No browser found in path. Please locate one."));
}

void WebUpdateWindow::showWindow()
{
    if (shown)
        return front();
    if (!widget)
        createWidgets();
    XtPopup(widget, XtGrabNone);
    shown = true;
}

void WebUpdateWindow::hide()
{
    if (!widget)
        return;
    XtPopdown(widget);
    shown = false;
    // The message area was built on footerLabel, so it goes before the widgets do.
    messageArea.reset();
    // Inside a callback such as OK or Cancel, Xt puts off the real destruction until the event has
    // been dispatched, so the button that called is still there when its callback returns.
    XtDestroyWidget(widget);
    widget = childWidget = nullptr;
    chooser.reset();
}

void WebUpdateWindow::front()
{
    if (widget && XtIsRealized(widget))
        XRaiseWindow(XtDisplay(widget), XtWindow(widget));
}

void WebUpdateWindow::clearWarning()
{
    if (messageArea)
        messageArea->postMessage("%s", "");
}

char *WebUpdateWindow::checkExecutable(const char *command)
{
    std::string name = command ? command : "";
    // With no blank, find gives npos and the minimum cuts the name at command_max. "firefox
    // -new-window" is looked up as "firefox".
    name = name.substr(0, std::min(name.find(' '), command_max));
    if (name.empty() || name[0] == '.')
        return nullptr;
    if (name[0] == '/')
        return ::access(name.c_str(), X_OK) == 0 ? ::strdup(command) : nullptr;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // Walks the colon-separated list: for "/bin:/usr/bin" end is 4, then i becomes 5 and end 13;
    // the next i, 14, is past the size and ends the loop.
    for (std::size_t i = 0; i <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', i), dirs.size());
        const std::string candidate = dirs.substr(i, end - i) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return ::strdup(candidate.c_str());
        i = end + 1;
    }
    return nullptr;
}

// Takes over path and frees it on both outcomes. A file that fails validation leaves the chooser
// open for another try.
void WebUpdateWindow::chosenFile(FileChooserWindow *fileChooser, char *path)
{
    if (fileChooser->validateExecutable(path)) {
        XmTextFieldSetString(browserfield, path);
        fileChooser->hide();
    }
    std::free(path);
}

void WebUpdateWindow::onFile(Widget, XtPointer)
{
    if (!chooser) {
        chooser = std::make_unique<FileChooserWindow>(widget);
        chooser->setTitle(gettext("Forgebay: Select Browser"));
        chooser->cursorProc = forAllShells;
        chooser->setOpenCallback(
            [](FileChooserWindow *c, void *self, char *path) { static_cast<WebUpdateWindow *>(self)->chosenFile(c, path); },
            this);
        chooser->setChangeDirCallback(FCWExecutableChooserChangeDir, nullptr);
    }
    chooser->show();
}

void WebUpdateWindow::onNoEdit(Widget, XtPointer)
{
    if (messageArea)
        messageArea->postMessage("%s", gettext("This text field is read only!"));
}

void WebUpdateWindow::onLeaveNoEdit(Widget, XtPointer) { clearWarning(); }

void WebUpdateWindow::onHelp(Widget, XtPointer) { HelpOnTopic(widget, "WebUpdateWindow", 0); }

void WebUpdateWindow::onCancel(Widget, XtPointer) { hide(); }

// The browser command is the user's shell text: /bin/sh runs it with the address after it
// as one quoted word, whatever the address holds.
void WebUpdateWindow::onOk(Widget, XtPointer)
{
    char *normal = normalizePath(text_of(browserfield).c_str());
    // The result serves as a yes or no; the command line is built from the normalized text, which
    // keeps the user's arguments.
    char *executable = checkExecutable(normal);
    if (!executable) {
        std::free(normal);
        messageArea->postAlertMessage("%s", gettext("Browser executable not found!"));
        return;
    }
    // The address must be read before hide destroys its field.
    std::string line = std::string(normal) + " " + shell_escape(text_of(urlfield));
    std::free(normal);
    std::free(executable);
    hide();
    auto *launch = new BrowserLaunch;
    // A failed start leaves no child whose exit would delete the object, so it is deleted here.
    if (launch->spawnl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr)) < 0)
        delete launch;
    auto *notice = new LaunchDialog(parentShell, this);
    launchDialog = notice;
    notice->start();
}

void web_update_dialog(Widget widget, XtPointer, XtPointer)
{
    Widget top = getTopShell(widget);
    if (!current || current->parentShell != top) {
        // Deleting the old window also hides it, and its chooser goes with it.
        delete current;
        current = new WebUpdateWindow(top);
    }
    current->showWindow();
}

WebUpdateWindow *currentWebUpdateWindow() { return current; }
