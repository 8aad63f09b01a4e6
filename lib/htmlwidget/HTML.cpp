// The HTML widget class: resources, children, geometry and scrolling.
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/DrawP.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "HTMLP.h"
#include "HTMLcharset.h"
#include "HTMLview.h"

namespace {

// The cast is unchecked: w must be the HTML widget itself, not its view, a scroll bar or an
// embedded widget.
HTMLPart &part(Widget w) { return reinterpret_cast<HTMLWidget>(w)->html; }

// One row per font role: row k names the resources stored in fonts[k] and wc_fonts[k], so the rows
// must stand in the order of the HTML_FONT_ indices.
struct FontResource {
    const char *name, *cls, *wide_name, *wide_cls, *default_name;
};

const FontResource font_resources[HTML_FONT_COUNT] = {
    {"font", "Font", "WCfont", "WCFont", "-adobe-times-medium-r-normal-*-14-*-*-*-*-*-*-*"},
    {"italicFont", "ItalicFont", "italicWCFont", "ItalicWCFont", "-adobe-times-medium-i-normal-*-14-*-*-*-*-*-*-*"},
    {"boldFont", "BoldFont", "boldWCFont", "BoldWCFont", "-adobe-times-bold-r-normal-*-14-*-*-*-*-*-*-*"},
    {"fixedFont", "FixedFont", "fixedWCFont", "FixedWCFont", "-adobe-courier-medium-r-normal-*-14-*-*-*-*-*-*-*"},
    {"fixedboldFont", "FixedboldFont", "fixedboldWCFont", "FixedboldWCFont",
     "-adobe-courier-bold-r-normal-*-14-*-*-*-*-*-*-*"},
    {"fixeditalicFont", "FixeditalicFont", "fixeditalicWCFont", "FixeditalicWCFont",
     "-adobe-courier-medium-o-normal-*-14-*-*-*-*-*-*-*"},
    {"header1Font", "Header1Font", "header1WCFont", "Header1WCFont", "-adobe-times-bold-r-normal-*-24-*-*-*-*-*-*-*"},
    {"header2Font", "Header2Font", "header2WCFont", "Header2WCFont", "-adobe-times-bold-r-normal-*-18-*-*-*-*-*-*-*"},
    {"header3Font", "Header3Font", "header3WCFont", "Header3WCFont", "-adobe-times-bold-r-normal-*-17-*-*-*-*-*-*-*"},
    {"header4Font", "Header4Font", "header4WCFont", "Header4WCFont", "-adobe-times-bold-r-normal-*-14-*-*-*-*-*-*-*"},
    {"header5Font", "Header5Font", "header5WCFont", "Header5WCFont", "-adobe-times-bold-r-normal-*-12-*-*-*-*-*-*-*"},
    {"header6Font", "Header6Font", "header6WCFont", "Header6WCFont", "-adobe-times-bold-r-normal-*-10-*-*-*-*-*-*-*"},
    {"addressFont", "AddressFont", "addressWCFont", "AddressWCFont", "-adobe-times-medium-i-normal-*-14-*-*-*-*-*-*-*"},
    {"plainFont", "PlainFont", "plainWCFont", "PlainWCFont", "-adobe-courier-medium-r-normal-*-14-*-*-*-*-*-*-*"},
    {"plainboldFont", "PlainboldFont", "plainboldWCFont", "PlainboldWCFont",
     "-adobe-courier-bold-r-normal-*-14-*-*-*-*-*-*-*"},
    {"plainitalicFont", "PlainitalicFont", "plainitalicWCFont", "PlainitalicWCFont",
     "-adobe-courier-medium-o-normal-*-14-*-*-*-*-*-*-*"},
    {"listingFont", "ListingFont", "listingWCFont", "ListingWCFont", "-adobe-courier-medium-r-normal-*-12-*-*-*-*-*-*-*"},
};

#define OFFSET(field) static_cast<Cardinal>(XtOffsetOf(HTMLRec, html.field))
XtResource res(const char *name, const char *cls, const char *type, Cardinal size, Cardinal offset,
               const char *default_type, XtPointer default_addr)
{
    return {const_cast<String>(name), const_cast<String>(cls), const_cast<String>(type), size, offset,
            const_cast<String>(default_type), default_addr};
}
XtPointer str(const char *s) { return const_cast<char *>(s); }
// For defaults of type XtRImmediate, where Xt takes the value from the pointer itself and follows
// no address.
XtPointer imm(long v) { return reinterpret_cast<XtPointer>(v); }

// Must equal the number of add calls in make_resources: 35 single resources and two for each of
// the 17 font roles, 35 + 34 = 69. A smaller number would let add write past the array; a larger
// one would hand Xt empty entries.
constexpr size_t resource_count = 69;

std::array<XtResource, resource_count> make_resources()
{
    const Cardinal d = sizeof(Dimension), cb = sizeof(XtCallbackList), s = sizeof(char *), i = sizeof(int),
                   b = sizeof(Boolean), p = sizeof(Pixel), wd = sizeof(Widget), f = sizeof(XFontStruct *);
    std::array<XtResource, resource_count> r{};
    size_t n = 0;
    auto add = [&](XtResource x) { r[n++] = x; };
    // An immediate default is stored as it stands. Defaults of type XtRString, such as "blue2" or
    // "90" below, pass through an Xt converter to the resource's own type.
    add(res(WbNmarginWidth, "MarginWidth", XtRDimension, d, OFFSET(margin_width), XtRImmediate, imm(20)));
    add(res(WbNmarginHeight, "MarginHeight", XtRDimension, d, OFFSET(margin_height), XtRImmediate, imm(20)));
    add(res(WbNanchorCallback, XtCCallback, XtRCallback, cb, OFFSET(anchor_callback), XtRImmediate, nullptr));
    add(res(WbNresizeformatCallback, XtCCallback, XtRCallback, cb, OFFSET(format_callback), XtRImmediate, nullptr));
    add(res(WbNlinkCallback, XtCCallback, XtRCallback, cb, OFFSET(link_callback), XtRImmediate, nullptr));
    add(res(WbNsubmitFormCallback, XtCCallback, XtRCallback, cb, OFFSET(form_callback), XtRImmediate, nullptr));
    add(res(WbNtext, "Text", XtRString, s, OFFSET(raw_text), XtRString, nullptr));
    add(res(WbNheaderText, "HeaderText", XtRString, s, OFFSET(header_text), XtRString, nullptr));
    add(res(WbNfooterText, "FooterText", XtRString, s, OFFSET(footer_text), XtRString, nullptr));
    add(res(WbNtitleText, "TitleText", XtRString, s, OFFSET(title_text), XtRString, nullptr));
    add(res(WbNanchorUnderlines, "AnchorUnderlines", XtRInt, i, OFFSET(num_anchor_underlines), XtRString, str("0")));
    add(res(WbNvisitedAnchorUnderlines, "VisitedAnchorUnderlines", XtRInt, i, OFFSET(num_visitedAnchor_underlines),
            XtRString, str("0")));
    add(res(WbNdashedAnchorUnderlines, "DashedAnchorUnderlines", XtRBoolean, b, OFFSET(dashed_anchor_lines),
            XtRString, str("False")));
    add(res(WbNdashedVisitedAnchorUnderlines, "DashedVisitedAnchorUnderlines", XtRBoolean, b,
            OFFSET(dashed_visitedAnchor_lines), XtRString, str("False")));
    add(res(WbNanchorColor, XtCForeground, XtRPixel, p, OFFSET(anchor_fg), XtRString, str("blue2")));
    add(res(WbNvisitedAnchorColor, XtCForeground, XtRPixel, p, OFFSET(visitedAnchor_fg), XtRString, str("purple4")));
    add(res(WbNactiveAnchorFG, XtCForeground, XtRPixel, p, OFFSET(activeAnchor_fg), XtRString, str("Red")));
    add(res(WbNactiveAnchorBG, XtCForeground, XtRPixel, p, OFFSET(activeAnchor_bg), XtRString, str("White")));
    add(res(WbNpercentVerticalSpace, "PercentVerticalSpace", XtRInt, i, OFFSET(percent_vert_space), XtRString,
            str("90")));
    add(res(WbNimageBorders, "ImageBorders", XtRBoolean, b, OFFSET(border_images), XtRString, str("False")));
    add(res(WbNfancySelections, "FancySelections", XtRBoolean, b, OFFSET(fancy_selections), XtRString, str("False")));
    add(res(WbNisIndex, "IsIndex", XtRBoolean, b, OFFSET(is_index), XtRString, str("False")));
    // An application may supply its own view and scroll bars through these three resources;
    // make_children creates only those still null.
    add(res(WbNview, "View", XtRWidget, wd, OFFSET(view), XtRImmediate, nullptr));
    add(res(WbNverticalScrollBar, "VerticalScrollBar", XtRWidget, wd, OFFSET(vbar), XtRImmediate, nullptr));
    add(res(WbNhorizontalScrollBar, "HorizontalScrollBar", XtRWidget, wd, OFFSET(hbar), XtRImmediate, nullptr));
    add(res(WbNhorizontalScrollOnTop, "HorizontalScrollOnTop", XtRBoolean, b, OFFSET(hbar_top), XtRString,
            str("False")));
    const Cardinal fonts = OFFSET(fonts), wide = OFFSET(wc_fonts);
    // Role k lies k pointers into the array, so its offset is that of the array plus k times the
    // size of one pointer. The wide fonts below are placed in the same way but default to null.
    for (int k = 0; k < HTML_FONT_COUNT; ++k)
        add(res(font_resources[k].name, font_resources[k].cls, XtRFontStruct, f, fonts + k * f, XtRString,
                str(font_resources[k].default_name)));
    for (int k = 0; k < HTML_FONT_COUNT; ++k)
        add(res(font_resources[k].wide_name, font_resources[k].wide_cls, XtRFontStruct, f, wide + k * f,
                XtRImmediate, nullptr));
    add(res(XmNfontList, XmCFontList, XmRFontList, sizeof(XmFontList), OFFSET(font_list), XtRImmediate, nullptr));
    add(res(WbNcharsetInfo, "CharsetInfo", XtRInt, i, OFFSET(charset_info), XtRString, str("130")));
    add(res(WbNbidirInfo, "BidirInfo", XtRInt, i, OFFSET(bidir_info), XtRString, str("1")));
    add(res(WbNforceReparse, "ForceReparse", XtRBoolean, b, OFFSET(force_reparse), XtRString, str("False")));
    add(res(WbNpreviouslyVisitedTestFunction, "PreviouslyVisitedTestFunction", XtRPointer, sizeof(XtPointer),
            OFFSET(previously_visited_test), XtRImmediate, nullptr));
    add(res(WbNpointerMotionCallback, "PointerMotionCallback", XtRPointer, sizeof(XtPointer),
            OFFSET(pointer_motion_callback), XtRImmediate, nullptr));
    add(res(WbNscrollBarPlacement, "ScrollBarPlacement", XmRScrollBarPlacement, sizeof(unsigned char),
            OFFSET(scrollbar_placement), XtRImmediate, imm(0)));
    add(res(WbNwrapPreformatText, "WrapPreformatText", XtRBoolean, b, OFFSET(wrap_pre), XtRString, str("True")));
    add(res(WbNverticalScrollbarAlways, "VerticalScrollbarAlways", XtRBoolean, b, OFFSET(vbar_always), XtRString,
            str("True")));
    return r;
}
#undef OFFSET

// Not const, because Xt compiles a class's resource list in place when the class is first
// initialized.
std::array<XtResource, resource_count> resources = make_resources();

// Gives the widget a copy that it owns and later releases with XtFree; a null text stays null.
char *copy(const char *s) { return s != nullptr ? XtNewString(s) : nullptr; }

// The layout context calls this with its closure, which fill_context sets to the widget. Without a
// test function from the application a link counts as not visited.
int visited(void *closure, const char *href)
{
    Widget w = static_cast<Widget>(closure);
    auto test = reinterpret_cast<VisitTestProc>(part(w).previously_visited_test);
    return test != nullptr ? test(w, const_cast<char *>(href)) : 0;
}

// Starts from the widget's own background and replaces it with the view's once there is a view, as
// the text is drawn there and an application's view may have another colour.
Pixel view_background(Widget w)
{
    Pixel bg = w->core.background_pixel;
    if (part(w).view != nullptr)
        XtVaGetValues(part(w).view, XmNbackground, &bg, nullptr);
    return bg;
}

// Hands resources, fonts and colours to the layout context. A font that failed to load is
// replaced by the ordinary font (and that one by the server's "fixed").
void fill_context(Widget w)
{
    HTMLPart &h = part(w);
    HTMLLayoutContext &c = h.layout;
    // The ordinary font has to be settled before the loop, which copies it into the other empty
    // roles. Wide fonts get no such substitute and may stay null in the context.
    if (h.fonts[HTML_FONT_NORMAL] == nullptr)
        h.fonts[HTML_FONT_NORMAL] = XLoadQueryFont(XtDisplay(w), "fixed");
    for (XFontStruct *&f : h.fonts)
        if (f == nullptr)
            f = h.fonts[HTML_FONT_NORMAL];
    // The context is given the heads of the parsed lists. parse_texts replaces those lists, so the
    // context is filled again after a parse and before each layout.
    c.header = h.html_header_objects;
    c.body = h.html_objects;
    c.footer = h.html_footer_objects;
    std::copy(std::begin(h.fonts), std::end(h.fonts), c.fonts);
    std::copy(std::begin(h.wc_fonts), std::end(h.wc_fonts), c.wc_fonts);
    c.margin_width = h.margin_width;
    c.margin_height = h.margin_height;
    c.percent_vertical_space = h.percent_vert_space;
    c.wrap_preformatted = h.wrap_pre;
    c.charset = h.charset_info;
    c.foreground = reinterpret_cast<XmManagerWidget>(w)->manager.foreground;
    c.background = view_background(w);
    c.anchor_fg = h.anchor_fg;
    c.visited_anchor_fg = h.visitedAnchor_fg;
    c.anchor_underlines = h.num_anchor_underlines;
    c.visited_anchor_underlines = h.num_visitedAnchor_underlines;
    c.dashed_anchor_lines = h.dashed_anchor_lines;
    c.dashed_visited_anchor_lines = h.dashed_visitedAnchor_lines;
    c.visited = visited;
    // These functions capture nothing, so they can be stored as plain function pointers; the
    // widget comes back to them through the closure.
    c.resolve_image = [](void *closure, const char *src, XFontStruct *font) {
        return part(static_cast<Widget>(closure)).resolveImage(static_cast<Widget>(closure), src, font, 0);
    };
    c.make_widget = [](void *closure, const char *tag, int x, int y, int number, FormInfo *form) {
        return MakeWidget(static_cast<Widget>(closure), tag, x, y, number, form);
    };
    c.widget_ascent = [](void *closure, WidgetInfo *info) { return WidgetAscent(static_cast<Widget>(closure), info); };
    c.add_form = [](void *closure, FormInfo *form) { AddNewForm(static_cast<Widget>(closure), form); };
    c.closure = w;
}

// Lays the document out in width pixels; returns its height.
int format(Widget w, int &width)
{
    HTMLPart &h = part(w);
    HTMLLayoutContext &c = h.layout;
    fill_context(w);
    // The old elements go: so do the ranges and links that point at them.
    ClearRange(h.current);
    ClearRange(h.pending);
    h.active_anchor = h.tracked_link = nullptr;
    FreeForms(w);
    // The width is passed by address, and configure_scrollbars works out the document's width from
    // what the variable holds afterwards.
    int height = FormatAll(&c, &width);
    // The context's pointer is taken over without a copy, so the title changes with each layout.
    // destroy frees the three source texts but not this one.
    h.title_text = c.title;
    h.is_index = static_cast<Boolean>(c.is_index);
    // Going back to False makes the next request for True differ from the stored value, which is
    // how set_values notices it.
    h.force_reparse = False;
    return height;
}

void set_bar(Widget bar, int document, int view, int &scroll)
{
    // Motif needs a slider of at least 1 and a maximum above the minimum. A document of 1000 in a
    // view of 300 gives slider 300, largest offset 700 and maximum 1000. A document of 200 gives
    // largest 0 and maximum 300, a slider that fills the bar. An empty document gives slider 1 and
    // maximum 1.
    int slider = document == 0 || view == 0 ? 1 : view;
    int largest = std::max(document - view, 0);
    // The offset is changed in the caller's field, so a document that has become shorter pulls the
    // view back to its new end.
    scroll = std::clamp(scroll, 0, largest);
    // A page step leaves one line step of 18 pixels in sight: a view of 300 moves by 282. Views
    // below 19 would get a step of 0 or less and use 1.
    XtVaSetValues(bar, XmNminimum, 0, XmNmaximum, std::max(largest + slider, 1), XmNvalue, scroll,
                  XmNsliderSize, slider, XmNincrement, 18, XmNpageIncrement, view < 19 ? 1 : view - 18, nullptr);
}

// Places the view and sets both bars' values.
void set_view_geometry(Widget w)
{
    HTMLPart &h = part(w);
    const int s = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    // A bar shifts the view only when it stands on the left or on top; on the other sides it takes
    // room without moving the origin.
    const int v = h.use_vbar && !h.vbar_right ? XtWidth(h.vbar) : 0;
    const int top = h.use_hbar && h.hbar_top ? XtHeight(h.hbar) : 0;
    // X refuses windows without width or height, so the view keeps at least one pixel each way
    // even when its computed size is 0.
    XtConfigureWidget(h.view, static_cast<Position>(s + v), static_cast<Position>(s + top),
                      std::max<Dimension>(h.view_width, 1), std::max<Dimension>(h.view_height, 1), 0);
    if (h.use_vbar) {
        // The bar runs along the view and both shadow edges. Only its length changes; its
        // thickness is its own.
        XtResizeWidget(h.vbar, XtWidth(h.vbar), static_cast<Dimension>(h.view_height + 2 * s), 0);
        set_bar(h.vbar, h.doc_height, h.view_height, h.scroll_y);
    }
    if (h.use_hbar) {
        XtResizeWidget(h.hbar, static_cast<Dimension>(h.view_width + 2 * s), XtHeight(h.hbar), 0);
        set_bar(h.hbar, h.doc_width, h.view_width, h.scroll_x);
    }
    // This comes last because set_bar may just have clamped the offsets, and the embedded widgets
    // have to follow the final values.
    MoveWidgets(w);
}

void show(Widget bar, bool managed)
{
    if (managed != static_cast<bool>(XtIsManaged(bar)))
        managed ? XtManageChild(bar) : XtUnmanageChild(bar);
}

// Lays the document out for the widget's size and places bars and view.
void configure_scrollbars(Widget w)
{
    HTMLPart &h = part(w);
    const int s = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    const int m = h.margin_width;
    int v = h.vbar != nullptr ? XtWidth(h.vbar) : 0;
    const int hh = h.hbar != nullptr ? XtHeight(h.hbar) : 0;
    // A widget no wider than its bar would leave no room for text. With a bar of 15 and a shadow
    // of 2 it grows to 25, which leaves 25 - 15 - 4 = 6 pixels for the layout.
    if (v >= XtWidth(w))
        w->core.width = static_cast<Dimension>(v + 10);
    // The first layout assumes a vertical bar. It is repeated below at full width only if the
    // document fits without one, because the line breaks depend on the width.
    int width = XtWidth(w) - v - 2 * s;
    h.doc_height = format(w, width);
    // The height is compared as if the horizontal bar were present too, since its need is not
    // known yet. With a widget height of 300 and a bar of 15, a document of 290 already gets the
    // vertical bar.
    if (XtHeight(w) - hh < h.doc_height || h.vbar_always) {
        h.use_vbar = True;
        // The bar goes back to the top edge on each pass; a horizontal bar on top pushes it down
        // again further on.
        XtMoveWidget(h.vbar, static_cast<Position>(h.vbar_right ? XtWidth(w) - v : 0), 0);
        show(h.vbar, true);
        // The field is unsigned, so a negative difference has to become 0 here or it would wrap
        // round to a huge width.
        h.view_width = static_cast<unsigned short>(std::max(XtWidth(w) - v - 2 * s, 0));
    } else {
        h.use_vbar = False;
        show(h.vbar, false);
        h.scroll_y = 0;
        width = XtWidth(w) - 2 * s;
        h.doc_height = format(w, width);
        h.view_width = static_cast<unsigned short>(std::max(XtWidth(w) - 2 * s, 0));
        v = 0;
    }
    // With width 400 and margin 20, t is 360. Preformatted text of 300 fits: q is 360 - 4 = 356,
    // and the document takes the view's 400. Text of 500 does not fit: q is 500 and the document
    // 540 wide, which brings in the horizontal bar.
    const int t = width - 2 * m;
    const int q = t >= h.max_pre_width ? t - m * 20 / 100 : h.max_pre_width;
    h.doc_width = std::max(q + 2 * m, static_cast<int>(h.view_width));
    int space;
    if (h.view_width < h.doc_width) {
        h.use_hbar = True;
        if (h.hbar_top) {
            // The two bars must not overlap: the vertical one starts below a horizontal bar on
            // top, and the horizontal one starts to the right of a vertical bar on the left.
            if (h.use_vbar)
                XtMoveWidget(h.vbar, XtX(h.vbar), static_cast<Position>(hh));
            XtMoveWidget(h.hbar, static_cast<Position>(h.use_vbar && !h.vbar_right ? v : 0), 0);
        } else {
            XtMoveWidget(h.hbar, static_cast<Position>(h.use_vbar && !h.vbar_right ? v : 0),
                         static_cast<Position>(XtHeight(w) - hh));
        }
        show(h.hbar, true);
        space = XtHeight(w) - hh;
    } else {
        h.use_hbar = False;
        show(h.hbar, false);
        h.scroll_x = 0;
        space = XtHeight(w);
    }
    // The height is fixed only now because it depends on whether the horizontal bar takes room.
    // set_view_geometry then works from the final sizes of view and document.
    h.view_height = static_cast<unsigned short>(std::max(space - 2 * s, 0));
    set_view_geometry(w);
}

// Redraws the view; a corner of the widget's own window is exposed so the shadow is redrawn too.
void redraw_view(Widget w)
{
    Widget view = part(w).view;
    // A widget that is not realized has no window to clear. A width and height of 0 reach to the
    // window's edges, and True asks for Expose events, so view_expose does the drawing.
    if (XtIsRealized(view))
        XClearArea(XtDisplay(view), XtWindow(view), 0, 0, 0, 0, True);
    if (XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 1, 1, True);
}

void scroll(Widget w, int value, bool vertical)
{
    HTMLPart &h = part(w);
    int &offset = vertical ? h.scroll_y : h.scroll_x;
    const int old = offset;
    offset = value;
    // False only at the very end: a document of 1000 in a view of 300 ends at offset 700, and any
    // other offset sets the flag. Sideways the flag tells whether the view has left the start.
    if (vertical)
        h.scrolled_from_end = h.scroll_y != h.doc_height - h.view_height;
    else
        h.scrolled_sideways = h.scroll_x != 0;
    // The embedded widgets move before the early return, so they follow the offset even if nothing
    // has been drawn yet.
    MoveWidgets(w);
    // Without a graphics context nothing has been exposed so far, so there are no pixels to move;
    // the first Expose draws at the new offset.
    if (h.draw_gc == nullptr || value == old || !XtIsRealized(h.view))
        return;
    Display *dpy = XtDisplay(h.view);
    Window win = XtWindow(h.view);
    const int extent = vertical ? h.view_height : h.view_width;
    const int d = std::abs(value - old);
    // After a jump longer than the view, old and new contents share nothing, so the whole window
    // is exposed.
    if (d > extent) {
        XClearArea(dpy, win, 0, 0, 0, 0, True);
        return;
    }
    // Copy what stays visible; the uncovered strip is cleared and exposed for redrawing.
    const int from = value > old ? d : 0, to = value > old ? 0 : d, strip = value > old ? extent - d : 0;
    // From offset 100 to 130 in a view 300 high, d is 30: rows 30 to 299 are copied to the top and
    // the strip from 270 on is exposed. Going back, the copy starts at row 0, lands at row 30, and
    // the strip is at the top.
    if (vertical) {
        XCopyArea(dpy, win, win, h.draw_gc, 0, from, h.view_width, static_cast<unsigned>(extent - d), 0, to);
        XClearArea(dpy, win, 0, strip, h.view_width, static_cast<unsigned>(d), True);
    } else {
        XCopyArea(dpy, win, win, h.draw_gc, from, 0, static_cast<unsigned>(extent - d), h.view_height, to, 0);
        XClearArea(dpy, win, strip, 0, static_cast<unsigned>(d), h.view_height, True);
        // A sideways move exposes the left margin too, whichever side the uncovered strip is on.
        XClearArea(dpy, win, 0, 0, h.margin_width, h.view_height, True);
    }
}

// Serves both bars, for a finished move as well as during a drag. The client data is the HTML
// widget, and the bar that calls decides the direction.
void scroll_cb(Widget bar, XtPointer client, XtPointer call)
{
    Widget w = static_cast<Widget>(client);
    scroll(w, static_cast<XmScrollBarCallbackStruct *>(call)->value, bar == part(w).vbar);
}

// The contexts need the view's window, so they are made at the first exposure and not in
// initialize; the caller must know that the view is realized. Both are made together, so the test
// of draw_gc covers wc_gc too.
void make_gc(Widget w)
{
    HTMLPart &h = part(w);
    if (h.draw_gc != nullptr)
        return;
    XGCValues values;
    values.function = GXcopy;
    values.plane_mask = AllPlanes;
    values.foreground = reinterpret_cast<XmManagerWidget>(w)->manager.foreground;
    values.background = w->core.background_pixel;
    const unsigned long mask = GCFunction | GCPlaneMask | GCForeground | GCBackground;
    h.draw_gc = XCreateGC(XtDisplay(w), XtWindow(h.view), mask, &values);
    h.wc_gc = XCreateGC(XtDisplay(w), XtWindow(h.view), mask, &values);
}

// Expose and GraphicsExpose redraw the exposed rectangle.
void view_expose(Widget, XtPointer client, XEvent *event, Boolean *)
{
    Widget w = static_cast<Widget>(client);
    make_gc(w);
    // GraphicsExpose comes from XCopyArea in scroll when part of the source was covered or off the
    // screen. Those places could not be copied and are drawn afresh.
    if (event->type == Expose)
        HTMLRedrawRect(w, event->xexpose.x, event->xexpose.y, event->xexpose.width, event->xexpose.height);
    else if (event->type == GraphicsExpose)
        HTMLRedrawRect(w, event->xgraphicsexpose.x, event->xgraphicsexpose.y, event->xgraphicsexpose.width,
                       event->xgraphicsexpose.height);
}

// Used twice: make_children sets it on the view, and the class record has it as the widget's
// default. Button 1 runs a selection action and then a Motif gadget action, so one press serves
// both text and gadgets.
char view_translations[] =
    "<Btn1Down>: select-start() ManagerGadgetArm()\n"
    "<Btn1Motion>: extend-adjust() ManagerGadgetButtonMotion()\n"
    "<Btn1Up>: extend-end(PRIMARY, CUT_BUFFER0) ManagerGadgetActivate()\n"
    "<Btn2Down>: select-start()\n"
    "<Btn2Motion>: extend-adjust()\n"
    "<Btn2Up>: extend-end(PRIMARY, CUT_BUFFER0)\n"
    "<Btn3Down>: extend-start()\n"
    "<Btn3Motion>: extend-adjust()\n"
    "<Btn3Up>: extend-end(PRIMARY, CUT_BUFFER0)\n"
    "<Key>L6: copy-selection()\n"
    "<Motion>: track-motion()\n"
    "<Leave>: track-motion()\n"
    "<FocusOut>: track-motion()\n"
    "<Expose>: track-motion()";

// Parses the three texts; linkCallback hears each base tag of the body.
void parse_texts(Widget w)
{
    HTMLPart &h = part(w);
    h.html_objects = HTMLParse(h.html_objects, h.raw_text);
    for (mark_up *m = h.html_objects; m != nullptr; m = m->next) {
        if (m->type != M_BASE)
            continue;
        // Both strings are freed right after the callback, so an application must copy what it
        // wants to keep.
        LinkInfo info{ParseMarkTag(m->start, "base", "href"), ParseMarkTag(m->start, "base", "role")};
        // The callback runs in the middle of the parse: the new body list is in place, but header,
        // footer and layout are not renewed yet.
        XtCallCallbackList(w, h.link_callback, &info);
        std::free(info.href);
        std::free(info.role);
    }
    h.html_header_objects = HTMLParse(h.html_header_objects, h.header_text);
    h.html_footer_objects = HTMLParse(h.html_footer_objects, h.footer_text);
    // The width is measured with the context's fonts, so the context must be current first.
    // configure_scrollbars needs max_pre_width, so a parse has to come before it.
    fill_context(w);
    h.max_pre_width = static_cast<unsigned short>(DocumentWidth(&h.layout, h.html_objects));
}

// Xt has stored the caller's pointers in these fields. The widget needs copies because the caller
// may release its texts and destroy frees what the fields hold.
void copy_texts(HTMLPart &h)
{
    for (auto field : {&HTMLPart::raw_text, &HTMLPart::header_text, &HTMLPart::footer_text})
        h.*field = copy(h.*field);
}

// Keeps both counts from 0 to 3, so 5 becomes 3 and -1 becomes 0. set_values calls it before
// comparing, so asking for 7 where 3 is in force changes nothing.
void clamp_underlines(HTMLPart &h)
{
    h.num_anchor_underlines = std::clamp(h.num_anchor_underlines, 0, 3);
    h.num_visitedAnchor_underlines = std::clamp(h.num_visitedAnchor_underlines, 0, 3);
}

void make_children(Widget w)
{
    HTMLPart &h = part(w);
    if (h.view == nullptr) {
        // The size is a placeholder until set_view_geometry gives the view its real place.
        h.view = XtVaCreateWidget("View", xmDrawingAreaWidgetClass, w, XmNwidth, 10, XmNheight, 10, nullptr);
        XtManageChild(h.view);
    }
    // True also asks for events that no mask can select. GraphicsExpose is one of them, and
    // without it the gaps left by scrolling would stay blank.
    XtAddEventHandler(h.view, ExposureMask, True, view_expose, w);
    RegisterActions(XtWidgetToApplicationContext(w));
    // The table has no #override or #augment line, so it replaces the translations the view had.
    XtVaSetValues(h.view, XmNtranslations, XtParseTranslationTable(view_translations), nullptr);
    auto bar = [w](Widget &b, const char *name, unsigned char orientation) {
        // A new bar is left unmanaged; configure_scrollbars shows it when it is needed. An
        // application's own bar gets the same callbacks.
        if (b == nullptr)
            b = XtVaCreateWidget(name, xmScrollBarWidgetClass, w, XmNorientation, orientation, nullptr);
        XtAddCallback(b, XmNvalueChangedCallback, scroll_cb, w);
        XtAddCallback(b, XmNdragCallback, scroll_cb, w);
    };
    bar(h.vbar, "Vbar", XmVERTICAL);
    bar(h.hbar, "Hbar", XmHORIZONTAL);
}

// The order of the steps counts. Texts are copied before they are parsed, the children come before
// the parse because fill_context asks the view for its background, and configure_scrollbars comes
// last because it needs the lists, the bars and vbar_right.
void initialize(Widget, Widget w, ArgList, Cardinal *)
{
    HTMLPart &h = part(w);
    h.resolveImage = _HTMLImageResolve;
    auto *mw = reinterpret_cast<XmManagerWidget>(w);
    // X allows no window of size 0. A size left open becomes twice the margin, 40 with the default
    // margin of 20, or 10 if there is no margin.
    if (XtWidth(w) == 0)
        w->core.width = h.margin_width != 0 ? static_cast<Dimension>(2 * h.margin_width) : 10;
    if (XtHeight(w) == 0)
        w->core.height = h.margin_height != 0 ? static_cast<Dimension>(2 * h.margin_height) : 10;
    clamp_underlines(h);
    // Equal colours would make the text invisible, so both fall back to black on white. This comes
    // before the link colours, which are compared with the result.
    if (mw->manager.foreground == w->core.background_pixel) {
        mw->manager.foreground = BlackPixelOfScreen(XtScreen(w));
        w->core.background_pixel = WhitePixelOfScreen(XtScreen(w));
    }
    const Pixel fg = mw->manager.foreground, bg = w->core.background_pixel;
    for (Pixel *anchor : {&h.anchor_fg, &h.visitedAnchor_fg})
        if (*anchor == bg || *anchor == 0)
            *anchor = fg;
    // The active pair is replaced as a whole: if either colour is unusable, an active link is
    // shown with foreground and background exchanged.
    if (h.activeAnchor_fg == h.activeAnchor_bg || h.activeAnchor_bg == bg || h.activeAnchor_fg == 0 ||
        h.activeAnchor_bg == 0) {
        h.activeAnchor_fg = bg;
        h.activeAnchor_bg = fg;
    }
    h.layout = HTMLLayoutContext{};
    // HTMLParse is handed the list it replaces, so these must be null before the first parse.
    h.html_objects = h.html_header_objects = h.html_footer_objects = nullptr;
    // A title given at creation is dropped here; the resource reports what the layout finds in the
    // document.
    h.title_text = nullptr;
    h.passive_copy = True;
    h.current = h.pending = HTMLRange{};
    h.active_anchor = h.tracked_link = nullptr;
    h.press_x = h.press_y = 0;
    h.press_time = h.selection_time = 0;
    h.widget_list = nullptr;
    h.form_list = nullptr;
    h.wc_gc = nullptr;
    copy_texts(h);
    make_children(w);
    parse_texts(w);
    h.scroll_x = h.scroll_y = 0;
    // Only the left or right half of the placement counts here. Whether the horizontal bar is on
    // top comes from its own resource, hbar_top.
    h.vbar_right = h.scrollbar_placement == XmBOTTOM_RIGHT || h.scrollbar_placement == XmTOP_RIGHT;
    h.draw_gc = nullptr;
    h.scrolled_from_end = h.scrolled_sideways = False;
    configure_scrollbars(w);
}

void destroy(Widget w)
{
    HTMLPart &h = part(w);
    // The layout goes before the mark-up lists, whose heads its context still holds.
    HTMLLayoutFree(&h.layout);
    FreeForms(w);
    // Xt runs the children's destroy methods before the parent's, so what remains here is the
    // widget's own records about them.
    FreeWidgetRecords(h.widget_list, false);
    FreeObjList(h.html_objects);
    FreeObjList(h.html_header_objects);
    FreeObjList(h.html_footer_objects);
    XtFree(h.raw_text);
    XtFree(h.header_text);
    XtFree(h.footer_text);
    // Both are null if the widget was never exposed.
    for (GC gc : {h.draw_gc, h.wc_gc})
        if (gc != nullptr)
            XFreeGC(XtDisplay(w), gc);
}

void reformat(Widget w)
{
    configure_scrollbars(w);
    redraw_view(w);
}

void resize(Widget w)
{
    HTMLPart &h = part(w);
    const int s = reinterpret_cast<XmManagerWidget>(w)->manager.shadow_thickness;
    if (XtWidth(h.vbar) >= XtWidth(w))
        w->core.width = static_cast<Dimension>(XtWidth(h.vbar) + 10);
    const int v = h.use_vbar ? XtWidth(h.vbar) : 0;
    const int hh = h.use_hbar ? XtHeight(h.hbar) : 0;
    const int space = XtHeight(w) - hh - 2 * s;
    // Asks whether the vertical bar is still needed or still unneeded. If the answer changes, so
    // does the width of the text, and a new layout is due. A bar kept beside a document that fits
    // also fails this test and takes the long way.
    const bool same_need = h.use_vbar ? space < h.doc_height : space >= h.doc_height;
    // With an unchanged text width the line breaks stay, so a widget growing from 300 to 400 in
    // height over a document of 1000 only gets a taller view and new bar values.
    if (XtWidth(w) - v - 2 * s == h.view_width && same_need) {
        if (space == h.view_height)
            return;
        // A bar at the bottom has to follow the widget's lower edge; one on top stays where it is.
        if (h.use_hbar && !h.hbar_top)
            XtMoveWidget(h.hbar, XtX(h.hbar), static_cast<Position>(XtHeight(w) - hh));
        h.view_height = static_cast<unsigned short>(std::max(space, 0));
        set_view_geometry(w);
        redraw_view(w);
        return;
    }
    reformat(w);
    // The callback reports only resizes that led to a new layout, not the short ways out above.
    XtCallCallbackList(w, h.format_callback, nullptr);
}

void expose(Widget w, XEvent *event, Region region)
{
    HTMLPart &h = part(w);
    auto *mw = reinterpret_cast<XmManagerWidget>(w);
    const int s = mw->manager.shadow_thickness;
    // An exposure of the widget can come before the view has a window, and make_gc needs that
    // window.
    if (XtIsRealized(h.view))
        make_gc(w);
    // The frame surrounds the view, not the whole widget: it starts beside a left bar or below a
    // top bar and is larger than the view by one shadow on each side.
    XmeDrawShadows(XtDisplay(w), XtWindow(w), mw->manager.top_shadow_GC, mw->manager.bottom_shadow_GC,
                   static_cast<Position>(h.use_vbar && !h.vbar_right ? XtWidth(h.vbar) : 0),
                   static_cast<Position>(h.use_hbar && h.hbar_top ? XtHeight(h.hbar) : 0),
                   static_cast<Dimension>(h.view_width + 2 * s), static_cast<Dimension>(h.view_height + 2 * s),
                   static_cast<Dimension>(s), XmSHADOW_IN);
    // Gadgets have no windows of their own, so their parent has to draw them.
    XmeRedisplayGadgets(w, event, region);
}

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    HTMLPart &o = part(old);
    HTMLPart &h = part(w);
    clamp_underlines(h);
    // These three ask for a new layout whether or not the texts change.
    bool relayout = h.border_images != o.border_images || h.percent_vert_space != o.percent_vert_space ||
                    h.bidir_info != o.bidir_info;
    // Pointers are compared, not words. The fields hold the widget's own copies, so a text from
    // the caller counts as new even if it reads the same. force_reparse has the unchanged copies
    // parsed again.
    if (h.raw_text == o.raw_text && h.header_text == o.header_text && h.footer_text == o.footer_text &&
        h.force_reparse == o.force_reparse) {
        bool fonts_changed = h.font_list != o.font_list;
        for (int k = 0; k < HTML_FONT_COUNT; ++k)
            fonts_changed = fonts_changed || h.fonts[k] != o.fonts[k] || h.wc_fonts[k] != o.wc_fonts[k];
        // The width of preformatted text is measured again when a plain or listing font changes.
        // The context is refilled first, or the old fonts would be measured.
        if (h.fonts[HTML_FONT_PLAIN] != o.fonts[HTML_FONT_PLAIN] ||
            h.wc_fonts[HTML_FONT_PLAIN] != o.wc_fonts[HTML_FONT_PLAIN] ||
            h.fonts[HTML_FONT_LISTING] != o.fonts[HTML_FONT_LISTING] ||
            h.wc_fonts[HTML_FONT_LISTING] != o.wc_fonts[HTML_FONT_LISTING]) {
            fill_context(w);
            h.max_pre_width = static_cast<unsigned short>(DocumentWidth(&h.layout, h.html_objects));
        }
        relayout = relayout || fonts_changed || h.anchor_fg != o.anchor_fg ||
                   h.visitedAnchor_fg != o.visitedAnchor_fg || h.activeAnchor_fg != o.activeAnchor_fg ||
                   h.activeAnchor_bg != o.activeAnchor_bg || h.dashed_anchor_lines != o.dashed_anchor_lines ||
                   h.dashed_visitedAnchor_lines != o.dashed_visitedAnchor_lines ||
                   h.num_anchor_underlines != o.num_anchor_underlines ||
                   h.num_visitedAnchor_underlines != o.num_visitedAnchor_underlines;
    } else {
        // A changed pointer is the caller's new text: the widget's old copy goes, a new one comes.
        FreeColors(XtDisplay(w), DefaultColormapOfScreen(XtScreen(w)));
        FreeImages(old);
        // The embedded widgets are hidden while their records still exist. The list is then set to
        // null so that nothing walks the freed records.
        HideWidgets(w);
        HTMLFreeWidgetInfo(h.widget_list);
        h.widget_list = nullptr;
        FreeForms(w);
        // An unchanged text keeps its copy: with a new body alone, the header and footer pointers
        // are equal and are passed over.
        for (auto field : {&HTMLPart::raw_text, &HTMLPart::header_text, &HTMLPart::footer_text})
            if (h.*field != o.*field) {
                XtFree(o.*field);
                h.*field = copy(h.*field);
            }
        parse_texts(w);
        // A new document starts at its beginning, unlike a change of fonts or colours, which keeps
        // the position.
        h.scroll_x = h.scroll_y = 0;
        relayout = true;
    }
    if (relayout)
        reformat(w);
    // False tells Xt that no redraw is needed, since reformat has already asked for the exposures.
    return False;
}

// Children get the geometry they ask for. It is written into their records here, and after
// XtGeometryYes Xt itself adjusts the child's window.
XtGeometryResult geometry_manager(Widget child, XtWidgetGeometry *request, XtWidgetGeometry *reply)
{
    *reply = *request;
    if (request->request_mode & CWX)
        child->core.x = request->x;
    if (request->request_mode & CWY)
        child->core.y = request->y;
    if (request->request_mode & CWWidth)
        child->core.width = request->width;
    if (request->request_mode & CWHeight)
        child->core.height = request->height;
    if (request->request_mode & CWBorderWidth)
        child->core.border_width = request->border_width;
    return XtGeometryYes;
}

}  // namespace

// The entries go by position and must follow the order of the class parts. There is no
// change_managed method, so showing or hiding a bar starts no layout; configure_scrollbars does
// the placing. Exposures are not compressed, so each rectangle reaches expose separately.
HTMLClassRec htmlClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmManagerClassRec),  // superclass
        const_cast<String>("HTML"),                         // class_name
        sizeof(HTMLRec),                                     // widget_size
        nullptr,                                             // class_initialize
        nullptr,                                             // class_part_initialize
        False,                                               // class_inited
        initialize,
        nullptr,  // initialize_hook
        XtInheritRealize,
        HTMLActionTable.data(),
        HTMLActionCount,
        resources.data(),
        static_cast<Cardinal>(resources.size()),
        NULLQUARK,
        True,  // compress_motion
        XtExposeNoCompress,
        True,   // compress_enterleave
        False,  // visible_interest
        destroy,
        resize,
        expose,
        set_values,
        nullptr,  // set_values_hook
        XtInheritSetValuesAlmost,
        nullptr,  // get_values_hook
        nullptr,  // accept_focus
        XtVersion,
        nullptr,  // callback_private
        view_translations,  // tm_table
        XtInheritQueryGeometry,
        XtInheritDisplayAccelerator,
        nullptr,  // extension
    },
    {geometry_manager, nullptr, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {0},
};

WidgetClass htmlWidgetClass = reinterpret_cast<WidgetClass>(&htmlClassRec);

// Reads the table that also feeds the resource list, so the names cannot drift apart. The first
// row gives "font" or, for wide, "WCfont"; a role outside the table gives null.
extern "C" const char *HTMLFontResourceName(int role, int wide)
{
    if (role < 0 || role >= HTML_FONT_COUNT)
        return nullptr;
    return wide ? font_resources[role].wide_name : font_resources[role].name;
}

// The character set is read from the widget at each call, so a changed resource takes effect at
// once. The position is passed on by address; chkWCbounds2 does the same for the end of a range.
extern "C" void chkWCbounds1(Widget w, const char *text, int length, int *position)
{
    HTMLCharsetStartBound(part(w).charset_info, text, length, position);
}

extern "C" void chkWCbounds2(Widget w, const char *text, int length, int *position)
{
    HTMLCharsetEndBound(part(w).charset_info, text, length, position);
}

extern "C" char *convWCtoCT(Widget w, char *text) { return HTMLCharsetToCompoundText(part(w).charset_info, text); }

// For callers that have changed the scroll offsets themselves: the offsets are clamped, the bars
// set and the embedded widgets moved, without a new layout or a redraw.
void HTMLSetBars(Widget w) { set_view_geometry(w); }

// A null text leaves the present one alone, and an empty one removes it. Unlike set_values, this
// keeps the scroll offsets, which are only clamped to the new document, and asks for no redraw of
// the view.
void HTMLReplaceTexts(Widget w, const char *text, const char *header, const char *footer)
{
    HTMLPart &h = part(w);
    // Colours and images are given up only when the body is replaced; a new header or footer alone
    // keeps them.
    if (text != nullptr) {
        FreeColors(XtDisplay(w), DefaultColormapOfScreen(XtScreen(w)));
        FreeImages(w);
    }
    const std::pair<char *HTMLPart::*, const char *> texts[] = {
        {&HTMLPart::raw_text, text}, {&HTMLPart::header_text, header}, {&HTMLPart::footer_text, footer}};
    for (const auto &[field, value] : texts) {
        if (value == nullptr)
            continue;
        // The old copy is released before the new one is made, so the value passed in must not
        // point into it.
        XtFree(h.*field);
        h.*field = *value != '\0' ? copy(value) : nullptr;
    }
    // The parse sets max_pre_width and the lists that the layout in configure_scrollbars works
    // from, so it has to come first.
    parse_texts(w);
    configure_scrollbars(w);
}
