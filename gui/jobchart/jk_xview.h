// The X view of a chart container: a Motif drawing area in the caller's widget, drawn
// double-buffered through a pixmap, with a Motif scroll bar for the container's JkScrollBar.
// Xlib, Xt and Motif are those of the loading program.
#ifndef JK_XVIEW_H
#define JK_XVIEW_H

#include <X11/Intrinsic.h>
#include <map>
#include <string>

#include "jk_view.h"

class JkScrollBar;

class JkXView : public JkView {
public:
    static constexpr const char *scaleFont = "-*-*-medium-r-normal--*-*-*-*-*-*";

    explicit JkXView(Widget parent);
    ~JkXView() override;

    void attach(JkContainer &container) override { container_ = &container; }
    int width() const override;
    int height() const override;
    int textWidth(const std::string &s) const override;
    std::string foregroundColour() const override;
    void redraw() override;
    void redrawObject(const JkGraphic &graphic) override;
    void objectAdded(JkGraphic &graphic) override;
    void objectRemoved(JkGraphic &graphic) override;
    void setBuilding(bool building) override;

    unsigned long pixel(const std::string &colour);
    GC gc() const { return gc_; }
    XFontStruct *font() const { return font_; }
    Display *display() const { return display_; }
    Drawable pixmap() const { return pixmap_; }

private:
    class Painter;
    static void exposeCb(Widget, XtPointer self, XtPointer call);
    static void resizeCb(Widget, XtPointer self, XtPointer call);
    static void inputCb(Widget, XtPointer self, XtPointer call);
    static void scrollCb(Widget, XtPointer self, XtPointer call);
    static void destroyCb(Widget, XtPointer self, XtPointer call);
    void paint(int x, int y, int w, int h);
    void syncScrollBar();

    Widget parent_;
    Widget area_ = nullptr;
    Widget scrollWidget_ = nullptr;
    JkScrollBar *scrollBar_ = nullptr;
    JkContainer *container_ = nullptr;
    Display *display_;
    GC gc_ = nullptr;
    XFontStruct *font_ = nullptr;
    Pixmap pixmap_ = 0;
    int pixWidth_ = 0, pixHeight_ = 0;
    bool building_ = true;
    bool parentUnmanaged_ = false;
    std::map<std::string, unsigned long> colours_;
};

#endif
