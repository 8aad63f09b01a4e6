// Error and warning dialogs and the "not allowed" cursor on the registered shells, and the
// window-state functions, on an X server of the test's own.
#include "window_fixture.h"

#include <Xm/MessageB.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <cerrno>
#include <string>
#include <vector>

#include "ErrorDialog.h"
#include "ShellUtil.h"

namespace {
// A cursor's size, hot spot and two pixels (ARGB) of the "not allowed" sign: in its disc
// and in its bar.
struct PointerImage {
    int width, height, xhot, yhot;
    unsigned long disc, bar;
    bool operator==(const PointerImage &o) const
    {
        return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && disc == o.disc &&
               bar == o.bar;
    }
};
// A 16 by 16 image with its hot spot in the upper left corner, an opaque black disc and an opaque
// white bar.
const PointerImage nono{16, 16, 0, 0, 0xff000000, 0xffffffff};

class ErrorDialogs : public WindowTest {
protected:
    static void SetUpTestSuite()
    {
        WindowTest::SetUpTestSuite();
        int event, error;
        // The base suite opens the display first. Without XFixes the cursor on screen cannot be
        // read back, so the suite stops here.
        ASSERT_TRUE(XFixesQueryExtension(XtDisplay(top_), &event, &error));
    }
    void SetUp() override
    {
        Position x = 300;  // away from the dialogs, which stand at the top left
        for (Widget &s : shells_) {
            s = XtVaAppCreateShell("top", "Top", topLevelShellWidgetClass, XtDisplay(top_), XtNx, x, XtNy, 300,
                                   XtNwidth, 120, XtNheight, 80, nullptr);
            // The shells ask for x 300 and 500; at a width of 120 they leave a gap, so the pointer
            // can be put over either one alone.
            x = static_cast<Position>(x + 200);
            XtRealizeWidget(s);
            XMapWindow(XtDisplay(s), XtWindow(s));
            // Both shells are registered, so an error raised on one must change the cursor on the
            // other as well.
            registerTopLevelShell(s);
        }
        run_until([this] { return isMapped(shells_[0]) && isMapped(shells_[1]); });
    }
    void TearDown() override
    {
        for (Widget s : shells_)
            XtDestroyWidget(s);
        // The condition is never met, so this just runs the event loop for 50 ms and lets events
        // left by the destroyed shells drain before the next test.
        run_until([] { return false; }, 50);
    }
    // The cursor shown with the pointer over SHELL.
    static PointerImage cursor_over(Widget shell)
    {
        Display *d = XtDisplay(shell);
        // The pointer goes to (10, 10) inside the shell. The XSync after it makes the server
        // handle the move, and earlier cursor changes, before the image is fetched.
        XWarpPointer(d, None, XtWindow(shell), 0, 0, 0, 0, 10, 10);
        XSync(d, False);
        XFixesCursorImage *image = XFixesGetCursorImage(d);
        const auto pixel = [image](int x, int y) {
            // XFixes stores each 32-bit pixel in an unsigned long, so the mask drops whatever lies
            // above. The test against the size keeps a smaller cursor from being read out of
            // bounds; it gives 0 there.
            return x < image->width && y < image->height ? image->pixels[y * image->width + x] & 0xffffffff : 0;
        };
        // (8, 3) lies in the disc above the bar and (8, 7) in the bar.
        PointerImage shape{image->width, image->height, image->xhot, image->yhot, pixel(8, 3), pixel(8, 7)};
        XFree(image);
        return shape;
    }
    // The dialog shells popped up from PARENT, newest last.
    static std::vector<Widget> dialogs_of(Widget parent)
    {
        std::vector<Widget> r;
        // Xt can mark a shell as being destroyed before taking it off the popup list. Skipping
        // those makes the count drop as soon as a dialog is dismissed.
        for (Cardinal i = 0; i < parent->core.num_popups; ++i)
            if (!parent->core.popup_list[i]->core.being_destroyed)
                r.push_back(parent->core.popup_list[i]);
        return r;
    }
    static void press_ok(Widget box) { press(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON)); }
    Widget shells_[2] = {};
};

TEST_F(ErrorDialogs, TheCursorStaysUntilTheLastErrorIsDismissed)
{
    const PointerImage plain = cursor_over(shells_[1]);
    // If the normal cursor already looked like the sign, the comparisons below would prove
    // nothing.
    ASSERT_FALSE(plain == nono);
    // The result is the number of errors now open, this one included.
    EXPECT_EQ(showError(shells_[0], "first"), 1);
    EXPECT_EQ(showError(shells_[0], "second"), 2);
    const std::vector<Widget> dialogs = dialogs_of(shells_[0]);
    ASSERT_EQ(dialogs.size(), 2u);
    for (Widget shell : dialogs) {
        EXPECT_STREQ(XtName(shell), "shell");
        char *title = nullptr;
        XtVaGetValues(shell, XmNtitle, &title, nullptr);
        EXPECT_STREQ(title, "Forgebay Error");
    }
    Widget first = XtNameToWidget(dialogs[0], "showError");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text_of(first, XmNmessageString), "first");
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(first, XmDIALOG_CANCEL_BUTTON)));
    ASSERT_TRUE(run_until([&] { return isMapped(dialogs[1]); }));
    for (Widget s : shells_)
        EXPECT_EQ(cursor_over(s), nono);

    press_ok(first);
    ASSERT_TRUE(run_until([&] { return dialogs_of(shells_[0]).size() == 1; }));
    // One error is still open, so the sign must stay, also on the shell that raised none.
    EXPECT_EQ(cursor_over(shells_[1]), nono);

    // Closing through the window manager must count as a dismissal just like OK; as this was the
    // last error, the plain cursor returns.
    close_by_window_manager(dialogs[1]);
    ASSERT_TRUE(run_until([&] { return dialogs_of(shells_[0]).empty(); }));
    EXPECT_EQ(cursor_over(shells_[1]), plain);
}

TEST_F(ErrorDialogs, AWarningClosedByTheWindowManagerTakesTheCursorOff)
{
    const PointerImage plain = cursor_over(shells_[0]);
    // The warning belongs to the second shell while the cursor is checked over the first, so the
    // sign has to reach shells other than the parent.
    EXPECT_EQ(showWarning(shells_[1], "careful"), 1);
    Widget shell = dialogs_of(shells_[1]).at(0);
    EXPECT_STREQ(XtName(shell), "warning");
    ASSERT_TRUE(run_until([&] { return isMapped(shell); }));
    EXPECT_EQ(cursor_over(shells_[0]), nono);
    close_by_window_manager(shell);
    ASSERT_TRUE(run_until([&] { return dialogs_of(shells_[1]).empty(); }));
    EXPECT_EQ(cursor_over(shells_[0]), plain);
}

TEST_F(ErrorDialogs, PerrorTexts)
{
    // Longer than the message can be: the text is cut to 2047 characters, all of them from the
    // path, and the error's own text is lost.
    const std::string longPath(3000, 'p');
    struct Case {
        const char *path;
        std::string want;
    } cases[] = {{"/no/file", "/no/file: No such file or directory"},
                 {nullptr, "No such file or directory"},
                 {longPath.c_str(), longPath.substr(0, 2047)}};
    for (const Case &c : cases) {
        // Set anew for each case right before the call, because the X and Motif calls of the
        // previous round may have changed errno.
        errno = ENOENT;
        showPerror(shells_[0], c.path);
        Widget shell = dialogs_of(shells_[0]).back();
        Widget box = XtNameToWidget(shell, "showError");
        EXPECT_EQ(text_of(box, XmNmessageString), c.want);
        press_ok(box);
        ASSERT_TRUE(run_until([&] { return dialogs_of(shells_[0]).empty(); }));
    }
}

TEST_F(ErrorDialogs, DetailsGoIntoAScrolledText)
{
    showErrors(shells_[0], "failed", "line 1\nline 2");
    Widget shell = dialogs_of(shells_[0]).at(0);
    // The leading asterisk finds the text widget at any depth below the shell, whatever containers
    // lie between.
    Widget text = XtNameToWidget(shell, "*showErrorsText");
    ASSERT_NE(text, nullptr);
    char *value = nullptr;
    short rows = 0;
    Boolean editable = True;
    XtVaGetValues(text, XmNvalue, &value, XmNrows, &rows, XmNeditable, &editable, nullptr);
    EXPECT_STREQ(value, "line 1\nline 2");
    EXPECT_EQ(rows, 4);
    EXPECT_FALSE(editable);
    // XmNvalue of a text widget is a copy that the caller frees, unlike the title read in the
    // other tests.
    XtFree(value);
    press_ok(XtNameToWidget(shell, "showError"));
    ASSERT_TRUE(run_until([&] { return dialogs_of(shells_[0]).empty(); }));
}

TEST_F(ErrorDialogs, ShellStates)
{
    Display *d = XtDisplay(shells_[0]);
    Widget shell = shells_[0];
    // Writes the property that a window manager normally keeps, so the test picks the state
    // itself. Xlib takes format 32 data as an array of longs, also where a long has 64 bits; the
    // second one is the icon window.
    auto set_wm_state = [&](long state) {
        const Atom property = XInternAtom(d, "WM_STATE", False);
        long data[2] = {state, None};
        XChangeProperty(d, XtWindow(shell), property, property, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(data), 2);
        XSync(d, False);
    };
    EXPECT_EQ(shellShowing(nullptr), 0);
    EXPECT_EQ(getTopShell(shell), shell);
    EXPECT_EQ(shellShowing(shell), 1);
    set_wm_state(IconicState);
    EXPECT_EQ(shellShowing(shell), 2);  // iconic although mapped

    set_wm_state(NormalState);
    XUnmapWindow(d, XtWindow(shell));
    ASSERT_TRUE(run_until([&] { return !isMapped(shell); }));
    // The state is normal but the window is unmapped, so 0 is expected: WM_STATE alone does not
    // make a shell showing.
    EXPECT_EQ(shellShowing(shell), 0);
    maximizeShell(shell);  // not iconified: nothing
    // Mapping is reported by a later event, so its absence only counts after waiting, here for 200
    // ms.
    EXPECT_FALSE(run_until([&] { return isMapped(shell); }, 200));
    set_wm_state(IconicState);
    maximizeShell(shell);
    EXPECT_TRUE(run_until([&] { return isMapped(shell); }));

    XRectangle r{};
    ASSERT_EQ(shellRectangle(shell, &r), 1);
    EXPECT_EQ(r.width, 120);
    EXPECT_EQ(r.height, 80);
}
}
