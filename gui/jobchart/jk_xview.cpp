/*
 * Shows a container in a Motif drawing area and passes the user's input back to it. Exposures and
 * redraw requests end in paint, which has the container draw everything on a pixmap through
 * Painter and then copies the wanted rectangle to the window. Until setBuilding(false), paint and
 * the resize and input callbacks do nothing. The scroll bar is a widget of its own: syncScrollBar
 * carries the model's values to it, and scrollCb carries the user's moves back. One graphics
 * context serves all drawing, so its clip and colours are set anew where they matter.
 */
#include "jk_xview.h"

#include <X11/IntrinsicP.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "jk_container.h"

namespace {
// Exceptions never cross the toolkit's C frames.
template <typename F> void guarded(F f)
{
    try {
        f();
    } catch (...) {
    }
}

// The nearest pixel, held to what X coordinates can hold.
int toPixel(float v)
{
    // X coordinates are signed 16-bit values. The cast below cuts towards zero, hence the half
    // added on either side of it: 2.5 gives 3 and -2.5 gives -3.
    v = std::clamp(v, -30000.0f, 30000.0f);
    return v >= 0 ? static_cast<int>(v + 0.5f) : -static_cast<int>(0.5f - v);
}
// The scale font in single-byte Latin-1 (the labels' characters), of the size nearest to
// preferred_pixels; "fixed" when the server has none. Allocates nothing of its own, so that no
// exception leaves a half-built view.
XFontStruct *loadScaleFont(Display *display)
{
    constexpr int preferred_pixels = 12;
    char pattern[128];
    std::snprintf(pattern, sizeof pattern, "%s-iso8859-1", JkXView::scaleFont);
    int count = 0;
    char **names = XListFonts(display, pattern, 2000, &count);
    int best = -1, bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        // The pixel size is the seventh field; 0 marks a scalable font.
        const char *field = names[i];
        // Stops just behind the seventh dash, and atoi then reads up to the next one. A name with
        // fewer dashes, such as an alias, ends at its terminator and gives 0, which is passed over
        // below.
        for (int dashes = 0; *field && dashes < 7; ++field)
            dashes += *field == '-';
        const int pixels = std::atoi(field);
        const int distance = std::abs(pixels - preferred_pixels);
        // On a tie the font listed first stays: 11 and 13 pixels are equally far from 12.
        if (pixels > 0 && (best < 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    // The name belongs to the list, so the font is loaded before the list is freed.
    XFontStruct *font = best < 0 ? nullptr : XLoadQueryFont(display, names[best]);
    if (names)
        XFreeFontNames(names);
    // May still be null; the view then measures every text as 0 wide and draws none.
    return font ? font : XLoadQueryFont(display, "fixed");
}
}  // namespace

// Draws on the view's pixmap, which paint must have created first. The graphics context is shared,
// so each call sets the colour and line attributes it relies on instead of trusting those left by
// the call before.
class JkXView::Painter : public JkPainter {
public:
    explicit Painter(JkXView &view) : v_(view) {}

    void line(JkPoint a, JkPoint b, const JkPalette *p) override
    {
        const int width = p ? p->width : 0;
        const bool dot = p && p->style == JkLineStyle::dot;
        XSetLineAttributes(v_.display(), v_.gc(), width, dot ? LineOnOffDash : LineSolid, CapButt, JoinMiter);
        if (dot) {
            static const char dashes[] = {3, 3};
            XSetDashes(v_.display(), v_.gc(), 0, dashes, 2);
        }
        XSetForeground(v_.display(), v_.gc(), colour(p));
        XDrawLine(v_.display(), v_.pixmap(), v_.gc(), toPixel(a.x), toPixel(a.y), toPixel(b.x), toPixel(b.y));
    }
    void fillRect(JkRect r, const JkPalette *p) override
    {
        XSetForeground(v_.display(), v_.gc(), colour(p));
        // X takes unsigned sizes, so a negative one would turn huge; an empty rectangle still
        // shows as one pixel.
        XFillRectangle(v_.display(), v_.pixmap(), v_.gc(), r.x, r.y, std::max(r.width, 1), std::max(r.height, 1));
    }
    void rect(JkRect r, const JkPalette *p) override
    {
        XSetLineAttributes(v_.display(), v_.gc(), 0, LineSolid, CapButt, JoinMiter);
        XSetForeground(v_.display(), v_.gc(), colour(p));
        // XDrawRectangle covers one pixel more than the size it is given. With the 1 taken off, a
        // width of 10 marks columns x to x + 9, inside the rectangle.
        XDrawRectangle(v_.display(), v_.pixmap(), v_.gc(), r.x, r.y, std::max(r.width - 1, 1),
                       std::max(r.height - 1, 1));
    }
    void text(const std::string &s, int x, int y, JkAlign align, const JkPalette *p) override
    {
        XFontStruct *f = v_.font();
        if (!f)
            return;
        const int w = v_.textWidth(s);
        if (align == JkAlign::centre)
            x -= w / 2;
        else if (align == JkAlign::right)
            x -= w;
        XSetForeground(v_.display(), v_.gc(), colour(p));
        // X wants the baseline. With ascent 10 and descent 2 it lies at y + 4, so the text spans y
        // - 6 to y + 6 and its middle is at y.
        XDrawString(v_.display(), v_.pixmap(), v_.gc(), x, y + (f->ascent - f->descent) / 2, s.data(),
                    static_cast<int>(s.size()));
    }
    void clip(const JkRect *r) override
    {
        if (!r) {
            XSetClipMask(v_.display(), v_.gc(), None);
            return;
        }
        // The limit reaches 4 pixels beyond R above and below, but is exact at the sides.
        XRectangle xr{static_cast<short>(r->x), static_cast<short>(r->y - 4), static_cast<unsigned short>(r->width),
                      static_cast<unsigned short>(r->height + 8)};
        XSetClipRectangles(v_.display(), v_.gc(), 0, 0, &xr, 1, Unsorted);
    }

private:
    unsigned long colour(const JkPalette *p) { return v_.pixel(p ? p->foreground : "black"); }
    JkXView &v_;
};

JkXView::JkXView(Widget parent) : parent_(parent), display_(XtDisplay(parent))
{
    // The attachments take effect when the parent is a form; the area then follows its size.
    // Without a resize policy, the scroll bar inside cannot make the area grow or shrink.
    area_ = XtVaCreateManagedWidget("jobChart", xmDrawingAreaWidgetClass, parent, XmNwidth, 500, XmNheight, 500,
                                    XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy, XmRESIZE_NONE,
                                    XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                    XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(area_, XmNexposeCallback, exposeCb, this);
    XtAddCallback(area_, XmNresizeCallback, resizeCb, this);
    XtAddCallback(area_, XmNinputCallback, inputCb, this);
    XtAddCallback(area_, XmNdestroyCallback, destroyCb, this);
    // The area may have no window yet, so the context is made for the root window. It fits the
    // pixmap too, which gets the screen's default depth.
    gc_ = XCreateGC(display_, RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
    font_ = loadScaleFont(display_);
    // Texts are drawn in the font they are measured with.
    if (font_)
        XSetFont(display_, gc_, font_->fid);
}

JkXView::~JkXView()
{
    // A view that goes while still building must not leave the caller's widget hidden.
    if (parentUnmanaged_)
        XtManageChild(parent_);
    if (area_) {
        // Xt may put off the destruction until the current event is done, and destroyCb would then
        // write to a view that no longer exists.
        XtRemoveCallback(area_, XmNdestroyCallback, destroyCb, this);
        XtDestroyWidget(area_);
    }
    // These belong to the display and not to the widget, so they are freed even when the area went
    // first. The display must still be open.
    if (pixmap_)
        XFreePixmap(display_, pixmap_);
    if (font_)
        XFreeFont(display_, font_);
    XFreeGC(display_, gc_);
    Colormap cmap = DefaultColormapOfScreen(DefaultScreenOfDisplay(display_));
    for (auto &c : colours_)
        XFreeColors(display_, cmap, &c.second, 1, 0);
}

int JkXView::width() const
{
    Dimension w = 0;
    if (area_)
        XtVaGetValues(area_, XmNwidth, &w, nullptr);
    return w;
}

int JkXView::height() const
{
    Dimension h = 0;
    if (area_)
        XtVaGetValues(area_, XmNheight, &h, nullptr);
    return h;
}

int JkXView::textWidth(const std::string &s) const
{
    return font_ ? XTextWidth(font_, s.data(), static_cast<int>(s.size())) : 0;
}

std::string JkXView::foregroundColour() const
{
    Pixel fg = BlackPixelOfScreen(XtScreen(parent_));
    XtVaGetValues(parent_, XmNforeground, &fg, nullptr);
    XColor c{};
    c.pixel = fg;
    XQueryColor(display_, DefaultColormapOfScreen(XtScreen(parent_)), &c);
    char name[32];
    // A colour specification Xlib can parse, so the result can serve as a palette's foreground and
    // go through pixel. Black gives "rgb:0000/0000/0000".
    std::snprintf(name, sizeof name, "rgb:%04x/%04x/%04x", c.red, c.green, c.blue);
    return name;
}

unsigned long JkXView::pixel(const std::string &colour)
{
    auto it = colours_.find(colour);
    if (it != colours_.end())
        return it->second;
    Colormap cmap = DefaultColormapOfScreen(DefaultScreenOfDisplay(display_));
    XColor shown, exact;
    // The black used on failure is not kept in the map: the name is tried again next time, and the
    // destructor frees only pixels that were really allocated.
    if (!XAllocNamedColor(display_, cmap, colour.c_str(), &shown, &exact))
        return BlackPixelOfScreen(DefaultScreenOfDisplay(display_));
    colours_.emplace(colour, shown.pixel);
    return shown.pixel;
}

void JkXView::paint(int x, int y, int w, int h)
{
    // An area that is not realized has no window to copy to. Nothing is lost by returning, as its
    // first exposure paints the chart.
    if (building_ || !container_ || !area_ || !XtIsRealized(area_))
        return;
    // X refuses a pixmap with a side of 0.
    const int vw = std::max(width(), 1), vh = std::max(height(), 1);
    if (!pixmap_ || vw != pixWidth_ || vh != pixHeight_) {
        if (pixmap_)
            XFreePixmap(display_, pixmap_);
        pixmap_ = XCreatePixmap(display_, XtWindow(area_), vw, vh, DefaultDepthOfScreen(XtScreen(area_)));
        pixWidth_ = vw;
        pixHeight_ = vh;
    }
    Pixel bg = 0;
    XtVaGetValues(area_, XmNbackground, &bg, nullptr);
    // A clip left in the context would also limit the background fill here and the copy at the
    // end.
    XSetClipMask(display_, gc_, None);
    XSetForeground(display_, gc_, bg);
    XFillRectangle(display_, pixmap_, gc_, 0, 0, vw, vh);
    Painter painter(*this);
    container_->draw(painter);
    XSetClipMask(display_, gc_, None);
    // The whole chart was drawn, so overlapping graphics come out right even when just one
    // rectangle is copied.
    XCopyArea(display_, pixmap_, XtWindow(area_), gc_, x, y, w, h, x, y);
}

void JkXView::redraw()
{
    paint(0, 0, width(), height());
}

void JkXView::redrawObject(const JkGraphic &graphic)
{
    if (&graphic == scrollBar_) {
        syncScrollBar();
        return;
    }
    // Only the present box is copied. A graphic that has moved needs a wider redraw to clear its
    // old place in the window.
    const JkRect r = graphic.bbox();
    paint(r.x, r.y, r.width, r.height);
}

void JkXView::objectAdded(JkGraphic &graphic)
{
    auto *bar = dynamic_cast<JkScrollBar *>(&graphic);
    // One widget serves one scroll bar; a further bar gets none until the first is removed.
    if (!bar || scrollWidget_)
        return;
    scrollBar_ = bar;
    scrollWidget_ = XtVaCreateManagedWidget(bar->name().empty() ? "scrollBar" : bar->name().c_str(),
                                            xmScrollBarWidgetClass, area_, XmNorientation, XmHORIZONTAL,
                                            XmNheight, 20, nullptr);
    XtAddCallback(scrollWidget_, XmNvalueChangedCallback, scrollCb, this);
    XtAddCallback(scrollWidget_, XmNdragCallback, scrollCb, this);
    syncScrollBar();
}

void JkXView::objectRemoved(JkGraphic &graphic)
{
    if (&graphic != scrollBar_)
        return;
    if (scrollWidget_)
        XtDestroyWidget(scrollWidget_);
    scrollWidget_ = nullptr;
    scrollBar_ = nullptr;
}

void JkXView::syncScrollBar()
{
    if (!scrollWidget_ || !scrollBar_)
        return;
    // Motif wants minimum < maximum and the slider inside them.
    const int min = scrollBar_->minimum();
    // Each step gives the next a valid range: max is above min, so the slider has room for at
    // least 1, and max - slider is never below min. For 0 to 100, slider 120 and value 50, the
    // widget gets slider 100 and value 0. The model keeps its own values.
    const int max = std::max(scrollBar_->maximum(), min + 1);
    const int slider = std::clamp(scrollBar_->sliderSize(), 1, max - min);
    const int value = std::clamp(scrollBar_->value(), min, max - slider);
    XtVaSetValues(scrollWidget_, XmNminimum, min, XmNmaximum, max, XmNsliderSize, slider, XmNvalue, value,
                  XmNincrement, std::max(scrollBar_->lineIncrement(), 1), XmNpageIncrement,
                  std::max(scrollBar_->pageIncrement(), 1), nullptr);
    const JkRect r = scrollBar_->bbox();
    XtConfigureWidget(scrollWidget_, r.x, r.y, std::max(r.width, 1), std::max(r.height, 1), 0);
}

void JkXView::setBuilding(bool building)
{
    building_ = building;
    if (building) {
        // Only a parent that was managed is hidden and remembered, so one the caller left
        // unmanaged is not shown by the end of the building.
        if (!XtIsShell(parent_) && XtIsManaged(parent_)) {
            XtUnmanageChild(parent_);
            parentUnmanaged_ = true;
        }
    } else {
        // building_ is already false here, so a resize caused by managing the parent reaches the
        // container, and the redraw below is not dropped.
        if (parentUnmanaged_)
            XtManageChild(parent_);
        parentUnmanaged_ = false;
        redraw();
    }
}

void JkXView::exposeCb(Widget, XtPointer self, XtPointer call)
{
    guarded([&] {
        auto *v = static_cast<JkXView *>(self);
        auto *cbs = static_cast<XmDrawingAreaCallbackStruct *>(call);
        if (cbs && cbs->event && cbs->event->type == Expose) {
            const XExposeEvent &e = cbs->event->xexpose;
            v->paint(e.x, e.y, e.width, e.height);
        } else {
            v->redraw();
        }
    });
}

void JkXView::resizeCb(Widget, XtPointer self, XtPointer)
{
    guarded([&] {
        auto *v = static_cast<JkXView *>(self);
        if (!v->building_ && v->container_)
            v->container_->handleResize({0, 0, v->width(), v->height()});
    });
}

void JkXView::inputCb(Widget, XtPointer self, XtPointer call)
{
    guarded([&] {
        auto *v = static_cast<JkXView *>(self);
        auto *cbs = static_cast<XmDrawingAreaCallbackStruct *>(call);
        // The input callback also reports key events and button releases; those are ignored.
        if (!v->building_ && v->container_ && cbs && cbs->event && cbs->event->type == ButtonPress)
            v->container_->buttonPress(cbs->event->xbutton.x, cbs->event->xbutton.y);
    });
}

void JkXView::scrollCb(Widget, XtPointer self, XtPointer call)
{
    guarded([&] {
        auto *v = static_cast<JkXView *>(self);
        auto *cbs = static_cast<XmScrollBarCallbackStruct *>(call);
        // Null once the bar is removed, though its widget may live on until the current event is
        // done. Otherwise setValue stores the value and runs the bar's callback.
        if (v->scrollBar_ && cbs)
            v->scrollBar_->setValue(cbs->value);
    });
}

void JkXView::destroyCb(Widget, XtPointer self, XtPointer)
{
    // The caller destroyed the parent first: nothing of ours is left to touch.
    auto *v = static_cast<JkXView *>(self);
    // The null marks the widget as gone: width and height then give 0, paint returns at once and
    // the destructor destroys no widget. The scroll bar's widget is a child of the area and goes
    // with it.
    v->area_ = nullptr;
    v->scrollWidget_ = nullptr;
}
