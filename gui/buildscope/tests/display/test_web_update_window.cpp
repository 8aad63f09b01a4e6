// The web update window: the read-only address, the browser from its resource or the search,
// refused browsers, and the launch of a recording browser through the shell.
#include "window_fixture.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChildNotifiers.h"
#include "WebUpdateWindow.h"
#include "WorkInProgressDialog.h"

namespace fs = std::filesystem;

namespace {
// Drives the web update dialog on a real X display and checks what a user would see: field texts,
// footer messages and the launch notice. Each test gives a new shell its own X resources, opens
// the dialog on it and calls widget callbacks directly instead of sending input events. A scratch
// directory made for each test holds the scripts that play the browser, and some tests make it the
// whole search path. A launched script reports through a file there, which the test awaits by
// running the event loop.
class WebUpdate : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The base class creates app_, so it has to run before the notifiers are tied to that
        // context.
        WindowTest::SetUpTestSuite();
        MyXtInitChildNotifiers(app_);
    }
    void SetUp() override
    {
        // An empty TMPDIR counts as unset, so the directory then goes under /tmp.
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/webupdate.XXXXXX";
        // mkdtemp replaces the X characters in place, which is why it gets the string's own
        // writable buffer.
        dir_ = ::mkdtemp(pattern.data());
        // Kept as a copy, since a later setenv can invalidate the pointer that getenv returned.
        path_ = std::getenv("PATH");
    }
    void TearDown() override
    {
        web_update_dialog(top_, nullptr, nullptr);  // the test's window goes
        currentWebUpdateWindow()->hide();
        ::setenv("PATH", path_.c_str(), 1);
        fs::remove_all(dir_);
    }
    // A shell of its own per test, with RESOURCES ("name: value") for it.
    Widget shell_with(const std::vector<std::string> &resources)
    {
        // The counter runs on across the tests of the process, so no two shells share a name and
        // one test's resources do not match another's shell.
        static int n = 0;
        const std::string name = "web" + std::to_string(++n);
        XrmDatabase db = XtDatabase(XtDisplay(top_));
        for (const std::string &r : resources)
            XrmPutLineResource(&db, (name + "." + r).c_str());
        Widget s = XtVaAppCreateShell(name.c_str(), "XBuildScope", topLevelShellWidgetClass, XtDisplay(top_), XtNwidth,
                                      50, XtNheight, 50, nullptr);
        XtRealizeWidget(s);
        return s;
    }
    WebUpdateWindow *open(Widget shell)
    {
        web_update_dialog(shell, nullptr, nullptr);
        WebUpdateWindow *w = currentWebUpdateWindow();
        EXPECT_TRUE(w && w->shown);
        return w;
    }
    static std::string field(Widget w)
    {
        // Motif returns an allocated copy of the text, which the caller releases with XtFree.
        char *t = XmTextFieldGetString(w);
        std::string r = t;
        XtFree(t);
        return r;
    }
    // A browser that writes its standard input (with a first argument --stdin), then its other
    // arguments, one a line.
    std::string recorder() const
    {
        const std::string browser = dir_ + "/recorder";
        // The script writes beside itself, since $0 is its own path. It fills a .args file first
        // and renames it at the end, so a .out file that exists is complete.
        std::ofstream(browser) << "#!/bin/sh\n{ if [ \"$1\" = --stdin ]; then shift; cat; fi\n"
                                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.args\"\n"
                                  "mv \"$0.args\" \"$0.out\"\n";
        fs::permissions(browser, fs::perms(0755));
        return browser;
    }
    // What BROWSER recorded, once it has.
    std::vector<std::string> recorded(const std::string &browser)
    {
        // The browser is another process, so its file appears some time after the launch. EXPECT
        // is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(run_until([&] { return fs::exists(browser + ".out"); }, 5000));
        std::ifstream in(browser + ".out");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string dir_, path_;
};

TEST_F(WebUpdate, TheAddressIsReadOnly)
{
    // Naming a browser keeps the search, and its possible footer message, out of this test.
    WebUpdateWindow *w = open(shell_with({"url: http://updates.invalid/p", "browser: /bin/true"}));
    char *title = nullptr;
    XtVaGetValues(w->widget, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Forgebay: Web Updates");
    EXPECT_EQ(field(w->urlfield), "http://updates.invalid/p");
    EXPECT_FALSE(XmTextFieldGetEditable(w->urlfield));
    // Calling the focus callbacks by hand makes the test independent of which window really has
    // the keyboard. The same record serves for gaining and losing focus.
    XmAnyCallbackStruct cb{XmCR_FOCUS, nullptr};
    XtCallCallbacks(w->urlfield, XmNfocusCallback, &cb);
    EXPECT_EQ(text_of(w->footerLabel), "This text field is read only!");
    XtCallCallbacks(w->urlfield, XmNlosingFocusCallback, &cb);
    EXPECT_EQ(text_of(w->footerLabel), "");
}

TEST_F(WebUpdate, AGivenBrowserIsTakenAsItIsAndRefusedOnOk)
{
    ::setenv("PATH", dir_.c_str(), 1);
    // PATH now holds only the empty scratch directory, so a search would have failed and left its
    // message in the footer.
    WebUpdateWindow *w = open(shell_with({"browser: /nonexistent/browser"}));
    EXPECT_EQ(field(w->browserfield), "/nonexistent/browser");
    EXPECT_EQ(text_of(w->footerLabel), "");  // no search, no alert
    press(w->button1);
    EXPECT_EQ(text_of(w->footerLabel), "Browser executable not found!");
    EXPECT_TRUE(w->shown);
    // The refusal comes before any launch notice is made, and the window stays up for another try.
    EXPECT_EQ(w->launchDialog, nullptr);
}

TEST_F(WebUpdate, NoBrowserOnThePath)
{
    ::setenv("PATH", dir_.c_str(), 1);
    // With no browser resource the dialog searches PATH, finds nothing in the empty directory and
    // leaves the field blank.
    WebUpdateWindow *w = open(shell_with({}));
    EXPECT_EQ(field(w->browserfield), "");
    EXPECT_EQ(text_of(w->footerLabel), "No browser found in path. Please locate one.");
}

TEST_F(WebUpdate, CheckExecutable)
{
    const std::string tool = dir_ + "/tool";
    std::ofstream(tool) << "#!/bin/sh\n";
    fs::permissions(tool, fs::perms(0755));
    std::ofstream(dir_ + "/plain") << "x\n";
    ::setenv("PATH", ("/nonexistent:" + dir_).c_str(), 1);
    // A bare name is looked up along PATH, past the missing first directory, and comes back as a
    // full path without its arguments: "tool -x" gives the path of tool. A command given by its
    // full path comes back whole, arguments included. A file without execute permission, a
    // relative path that does not exist and an empty command give null.
    struct Case {
        std::string command, want;
    } cases[] = {{"tool -x", tool}, {tool + " -x", tool + " -x"}, {"plain", "(null)"}, {"./tool", "(null)"},
                 {"", "(null)"},    {dir_ + "/plain", "(null)"}};
    for (const Case &c : cases) {
        char *r = WebUpdateWindow::checkExecutable(c.command.c_str());
        // Null becomes "(null)" so that found and refused commands compare as strings.
        EXPECT_EQ(r ? r : "(null)", c.want) << c.command;
        // The result is the caller's to release, with free and not XtFree.
        std::free(r);
    }
}

TEST_F(WebUpdate, OkStartsTheBrowserWithTheAddressAsOneArgument)
{
    const std::string browser = recorder();
    // The address holds a space, quotes and two command substitutions. Unquoted, it would split
    // into several arguments or create the files made and made2.
    const std::string url = "http://x.invalid/a b!c$(touch made)\"q'`touch made2`";
    const std::string cwd = fs::current_path();
    // Files made by a wrongly expanded address would land in the current directory, so that is
    // moved to where the test looks for them.
    fs::current_path(dir_);
    WebUpdateWindow *w = open(shell_with({"url: " + url, "browser: " + browser + " --new-window"}));
    press(w->button1);
    EXPECT_FALSE(w->shown);
    ASSERT_NE(w->launchDialog, nullptr);
    EXPECT_EQ(text_of(w->launchDialog->box, XmNmessageString), "Browser launched... Please wait.");
    // Waiting for the recording also makes the next check meaningful, since by then the shell has
    // expanded the whole command.
    EXPECT_EQ(recorded(browser), (std::vector<std::string>{"--new-window", url}));
    EXPECT_FALSE(fs::exists(dir_ + "/made") || fs::exists(dir_ + "/made2"));
    // Back to the old directory before TearDown deletes this one.
    fs::current_path(cwd);

    int polls = 0;
    // The polls are made by hand instead of waiting for the timer. The bound of 100 ends the loop
    // if the notice never goes away.
    while (w->launchDialog && polls < 100) {
        w->launchDialog->intervalCheck();
        ++polls;
    }
    EXPECT_EQ(polls, 40);  // 5 s of 125 ms polls
}

TEST_F(WebUpdate, TheBrowserCommandIsShellText)
{
    const std::string browser = recorder();
    const std::string url = "http://x.invalid/a b;c|d";
    // The pipe works only if the command is passed to the shell as it stands, while the address is
    // still quoted. The recorder drops --stdin, copies "piped" from its input, then lists
    // --new-window and the address.
    WebUpdateWindow *w = open(shell_with({"url: " + url, "browser: /bin/echo piped | " + browser + " --stdin --new-window"}));
    press(w->button1);
    EXPECT_FALSE(w->shown);
    EXPECT_EQ(recorded(browser), (std::vector<std::string>{"piped", "--new-window", url}));
    while (w->launchDialog)
        w->launchDialog->intervalCheck();
}

TEST_F(WebUpdate, StopEndsTheLaunchNotice)
{
    WebUpdateWindow *w = open(shell_with({"browser: /bin/true"}));
    press(w->button1);
    ASSERT_NE(w->launchDialog, nullptr);
    // The press leaves launchDialog in place, as the next line still uses it. A single poll after
    // it then clears the notice, in place of the 40 of a full wait.
    press(XmMessageBoxGetChild(w->launchDialog->box, XmDIALOG_CANCEL_BUTTON));
    w->launchDialog->intervalCheck();
    EXPECT_EQ(w->launchDialog, nullptr);
}
}
