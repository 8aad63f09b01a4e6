// Arithmetic of the scrolled label: where the inner label stands and which arrows show.
#pragma once

enum { DW_SCROLL_BEGINNING = 0, DW_SCROLL_CENTER = 1, DW_SCROLL_END = 2 };

struct DwScrolledLabelState {
    int labelX = 0;
    bool leftManaged = false;
    bool rightManaged = false;
};

// Arrow width for a label LABEL_HEIGHT high: the larger of 15 and 0.45 times the height.
int DwScrolledLabelArrowWidth(int label_height);
// Vertical position of the label (outer height LH) in a widget HEIGHT high.
int DwScrolledLabelY(int height, int lh);
// Places a label of outer width LW in a widget WIDTH wide: a label that fits stands by
// ALIGNMENT (XmALIGNMENT_*) without arrows, a wider one by SCROLLED (DW_SCROLL_*).
void DwScrolledLabelPlace(DwScrolledLabelState &s, int width, int lw, unsigned char alignment, unsigned char scrolled);
// One step of STEP pixels towards the text's beginning (left arrow) or end (right arrow).
void DwScrolledLabelStepLeft(DwScrolledLabelState &s, int step, int left_arrow_width);
void DwScrolledLabelStepRight(DwScrolledLabelState &s, int step, int width, int lw, int right_arrow_width);
// The jump of the Ctrl-click: to the beginning or flush to the end.
void DwScrolledLabelJump(DwScrolledLabelState &s, bool to_end, int width, int lw);
