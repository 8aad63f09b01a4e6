// Rectangle arithmetic of the canvas: X rectangles, no display needed.
#pragma once
#include <X11/Xlib.h>
#include <sys/time.h>

// Paint lists and the expose list: up to 32 rectangles.
struct GwRectList {
    static constexpr int capacity = 32;
    XRectangle rects[capacity];
    int count = 0;
};

void GwRectIntersection(const XRectangle &a, const XRectangle &b, XRectangle &result);
void GwRectBounding(const XRectangle &a, const XRectangle &b, XRectangle &result);
// Side 0: b starts at or below a; 1: a ends at or below b; 2, 3 the same along x; -1 true.
bool GwRectOrder(const XRectangle &a, const XRectangle &b, int side);
// Clips the segment to the rectangle's pixels: 1 with the clipped ends, 0 when rejected.
int GwRectClipvector(const XRectangle &r, int &x0, int &y0, int &x1, int &y1);

bool GwRectEmpty(const XRectangle &r);
bool GwRectEqual(const XRectangle &a, const XRectangle &b);
// Strict overlap of a and b.
bool GwRectOverlap(const XRectangle &a, const XRectangle &b);
// Whether inner lies within outer (edges may touch).
bool GwRectWithin(const XRectangle &inner, const XRectangle &outer);
// Whether the point lies inside (right and bottom edges excluded).
bool GwRectHolds(const XRectangle &r, int x, int y);
// Whether any rectangle of the list overlaps r.
bool GwRectListOverlap(const GwRectList &list, const XRectangle &r);

// Whether second follows first within limit tenths of a second.
bool isDblClick(const timeval &first, const timeval &second, int limit);
