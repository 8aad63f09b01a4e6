// Layout of the caption widget: rows of a right-aligned caption beside its control, and rows
// of their own for separators and solitary children. Child sizes in, rectangles out.
#pragma once
#include <vector>

enum { DW_CAPTION_TOP = 0, DW_CAPTION_CENTER = 1, DW_CAPTION_BOTTOM = 2 };
enum { DW_NOT_SOLITARY = 0, DW_SOLITARY_LABEL = 1, DW_SOLITARY_CONTROL = 2, DW_SOLITARY_AREA = 3 };

// One managed child, in order.
struct DwCaptionChild {
    bool separator = false;
    int solitary = DW_NOT_SOLITARY;
    int alignment = DW_CAPTION_CENTER;
    bool stretchHorizontal = false;
    bool stretchVertical = false;
    bool optionMenuShift = false;  // an option menu without a label, with the shift resource on
    int preferredWidth = 0;
    int preferredHeight = 0;
    int width = 0;   // current size
    int height = 0;
    int y = 0;       // current position (kept by separator rows)
    int border = 0;
};

struct DwCaptionParams {
    int marginWidth = 2;
    int marginHeight = 2;
    int horizontalSpacing = 2;
    int verticalSpacing = 8;
    bool stretchAllHorizontal = false;
};

struct DwCaptionSize {
    int captionWidth = 0;   // the caption column
    int controlWidth = 0;
    int totalHeight = 0;    // rows, spacings and margins
    int fixedHeight = 0;    // rows that do not stretch, all spacings and margins
    int stretchHeight = 0;  // rows that stretch
    int preferredWidth = 0;
    int preferredHeight = 0;
};

struct DwCaptionRect {
    bool placed = false;
    int x = 0, y = 0, width = 0, height = 0;
};

constexpr int DW_OPTION_MENU_SHIFT = 10;

DwCaptionSize DwCaptionPreferredSize(const std::vector<DwCaptionChild> &children, const DwCaptionParams &p);
// Rectangles (size without the border) for a widget WIDTH by HEIGHT; a last caption without a
// control is not placed.
std::vector<DwCaptionRect> DwCaptionLayout(const std::vector<DwCaptionChild> &children, const DwCaptionParams &p,
                                           const DwCaptionSize &size, int width, int height);
