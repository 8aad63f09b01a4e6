// DwPanedWindow on an X server of the test's own: one pane, fixed panes without sashes, a
// drag past a neighbour's minimum, sashes of the horizontal orientation, repaired minimums.
#include "window_fixture.h"

#include <Xm/Label.h>
#include <Xm/SashP.h>
#include <Xm/XmP.h>
#include <algorithm>
#include <string>
#include <vector>

#include "PanedWindow.h"

namespace {
// At namespace scope because the warning handler is a plain function pointer, made from a lambda
// that can capture nothing.
std::vector<std::string> warnings;

class Paned : public WindowTest {
protected:
    // Each test gets a shell of its own, so it can be resized and destroyed without touching the
    // shared top_. The warnings are cleared first, since the list outlives a single test.
    void SetUp() override
    {
        warnings.clear();
        XtAppSetWarningHandler(app_, [](String text) { warnings.push_back(text); });
        shell_ = XtVaAppCreateShell("paned", "Paned", topLevelShellWidgetClass, XtDisplay(top_), nullptr);
    }
    void TearDown() override { XtDestroyWidget(shell_); }
    // Builds one pane per {minimum, maximum} pair, each asking for 100 by 100, and appends it to
    // panes_. It does not empty panes_, so a test that calls it twice must do so itself.
    Widget make(std::vector<std::pair<int, int>> limits, ArgList args = nullptr, Cardinal count = 0)
    {
        Widget paned = DwCreatePanedWindow(shell_, "paned", args, count);
        int i = 0;
        for (auto [min, max] : limits)
            panes_.push_back(XtVaCreateManagedWidget(("pane" + std::to_string(i++)).c_str(), xmLabelWidgetClass, paned,
                                                     XmNheight, 100, XmNwidth, 100, XmNpaneMinimum, min, XmNpaneMaximum,
                                                     max, XmNrecomputeSize, False, nullptr));
        // The paned window is managed only after all panes exist, so the first layout works on the
        // complete set and not on one pane at a time.
        XtManageChild(paned);
        XtRealizeWidget(shell_);
        // The condition is never true, so this just runs the event loop for a while; positions and
        // sizes read afterwards are the settled ones.
        run_until([] { return false; }, 100);
        return paned;
    }
    // The managed sashes, along the stacking axis.
    static std::vector<Widget> sashes(Widget paned, bool horizontal = false)
    {
        std::vector<Widget> r;
        CompositeWidget c = reinterpret_cast<CompositeWidget>(paned);
        // Sashes are children of the paned window next to the panes. Those that are not needed
        // exist but are unmanaged, so both the class and the managed state are tested.
        for (Cardinal i = 0; i < c->composite.num_children; ++i)
            if (XmIsSash(c->composite.children[i]) && XtIsManaged(c->composite.children[i]))
                r.push_back(c->composite.children[i]);
        // Child order need not be screen order, so the sashes are sorted by x or y; index 0 is
        // then the topmost or leftmost one.
        std::sort(r.begin(), r.end(), [horizontal](Widget a, Widget b) {
            return horizontal ? XtX(a) < XtX(b) : XtY(a) < XtY(b);
        });
        return r;
    }
    // Plays one step of a sash drag by calling the sash's callbacks directly with the action word:
    // "Start", then "Move", then "Commit". Only the root y is filled in, so this serves vertical
    // stacking only.
    static void sash_action(Widget sash, const char *word, int rootY)
    {
        XEvent event{};
        event.type = ButtonPress;
        event.xbutton.y_root = rootY;
        String params[] = {const_cast<char *>(word)};
        SashCallDataRec data{&event, params, 1};
        XtCallCallbacks(sash, XmNcallback, &data);
    }
    Widget shell_ = nullptr;
    std::vector<Widget> panes_;
};

TEST_F(Paned, OnePaneFillsTheWidget)
{
    Widget paned = make({{1, 1000}});
    // With margins of 3 on each side, a lone pane gets 200 - 6 = 194 by 300 - 6 = 294.
    XtResizeWidget(shell_, 200, 300, 0);
    run_until([] { return false; }, 100);
    Widget pane = panes_[0];
    EXPECT_EQ(XtX(pane), 3);
    EXPECT_EQ(XtY(pane), 3);
    EXPECT_EQ(XtWidth(pane), 194);
    EXPECT_EQ(XtHeight(pane), 294);
    CompositeWidget c = reinterpret_cast<CompositeWidget>(paned);
    // With a single pane there is nothing to drag, so every other child, sashes included, has to
    // be unmanaged.
    for (Cardinal i = 0; i < c->composite.num_children; ++i) {
        if (c->composite.children[i] != pane) {
            EXPECT_FALSE(XtIsManaged(c->composite.children[i])) << XtName(c->composite.children[i]);
        }
    }
}

TEST_F(Paned, AFixedPaneHasNoSashAndDragsSkipIt)
{
    // The middle pane has equal minimum and maximum, which makes it fixed at 100; the last one can
    // shrink from 100 to 50.
    Widget paned = make({{1, 1000}, {100, 100}, {50, 1000}});
    const std::vector<Widget> managed = sashes(paned);
    ASSERT_EQ(managed.size(), 1u);  // none beside the fixed pane, none after the last
    Widget first = managed[0];
    EXPECT_LT(XtY(first), XtY(panes_[1]));
    const int before0 = XtHeight(panes_[0]), before2 = XtHeight(panes_[2]);
    ASSERT_EQ(before2, 100);
    sash_action(first, "Start", 500);
    // The move is measured from the "Start" position: 580 - 500 = 80. The fixed pane gives nothing
    // and the last one 100 - 50 = 50, so the first pane grows by 50 and not by 80.
    sash_action(first, "Move", 580);  // 80 down: the last pane can give only 50
    sash_action(first, "Commit", 580);
    EXPECT_EQ(XtHeight(panes_[1]), 100);  // passed over
    EXPECT_EQ(XtHeight(panes_[2]), 50);   // stopped at its minimum
    EXPECT_EQ(XtHeight(panes_[0]), before0 + 50);
}

TEST_F(Paned, HorizontalSashesStandSashIndentFromTheTop)
{
    // An indent of 5 counts from the top edge, a negative one from the bottom.
    for (short indent : {5, -10}) {
        Arg args[2];
        XtSetArg(args[0], XmNorientation, XmHORIZONTAL);
        XtSetArg(args[1], XmNsashIndent, indent);
        // The panes of the previous round were destroyed with their parent; left in the vector,
        // panes_[0] would point to a dead widget.
        panes_.clear();
        Widget paned = make({{1, 1000}, {1, 1000}}, args, 2);
        const std::vector<Widget> managed = sashes(paned, true);
        ASSERT_EQ(managed.size(), 1u);
        Widget sash = managed[0];
        // For a negative indent the sash's lower edge stands that far above the bottom: in a
        // widget 100 high, a sash 10 high with indent -10 is at y = 100 - 10 - 10 = 80.
        EXPECT_EQ(XtY(sash), indent >= 0 ? indent : XtHeight(paned) + indent - XtHeight(sash)) << indent;
        // Centred in the gap between the panes.
        EXPECT_EQ(XtX(sash) + XtWidth(sash) / 2, (XtX(panes_[0]) + XtWidth(panes_[0]) + XtX(panes_[1])) / 2);
        XtDestroyWidget(paned);
        run_until([] { return false; }, 50);
    }
}

TEST_F(Paned, AZeroMinimumWarnsAndBecomesOne)
{
    // A minimum of 0 is raised to 1 when the pane is created, and that gives exactly one warning.
    make({{0, 1000}});
    ASSERT_EQ(warnings.size(), 1u);
    Dimension min = 0;
    XtVaGetValues(panes_[0], XmNpaneMinimum, &min, nullptr);
    EXPECT_EQ(min, 1);
}

TEST_F(Paned, APaneMovesWhenItsPositionIndexChanges)
{
    make({{1, 1000}, {1, 1000}, {1, 1000}});
    // Gives the pane names from top to bottom. It sorts a copy, so panes_ keeps the order of
    // creation and panes_[2] stays "pane2" wherever it is shown.
    auto order = [&] {
        std::vector<Widget> shown(panes_);
        std::sort(shown.begin(), shown.end(), [](Widget a, Widget b) { return XtY(a) < XtY(b); });
        std::vector<std::string> names;
        for (Widget w : shown)
            names.push_back(XtName(w));
        return names;
    };
    // XtVaGetValues() writes as many bytes as the resource has, so the variable must be a short
    // like the position index itself.
    auto index_of = [](Widget pane) {
        short index = -1;
        XtVaGetValues(pane, XmNpositionIndex, &index, nullptr);
        return index;
    };
    ASSERT_EQ(order(), (std::vector<std::string>{"pane0", "pane1", "pane2"}));
    // Moving the last pane to index 0 shifts the others down by one, so pane0 goes to index 1 and
    // pane1 to index 2.
    XtVaSetValues(panes_[2], XmNpositionIndex, 0, nullptr);
    run_until([] { return false; }, 100);
    EXPECT_EQ(order(), (std::vector<std::string>{"pane2", "pane0", "pane1"}));
    EXPECT_EQ(index_of(panes_[0]), 1);
    // The widget's own order: a pane goes to its index among the panes.
    XtOrderProc insertPosition = nullptr;
    // The insert procedure is read from the widget and called by hand, to see the index it would
    // give the pane.
    XtVaGetValues(XtParent(panes_[0]), XmNinsertPosition, &insertPosition, nullptr);
    ASSERT_NE(insertPosition, nullptr);
    EXPECT_EQ(insertPosition(panes_[0]), 1u);
    // Past the panes: nothing moves and the pane keeps its index.
    XtVaSetValues(panes_[1], XmNpositionIndex, 7, nullptr);
    run_until([] { return false; }, 100);
    EXPECT_EQ(order(), (std::vector<std::string>{"pane2", "pane0", "pane1"}));
    // The refused 7 is not kept: the resource reads 2 again, the place the pane has.
    EXPECT_EQ(index_of(panes_[1]), 2);
}

TEST_F(Paned, AWiderPaneWidensTheWidget)
{
    // A shell refuses size requests from its child unless this is set, and the paned window could
    // then not grow.
    XtVaSetValues(shell_, XmNallowShellResize, True, nullptr);
    Widget paned = make({{1, 1000}, {1, 1000}});
    // The pane's own permission to resize; the width request below depends on it as well as on the
    // shell's.
    XtVaSetValues(panes_[0], XmNallowResize, True, nullptr);
    const int wider = XtWidth(panes_[0]) + 80;
    XtVaSetValues(panes_[0], XmNwidth, wider, nullptr);
    run_until([] { return false; }, 100);
    // Margins of 3 on the left and on the right. The second pane is stretched to the same width,
    // since stacked panes share it.
    EXPECT_EQ(XtWidth(paned), wider + 6);  // the margins
    EXPECT_EQ(XtWidth(panes_[0]), wider);
    EXPECT_EQ(XtWidth(panes_[1]), wider);
}
}

namespace {
// Pixels of a length in thousandths of an inch on the widget's screen, along one axis.
int pixels(Widget w, int thousandths, bool horizontal)
{
    // The screen's size in pixels and millimetres gives the pixels per inch, at 25.4 mm to the
    // inch. A screen 1000 pixels and 254 mm wide has 100 per inch, so 500 thousandths are 50
    // pixels; adding 0.5 rounds to the nearest.
    Screen *s = XtScreen(w);
    const double perInch = horizontal ? WidthOfScreen(s) * 25.4 / WidthMMOfScreen(s)
                                      : HeightOfScreen(s) * 25.4 / HeightMMOfScreen(s);
    return static_cast<int>(thousandths * perInch / 1000 + 0.5);
}
}  // namespace

// Sizes given in another unit type are held in pixels and read back in that unit; the toolkit
// knows the widget for a paned window.
TEST_F(Paned, SizesFollowTheUnitType)
{
    // The unit type travels in the same argument list as the sizes, so the sizes are taken in
    // thousandths of an inch from the start: 500 is half an inch.
    Arg args[] = {{const_cast<char *>(XmNunitType), Xm1000TH_INCHES},
                  {const_cast<char *>(XmNmarginWidth), 500},
                  {const_cast<char *>(XmNmarginHeight), 250},
                  {const_cast<char *>(XmNspacing), 1000},
                  {const_cast<char *>(XmNsashWidth), 200},
                  {const_cast<char *>(XmNsashHeight), 100}};
    Widget paned = make({{1, 1000}, {1, 1000}}, args, XtNumber(args));
    EXPECT_TRUE(XmIsPanedWindow(paned));
    // The first pane starts at the margins.
    EXPECT_NEAR(XtX(panes_[0]), pixels(paned, 500, true), 1);
    EXPECT_NEAR(XtY(panes_[0]), pixels(paned, 250, false), 1);
    Dimension margin = 0, spacing = 0, sashWidth = 0;
    XtVaGetValues(paned, XmNmarginWidth, &margin, XmNspacing, &spacing, XmNsashWidth, &sashWidth, nullptr);
    // Whole pixels are stored, so a value read back may be off by the rounding: at 100 pixels per
    // inch a pixel is 10 thousandths, and half of one is 5.
    EXPECT_NEAR(margin, 500, 5);
    EXPECT_NEAR(spacing, 1000, 5);
    EXPECT_NEAR(sashWidth, 200, 5);
    std::vector<Widget> s = sashes(paned);
    ASSERT_EQ(s.size(), 1u);
    // The widget's own width and height are always in pixels, so here the expected value is
    // converted and not the one read.
    EXPECT_NEAR(XtWidth(s[0]), pixels(paned, 200, true), 1);
    EXPECT_NEAR(XtHeight(s[0]), pixels(paned, 100, false), 1);
    // The panes' limits too: a minimum of an inch.
    XtVaSetValues(panes_[1], XmNpaneMinimum, 1000, nullptr);
    Dimension minimum = 0;
    XtVaGetValues(panes_[1], XmNpaneMinimum, &minimum, nullptr);
    EXPECT_NEAR(minimum, 1000, 5);
}
