// Redisplay of the HTML widget's view: lines and elements by kind, and hit testing.
#include <Xm/XmP.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HTMLcharset.h"
#include "HTMLtext.h"
#include "HTMLview.h"

namespace {

// Paints the layout's elements into the view window and maps window points back to elements. A
// redraw finds the first affected line and walks on through PlaceLine, while RefreshElement
// dispatches on the element type; text then goes through TextRefresh, which splits it at the
// selection before the low-level drawing. Document coordinates become window coordinates by
// subtracting the scroll offsets. The routines share two graphics contexts, so colours, fonts and
// line attributes are set again before use rather than assumed.
struct Colours {
    Pixel fg, bg;
};

int scroll_y(const HTMLPart &h) { return h.use_vbar ? h.scroll_y : 0; }

int ascent(const XFontStruct *f) { return f != nullptr ? f->max_bounds.ascent : 0; }

int font_height(const XFontStruct *f) { return f->max_bounds.ascent + f->max_bounds.descent; }

int text_width(const HTMLPart &h, const ElementRec *e, int from, int length)
{
    if (length <= 0)
        return 0;
    // Measures with the same run rules as draw_mixed, so backgrounds, underlines and hit testing
    // line up with the glyphs.
    return HTMLCharsetTextWidth(h.charset_info, e->font, e->wc_font, e->edata + from, length);
}

// Low runs with the draw GC; high runs with the wide font (two bytes a character) or, for
// code 8, one byte a character (reversed unless bidirInfo is 1).
void draw_mixed(Widget w, const ElementRec *e, int x, int y, const char *text, int length)
{
    HTMLPart &h = html_part(w);
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(h.view);
    const int code = h.charset_info;
    int i = 0;
    while (i < length) {
        const bool high = static_cast<unsigned char>(text[i]) >= 160;
        int j = i;
        while (j < length && (static_cast<unsigned char>(text[j]) >= 160) == high)
            ++j;
        if (!high) {
            XDrawImageString(dpy, win, h.draw_gc, x, y, text + i, j - i);
            x += XTextWidth(e->font, text + i, j - i);
        } else if (code == HTML_CHARSET_HEBREW) {
            // The run is copied because the reversal must not touch the element's own text. Stored
            // bytes 1 2 3 appear as 3 2 1 on the screen, while the order of the runs themselves is
            // unchanged.
            std::string run(text + i, static_cast<size_t>(j - i));
            if (h.bidir_info != 1)
                std::reverse(run.begin(), run.end());
            XDrawImageString(dpy, win, h.draw_gc, x, y, run.data(), static_cast<int>(run.size()));
            x += XTextWidth(e->font, run.data(), static_cast<int>(run.size()));
        } else {
            const bool keep = e->wc_font->max_char_or_byte2 > 127;
            std::vector<XChar2b> chars;
            // Bytes are taken in pairs from the run's start, so the caller has to pass text that
            // begins on a character start.
            for (int k = i; k + 1 < j; k += 2) {
                auto b1 = static_cast<unsigned char>(text[k]), b2 = static_cast<unsigned char>(text[k + 1]);
                chars.push_back({static_cast<unsigned char>(keep ? b1 : b1 & 0x7f),
                                 static_cast<unsigned char>(keep ? b2 : b2 & 0x7f)});
            }
            const int n = static_cast<int>(chars.size());
            XDrawImageString16(dpy, win, h.wc_gc, x, y, chars.data(), n);
            x += XTextWidth16(e->wc_font, chars.data(), n);
            // A first byte without its partner ends the drawing, just as HTMLCharsetTextWidth
            // stops measuring there.
            if ((j - i) % 2 != 0)
                return;
        }
        i = j;
    }
}

// Characters from..to of a text element in the given colours.
void draw_text(Widget w, const ElementRec *e, int from, int to, Colours c)
{
    HTMLPart &h = html_part(w);
    if (e->edata == nullptr || h.draw_gc == nullptr || !XtIsRealized(h.view))
        return;
    const int last = HTMLLastPosition(e);
    from = std::clamp(from, 0, last);
    // Both ends are inclusive byte positions: 2 to 4 gives a length of 3. Keeping to at or after
    // from makes the length at least 1.
    to = std::clamp(to, from, last);
    const int length = to - from + 1;
    if (e->edata[0] == '\0')
        return;
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(h.view);
    XSetFont(dpy, h.draw_gc, e->font->fid);
    if (e->wc_font != nullptr)
        XSetFont(dpy, h.wc_gc, e->wc_font->fid);
    const int left = e->x + text_width(h, e, 0, from) - h.scroll_x;
    const int top = e->y + e->y_offset - scroll_y(h);
    const int base = top + std::max(ascent(e->font), ascent(e->wc_font));
    const int part_width = text_width(h, e, from, length);
    const bool whole = from == 0 && to == last;
    // A whole element is filled to its laid-out width, which may differ from the measured one; a
    // part fills just its own characters so that neighbouring parts keep their colours.
    const int fill = whole && e->width > 0 ? e->width : part_width;
    XSetForeground(dpy, h.draw_gc, c.bg);
    XFillRectangle(dpy, win, h.draw_gc, left, top, static_cast<unsigned>(std::max(fill, 0)),
                   static_cast<unsigned>(std::max(e->line_height, 0)));
    for (GC gc : {h.draw_gc, h.wc_gc}) {
        XSetForeground(dpy, gc, c.fg);
        XSetBackground(dpy, gc, c.bg);
    }
    const char *text = e->edata + from;
    if (e->wc_font != nullptr && (h.charset_info >= 128 || h.charset_info == HTML_CHARSET_HEBREW))
        draw_mixed(w, e, left, base, text, length);
    else
        XDrawImageString(dpy, win, h.draw_gc, left, base, text, length);
    if (e->underline_number > 0) {
        XSetLineAttributes(dpy, h.draw_gc, 1, e->dashed_underline ? LineDoubleDash : LineSolid, CapButt,
                           JoinBevel);
        for (int k = 0; k < e->underline_number; ++k) {
            // Each further line sits two pixels higher: with base 100 and descent 4 the lines are
            // at 103, 101 and so on.
            const int y = base + e->font->descent - 1 - 2 * k;
            XDrawLine(dpy, win, h.draw_gc, left, y, left + part_width, y);
        }
    }
    if (e->strikeout) {
        const XFontStruct *b = h.fonts[HTML_FONT_NORMAL];
        // Half the normal font's height is taken off the text bottom, whatever the element's own
        // font: base 100, descent 4 and a normal height of 14 give 96.
        const int y = base + e->font->descent - (b->max_bounds.ascent + b->max_bounds.descent) / 2 - 1;
        XSetLineAttributes(dpy, h.draw_gc, 1, LineSolid, CapButt, JoinBevel);
        XDrawLine(dpy, win, h.draw_gc, left, y, left + part_width, y);
    }
}

}  // namespace

void BulletRefresh(Widget w, const ElementRec *e)
{
    HTMLPart &h = html_part(w);
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(h.view);
    const XCharStruct &mb = e->font->max_bounds;
    const int side = (mb.lbearing + mb.rbearing) / 2;
    // The mark is half as wide as extent, and starting a quarter of extent above the middle of the
    // text centres it vertically. With bearings 2 and 10, extent is 12, side 6 and the shift 3.
    const int extent = mb.lbearing + mb.rbearing;
    const int x = e->x - h.scroll_x - extent;
    const int y = e->y + e->y_offset + (e->font->ascent + std::max<int>(e->font->descent, mb.descent)) / 2 - extent / 4 -
                  scroll_y(h);
    XSetForeground(dpy, h.draw_gc, e->fg);
    XSetLineAttributes(dpy, h.draw_gc, 1, LineSolid, CapButt, JoinBevel);
    const auto s = static_cast<unsigned>(std::max(side, 0));
    if (e->indent_level < 2)
        XFillArc(dpy, win, h.draw_gc, x, y, s, s, 0, 360 * 64);
    else if (e->indent_level == 2)
        XDrawRectangle(dpy, win, h.draw_gc, x, y, s, s);
    else
        XDrawArc(dpy, win, h.draw_gc, x, y, s, s, 0, 360 * 64);
}

void LinefeedRefresh(Widget w, const ElementRec *e)
{
    HTMLPart &h = html_part(w);
    Display *dpy = XtDisplay(w);
    const int width = std::max(XtWidth(w) - e->x, 0);
    XSetForeground(dpy, h.draw_gc, e->selected ? e->fg : e->bg);
    XFillRectangle(dpy, XtWindow(h.view), h.draw_gc, e->x - h.scroll_x, e->y - scroll_y(h),
                   static_cast<unsigned>(width), static_cast<unsigned>(std::max(e->line_height, 0)));
}

namespace {

void draw_rule(Widget w, const ElementRec *e)
{
    HTMLPart &h = html_part(w);
    auto *mw = reinterpret_cast<XmManagerWidget>(w);
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(h.view);
    const int x = e->x - h.scroll_x, y = e->y - scroll_y(h);
    const int width = std::max(h.view_width - 2 * h.margin_width, 0);
    XSetForeground(dpy, h.draw_gc, e->bg);
    XFillRectangle(dpy, win, h.draw_gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(e->line_height));
    const int middle = y + e->line_height / 2;
    XDrawLine(dpy, win, mw->manager.bottom_shadow_GC, x, middle - 1, x + width, middle - 1);
    XDrawLine(dpy, win, mw->manager.top_shadow_GC, x, middle, x + width, middle);
}

}  // namespace

void ImageRefresh(Widget w, ElementRec *e)
{
    HTMLPart &h = html_part(w);
    ImageInfo *shared = e->pic_data->shared;
    // The image is made at the first drawing and kept in the shared record, so later refreshes
    // skip the conversion.
    if (shared->image == None)
        shared->image = shared->image_data != nullptr ? InfoToImage(w, shared) : NoImage(w);
    e->pic_data->width = shared->width;
    e->pic_data->height = shared->height;
    XCopyArea(XtDisplay(w), shared->image, XtWindow(h.view), h.draw_gc, 0, 0,
              static_cast<unsigned>(shared->width), static_cast<unsigned>(shared->height), e->x - h.scroll_x,
              e->y + e->y_offset - scroll_y(h));
}

namespace {

// The index of the last line whose top is at most y (document), or -1.
int line_at(const HTMLPart &h, int y, int line_height)
{
    const HTMLLayoutContext &c = h.layout;
    if (c.line_count <= 0 || c.lines == nullptr)
        return -1;
    int i = std::min(y / std::max(line_height, 1), c.line_count - 1);
    // The estimate from the line height can land too far down the document or on a line with no
    // elements, so it moves back first.
    while (i > 0 && (c.lines[i] == nullptr || c.lines[i]->y > y))
        --i;
    // Then forward while the next line still starts at or above y. With tops 0, 20, 50 and y 45, a
    // height of 10 estimates 4, which is cut to 2, moves back to 1 and stays there, as 50 is
    // greater than 45.
    while (i + 1 < c.line_count && c.lines[i + 1] != nullptr && c.lines[i + 1]->y <= y)
        ++i;
    return c.lines[i] != nullptr ? i : -1;
}

}  // namespace

Widget html_of_view(Widget view)
{
    Widget parent = view != nullptr ? XtParent(view) : nullptr;
    return parent != nullptr && XtIsSubclass(parent, htmlWidgetClass) ? parent : nullptr;
}

void TextRefresh(Widget w, ElementRec *e, int from, int to)
{
    const Colours normal{e->fg, e->bg}, reversed{e->bg, e->fg};
    if (!e->selected) {
        draw_text(w, e, from, to, normal);
        return;
    }
    // The selection is cut to the requested range, giving up to three pieces: before, selected and
    // after. For 0 to 9 with a selection of 3 to 5 they are 0 to 2, 3 to 5 and 6 to 9.
    const int s = std::max(e->start_pos, from), t = std::min(e->end_pos, to);
    if (s > from)
        draw_text(w, e, from, s - 1, normal);
    if (t >= s)
        draw_text(w, e, s, t, reversed);
    // When the selection ends before from, t + 1 lies in front of the range and from takes over.
    if (t < to)
        draw_text(w, e, std::max(t + 1, from), to, normal);
}

void RefreshElement(Widget w, ElementRec *e)
{
    HTMLPart &h = html_part(w);
    if (h.draw_gc == nullptr || !XtIsRealized(h.view))
        return;
    switch (e->type) {
    case E_TEXT:
        TextRefresh(w, e, 0, HTMLLastPosition(e));
        break;
    case E_BULLET:
        BulletRefresh(w, e);
        break;
    case E_LINEFEED:
        LinefeedRefresh(w, e);
        break;
    case E_IMAGE:
        ImageRefresh(w, e);
        break;
    case E_WIDGET:
        WidgetRefresh(w, e);
        break;
    case E_HRULE:
        draw_rule(w, e);
        break;
    default:
        break;
    }
}

void DrawArmed(Widget w, ElementRec *e)
{
    HTMLPart &h = html_part(w);
    if (e->type == E_TEXT)
        draw_text(w, e, 0, HTMLLastPosition(e), {h.activeAnchor_fg, h.activeAnchor_bg});
    else if (e->type == E_IMAGE)
        RefreshElement(w, e);
}

void PlaceLine(Widget w, int line)
{
    const HTMLLayoutContext &c = html_part(w).layout;
    if (line < 0 || line >= c.line_count)
        return;
    // line_number counts from 1 while lines is indexed from 0; the element chain runs on past the
    // line, so the number is what ends the loop.
    for (ElementRec *e = c.lines[line]; e != nullptr && e->line_number == line + 1; e = e->next)
        RefreshElement(w, e);
}

void HTMLRedrawRect(Widget w, int x, int y, int width, int height)
{
    static_cast<void>(x);
    static_cast<void>(width);
    HTMLPart &h = html_part(w);
    if (h.draw_gc == nullptr)
        return;
    const int y0 = y + scroll_y(h);
    int i = line_at(h, y0, font_height(h.fonts[HTML_FONT_NORMAL]));
    if (i < 0)
        i = 0;
    const HTMLLayoutContext &c = h.layout;
    for (; i < c.line_count; ++i) {
        // Drawn before the test, so the first line below the rectangle is painted too; null
        // entries draw nothing and do not end the loop.
        PlaceLine(w, i);
        if (c.lines[i] != nullptr && c.lines[i]->y > y0 + height)
            break;
    }
    // The lines above painted the armed anchor in its normal colours, so it is drawn again on top;
    // current.end is included.
    if (h.active_anchor != nullptr)
        for (ElementRec *e = h.current.start; e != nullptr; e = e->next) {
            DrawArmed(w, e);
            if (e == h.current.end)
                break;
        }
}

void HTMLClearBelowText(Widget w)
{
    HTMLPart &h = html_part(w);
    if (!XtIsRealized(h.view))
        return;
    const HTMLLayoutContext &c = h.layout;
    int bottom = 0;
    for (ElementRec *e = c.elements; e != nullptr; e = e->next)
        bottom = std::max(bottom, e->y + e->line_height);
    const int top = bottom - scroll_y(h);
    // Zero width and height make X clear to the window's right and bottom edges; False asks for no
    // Expose events.
    if (top < h.view_height)
        XClearArea(XtDisplay(w), XtWindow(h.view), 0, std::max(top, 0), 0, 0, False);
}

ElementRec *LocateElement(Widget w, int x, int y, int *position)
{
    HTMLPart &h = html_part(w);
    const HTMLLayoutContext &c = h.layout;
    *position = 0;
    const int px = x + h.scroll_x, py = y + scroll_y(h);
    // The smaller line height gives the larger estimate; a null wide font does not count.
    int height = font_height(h.fonts[HTML_FONT_NORMAL]);
    if (h.wc_fonts[HTML_FONT_NORMAL] != nullptr)
        height = std::min(height, font_height(h.wc_fonts[HTML_FONT_NORMAL]));
    const int i = line_at(h, py, height);
    if (i < 0)
        return nullptr;
    ElementRec *first = c.lines[i];
    int bottom = 0;
    // A line reaches down to the row before the next line's top; the last line has no successor,
    // so its linefeeds give the bottom.
    if (i + 1 < c.line_count && c.lines[i + 1] != nullptr) {
        bottom = c.lines[i + 1]->y - 1;
    } else {
        for (ElementRec *e = first; e != nullptr; e = e->next)
            if (e->type == E_LINEFEED)
                bottom = std::max(bottom, e->y + e->line_height - 1);
    }
    if (py < first->y || py > bottom)
        return nullptr;
    for (ElementRec *e = first; e != nullptr && e->line_number == i + 1; e = e->next) {
        if (e->type == E_TEXT && px >= e->x && px <= e->x + e->width) {
            const int last = HTMLLastPosition(e);
            int pos = 0;
            // Advances while the text through pos still ends left of the pointer, so pos is the
            // character under it. With widths of 10 each, an offset of 25 gives 2.
            while (pos < last && text_width(h, e, 0, pos + 1) <= px - e->x)
                ++pos;
            // Stepping by bytes can stop on the second byte of a pair, which is moved back to the
            // first.
            HTMLCharsetStartBound(h.charset_info, e->edata, e->edata_len - 1, &pos);
            *position = pos;
            return e;
        }
        if (e->type == E_IMAGE && px >= e->x && px <= e->x + e->pic_data->width)
            return e;
        // A line end also takes the space below it up to the next line, left of that line's start.
        if (e->type == E_LINEFEED &&
            (px >= e->x || (py >= e->y + e->line_height && e->next != nullptr && e->next->x > px)))
            return e;
    }
    return nullptr;
}
