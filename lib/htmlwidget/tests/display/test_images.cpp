// Images drawn by the HTML widget, read back from the server: colours on the screen's visual,
// the transparent colour and the placeholder. Also run on Xvfb screens of depth 16 and 8.
#include "html_display_fixture.h"

#include <fstream>

#include "HTMLimage.h"

namespace {

// A test writes an XPM file, shows a document that refers to it, finds the element with image()
// and reads pixels back from the view's window. Reading from the server checks what was really
// drawn, including the conversion to the screen's visual.
class ImageTest : public HTMLDisplayTest {
public:
    // The unnamed stream is destroyed at the end of its statement, so the file is flushed and
    // closed before the path is returned and the widget opens it.
    std::string write(const std::string &name, const std::string &content)
    {
        const std::string path = testing::TempDir() + name;
        std::ofstream(path) << content;
        return path;
    }
    ElementRec *image()
    {
        for (ElementRec *e = h().layout.elements; e != nullptr; e = e->next)
            if (e->type == E_IMAGE)
                return e;
        return nullptr;
    }
    // The colour (16-bit intensities) of a view pixel.
    XColor pixel_at(int x, int y)
    {
        XImage *img = XGetImage(XtDisplay(view()), XtWindow(view()), x, y, 1, 1, AllPlanes, ZPixmap);
        XColor c{};
        c.pixel = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        // XQueryColor fills in red, green and blue for the pixel already stored in c. The lookup
        // uses the screen's default colormap, so the result has meaning for pixels allocated
        // there.
        XQueryColor(XtDisplay(view()), DefaultColormapOfScreen(XtScreen(view())), &c);
        return c;
    }
    // Returns the raw pixel, for comparing with a colour resource, which is itself a pixel value.
    // No colormap is asked.
    Pixel pixel_value(int x, int y)
    {
        XImage *img = XGetImage(XtDisplay(view()), XtWindow(view()), x, y, 1, 1, AllPlanes, ZPixmap);
        Pixel p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return p;
    }
};

// The XPM header "3 1 3 1" means three columns, one row, three colours and one character per
// pixel, so the row "rgb" puts one pure colour in each column.
TEST_F(ImageTest, RedGreenAndBlueReadBackPure)
{
    const std::string path = write("rgb.xpm",
                                   "/* XPM */\nstatic char *rgb[] = {\n\"3 1 3 1\",\n\"r c #ff0000\",\n\"g c #00ff00\",\n"
                                   "\"b c #0000ff\",\n\"rgb\"\n};\n");
    const std::string doc = "<img src=\"" + path + "\">";
    show(doc.c_str());
    ElementRec *e = image();
    ASSERT_NE(e, nullptr);
    // The placeholder for an unreadable file is 12 pixels wide, so a width of 3 shows that the
    // file was really loaded before colours are compared.
    ASSERT_EQ(e->pic_data->width, 3);
    const int y = e->y + e->y_offset;
    struct {
        int dx;
        unsigned short r, g, b;
    } expect[] = {{0, 0xffff, 0, 0}, {1, 0, 0xffff, 0}, {2, 0, 0, 0xffff}};
    for (const auto &x : expect) {
        XColor c = pixel_at(e->x + x.dx, y);
        EXPECT_EQ(c.red, x.r) << "depth " << DefaultDepthOfScreen(XtScreen(view())) << " column " << x.dx;
        EXPECT_EQ(c.green, x.g) << "column " << x.dx;
        EXPECT_EQ(c.blue, x.b) << "column " << x.dx;
    }
}

// The row ". .." has the transparent character in column 1 and black in columns 0, 2 and 3. Column
// 1 must therefore show the view's background and column 0 must stay black.
TEST_F(ImageTest, BgColorShowsTheWidgetBackground)
{
    const std::string path = write("none.xpm", "/* XPM */\nstatic char *n[] = {\n\"4 1 2 1\",\n\"  s BgColor c None\",\n"
                                               "\". c #000000\",\n\". ..\"\n};\n");
    const std::string doc = "<img src=\"" + path + "\">";
    show(doc.c_str());
    ElementRec *e = image();
    ASSERT_NE(e, nullptr);
    Pixel bg = 0, fg = 0;
    XtVaGetValues(view(), XmNbackground, &bg, XmNforeground, &fg, nullptr);
    XColor want{};
    want.pixel = bg;
    // The background is a pixel value, so it is turned into intensities the same way as the pixel
    // read back.
    XQueryColor(XtDisplay(view()), DefaultColormapOfScreen(XtScreen(view())), &want);
    XColor got = pixel_at(e->x + 1, e->y + e->y_offset);
    EXPECT_EQ(got.red, want.red);
    EXPECT_EQ(got.green, want.green);
    EXPECT_EQ(got.blue, want.blue);
    EXPECT_EQ(pixel_at(e->x, e->y + e->y_offset).red, 0);
}

// The missing file gives a block of 12 by 12 pixels. Offsets 0 and 11 are its outermost columns
// and rows, and column 12 is the first one outside, which must not have the foreground colour.
TEST_F(ImageTest, UnreadableFileDrawsABlockOfForeground)
{
    const std::string doc = "x <img src=\"" + testing::TempDir() + "missing.xpm\"> y";
    show(doc.c_str());
    ElementRec *e = image();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pic_data->width, 12);
    EXPECT_EQ(e->pic_data->height, 12);
    Pixel fg = 0;
    XtVaGetValues(view(), XmNforeground, &fg, nullptr);
    const int top = e->y + e->y_offset;
    for (int dy : {0, 5, 11})
        for (int dx : {0, 6, 11})
            EXPECT_EQ(pixel_value(e->x + dx, top + dy), fg) << dx << "," << dy;
    EXPECT_NE(pixel_value(e->x + 12, top + 5), fg);
}

}  // namespace
