/*
 * Computes the dialog's preferred size and its children's rectangles from plain numbers, without
 * touching a widget. DwDialogButtons reduces the buttons to one common size, which both the
 * preferred size and the layout build on. The layout works upwards from the message line at the
 * bottom and gives the work area whatever height is left.
 */
#include "DialogLayout.h"

#include <algorithm>

namespace {
int outer_height(const DwDialogBox &b) { return b.present ? b.height + 2 * b.border : 0; }
int outer_width(const DwDialogBox &b) { return b.present ? b.width + 2 * b.border : 0; }
// X windows may not have a zero width or height, so computed sizes are held at 1 or more.
int at_least_1(int v) { return std::max(1, v); }
}

DwDialogButtonMetrics DwDialogButtons(const std::vector<DwDialogBox> &buttons, int dialog_width)
{
    DwDialogButtonMetrics m;
    m.count = static_cast<int>(buttons.size());
    if (m.count == 0)
        return m;
    for (const DwDialogBox &b : buttons) {
        m.width = std::max(m.width, b.width);
        m.height = std::max(m.height, b.height);
        m.border = std::max(m.border, b.border);
    }
    m.width += 2;
    m.height += 2;
    // There is a gap before, between and after the buttons, hence count + 1. Three borderless
    // buttons of common width 80 in 400 give (400 - 240) / 4 = 40, so they start at 40, 160 and
    // 280. A row too wide for the dialog gets gap 0.
    int gap = (dialog_width - m.count * (m.width + m.border)) / (m.count + 1);
    m.gap = gap > 0 ? gap : 0;
    return m;
}

void DwDialogPreferredSize(const DwDialogParts &p, int *width, int *height)
{
    const DwDialogButtonMetrics m = DwDialogButtons(p.buttons, 0);
    *width = std::max({outer_width(p.workArea), outer_width(p.internalWorkArea), m.count * m.width + 2 * m.border}) + 4;
    int present = (m.count > 0 ? 1 : 0);
    int heights = 0;
    for (const DwDialogBox *b : {&p.internalWorkArea, &p.workArea, &p.messageArea, &p.separator}) {
        present += b->present ? 1 : 0;
        heights += outer_height(*b);
    }
    const int button_term = m.count > 0 ? m.height + 2 * m.border : 0;
    *height = 2 * present + button_term + heights + 2;
}

void DwDialogLayout(DwDialogParts &p, int width, int height)
{
    if (!p.messageArea.present || !p.separator.present)
        return;
    DwDialogBox &msg = p.messageArea;
    msg.x = 2;
    msg.width = at_least_1(width - 4 - 2 * msg.border);
    msg.height = at_least_1(msg.height);
    msg.y = height - 2 - 2 * msg.border - msg.height;

    const DwDialogButtonMetrics m = DwDialogButtons(p.buttons, width);
    const int button_y = msg.y - (m.height + 2 + 2 * msg.border);
    int x = m.gap;
    for (DwDialogBox &b : p.buttons) {
        b.x = x;
        b.y = button_y;
        b.width = at_least_1(m.width);
        b.height = at_least_1(m.height);
        b.border = m.border;
        x += m.width + 2 * m.border + m.gap;
    }

    DwDialogBox &sep = p.separator;
    sep.x = 2;
    sep.height = at_least_1(sep.height);
    sep.y = button_y - 2 * m.border - sep.height - 4;
    sep.width = at_least_1(width - 4 - 2 * sep.border);

    DwDialogBox &internal = p.internalWorkArea;
    if (internal.present) {
        internal.x = 2;
        internal.y = 2;
        internal.width = at_least_1(width - 4);
        internal.height = at_least_1(internal.height);
    }
    DwDialogBox &work = p.workArea;
    if (work.present) {
        work.x = 2;
        work.y = internal.present ? 4 + outer_height(internal) : 2;
        work.width = at_least_1(width - 4);
        // For a dialog 300 high without borders, a message 20 high is at y 278, buttons 30 high at
        // 246 and a separator 2 high at 240; a work area starting at 2 then gets 240 - 2 - 2 =
        // 236.
        work.height = at_least_1(sep.y - 2 - sep.border - work.y);
    }
}

std::vector<int> DwSideBySidePositions(const std::vector<int> &widths, int fraction_base)
{
    long total = 0;
    for (int w : widths)
        total += w;
    std::vector<int> edges{0};
    long sum = 0;
    for (int w : widths) {
        sum += w;
        // Dividing the running sum, not single widths, keeps rounding errors from adding up:
        // widths 10, 20, 30 over base 100 give edges 0, 16, 50, 100. If the widths sum to zero,
        // the first child spans the whole form.
        edges.push_back(total > 0 ? static_cast<int>(sum * fraction_base / total) : fraction_base);
    }
    // For an empty list this overwrites the initial 0, leaving the single edge FRACTION_BASE.
    edges.back() = fraction_base;
    return edges;
}
