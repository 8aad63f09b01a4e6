// Drawn objects and the canvas's default font on a real canvas.
#include "canvas_fixture.h"
#include "GwDrawIcon.h"
#include "GwDrawLine.h"

#include <cmath>

// Checks how icons, images and lines work out their rectangles, which object a button press
// reaches, and how a canvas picks its default font. The tests build objects on the fixture's
// canvas, change them through setters and read the result back through getters, not from pixels.
// The font test stands apart from the fixture: it opens its own application and creates each
// canvas without a widget, because the font name and the hook must be set before realize loads the
// fonts.
class DrawnTest : public CanvasTest {
protected:
    // The contents of a new pixmap are undefined until something is drawn into it; the tests here
    // rely on its size, not its pixels.
    Pixmap pixmap(int w, int h)
    {
        Display *d = XtDisplay(area);
        return XCreatePixmap(d, XtWindow(area), w, h, DefaultDepth(d, DefaultScreen(d)));
    }
};

// A label below the image keeps x fixed, while a label to the right keeps x + width / 2. The
// centre may move by up to one pixel because positions are whole numbers and an odd growth cannot
// be halved evenly.
TEST_F(DrawnTest, AWideningLabelKeepsTheLeftEdgeOrTheCentre)
{
    for (int layout : {GwIconLabelBelow, GwIconLabelRight}) {
        auto *icon = new GwDrawIcon(canvas, pixmap(32, 32), "ab", layout);
        icon->setX(100);
        // A copy, so that it still holds the old geometry after setString.
        const XRectangle before = icon->getRect();
        icon->setString("a much longer label");
        const XRectangle after = icon->getRect();
        // If the width did not grow, the position checks below would pass without showing
        // anything.
        ASSERT_GT(after.width, before.width);
        if (layout == GwIconLabelBelow)
            EXPECT_EQ(after.x, before.x);
        else
            EXPECT_NEAR(after.x + after.width / 2.0, before.x + before.width / 2.0, 1.0);
        // The parts follow the layout.
        const XRectangle &image = icon->getImageObject()->getRect(), &label = icon->getLabelObject()->getRect();
        // The image is 32 pixels on each side, so a label starting 33 past its origin leaves one
        // free pixel between the two.
        if (layout == GwIconLabelBelow)
            EXPECT_EQ(label.y, image.y + 32 + 1);
        else
            EXPECT_EQ(label.x, image.x + 32 + 1);
        delete icon;
    }
}

TEST_F(DrawnTest, TheGapBesideANarrowImageReachesNothing)
{
    auto *icon = new GwDrawIcon(canvas, pixmap(8, 32), "a-very-long-label");
    const XRectangle r = icon->getRect();
    // The points below need a label much wider than the image. At a width of 41 the centred
    // 8-pixel image starts near offset 16, so offset 2 misses it and offset 20 hits it; y + 10 is
    // within its 32 rows.
    ASSERT_GT(r.width, 40);
    XEvent gap = button_press(r.x + 2, r.y + 10), image = button_press(r.x + r.width / 2, r.y + 10);
    EXPECT_EQ(GwDrawIconEventMapperDefault(icon, &gap), nullptr);
    // With the icon's mapper answering null, the search falls back to the canvas itself, not to
    // the icon whose rectangle contains the point.
    EXPECT_EQ(canvas->eventToGwRectobj(&gap), canvas);
    EXPECT_EQ(canvas->eventToGwRectobj(&image), icon);
    icon->setShow(0);
    EXPECT_EQ(canvas->eventToGwRectobj(&image), canvas);
}

TEST_F(DrawnTest, IconSelectionReachesBothParts)
{
    auto *icon = new GwDrawIcon(canvas, pixmap(16, 16), "x");
    icon->setSelected(1);
    EXPECT_EQ(icon->getSelected(), 1);
    EXPECT_EQ(icon->getImageObject()->getSelected(), 1);
    // The image takes on the selected state but is not selectable itself, so icon and image
    // together count as one selection, not two.
    EXPECT_EQ(canvas->selectedCount, 1);
    EXPECT_EQ(icon->getImageObject()->getSelectable(), 0);
}

TEST_F(DrawnTest, ImageWithOnlyAHighlightDrawsNothingUnselected)
{
    auto *image = new GwDrawImage(canvas, 0, pixmap(16, 16));
    GwRectList all;
    all.rects[0] = XRectangle{0, 0, 400, 300};
    all.count = 1;
    image->paint(canvas->getWindow(), &all);  // must not copy from the absent pixmap
    // X errors arrive asynchronously; the round trip makes a bad copy request show up inside this
    // test.
    XSync(XtDisplay(area), False);
    EXPECT_EQ(image->getImage(), 0u);
}

TEST_F(DrawnTest, LineArrowSetters)
{
    auto *line = new GwDrawLine(canvas, 0, 0, 100, 0);
    // A line has heads 0 and 1. For index 2 the getters answer with neutral values, and the setter
    // below changes neither head, so both lengths stay 10.
    EXPECT_EQ(line->getArrowStyle(2), GwArrowNone);
    EXPECT_EQ(line->getArrowLength(2), 0);
    line->setArrowLength(5, 2);
    EXPECT_EQ(line->getArrowLength(0), 10);
    EXPECT_EQ(line->getArrowLength(1), 10);
    line->setArrowStyle(GwArrowFilled, 1);
    const GwArrowHead *head = line->getArrowHead(1);
    // With length 10 and half-angle pi/6 the barbs lie 10 * cos = 8.66 back from the tip at x 100,
    // which gives 91, and 10 * sin = 5 to either side.
    EXPECT_EQ(std::make_pair(int(head->barb1.x), int(head->barb1.y)), std::make_pair(91, -5));
    EXPECT_EQ(std::make_pair(int(head->barb2.x), int(head->barb2.y)), std::make_pair(91, 5));
    // Rows -5 to 5 inclusive make 11.
    EXPECT_EQ(line->getRect().height, 11);
    line->setArrowAngle(1920, 1);  // unchanged angle: the default half-angle stays
    EXPECT_DOUBLE_EQ(line->getArrowHalfAngle(1), M_PI / 6);
    // Going through another value makes the second 1920 a real change, so it is converted to
    // pi/12, half of the default pi/6.
    line->setArrowAngle(3840, 1);
    line->setArrowAngle(1920, 1);
    EXPECT_DOUBLE_EQ(line->getArrowHalfAngle(1), M_PI / 12);
    EXPECT_EQ(line->eventMapperProc, nullptr);
}

TEST_F(DrawnTest, LinePointsAreRelativeToTheParent)
{
    GwRectobj *parent = box(canvas, 50, 20, 100, 100);
    auto *line = new GwDrawLine(parent, 1, 2, 30, 40);
    // Argument 0 gives canvas coordinates: 50 + 1 = 51 and 20 + 40 = 60.
    EXPECT_EQ(line->getX0(0), 51);
    EXPECT_EQ(line->getY1(0), 60);
    // Argument 1 adds the parent's 50 to the canvas coordinate 80, giving 130; it does not return
    // the relative 30.
    EXPECT_EQ(line->getX1(1), 80 + 50);
}

TEST(Fonts, DefaultFontAndMissingFonts)
{
    setlocale(LC_ALL, "C");
    static int argc = 1;
    static char name[] = "gwfont";
    static char *argv[] = {name, nullptr};
    XtAppContext app;
    Widget shell = XtOpenApplication(&app, "GwFont", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                     nullptr, 0);
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, 50, XmNheight, 50,
                                          nullptr);
    XtRealizeWidget(shell);
    // The message is the whole expected stderr output, so an empty one means that nothing may be
    // printed. A failed font set names the missing character set, a failed font struct names the
    // requested pattern.
    struct Case {
        bool font_sets;
        const char *font;
        std::string message;
    } cases[] = {
        {true, nullptr, ""},
        {true, "-nosuch-font-*", "GwCanvas::initDefaultFont - can't find font set for: ISO8859-1\n\n"},
        {false, nullptr, ""},
        {false, "-nosuch-font-*", "GwCanvas::initDefaultFont - can't find font struct for: -nosuch-font-*\n"},
    };
    for (const Case &c : cases) {
        gwTestHook().noFontSets = !c.font_sets;
        auto *canvas = new GwCanvas(nullptr);
        if (c.font)
            canvas->defaultFontName = c.font;
        testing::internal::CaptureStderr();
        canvas->realize(area);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.font_sets;
        // This tells which kind of font is in use, not whether loading worked: it stays 1 even
        // when the font set was not found.
        EXPECT_EQ(canvas->hasFontSets, c.font_sets ? 1 : 0);
        if (!c.font) {
            EXPECT_TRUE(c.font_sets ? canvas->defaultFontSet != nullptr : canvas->defaultFontStruct != nullptr);
        }
        delete canvas;
    }
    gwTestHook().reset();
}

TEST_F(DrawnTest, LineCalcArrowTipsTakesTheHeadByIndex)
{
    auto *line = new GwDrawLine(canvas, 0, 0, 100, 0);
    line->setArrowStyle(GwArrowFilled, 0);
    // Head 0 pointed along pi from (50, 50); the stored end points are left alone.
    line->calcArrowTips(0, 50, 50, 50, 50);
    const GwArrowHead *head = line->getArrowHead(0);
    // Equal end points give the direction pi, so barb1 is at 50 - 8.66 = 41 and 50 - 5 = 45.
    EXPECT_EQ(std::make_pair(int(head->barb1.x), int(head->barb1.y)), std::make_pair(41, 45));
    line->calcArrowTips(2, 0, 0, 100, 0);  // no such head: nothing happens
    line->calcRect();
    // The stored ends (0, 0) and (100, 0) still set the horizontal extent: columns 0 to 100 make
    // 101.
    EXPECT_EQ(line->getRect().x, 0);
    EXPECT_EQ(line->getRect().width, 101);
    EXPECT_EQ(line->getRect().height, 56);  // the head's points down to y 55 count
}
