/*
 * Works out where the graphics lie in the view, draws them through a JkPainter and tests presses
 * against them. Polylines keep data coordinates and ask the holder to map them at each use, so a
 * changed zoom needs no update here. A selection takes its box from its target in the same way,
 * while the scroll bar just keeps values and runs its callback.
 */
#include "jk_graphic.h"

#include <algorithm>
#include <cmath>

#include "jk_container.h"

void JkGraphic::redraw() const
{
    if (holder_)
        holder_->redrawObject(*this);
}

std::array<JkPoint, 2> JkPolyline::viewPoints() const
{
    if (!holder())
        return points_;
    return {holder()->toView(points_[0]), holder()->toView(points_[1])};
}

JkRect JkPolyline::bbox() const
{
    const auto v = viewPoints();
    // A palette width of 0 still counts as one pixel. It gives a margin of max(1, 3) = 3, so view
    // points (10, 20) and (30, 20) give x 7, y 17, width 27, height 7.
    const int width = palette() ? std::max(palette()->width, 1) : 1;
    const int grow = std::max(width / 2 + 1, markerSize / 2 + 1);
    const int x0 = static_cast<int>(std::floor(std::min(v[0].x, v[1].x))) - grow;
    const int y0 = static_cast<int>(std::floor(std::min(v[0].y, v[1].y))) - grow;
    const int x1 = static_cast<int>(std::ceil(std::max(v[0].x, v[1].x))) + grow;
    const int y1 = static_cast<int>(std::ceil(std::max(v[0].y, v[1].y))) + grow;
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void JkPolyline::draw(JkPainter &painter) const
{
    const auto v = viewPoints();
    const JkPalette *pal = palette().get();
    painter.line(v[0], v[1], pal);
    for (int i = 0; i < 2; ++i)
        if (markers_[i])
            painter.fillRect({static_cast<int>(v[i].x) - markerSize / 2, static_cast<int>(v[i].y) - markerSize / 2,
                              markerSize, markerSize},
                             pal);
}

bool JkPolyline::hit(int x, int y) const
{
    const auto v = viewPoints();
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // Distance from the segment.
    const float dx = v[1].x - v[0].x, dy = v[1].y - v[0].y;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length counts as a point, which avoids dividing by 0. For (0, 0) to (10,
    // 0) and a press at (13, 2), t is 1.3, held to 1; the squared distance 13 is within 16, a hit.
    float t = len2 > 0 ? ((px - v[0].x) * dx + (py - v[0].y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float cx = v[0].x + t * dx - px, cy = v[0].y + t * dy - py;
    return cx * cx + cy * cy <= static_cast<float>(hitTolerance * hitTolerance);
}

void JkLabel::draw(JkPainter &painter) const
{
    painter.text(text_, rect_.x + rect_.width / 2, rect_.y + rect_.height / 2, JkAlign::centre, palette().get());
}

JkRect JkSelection::bbox() const
{
    // The target is not owned: it must outlive the selection or be replaced before it goes.
    JkRect r = target_->bbox();
    return {r.x - handleSize_, r.y - handleSize_, r.width + 2 * handleSize_, r.height + 2 * handleSize_};
}

void JkSelection::draw(JkPainter &painter) const
{
    const JkRect r = bbox();
    painter.rect(r, palette().get());
    const int h = handleSize_;
    for (int cx : {r.x, r.x + r.width - h})
        for (int cy : {r.y, r.y + r.height - h})
            painter.fillRect({cx, cy, h, h}, palette().get());
}

void JkScrollBar::setValues(int minimum, int maximum, int value, int sliderSize)
{
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = value;
    sliderSize_ = sliderSize;
}

void JkScrollBar::setValue(int value)
{
    // Stored first, so that the callback reads the new value. setValues runs no callback.
    value_ = value;
    if (callback_)
        callback_(*this);
}

int JkScrollBar::lineIncrement() const
{
    return std::min(1, maximum_ - minimum_ - sliderSize_);
}

int JkScrollBar::pageIncrement() const
{
    return std::min(pageLimit_, maximum_ - minimum_ - sliderSize_);
}
