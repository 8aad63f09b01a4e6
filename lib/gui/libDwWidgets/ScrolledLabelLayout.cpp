/*
 * Computes label positions and arrow visibility on a plain state record, without touching any
 * widget.
 */
#include "ScrolledLabelLayout.h"

#include <Xm/Xm.h>
#include <algorithm>

int DwScrolledLabelArrowWidth(int label_height) { return std::max(15, static_cast<int>(0.45 * label_height)); }

int DwScrolledLabelY(int height, int lh) { return (height - lh) / 2; }

void DwScrolledLabelPlace(DwScrolledLabelState &s, int width, int lw, unsigned char alignment, unsigned char scrolled)
{
    if (width < lw) {
        // With DW_SCROLL_CENTER neither branch applies and the state stays as it was.
        if (scrolled == DW_SCROLL_BEGINNING) {
            s.leftManaged = false;
            s.labelX = 0;
            s.rightManaged = true;
        } else if (scrolled == DW_SCROLL_END) {
            s.rightManaged = false;
            s.labelX = width - lw;
            s.leftManaged = true;
        }
        return;
    }
    s.leftManaged = s.rightManaged = false;
    s.labelX = alignment == XmALIGNMENT_CENTER ? (width - lw) / 2 : alignment == XmALIGNMENT_END ? width - lw : 0;
}

// Scrolling goes on until the text's start clears the arrow, then the arrow disappears and the
// label snaps to 0. With an arrow 15 wide, x 10 and step 7 give 17, hence 0.
void DwScrolledLabelStepLeft(DwScrolledLabelState &s, int step, int left_arrow_width)
{
    if (s.labelX >= left_arrow_width)
        return;
    s.labelX += step;
    s.rightManaged = true;
    if (s.labelX >= left_arrow_width) {
        s.leftManaged = false;
        s.labelX = 0;
    }
}

// Mirrors the left step. For width 100, label 160 and arrow 15, the end is reached at x -75 or
// less; the label then snaps to -60, flush right.
void DwScrolledLabelStepRight(DwScrolledLabelState &s, int step, int width, int lw, int right_arrow_width)
{
    if (s.labelX + lw <= width - right_arrow_width)
        return;
    s.labelX -= step;
    s.leftManaged = true;
    if (s.labelX + lw <= width - right_arrow_width) {
        s.rightManaged = false;
        s.labelX = width - lw;
    }
}

void DwScrolledLabelJump(DwScrolledLabelState &s, bool to_end, int width, int lw)
{
    if (to_end) {
        s.labelX = width - lw;
        s.leftManaged = true;
        s.rightManaged = false;
    } else {
        s.labelX = 0;
        s.rightManaged = true;
        s.leftManaged = false;
    }
}
