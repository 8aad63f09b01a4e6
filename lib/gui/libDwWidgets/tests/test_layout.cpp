// Layouts of the caption and dialog widgets and the scrolled label's arithmetic.
#include <gtest/gtest.h>

#include <Xm/Xm.h>

#include "CaptionLayout.h"
#include "DialogLayout.h"
#include "ScrolledLabelLayout.h"

namespace {
// Checks the geometry of the caption, dialog and scrolled-label widgets on plain structures
// instead of real widgets. Caption and dialog tests work out a preferred size or hand over a width
// and height, then compare the resulting positions with sums written out term by term. The
// scrolled-label test keeps one state and moves it step by step, so its checks depend on their
// order. This helper makes a caption child whose current size equals its preferred one.
DwCaptionChild child(int width, int height, int alignment = DW_CAPTION_CENTER)
{
    DwCaptionChild c;
    c.preferredWidth = c.width = width;
    c.preferredHeight = c.height = height;
    c.alignment = alignment;
    return c;
}

// The layout needs the column widths found by the preferred-size pass, so that runs first. A width
// or height of 0 stands for the preferred one.
std::vector<DwCaptionRect> lay_out(const std::vector<DwCaptionChild> &children, int width = 0, int height = 0)
{
    DwCaptionParams p;
    DwCaptionSize s = DwCaptionPreferredSize(children, p);
    return DwCaptionLayout(children, p, s, width ? width : s.preferredWidth, height ? height : s.preferredHeight);
}

TEST(CaptionLayout, EmptyCaptionPrefersEightByFive)
{
    DwCaptionSize s = DwCaptionPreferredSize({}, DwCaptionParams{});
    EXPECT_EQ(s.preferredWidth, 8);
    EXPECT_EQ(s.preferredHeight, 5);
}

TEST(CaptionLayout, RowsOfCaptionsAndControls)
{
    // Caption column 50, control column 80; rows 30 (the tall control) and 20, spacing 8.
    std::vector<DwCaptionChild> c = {child(40, 20, DW_CAPTION_BOTTOM), child(80, 30), child(50, 20, DW_CAPTION_TOP),
                                     child(60, 20), child(30, 10)};
    // Children pair up in order, caption then control, so these five make two rows. The caption
    // column is the wider of 40 and 50, the control column the wider of 80 and 60. That gives a
    // width of 136 and a height of 63; the unpaired fifth child adds nothing.
    DwCaptionSize s = DwCaptionPreferredSize(c, DwCaptionParams{});
    EXPECT_EQ(s.captionWidth, 50);
    EXPECT_EQ(s.preferredWidth, 2 + 50 + 2 + 80 + 2);
    EXPECT_EQ(s.preferredHeight, 1 + 30 + 8 + 20 + 4);
    auto r = lay_out(c);
    EXPECT_EQ(r[0].x, 2 + 50 - 40);                   // right-aligned caption
    EXPECT_EQ(r[0].y + r[0].height, r[1].y + r[1].height);  // caption_bottom
    EXPECT_EQ(r[1].x, 2 + 50 + 2);
    EXPECT_EQ(r[2].y, 2 + 30 + 8);                    // caption_top of the second row
    EXPECT_FALSE(r[4].placed);                        // a caption without control
}

TEST(CaptionLayout, SeparatorsSolitaryChildrenAndStretching)
{
    DwCaptionChild sep = child(10, 2);
    sep.separator = true;
    // Given a y beforehand to show that the layout sets a separator's width but keeps its vertical
    // position.
    sep.y = 7;
    DwCaptionChild solitary = child(30, 10);
    solitary.solitary = DW_SOLITARY_CONTROL;
    DwCaptionChild stretch = child(20, 10);
    stretch.stretchHorizontal = true;
    stretch.stretchVertical = true;
    std::vector<DwCaptionChild> c = {child(40, 10), stretch, sep, solitary};
    auto r = lay_out(c, 200, 100);
    // The control begins at 4 + 40 + 2 = 46 less the right margin's share, so 154 of the 200
    // remain for it.
    EXPECT_EQ(r[1].width, 200 - (4 + 40 + 2));       // the space left
    EXPECT_GT(r[1].height, 10);                       // takes the extra height
    EXPECT_EQ(r[2].width, 200 - 4);
    EXPECT_EQ(r[2].y, 7);
    EXPECT_EQ(r[3].x, 2 + 40 + 2 - 30);              // right edge at the control column
}

TEST(DialogLayout, ButtonsShareTheRowEvenly)
{
    DwDialogBox ok{true, 0, 0, 40, 20, 0}, cancel{true, 0, 0, 58, 20, 0};
    // Both buttons get the width of the wider one, 58 plus 2. Two of 60 leave 180 of 300, split
    // into three gaps of 60: before, between and after them.
    DwDialogButtonMetrics m = DwDialogButtons({ok, cancel}, 300);
    EXPECT_EQ(m.width, 60);
    EXPECT_EQ(m.gap, 60);
    DwDialogParts p;
    p.messageArea = {true, 0, 0, 10, 17, 0};
    p.separator = {true, 0, 0, 10, 2, 0};
    p.workArea = {true, 0, 0, 100, 40, 0};
    p.buttons = {ok, cancel};
    // The parts stack upwards from the bottom edge: message at 181, buttons at 157, separator at
    // 151. The work area takes what is left, 147 high from y 2.
    DwDialogLayout(p, 300, 200);
    EXPECT_EQ(p.buttons[0].x, 60);
    EXPECT_EQ(p.buttons[1].x, 180);
    EXPECT_EQ(p.messageArea.y, 200 - 2 - 17);
    EXPECT_EQ(p.buttons[0].y, p.messageArea.y - (22 + 2));
    EXPECT_EQ(p.separator.y, p.buttons[0].y - 2 - 4);
    EXPECT_EQ(p.workArea.y, 2);
    EXPECT_EQ(p.workArea.height, p.separator.y - 2 - 2);
}

TEST(DialogLayout, PreferredSize)
{
    DwDialogParts p;
    p.messageArea = {true, 0, 0, 10, 17, 0};
    p.separator = {true, 0, 0, 10, 2, 0};
    p.workArea = {true, 0, 0, 100, 40, 1};
    int w, h;
    // The last box field is the border, counted on both sides: the work area needs 102 by 42. The
    // total comes to 106 by 69.
    DwDialogPreferredSize(p, &w, &h);
    EXPECT_EQ(w, 102 + 4);
    EXPECT_EQ(h, 2 * 3 + 17 + 2 + 42 + 2);  // no buttons: no button term
    p.buttons = {{true, 0, 0, 40, 20, 1}};
    DwDialogPreferredSize(p, &w, &h);
    // A button row adds 26: its height 20 plus two borders, 2 more, and one further spacing of 2,
    // making 95.
    EXPECT_EQ(h, 2 * 4 + 22 + 2 + 17 + 2 + 42 + 2);
    EXPECT_EQ(DwDialogButtons({}, 300).gap, 0);
}

TEST(ScrolledLabel, ArrowWidth)
{
    EXPECT_EQ(DwScrolledLabelArrowWidth(20), 15);
    EXPECT_EQ(DwScrolledLabelArrowWidth(40), 18);
}

TEST(ScrolledLabel, PlacingAndStepping)
{
    DwScrolledLabelState s;
    // A label of 60 fits in 100, so it simply sits at the right end, at 40, and no arrow is shown.
    DwScrolledLabelPlace(s, 100, 60, XmALIGNMENT_END, DW_SCROLL_BEGINNING);
    EXPECT_EQ(s.labelX, 40);
    EXPECT_FALSE(s.leftManaged || s.rightManaged);
    DwScrolledLabelPlace(s, 100, 300, XmALIGNMENT_BEGINNING, DW_SCROLL_BEGINNING);
    EXPECT_EQ(s.labelX, 0);
    EXPECT_TRUE(s.rightManaged);
    EXPECT_FALSE(s.leftManaged);
    int steps = 0;
    // The limit keeps a step that never arrives from hanging the test. As 7 doesn't divide the 200
    // to be scrolled, the last step has to be cut short to land exactly on the edge.
    while (s.rightManaged && steps < 1000) {
        DwScrolledLabelStepRight(s, 7, 100, 300, 15);
        ++steps;
    }
    EXPECT_EQ(s.labelX, 100 - 300);  // flush right
    EXPECT_TRUE(s.leftManaged);
    // The counter goes on from the first loop, so the limit of 2000 covers both directions
    // together.
    while (s.leftManaged && steps < 2000) {
        DwScrolledLabelStepLeft(s, 7, 15);
        ++steps;
    }
    EXPECT_EQ(s.labelX, 0);
    EXPECT_TRUE(s.rightManaged);
    // Asking for the end overrides the alignment: 100 - 300 puts the label at -200 at once, with
    // just the left arrow.
    DwScrolledLabelPlace(s, 100, 300, XmALIGNMENT_BEGINNING, DW_SCROLL_END);
    EXPECT_EQ(s.labelX, -200);
    EXPECT_TRUE(s.leftManaged && !s.rightManaged);
}
}

TEST(DialogLayout, SideBySidePositionsFollowTheWidths)
{
    // There is one more edge than there are widths. Each is the running sum scaled to 100 and
    // rounded down: 50 of 200 gives 25, and 10 of 30 gives 33. The last edge is exactly 100, so
    // rounding leaves no strip at the right.
    const struct {
        std::vector<int> widths;
        std::vector<int> edges;
    } cases[] = {
        {{50, 150}, {0, 25, 100}},
        {{10, 10, 10}, {0, 33, 66, 100}},
        {{40}, {0, 100}},
        {{0, 0}, {0, 100, 100}},  // nothing to share: every edge at the right
        {{}, {100}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DwSideBySidePositions(c.widths, 100), c.edges);
}
