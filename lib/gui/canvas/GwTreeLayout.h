// The contour-based tidy-tree layout on plain sizes: every subtree is laid out once, bottom
// up; siblings pack as close as their contours allow and a parent is centred on its children.
// Depth runs along the tree's growth, breadth across it.
#pragma once
#include <deque>
#include <vector>

struct _GwPolyLine {
    short dx = 0, dy = 0;
    _GwPolyLine *link = nullptr;
};

struct _GwPolygon {
    _GwPolyLine *lowerHead = nullptr, *lowerTail = nullptr;
    _GwPolyLine *upperHead = nullptr, *upperTail = nullptr;
};

struct GwTreeLayoutNode {
    // Offsets along depth and breadth: a first child's from its parent, a later child's from
    // its previous sibling.
    short offsetX = 0, offsetY = 0;
    _GwPolygon contour;
    short breadthMin = 0, breadthMax = 0, depth = 0;  // the subtree's extents from the node
    // Filled by the caller before a layout: sizes and the linked children in link order.
    int depthSize = 0, breadthSize = 0;
    std::vector<GwTreeLayoutNode *> kids;
};

class GwTreeLayout {
public:
    GwTreeLayout(int parent_distance, int border) : parentDistance(parent_distance), border(border) {}
    // Frees the contours of the previous layout, then lays out the subtree of node.
    void layout(GwTreeLayoutNode *node);
    int segmentsInUse() const { return static_cast<int>(heap.size()); }

private:
    void calcPositions(GwTreeLayoutNode *node);
    void layoutLeaf(GwTreeLayoutNode *node);
    int join(GwTreeLayoutNode *node);
    void attachParent(GwTreeLayoutNode *node);
    int merge(_GwPolygon &c1, const _GwPolygon &c2);
    _GwPolyLine *bridge(_GwPolyLine *line1, int x1, int y1, _GwPolyLine *line2, int x2, int y2);
    void setBreadthDepth(GwTreeLayoutNode *node) const;
    void calcBreadthDepth(GwTreeLayoutNode *node) const;
    _GwPolyLine *segment(int dx, int dy, _GwPolyLine *link = nullptr);

    int parentDistance, border;
    std::deque<_GwPolyLine> heap;  // stable addresses; emptied at each layout
};

// How far c2 must move along the breadth axis to clear c1 for one pair of segments.
int GwTreeOffset(int p1, int p2, int a1, int a2, int b1, int b2);
