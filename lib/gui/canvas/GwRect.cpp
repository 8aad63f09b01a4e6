/*
 * Computes with X rectangles taken as half-open areas: right and bottom lie one past the last
 * pixel, so rectangles that only touch do not overlap. The sums are made in int, since position
 * plus size can exceed a short, and are narrowed when a result is stored. Segment clipping works
 * with the last pixels inside instead, and the time comparison for double clicks stands alone.
 */
#include "GwRect.h"

#include <algorithm>

namespace {
int right(const XRectangle &r) { return r.x + r.width; }
int bottom(const XRectangle &r) { return r.y + r.height; }

// Cohen-Sutherland region codes.
enum : unsigned { Left = 1, Right = 2, Top = 4, Bottom = 8 };
unsigned outcode(int x, int y, int left, int top, int last_x, int last_y)
{
    unsigned code = 0;
    if (x < left)
        code |= Left;
    else if (x > last_x)
        code |= Right;
    if (y < top)
        code |= Top;
    else if (y > last_y)
        code |= Bottom;
    return code;
}
}  // namespace

bool GwRectEmpty(const XRectangle &r) { return r.width == 0 || r.height == 0; }

bool GwRectEqual(const XRectangle &a, const XRectangle &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool GwRectOverlap(const XRectangle &a, const XRectangle &b)
{
    return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}

bool GwRectWithin(const XRectangle &inner, const XRectangle &outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && right(inner) <= right(outer) &&
           bottom(inner) <= bottom(outer);
}

bool GwRectHolds(const XRectangle &r, int x, int y)
{
    return x >= r.x && y >= r.y && x < right(r) && y < bottom(r);
}

bool GwRectListOverlap(const GwRectList &list, const XRectangle &r)
{
    for (int i = 0; i < list.count; ++i)
        if (GwRectOverlap(list.rects[i], r))
            return true;
    return false;
}

void GwRectIntersection(const XRectangle &a, const XRectangle &b, XRectangle &result)
{
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    // With x 0, width 10 and x 5, width 10 the overlap starts at 5 and is 5 wide; for disjoint
    // rectangles w or h is zero or negative and becomes 0.
    const int w = std::min(right(a), right(b)) - x, h = std::min(bottom(a), bottom(b)) - y;
    result.x = static_cast<short>(x);
    result.y = static_cast<short>(y);
    result.width = static_cast<unsigned short>(std::max(w, 0));
    result.height = static_cast<unsigned short>(std::max(h, 0));
}

void GwRectBounding(const XRectangle &a, const XRectangle &b, XRectangle &result)
{
    // An empty rectangle adds nothing, so its position must not stretch the result.
    if (GwRectEmpty(a)) {
        result = b;
        return;
    }
    if (GwRectEmpty(b)) {
        result = a;
        return;
    }
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    const int r = std::max(right(a), right(b)), btm = std::max(bottom(a), bottom(b));
    result.x = static_cast<short>(x);
    result.y = static_cast<short>(y);
    result.width = static_cast<unsigned short>(r - x);
    result.height = static_cast<unsigned short>(btm - y);
}

bool GwRectOrder(const XRectangle &a, const XRectangle &b, int side)
{
    switch (side) {
    case -1: return true;
    case 0: return b.y >= a.y;
    case 1: return bottom(a) - 1 >= bottom(b) - 1;
    case 2: return b.x >= a.x;
    case 3: return right(a) - 1 >= right(b) - 1;
    default: return false;
    }
}

int GwRectClipvector(const XRectangle &r, int &x0, int &y0, int &x1, int &y1)
{
    const int left = r.x, top = r.y, last_x = right(r) - 1, last_y = bottom(r) - 1;
    double ax = x0, ay = y0, bx = x1, by = y1;
    unsigned ca = outcode(x0, y0, left, top, last_x, last_y);
    unsigned cb = outcode(x1, y1, left, top, last_x, last_y);
    // Each round moves one outside end to an edge it violates. In a 10 by 10 rectangle at 0, 0 the
    // segment (-10,0)-(10,10) first becomes (0,5)-(10,10), then (0,5)-(8,9).
    while (true) {
        if (!(ca | cb))
            break;
        // Both ends lie beyond the same edge, so nothing can be inside; the caller's ends are left
        // as they were.
        if (ca & cb)
            return 0;
        const unsigned out = ca ? ca : cb;
        double x, y;
        // The divisor cannot be zero: the other end does not violate this edge, so the two differ
        // in that coordinate.
        if (out & Bottom) {
            x = ax + (bx - ax) * (last_y - ay) / (by - ay);
            y = last_y;
        } else if (out & Top) {
            x = ax + (bx - ax) * (top - ay) / (by - ay);
            y = top;
        } else if (out & Right) {
            y = ay + (by - ay) * (last_x - ax) / (bx - ax);
            x = last_x;
        } else {
            y = ay + (by - ay) * (left - ax) / (bx - ax);
            x = left;
        }
        const unsigned code = outcode(static_cast<int>(x), static_cast<int>(y), left, top, last_x, last_y);
        // Equal non-zero codes were rejected above, so the code tells which end was moved.
        if (out == ca) {
            ax = x, ay = y, ca = code;
        } else {
            bx = x, by = y, cb = code;
        }
    }
    x0 = static_cast<int>(ax), y0 = static_cast<int>(ay);
    x1 = static_cast<int>(bx), y1 = static_cast<int>(by);
    return 1;
}

bool isDblClick(const timeval &first, const timeval &second, int limit)
{
    long seconds = second.tv_sec - first.tv_sec;
    long micros = second.tv_usec - first.tv_usec;
    if (micros < 0) {
        // Borrows a second: from 1.9 s to 2.1 s gives 1 s and -800000, then 0 s and 200000, which
        // is 2 tenths.
        --seconds;
        micros += 1000000;
    }
    // Partial tenths are dropped, so 0.39 s still passes a limit of 3.
    return seconds * 10 + micros / 100000 <= limit;
}
