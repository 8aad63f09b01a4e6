/*
 * Draws a line with a possible arrow head at each end and keeps the geometry for it up to date. A
 * setter that changes a coordinate, a head field or the line style ends in resetLine, which
 * computes the points of both heads and then the rectangle around line and heads. paint computes
 * no geometry and draws from these stored points, so a change that bypasses resetLine leaves the
 * heads and rect stale. The GCs are shared by the lines of the whole process, so paint sets its
 * colour each time and undoes its clip before the children are painted.
 */
#include "GwDrawLine.h"

#include "GwCanvas.h"
#include "GwClip.h"

GwDrawLine::GwDrawLine(GwRectobj *parent) : GwRectobj(parent) { eventMapperProc = nullptr; }

GwDrawLine::GwDrawLine(GwRectobj *parent, int px0, int py0, int px1, int py1) : GwDrawLine(parent)
{
    setPoints(px0, py0, px1, py1);
}

void GwDrawLine::setCoordinate(short &stored, int value, int absolute, int parent_origin)
{
    if (value == stored)
        return;
    GwSetBracket b(this);
    stored = static_cast<short>(absolute == 1 ? value : value + parent_origin);
    resetLine();
}

void GwDrawLine::setX0(int value, int absolute) { setCoordinate(x0, value, absolute, parentX()); }
void GwDrawLine::setY0(int value, int absolute) { setCoordinate(y0, value, absolute, parentY()); }
void GwDrawLine::setX1(int value, int absolute) { setCoordinate(x1, value, absolute, parentX()); }
void GwDrawLine::setY1(int value, int absolute) { setCoordinate(y1, value, absolute, parentY()); }
int GwDrawLine::getX0(int absolute) const { return x0 + (absolute == 1 ? parentX() : 0); }
int GwDrawLine::getY0(int absolute) const { return y0 + (absolute == 1 ? parentY() : 0); }
int GwDrawLine::getX1(int absolute) const { return x1 + (absolute == 1 ? parentX() : 0); }
int GwDrawLine::getY1(int absolute) const { return y1 + (absolute == 1 ? parentY() : 0); }

void GwDrawLine::setPoints(int px0, int py0, int px1, int py1)
{
    // Each of the four setters may run resetLine on its own, with the line half moved in between;
    // one delay spans them all.
    GwRepaintDelay delay(this);
    setX0(px0, 0);
    setY0(py0, 0);
    setX1(px1, 0);
    setY1(py1, 0);
}

// Index 0 is the head at the first point and 1 the head at the second. Any other index gives null,
// which the getters below turn into 0 or GwArrowNone.
const GwArrowHead *GwDrawLine::getArrowHead(int index) const
{
    return index == 0 || index == 1 ? &heads[index] : nullptr;
}

int GwDrawLine::getArrowStyle(int index) const
{
    const GwArrowHead *h = getArrowHead(index);
    return h ? h->style : GwArrowNone;
}

int GwDrawLine::getArrowLength(int index) const
{
    const GwArrowHead *h = getArrowHead(index);
    return h ? h->length : 0;
}

int GwDrawLine::getArrowInsetLength(int index) const
{
    const GwArrowHead *h = getArrowHead(index);
    return h ? h->inset : 0;
}

int GwDrawLine::getArrowAngle(int index) const
{
    const GwArrowHead *h = getArrowHead(index);
    return h ? h->angle : 0;
}

double GwDrawLine::getArrowHalfAngle(int index) const
{
    const GwArrowHead *h = getArrowHead(index);
    return h ? h->halfAngle : 0;
}

// One routine for the int fields of a head, chosen by member pointer. The index is tested before
// heads is read, so a bad index is ignored, as is an unchanged value.
void GwDrawLine::setHeadField(int GwArrowHead::*field, int value, int index)
{
    if ((index != 0 && index != 1) || heads[index].*field == value)
        return;
    GwSetBracket b(this);
    heads[index].*field = value;
    // halfAngle is derived from angle and stored beside it, so the two must change together.
    if (field == &GwArrowHead::angle)
        heads[index].halfAngle = GwArrowHalfAngle(value);
    resetLine();
}

void GwDrawLine::setArrowStyle(int style, int index) { setHeadField(&GwArrowHead::style, style, index); }
void GwDrawLine::setArrowLength(int length, int index) { setHeadField(&GwArrowHead::length, length, index); }
void GwDrawLine::setArrowInsetLength(int inset, int index) { setHeadField(&GwArrowHead::inset, inset, index); }
void GwDrawLine::setArrowAngle(int angle, int index) { setHeadField(&GwArrowHead::angle, angle, index); }

void GwDrawLine::setLineStyle(int style)
{
    if (style == lineStyle)
        return;
    GwSetBracket b(this);
    lineStyle = style;
    resetLine();
}

// The order matters: the heads' points are computed first because calcRect includes them in the
// rectangle. Each head has its tip at its own end and takes its direction from the other end.
void GwDrawLine::resetLine()
{
    calcArrowTips(0, x0, y0, x1, y1);
    calcArrowTips(1, x1, y1, x0, y0);
    // At this point rect still holds the old box; the second call, after calcRect, works with the
    // new one.
    if (noGeometryManage == 1)
        calculateRepaintRect(nullptr, 1);
    calcRect();
    calculateRepaintRect(nullptr, 1);
}

void GwDrawLine::calcArrowTips(int head, int tip_x, int tip_y, int other_x, int other_y)
{
    if (head == 0 || head == 1)
        GwCalcArrowTips(heads[head], tip_x, tip_y, other_x, other_y);
}

void GwDrawLine::calcRect() { rect = GwCalcLineRect(x0, y0, x1, y1, heads); }

namespace {
// One GC per line style for the whole process.
GC line_gc(Display *display, Drawable drawable, int style)
{
    // Filled on the first use of each style and kept from then on. The style indexes both arrays
    // and must be 0 to 2; paint turns any other value into 0, a solid line.
    static GC gcs[3] = {nullptr, nullptr, nullptr};
    static const int x_styles[3] = {LineSolid, LineOnOffDash, LineDoubleDash};
    if (!gcs[style]) {
        XGCValues values;
        // Width 0 asks X for its thinnest line, one pixel wide.
        values.line_width = 0;
        values.line_style = x_styles[style];
        values.cap_style = CapButt;
        values.join_style = JoinBevel;
        gcs[style] = XCreateGC(display, drawable, GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle, &values);
    }
    return gcs[style];
}
}  // namespace

void GwDrawLine::paint(Drawable drawable, GwRectList *list)
{
    Display *display = canvasContext->display;
    GC gc = line_gc(display, drawable, lineStyle >= 0 && lineStyle <= 2 ? lineStyle : 0);
    GwClip clip(display, gc, list);
    XSetForeground(display, gc, static_cast<unsigned long>(foreground));
    XDrawLine(display, drawable, gc, x0, y0, x1, y1);
    const XPoint tips[2] = {{x0, y0}, {x1, y1}};
    for (int i = 0; i < 2; ++i) {
        const GwArrowHead &h = heads[i];
        if (h.style == GwArrowNone)
            continue;
        // The path runs from one barb over the tip to the other barb, then through the inner point
        // back to the start. The cases below use as much of it as they need: the first 3 points
        // make an open V, 4 are enough for a fill, which X closes itself, and 5 draw a closed
        // outline.
        XPoint points[5] = {h.barb1, tips[i], h.barb2, h.inner, h.barb1};
        switch (h.style) {
        case GwArrowOpen:
            XDrawLines(display, drawable, gc, points, 3, CoordModeOrigin);
            break;
        case GwArrowOutlined:
            // The fill hides the part of the line under the head. It must come before the outline,
            // which it would otherwise partly cover, and the foreground must be set back for the
            // outline and the next head.
            XSetForeground(display, gc, static_cast<unsigned long>(background));
            XFillPolygon(display, drawable, gc, points, 4, Nonconvex, CoordModeOrigin);
            XSetForeground(display, gc, static_cast<unsigned long>(foreground));
            XDrawLines(display, drawable, gc, points, 5, CoordModeOrigin);
            break;
        default:
            XDrawLines(display, drawable, gc, points, 5, CoordModeOrigin);
            // Nonconvex because the inner point can cut a notch into the back of the head.
            XFillPolygon(display, drawable, gc, points, 5, Nonconvex, CoordModeOrigin);
            break;
        }
    }
    // A child line of the same style uses this very GC, so the clip may not last into
    // paintChildren.
    clip.release();
    paintChildren(drawable, list);
}
