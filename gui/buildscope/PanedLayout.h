// The paned window's arithmetic, without X: fitting the panes' major sizes into the widget,
// their positions, the neighbours a sash moves and the sash's place across the panes.
#pragma once
#include <vector>

struct DwPane {
    int size = 1;  // desired major size
    int min = 1, max = 1000;
    bool skipAdjust = false;
    int border = 0;
    int position = 0;  // major position, set by the layout
};

// Fits the panes into MAJOR: from pane INDEX (forward: the one after it) panes grow or shrink
// within their limits, walking in one direction and then the other; panes with skipAdjust are
// passed over on the first walk unless OVERRIDE_SKIP. When they cannot be fitted, pane INDEX
// takes the overflow (down to 1) unless KEEP_INDEX. Then the positions.
void DwPaneRefigure(std::vector<DwPane> &panes, int major, int margin, int spacing, int index, bool forward,
                    bool keepIndex, bool overrideSkip);
// Positions from MARGIN, each next SPACING + 2 x border after the end of the previous one.
void DwPaneLayout(std::vector<DwPane> &panes, int margin, int spacing);
// The adjustable pane a sash of pane INDEX moves: before it (the pane itself or the nearest
// earlier one whose minimum differs from its maximum) or after it; -1 for none.
int DwPaneAbove(const std::vector<DwPane> &panes, int index);
int DwPaneBelow(const std::vector<DwPane> &panes, int index);
// A sash's minor position: INDENT from the near edge, or from the far edge when negative;
// 0 when that does not fit.
int DwSashMinorPosition(int indent, int minorSize, int sashMinor, int sashBorder);
