// The HTML widget on a real X server: defaults, colour rules, geometry of bars and view,
// reparsing, callbacks and the document outputs.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HTMLP.h"

namespace {

// Fonts of the harness's font path, so the tests do not hang on the defaults.
const char fixed_font[] = "-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*";

// Each test builds its HTML widgets under one application shell, which is opened once for the
// suite and lives on between tests. make() creates a widget and records it in made_, and TearDown
// destroys the recorded ones, so no test sees another's widgets. Results are mostly read straight
// from the widget's private HTMLPart through part(), and otherwise through Xt resources or
// callbacks. Neither the shell nor the widgets are realized: the sizes checked are those worked
// out at creation or in XtResizeWidget.
class HTMLWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Xt takes argc and argv by address and may rewrite them while stripping options, so the
        // name is a writable array and not a string literal.
        static int argc = 1;
        static char name[] = "html_widget";
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "HtmlWidget", nullptr, 0, &argc, argv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
        ASSERT_NE(shell_, nullptr);
    }
    void TearDown() override
    {
        for (Widget w : made_)
            XtDestroyWidget(w);
        made_.clear();
    }
    // An HTML widget with the test's resources and the harness's fixed font everywhere.
    Widget make(std::vector<std::pair<const char *, XtArgVal>> args)
    {
        std::vector<Arg> list;
        XFontStruct *font = XLoadQueryFont(XtDisplay(shell_), fixed_font);
        // Values in an Arg list are stored without conversion, so the loaded XFontStruct pointer
        // itself is given, the same one for every font resource.
        for (int r = 0; r < HTML_FONT_COUNT; ++r)
            list.push_back({const_cast<String>(HTMLFontResourceName(r, 0)), reinterpret_cast<XtArgVal>(font)});
        for (auto &[name, value] : args)
            list.push_back({const_cast<String>(name), value});
        // The widget stays unmanaged. A shell expects a single managed child, so this lets one
        // test hold several HTML widgets at once.
        Widget w = XtCreateWidget("html", htmlWidgetClass, shell_, list.data(), static_cast<Cardinal>(list.size()));
        made_.push_back(w);
        return w;
    }
    // The reference points into the live instance record: it shows later changes without a new
    // call, and it ends with the widget.
    static HTMLPart &part(Widget w) { return reinterpret_cast<HTMLWidget>(w)->html; }
    static int bar_value(Widget bar, const char *resource)
    {
        // XtVaGetValues writes as many bytes as the resource has, so this helper fits int
        // resources such as XmNmaximum, not Dimension or Boolean ones.
        int v = 0;
        XtVaGetValues(bar, resource, &v, nullptr);
        return v;
    }

    static XtAppContext app_;
    static Widget shell_;
    std::vector<Widget> made_;
};
XtAppContext HTMLWidgetTest::app_;
Widget HTMLWidgetTest::shell_;

// Only the pointer is passed on, so the string must live at least until the create or set call has
// returned.
XtArgVal text(const char *s) { return reinterpret_cast<XtArgVal>(s); }

// Looks up each font resource in the class's list and takes its default_addr as a font name to
// load from the server. This is the one test that needs the default fonts, since make() replaces
// them all.
TEST_F(HTMLWidgetTest, DefaultFontNamesLoad)
{
    for (int r = 0; r < HTML_FONT_COUNT; ++r) {
        XtResource *list = nullptr;
        Cardinal n = 0;
        XtGetResourceList(htmlWidgetClass, &list, &n);
        for (Cardinal i = 0; i < n; ++i) {
            if (std::string(list[i].resource_name) != HTMLFontResourceName(r, 0))
                continue;
            const char *name = static_cast<const char *>(list[i].default_addr);
            XFontStruct *f = XLoadQueryFont(XtDisplay(shell_), name);
            EXPECT_NE(f, nullptr) << name;
            // EXPECT_NE does not end the test, so a font that failed to load must be kept away
            // from XFreeFont.
            if (f != nullptr)
                XFreeFont(XtDisplay(shell_), f);
        }
        XtFree(reinterpret_cast<char *>(list));
    }
}

TEST_F(HTMLWidgetTest, ResourceCountAndNoSizeGivesTenByTen)
{
    XtResource *list = nullptr;
    Cardinal n = 0;
    // Before the first widget of a class exists, Xt returns only the class's own resources;
    // afterwards the list includes those of the superclasses. The count thus depends on which
    // tests ran earlier, and the check below is a lower bound.
    XtGetResourceList(htmlWidgetClass, &list, &n);
    XtFree(reinterpret_cast<char *>(list));
    Widget w = make({{WbNmarginWidth, 0}, {WbNmarginHeight, 0}});
    EXPECT_EQ(XtHeight(w), 10);
    // Ten wide unless the vertical bar is wider: then the bar and ten pixels.
    EXPECT_EQ(XtWidth(w), std::max<int>(10, XtWidth(part(w).vbar) + 10));
    EXPECT_GE(n, 69u);  // the class's own 69 and those of the manager classes
}

// Underline counts are held to 0 to 3: 7 becomes 3 and -2 becomes 0.
TEST_F(HTMLWidgetTest, UnderlinesClamped)
{
    Widget w = make({{WbNanchorUnderlines, 7}, {WbNvisitedAnchorUnderlines, -2}});
    EXPECT_EQ(part(w).num_anchor_underlines, 3);
    EXPECT_EQ(part(w).num_visitedAnchor_underlines, 0);
    // The same limit has to hold when the value is changed later, not just at creation.
    XtVaSetValues(w, WbNvisitedAnchorUnderlines, 9, nullptr);
    EXPECT_EQ(part(w).num_visitedAnchor_underlines, 3);
}

TEST_F(HTMLWidgetTest, Colours)
{
    Screen *screen = XtScreen(shell_);
    // Text in the background's own colour could not be read, so equal pixels (5 and 5) give way to
    // the screen's black on white.
    Widget same = make({{XmNforeground, 5}, {XmNbackground, 5}});
    EXPECT_EQ(reinterpret_cast<XmManagerWidget>(same)->manager.foreground, BlackPixelOfScreen(screen));
    EXPECT_EQ(same->core.background_pixel, WhitePixelOfScreen(screen));
    // The active anchor's background, 9, equals the widget's background, so the anchor is drawn
    // reversed: foreground 9, background 7. The requested foreground 3 is dropped.
    Widget reverse = make({{XmNforeground, 7}, {XmNbackground, 9}, {WbNactiveAnchorFG, 3}, {WbNactiveAnchorBG, 9}});
    EXPECT_EQ(part(reverse).activeAnchor_fg, 9u);
    EXPECT_EQ(part(reverse).activeAnchor_bg, 7u);
}

// A page is the view height less 18 pixels, but at least 1: 100 gives 82, 19 gives 1, and 18 would
// give 0 and is raised to 1.
TEST_F(HTMLWidgetTest, PageIncrementsFollowViewHeight)
{
    int shadow = 0;
    for (auto [view, page] : {std::pair{18, 1}, {19, 1}, {100, 82}}) {
        Widget w = make({{XmNwidth, 200}, {XmNheight, 1}, {XmNshadowThickness, 0}});
        XtVaGetValues(w, XmNshadowThickness, &shadow, nullptr);
        // The shadow is read back before the final height is set, because the view gets the height
        // less a shadow at top and bottom.
        XtResizeWidget(w, 200, static_cast<Dimension>(view + 2 * shadow), 0);
        Widget vbar = part(w).vbar;
        EXPECT_EQ(part(w).view_height, view);
        EXPECT_EQ(bar_value(vbar, XmNpageIncrement), page) << view;
    }
}

// A Motif scroll bar needs a maximum above its minimum and a slider of at least 1, so a zero
// document or view height must reach the bar as 1.
TEST_F(HTMLWidgetTest, EmptyDocumentBar)
{
    Widget w = make({{WbNmarginHeight, 0}, {XmNwidth, 200}, {XmNheight, 0}, {XmNshadowThickness, 0}});
    EXPECT_EQ(part(w).doc_height, 0);
    EXPECT_EQ(bar_value(part(w).vbar, XmNmaximum), 1);
    EXPECT_EQ(bar_value(part(w).vbar, XmNsliderSize), 1);
    // Here the view is what vanishes: a height of 10 less two shadows of 5 leaves 0.
    Widget flat = make({{WbNmarginHeight, 0}, {XmNwidth, 200}, {XmNheight, 10}, {XmNshadowThickness, 5}});
    EXPECT_EQ(part(flat).view_height, 0);
    EXPECT_EQ(bar_value(part(flat).vbar, XmNmaximum), 1);
    EXPECT_EQ(bar_value(part(flat).vbar, XmNsliderSize), 1);
}

TEST_F(HTMLWidgetTest, VerticalBarOnlyWhenNeeded)
{
    Widget w = make({{XmNwidth, 300}, {XmNheight, 300}, {WbNverticalScrollbarAlways, False}, {WbNtext, text("short")}});
    EXPECT_FALSE(XtIsManaged(part(w).vbar));
    EXPECT_FALSE(part(w).use_vbar);
    EXPECT_EQ(part(w).scroll_y, 0);
    // The same short document without the resource keeps its bar, which pins the default.
    Widget always = make({{XmNwidth, 300}, {XmNheight, 300}, {WbNtext, text("short")}});
    EXPECT_TRUE(XtIsManaged(part(always).vbar));
}

TEST_F(HTMLWidgetTest, BarPlacement)
{
    // Placement 2 puts the bar at the left edge and moves the view past it; by default the bar
    // ends at the right edge. With a bar 15 wide and a shadow of 2, the view would start at 17 on
    // the left layout and at 2 on the default one.
    Widget left = make({{XmNwidth, 300}, {XmNheight, 200}, {WbNscrollBarPlacement, 2}});
    Widget vbar = part(left).vbar;
    int s = reinterpret_cast<XmManagerWidget>(left)->manager.shadow_thickness;
    EXPECT_EQ(XtX(vbar), 0);
    EXPECT_EQ(XtX(part(left).view), XtWidth(vbar) + s);
    Widget right = make({{XmNwidth, 300}, {XmNheight, 200}});
    EXPECT_EQ(XtX(part(right).vbar), 300 - XtWidth(part(right).vbar));
    EXPECT_EQ(XtX(part(right).view), s);
}

TEST_F(HTMLWidgetTest, ForceReparseAndDocumentOutputs)
{
    std::string doc = "<title>Build</title><p>x";
    Widget w = make({{XmNwidth, 300}, {XmNheight, 200}, {WbNtext, text(doc.c_str())}});
    char *title = nullptr;
    // Starts as True so that the False expected below can only come from the widget; force is set
    // up the same way.
    Boolean index = True;
    XtVaGetValues(w, WbNtitleText, &title, WbNisIndex, &index, nullptr);
    EXPECT_STREQ(title, "Build");
    EXPECT_FALSE(index);
    // The widget keeps its own copy: a change of the caller's bytes shows only after a reparse.
    doc.replace(0, 0, "<isindex>");
    EXPECT_NE(part(w).raw_text, doc.c_str());
    const char *own = part(w).raw_text;
    // The flag works as a one-time request: it reads back False, and raw_text keeps its address.
    // The edited document is handed over only by setting WbNtext below.
    XtVaSetValues(w, WbNforceReparse, True, nullptr);
    Boolean force = True;
    XtVaGetValues(w, WbNforceReparse, &force, WbNisIndex, &index, nullptr);
    EXPECT_FALSE(force);
    EXPECT_EQ(part(w).raw_text, own);
    XtVaSetValues(w, WbNtext, text(doc.c_str()), nullptr);
    XtVaGetValues(w, WbNtitleText, &title, WbNisIndex, &index, nullptr);
    EXPECT_STREQ(title, "Build");
    EXPECT_TRUE(index);
    // A document without a title must give a null title, not the one left from the document
    // before.
    XtVaSetValues(w, WbNtext, text("plain"), nullptr);
    XtVaGetValues(w, WbNtitleText, &title, nullptr);
    EXPECT_EQ(title, nullptr);
}

// Global because an Xt callback is a plain function; the test using it must clear it first.
std::vector<std::pair<std::string, std::string>> links;

void record_link(Widget, XtPointer, XtPointer call)
{
    auto *info = static_cast<LinkInfo *>(call);
    // A std::string cannot be made from a null pointer, and the marker keeps a missing attribute
    // apart from an empty one.
    links.emplace_back(info->href ? info->href : "(null)", info->role ? info->role : "(null)");
}

// The callbacks are given at creation and checked with no event processed in between, so the
// document is parsed and its links reported inside XtCreateWidget. The closing base tag is
// reported too, with neither href nor role.
TEST_F(HTMLWidgetTest, LinkCallbackHearsBaseTags)
{
    links.clear();
    XtCallbackRec callbacks[] = {{record_link, nullptr}, {nullptr, nullptr}};
    make({{WbNlinkCallback, reinterpret_cast<XtArgVal>(callbacks)},
          {WbNtext, text("<base href=a role=r>x<base href=\"b c\"></base>")}});
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], std::make_pair(std::string("a"), std::string("r")));
    EXPECT_EQ(links[1], std::make_pair(std::string("b c"), std::string("(null)")));
    EXPECT_EQ(links[2], std::make_pair(std::string("(null)"), std::string("(null)")));
}

TEST_F(HTMLWidgetTest, NonAsciiBuildOutputWithDefaultCharset)
{
    Widget w = make({{XmNwidth, 300}, {XmNheight, 200},
                     {WbNtext, text("<pre>\xe2\x80\x98x\xe2\x80\x99 \xc3\xa9\n</pre>")}});
    const ElementRec *e = part(w).layout.elements;
    ASSERT_NE(e, nullptr);
    // With the default charset no wide font is chosen, and the width is that of the single bytes:
    // each UTF-8 quote counts as three characters.
    EXPECT_EQ(e->wc_font, nullptr);
    EXPECT_EQ(e->width, XTextWidth(e->font, e->edata, static_cast<int>(std::strlen(e->edata))));
}

TEST_F(HTMLWidgetTest, CharsetRulesFollowCharsetInfo)
{
    Widget wide = make({});
    Widget latin = make({{WbNcharsetInfo, 1}});
    const char text[] = " \xb0\xa1";
    // Byte 0 is a blank and bytes 1 and 2 form one two-byte character. A start at 2 falls inside
    // it and moves back to 1; an end at 1 moves on to 2, so the character is taken whole.
    int start = 2, end = 1;
    chkWCbounds1(wide, text, 3, &start);
    chkWCbounds2(wide, text, 3, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    // With charsetInfo 1 each byte stands alone, so position 2 stays where it is.
    chkWCbounds1(latin, text, 3, &end);
    EXPECT_EQ(end, 2);
    char *ct = convWCtoCT(wide, strdup("abc\xb0\xa1"));
    // The escape sequence goes in just before the first two-byte character; the plain letters
    // ahead of it are unchanged.
    EXPECT_STREQ(ct, "abc\033$)B\xb0\xa1");
    std::free(ct);
}

int formats = 0;
void count_format(Widget, XtPointer, XtPointer call)
{
    EXPECT_EQ(call, nullptr);
    ++formats;
}

// The callback must stay silent for the first layout and for a change of height alone; going from
// 300 to 250 wide calls it once.
TEST_F(HTMLWidgetTest, ResizeReformatsOnlyForANewWidth)
{
    formats = 0;
    XtCallbackRec callbacks[] = {{count_format, nullptr}, {nullptr, nullptr}};
    std::string doc;
    for (int i = 0; i < 50; ++i)
        doc += "line " + std::to_string(i) + "<br>";
    Widget w = make({{XmNwidth, 300}, {XmNheight, 200}, {WbNresizeformatCallback, reinterpret_cast<XtArgVal>(callbacks)},
                     {WbNtext, text(doc.c_str())}});
    const int s = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    XtResizeWidget(w, 300, 150, 0);
    EXPECT_EQ(formats, 0);
    EXPECT_EQ(part(w).view_height, 150 - 2 * s);
    XtResizeWidget(w, 250, 150, 0);
    EXPECT_EQ(formats, 1);
    EXPECT_EQ(part(w).view_width, 250 - XtWidth(part(w).vbar) - 2 * s);
}

TEST_F(HTMLWidgetTest, ScrollingRecordsTheOffsetAndClampsToTheDocument)
{
    std::string doc;
    for (int i = 0; i < 50; ++i)
        doc += "line " + std::to_string(i) + "<br>";
    Widget w = make({{XmNwidth, 300}, {XmNheight, 200}, {WbNtext, text(doc.c_str())}});
    HTMLPart &h = part(w);
    const int largest = h.doc_height - h.view_height;
    ASSERT_GT(largest, 0);
    // The last argument, True, makes the bar call its callbacks at once, so scroll_y is up to date
    // on return. The increments 18 and view height less 18 follow the page rule tested above.
    XmScrollBarSetValues(h.vbar, 40, h.view_height, 18, h.view_height - 18, True);
    EXPECT_EQ(h.scroll_y, 40);
    EXPECT_TRUE(h.scrolled_from_end);
    XmScrollBarSetValues(h.vbar, largest, h.view_height, 18, h.view_height - 18, True);
    EXPECT_EQ(h.scroll_y, largest);
    // The flag is set while the view is above the bottom and cleared on reaching the largest
    // offset, document height less view height.
    EXPECT_FALSE(h.scrolled_from_end);
    XtVaSetValues(w, WbNtext, text("short"), nullptr);  // a new document starts at the top
    EXPECT_EQ(h.scroll_y, 0);
}

TEST_F(HTMLWidgetTest, ClassCarriesTheSevenActionsAndTheViewTranslations)
{
    // The widget comes first because XtGetActionList gives an empty table until the class has been
    // initialized.
    Widget w = make({{WbNtext, text("x")}});
    XtActionList list = nullptr;
    Cardinal count = 0;
    XtGetActionList(htmlWidgetClass, &list, &count);
    std::vector<std::string> names;
    for (Cardinal k = 0; k < count; ++k)
        names.emplace_back(list[k].string);
    XtFree(reinterpret_cast<char *>(list));
    // Byte order puts upper case first, hence HTMLInput ahead of the lower-case names.
    std::sort(names.begin(), names.end());  // the toolkit keeps the table sorted
    EXPECT_EQ(names, (std::vector<std::string>{"HTMLInput", "copy-selection", "extend-adjust", "extend-end",
                                               "extend-start", "select-start", "track-motion"}));
    EXPECT_NE(w->core.tm.translations, nullptr);
    EXPECT_NE(part(w).view->core.tm.translations, nullptr);
}

}  // namespace
