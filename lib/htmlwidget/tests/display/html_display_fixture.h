// A realized HTML widget on the test's X server, the event loop pumped until idle, crafted
// pointer events with chosen timestamps, and helpers to find elements and run X clients.
#ifndef FORGEBAY_HTML_DISPLAY_FIXTURE_H
#define FORGEBAY_HTML_DISPLAY_FIXTURE_H

#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/StringDefs.h>
#include <Xm/Xm.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "HTMLP.h"

// Drives a live HTML widget through Xt much as a user would and lets tests inspect the result. One
// application context and shell serve the whole suite, while each test builds its widget with
// show(), which has to come before the helpers that reach into the widget. Tests find an element
// in the layout's list, turn one of its characters into view coordinates and dispatch made-up
// pointer events there. Events from the server, such as exposures and selection requests, are
// handled while pump() or run_client() runs the event loop.
extern char **environ;

class HTMLDisplayTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "html_display";
        // Xt takes argc and argv by pointer and may edit them, so both are writable and static.
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "HtmlDisplay", nullptr, 0, &argc, argv, nullptr,
                                   topLevelShellWidgetClass, nullptr, 0);
        ASSERT_NE(shell_, nullptr);
    }
    void TearDown() override
    {
        if (html_ != nullptr)
            XtDestroyWidget(html_);
        html_ = nullptr;
        // Events left over from the destroyed widget are drained here, before the next test builds
        // its own.
        pump();
    }

    // Fonts of the server's misc directory, one per heading level so headings are told apart.
    static XFontStruct *font(const char *name) { return XLoadQueryFont(XtDisplay(shell_), name); }

    // A managed, realized 400 x 300 HTML widget showing doc.
    Widget show(const char *doc, std::vector<std::pair<const char *, XtArgVal>> args = {}, int width = 400,
                int height = 300)
    {
        std::vector<Arg> list;
        static const char *names[HTML_FONT_COUNT] = {
            "6x13", "6x13", "6x13bold", "6x13", "6x13bold", "6x13", "9x15", "8x13", "7x14", "7x13", "6x12", "6x10",
            "6x13", "6x13", "6x13bold", "6x13", "6x13"};
        for (int r = 0; r < HTML_FONT_COUNT; ++r)
            list.push_back({const_cast<String>(HTMLFontResourceName(r, 0)), reinterpret_cast<XtArgVal>(font(names[r]))});
        list.push_back({const_cast<String>(XmNwidth), width});
        list.push_back({const_cast<String>(XmNheight), height});
        list.push_back({const_cast<String>(WbNtext), reinterpret_cast<XtArgVal>(doc)});
        for (auto &[n, v] : args)
            list.push_back({const_cast<String>(n), v});
        html_ = XtCreateManagedWidget("html", htmlWidgetClass, shell_, list.data(), static_cast<Cardinal>(list.size()));
        // This realizes the shell once. In later tests it does nothing, since a child managed
        // under a realized shell is realized with it.
        XtRealizeWidget(shell_);
        pump();
        return html_;
    }

    // Processes events until none arrives for a few rounds (bounded).
    static void pump()
    {
        Display *d = XtDisplay(shell_);
        int idle = 0;
        // The loop ends after three quiet rounds in a row, about 6 ms of sleep; the limit of 2000
        // rounds stops it when a timer keeps producing work.
        for (int round = 0; round < 2000 && idle < 3; ++round) {
            // XSync waits until the server has handled the requests sent so far, so the events
            // they cause are queued before the queue is examined.
            XSync(d, False);
            if (XtAppPending(app_)) {
                XtAppProcessEvent(app_, XtIMAll);
                idle = 0;
            } else {
                ++idle;
                usleep(2000);
            }
        }
    }

    // The server's time now (of a property change on the shell's window).
    Time server_time()
    {
        Display *d = XtDisplay(shell_);
        static Window win = None;
        if (win == None) {
            win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(d, win, PropertyChangeMask);
        }
        Atom a = XInternAtom(d, "HTML_TEST_TIME", False);
        // Even a replacement without data makes the server send a PropertyNotify event, and its
        // timestamp is the value wanted.
        XChangeProperty(d, win, a, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent ev;
        XWindowEvent(d, win, PropertyChangeMask, &ev);
        return ev.xproperty.time;
    }

    // An XPM file NAME in the test's directory: WIDTH x HEIGHT pixels of COLOUR; its path.
    static std::string solid_xpm(const char *name, int width, int height, const char *colour)
    {
        const std::string path = testing::TempDir() + name;
        std::ofstream f(path);
        // The header gives width, height, one colour and one character per pixel: a 3 x 2 image
        // gets "3 2 1 1" and then two rows of three dots.
        f << "/* XPM */\nstatic char *m[] = {\n\"" << width << " " << height << " 1 1\",\n\". c " << colour << "\",\n";
        for (int i = 0; i < height; ++i)
            f << "\"" << std::string(static_cast<size_t>(width), '.') << "\",\n";
        f << "};\n";
        return path;
    }

    // Needs a widget from show(), since html_ is null until then.
    HTMLPart &h() { return reinterpret_cast<HTMLWidget>(html_)->html; }
    Widget html() { return html_; }
    Widget view() { return h().view; }

    // The first text element holding text (from its start), or null.
    ElementRec *text_element(const char *text)
    {
        for (ElementRec *e = h().layout.elements; e != nullptr; e = e->next)
            if (e->type == E_TEXT && e->edata != nullptr && std::strstr(e->edata, text) != nullptr)
                return e;
        return nullptr;
    }
    // View coordinates of character pos of a text element (its middle height).
    std::pair<int, int> at(const ElementRec *e, int pos = 0)
    {
        // The width of the pos characters before it plus one pixel lands just inside the
        // character: with x 10, 6-pixel characters and pos 3, the result is 29 when nothing is
        // scrolled.
        int x = e->x + XTextWidth(e->font, e->edata, pos) + 1 - h().scroll_x;
        int y = e->y + e->y_offset + e->line_height / 2 - (h().use_vbar ? h().scroll_y : 0);
        return {x, y};
    }

    // The event goes straight to XtDispatchEvent without passing through the server, so its
    // handlers have run on return and its time is the caller's choice. The root coordinates are
    // mere copies of the view coordinates.
    void button(int type, unsigned b, int x, int y, Time t, unsigned state = 0)
    {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.display = XtDisplay(view());
        ev.xbutton.window = XtWindow(view());
        ev.xbutton.root = RootWindowOfScreen(XtScreen(view()));
        ev.xbutton.time = t;
        ev.xbutton.x = ev.xbutton.x_root = x;
        ev.xbutton.y = ev.xbutton.y_root = y;
        ev.xbutton.state = state;
        ev.xbutton.button = b;
        ev.xbutton.same_screen = True;
        XtDispatchEvent(&ev);
    }
    void press(unsigned b, std::pair<int, int> p, Time t) { button(ButtonPress, b, p.first, p.second, t); }
    void release(unsigned b, std::pair<int, int> p, Time t)
    {
        // X reports the buttons held just before the event, so a release includes its own button:
        // b 3 shifts Button1Mask by two, to Button3Mask.
        button(ButtonRelease, b, p.first, p.second, t, Button1Mask << (b - 1));
    }
    void motion(std::pair<int, int> p, Time t, unsigned state)
    {
        XEvent ev{};
        ev.xmotion.type = MotionNotify;
        ev.xmotion.display = XtDisplay(view());
        ev.xmotion.window = XtWindow(view());
        ev.xmotion.root = RootWindowOfScreen(XtScreen(view()));
        ev.xmotion.time = t;
        ev.xmotion.x = ev.xmotion.x_root = p.first;
        ev.xmotion.y = ev.xmotion.y_root = p.second;
        ev.xmotion.state = state;
        ev.xmotion.same_screen = True;
        XtDispatchEvent(&ev);
    }
    // A button-1 drag from a to b.
    void drag(std::pair<int, int> a, std::pair<int, int> b, Time t = 0)
    {
        // 0 asks for a time near the server's: at server time 5000 the press is at 4900, the
        // motion at 4950 and the release at 5000.
        if (t == 0)
            t = server_time() - 100;  // the release must not lie in the server's future
        press(1, a, t);
        motion(b, t + 50, Button1Mask);
        release(1, b, t + 100);
        pump();
    }

    // Runs an X client while the event loop serves it; returns its standard output.
    static std::string run_client(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end has to go, or read() would never report the end of
        // the client's output.
        close(out[1]);
        std::string text;
        // The client may ask this process for a selection, so events are served between short
        // waits. A silent client is listened to for 5000 waits of 2 ms, about ten seconds.
        for (int round = 0; round < 5000; ++round) {
            while (XtAppPending(app_))
                XtAppProcessEvent(app_, XtIMAll);
            XFlush(XtDisplay(shell_));
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 2) > 0) {
                char buf[4096];
                ssize_t n = read(out[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                text.append(buf, static_cast<size_t>(n));
            }
        }
        // Closing the read end before waiting keeps a client that is still writing from blocking
        // on a full pipe.
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return text;
    }

    static XtAppContext app_;
    static Widget shell_;
    Widget html_ = nullptr;
};
// Being inline, the definitions may appear in several sources that include this header.
inline XtAppContext HTMLDisplayTest::app_;
inline Widget HTMLDisplayTest::shell_;

#endif
