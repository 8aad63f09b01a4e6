// Links and selection of the HTML widget through crafted pointer events: arming and
// activation, pointer tracking, drag selection, the X selection, cut buffer and clipboard.
#include "html_display_fixture.h"

#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/PushBG.h>

#include <algorithm>

#include "HTMLtext.h"
#include "HTMLview.h"

namespace {

// A copy of what one anchor callback reported, so it can be checked after the callback data is
// gone.
struct Activation {
    int id;
    std::string text, href;
};
std::vector<Activation> activations;

void on_anchor(Widget, XtPointer, XtPointer call)
{
    auto *d = static_cast<WbAnchorCallbackData *>(call);
    // A std::string must not be built from a null pointer, so a missing text is recorded as
    // "(null)".
    activations.push_back({d->element_id, d->text != nullptr ? d->text : "(null)", d->href});
}

std::vector<std::string> tracked;
// Given to the widget as the value of WbNpointerMotionCallback and not added with XtAddCallback,
// hence the different signature. An empty href reports that the pointer has left a link.
void on_motion(Widget, char *href) { tracked.emplace_back(href); }

// Events are crafted at positions that at() derives from an element, and their results are read
// from activations, tracked, the elements' selection fields or one of the three places that
// receive copied text. The first two are shared by the tests and emptied in SetUp().
class LinkTest : public HTMLDisplayTest {
public:
    void SetUp() override
    {
        activations.clear();
        tracked.clear();
    }
    Widget show_links(const char *doc, std::vector<std::pair<const char *, XtArgVal>> args = {})
    {
        Widget w = show(doc, std::move(args));
        XtAddCallback(w, WbNanchorCallback, on_anchor, nullptr);
        return w;
    }
    // XFetchBuffer returns null and a length of 0 for an empty buffer, which gives an empty
    // string. The length is used instead of a terminating zero.
    std::string cut_buffer()
    {
        int n = 0;
        char *b = XFetchBuffer(XtDisplay(shell_), &n, 0);
        std::string s(b != nullptr ? b : "", static_cast<size_t>(n));
        XFree(b);
        return s;
    }
    // Needs a realized widget, because the clipboard calls take its window. The buffer takes at
    // most 1024 bytes, far more than the texts copied here.
    std::string clipboard()
    {
        Display *d = XtDisplay(shell_);
        Window win = XtWindow(html_);
        char buf[1024];
        unsigned long n = 0;
        long id = 0;
        XmClipboardRetrieve(d, win, const_cast<char *>("STRING"), buf, sizeof buf, &n, &id);
        return std::string(buf, n);
    }
};

// The line break inside the link splits it into the two text elements "ab" and "cd", which still
// have to act as one link.
const char link_doc[] = "<pre>before <a href=\"t.html\">ab\ncd</a> after\nplain text\n</pre>";

// The table brackets both limits of a click: 100 ms fires and 600 ms does not, a shift of 3 pixels
// fires and one of 4 does not. The times are written into the events, so no case has to wait.
TEST_F(LinkTest, PressAndReleaseOnALinkActivateItOnlyWhenQuick)
{
    struct Case {
        Time gap;
        int dx;
        bool fires;
    } cases[] = {{100, 0, true}, {600, 0, false}, {100, 4, false}, {100, 3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " dx " << c.dx);
        activations.clear();
        show_links(link_doc);
        ElementRec *link = text_element("ab");
        ASSERT_NE(link, nullptr);
        auto p = at(link, 1);
        press(1, p, 5000);
        EXPECT_EQ(h().active_anchor, link);
        auto q = std::make_pair(p.first + c.dx, p.second);
        // A moved release needs a motion before it, with Button1Mask saying that the button is
        // held, as the server would send it.
        if (c.dx != 0)
            motion(q, 5000 + c.gap / 2, Button1Mask);
        release(1, q, 5000 + c.gap);
        pump();
        EXPECT_EQ(h().active_anchor, nullptr);
        ASSERT_EQ(activations.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(activations[0].id, link->ele_id);
            // The press hit "ab", yet the reported text covers the whole link, with the line break
            // turned into a blank.
            EXPECT_EQ(activations[0].text, "ab cd");
            EXPECT_EQ(activations[0].href, "t.html");
        }
        XtDestroyWidget(html_);
        html_ = nullptr;
    }
}

TEST_F(LinkTest, ButtonTwoDragSelectsNothing)
{
    show_links(link_doc);
    auto a = at(text_element("plain"), 0), b = at(text_element("plain"), 6);
    press(2, a, 100);
    motion(b, 150, Button2Mask);
    release(2, b, 200);
    pump();
    // A null start means that there is no selection, and no element may be marked either.
    EXPECT_EQ(h().current.start, nullptr);
    for (ElementRec *e = h().layout.elements; e != nullptr; e = e->next)
        EXPECT_FALSE(e->selected);
    EXPECT_TRUE(activations.empty());
}

// The click lies 10 pixels right of and 20 below the image's top left corner, and with ismap these
// offsets are appended to the href as ?10,20.
TEST_F(LinkTest, ImageMapTargetCarriesTheClickPosition)
{
    const std::string path = solid_xpm("map.xpm", 40, 30, "red");
    const std::string doc = "<a href=\"map\"><img src=\"" + path + "\" ismap></a>";
    show_links(doc.c_str());
    ElementRec *img = h().layout.elements;
    while (img != nullptr && img->type != E_IMAGE)
        img = img->next;
    ASSERT_NE(img, nullptr);
    // Checks that the 40 pixel wide file was loaded, so that the click below lands inside the
    // image.
    ASSERT_EQ(img->pic_data->width, 40);
    const auto p = std::make_pair(img->x + 10, img->y + img->y_offset + 20);
    press(1, p, 100);
    release(1, p, 200);
    pump();
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].href, "map?10,20");
}

// Six motions give three reports: entering the link, leaving it for plain text, and entering it
// again. Moving within the link or within the plain text is silent, and so is the last step from
// the link to the space near the bottom of the view.
TEST_F(LinkTest, PointerTrackingReportsEnteringAndLeavingLinks)
{
    show_links(link_doc, {{WbNpointerMotionCallback, reinterpret_cast<XtArgVal>(on_motion)}});
    ElementRec *link = text_element("ab"), *plain = text_element("plain");
    motion(at(link, 0), 10, 0);
    motion(at(link, 1), 20, 0);
    motion(at(plain, 0), 30, 0);
    motion(at(plain, 2), 40, 0);
    motion(at(link, 0), 50, 0);
    motion({at(plain, 0).first, XtHeight(view()) - 2}, 60, 0);
    pump();
    EXPECT_EQ(tracked, (std::vector<std::string>{"t.html", "", "t.html"}));
}

const char two_lines[] = "abcdef<br>ghijkl<br>";

// start_pos and end_pos are both inclusive. Dragging from character 3 of the first line to
// character 3 of the second selects 3 to 5, the line end, and 0 to 3, which copies as "def", a
// newline and "ghij". The second line's own end stays unselected because the pointer stopped
// before it.
TEST_F(LinkTest, DragOverTwoLinesSelectsToTheEdgeAndUpToThePointer)
{
    show_links(two_lines);
    ElementRec *first = text_element("abcdef"), *second = text_element("ghijkl");
    drag(at(first, 3), at(second, 3));
    EXPECT_TRUE(first->selected);
    EXPECT_EQ(first->start_pos, 3);
    EXPECT_EQ(first->end_pos, 5);
    ASSERT_EQ(first->next->type, E_LINEFEED);
    EXPECT_TRUE(first->next->selected);
    EXPECT_TRUE(second->selected);
    EXPECT_EQ(second->start_pos, 0);
    EXPECT_EQ(second->end_pos, 3);
    EXPECT_FALSE(second->next->selected);

    // The selection and the cut buffer are also read by separate programs, so the text has to pass
    // through the X server and not just through this client's memory.
    EXPECT_EQ(run_client({"xclip", "-o", "-selection", "primary"}), "def\nghij");
    EXPECT_EQ(run_client({"xprop", "-root", "CUT_BUFFER0"}), "CUT_BUFFER0(STRING) = \"def\\nghij\"\n");
    EXPECT_EQ(cut_buffer(), "def\nghij");
    std::string targets = run_client({"xclip", "-o", "-selection", "primary", "-t", "TARGETS"});
    const std::string tail = "STRING\nTEXT\nCOMPOUND_TEXT\nLENGTH\nLIST_LENGTH\n";
    ASSERT_GE(targets.size(), tail.size());
    // Only the end of the list is compared, so targets offered ahead of these do not matter.
    EXPECT_EQ(targets.substr(targets.size() - tail.size()), tail);
    EXPECT_EQ(clipboard(), "def\nghij");
}

// The drag itself copies to the clipboard while passive copying is on. "other" is then put there
// as a marker: the copy action leaves it alone in that mode and replaces it with the still
// selected text once passive copying is off.
TEST_F(LinkTest, CopyKeyCopiesOnlyWithoutPassiveCopy)
{
    show_links(two_lines);
    ElementRec *first = text_element("abcdef");
    drag(at(first, 1), at(first, 4));
    EXPECT_EQ(clipboard(), "bcde");
    CopyToClipboard(html_, "other");
    XtCallActionProc(view(), "copy-selection", nullptr, nullptr, 0);
    EXPECT_EQ(clipboard(), "other");
    HTMLSetPassiveCopyToClipboard(html_, False);
    XtCallActionProc(view(), "copy-selection", nullptr, nullptr, 0);
    EXPECT_EQ(clipboard(), "bcde");
}

// The escape sequence stands before the first high byte and is not repeated before the second,
// although ASCII characters lie between them. STRING delivers the same bytes without it.
TEST_F(LinkTest, TextTargetIsCompoundTextWithOneDesignation)
{
    show_links("x\xe9y z\xe8");
    ElementRec *e = text_element("x");
    // The drag ends on the element's last pixel column, so the last character is included.
    drag(at(e, 0), {e->x + e->width - 1, at(e, 0).second});
    EXPECT_EQ(run_client({"xclip", "-o", "-selection", "primary", "-t", "TEXT"}), "x\x1b$)B\xe9y z\xe8");
    EXPECT_EQ(run_client({"xclip", "-o", "-selection", "primary", "-t", "STRING"}), "x\xe9y z\xe8");
}

// Both forms indent the items by three columns; the fancy one puts the bullet in the middle
// column. It also underlines each heading with as many characters as it has, five stars for Title
// and three equals signs for End.
TEST_F(LinkTest, SelectionAcrossAListIsIndentedAndFancyShowsBulletsAndUnderlines)
{
    const char doc[] = "<h1>Title</h1><ul><li>one<li>two</ul><h2>End</h2>";
    struct Case {
        Boolean fancy;
        const char *text;
    } cases[] = {
        {False, "Title\n\n   one\n   two\n\nEnd"},
        {True, "Title\n*****\n\n o one\n o two\n\nEnd\n==="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fancy ? "fancy" : "plain");
        show_links(doc, {{WbNfancySelections, c.fancy}});
        ElementRec *title = text_element("Title"), *end = text_element("End");
        drag(at(title, 0), at(end, 2));
        EXPECT_EQ(cut_buffer(), c.text);
        XtDestroyWidget(html_);
        html_ = nullptr;
    }
}

// Mixes three-byte and two-byte sequences with lone high bytes in one document. The copied text is
// checked for not being empty, not for its exact bytes.
TEST_F(LinkTest, NonAsciiTextDrawsHitTestsAndCopies)
{
    show_links("<b>\xe2\x80\x98x\xe2\x80\x99 \xc3\xa9</b> latin \xe9\xe8\xff end");
    ElementRec *e = text_element("latin");
    ASSERT_NE(e, nullptr);
    drag(at(h().layout.elements, 0), at(e, 8));
    EXPECT_FALSE(cut_buffer().empty());
    motion(at(e, 7), 5000, 0);
    pump();
}

}  // namespace

namespace {

// Reads one pixel from the window and returns its raw value, which can be compared directly with
// the widget's colour fields.
Pixel view_pixel(Widget view, int x, int y)
{
    XImage *img = XGetImage(XtDisplay(view), XtWindow(view), x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

// The colours that show a link, an armed link and a selection.
TEST_F(LinkTest, LinksArmedLinksAndSelectionsShowTheirColours)
{
    show_links("word <a href=\"x\">link</a> more", {{WbNanchorUnderlines, 1}});
    HTMLPart &p = h();
    ElementRec *link = text_element("link"), *word = text_element("word");
    ASSERT_NE(link, nullptr);
    const int base = link->y + link->y_offset + link->font->max_bounds.ascent;
    // The baseline lies at the drawn top plus the ascent, and the underline is expected on the
    // last row of the descent below it. With a top of 10, an ascent of 11 and a descent of 3 that
    // is row 23.
    const int underline = base + link->font->descent - 1;
    EXPECT_EQ(view_pixel(view(), link->x + 2, underline), p.anchor_fg);
    // The word's blank pixels: the left edge of its first column.
    press(1, at(link, 1), server_time() - 50);
    pump();
    // One pixel in from the element's corner is background rather than letter, so it shows the
    // armed colour.
    EXPECT_EQ(view_pixel(view(), link->x + 1, link->y + link->y_offset + 1), p.activeAnchor_bg);
    // Ten seconds between press and release is far too slow for a click, so the link is disarmed
    // without being activated.
    release(1, at(link, 1), server_time() + 10000);
    pump();
    ASSERT_EQ(word->edata, std::string("word "));
    drag(at(word, 0), at(word, 3));
    // Selected text is drawn inverted, so its background pixels take the manager's foreground
    // colour.
    Pixel fg = reinterpret_cast<XmManagerWidget>(html_)->manager.foreground;
    EXPECT_EQ(view_pixel(view(), word->x + 1, word->y + word->y_offset + 1), fg);
}

int widget_exposures = 0;
// Counts Expose events that reach the widget's own window, as opposed to the view inside it.
void count_exposure(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (event->type == Expose)
        ++widget_exposures;
}

// A new document redraws the view and exposes the widget's own window for its shadow.
TEST_F(LinkTest, NewDocumentExposesTheShadowToo)
{
    show("first", {{XmNshadowThickness, 2}});
    XtAddEventHandler(html(), ExposureMask, False, count_exposure, nullptr);
    // Showing the first document also causes exposures. The counter starts again here so that it
    // covers the change of text alone.
    widget_exposures = 0;
    XtVaSetValues(html(), WbNtext, "second", nullptr);
    pump();
    // The server may split an exposure into several events, so the test asks for at least one.
    EXPECT_GE(widget_exposures, 1);
    widget_exposures = 0;
    XtVaSetValues(html(), WbNpercentVerticalSpace, 50, nullptr);  // a reformat redraws the same way
    pump();
    EXPECT_GE(widget_exposures, 1);
}

// Pixels of colour in a view rectangle (clipped to the view).
int count_pixels(Widget view, int x, int y, int width, int height, Pixel colour)
{
    // XGetImage fails with an X error when the rectangle reaches outside the window, so it is
    // clipped first. A rectangle that starts beyond the right or bottom edge ends up with no size
    // and counts as 0.
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min<int>(width, XtWidth(view) - x);
    height = std::min<int>(height, XtHeight(view) - y);
    if (width <= 0 || height <= 0)
        return 0;
    XImage *image = XGetImage(XtDisplay(view), XtWindow(view), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    int n = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            n += XGetPixel(image, i, j) == colour;
    XDestroyImage(image);
    return n;
}

// Bullets and (selected) line ends draw themselves on a cleared view.
TEST_F(LinkTest, BulletAndLinefeedDrawThemselves)
{
    show("<ul><li>item</ul>");
    ElementRec *bullet = nullptr, *linefeed = nullptr;
    for (ElementRec *e = h().layout.elements; e != nullptr; e = e->next) {
        if (e->type == E_BULLET && bullet == nullptr)
            bullet = e;
        if (e->type == E_LINEFEED && bullet != nullptr && linefeed == nullptr)
            linefeed = e;
    }
    ASSERT_NE(bullet, nullptr);
    ASSERT_NE(linefeed, nullptr);
    Display *d = XtDisplay(view());
    const int top = bullet->y - (h().use_vbar ? h().scroll_y : 0);
    // A width and height of 0 clear to the window's edges, and False suppresses the Expose events
    // that would make the widget repaint the view on its own.
    XClearArea(d, XtWindow(view()), 0, 0, 0, 0, False);
    XSync(d, False);
    // No bullet pixels may be left after clearing, so those found later must come from
    // BulletRefresh. The bullet is drawn to the left of its element's x, hence the strip of 30
    // pixels that ends there.
    ASSERT_EQ(count_pixels(view(), bullet->x - 30, top, 30, bullet->line_height, bullet->fg), 0);
    BulletRefresh(html(), bullet);
    XSync(d, False);
    EXPECT_GT(count_pixels(view(), bullet->x - 30, top, 30, bullet->line_height, bullet->fg), 0);

    const int lf_top = linefeed->y - (h().use_vbar ? h().scroll_y : 0);
    const int lf_x = linefeed->x - h().scroll_x;
    ASSERT_EQ(count_pixels(view(), lf_x, lf_top, 20, linefeed->line_height, linefeed->fg), 0);
    // The line end draws a band when it is selected. The flag is set by hand for this one call and
    // taken back, so that later redraws see no selection.
    linefeed->selected = 1;
    LinefeedRefresh(html(), linefeed);
    linefeed->selected = 0;
    XSync(d, False);
    // The band has to fill the sampled area completely: with a line height of 13 that is 20 * 13 =
    // 260 pixels.
    EXPECT_EQ(count_pixels(view(), lf_x, lf_top, 20, linefeed->line_height, linefeed->fg),
              20 * linefeed->line_height);
    pump();
}

// Extending a drag redraws only the elements whose selection changed: a line selected the same
// way before and after keeps what was painted over it.
TEST_F(LinkTest, ExtendingADragRedrawsOnlyWhatChanged)
{
    show_links("<pre>first line\nsecond line\nthird line\n</pre>");
    ElementRec *one = text_element("first"), *two = text_element("second"), *three = text_element("third");
    ASSERT_TRUE(one != nullptr && two != nullptr && three != nullptr);
    // Event times start one second in the server's past, so that even t + 150 is not later than
    // its clock. The server ignores a claim to a selection that carries a future time.
    const Time t = server_time() - 1000;
    press(1, at(one, 0), t);
    motion(at(two, 3), t + 50, Button1Mask);
    pump();
    ASSERT_TRUE(one->selected && two->selected && !three->selected);

    Display *d = XtDisplay(view());
    XColor red, exact;
    ASSERT_TRUE(XAllocNamedColor(d, DefaultColormapOfScreen(XtScreen(view())), "red", &red, &exact));
    GC gc = XCreateGC(d, XtWindow(view()), 0, nullptr);
    XSetForeground(d, gc, red.pixel);
    // Paints directly on the window without the widget knowing. Red that is still there later
    // means that the element was not redrawn.
    auto paint = [&](const ElementRec *e) {
        XFillRectangle(d, XtWindow(view()), gc, e->x - h().scroll_x, e->y + e->y_offset - h().scroll_y,
                       static_cast<unsigned>(e->width), static_cast<unsigned>(e->line_height));
    };
    auto red_in = [&](const ElementRec *e) {
        return count_pixels(view(), e->x - h().scroll_x, e->y + e->y_offset - h().scroll_y, e->width,
                            e->line_height, red.pixel);
    };
    paint(one);
    paint(two);
    XSync(d, False);
    ASSERT_EQ(red_in(one), one->width * one->line_height);

    // The second line's selection grows from character 3 to the line's end, so it must be redrawn
    // and lose its red. The first line was already selected completely and must keep its red.
    motion(at(three, 2), t + 100, Button1Mask);
    XSync(d, False);
    EXPECT_EQ(red_in(one), one->width * one->line_height) << "the unchanged first line was redrawn";
    EXPECT_EQ(red_in(two), 0) << "the second line, now selected to its end, was not redrawn";
    EXPECT_TRUE(three->selected);
    release(1, at(three, 2), t + 150);
    pump();
    XFreeGC(d, gc);
}

// The space below a line end up to the next line, left of where that line starts, hits the
// line end; the margin beside a line's own text hits nothing.
TEST_F(LinkTest, SpaceBelowALineEndHitsIt)
{
    // The image is 40 pixels high, so the first line is much taller than its text and leaves room
    // for a point below a lowered line end.
    const std::string path = solid_xpm("tall.xpm", 20, 40, "red");
    show_links(("<ul><li>one <img src=\"" + path + "\"> tall<li>two</ul>").c_str());
    const HTMLLayoutContext &c = h().layout;
    ASSERT_GE(c.line_count, 2);
    ElementRec *end = c.lines[0];
    while (end != nullptr && end->type != E_LINEFEED)
        end = end->next;
    // The next line has to start right of x 1, or there would be no column to its left to test.
    ASSERT_TRUE(end != nullptr && end->next != nullptr && end->next->x > 1);
    ASSERT_EQ(end->y + end->line_height, c.lines[1]->y) << "the line end is as tall as its line";
    // A line end lower than its line (as a text's) leaves space below it.
    end->line_height = 13;
    const int sy = h().use_vbar ? h().scroll_y : 0;
    int pos = -1;
    // 20 pixels down is below the line end's new height of 13 but still above the next line, so it
    // hits the line end. At 5 pixels the point is beside the line's own content and hits nothing.
    EXPECT_EQ(LocateElement(html(), end->next->x - 1 - h().scroll_x, end->y + 20 - sy, &pos), end);
    EXPECT_EQ(LocateElement(html(), end->next->x - 1 - h().scroll_x, end->y + 5 - sy, &pos), nullptr);
    ElementRec *text = text_element("two");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(LocateElement(html(), text->x - 1 - h().scroll_x, text->y + 1 - sy, &pos), nullptr);
    EXPECT_EQ(LocateElement(html(), text->x + 1 - h().scroll_x, text->y + 1 - sy, &pos), text);
}

// A release on a gadget child of the view belongs to the gadget: the link under it stays
// inactive until the gadget is gone.
TEST_F(LinkTest, ReleaseOnAGadgetOfTheViewActivatesNoLink)
{
    show_links(link_doc);
    ElementRec *link = text_element("ab");
    ASSERT_NE(link, nullptr);
    const auto p = at(link, 1);
    // A gadget has no window of its own, so its button events arrive in the view's window just
    // like those for the link. Its 10 by 10 pixels are placed around the click point.
    Widget gadget = XtVaCreateManagedWidget("gadget", xmPushButtonGadgetClass, view(), XmNx, p.first - 4, XmNy,
                                            p.second - 4, XmNwidth, 10, XmNheight, 10, nullptr);
    pump();
    const Time t = server_time() - 1000;
    press(1, p, t);
    release(1, p, t + 100);
    pump();
    EXPECT_TRUE(activations.empty());
    XtDestroyWidget(gadget);
    pump();
    // The same click at the same point now fires, which shows that the gadget was what held the
    // link back.
    press(1, p, t + 200);
    release(1, p, t + 300);
    pump();
    EXPECT_EQ(activations.size(), 1u);
}

}  // namespace
