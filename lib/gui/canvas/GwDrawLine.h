// A line between two absolute canvas points, with optional arrow heads and a line style.
#pragma once
#include "GwArrow.h"
#include "GwRectobj.h"

enum GwLineStyle { GwLineSolid = 0, GwLineOnOffDash = 1, GwLineDoubleDash = 2 };

class GwDrawLine : public GwRectobj {
public:
    explicit GwDrawLine(GwRectobj *parent);
    GwDrawLine(GwRectobj *parent, int x0, int y0, int x1, int y1);
    ~GwDrawLine() override = default;
    void paint(Drawable drawable, GwRectList *list) override;

    // absolute 1: the value is a canvas coordinate; otherwise relative to the parent.
    void setX0(int value, int absolute);
    void setY0(int value, int absolute);
    void setX1(int value, int absolute);
    void setY1(int value, int absolute);
    int getX0(int absolute) const;
    int getY0(int absolute) const;
    int getX1(int absolute) const;
    int getY1(int absolute) const;
    void setPoints(int x0, int y0, int x1, int y1);
    int getArrowStyle(int index) const;
    int getArrowLength(int index) const;
    int getArrowInsetLength(int index) const;
    int getArrowAngle(int index) const;
    double getArrowHalfAngle(int index) const;
    const GwArrowHead *getArrowHead(int index) const;
    void setArrowStyle(int style, int index);
    void setArrowLength(int length, int index);
    void setArrowInsetLength(int inset, int index);
    void setArrowAngle(int angle, int index);
    void setLineStyle(int style);
    int getLineStyle() const { return lineStyle; }
    void resetLine();
    // The points of head 0 or 1 for a tip and the line's other end; nothing for no head.
    void calcArrowTips(int head, int tip_x, int tip_y, int other_x, int other_y);
    // The rectangle: bounding box of the end points and of the visible heads' points.
    void calcRect();

private:
    void setCoordinate(short &stored, int value, int absolute, int parent_origin);
    void setHeadField(int GwArrowHead::*field, int value, int index);
    int parentX() const { return parent ? parent->getRect().x : 0; }
    int parentY() const { return parent ? parent->getRect().y : 0; }

    short x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int lineStyle = GwLineSolid;
    GwArrowHead heads[2];
};
