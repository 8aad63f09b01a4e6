// The public functions of the HTML widget on a realized widget: one case per behaviour.
#include <cstdlib>
#include <functional>
#include <string>

#include "html_display_fixture.h"

#include "HTMLtext.h"

#include <Xm/ScrollBar.h>

namespace {

std::string numbered_lines(int count, const char *extra = "")
{
    std::string doc;
    for (int i = 1; i <= count; ++i)
        doc += (i == 3 ? "<a name=\"third\">line 3</a>" : "line " + std::to_string(i)) + "<br>";
    return doc + extra;
}

// The helpers are public because the checks in the table below are lambdas outside the class and
// work through a PublicTest reference.
class PublicTest : public HTMLDisplayTest {
public:
    ElementRec *element(const char *text) { return text_element(text); }
    // The scroll position that shows the end of the document: a height of 900 in a view of 200
    // gives 700.
    int largest() { return h().doc_height - h().view_height; }
    // The slider size and increments are read first so that they can be passed back unchanged. The
    // final True calls the scroll bar's callbacks, which makes the widget treat the move as the
    // user's.
    void user_scroll(Widget bar, int value)
    {
        int v, s, i, p;
        XmScrollBarGetValues(bar, &v, &s, &i, &p);
        XmScrollBarSetValues(bar, value, s, i, p, True);
        pump();
    }
    // The caller owns the image and frees it with XDestroyImage.
    XImage *snapshot()
    {
        return XGetImage(XtDisplay(view()), XtWindow(view()), 0, 0, XtWidth(view()), XtHeight(view()), AllPlanes,
                         ZPixmap);
    }
    // Compares the raw image data, so both images must be snapshots of the same view, with the
    // same depth and row length.
    static bool same(XImage *a, XImage *b)
    {
        return a->height == b->height && std::memcmp(a->data, b->data, static_cast<size_t>(a->bytes_per_line) * a->height) == 0;
    }
};

// Behaves shows doc before it calls check. Cases that build their own text leave doc empty and
// call HTMLSetText themselves.
struct Case {
    const char *name;
    std::string doc;
    std::function<void(PublicTest &, HTMLPart &)> check;
};

// The widget's functions take char * where the tests have constant strings.
char *s(const char *t) { return const_cast<char *>(t); }

const Case cases[] = {
    {"set text with three nulls changes nothing", "<p>kept", [](PublicTest &t, HTMLPart &h) {
         // An unchanged list head shows that the document was not even laid out again.
         ElementRec *before = h.layout.elements;
         HTMLSetText(t.html(), nullptr, nullptr, nullptr, 0, nullptr, nullptr);
         EXPECT_EQ(h.layout.elements, before);
         EXPECT_STREQ(h.raw_text, "<p>kept");
     }},
    {"set text with an empty body empties the document", "<p>gone", [](PublicTest &t, HTMLPart &h) {
         // An empty string replaces the text, while the null in the case above leaves it as it
         // was.
         HTMLSetText(t.html(), s(""), nullptr, nullptr, 0, nullptr, nullptr);
         for (ElementRec *e = h.layout.elements; e != nullptr; e = e->next)
             EXPECT_NE(e->type, E_TEXT);
         EXPECT_EQ(HTMLGetText(t.html(), 0), nullptr);
     }},
    {"an anchor name puts its line 2 pixels below the top, a missing one falls back to the id", "",
     [](PublicTest &t, HTMLPart &h) {
         std::string doc = numbered_lines(60);
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, s("third"), nullptr);
         ElementRec *third = t.element("line 3");
         EXPECT_EQ(h.scroll_y, third->y - 2);
         // The anchor "nowhere" does not exist, so the element id passed with it decides the
         // position.
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, t.element("line 7")->ele_id, s("nowhere"), nullptr);
         EXPECT_EQ(h.scroll_y, t.element("line 7")->y - 2);
     }},
    {"append text follows the end until the user scrolls up or sideways", "", [](PublicTest &t, HTMLPart &h) {
         std::string doc = numbered_lines(40);
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         EXPECT_EQ(h.scroll_y, 0);
         doc = numbered_lines(50);
         // The call is given the whole longer document and not just the added lines. The view had
         // not been moved by the user, so it goes to the new end.
         HTMLAppendText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         EXPECT_EQ(h.scroll_y, t.largest());
         // Once the user has scrolled to 30, the next append must stay there. The HTMLSetText that
         // follows starts over, and the append after it reaches the end again.
         t.user_scroll(h.vbar, 30);
         doc = numbered_lines(60);
         HTMLAppendText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         EXPECT_EQ(h.scroll_y, 30);
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         // The unbroken row of 300 letters is wider than the view and forces a horizontal scroll
         // bar, which the sideways part of this case needs.
         doc = numbered_lines(70, ("<pre>" + std::string(300, 'w') + "</pre>").c_str());
         HTMLAppendText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         EXPECT_EQ(h.scroll_y, t.largest());
         ASSERT_TRUE(h.use_hbar);
         t.user_scroll(h.hbar, 20);
         doc += "more<br>";
         HTMLAppendText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         // The document has grown by a line while the view stayed, so the position is now short of
         // the largest one.
         EXPECT_LT(h.scroll_y, t.largest());
     }},
    {"append text leaves no stale pixels below the last line", "", [](PublicTest &t, HTMLPart &h) {
         std::string doc = numbered_lines(60);
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         t.pump();
         // One short line replaces sixty, so nearly the whole view has to be cleared of the old
         // text.
         HTMLAppendText(t.html(), s("short<br>"), nullptr, nullptr, 0, nullptr, nullptr);
         t.pump();
         XImage *img = t.snapshot();
         Pixel bg = 0;
         XtVaGetValues(h.view, XmNbackground, &bg, nullptr);
         const ElementRec *e = t.element("short");
         // Samples every seventh row and fifth column, starting 2 pixels below the line, which is
         // enough to meet left-over text without reading each pixel.
         for (int y = e->y + e->line_height + 2; y < img->height; y += 7)
             for (int x = 0; x < img->width; x += 5)
                 ASSERT_EQ(XGetPixel(img, x, y), bg) << x << "," << y;
         XDestroyImage(img);
     }},
    {"goto line break: 1 and 2 show the top when the first line ends with br, 3 the second line", "",
     [](PublicTest &t, HTMLPart &h) {
         std::string doc = numbered_lines(60);
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         // Scrolling away first makes the jump visible, since the view would otherwise be at the
         // top already.
         t.user_scroll(h.vbar, 100);
         HTMLGotoLineBreak(t.html(), 1);
         t.pump();
         EXPECT_EQ(h.scroll_y, 0);
         t.user_scroll(h.vbar, 100);
         HTMLGotoLineBreak(t.html(), 2);
         t.pump();
         EXPECT_EQ(h.scroll_y, t.element("line 1")->y - 2);
         HTMLGotoLineBreak(t.html(), 3);
         t.pump();
         EXPECT_EQ(h.scroll_y, t.element("line 2")->y - 2);
     }},
    {"selection line breaks without a selection are -1 and -1", "a<br>b", [](PublicTest &t, HTMLPart &) {
         // Both start at 0, so a result of -1 must have been written by the call.
         int first = 0, last = 0;
         HTMLGetSelectionLineBreaks(t.html(), &first, &last);
         EXPECT_EQ(first, -1);
         EXPECT_EQ(last, -1);
         HTMLGetSelectionLines(t.html(), &first, &last);
         EXPECT_EQ(first, -1);
         EXPECT_EQ(last, -1);
     }},
    {"a link broken over two lines is one href", "<pre><a href=\"x\">ab\ncd</a> <a href=\"y\">e</a></pre>",
     [](PublicTest &t, HTMLPart &) {
         int n = 0;
         char **hrefs = HTMLGetHRefs(t.html(), &n);
         ASSERT_EQ(n, 2);
         EXPECT_STREQ(hrefs[0], "x");
         EXPECT_STREQ(hrefs[1], "y");
         int *ids = HTMLGetHRefIds(t.html(), &n);
         // The link's id is that of its first element, "ab", although "cd" carries the same href.
         EXPECT_EQ(ids[0], t.element("ab")->ele_id);
         // The caller owns the array and each string in it, and also the array of ids.
         for (int i = 0; i < n; ++i)
             std::free(hrefs[i]);
         std::free(hrefs);
         std::free(ids);
     }},
    {"position to id is 0 at the very top, even over a link", "<a href=\"x\">link</a><br>text",
     [](PublicTest &t, HTMLPart &) {
         auto p = t.at(t.element("link"), 1);
         // The point is on the link, yet the first line at the top of the document reports 0
         // rather than the link's id.
         EXPECT_EQ(HTMLPositionToId(t.html(), p.first, p.second), 0);
     }},
    {"highlighting a link below the view scrolls it in; an unknown id draws nothing", "",
     [](PublicTest &t, HTMLPart &h) {
         std::string doc = numbered_lines(60, "<a href=\"far\">far link</a>");
         HTMLSetText(t.html(), s(doc.c_str()), nullptr, nullptr, 0, nullptr, nullptr);
         t.pump();
         XImage *before = t.snapshot();
         // An unknown id returns -1. Comparing the view before and after shows that nothing was
         // drawn or scrolled.
         EXPECT_EQ(HTMLHighlightHRef(t.html(), 9999), -1);
         t.pump();
         XImage *after = t.snapshot();
         EXPECT_TRUE(PublicTest::same(before, after));
         XDestroyImage(before);
         XDestroyImage(after);
         ElementRec *far = t.element("far link");
         EXPECT_EQ(HTMLHighlightHRef(t.html(), far->ele_id), 0);
         t.pump();
         EXPECT_GT(h.scroll_y, 0);
         EXPECT_GE(far->y - h.scroll_y, 0);
         // Together with the check above, this requires the link's whole line to be inside the
         // view.
         EXPECT_LE(far->y - h.scroll_y + far->line_height, h.view_height);
         EXPECT_EQ(h.active_anchor, far);
         EXPECT_EQ(HTMLUnhighlightHRef(t.html(), far->ele_id), 0);
         EXPECT_EQ(h.active_anchor, nullptr);
     }},
    {"set selection {5, 0} to {5, 3} selects three characters of element 5", "e1<br>e2<br>e3<br>e4<br>abcdef<br>",
     [](PublicTest &t, HTMLPart &h) {
         // The end position is exclusive here but inclusive in the element, so {5, 3} is stored as
         // end_pos 2 and copies "abc". A line end shares the id of the text before it, which makes
         // the fifth line element 5.
         ElementRef start{5, 0}, end{5, 3};
         HTMLSetSelection(t.html(), &start, &end);
         ElementRec *e = t.element("abcdef");
         ASSERT_EQ(e->ele_id, 5);
         EXPECT_TRUE(e->selected);
         EXPECT_EQ(e->start_pos, 0);
         EXPECT_EQ(e->end_pos, 2);
         EXPECT_EQ(h.current.start, e);
         int first = 0, last = 0;
         HTMLGetSelectionLineBreaks(t.html(), &first, &last);
         EXPECT_EQ(first, 5);
         EXPECT_EQ(last, 5);
         int n = 0;
         char *b = XFetchBuffer(XtDisplay(t.html()), &n, 0);
         EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "abc");
         XFree(b);
     }},
    {"ids, anchors and hrefs find the first element that carries them",
     "one<br><a name=\"n\" href=\"h\">two</a><br><a href=\"h\">three</a>", [](PublicTest &t, HTMLPart &) {
         ElementRec *two = t.element("two");
         int x = -1, y = -1;
         EXPECT_EQ(HTMLIdToPosition(t.html(), two->ele_id, &x, &y), 1);
         EXPECT_EQ(x, two->x);
         EXPECT_EQ(y, two->y);
         // A failed lookup does not leave the -1 from above in x but sets it to 0.
         EXPECT_EQ(HTMLIdToPosition(t.html(), 99, &x, &y), -1);
         EXPECT_EQ(x, 0);
         EXPECT_EQ(HTMLAnchorToPosition(t.html(), s("n"), &x, &y), 1);
         EXPECT_EQ(y, two->y);
         EXPECT_EQ(HTMLAnchorToPosition(t.html(), s("none"), &x, &y), -1);
         EXPECT_EQ(HTMLAnchorToId(t.html(), s("n")), two->ele_id);
         // The functions that return an id use 0 for not found, while the position functions
         // return -1.
         EXPECT_EQ(HTMLAnchorToId(t.html(), s("none")), 0);
         EXPECT_EQ(HTMLAnchorHRefToId(t.html(), s("h")), two->ele_id);
         EXPECT_EQ(HTMLAnchorHRefToId(t.html(), s("nowhere")), 0);
     }},
    {"image sources and base links of the body", "<img src=\"a.xpm\"><img src=\"\"><base href=\"x\" role=\"r\"></base>",
     [](PublicTest &t, HTMLPart &) {
         int n = 0;
         char **srcs = HTMLGetImageSrcs(t.html(), &n);
         // The image with an empty src is not reported, so one of the two remains.
         ASSERT_EQ(n, 1);
         EXPECT_STREQ(srcs[0], "a.xpm");
         std::free(srcs[0]);
         std::free(srcs);
         LinkInfo *links = HTMLGetLinks(t.html(), &n);
         ASSERT_EQ(n, 2);
         EXPECT_STREQ(links[0].href, "x");
         EXPECT_STREQ(links[0].role, "r");
         // The second entry has a null href, so the strings freed below are those of the first
         // entry.
         EXPECT_EQ(links[1].href, nullptr);
         std::free(links[0].href);
         std::free(links[0].role);
         std::free(links);
     }},
    {"text and selection: linefeeds as blanks, pointers at the range", "abc<br>defg", [](PublicTest &t, HTMLPart &) {
         // The text is "abc defg", with the second element starting at offset 4. The selection
         // begins at character 1 and ends before character 2 of that element, so its last
         // character is at 4 + 1 = 5, which is where b points.
         ElementRef start{1, 1}, end{2, 2};
         HTMLSetSelection(t.html(), &start, &end);
         char *a = nullptr, *b = nullptr, *i = nullptr;
         char *text = HTMLGetTextAndSelection(t.html(), &a, &b, &i);
         ASSERT_NE(text, nullptr);
         EXPECT_EQ(std::string(text).substr(0, 8), "abc defg");
         EXPECT_EQ(a, text + 1);
         EXPECT_EQ(b, text + 5);
         EXPECT_EQ(i, nullptr);
         // a and b point into text, so freeing text releases them too.
         std::free(text);
     }},
    {"retesting anchors recolours visited links", "<a href=\"seen\">a</a> <a href=\"new\">b</a>",
     [](PublicTest &t, HTMLPart &h) {
         // The function answers nonzero for a visited href. The first link therefore takes the
         // visited colour and the second keeps the normal one.
         HTMLRetestAnchors(t.html(), [](Widget, char *href) { return static_cast<int>(std::strcmp(href, "seen") == 0); });
         EXPECT_EQ(t.element("a")->fg, h.visitedAnchor_fg);
         EXPECT_EQ(t.element("b")->fg, h.anchor_fg);
     }},
};

class PublicCase : public PublicTest, public testing::WithParamInterface<size_t> {};

TEST_P(PublicCase, Behaves)
{
    const Case &c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    // The small size makes the documents of forty and more lines scroll, which many of the checks
    // rely on.
    show(c.doc.c_str(), {}, 300, 200);
    c.check(*this, h());
}

// The parameter is an index into cases, so a new entry in the table is run without a change here.
// The test names show that index, and the trace in Behaves adds the case's name.
INSTANTIATE_TEST_SUITE_P(Functions, PublicCase, testing::Range<size_t>(0, std::size(cases)));

// Search: one document, a table of patterns and where they are found.
TEST_F(PublicTest, SearchText)
{
    show("Hello World<br>xxab aaab end");
    const int first = text_element("Hello")->ele_id, second = text_element("xxab")->ele_id;
    const int lf = first;  // a linefeed shares the id of the text before it
    struct Search {
        const char *pattern;
        ElementRef from;
        int backward, caseless;
        int result;
        ElementRef start, end;
    } searches[] = {
        {"World", {0, 0}, 0, 0, 1, {first, 6}, {first, 11}},
        {"world", {0, 0}, 0, 0, -1, {7, 7}, {7, 7}},
        {"world", {0, 0}, 0, 1, 1, {first, 6}, {first, 11}},
        {"o", {first, 5}, 0, 0, 1, {first, 7}, {first, 8}},
        {"o", {first, 6}, 1, 0, 1, {first, 4}, {first, 5}},
        {"World xx", {0, 0}, 0, 0, 1, {first, 6}, {second, 2}},
        {"d ", {0, 0}, 0, 0, 1, {first, 10}, {lf, 0}},
        {"xab", {0, 0}, 0, 0, 1, {second, 1}, {second, 4}},
        {"aab", {second, 4}, 0, 0, -1, {7, 7}, {7, 7}},
        {"end", {0, 0}, 1, 0, 1, {second, 10}, {second, 13}},
        {"nothing", {0, 0}, 0, 0, -1, {7, 7}, {7, 7}},
        {"", {0, 0}, 0, 0, -1, {7, 7}, {7, 7}},
        {"x", {99, 0}, 0, 0, -1, {7, 7}, {7, 7}},
    };
    for (const Search &q : searches) {
        SCOPED_TRACE(q.pattern);
        // {7, 7} matches none of the expected ends, so it shows whether a failed search left end
        // untouched.
        ElementRef start = q.from, end{7, 7};
        if (q.result < 0)
            start = q.from.id == 0 ? ElementRef{0, 0} : q.from;
        // The call writes its result into start, so the value passed in is kept for comparison.
        const ElementRef given = start;
        int r = HTMLSearchText(html_, const_cast<char *>(q.pattern), &start, &end, q.backward, q.caseless);
        EXPECT_EQ(r, q.result);
        if (r == 1) {
            EXPECT_EQ(start.id, q.start.id);
            EXPECT_EQ(start.pos, q.start.pos);
            EXPECT_EQ(end.id, q.end.id);
            EXPECT_EQ(end.pos, q.end.pos);
        } else {
            EXPECT_EQ(start.id, given.id);
            EXPECT_EQ(start.pos, given.pos);
            EXPECT_EQ(end.id, 7);
            EXPECT_EQ(end.pos, 7);
        }
    }
}

}  // namespace
