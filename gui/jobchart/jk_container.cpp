/*
 * Owns a chart's graphics and turns data coordinates into view coordinates. zoom() sets the data
 * range, after a derived class has had its say in validate(), and reshape() sets the rectangle;
 * the plot area and positions are worked out from these on each call. Graphics are drawn oldest
 * first and searched newest first on a click, so the one on top gets it. The view may be absent:
 * layout then uses an estimated text width, and redraws do nothing.
 */
#include "jk_container.h"

#include <algorithm>

JkContainer::JkContainer(std::unique_ptr<JkView> view) : view_(std::move(view))
{
    // Only the JkContainer part exists at this point, so virtual calls made during attach() reach
    // this class's versions.
    if (view_)
        view_->attach(*this);
}

JkContainer::~JkContainer()
{
    // Graphics go before the view that shows them.
    while (!objects_.empty())
        removeObject(*objects_.back(), false);
}

JkGraphic &JkContainer::addObject(std::unique_ptr<JkGraphic> graphic, bool redraw, const std::string &name)
{
    // The reference is taken before the pointer moves into the list; the graphic must not be null.
    JkGraphic &g = *graphic;
    if (!name.empty())
        g.setName(name);
    g.holder_ = this;
    objects_.push_back(std::move(graphic));
    if (view_)
        view_->objectAdded(g);
    if (redraw)
        redrawObject(g);
    return g;
}

// Hands ownership back to the caller; ignoring the result destroys the graphic. One that is not
// held here gives null and changes nothing.
std::unique_ptr<JkGraphic> JkContainer::removeObject(const JkGraphic &graphic, bool redraw)
{
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto &p) { return p.get() == &graphic; });
    if (it == objects_.end())
        return nullptr;
    // Moved out first, so that erasing the slot does not destroy it.
    std::unique_ptr<JkGraphic> g = std::move(*it);
    objects_.erase(it);
    if (view_)
        view_->objectRemoved(*g);
    g->holder_ = nullptr;
    if (redraw)
        this->redraw();
    return g;
}

// With equal names the one added first is found.
JkGraphic *JkContainer::getObject(const std::string &name) const
{
    for (const auto &g : objects_)
        if (g->name() == name)
            return g.get();
    return nullptr;
}

void JkContainer::validate(float &, float &, float &, float &) {}

void JkContainer::zoom(JkRange r, bool redraw)
{
    // Works on the local copy, so the stored range is the corrected one when the labels are made.
    validate(r.xMin, r.xMax, r.yMin, r.yMax);
    range_ = r;
    updateScaleLabels();
    if (redraw)
        this->redraw();
}

void JkContainer::reshape(JkRect r, bool redraw)
{
    chartRect_ = r;
    if (redraw)
        this->redraw();
}

int JkContainer::rowLabelWidth() const
{
    int widest = 0;
    // Without a view a label counts 6 per byte, so "host1" is 30 wide.
    for (const auto &label : rowScale_.labels)
        widest = std::max(widest, view_ ? view_->textWidth(label) : 6 * static_cast<int>(label.size()));
    return widest;
}

JkRect JkContainer::plotArea() const
{
    const int left = rowLabelWidth() + rowLabelGap;
    JkRect p{chartRect_.x + left, chartRect_.y, chartRect_.width - left - rightMargin,
             chartRect_.height - bottomMargin};
    // A chart smaller than its margins still gets a plot of one by one.
    p.width = std::max(p.width, 1);
    p.height = std::max(p.height, 1);
    return p;
}

JkPoint JkContainer::timeScaleOrigin() const
{
    const JkRect p = plotArea();
    return {static_cast<float>(p.x), static_cast<float>(p.y + p.height)};
}

// View y grows downwards, so the lowest data value lies at the bottom. With a plot at y 5, height
// 100 and range 0 to 5, row 1 lands at 5 + 100 - 20 = 85. An empty range maps to the lower left
// edge and avoids a division by zero.
JkPoint JkContainer::toView(JkPoint d) const
{
    const JkRect p = plotArea();
    const float dx = range_.xMax - range_.xMin, dy = range_.yMax - range_.yMin;
    const float x = dx > 0 ? (d.x - range_.xMin) / dx : 0;
    const float y = dy > 0 ? (d.y - range_.yMin) / dy : 0;
    return {p.x + x * p.width, p.y + p.height - y * p.height};
}

void JkContainer::handleResize(JkRect) {}

void JkContainer::buttonPress(int x, int y)
{
    if (!plotArea().contains(x, y))
        return;
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        JkGraphic &g = **it;
        if (g.interactor() && g.hit(x, y)) {
            JkEvent event;
            event.x = x;
            event.y = y;
            // The handler may add graphics, which invalidates the iterator, or destroy the
            // container, so the loop must end right after it.
            g.interactor()->handleEvent(g, event, *this);
            return;
        }
    }
}

void JkContainer::drawScales(JkPainter &painter) const
{
    const JkRect p = plotArea();
    const JkPoint origin = timeScaleOrigin();
    const JkPalette *timePal = timeScale_.palette.get();
    // Rows without a palette of their own take that of the time scale.
    const JkPalette *rowPal = rowScale_.palette ? rowScale_.palette.get() : timePal;
    painter.line(origin, {origin.x + p.width, origin.y}, timePal);
    painter.line({origin.x, static_cast<float>(p.y)}, origin, rowPal);
    for (size_t i = 0; i < rowScale_.labels.size(); ++i) {
        const JkPoint at = toView({range_.xMin, rowScale_.first + i});
        // One unit of slack keeps labels at the very edge despite rounding.
        if (at.y < p.y - 1 || at.y > origin.y + 1)
            continue;
        painter.line({origin.x - 3, at.y}, {origin.x, at.y}, rowPal);
        painter.text(rowScale_.labels[i], p.x - 5, static_cast<int>(at.y), JkAlign::right, rowPal);
    }
    // Time labels that would run into the one before are left out.
    int lastRight = -1000000;
    for (size_t i = 0; i < timeScale_.labels.size(); ++i) {
        const JkPoint at = toView({timeScale_.first + i, range_.yMin});
        painter.line(at, {at.x, at.y + 3}, timePal);
        const std::string &s = timeScale_.labels[i];
        const int w = view_ ? view_->textWidth(s) : 6 * static_cast<int>(s.size());
        const int left = static_cast<int>(at.x) - w / 2;
        // A label ending at 106 suppresses one that begins at 109 or 110; one at 111 is drawn. The
        // tick above is drawn either way.
        if (left <= lastRight + 4)
            continue;
        painter.text(s, static_cast<int>(at.x), static_cast<int>(origin.y) + 10, JkAlign::centre, timePal);
        lastRight = left + w;
    }
}

void JkContainer::draw(JkPainter &painter) const
{
    // Scales come first, so graphics lie over them.
    drawScales(painter);
    const JkRect p = plotArea();
    for (const auto &g : objects_) {
        // Set anew for each graphic, as those outside the plot, unlike the others, must not be cut
        // to it.
        painter.clip(g->inPlotArea() ? &p : nullptr);
        g->draw(painter);
    }
    // Leaves the painter without the last graphic's clip.
    painter.clip(nullptr);
}

void JkContainer::redraw() const
{
    if (view_)
        view_->redraw();
}

void JkContainer::redrawObject(const JkGraphic &graphic) const
{
    if (view_)
        view_->redrawObject(graphic);
}
