// A chart without a display, and helpers to look at its bars.
#ifndef CHART_FIXTURE_H
#define CHART_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "bs_chart.h"

inline std::unique_ptr<Bs_chart> makeChart(const std::vector<std::string> &hosts)
{
    std::vector<const char *> labels;
    for (const auto &h : hosts)
        labels.push_back(h.c_str());
    return std::make_unique<Bs_chart>(nullptr, labels.data(), static_cast<int>(labels.size()));
}

inline Bs_timeline_segment &lastBar(Bs_chart &chart, int row)
{
    return chart.timeline(row).segments().last();
}

// The view position of the middle of a bar.
inline JkPoint middleOf(const Bs_timeline_segment &bar)
{
    const auto v = bar.viewPoints();
    return {(v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2};
}

inline void click(Bs_chart &chart, JkPoint at)
{
    chart.buttonPress(static_cast<int>(at.x), static_cast<int>(at.y));
}

#endif
