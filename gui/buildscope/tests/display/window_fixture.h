// A test application on the test's X server, with the helpers the window tests share: running
// the event loop until a condition holds, a window-manager close request and texts of labels.
#pragma once
#include <gtest/gtest.h>

#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <chrono>
#include <functional>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "window_test";
        static char *argv[] = {name, nullptr};
        top_ = XtOpenApplication(&app_, "WindowTest", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                 nullptr, 0);
        XtVaSetValues(top_, XtNwidth, 100, XtNheight, 100, nullptr);
        XtRealizeWidget(top_);
    }
    // Runs the event loop until CONDITION holds (at most LIMIT ms): whether it held.
    static bool run_until(const std::function<bool()> &condition, int limit = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
        XSync(XtDisplay(top_), False);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // A stream of events or timers must not outlast the limit either.
            while (XtAppPending(app_) && std::chrono::steady_clock::now() <= deadline)
                XtAppProcessEvent(app_, XtIMAll);
            XSync(XtDisplay(top_), False);
        }
        return true;
    }
    static void close_by_window_manager(Widget shell)
    {
        Display *d = XtDisplay(shell);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = XtWindow(shell);
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, XtWindow(shell), False, NoEventMask, &e);
    }
    // The text of a compound-string resource.
    static std::string text_of(Widget w, const char *resource = XmNlabelString)
    {
        XmString s = nullptr;
        XtVaGetValues(w, resource, &s, nullptr);
        char *t = nullptr;
        XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &t);
        std::string r = t ? t : "";
        XtFree(t);
        XmStringFree(s);
        return r;
    }
    static void press(Widget button)
    {
        XEvent event{};
        event.type = ButtonRelease;
        XmPushButtonCallbackStruct cb{XmCR_ACTIVATE, &event, 1};
        XtCallCallbacks(button, XmNactivateCallback, &cb);
    }

    static XtAppContext app_;
    static Widget top_;
};
inline XtAppContext WindowTest::app_;
inline Widget WindowTest::top_;
