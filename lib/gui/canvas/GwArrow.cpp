/*
 * Computes arrow head points from a line's ends, and the box enclosing line and heads.
 * GwCalcArrowTips stores the points in the head and GwCalcLineRect reads them there, so the tips
 * must be calculated before the box.
 */
#include "GwArrow.h"

#include <algorithm>

// 23040 is 64 * 360, so the halving is included: 1920 gives pi / 12.
double GwArrowHalfAngle(int angle) { return angle * M_PI / 23040; }

void GwCalcArrowTips(GwArrowHead &head, int tip_x, int tip_y, int other_x, int other_y)
{
    if (head.style == GwArrowNone)
        return;
    // t points from the tip back along the line; when both ends coincide the head trails to the
    // left.
    const double t = (tip_x == other_x && tip_y == other_y)
                         ? M_PI
                         : std::atan2(double(other_y - tip_y), double(other_x - tip_x));
    const double a = head.halfAngle;
    // Truncated toward zero; the nudge keeps an exact 5 that the sine gives as 4.999... at 5.
    auto truncate = [](double v) { return static_cast<short>(v + std::copysign(1e-9, v)); };
    auto point = [&](double distance, double direction) {
        return XPoint{truncate(tip_x + distance * std::cos(direction)),
                      truncate(tip_y + distance * std::sin(direction))};
    };
    // With the tip at (0,0), the other end at (10,0), length 10 and a half-angle of pi / 6, the
    // barbs are (8,5) and (8,-5).
    head.barb1 = point(head.length, t + a);
    head.barb2 = point(head.length, t - a);
    head.inner = head.style == GwArrowOpen ? XPoint{static_cast<short>(tip_x), static_cast<short>(tip_y)}
                                           : point(head.inset, t);
}

XRectangle GwCalcLineRect(int x0, int y0, int x1, int y1, const GwArrowHead heads[2])
{
    int min_x = std::min(x0, x1), max_x = std::max(x0, x1);
    int min_y = std::min(y0, y1), max_y = std::max(y0, y1);
    for (int i = 0; i < 2; ++i) {
        if (heads[i].style == GwArrowNone)
            continue;
        for (const XPoint &p : {heads[i].barb1, heads[i].barb2, heads[i].inner}) {
            min_x = std::min<int>(min_x, p.x), max_x = std::max<int>(max_x, p.x);
            min_y = std::min<int>(min_y, p.y), max_y = std::max<int>(max_y, p.y);
        }
    }
    // Both edge pixels count: x from 0 to 10 gives width 11.
    return XRectangle{static_cast<short>(min_x), static_cast<short>(min_y),
                      static_cast<unsigned short>(std::max(max_x - min_x + 1, 1)),
                      static_cast<unsigned short>(std::max(max_y - min_y + 1, 1))};
}
