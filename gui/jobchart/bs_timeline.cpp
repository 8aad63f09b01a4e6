/*
 * Keeps the job bars of the chart's rows and their colours. A row has at most one running bar, the
 * last in its list: startJob() makes it and gives it to the container, updateActiveJobProgress()
 * moves its end, and stopJob() colours it by status and frees the row. Bars remember times in
 * seconds and place their points at time times scale. The four palettes and the selected bar are
 * static, hence shared by the bars of all charts in the process.
 */
#include "bs_timeline.h"

#include <memory>

JkPaletteRef Bs_timeline_segment::jobInProgressPalette;
JkPaletteRef Bs_timeline_segment::jobFailPalette;
JkPaletteRef Bs_timeline_segment::jobSucceedPalette;
JkPaletteRef Bs_timeline_segment::jobSelectedPalette;
int Bs_timeline_segment::instances = 0;
Bs_timeline_segment *Bs_timeline_segment::prevSelected = nullptr;

Bs_timeline_segment::Bs_timeline_segment(float start, float y, void *userData) : y_(y), userData_(userData)
{
    CreateData(start, y);
    // Also true again after the last bar has gone, as its destructor drops the palettes.
    if (!palettesInitialized())
        initializePalettes();
    setCurrentPalette(jobInProgressPalette);
    setDataPointMarker(0, true);
    setDataPointMarker(1, false);
    ++instances;
}

Bs_timeline_segment::~Bs_timeline_segment()
{
    --instances;
    // Otherwise the next showSelected() would repaint a destroyed bar.
    if (prevSelected == this)
        prevSelected = nullptr;
    // The class lets go of the shared palettes; each lives on while a graphic still holds it.
    if (instances == 0) {
        jobInProgressPalette.reset();
        jobFailPalette.reset();
        jobSucceedPalette.reset();
        jobSelectedPalette.reset();
    }
}

void Bs_timeline_segment::CreateData(float x, float y)
{
    // A new bar has no length until updateEndPoint() moves its end.
    start_ = end_ = {x, y};
    setPoint(0, start_);
    setPoint(1, end_);
}

void Bs_timeline_segment::initializePalettes()
{
    auto make = [](const char *colour, JkLineStyle style, int width) {
        auto p = std::make_shared<JkPalette>();
        p->foreground = colour;
        p->style = style;
        p->width = width;
        return p;
    };
    // All four or none.
    auto inProgress = make("green", JkLineStyle::dot, 2);
    auto fail = make("red", JkLineStyle::dot, 2);
    auto succeed = make("blue", JkLineStyle::solid, 2);
    // Mostly the width matters: showSelected() copies colour and style from the bar it marks.
    auto selected = make("black", JkLineStyle::solid, 6);
    // The moves cannot throw, so a failed allocation above leaves the static palettes as they
    // were.
    jobFailPalette = std::move(fail);
    jobSucceedPalette = std::move(succeed);
    jobSelectedPalette = std::move(selected);
    // Set last, because palettesInitialized() looks at this one alone.
    jobInProgressPalette = std::move(inProgress);
}

// Works from the stored seconds, not the present points: a start of 120 lies at 2 in minutes,
// whatever unit came before.
void Bs_timeline_segment::setXScaleFactor(float f)
{
    setPoint(0, {start_.x * f, start_.y});
    setPoint(1, {end_.x * f, end_.y});
    xScale_ = f;
}

void Bs_timeline_segment::updateEndPoint(float time)
{
    end_.x = time;
    setPoint(1, {time * xScale_, y_});
}

void Bs_timeline_segment::showJobComplete(int status)
{
    status_ = status;
    setCurrentPalette(status == 0 ? jobSucceedPalette : jobFailPalette);
    setDataPointMarker(0, true);
    setDataPointMarker(1, true);
}

void Bs_timeline_segment::setCurrentPalette(JkPaletteRef palette)
{
    // Remembers the state's palette so that showSelected() can give it back later. The copy must
    // come before the move below, which empties the parameter.
    currentPalette_ = palette;
    setPalette(std::move(palette));
}

void Bs_timeline_segment::showSelected()
{
    // The bar marked before gets its own palette back first; it would otherwise change colour with
    // the shared one.
    if (prevSelected && prevSelected != this) {
        prevSelected->setPalette(prevSelected->currentPalette_);
        prevSelected->redraw();
    }
    prevSelected = this;
    if (!jobSelectedPalette)
        initializePalettes();
    if (currentPalette_) {
        jobSelectedPalette->foreground = currentPalette_->foreground;
        jobSelectedPalette->style = currentPalette_->style;
    }
    setPalette(jobSelectedPalette);
}

void Bs_timeline_segmentList::appendSegment(Bs_timeline_segment &segment)
{
    // Grows in steps of five: the sixth bar raises the capacity from 5 to 10.
    if (count() + 1 > capacity_) {
        capacity_ += growth;
        segments_.reserve(capacity_);
    }
    segments_.push_back(&segment);
}

void Bs_timeline_segmentList::setScaleX(float f)
{
    for (auto *s : segments_)
        s->setXScaleFactor(f);
}

Bs_timeline::Bs_timeline(std::string label, int row, JkContainer &container)
    : label_(std::move(label)), row_(row), container_(container)
{
}

bool Bs_timeline::startJob(const char *host, float start, void *userData, JkInteractor &interactor)
{
    if (busy_ || !host || label_ != host)
        return false;
    auto bar = std::make_unique<Bs_timeline_segment>(start, static_cast<float>(row_), userData);
    bar->setXScaleFactor(xScaleFactor_);
    bar->setInteractor(&interactor);
    // Taken before the move, which leaves the pointer empty.
    Bs_timeline_segment &added = *bar;
    container_.addObject(std::move(bar), true);
    try {
        segments_.appendSegment(added);
    } catch (...) {
        // The container already owns the bar, so it is taken out and destroyed; the row stays
        // idle.
        container_.removeObject(added, true);
        throw;
    }
    busy_ = true;
    return true;
}

void Bs_timeline::stopJob(int status)
{
    if (!busy_)
        return;
    // A busy row has at least one bar, and no other is added until it is idle, so the last one is
    // the running job.
    Bs_timeline_segment &bar = segments_.last();
    bar.showJobComplete(status);
    bar.redraw();
    busy_ = false;
}

void Bs_timeline::updateActiveJobProgress(float time)
{
    if (busy_)
        segments_.last().updateEndPoint(time);
}

void Bs_timeline::setXScaleFactor(float f)
{
    segments_.setScaleX(f);
    // Kept for bars started later.
    xScaleFactor_ = f;
}
