// The tidy tree and the grid tile on a real canvas.
#include "canvas_fixture.h"
#include "GwArrayTile.h"
#include "GwTree.h"

namespace {
// Packs the four fields into a tuple, so that one EXPECT_EQ compares a whole rectangle.
std::tuple<int, int, int, int> geometry(const GwRectobj *o)
{
    const XRectangle &r = o->getRect();
    return {r.x, r.y, r.width, r.height};
}
}  // namespace

// Each test starts with a tree and three 40x30 boxes that are its children but not yet linked, so
// it can change the layout or batching before it links them.
class TreeTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        tree = new GwTree(canvas);
        top = box(tree, 0, 0, 40, 30);
        a = box(tree, 0, 0, 40, 30);
        b = box(tree, 0, 0, 40, 30);
    }
    // The tree itself serves as the parent of the first node. Linking a before b puts a first
    // among the siblings, which the position checks depend on.
    void link_all()
    {
        tree->addLink(tree, top);
        tree->addLink(top, a);
        tree->addLink(top, b);
    }
    GwTree *tree;
    GwRectobj *top, *a, *b;
};

TEST_F(TreeTest, GrowsRightWithTheParentCentredOnItsChildren)
{
    link_all();
    // The distance is top's width 40 plus 34 between levels. Siblings are 38 apart: the height 30
    // plus 4 on each side.
    EXPECT_EQ(a->getRect().x - top->getRect().x, 74);
    EXPECT_EQ(b->getRect().y - a->getRect().y, 38);
    EXPECT_EQ(top->getRect().y, (a->getRect().y + b->getRect().y) / 2);
    EXPECT_EQ(tree->getWidth(), 186);
    // Two children take 2 * 38 = 76, and 30 more of margin makes 106.
    EXPECT_EQ(tree->getHeight(), 106);
    // Links from the parent's right middle to each child's left middle.
    const GwDrawLine *line = tree->getDrawLineTo(a);
    // The line ends stand clear of the boxes, starting at x + 41 beside a 40-wide parent and
    // stopping one pixel before the child. Half the height of 30 gives y + 15.
    EXPECT_EQ(line->getX0(0), top->getRect().x + 40 + 1);
    EXPECT_EQ(line->getY0(0), top->getRect().y + 15);
    EXPECT_EQ(line->getX1(0), a->getRect().x - 1);
    EXPECT_EQ(line->getY1(0), a->getRect().y + 15);
    EXPECT_EQ(tree->getDrawLineTo(tree), nullptr);
    EXPECT_EQ(tree->getLinkFrom(a), top);
    EXPECT_EQ(tree->getLinkToList(top)->size(), 2u);
}

TEST_F(TreeTest, GrowingDownLinksBottomCentreToTopCentre)
{
    tree->setLayout(GwTreeGrowDown);
    link_all();
    const XRectangle &p = top->getRect(), &c = b->getRect();
    EXPECT_GT(c.y, p.y + p.height);
    const GwDrawLine *line = tree->getDrawLineTo(b);
    // The same one-pixel clearance applies vertically: 30 + 1 = 31 below the parent's top and 1
    // above the child's, with x at half the width of 40.
    EXPECT_EQ(std::make_pair(line->getX0(0), line->getY0(0)), std::make_pair(p.x + 20, p.y + 31));
    EXPECT_EQ(std::make_pair(line->getX1(0), line->getY1(0)), std::make_pair(c.x + 20, c.y - 1));
}

// Creating a node under the tree is not enough to show it; addLink turns it on, and only for the
// node being linked.
TEST_F(TreeTest, ObjectsStayHiddenUntilLinked)
{
    EXPECT_EQ(top->getShow(), 0);
    tree->addLink(tree, top);
    EXPECT_EQ(top->getShow(), 1);
    EXPECT_EQ(a->getShow(), 0);
}

TEST_F(TreeTest, DestroyingALinkedNodeRelaysTheTree)
{
    GwRectobj *grandchild = box(tree, 0, 0, 40, 30);
    link_all();
    tree->addLink(a, grandchild);
    const int lines_before = tree->getChildren()->getNumElements();
    // Clears the layouts that linking caused, so the count below belongs to the deletion alone.
    gwTestHook().reset();
    delete a;
    // Removing the node and its line must cost one layout, not one for each of them.
    EXPECT_EQ(gwTestHook().treeLayouts, 1);
    // a and its line are gone; the grandchild stays, unlinked and no longer drawn.
    EXPECT_EQ(tree->getChildren()->getNumElements(), lines_before - 2);
    EXPECT_EQ(tree->getLinkToList(top)->size(), 1u);
    EXPECT_EQ(tree->getLinkFrom(grandchild), nullptr);
    EXPECT_EQ(tree->getHeight(), 30 + 8 + 30);  // one child: breadth of one node
    gwTestHook().reset();
    GwRectList all;
    all.rects[0] = XRectangle{0, 0, 400, 300};
    all.count = 1;
    // Painting after the deletion walks the remaining children, so a leftover entry for the node
    // or its line would be touched here.
    canvas->paint(canvas->getWindow(), &all);
    EXPECT_EQ(gwTestHook().paints, 1);
}

TEST_F(TreeTest, BatchLayoutLaysOutOnce)
{
    tree->setBatchLayout(1);
    tree->addLink(tree, top);
    std::vector<GwRectobj *> nodes;
    for (int i = 0; i < 9; ++i) {
        nodes.push_back(box(tree, 0, 0, 20, 10));
        tree->addLink(top, nodes.back());
    }
    // Ten links were made while batching was on; the layout they call for waits until batching is
    // switched off.
    EXPECT_EQ(gwTestHook().treeLayouts, 0);
    tree->setBatchLayout(0);
    EXPECT_EQ(gwTestHook().treeLayouts, 1);
    // Siblings 10 high are 10 + 2 * 4 = 18 apart.
    EXPECT_EQ(nodes[1]->getRect().y - nodes[0]->getRect().y, 18);
}

TEST_F(TreeTest, ASizeChangeOfALinkedNodeRelaysTheTree)
{
    link_all();
    const int before = a->getRect().x;
    gwTestHook().reset();
    top->setWidth(80);
    // One setter may lead to more than one layout, so only the lower bound is fixed. The child
    // moves by the 40 that its parent gained.
    EXPECT_GE(gwTestHook().treeLayouts, 1);
    EXPECT_EQ(a->getRect().x - before, 40);
}

class TileTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        tile = new GwArrayTile(canvas);
    }
    // Adds n children of equal size. Their position of 0, 0 does not matter, since the tile places
    // them itself.
    std::vector<GwRectobj *> fill(int n, int w = 20, int h = 10)
    {
        std::vector<GwRectobj *> kids;
        for (int i = 0; i < n; ++i)
            kids.push_back(box(tile, 0, 0, w, h));
        return kids;
    }
    // Gives column first, then row; an object that holds no cell yields (-1, -1).
    std::pair<int, int> cell(GwRectobj *o) { return {tile->getColumn(o), tile->getRow(o)}; }
    GwArrayTile *tile;
};

TEST_F(TileTest, NewTileMeasuresTheGapsOfOnePixelCells)
{
    // An empty tile has four columns and one row of 1-pixel cells with gaps of 15: 15 + 4 * 16 =
    // 79 and 15 + 16 = 31.
    EXPECT_EQ(std::make_pair(tile->getWidth(), tile->getHeight()), std::make_pair(79, 31));
}

TEST_F(TileTest, FiveChildrenMakeASecondRow)
{
    auto kids = fill(5);
    EXPECT_EQ(tile->getNumRows(), 2);
    // With four columns, index 4 wraps to column 0 of row 1.
    EXPECT_EQ(cell(kids[4]), std::make_pair(0, 1));
    EXPECT_EQ(cell(kids[3]), std::make_pair(3, 0));
    // A cell takes its child's size plus a gap of 15, so the steps are 35 across and 25 down,
    // after a leading gap of 15.
    EXPECT_EQ(tile->getWidth(), 15 + 35 * 4);
    EXPECT_EQ(tile->getHeight(), 15 + 25 * 2);
    EXPECT_EQ(geometry(kids[1]), std::make_tuple(15 + 35, 15, 20, 10));
}

TEST_F(TileTest, RemovingAMiddleChildClosesTheHole)
{
    auto kids = fill(5);
    delete kids[1];
    // kids[2] to kids[4] each move up one place. Four children fit in one row, so the second row
    // goes away.
    EXPECT_EQ(cell(kids[2]), std::make_pair(1, 0));
    EXPECT_EQ(cell(kids[4]), std::make_pair(3, 0));
    EXPECT_EQ(tile->getNumRows(), 1);
    EXPECT_EQ(kids[2]->getRect().x, 15 + 35);
    EXPECT_EQ(tile->getManagedCount(), 4);
}

TEST_F(TileTest, PlacingOntoAnOccupiedCellUnmanagesTheOccupant)
{
    auto *first = new Counted(tile);
    first->startSet();
    first->setWidth(20);
    first->setHeight(10);
    first->finishSet();
    auto kids = fill(2);
    // Automatic layout is switched off so that the cells are set by hand through setPosition.
    tile->setAutoLayout(0);
    tile->setPosition(kids[1], 0, 0);
    EXPECT_EQ(tile->getPosition(0, 0), kids[1]);
    EXPECT_EQ(cell(first), std::make_pair(-1, -1));
    // Three children were managed; the one pushed out of cell (0, 0) still exists but no longer
    // counts or gets painted.
    EXPECT_EQ(tile->getManagedCount(), 2);
    first->paints = 0;
    GwRectList all;
    all.rects[0] = XRectangle{0, 0, 400, 300};
    all.count = 1;
    canvas->paint(canvas->getWindow(), &all);
    EXPECT_EQ(first->paints, 0);
    tile->setPosition(kids[0], 9, 0);  // outside the grid
    // A column outside the grid takes the object out of its old cell too, and the managed count
    // drops again.
    EXPECT_EQ(cell(kids[0]), std::make_pair(-1, -1));
    EXPECT_EQ(tile->getManagedCount(), 1);
}

TEST_F(TileTest, AlignEightPutsASmallChildBottomRight)
{
    auto kids = fill(1, 40, 30);
    GwRectobj *small = box(tile, 0, 0, 10, 6);
    tile->setAlign(8);
    // The second cell starts at 15 + 55 = 70. Alignment 8 adds all the spare room: 40 - 10 = 30
    // across and 30 - 6 = 24 down.
    EXPECT_EQ(geometry(small), std::make_tuple(15 + 55 + 30, 15 + 24, 10, 6));
    // A child as large as its cell has no spare room, so alignment cannot move it.
    EXPECT_EQ(geometry(kids[0]), std::make_tuple(15, 15, 40, 30));
}

TEST_F(TileTest, ALargerChildWidensEveryColumn)
{
    auto kids = fill(2);
    GwRectobj *wide = box(tile, 0, 0, 60, 10);
    EXPECT_EQ(tile->getColumnWidth(), 60);
    // Cell 1 starts at 15 + 75, and centring adds (60 - 20) / 2 = 20.
    EXPECT_EQ(kids[1]->getRect().x, 15 + 75 + 20);  // centred in its wider cell
    EXPECT_EQ(tile->getWidth(), 15 + 75 * 4);
    (void)wide;
}

TEST_F(TileTest, ViewConstrainedColumnByColumn)
{
    tile->setLayout(GwTileColumnByColumn);
    tile->setColumnWidth(40);
    fill(10, 40, 20);
    tile->setViewConstrainedBorder(10);
    tile->setViewConstrainedRowsCols(200);
    // Three columns need 15 + 3 * 55 = 180 pixels, while a fourth would need 235 and exceed the
    // 200 allowed. Ten children in three columns then take four rows.
    EXPECT_EQ(tile->getNumColumns(), 3);
    EXPECT_EQ(tile->getNumRows(), 4);
    EXPECT_EQ(tile->getManagedCount(), 10);
}

TEST_F(TileTest, LastChildOfAOneRowColumnTileLeavesOneCell)
{
    tile->setLayout(GwTileColumnByColumn);
    auto kids = fill(1);
    delete kids[0];
    // The grid keeps at least one cell even when the last child is gone.
    EXPECT_EQ(tile->getNumColumns() * tile->getNumRows(), 1);
}
