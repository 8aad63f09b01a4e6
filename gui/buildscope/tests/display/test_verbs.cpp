// Verbs through the tool registry, with recording stand-ins for a tool and the editor control;
// hot keys; the button bar's rows, hiding, greyed icons, hover help and saved sensitivity;
// glyph images, the glyph table and the gutter's custom colours.
#include "window_fixture.h"

#include <Xm/Form.h>
#include <Xm/XmP.h>
#include <Xm/Label.h>
#include <X11/keysym.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ButtonBar.h"
#include "HotKeys.h"
#include "MessageArea.h"
#include "ReadXpm.h"
#include "TermGlyph.h"
#include "Tool.h"

namespace fs = std::filesystem;

namespace {
// Keeps the full text of each verb it is asked to perform, in order, so a test can compare the
// list with the exact calls it expects. The other two arguments are dropped.
struct RecordingTool : Tool {
    void performVerb(void *, const char *verb, FilePositions *) override { performed.push_back(verb); }
    char *helpOnVerb(const char *verb) override
    {
        // The string is allocated with strdup because the caller releases it with free. Null for
        // every other verb lets a button's own helpText show instead, as "Next error" does in the
        // icon test.
        return std::string(verb) == "build.build" ? ::strdup("Build - rebuild the program [F3]") : nullptr;
    }
    std::vector<std::string> performed;
};

// Turns each call into one line that starts with a message name, so registrations and forwarded
// verbs share a single list and their order can be checked too.
struct RecordingEditor : EditorControl {
    bool hasSurrogate() const override { return true; }
    void sendToolRegister(const char *name) override { sent.push_back(std::string("EStoolRegister ") + name); }
    void sendToolDeregister(const char *name) override { sent.push_back(std::string("EStoolDeregister ") + name); }
    void sendPerformVerb(void *, const char *verb, FilePositions *) override
    {
        sent.push_back(std::string("ESperformVerb ") + verb);
    }
    std::vector<std::string> sent;
};

// An XPM picture of WIDTH x HEIGHT in one colour, at PATH.xpm.
void write_xpm(const std::string &path, int width, int height, const char *colour)
{
    // The suffix is added here, so callers pass the same bare path that they later give to
    // iconFile or TermGlyph.
    std::ofstream out(path + ".xpm");
    out << "/* XPM */\nstatic char *p[] = {\n\"" << width << " " << height << " 1 1\",\n\". c " << colour << "\",\n";
    // Each row is WIDTH dots, the one colour character; every row but the last is followed by a
    // comma.
    for (int i = 0; i < height; ++i)
        out << "\"" << std::string(static_cast<std::size_t>(width), '.') << "\"" << (i + 1 < height ? "," : "") << "\n";
    out << "};\n";
}

// Gives each test its own scratch directory, with tool_ registered as "build" and editor_
// installed as the editor control.
class Verbs : public WindowTest {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/verbs.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // Installed before the registration, so that registering "build" reaches editor_ as well.
        // Tests that look at editor_.sent clear it first.
        ECtoolEditorControl(&editor_);
        toolRegister("build", &tool_);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the tool leaves the registry while the editor control is still
        // installed, and both pointers are gone from the registry before the members they point to
        // are destroyed.
        toolDeregister("build", &tool_);
        ECtoolEditorControl(nullptr);
        fs::remove_all(dir_);
    }
    static unsigned long pixel_of(Drawable d, int x, int y)
    {
        // Fetches a 1 x 1 image at the wanted spot, so the pixel is at 0, 0 of the image whatever
        // x and y were.
        XImage *image = XGetImage(XtDisplay(top_), d, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return p;
    }
    static int width_of(Pixmap p)
    {
        Window root;
        int x, y;
        unsigned int width, height, border, depth;
        // A zero status becomes -1, which cannot equal a real width, so a failed query also fails
        // the comparison.
        return XGetGeometry(XtDisplay(top_), p, &root, &x, &y, &width, &height, &border, &depth) ? int(width) : -1;
    }
    static ToolBBButton *button(const char *verb, const char *label, const char *help = "")
    {
        auto *b = new ToolBBButton;
        b->verb = verb;
        b->label = label;
        b->helpText = help;
        return b;
    }
    std::string dir_;
    RecordingTool tool_;
    RecordingEditor editor_;
};

TEST_F(Verbs, Dispatch)
{
    // A verb needs text on both sides of the dot: "build" has no dot and ".x" has no tool name, so
    // both only print an error. "buildx.build" goes to the editor, which shows that the tool name
    // must match whole and not just begin with "build".
    struct Case {
        const char *verb;
        std::vector<std::string> performed, sent;
        std::string error;
    } cases[] = {{"build", {}, {}, "Verb 'build' is ill-formed\n"},
                 {".x", {}, {}, "Verb '.x' is ill-formed\n"},
                 {"build.build", {"build.build"}, {}, ""},
                 {"buildx.build", {}, {"ESperformVerb buildx.build"}, ""}};
    for (const Case &c : cases) {
        tool_.performed.clear();
        editor_.sent.clear();
        testing::internal::CaptureStderr();
        toolPerformVerb(nullptr, c.verb, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error) << c.verb;
        EXPECT_EQ(tool_.performed, c.performed) << c.verb;
        EXPECT_EQ(editor_.sent, c.sent) << c.verb;
    }
}

TEST_F(Verbs, RegistrationAndOrder)
{
    // Drops what SetUp's own registration sent.
    editor_.sent.clear();
    toolRegister("build", &tool_);
    EXPECT_TRUE(editor_.sent.empty());  // known already
    RecordingTool other;
    toolRegister("jobs", &other);
    EXPECT_EQ(editor_.sent, std::vector<std::string>{"EStoolRegister jobs"});
    // The newest registration comes first, and an index past the end gives null.
    EXPECT_EQ(getToolByIndex(0), &other);
    EXPECT_EQ(getToolByIndex(1), &tool_);
    EXPECT_EQ(getToolByIndex(2), nullptr);
    EXPECT_EQ(std::distance(getLocalTools().begin(), getLocalTools().end()), 2);
    std::unique_ptr<char, decltype(&std::free)> help(toolHelpOnVerb("build.build"), std::free);
    EXPECT_STREQ(help.get(), "Build - rebuild the program [F3]");
    EXPECT_EQ(toolHelpOnVerb("nosuch.build"), nullptr);
    setToolsDirectory("/work/src");
    EXPECT_EQ(other.directory, "/work/src");
    // other is a local variable, so it has to leave the registry before the test returns.
    toolDeregister("jobs", &other);
    EXPECT_EQ(findLocalRegisteredTool("jobs"), nullptr);
    EXPECT_EQ(editor_.sent.back(), "EStoolDeregister jobs");
}

TEST_F(Verbs, HotKeys)
{
    // The two F4 entries differ only in their modifiers, so the modifiers alone decide which verb
    // runs.
    HotKey table[] = {{XK_F3, 0, "build.build", 0},
                      {XK_F4, 0, "build.next-error", 0},
                      {XK_F4, ShiftMask, "build.prev-error", 0}};
    HotKeys keys(table, 3, XtDisplay(top_), nullptr);
    // key() takes the server's keycode while the table holds keysyms, hence the translation.
    const unsigned int f4 = XKeysymToKeycode(XtDisplay(top_), XK_F4);
    EXPECT_TRUE(keys.key(f4, ShiftMask, ""));
    // The extra Control matches neither F4 entry: it does not fall back to the Shift one, and
    // performed holds just the first press.
    EXPECT_FALSE(keys.key(f4, ShiftMask | ControlMask, ""));
    EXPECT_EQ(tool_.performed, std::vector<std::string>{"build.prev-error"});
}

TEST_F(Verbs, ButtonBarRowsWrap)
{
    // These go into the display's database before the buttons exist, since Xt reads resources at
    // creation. With recomputeSize off, a button stays 40 wide whatever its label.
    XrmDatabase db = XtDatabase(XtDisplay(top_));
    XrmPutLineResource(&db, "*wrapped.XmPushButton.width: 40");
    XrmPutLineResource(&db, "*wrapped.XmPushButton.recomputeSize: False");
    Widget shell = XtVaAppCreateShell("bars", "Bars", topLevelShellWidgetClass, XtDisplay(top_), nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    Widget bar = XtVaCreateWidget("wrapped", xmFormWidgetClass, form, XmNwidth, 100, XmNtopAttachment, XmATTACH_FORM,
                                  nullptr);
    ButtonBar bb(bar, nullptr, nullptr);
    bb.wrap = 1;
    ToolBBButton *chain = button("build.build", "one");
    chain->next = button("build.next-error", "two");
    chain->next->next = button("build.prev-error", "three");
    bb.createButtons(chain, nullptr, nullptr);
    XtRealizeWidget(shell);
    ASSERT_TRUE(run_until([&] { return XtIsRealized(chain->next->next->widget); }));
    auto at = [](Widget w) { return std::pair<int, int>{XtX(w), XtY(w)}; };
    Widget b0 = chain->widget, b1 = chain->next->widget, b2 = chain->next->next->widget;
    EXPECT_EQ(XtWidth(b0), 40);
    EXPECT_EQ(at(b0), (std::pair<int, int>{2, 1}));
    // The first button covers 2 to 42 and a gap of 2 puts the second at 44. A third at 86 would
    // end at 126, past the bar's 100, so it starts a new row at x 2.
    EXPECT_EQ(at(b1), (std::pair<int, int>{44, 1}));  // the row reaches 84
    EXPECT_EQ(at(b2), (std::pair<int, int>{2, XtY(b0) + XtHeight(b0) + 2 * XtBorderWidth(b0)}));
    XtDestroyWidget(shell);
}

TEST_F(Verbs, AnEmptyChainHidesTheBar)
{
    Widget shell = XtVaAppCreateShell("empty", "Empty", topLevelShellWidgetClass, XtDisplay(top_), nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    Widget above = XtVaCreateManagedWidget("above", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, nullptr);
    Widget bar = XtVaCreateManagedWidget("bar", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                         XmNtopWidget, above, nullptr);
    Widget below = XtVaCreateManagedWidget("below", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, bar, nullptr);
    ButtonBar bb(bar, above, below);
    bb.createButtons(nullptr, nullptr, nullptr);
    EXPECT_FALSE(XtIsManaged(bar));
    // With the bar hidden, below must hang from above, or it would stay attached to an unmanaged
    // widget.
    Widget top = nullptr;
    XtVaGetValues(below, XmNtopWidget, &top, nullptr);
    EXPECT_EQ(top, above);
    XtDestroyWidget(shell);
}

TEST_F(Verbs, IconsGreyHelpAndSensitivity)
{
    write_xpm(dir_ + "/build", 20, 20, "red");
    Widget shell = XtVaAppCreateShell("icons", "Icons", topLevelShellWidgetClass, XtDisplay(top_), nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    Widget bar = XtVaCreateWidget("bar", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, nullptr);
    Widget footer = XtVaCreateManagedWidget("footer", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                            XmNtopWidget, bar, nullptr);
    MessageArea area(footer);
    area.postMessage("%s", "ready");
    ButtonBar bb(bar, nullptr, footer);
    // Both the tool and the button offer help for this verb, so the hover check can tell which one
    // wins.
    ToolBBButton *icon = button("build.build", "Build", "fallback help");
    icon->iconFile = dir_ + "/build";
    icon->next = button("build.next-error", "", "Next error");
    bb.createButtons(icon, nullptr, &area);
    XtRealizeWidget(shell);
    ASSERT_NE(icon->pixmap, 0u);
    ASSERT_NE(icon->insensitivePixmap, 0u);
    Pixel background = 0;
    XtVaGetValues(icon->widget, XmNbackground, &background, nullptr);
    const unsigned long red = pixel_of(icon->pixmap, 0, 0);
    // If red equalled the background, the checkerboard test below would pass for a plain picture.
    ASSERT_NE(red, background);
    // The greyed icon is a checkerboard: where j + i is even, as at 0, 0, the background shows,
    // and at 1, 0 the red stays.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            ASSERT_EQ(pixel_of(icon->insensitivePixmap, j, i), (j + i) % 2 == 0 ? background : red) << j << "," << i;

    // Calls the action directly with a null event, so no pointer has to move.
    XtCallActionProc(icon->widget, const_cast<char *>("Enter-button"), nullptr, nullptr, 0);
    EXPECT_EQ(text_of(footer), "Build - rebuild the program [F3]");  // the tool's help comes first
    XtCallActionProc(icon->widget, const_cast<char *>("Leave-button"), nullptr, nullptr, 0);
    EXPECT_EQ(text_of(footer), "ready");
    XtCallActionProc(icon->next->widget, const_cast<char *>("Enter-button"), nullptr, nullptr, 0);
    EXPECT_EQ(text_of(footer), "Next error");
    XtCallActionProc(icon->next->widget, const_cast<char *>("Leave-button"), nullptr, nullptr, 0);

    // Pressing performs the verb through the registry and also empties the footer; "ready" does
    // not come back.
    press(icon->widget);
    EXPECT_EQ(tool_.performed, std::vector<std::string>{"build.build"});
    EXPECT_EQ(text_of(footer), "");

    // The null verb ends the table. build.build is not listed and keeps its state, hence the T in
    // the saved text.
    const VerbSense sense[] = {{"build.next-error", 0}, {nullptr, 0}};
    bb.sensitivity(sense);
    EXPECT_FALSE(XtIsSensitive(icon->next->widget));
    std::ostringstream saved;
    bb.saveSensitivity(saved);
    // One line per button in chain order; the second has an empty label and is saved as <unknown>.
    EXPECT_EQ(saved.str(), "BTN T Build\nBTN F <unknown>\n");
    XtDestroyWidget(shell);
}

TEST_F(Verbs, GlyphImagesBySize)
{
    const std::string base = dir_ + "/mark";
    write_xpm(base + "2", 11, 11, "blue");
    write_xpm(base + "1", 13, 13, "blue");
    write_xpm(base, 20, 20, "blue");
    TermGlyph glyph("mark", base.c_str());
    for (auto [size, width] : {std::pair{11, 11}, {13, 13}, {20, 20}}) {
        // Clearing the kept pixmap makes getImage choose a file afresh for the new size.
        glyph.image = 0;
        EXPECT_EQ(width_of(glyph.getImage(top_, size)), width) << size;
    }
    // Without the 13-pixel file, size 14 gets the unsuffixed picture at its full 20 pixels,
    // unscaled although it is larger than asked.
    fs::remove(base + "1.xpm");
    glyph.image = 0;
    EXPECT_EQ(width_of(glyph.getImage(top_, 14)), 20);  // the file itself
    EXPECT_EQ(readXPMFile((dir_ + "/none").c_str(), top_, 0, 0), 0u);
}

TEST_F(Verbs, GlyphTableAndCustomColours)
{
    std::vector<std::unique_ptr<TermGlyph>> glyphs;
    // Only the address matters: it marks the glyphs that are later deleted together.
    int cookie = 0;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "g" + std::to_string(i);
        write_xpm(dir_ + "/" + name, 12, 12, "black");
        // Each glyph gets a different colour value, 100 to 108, so no two can share a custom
        // colour position.
        glyphs.push_back(std::make_unique<TermGlyph>(name.c_str(), (dir_ + "/" + name).c_str(), Pixel(100 + i)));
        ASSERT_TRUE(glyphs.back()->addToLocalGlyphTable(&cookie));
        glyphs.back()->getImage(top_, 16);
    }
    // The name is taken, so the first g3 stays in the table. This one never enters it and is not
    // touched by the deletion by cookie.
    TermGlyph again("g3", nullptr);
    EXPECT_FALSE(again.addToLocalGlyphTable(&cookie));
    EXPECT_EQ(getTermGlyph("g3"), glyphs[3].get());
    // Glyphs 0 to 7 take positions 1 to 8, and the ninth gets 9.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(glyphColourPosition(glyphs[static_cast<std::size_t>(i)]->glyphIndex), i < 8 ? i + 1 : 9) << i;
    // 208 is the last index accepted; the next one gives -1.
    EXPECT_EQ(registerGutterGlyph(208), 208);
    EXPECT_EQ(registerGutterGlyph(209), -1);
    deleteTermGlyphsByCookie(&cookie);
    // The table has already deleted these objects, so the unique_ptrs must let go or each would be
    // deleted twice.
    for (auto &g : glyphs)
        g.release();  // deleted with their cookie
    EXPECT_EQ(getTermGlyph("g3"), nullptr);
}
}
