/*
 * Shows the jobs of a build as bars against time, one row per label, and keeps the visible window,
 * axis labels and scroll bar in step. The window and the job times are held in seconds; unitScale_
 * converts them for display. Changes of the window end in zoom(), which calls back into validate()
 * for the ranges and updateScaleLabels() for the axis. A caller gets a row from startJobTracking()
 * and hands it back to stopJobTracking(), while a click on a bar passes through the interactor to
 * the user callback.
 */
#include "bs_chart.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <libintl.h>

namespace {
// The integer part of F, held to the range of int.
int integerPart(float f)
{
    // Written as a negation so that NaN lands here too and gives 0. Converting a float outside the
    // range of int would be undefined.
    if (!(f > static_cast<float>(INT_MIN)))
        return f != f ? 0 : INT_MIN;
    // As a float INT_MAX rounds up to 2147483648, which int cannot hold, hence >= and not >.
    if (f >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(f);
}
}  // namespace

BsChartInteractor::~BsChartInteractor()
{
    // The chart shows the outline and owns it while it does: take it back, then it goes.
    if (selection_)
        chart_.removeObject(*selection_, false);
}

bool BsChartInteractor::handleEvent(JkGraphic &graphic, const JkEvent &event, JkContainer &container)
{
    auto *bar = dynamic_cast<Bs_timeline_segment *>(&graphic);
    if (event.type != JkEvent::buttonPress || !bar)
        return false;
    // Comes before the callback, so the bar already looks selected when user code runs.
    bar->showSelected();
    if (!selection_)
        selection_ = static_cast<JkSelection *>(
            &container.addObject(std::make_unique<JkSelection>(*bar, handleSize), false));
    else
        selection_->setTarget(*bar);
    container.redraw();
    // Last: the callback may destroy the chart.
    chart_.callUserCallback(bar->userData());
    // Nothing here may touch the members any more, as the callback may have destroyed them with
    // the chart.
    return false;
}

Bs_chart::Bs_chart(std::unique_ptr<JkView> view, const char *const *labels, int count)
    : JkContainer(std::move(view))
{
    std::vector<std::string> names;
    for (int i = 0; labels && i < count; ++i)
        names.emplace_back(labels[i] ? labels[i] : "");
    if (this->view())
        this->view()->setBuilding(true);

    interactor_ = std::make_unique<BsChartInteractor>(*this);
    setYaxisLabels(names);
    // Two more than the number of rows, which leaves a blank line below and above the bars.
    // validate() puts this in place of the upper limit given to zoom().
    yMax_ = static_cast<float>(rowLabels_.size());
    // Rows count from 1 on the scale, matching rowLabels_, whose entry 0 is blank; the index in
    // timelines_ is one less.
    for (size_t i = 0; i < names.size(); ++i)
        timelines_.push_back(std::make_unique<Bs_timeline>(names[i], static_cast<int>(i) + 1, *this));

    auto scalePalette = std::make_shared<JkPalette>();
    if (this->view())
        scalePalette->foreground = this->view()->foregroundColour();
    timeScale().palette = scalePalette;
    rowScale().palette = scalePalette;

    auto caption = std::make_unique<JkLabel>(gettext("Time in Seconds"));
    caption->setPalette(scalePalette);
    timeAxisLabel_ = static_cast<JkLabel *>(&addObject(std::move(caption), false, "timeAxisLabel"));

    auto bar = std::make_unique<JkScrollBar>();
    bar->setCallback([this](JkScrollBar &sb) { scrollToTime(static_cast<float>(sb.value())); });
    scrollBar_ = static_cast<JkScrollBar *>(&addObject(std::move(bar), false, "scrollBar"));

    // Must precede handleResize(), since the widest row label decides where the plot and the
    // scroll bar begin.
    rowScale().labels = rowLabels_;
    rowScale().first = 0;

    // Needs the scroll bar and caption to exist: it reads and sets the bar's values.
    setElapsedTime(viewableTime_);
    handleResize({0, 0, viewWidth(), viewHeight()});
    if (this->view())
        this->view()->setBuilding(false);
}

Bs_chart::~Bs_chart() = default;

// Labels a run of equal names once, at its last row. For a, a, b the entries become blank, blank,
// a, b, blank.
void Bs_chart::setYaxisLabels(const std::vector<std::string> &labels)
{
    const size_t rows = labels.size();
    rowLabels_.assign(rows + 2, " ");
    for (size_t i = rows; i-- > 0;) {
        // The conditional makes a temporary string, which the reference keeps alive for this pass.
        const std::string &next = i + 1 < rows ? labels[i + 1] : std::string();
        if (labels[i] != next)
            rowLabels_[i + 1] = labels[i];
    }
}

// Widens the range to whole units and never leaves it empty: 1.5 to 2.5 becomes 1 to 3, and 0 to
// 0.05 becomes 0 to 1.
void Bs_chart::roundMinMax(float &min, float &max)
{
    min = std::trunc(min);
    max = std::trunc(max + 0.9f);
    if (min == max)
        max = min + 1;
}

// A view 300 high gives 235; at 115 and below the result stays 50.
int Bs_chart::chartHeight(int viewHeight)
{
    return std::max(viewHeight - 65, 50);
}

void Bs_chart::timeRange(float &min, float &max) const
{
    min = unitScale_ * viewStart_;
    max = unitScale_ * viewEnd_;
    roundMinMax(min, max);
}

// Overwrites all four values, so the numbers passed to zoom() by this class do not matter; the
// window members decide.
void Bs_chart::validate(float &xMin, float &xMax, float &yMin, float &yMax)
{
    timeRange(xMin, xMax);
    yMin = yMin_;
    yMax = yMax_;
}

void Bs_chart::updateScaleLabels()
{
    float min, max;
    timeRange(min, max);
    // Both ends get a label: a range of 0 to 3 has four.
    const int count = static_cast<short>(integerPart(max - min + 1));
    JkScale &scale = timeScale();
    scale.labels.clear();
    scale.first = min;
    const char *format = gettext("%.0f");
    for (int i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, format, static_cast<double>(min + i));
        scale.labels.emplace_back(text);
    }
}

void Bs_chart::setScrollValues(float end)
{
    const int vi = integerPart(viewableTime_);
    scrollBar_->setValues(0, integerPart(end), integerPart(viewStart_), vi);
    scrollBar_->setPageLimit(vi);
    scrollBar_->redraw();
}

void Bs_chart::setElapsedTime(float t)
{
    const float v = viewableTime_;
    const int vi = integerPart(v);
    elapsedTime_ = t;
    const float e = std::max(t, v);
    // The window moves along only if the bar stood at its end. With 60 seconds shown and a maximum
    // of 100, value 40 follows and value 20 stays. The test needs the old maximum, so it precedes
    // setScrollValues(); the wider type keeps the sum from overflowing.
    if (scrollBar_->value() + static_cast<long long>(vi) >= scrollBar_->maximum()) {
        viewEnd_ = e;
        viewStart_ = std::max(e - v, 0.0f);
    }
    // Not redrawn here, because the call below does it once the scroll bar is set too.
    zoom({0, 0, 0, static_cast<float>(rowCount() + 1)}, false);
    setScrollValues(e);
    redraw();
}

// Leaves the scroll bar alone, since that bar's callback is one of the callers.
void Bs_chart::scrollToTime(float t)
{
    viewStart_ = t;
    viewEnd_ = viewableTime_ + t;
    zoom({0, 0, 0, static_cast<float>(rowCount() + 1)}, true);
}

void Bs_chart::setViewableTime(float t)
{
    // Zero asks for the elapsed time. In minutes, 30 seconds is 0.5 of a unit, so the window
    // becomes about 60 seconds.
    const float v = t == 0 ? elapsedTime_ : t;
    // Less than one unit (or no time at all) shows one unit.
    viewableTime_ = v * unitScale_ >= 1.0f ? v : 1.0f / unitScale_;
    const float e = std::max(elapsedTime_, viewableTime_);
    // Sets viewStart_, which setScrollValues() reads next.
    scrollToTime(e - viewableTime_);
    setScrollValues(e);
}

// The first idle row with this label takes the job, so a host can have several rows. The result is
// -1 if none is free or none matches.
int Bs_chart::startJobTracking(const char *host, float start, void *userData)
{
    for (int i = 0; i < rowCount(); ++i)
        if (timelines_[i]->startJob(host, start, userData, *interactor_))
            return i;
    return -1;
}

void Bs_chart::stopJobTracking(int row, int status)
{
    if (row >= 0 && row < rowCount())
        timelines_[row]->stopJob(status);
}

void Bs_chart::updateActiveJobs(float t)
{
    for (auto &row : timelines_)
        row->updateActiveJobProgress(t);
    redraw();
}

void Bs_chart::setTimeUnits(int unit)
{
    const char *caption;
    switch (unit) {
    case BsMinutes:
        timeUnit_ = BsMinutes;
        unitScale_ = 1.0f / 60;
        caption = gettext("Time in Minutes");
        break;
    case BsHours:
        timeUnit_ = BsHours;
        unitScale_ = 1.0f / 3600;
        caption = gettext("Time in Hours");
        break;
    default:
        timeUnit_ = BsSeconds;
        unitScale_ = 1.0f;
        caption = gettext("Time in Seconds");
        break;
    }
    timeAxisLabel_->setText(caption);
    timeAxisLabel_->redraw();
    // Bars recompute from their times in seconds, so repeated switches do not add up.
    for (auto &row : timelines_)
        row->setXScaleFactor(unitScale_);
    redraw();
}

void Bs_chart::callUserCallback(void *data) const
{
    if (userCallback_)
        userCallback_(data);
}

void Bs_chart::handleResize(JkRect r)
{
    // Goes first: the scale's origin and length below follow from the new rectangle.
    reshape({5, 5, r.width - 10, chartHeight(r.height)}, true);
    const int length = timeScaleLength();
    const JkPoint origin = timeScaleOrigin();
    const int ox = static_cast<int>(origin.x), oy = static_cast<int>(origin.y);
    scrollBar_->setRect({ox, oy + 50, length, scrollBar_->bbox().height});
    scrollBar_->redraw();
    timeAxisLabel_->setRect({ox, oy + 20, length, 20});
    JkContainer::handleResize(r);
    redraw();
}
