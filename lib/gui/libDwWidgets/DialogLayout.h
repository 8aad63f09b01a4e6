// Layout of the dialog widget: work areas at the top, then a separator, a row of buttons of a
// common size and a message line at the bottom. Child sizes in, rectangles out.
#pragma once
#include <vector>

struct DwDialogBox {
    bool present = false;
    int x = 0, y = 0, width = 0, height = 0, border = 0;
};

struct DwDialogButtonMetrics {
    int count = 0, gap = 0, width = 0, height = 0, border = 0;
};

// Over the managed buttons (their sizes and borders): count, widest + 2, tallest + 2, largest
// border, and the gap that spreads them over DIALOG_WIDTH.
DwDialogButtonMetrics DwDialogButtons(const std::vector<DwDialogBox> &buttons, int dialog_width);

struct DwDialogParts {
    DwDialogBox internalWorkArea, workArea, messageArea, separator;
    std::vector<DwDialogBox> buttons;  // the managed ones, left to right
};

// Preferred width and height from the parts' sizes.
void DwDialogPreferredSize(const DwDialogParts &parts, int *width, int *height);
// Places every present part in a dialog WIDTH by HEIGHT (needs message area and separator).
void DwDialogLayout(DwDialogParts &parts, int width, int height);

// Form positions (out of FRACTION_BASE) that place children of WIDTHS side by side in
// proportion to their widths: child i spans [edges[i], edges[i + 1]].
std::vector<int> DwSideBySidePositions(const std::vector<int> &widths, int fraction_base);
