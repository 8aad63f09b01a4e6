/*
 * Computes pane sizes and positions on plain integers, so the widget code can try a layout before
 * moving a window. DwPaneRefigure changes the sizes in place and finishes with DwPaneLayout, which
 * derives the positions from them.
 */
#include "PanedLayout.h"

#include <algorithm>

namespace {
// Starting one spacing short leaves gaps only between panes: margin 3, spacing 8 and sizes 40 and
// 50 give -2 + 48 + 58 = 104.
int used_by(const std::vector<DwPane> &panes, int margin, int spacing)
{
    int used = 2 * margin - spacing;
    for (const DwPane &p : panes)
        used += p.size + spacing + 2 * p.border;
    return used;
}

// Raising the upper bound to at least min keeps std::clamp defined when max is smaller.
void clamp(DwPane &p) { p.size = std::clamp(p.size, p.min, std::max(p.min, p.max)); }

bool fixed(const DwPane &p) { return p.min == p.max; }
}

void DwPaneLayout(std::vector<DwPane> &panes, int margin, int spacing)
{
    int at = margin;
    for (DwPane &p : panes) {
        p.position = at;
        at += p.size + 2 * p.border + spacing;
    }
}

void DwPaneRefigure(std::vector<DwPane> &panes, int major, int margin, int spacing, int index, bool forward,
                    bool keepIndex, bool overrideSkip)
{
    const int n = static_cast<int>(panes.size());
    if (n == 0)
        return;
    index = std::clamp(index, 0, n - 1);
    for (DwPane &p : panes)
        clamp(p);
    int used = used_by(panes, margin, spacing);
    const int first = forward ? 1 : -1;
    int direction = first;
    bool flipped = false;
    int i = forward && index < n - 1 ? index + 1 : index;
    // Limits can make an exact fit impossible, so the step count is bounded. With major 100,
    // margin 3, spacing 8, sizes 40 and 60 and index 0 going forward, 114 is used; the second pane
    // drops to 46 and the walk stops.
    for (int step = 0; step < 9 * n && used != major; ++step) {
        if (i < 0 || i >= n) {
            direction = -direction;
            flipped = true;
            if (direction == first && !keepIndex && used > major) {
                // The panes cannot be fitted: the index pane takes the overflow.
                DwPane &p = panes[static_cast<std::size_t>(index)];
                // This cut ignores the pane's minimum on purpose of fitting; only 1 is kept as a
                // floor.
                p.size = std::max(1, p.size - (used - major));
                used = used_by(panes, margin, spacing);
            }
            i = std::clamp(index + direction, 0, n - 1);
            continue;
        }
        DwPane &p = panes[static_cast<std::size_t>(i)];
        if (!(p.skipAdjust && !overrideSkip && !flipped)) {
            if (used < major) {
                p.size += major - used;
            } else {
                const int excess = used - major;
                p.size = excess < p.size && p.size - excess > 1 ? p.size - excess : 1;
            }
            clamp(p);
            used = used_by(panes, margin, spacing);
        }
        i += direction;
    }
    DwPaneLayout(panes, margin, spacing);
}

int DwPaneAbove(const std::vector<DwPane> &panes, int index)
{
    for (int i = index; i >= 0; --i)
        if (!fixed(panes[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

int DwPaneBelow(const std::vector<DwPane> &panes, int index)
{
    for (int i = index + 1; i < static_cast<int>(panes.size()); ++i)
        if (!fixed(panes[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

int DwSashMinorPosition(int indent, int minorSize, int sashMinor, int sashBorder)
{
    // Indent -10 in 200 with a sash of 10 and no border gives 180.
    const int at = indent >= 0 ? indent : minorSize + indent - sashMinor - 2 * sashBorder;
    return at < 0 || at + sashMinor + 2 * sashBorder > minorSize ? 0 : at;
}
