// Numeric cores of the canvas: rectangles, event names, double-click timing, arrow heads,
// the contour tree layout and the tile's cell arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "GwArrow.h"
#include "GwEvent.h"
#include "GwRect.h"
#include "GwTileGrid.h"
#include "GwTreeLayout.h"

namespace {
// Narrows plain ints to the short fields of XRectangle, so the tables can hold literals without
// casts.
XRectangle R(int x, int y, int w, int h)
{
    return XRectangle{short(x), short(y), (unsigned short)w, (unsigned short)h};
}
// XRectangle has no comparison of its own; as a tuple of ints it can be compared and printed by
// EXPECT_EQ.
std::tuple<int, int, int, int> T(const XRectangle &r) { return {r.x, r.y, r.width, r.height}; }
}  // namespace

TEST(Rect, IntersectionAndBounding)
{
    // Rectangles that do not meet still give a defined intersection: the larger x and y with size
    // zero, never a negative size. For (0, 0) and (20, 20) that is {20, 20, 0, 0}. An empty
    // rectangle adds nothing to the bounding box.
    struct Case {
        XRectangle a, b;
        std::tuple<int, int, int, int> intersection, bounding;
    } cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 10, 10), {5, 5, 5, 5}, {0, 0, 15, 15}},
        {R(0, 0, 10, 10), R(20, 20, 5, 5), {20, 20, 0, 0}, {0, 0, 25, 25}},
        {R(3, 3, 0, 7), R(20, 20, 5, 5), {20, 20, 0, 0}, {20, 20, 5, 5}},  // empty a: b
        {R(1, 2, 3, 4), R(9, 9, 5, 0), {9, 9, 0, 0}, {1, 2, 3, 4}},         // empty b: a
    };
    for (const Case &c : cases) {
        XRectangle r;
        GwRectIntersection(c.a, c.b, r);
        EXPECT_EQ(T(r), c.intersection);
        GwRectBounding(c.a, c.b, r);
        EXPECT_EQ(T(r), c.bounding);
    }
}

TEST(Rect, Order)
{
    // The second rectangle starts further right and further down than the first, so the first
    // comes before it for the sides -1 to 3. Side 7 answers false for the same pair.
    const XRectangle a = R(10, 10, 10, 10), lower = R(12, 15, 5, 5);
    struct Case {
        int side;
        bool a_b;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {-1, true}, {7, false}};
    for (const Case &c : cases)
        EXPECT_EQ(GwRectOrder(a, lower, c.side), c.a_b) << c.side;
    EXPECT_FALSE(GwRectOrder(lower, a, 0));
    EXPECT_FALSE(GwRectOrder(a, R(0, 0, 30, 30), 1));
}

TEST(Rect, Clipvector)
{
    // Covers columns 0 to 99 and rows 0 to 49, so clipped ends stop at 99 and 49, not at 100 and
    // 50.
    const XRectangle r = R(0, 0, 100, 50);
    struct Case {
        int x0, y0, x1, y1;
        int result;
        int cx0, cy0, cx1, cy1;
    } cases[] = {
        {10, 10, 20, 20, 1, 10, 10, 20, 20},        // inside: unchanged
        {-50, 25, 150, 25, 1, 0, 25, 99, 25},       // across: clipped to the last column
        {-10, -10, -5, 60, 0, 0, 0, 0, 0},          // wholly left: rejected
        {200, 0, 300, 40, 0, 0, 0, 0, 0},           // wholly right: rejected
        {50, -20, 50, 80, 1, 50, 0, 50, 49},
    };
    for (const Case &c : cases) {
        // The function rewrites the end points in place, so each case works on copies.
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(GwRectClipvector(r, x0, y0, x1, y1), c.result);
        // For a rejected line the coordinates are not checked; the zeros in those rows are only
        // fillers.
        if (c.result) {
            EXPECT_EQ(std::make_tuple(x0, y0, x1, y1), std::make_tuple(c.cx0, c.cy0, c.cx1, c.cy1));
        }
    }
}

TEST(Rect, OverlapIsStrict)
{
    // The first rectangle ends at column 9 and the second starts at column 10: touching edges
    // share no pixel. In the next line they share the single pixel (9, 9).
    EXPECT_FALSE(GwRectOverlap(R(0, 0, 10, 10), R(10, 0, 5, 5)));
    EXPECT_TRUE(GwRectOverlap(R(0, 0, 10, 10), R(9, 9, 5, 5)));
}

TEST(Event, Names)
{
    // Covers the edges of the name table: 0 and 35 still have names, while -1 and 99 must give
    // "BadEvent" and not an entry from outside the table.
    struct Case {
        int type;
        const char *name;
    } cases[] = {{0, "XEvent0"}, {2, "KeyPress"}, {12, "Expose"}, {34, "MappingNotify"},
                 {35, "LASTEvent"}, {99, "BadEvent"}, {-1, "BadEvent"}};
    for (const Case &c : cases)
        EXPECT_STREQ(GwEventName(c.type), c.name) << c.type;
}

TEST(Event, FieldsByKind)
{
    XEvent e{};
    e.type = ButtonPress;
    e.xbutton.x = 7;
    e.xbutton.y = 9;
    e.xbutton.button = Button1;
    e.xbutton.state = ShiftMask;
    e.xbutton.time = 12345;
    timeval t;
    GwEventTime(&e, t);
    // X event times are in milliseconds: 12345 splits into 12 seconds and 345000 microseconds.
    EXPECT_EQ(t.tv_sec, 12);
    EXPECT_EQ(t.tv_usec, 345000);
    EXPECT_TRUE(GwEventMouseLeftIsDown(&e));
    EXPECT_TRUE(GwEventShiftIsDown(&e));
    EXPECT_FALSE(GwEventCtrlIsDown(&e));
    GwSetEventX(&e, 40);
    EXPECT_EQ(GwEventX(&e), 40);
    EXPECT_EQ(GwEventY(&e), 9);
    // The button number stays in the event. The plain test for the left button still holds on a
    // release, while the "down" test also asks for a press.
    e.type = ButtonRelease;
    EXPECT_TRUE(GwEventMouseLeft(&e));
    EXPECT_FALSE(GwEventMouseLeftIsDown(&e));
    e.type = MapNotify;
    // An event kind without a position answers -1, and one without a time gives zero.
    EXPECT_EQ(GwEventX(&e), -1);
    GwEventTime(&e, t);
    EXPECT_EQ(t.tv_sec, 0);
}

TEST(Event, Kinds)
{
    struct Case {
        int type;
        unsigned button;
        bool isButton, isKey, isDown, middle, middleDown, right, rightDown;
    } cases[] = {
        {ButtonPress, Button2, true, false, true, true, true, false, false},
        {ButtonRelease, Button2, true, false, false, true, false, false, false},
        {ButtonPress, Button3, true, false, true, false, false, true, true},
        {ButtonRelease, Button3, true, false, false, false, false, true, false},
        {KeyPress, 0, false, true, true, false, false, false, false},
        {KeyRelease, 0, false, true, false, false, false, false, false},
        {MotionNotify, Button2, false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        XEvent e{};
        e.type = c.type;
        // XEvent is a union, so writing the button into a key or motion event would overwrite one
        // of their own fields. The Button2 in the motion row is therefore never stored; that row
        // checks that the event type alone rules out a button.
        if (c.type == ButtonPress || c.type == ButtonRelease)
            e.xbutton.button = c.button;
        EXPECT_EQ(GwEventIsButton(&e), c.isButton) << c.type;
        EXPECT_EQ(GwEventIsKey(&e), c.isKey) << c.type;
        // A key press counts as down as well, not just a button press.
        EXPECT_EQ(GwEventIsDown(&e), c.isDown) << c.type;
        EXPECT_EQ(GwEventMouseMiddle(&e), c.middle) << c.type;
        EXPECT_EQ(GwEventMouseMiddleIsDown(&e), c.middleDown) << c.type;
        EXPECT_EQ(GwEventMouseRight(&e), c.right) << c.type;
        EXPECT_EQ(GwEventMouseRightIsDown(&e), c.rightDown) << c.type;
    }
}

TEST(Event, StateAndPositionOfEachKind)
{
    // Events whose state is read, and those whose x and y are read and set.
    struct Case {
        int type;
        bool hasState, hasPosition;
    } cases[] = {{KeyPress, true, true},          {ButtonRelease, true, true},    {MotionNotify, true, true},
                 {EnterNotify, true, true},       {LeaveNotify, true, true},      {Expose, false, true},
                 {GraphicsExpose, false, true},   {CreateNotify, false, true},    {ReparentNotify, false, true},
                 {ConfigureNotify, false, true},  {ConfigureRequest, false, true}, {GravityNotify, false, true},
                 {FocusIn, false, false},         {PropertyNotify, false, false}};
    for (const Case &c : cases) {
        XEvent e{};
        e.type = c.type;
        // Each kind keeps its modifier state in its own structure, so the mask has to be written
        // through the matching member.
        switch (c.type) {
        case KeyPress: e.xkey.state = ControlMask; break;
        case ButtonRelease: e.xbutton.state = ControlMask; break;
        case MotionNotify: e.xmotion.state = ControlMask; break;
        case EnterNotify:
        case LeaveNotify: e.xcrossing.state = ControlMask; break;
        default: break;
        }
        // Kinds without a state must report 0 and not whatever lies at that place in the union.
        EXPECT_EQ(GwEventModifierState(&e), c.hasState ? unsigned(ControlMask) : 0u) << c.type;
        EXPECT_EQ(GwEventCtrlIsDown(&e), c.hasState) << c.type;
        // The two values differ, so swapping x and y would be noticed. On kinds without a position
        // the setters have no visible effect and the getters stay at -1.
        GwSetEventX(&e, 31);
        GwSetEventY(&e, 47);
        EXPECT_EQ(GwEventX(&e), c.hasPosition ? 31 : -1) << c.type;
        EXPECT_EQ(GwEventY(&e), c.hasPosition ? 47 : -1) << c.type;
    }
}

TEST(DblClick, LimitInTenths)
{
    // The limit of 5 tenths includes everything below 600 ms: 599 ms counts as 5 whole tenths, 600
    // ms as 6.
    struct Case {
        long ms;
        bool dbl;
    } cases[] = {{0, true}, {200, true}, {599, true}, {600, false}, {700, false}};
    for (const Case &c : cases) {
        // Starting at 10.95 s makes the longer gaps cross into the next second. A gap of 200 ms
        // ends at 11.15 s, where the microseconds differ by -800000 and must be balanced by the
        // extra second.
        const timeval first{10, 950000};
        timeval second{10 + (950 + c.ms) / 1000, static_cast<suseconds_t>(((950 + c.ms) % 1000) * 1000)};
        EXPECT_EQ(isDblClick(first, second, 5), c.dbl) << c.ms;
    }
}

TEST(Arrow, BarbsOfAnEndHead)
{
    GwArrowHead head;
    head.style = GwArrowFilled;
    // The tip comes first, then the other end of the line. The barbs lie 10 * cos(pi/6) = 8.66
    // behind the tip, hence 91, and 5 to each side.
    GwCalcArrowTips(head, 100, 0, 0, 0);
    EXPECT_EQ(std::make_pair(int(head.barb1.x), int(head.barb1.y)), std::make_pair(91, -5));
    EXPECT_EQ(std::make_pair(int(head.barb2.x), int(head.barb2.y)), std::make_pair(91, 5));
    // For a filled head the inner point sits on the axis between the barbs and the tip.
    EXPECT_EQ(std::make_pair(int(head.inner.x), int(head.inner.y)), std::make_pair(93, 0));
    GwArrowHead none;
    const GwArrowHead heads[2] = {none, head};
    // Only the second head has a style. Its barbs stretch the flat line to rows -5 to 5, a height
    // of 11, while columns 0 to 100 give a width of 101.
    EXPECT_EQ(T(GwCalcLineRect(0, 0, 100, 0, heads)), std::make_tuple(0, -5, 101, 11));
}

TEST(Arrow, CoincidentEndsPointAlongPi)
{
    GwArrowHead head;
    head.style = GwArrowOpen;
    // Equal points define no direction, so a fixed one is used. The barbs then lie to the left of
    // the tip, as for a line that runs to the right.
    GwCalcArrowTips(head, 50, 50, 50, 50);
    EXPECT_EQ(head.barb1.x, 41);  // cos(pi + pi/6) * 10
    EXPECT_EQ(head.barb1.y, 45);
    EXPECT_EQ(head.inner.x, 50);  // open heads: the tip
}

TEST(Arrow, AngleSetterHalvesTheDefault)
{
    // Passing 1920 to the conversion gives half the angle that a new head starts with, so setting
    // that value is not the same as leaving the default.
    EXPECT_DOUBLE_EQ(GwArrowHalfAngle(1920), M_PI / 12);
    EXPECT_DOUBLE_EQ(GwArrowHead{}.halfAngle, M_PI / 6);
}

namespace {
// Sizes are given along the direction of growth and across it, so the same layout can serve trees
// that grow right or down.
GwTreeLayoutNode node(int depth_size, int breadth_size)
{
    GwTreeLayoutNode n;
    n.depthSize = depth_size;
    n.breadthSize = breadth_size;
    return n;
}
}  // namespace

TEST(TreeLayout, ParentWithTwoChildren)
{
    // The root of size zero stands in the place of the tree object, whose first real node is top.
    // The nodes point to each other, so they must outlive the layout call.
    GwTreeLayoutNode root = node(0, 0), top = node(40, 30), a = node(40, 30), b = node(40, 30);
    top.kids = {&a, &b};
    root.kids = {&top};
    GwTreeLayout(30, 4).layout(&root);
    // The parent's depth 40, the level distance 30 and the border 4 add up to 74.
    EXPECT_EQ(a.offsetX, 74);
    // The offset is counted from the previous sibling, not from the parent: the breadth 30 plus a
    // border of 4 on each side.
    EXPECT_EQ(b.offsetY, 38);
    EXPECT_EQ(a.offsetY, -19);  // centred: -19 + 38 / 2 = 0
    // The two children span 2 * 38 = 76, and a margin of 30 makes 106, the height that the tree
    // test on a real canvas expects.
    EXPECT_EQ(root.breadthMax - root.breadthMin + 30, 106);
    EXPECT_EQ(root.depth + 30, 186);
}

TEST(TreeLayout, ContoursPackSubtrees)
{
    // Two subtrees side by side: the second packs against the first's contour, not its box.
    GwTreeLayoutNode top = node(20, 20), left = node(20, 20), right = node(20, 20);
    GwTreeLayoutNode deep = node(20, 20), deeper = node(20, 20);
    left.kids = {&deep};
    deep.kids = {&deeper};
    top.kids = {&left, &right};
    GwTreeLayout layout(30, 4);
    layout.layout(&top);
    EXPECT_EQ(right.offsetY, 28);  // 20 + 2 * 4: leaves of the same depth touch borders
    EXPECT_GT(layout.segmentsInUse(), 0);
    GwTreeLayoutNode leaf = node(10, 10);
    layout.layout(&leaf);  // the next layout starts from an empty pool
    // A single leaf takes three contour segments; segments kept from the larger tree would push
    // the count higher.
    EXPECT_EQ(layout.segmentsInUse(), 3);
}

TEST(TreeLayout, Offset)
{
    // Segments that do not face each other need no push; facing ones are pushed apart by
    // the overlap, never pulled together.
    EXPECT_EQ(GwTreeOffset(0, 0, 10, 0, 0, 0), 0);     // b1 <= p1
    EXPECT_EQ(GwTreeOffset(-20, 0, 10, 0, 10, 0), 0);  // p1 + a1 <= 0
    // From here on the segments face each other. The push is the last argument minus the second: 0
    // + 5 = 5, then 3 + 5 = 8, while 3 - 20 = -17 is cut to 0.
    EXPECT_EQ(GwTreeOffset(0, -5, 10, 0, 10, 0), 5);
    EXPECT_EQ(GwTreeOffset(0, -5, 10, 0, 10, 3), 8);
    EXPECT_EQ(GwTreeOffset(0, 20, 10, 0, 10, 3), 0);
}

TEST(Tile, CellArithmetic)
{
    // One leading gap, then a cell and a gap for each place: 15 + 4 * (1 + 15) = 79.
    EXPECT_EQ(GwTileExtent(15, 1, 4), 79);
    EXPECT_EQ(GwTileExtent(15, 1, 1), 31);
    // Layout 1 fills row by row, so index 4 in four columns is column 0 of row 1. Layout 0 fills
    // column by column, so index 6 with four rows is column 1, row 2.
    struct Case {
        int layout, index, columns, rows, column, row;
    } cases[] = {{1, 4, 4, 2, 0, 1}, {1, 3, 4, 2, 3, 0}, {0, 4, 3, 4, 1, 0}, {0, 6, 3, 4, 1, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(GwTileColumnRow(c.layout, c.index, c.columns, c.rows), std::make_pair(c.column, c.row));
        // The reverse mapping must lead back to the same index.
        EXPECT_EQ(GwTileCellIndex(c.layout, c.column, c.row, c.columns, c.rows), c.index);
    }
    // Without a range check, column 4 of row 0 would give index 4, which belongs to column 0 of
    // row 1.
    EXPECT_EQ(GwTileCellIndex(1, 4, 0, 4, 2), -1);
    EXPECT_EQ(GwTileCellIndex(1, 0, -1, 4, 2), -1);
}

TEST(Tile, Alignment)
{
    // A 10x6 child in a 40x30 cell.
    struct Case {
        int align, dx, dy;
    } cases[] = {{0, 0, 0}, {4, 15, 12}, {8, 30, 24}, {2, 30, 0}, {6, 0, 24}};
    for (const Case &c : cases) {
        EXPECT_EQ(GwTileAlignOffset(GwTileAlignX(c.align), 40, 10), c.dx) << c.align;
        EXPECT_EQ(GwTileAlignOffset(GwTileAlignY(c.align), 30, 6), c.dy) << c.align;
    }
}

TEST(Tile, ViewConstrained)
{
    // With gaps of 15, three cells of 40 need 15 + 3 * 55 = 180 and fit into 200, while a fourth
    // would need 235. Ten children in three columns make four rows; for layout 1 the two numbers
    // swap roles.
    struct Case {
        int layout, extent, cell, managed, columns, rows;
    } cases[] = {
        {0, 200, 40, 10, 3, 4},
        {0, 1000, 40, 3, 3, 1},   // empty columns are dropped
        {0, 10, 40, 5, 1, 5},     // at least one column
        {1, 200, 40, 10, 4, 3},   // rows fitted instead
    };
    for (const Case &c : cases) {
        const GwTileDimensions d = GwTileViewConstrained(c.layout, c.extent, 15, c.cell, 10, c.managed);
        EXPECT_EQ(std::make_pair(d.columns, d.rows), std::make_pair(c.columns, c.rows)) << c.extent;
    }
}

TEST(Tile, CompactClosesHoles)
{
    int a = 1, b = 2, c = 3;
    std::vector<int *> cells = {&a, nullptr, &b, nullptr, &c, nullptr};
    std::vector<int> moved;
    GwTileCompact(cells, 5, [&](int index) { moved.push_back(index); });
    EXPECT_EQ(cells, (std::vector<int *>{&a, &b, &c, nullptr, nullptr, nullptr}));
    // The callback receives the new index of each entry that moved: b goes from 2 to 1 and c from
    // 4 to 2. The first entry is already in place and is not reported.
    EXPECT_EQ(moved, (std::vector<int>{1, 2}));
}
