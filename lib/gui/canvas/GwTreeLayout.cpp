/*
 * Lays out a tree bottom up, describing the outline of each subtree as an upper and a lower chain
 * of relative segments. Siblings are packed by walking the lower chain of those already placed
 * against the upper chain of the next. The parent is then centred on them and its own segments are
 * put in front of both chains. Segments live in one heap that is emptied at the start of a layout,
 * so contours are valid only until the next one.
 */
#include "GwTreeLayout.h"

#include <algorithm>

_GwPolyLine *GwTreeLayout::segment(int dx, int dy, _GwPolyLine *link)
{
    heap.push_back(_GwPolyLine{static_cast<short>(dx), static_cast<short>(dy), link});
    return &heap.back();
}

void GwTreeLayout::layout(GwTreeLayoutNode *node)
{
    heap.clear();
    calcPositions(node);
}

void GwTreeLayout::calcPositions(GwTreeLayoutNode *node)
{
    // The parent's step fills in the offsets later; the node the layout starts from keeps 0.
    node->offsetX = node->offsetY = 0;
    node->contour = _GwPolygon{};
    if (node->kids.empty()) {
        layoutLeaf(node);
        return;
    }
    for (GwTreeLayoutNode *kid : node->kids)
        calcPositions(kid);
    attachParent(node);
}

// For depth 60, breadth 20 and border 4 the upper chain is (68, 0), and the lower one is (68, 0)
// followed by (0, -28), which closes the far end.
void GwTreeLayout::layoutLeaf(GwTreeLayoutNode *node)
{
    const int b = border;
    _GwPolygon &c = node->contour;
    c.upperHead = c.upperTail = segment(node->depthSize + 2 * b, 0);
    c.lowerTail = segment(0, -node->breadthSize - 2 * b);
    c.lowerHead = segment(node->depthSize + 2 * b, 0, c.lowerTail);
    setBreadthDepth(node);
}

// Returns the breadth from the first child's border to the last one's. Two leaves of breadth 20
// with border 4 give 28 + 28 = 56.
int GwTreeLayout::join(GwTreeLayoutNode *node)
{
    GwTreeLayoutNode *first = node->kids.front();
    node->contour = first->contour;
    int h = first->breadthSize + 2 * border;
    int sum = h;
    for (size_t i = 1; i < node->kids.size(); ++i) {
        GwTreeLayoutNode *kid = node->kids[i];
        const int d = merge(node->contour, kid->contour);
        kid->offsetY = static_cast<short>(d + h);
        kid->offsetX = 0;
        h = kid->breadthSize + 2 * border;
        sum += d + h;
    }
    return sum;
}

void GwTreeLayout::attachParent(GwTreeLayoutNode *node)
{
    const int b = border, ds = node->depthSize, bs = node->breadthSize;
    const int h = join(node);
    const int x = parentDistance + b;
    // Centres the parent on its children. With the 56 above and a parent of breadth 20, y2 is 14
    // and y1 is -14, so the children start at -14 and 14 around the parent's middle at 10.
    const int y2 = (h - bs) / 2 - b;
    const int y1 = bs + y2 + 2 * b - h;
    GwTreeLayoutNode *first = node->kids.front();
    first->offsetX = static_cast<short>(ds + x);
    first->offsetY = static_cast<short>(y1);
    _GwPolygon &c = node->contour;
    c.upperHead = segment(ds, 0, segment(x, y1, c.upperHead));
    c.lowerHead = segment(ds, 0, segment(x, y2, c.lowerHead));
    calcBreadthDepth(node);
}

int GwTreeOffset(int p1, int p2, int a1, int a2, int b1, int b2)
{
    // Segments that share no stretch of depth cannot collide. This return also keeps the divisors
    // below above zero.
    if (b1 <= p1 || p1 + a1 <= 0)
        return 0;
    // t compares the slopes. If it is positive, the gap is smallest where the overlap begins,
    // otherwise where it ends. For a (10, 5) and b (10, 8), both starting at 0, the result is 8 -
    // 5 = 3.
    const int t = a2 * b1 - b2 * a1;
    int d;
    if (t > 0) {
        if (p1 < 0)
            d = a2 * p1 / a1 - p2;
        else if (p1 > 0)
            d = b2 * p1 / b1 - p2;
        else
            d = -p2;
    } else if (b1 < p1 + a1) {
        d = b2 - ((b1 - p1) * a2 / a1 + p2);
    } else if (b1 > p1 + a1) {
        d = (p1 + a1) * b2 / b1 - (a2 + p2);
    } else {
        d = b2 - (a2 + p2);
    }
    return std::max(d, 0);
}

int GwTreeLayout::merge(_GwPolygon &c1, const _GwPolygon &c2)
{
    _GwPolyLine *upper = c1.lowerHead, *lower = c2.upperHead;
    // x and y are the start of the lower segment as seen from the start of the upper one.
    // Whichever segment ends first is stepped past.
    int x = 0, y = 0, total = 0;
    while (upper && lower) {
        const int d = GwTreeOffset(x, y, lower->dx, lower->dy, upper->dx, upper->dy);
        total += d;
        if (upper->dx < x + lower->dx) {
            y = y + d - upper->dy;
            x = x - upper->dx;
            upper = upper->link;
        } else {
            y = y + d + lower->dy;
            x = x + lower->dx;
            lower = lower->link;
        }
    }
    // The deeper contour has segments left over, which are joined to the shallower one so that the
    // merged outline reaches full depth.
    if (lower) {
        _GwPolyLine *b = bridge(c1.upperTail, 0, 0, lower, x, y);
        c1.upperTail = b->link ? c2.upperTail : b;
        c1.lowerTail = c2.lowerTail;
    } else {
        _GwPolyLine *b = bridge(c2.lowerTail, x, y, upper, 0, 0);
        if (!b->link)
            c1.lowerTail = b;
    }
    c1.lowerHead = c2.lowerHead;
    return total;
}

_GwPolyLine *GwTreeLayout::bridge(_GwPolyLine *line1, int x1, int y1, _GwPolyLine *line2, int x2, int y2)
{
    // Keeps only the part of line2 beyond the end of line1 and adds a breadth step to reach it.
    // Cutting (60, 30) at depth 40 leaves (20, 10) after a step of 20 if both start at 0.
    const int dx = x2 + line2->dx - x1;
    const int dy = line2->dx == 0 ? line2->dy : line2->dy * dx / line2->dx;
    _GwPolyLine *r = segment(dx, dy, line2->link);
    line1->link = segment(0, y2 + line2->dy - dy - y1, r);
    return r;
}

void GwTreeLayout::setBreadthDepth(GwTreeLayoutNode *node) const
{
    // The extents count from the node's middle, and the odd pixel goes to the maximum: breadth 21
    // with border 4 gives -14 and 15.
    const int half = node->breadthSize / 2;
    node->depth = static_cast<short>(node->depthSize + 2 * border);
    node->breadthMax = static_cast<short>(node->breadthSize - half + border);
    node->breadthMin = static_cast<short>(-(half + border));
}

void GwTreeLayout::calcBreadthDepth(GwTreeLayoutNode *node) const
{
    setBreadthDepth(node);
    int sy = 0, sx = 0;
    for (GwTreeLayoutNode *kid : node->kids) {
        sy += kid->offsetY;
        sx += kid->offsetX;
        // Offsets run between starting edges but extents between middles, so half the difference
        // in breadth converts one to the other.
        const int c = (kid->breadthSize - node->breadthSize) / 2;
        node->breadthMin = static_cast<short>(std::min<int>(node->breadthMin, kid->breadthMin + sy + c));
        node->breadthMax = static_cast<short>(std::max<int>(node->breadthMax, kid->breadthMax + sy + c));
        node->depth = static_cast<short>(std::max<int>(node->depth, kid->depth + sx));
    }
}
