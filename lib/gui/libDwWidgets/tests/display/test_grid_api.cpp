// The grid's sizes and resources on real widgets: fixed cell sizes, the preferred size of an
// empty or a very wide grid, the scroll bars' shadow, headings after new cells, and the
// cell that DwGridGotoCell shows.
#include <gtest/gtest.h>

#include <Xm/XmP.h>
#include <X11/Shell.h>
#include <Xm/ScrollBar.h>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "Grid.h"

namespace {

class GridApi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "grid_api";
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "GridApi", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                   nullptr, 0);
    }
    void TearDown() override
    {
        for (Widget g : made_)
            XtDestroyWidget(g);
        for (DwGridCellData &c : cells_)
            XmStringFree(c.label);
        for (auto &h : headings_)
            XmStringFree(h[0].heading);
    }
    // Cells labelled LABELS, at (row i, column 0), or along row 0 when ACROSS.
    DwGridCellData **data(const std::vector<std::string> &labels, bool across = false)
    {
        auto &pointers = pointers_.emplace_back();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const int n = static_cast<int>(i);
            cells_.push_back({XmStringCreateLocalized(const_cast<char *>(labels[i].c_str())), nullptr, nullptr,
                              nullptr, across ? 0 : n, across ? n : 0, False, n});
            pointers.push_back(&cells_.back());
        }
        pointers.push_back(nullptr);
        return pointers.data();
    }
    DwGridHeading *column_heading(const char *text)
    {
        headings_.push_back({DwGridHeading{XmStringCreateLocalized(const_cast<char *>(text)), 0}, DwGridHeading{}});
        return headings_.back().data();
    }
    Widget grid(std::vector<Arg> args)
    {
        Widget g = XtCreateWidget("grid", dwGridWidgetClass, shell_, args.data(), static_cast<Cardinal>(args.size()));
        made_.push_back(g);
        return g;
    }
    static Arg arg(const char *name, XtArgVal value)
    {
        Arg a;
        XtSetArg(a, const_cast<char *>(name), value);
        return a;
    }
    static std::pair<int, int> preferred(Widget g)
    {
        Dimension w = 0, h = 0;
        XtVaGetValues(g, "prefWidth", &w, "prefHeight", &h, nullptr);
        return {w, h};
    }
    static XtAppContext app_;
    static Widget shell_;
    std::vector<Widget> made_;
    std::deque<DwGridCellData> cells_;  // addresses stay put
    std::vector<std::vector<DwGridCellData *>> pointers_;
    std::deque<std::array<DwGridHeading, 2>> headings_;  // a heading and the end
};
XtAppContext GridApi::app_;
Widget GridApi::shell_;

XtArgVal value(DwGridCellData **d) { return reinterpret_cast<XtArgVal>(d); }

// "fixedCellWidth" and "fixedCellHeight" size the cells in automatic layout only.
TEST_F(GridApi, FixedCellSizesHoldInAutomaticLayoutOnly)
{
    struct Case {
        bool automatic;
        bool fixedApplies;
    } cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        Widget plain = grid({arg("gridData", value(data({"a", "b"}))), arg("autoLayout", c.automatic)});
        Widget fixed = grid({arg("gridData", value(data({"a", "b"}))), arg("autoLayout", c.automatic),
                             arg("fixedCellWidth", 300), arg("fixedCellHeight", 70)});
        const auto [pw, ph] = preferred(plain);
        const auto [fw, fh] = preferred(fixed);
        if (c.fixedApplies) {
            EXPECT_GT(fw, pw) << "auto " << c.automatic;
            EXPECT_GT(fh, ph) << "auto " << c.automatic;
        } else {
            EXPECT_EQ(fw, pw) << "auto " << c.automatic;
            EXPECT_EQ(fh, ph) << "auto " << c.automatic;
        }
    }
}

// An empty grid prefers its size, 100 by 100 without one; a wide grid prefers its full
// width but is made at most 1100 wide.
TEST_F(GridApi, PreferredSizes)
{
    EXPECT_EQ(preferred(grid({})), std::make_pair(100, 100));
    EXPECT_EQ(preferred(grid({arg(XmNwidth, 250), arg(XmNheight, 150)})), std::make_pair(250, 150));
    std::vector<std::string> labels;
    for (int i = 0; i < 60; ++i)
        labels.push_back("label" + std::to_string(1000 + i));
    Widget wide = grid({arg("gridData", value(data(labels, true)))});
    EXPECT_GT(preferred(wide).first, 1100);
    EXPECT_EQ(XtWidth(wide), 1100);
    // Width and height set to 0 take the preferred size again.
    Widget small = grid({arg("gridData", value(data({"a"}))), arg(XmNwidth, 400), arg(XmNheight, 300)});
    XtVaSetValues(small, XmNwidth, 0, XmNheight, 0, nullptr);
    const std::pair<int, int> size{XtWidth(small), XtHeight(small)};
    EXPECT_EQ(size, preferred(small));
}

// The scroll bars' shadow is one thinner than the grid lines, at least 1.
TEST_F(GridApi, GridlineThicknessSetsTheScrollBarShadow)
{
    Widget g = grid({arg("gridData", value(data({"a"})))});
    const struct {
        int gridline, shadow;
    } cases[] = {{4, 3}, {1, 1}, {0, 1}};
    for (const auto &c : cases) {
        XtVaSetValues(g, "gridlineThickness", c.gridline, nullptr);
        for (const char *bar : {"vert_scroll", "horiz_scroll"}) {
            Dimension shadow = 0;
            XtVaGetValues(XtNameToWidget(g, bar), XmNshadowThickness, &shadow, nullptr);
            EXPECT_EQ(shadow, c.shadow) << bar << " " << c.gridline;
        }
    }
}

// New cells keep the headings only when they come in the same call.
TEST_F(GridApi, NewCellsDropHeadingsNotGivenWithThem)
{
    Widget g = grid({arg("gridData", value(data({"a", "b"}))),
                     arg("dataColHeadings", reinterpret_cast<XtArgVal>(column_heading("Name")))});
    const int headed = preferred(g).second;
    Widget bare = grid({arg("gridData", value(data({"a", "b"})))});
    ASSERT_GT(headed, preferred(bare).second);
    XtVaSetValues(g, "gridData", data({"a", "b"}), "dataColHeadings", column_heading("Name"), nullptr);
    EXPECT_EQ(preferred(g).second, headed);
    XtVaSetValues(g, "gridData", data({"a", "b"}), nullptr);
    EXPECT_EQ(preferred(g).second, preferred(bare).second);
    DwGridHeading *left = nullptr;
    XtVaGetValues(g, "dataColHeadings", &left, nullptr);
    EXPECT_EQ(left, nullptr);
}

// DwGridGotoCell scrolls the cell it finds into view.
TEST_F(GridApi, GotoCellScrollsTheCellIntoView)
{
    std::vector<std::string> labels;
    for (int i = 0; i < 30; ++i)
        labels.push_back("row" + std::to_string(i));
    Widget g = grid({arg("gridData", value(data(labels))), arg(XmNwidth, 200), arg(XmNheight, 120)});
    Widget bar = XtNameToWidget(g, "vert_scroll");
    int before = -1, after = -1;
    XtVaGetValues(bar, XmNvalue, &before, nullptr);
    XmString last = XmStringCreateLocalized(const_cast<char *>("row29"));
    EXPECT_EQ(DwGridGotoCell(g, last, nullptr, True, False), 1);
    XtVaGetValues(bar, XmNvalue, &after, nullptr);
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 0);
    XmString missing = XmStringCreateLocalized(const_cast<char *>("nothing"));
    EXPECT_EQ(DwGridGotoCell(g, missing, nullptr, True, False), 0);
    XmStringFree(last);
    XmStringFree(missing);
}
}  // namespace
