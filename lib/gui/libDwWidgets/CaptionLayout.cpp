/*
 * Does the arithmetic of a two-column form on plain child descriptions, without touching widgets.
 * Both public functions walk the same rows through for_each_row, so measuring and placing agree on
 * how children pair up. DwCaptionPreferredSize must run first, because DwCaptionLayout takes its
 * column width and height totals to place the rows and share out spare height.
 */
#include "CaptionLayout.h"

#include <algorithm>
#include <functional>

namespace {
// A border lies outside the width and is counted on both sides: 100 wide with a border of 2 takes
// 104.
int outer_width(const DwCaptionChild &c) { return c.preferredWidth + 2 * c.border; }
int outer_height(const DwCaptionChild &c) { return c.preferredHeight + 2 * c.border; }

bool own_row(const DwCaptionChild &c) { return c.separator || c.solitary != DW_NOT_SOLITARY; }

// Calls ROW(first, second) for each row: SECOND is -1 for a row of its own.
void for_each_row(const std::vector<DwCaptionChild> &children, const std::function<void(int, int)> &row)
{
    const int n = static_cast<int>(children.size());
    // Only the first child of a row is tested with own_row, so whatever follows an ordinary
    // caption becomes its control, even a separator.
    for (int i = 0; i < n;) {
        if (own_row(children[static_cast<std::size_t>(i)])) {
            row(i, -1);
            ++i;
        } else if (i + 1 < n) {
            row(i, i + 1);
            i += 2;
        } else {
            // A last child without a partner gets no row: it adds nothing to the size and is not
            // placed.
            break;
        }
    }
}
}

DwCaptionSize DwCaptionPreferredSize(const std::vector<DwCaptionChild> &children, const DwCaptionParams &p)
{
    DwCaptionSize s;
    // Both columns start at 1, so neither has zero width when there are no rows.
    int caption = 1, control = 1, solitary_label = 0, rows = 0, fixed = 0, stretch = 0, count = 0;
    for_each_row(children, [&](int first, int second) {
        const DwCaptionChild &a = children[static_cast<std::size_t>(first)];
        int height;
        if (second < 0) {
            // A solitary control is placed to end where the control column starts, so it widens
            // the caption column, while a solitary area starts there and widens the control
            // column. A separator that is not solitary adds height alone.
            if (a.solitary == DW_SOLITARY_CONTROL)
                caption = std::max(caption, outer_width(a));
            else if (a.solitary == DW_SOLITARY_AREA)
                control = std::max(control, outer_width(a));
            else if (a.solitary == DW_SOLITARY_LABEL)
                solitary_label = std::max(solitary_label, outer_width(a));
            height = outer_height(a);
            fixed += height;
        } else {
            const DwCaptionChild &b = children[static_cast<std::size_t>(second)];
            caption = std::max(caption, outer_width(a));
            control = std::max(control, outer_width(b));
            // The whole row counts as stretching or fixed according to its control, even where the
            // caption is the taller of the two.
            height = std::max(outer_height(a), outer_height(b));
            (b.stretchVertical ? stretch : fixed) += height;
        }
        rows += height;
        ++count;
    });
    // Spacing goes between rows only: three rows with a spacing of 8 add 16. The test keeps zero
    // rows from giving a negative amount.
    const int spacings = count > 1 ? (count - 1) * p.verticalSpacing : 0;
    s.captionWidth = caption;
    s.controlWidth = control;
    s.totalHeight = rows + spacings + 2 * p.marginHeight;
    // Fixed and stretching heights always add up to totalHeight, since spacing and margins are
    // counted as fixed.
    s.fixedHeight = fixed + spacings + 2 * p.marginHeight;
    s.stretchHeight = stretch;
    // With a caption of 80, a control of 120, and spacing and margin of 2, this gives 202 + 4 =
    // 206. A solitary label 250 wide spans both columns and raises it to 254.
    s.preferredWidth = std::max(solitary_label, caption + control + p.horizontalSpacing) + 2 * p.marginWidth;
    // The extra pixel puts the preferred height just above totalHeight, so at that height the
    // layout takes its proportional branch and stretching controls get no less than their
    // preferred height.
    s.preferredHeight = 1 + rows + spacings + 2 * p.marginHeight;
    return s;
}

std::vector<DwCaptionRect> DwCaptionLayout(const std::vector<DwCaptionChild> &children, const DwCaptionParams &p,
                                           const DwCaptionSize &size, int width, int height)
{
    std::vector<DwCaptionRect> out(children.size());
    const int control_start = p.marginWidth + size.captionWidth + p.horizontalSpacing;
    // Width left for a control with its borders. In the 206 wide example it is 206 - 86 = 120; a
    // widget too narrow for its captions still gets 1.
    int space = width - (2 * p.marginWidth + size.captionWidth + p.horizontalSpacing);
    if (space <= 0)
        space = 1;
    int y = p.marginHeight;
    for_each_row(children, [&](int first, int second) {
        const DwCaptionChild &a = children[static_cast<std::size_t>(first)];
        DwCaptionRect &ra = out[static_cast<std::size_t>(first)];
        ra.placed = true;
        int row_height;
        if (second < 0) {
            ra.y = y;
            ra.width = a.width;
            ra.height = a.height;
            if (a.separator) {
                ra.x = p.marginWidth;
                ra.y = a.y;
                ra.width = std::max(1, width - 2 * a.border - 2 * p.marginWidth);
            } else if (a.solitary == DW_SOLITARY_LABEL) {
                ra.x = p.marginWidth;
            } else if (a.solitary == DW_SOLITARY_CONTROL) {
                ra.x = control_start - a.width;
            } else {
                ra.x = control_start - (a.optionMenuShift ? DW_OPTION_MENU_SHIFT : 0);
            }
            row_height = a.height + 2 * a.border;
        } else {
            const DwCaptionChild &b = children[static_cast<std::size_t>(second)];
            DwCaptionRect &rb = out[static_cast<std::size_t>(second)];
            rb.placed = true;
            const int caption_outer_h = a.height + 2 * a.border;
            int ch = b.preferredHeight;
            // Shares the height beyond the fixed part in proportion to the controls' outer
            // heights. With height 140, fixed 50 and stretch 60, controls of 20 and 40 without
            // borders get 90 * 20 / 60 = 30 and 60. Multiplying before dividing matters, as 20 /
            // 60 alone would be 0.
            if (b.stretchVertical && height > size.totalHeight && size.stretchHeight > 0)
                ch = std::max(1, (height - size.fixedHeight) * (b.preferredHeight + 2 * b.border) / size.stretchHeight -
                                     2 * b.border);
            else if (b.stretchVertical && height <= size.totalHeight)
                ch = std::max(1, caption_outer_h - 2 * b.border);
            row_height = std::max(caption_outer_h, ch + 2 * b.border);

            ra.width = a.width;
            ra.height = a.height;
            // Right-aligns the caption: one 50 wide in an 80 column with a margin of 2 starts at
            // 32.
            ra.x = p.marginWidth + size.captionWidth - (a.width + 2 * a.border);
            // In a row of 30, a caption of 20 sits 0, 10 or 5 below the row's top for top, bottom
            // and any other alignment.
            ra.y = a.alignment == DW_CAPTION_TOP      ? y
                   : a.alignment == DW_CAPTION_BOTTOM ? y + row_height - caption_outer_h
                                                      : y + (row_height - caption_outer_h) / 2;

            int cw = b.preferredWidth;
            // A control too wide for the column is cut to fit, and one asked to stretch fills it.
            // Others keep their preferred width.
            if (cw + 2 * b.border > space || p.stretchAllHorizontal || b.stretchHorizontal)
                cw = space - 2 * b.border;
            rb.x = control_start - (b.optionMenuShift ? DW_OPTION_MENU_SHIFT : 0);
            // Centres a control that is shorter than its row: 24 high in a row of 30 starts 3
            // down.
            rb.y = y + (row_height - (ch + 2 * b.border)) / 2;
            rb.width = std::max(1, cw);
            rb.height = std::max(1, ch);
        }
        y += row_height + p.verticalSpacing;
    });
    return out;
}
