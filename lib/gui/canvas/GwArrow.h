// Arrow heads of drawn lines: the computed barbs and the bounding box of a line.
#pragma once
#include <X11/Xlib.h>
#include <cmath>

enum GwArrowStyle { GwArrowFilled = 0, GwArrowOutlined = 1, GwArrowOpen = 2, GwArrowNone = 3 };

struct GwArrowHead {
    int style = GwArrowNone;
    int length = 10;
    int inset = 7;
    int angle = 1920;                  // 1/64 degree
    double halfAngle = M_PI / 6;       // radians
    XPoint barb1{0, 0}, barb2{0, 0}, inner{0, 0};
};

// Half-angle in radians of an angle in 1/64 degree.
double GwArrowHalfAngle(int angle);
// The head's points for a tip and the line's other end.
void GwCalcArrowTips(GwArrowHead &head, int tip_x, int tip_y, int other_x, int other_y);
// Bounding box of the end points and of the points of both visible heads.
XRectangle GwCalcLineRect(int x0, int y0, int x1, int y1, const GwArrowHead heads[2]);
