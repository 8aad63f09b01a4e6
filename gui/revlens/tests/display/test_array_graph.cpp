// The node grid on a real display: its look-ups, sizing, default layout and scrolling.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawText.h"
#include "rlArrayGraph.h"
#include "rl_display.h"

namespace {

// Gives the tests a ready-made graph on plain widgets, and a short way to make labelled nodes for
// it.
class Grid : public Array_graph {
public:
    Grid(Widget area, Widget hscroll, Widget vscroll, int fixed_height)
    {
        array_graph_init(area, hscroll, vscroll, fixed_height, 1);
    }
    // The node is created on the graph's own tile, but it can be looked up only after add_node has
    // registered it.
    GwRectobj *text(const char *label) { return new GwDrawText(tile(), label); }
};

class ArrayGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = rl_open_display(app_);
        // A fatal failure here skips the test body, yet TearDown still runs, so the members set
        // further on may still be null there.
        ASSERT_TRUE(display_);
        shell_ = XtVaAppCreateShell("revlens", "XRevlens", applicationShellWidgetClass, display_, XmNwidth, 300,
                                    XmNheight, 200, nullptr);
        Widget scroll = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, shell_, XmNscrollingPolicy,
                                                XmAUTOMATIC, nullptr);
        area_ = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, scroll, XmNwidth, 240, XmNheight, 150,
                                        nullptr);
        XtRealizeWidget(shell_);
        // The automatic scrolling policy makes the scrolled window create its own scroll bars.
        // They are fetched from it here because the grid needs them at construction.
        XtVaGetValues(scroll, XmNhorizontalScrollBar, &hscroll_, XmNverticalScrollBar, &vscroll_, nullptr);
        grid_ = std::make_unique<Grid>(area_, hscroll_, vscroll_, 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the grid refers to the widgets, the widgets need the display,
        // and the display belongs to the application context.
        grid_.reset();
        if (shell_)
            XtDestroyWidget(shell_);
        if (display_)
            XtCloseDisplay(display_);
        XtDestroyApplicationContext(app_);
    }
    int hscroll_value() const
    {
        int value = 0;
        XtVaGetValues(hscroll_, XmNvalue, &value, nullptr);
        return value;
    }

    XtAppContext app_ = nullptr;
    Display *display_ = nullptr;
    Widget shell_ = nullptr, area_ = nullptr, hscroll_ = nullptr, vscroll_ = nullptr;
    std::unique_ptr<Grid> grid_;
};

TEST_F(ArrayGraphTest, LookUpsByNodeNameAndValue)
{
    GwRectobj *a = grid_->text("1.1"), *b = grid_->text("1.2");
    grid_->add_node(a, "1.1", 1, 0, 0);
    grid_->add_node(b, "1.2", 2, 1, 0);
    // Repeats the name "1.2" with another value and cell, so the look-up by name has two
    // candidates while the look-up by value has one.
    grid_->add_node(grid_->text("1.2"), "1.2", 3, 2, 0);
    int column = -1, row = -1;
    EXPECT_TRUE(grid_->get_node_info(b, column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(grid_->get_node("1.2"), b);  // the first of two equal names
    EXPECT_EQ(grid_->get_node("1.9"), nullptr);
    GwRectobj *found = nullptr;
    EXPECT_TRUE(grid_->find_node_info(2, found));
    EXPECT_EQ(found, b);
    EXPECT_FALSE(grid_->find_node_info(7, found));
    std::string name;
    ASSERT_TRUE(grid_->find_node_info(a, name));
    ASSERT_NE(grid_->get_node_info(a), nullptr);
    EXPECT_EQ(*grid_->get_node_info(a), "1.1");
    grid_->clear_display();
    EXPECT_EQ(name, "1.1");  // the copy outlives the display
    // The old pointer serves only as a search key from here on; it must not be dereferenced after
    // clear_display.
    EXPECT_EQ(grid_->get_node_info(a), nullptr);
    EXPECT_FALSE(grid_->get_node_info(a, column, row));
    EXPECT_TRUE(grid_->nodes().empty());
}

TEST_F(ArrayGraphTest, CellsCoordinatesAndCanvasSize)
{
    GwRectobj *a = grid_->text("first"), *b = grid_->text("second");
    grid_->add_node(a, "first", 0, 0, 0);
    grid_->add_node(b, "second", 0, 1, 2);
    // Two columns by three rows is the smallest array that holds both cells, (0,0) and (1,2).
    // Coordinates are read only after assign_coor.
    grid_->set_array_size(2, 3);
    grid_->assign_coor();
    EXPECT_EQ(grid_->tile()->getColumn(b), 1);
    EXPECT_EQ(grid_->tile()->getRow(b), 2);
    int x = 0, y = 0;
    EXPECT_TRUE(grid_->get_node_coor(1, 2, x, y));
    EXPECT_EQ(x, b->getX());
    EXPECT_EQ(y, b->getY());
    // A miss overwrites the coordinates left by the hit above with -1, so callers cannot mistake
    // old values for a position.
    EXPECT_FALSE(grid_->get_node_coor(0, 1, x, y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    // Few cells keep the canvas at the drawing area's size; many widen it.
    grid_->set_shell_size(1, 1);
    EXPECT_EQ(grid_->canvas()->getWidth(), 240);
    EXPECT_EQ(grid_->canvas()->getHeight(), 150);
    grid_->set_shell_size(40, 1);
    // A margin of 20, then 40 columns each with a gap of 20. With a column width of 50 that would
    // be 20 + 40 * 70 = 2820, far beyond the area's 240.
    EXPECT_EQ(grid_->canvas()->getWidth(), 20 + 40 * (20 + grid_->tile()->getColumnWidth()));
    grid_->clear_display();  // the nodes go, then the tile's cells (it keeps one)
    EXPECT_TRUE(grid_->nodes().empty());
    EXPECT_LE(grid_->tile()->getNumColumns(), 1);
    EXPECT_LE(grid_->tile()->getNumRows(), 1);
    // This cell held the first node before the clearing.
    EXPECT_FALSE(grid_->get_node_coor(0, 0, x, y));
}

TEST_F(ArrayGraphTest, DefaultLayoutSortsAndFillsRows)
{
    // Added out of order and without cells, so both the sorting and the placing must come from
    // layout_display.
    for (const char *n : {"delta", "alpha", "charlie", "bravo"})
        grid_->add_node(grid_->text(n), n);
    grid_->layout_display();
    std::vector<std::string> order;
    for (const auto &n : grid_->nodes())
        order.push_back(n.name);
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
    // 240 is the drawing area's width from SetUp. If the widest node took 70, three would fit in a
    // row, and the fourth, index 3, would land in column 0 of row 1.
    const int per_row = 240 / grid_->widest();
    for (std::size_t i = 0; i < grid_->nodes().size(); ++i) {
        EXPECT_EQ(grid_->nodes()[i].column, static_cast<int>(i) % per_row) << i;
        EXPECT_EQ(grid_->nodes()[i].row, static_cast<int>(i) / per_row) << i;
    }
}

TEST_F(ArrayGraphTest, ScrollToCell)
{
    std::vector<GwRectobj *> nodes;
    // Thirty nodes in a single row, so that column 20 lies well to the right of what the window
    // shows at first.
    for (int c = 0; c < 30; ++c) {
        const std::string name = "node" + std::to_string(c);
        nodes.push_back(grid_->text(name.c_str()));
        grid_->add_node(nodes.back(), name, c, c, 0);
    }
    grid_->set_array_size(30, 1);
    grid_->assign_coor();
    XtAppProcessEvent(app_, XtIMAll);
    grid_->scroll_to_pos(20, 0);
    // Kept as the reference: the scroll to an empty cell must leave the bar at exactly this value,
    // and the last scroll must bring it back to 0.
    const int far = hscroll_value();
    EXPECT_GT(far, 0);
    grid_->scroll_to_pos(5, 1);  // an empty cell
    EXPECT_EQ(hscroll_value(), far);
    grid_->scroll_to_pos(0, 0);  // near the left edge
    EXPECT_EQ(hscroll_value(), 0);
}

}  // namespace
