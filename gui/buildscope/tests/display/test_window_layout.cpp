// The window layout record: its session parameters, the shells it places, and the cascade of
// new windows.
#include "window_fixture.h"

#include <X11/Shell.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Session.h"
#include "Tool.h"
#include "WindowLayout.h"

namespace {

// A tool that keeps its layout the way the build tool does.
struct LayoutTool : Tool {
    // Required by the interface; these tests exercise only the session side of a tool.
    void performVerb(void *, const char *, FilePositions *) override {}
    void loadSessionParameter(const char *name, const char *value) override
    {
        loadLayoutParameter(layout, name, value);
    }
    void saveSession(Session &session) override { saveLayout(session, layout); }
    // Starts from the factory values, so a parameter that the session file lacks keeps its
    // default.
    WindowLayout layout = buildFactorySettings;
};

// XRectangle is a plain C struct without a comparison, so its four fields are compared one by one.
bool same(const XRectangle &a, const XRectangle &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class WindowLayoutTest : public WindowTest {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/layout.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        // The name is the prefix of this tool's lines in the session file: "build.graph" reaches
        // it, "other.graph" does not.
        toolRegister("build", &tool);
    }
    // The tool is a member of the fixture, so it is deregistered before it is destroyed. The
    // session file goes before the directory because rmdir removes only an empty one.
    void TearDown() override
    {
        toolDeregister("build", &tool);
        std::remove((directory + "/session").c_str());
        rmdir(directory.c_str());
    }
    std::string read(const std::string &name)
    {
        std::ifstream in(directory + "/" + name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string &name, const std::string &text) { std::ofstream(directory + "/" + name) << text; }

    std::string directory;
    LayoutTool tool;
};

TEST_F(WindowLayoutTest, FactorySettings)
{
    // The values of a rectangle are x, y, width and height, in that order.
    EXPECT_TRUE(same(buildFactorySettings.frame, {600, 50, 500, 325}));
    EXPECT_TRUE(same(buildFactorySettings.graph, {600, 125, 450, 450}));
    EXPECT_EQ(buildFactorySettings.frameShowing, 0);
    EXPECT_EQ(buildFactorySettings.graphShowing, 0);
}

TEST_F(WindowLayoutTest, SessionRoundTrip)
{
    // The last two lines have no place in the layout, one for its parameter name and one for its
    // tool. Neither comes back in the saved text below.
    write("session", "version=1.0\nbuild.buildOutput={10,20,300,200}\nbuild.graph={5,6,70,80}\n"
                     "build.frameShowing=2\nbuild.graphShowing=1\nbuild.other=x\nother.graph={1,1,1,1}\n");
    Session session("session", directory.c_str());
    session.loadSession();
    // The frame rectangle is stored under the name buildOutput, not frame.
    EXPECT_TRUE(same(tool.layout.frame, {10, 20, 300, 200}));
    EXPECT_TRUE(same(tool.layout.graph, {5, 6, 70, 80}));
    EXPECT_EQ(tool.layout.frameShowing, 2);
    EXPECT_EQ(tool.layout.graphShowing, 1);
    // The showing flags are never written by this program.
    ASSERT_TRUE(session.saveSession());
    EXPECT_EQ(read("session"), "version=1.0\nbuild.buildOutput={10,20,300,200}\nbuild.graph={5,6,70,80}\n");
}

TEST_F(WindowLayoutTest, AGeometryThatDoesNotParseIsAbsent)
{
    write("session", "version=1.0\nbuild.graph=wide\n");
    Session session("session", directory.c_str());
    session.loadSession();
    // An x of -1 marks a geometry as absent, and saving leaves it out. The frame was not mentioned
    // in the file, so it keeps its factory value and is written.
    EXPECT_EQ(tool.layout.graph.x, -1);
    ASSERT_TRUE(session.saveSession());
    EXPECT_EQ(read("session"), "version=1.0\nbuild.buildOutput={600,50,500,325}\n");
}

TEST_F(WindowLayoutTest, ShellsTakeTheirPlaceSizeAndIconicStart)
{
    Widget plain = XtVaCreatePopupShell("plain", topLevelShellWidgetClass, top_, nullptr);
    // Placed before it is realized, so the window is created with its final position and size.
    placeShell(plain, {30, 40, 220, 110}, 0);
    XtRealizeWidget(plain);
    XtPopup(plain, XtGrabNone);
    // Mapping goes through the server, so the result is awaited. The position is relative to the
    // parent window, which matches the screen position as long as no window manager puts a frame
    // round the shell.
    EXPECT_TRUE(run_until([&] {
        XWindowAttributes a;
        XGetWindowAttributes(XtDisplay(plain), XtWindow(plain), &a);
        return a.map_state == IsViewable && a.x == 30 && a.y == 40 && a.width == 220 && a.height == 110;
    }));
    Widget iconic = XtVaCreatePopupShell("iconic", topLevelShellWidgetClass, top_, XtNwidth, 50, XtNheight, 50,
                                         nullptr);
    // The x of -1 means there is no geometry to apply, and the 2 asks for an iconic start. The
    // shell is never realized; reading its resources back is enough.
    placeShell(iconic, {-1, 0, 0, 0}, 2);
    Boolean isIconic = False;
    int state = 0;
    XtVaGetValues(iconic, XtNiconic, &isIconic, XtNinitialState, &state, nullptr);
    EXPECT_TRUE(isIconic);
    EXPECT_EQ(state, IconicState);
    XtDestroyWidget(plain);
    XtDestroyWidget(iconic);
}

TEST_F(WindowLayoutTest, CascadeOfNewWindows)
{
    const int screenWidth = WidthOfScreen(XtScreen(top_)), screenHeight = HeightOfScreen(XtScreen(top_));
    // The width is chosen so that one step of 50 fits across and two do not. On a screen 1000 wide
    // the shell is 940: at x 50 it ends at 990, at x 100 it would end at 1040.
    Widget shell = XtVaCreatePopupShell("cascaded", topLevelShellWidgetClass, top_, XtNx, 0, XtNy, 0, XtNwidth,
                                        screenWidth - 60, XtNheight, 100, nullptr);
    XtRealizeWidget(shell);
    XtPopup(shell, XtGrabNone);
    // The shell has to be on the screen before its position can serve as the base of the cascade.
    ASSERT_TRUE(run_until([&] {
        XWindowAttributes a;
        XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a);
        return a.map_state == IsViewable;
    }));
    // Points of the shell's window, which sits at the root's origin.
    WindowCascade cascade;
    short x = 0, y = 0;
    EXPECT_TRUE(cascade.place(shell, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    cascade.place(shell, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    // The next step would not fit across: that axis starts again.
    cascade.place(shell, &x, &y);
    // Only x goes back to 0 while y moves on from 50 to 100, so each axis wraps by itself.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    // The y values above hold only on a screen tall enough not to wrap: the shell is 100 high and
    // at y 100 ends at 200.
    EXPECT_GT(screenHeight, 250);
    XtDestroyWidget(shell);
}

}  // namespace
