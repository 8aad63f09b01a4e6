/*
 * Keeps a record with links, layout sizes and a line for each node, stored on the object itself as
 * key data under GwTreeKey. Changes to links or settings raise needsLayout inside a set bracket,
 * and finishSet then runs the layout. The layout works out offsets from the hidden root, asks for
 * a new size if the tree's has changed, and then moves the nodes and, after them, their lines.
 * Layout and painting follow the links from root, so a node that is not linked to it is neither
 * placed nor painted.
 */
#include "GwTree.h"

#include <algorithm>

#include "GwCanvas.h"
#include "GwTestHook.h"

namespace {
// The cast has to name the type that addChild stored, since delete must also destroy the record's
// vectors.
void free_record(void *datum) { delete static_cast<_GwTreeNode *>(datum); }
}  // namespace

// The bracket's destructor calls finishSet after f, also when f returns early, and that is where a
// raised needsLayout takes effect.
template <typename F>
void GwTree::bracket(F f)
{
    GwSetBracket b(this);
    f();
}

GwTree::GwTree(GwRectobj *parent) : GwRectobj(parent)
{
    // The constructor body already runs as a GwTree, so the addChild override gives root the
    // record that every layout starts from.
    root = new GwRectobj(this);
    root->setShownDirectly(0);
    root->startSet();
    root->noGeometryManage = 1;
    root->finishSet();
}

_GwTreeNode *GwTree::record(const GwRectobj *node)
{
    return node ? static_cast<_GwTreeNode *>(node->getKeyData(GwTreeKey)) : nullptr;
}

void GwTree::addChild(GwRectobj *child)
{
    // The line made below is itself a child of this tree and comes back into addChild. The flag
    // stops it from getting a record and a line of its own, without end.
    if (makingLine)
        return;
    auto *rec = new _GwTreeNode;
    makingLine = true;
    rec->line = new GwDrawLine(this);
    rec->line->startSet();
    rec->line->noGeometryManage = 1;
    rec->line->setSelectable(0);
    rec->line->finishSet();
    makingLine = false;
    // A record left from earlier is freed and its key removed first, so that the object carries
    // just one.
    if (GwKeyDataListNode *old = child->findKeyData(GwTreeKey)) {
        free_record(old->data);
        child->deleteKeyData(GwTreeKey);
    }
    child->addKeyData(GwTreeKey, rec, free_record);
    // The node stays hidden until addLink shows it, as it has no place in the layout yet.
    child->setShownDirectly(0);
}

void GwTree::addLink(GwRectobj *parent_node, GwRectobj *child)
{
    bracket([&] {
        // Passing the tree itself as parent makes the child a top node under the hidden root.
        GwRectobj *p = parent_node == this ? root : parent_node;
        _GwTreeNode *prec = record(p);
        if (!prec)
            return;
        prec->children.push_back(child);
        // An object without a record is not yet a node here. Making it a child of the tree creates
        // the record that the next lines rely on.
        if (!record(child))
            child->setParent(this);
        _GwTreeNode *crec = record(child);
        if (crec->state == 0)
            crec->state = 1;
        crec->parent = p;
        needsLayout = 1;
        hide(child, 1);
    });
}

// The object's record and line are deleted. Its linked children keep theirs but lose their parent,
// so their subtrees drop out of the layout until linked again.
void GwTree::unLink(GwRectobj *child)
{
    bracket([&] {
        if (record(child))
            unlinkChild(child);
        needsLayout = 1;
    });
}

void GwTree::setParentDistance(int pixels)
{
    bracket([&] {
        parentDistance = pixels;
        needsLayout = 1;
    });
}

void GwTree::setLayout(int value)
{
    bracket([&] {
        layout = value;
        needsLayout = 1;
    });
}

void GwTree::setBorder(int pixels)
{
    bracket([&] {
        border = pixels;
        needsLayout = 1;
    });
}

// Values other than 1 count as 0. Ending a suspension lays out at once, whether or not needsLayout
// is raised. Only finishSet looks at this flag; delChild and manageChild lay out regardless.
void GwTree::setBatchLayout(int flag)
{
    const bool was_suspended = batchLayout == 1;
    batchLayout = flag == 1 ? 1 : 0;
    if (!batchLayout && was_suspended)
        layoutResize();
}

// For a top node this returns the hidden root, not the tree; for the tree itself it returns null.
GwRectobj *GwTree::getLinkFrom(GwRectobj *node) const
{
    const _GwTreeNode *rec = record(node == this ? root : node);
    return rec ? rec->parent : nullptr;
}

// The result points into the node's record, so it is valid only until the node is unlinked.
const std::vector<GwRectobj *> *GwTree::getLinkToList(GwRectobj *node) const
{
    const _GwTreeNode *rec = record(node == this ? root : node);
    return rec ? &rec->children : nullptr;
}

GwDrawLine *GwTree::getDrawLineTo(GwRectobj *node) const
{
    const _GwTreeNode *rec = node == this ? nullptr : record(node);
    return rec ? rec->line : nullptr;
}

// Applies the flag to the node and everything linked below it; 1 shows them and 0 hides them.
// Links must not form a cycle, or this recursion and the layout's would not end.
void GwTree::hide(GwRectobj *node, int shown_flag)
{
    if (node->getShow() != shown_flag)
        node->setShow(shown_flag);
    if (const _GwTreeNode *rec = record(node))
        for (GwRectobj *child : rec->children)
            hide(child, shown_flag);
}

// The caller must have checked that the object has a record.
void GwTree::unlinkChild(GwRectobj *object)
{
    _GwTreeNode *rec = record(object);
    if (_GwTreeNode *prec = record(rec->parent)) {
        auto &siblings = prec->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    }
    rec->parent = nullptr;
    // Damage is reported for the node and its line before the line is deleted, while its rectangle
    // can still be read.
    object->calculateRepaintRect(nullptr, 1);
    if (rec->line) {
        rec->line->calculateRepaintRect(nullptr, 1);
        delete rec->line;
    }
    for (GwRectobj *child : rec->children)
        if (_GwTreeNode *crec = record(child))
            crec->parent = nullptr;
    object->deleteKeyData(GwTreeKey);
    delete rec;
}

void GwTree::delChild(GwRectobj *child)
{
    // Lines are children without a record, so the removal of a line ends here and starts no
    // layout.
    if (!record(child))
        return;
    GwRepaintDelay delay(this);
    unlinkChild(child);
    // Once root's record is gone there is nothing to start a layout from.
    if (child != root)
        layoutResize();
}

void GwTree::manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &)
{
    const _GwTreeNode *rec = record(child);
    if (rec && rec->parent)
        layoutResize();
    else
        child->adjustGeometry(&new_rect);
}

void GwTree::setGeometry(const XRectangle &new_rect, const XRectangle &)
{
    // setGeometries reads the offsets and breadth extents that doLayout writes, so this order
    // matters.
    doLayout();
    setGeometries(new_rect);
}

void GwTree::finishSet()
{
    GwRepaintDelay delay(this);
    GwRectobj::finishSet();
    // root is still null while the constructor creates it. The test ignores setDepth, so a nested
    // bracket lays out on its own; setBatchLayout(1) is what puts layouts off.
    if (needsLayout == 1 && root && batchLayout != 1)
        layoutResize();
}

// Gives every node reached from node its sizes and linked children for the layout.
void GwTree::prepare(GwRectobj *node)
{
    _GwTreeNode *rec = record(node);
    // Depth is the width when growing right and the height when growing down, so GwTreeLayout
    // needs no notion of direction.
    const bool grows_right = layout == GwTreeGrowRight;
    rec->depthSize = grows_right ? node->getWidth() : node->getHeight();
    rec->breadthSize = grows_right ? node->getHeight() : node->getWidth();
    // Records outlive a layout, so the list from the last one has to go first.
    rec->kids.clear();
    for (GwRectobj *child : rec->children)
        if (_GwTreeNode *crec = record(child)) {
            rec->kids.push_back(crec);
            prepare(child);
        }
}

void GwTree::doLayout()
{
    lineHeap = GwTreeLayout(parentDistance, border);
    prepare(root);
    lineHeap.layout(record(root));
}

void GwTree::layoutResize()
{
    GwRepaintDelay delay(this);  // one repaint for the whole layout, not one per node moved
    ++gwTestHook().treeLayouts;
    doLayout();
    const _GwTreeNode *r = record(root);
    // With a root of size 0 and one top node 60 wide and 20 high, border 4 and distance 30, the
    // extents are -14 to 14 and the depth is 102. Growing right, the tree asks for 132 by 58.
    const int breadth = r->breadthMax - r->breadthMin + parentDistance;
    const int depth_extent = r->depth + parentDistance;
    XRectangle wanted = rect;
    if (layout == GwTreeGrowRight) {
        wanted.height = static_cast<unsigned short>(breadth);
        wanted.width = static_cast<unsigned short>(depth_extent);
    } else {
        wanted.width = static_cast<unsigned short>(breadth);
        wanted.height = static_cast<unsigned short>(depth_extent);
    }
    // A changed size goes through geometryManage, and setGeometry places the nodes. With the size
    // unchanged they are placed right here.
    if (wanted.width != rect.width || wanted.height != rect.height) {
        geometryManage(&wanted);
    } else {
        setGeometries(rect);
    }
    needsLayout = 0;
}

void GwTree::setGeometries(const XRectangle &r)
{
    const _GwTreeNode *rec = record(root);
    const int spread = rec->breadthMax - rec->breadthMin;
    XRectangle place{0, 0, 0, 0};
    if (layout == GwTreeGrowRight) {
        place.x = r.x;
        // breadthMin is negative, so subtracting it moves root down until the whole breadth is
        // centred. For height 58 and extents -14 to 14, root lands at r.y + 29.
        place.y = static_cast<short>(r.y + (r.height - spread) / 2 - rec->breadthMin);
    } else {
        place.x = static_cast<short>(r.x + (r.width - spread) / 2 - rec->breadthMin);
        place.y = r.y;
    }
    root->adjustGeometry(&place);
    setXY(root, place.x, place.y);
    // Lines begin one level below the top nodes, because a top node's line would come from the
    // hidden root.
    for (GwRectobj *top : rec->children)
        if (const _GwTreeNode *trec = record(top))
            for (GwRectobj *child : trec->children)
                moveLinks(top, child);
}

void GwTree::setXY(GwRectobj *node, int x, int y)
{
    // x and y run on from sibling to sibling, since later offsets count from the previous one.
    // Growing right from y 100, offsets -20 and 30 give 80 and 110.
    for (GwRectobj *child : record(node)->children) {
        _GwTreeNode *crec = record(child);
        if (!crec)
            continue;
        if (layout == GwTreeGrowRight) {
            x += crec->offsetX;
            y += crec->offsetY;
        } else {
            y += crec->offsetX;
            x += crec->offsetY;
        }
        if (crec->state == 1)
            crec->state = 2;
        XRectangle r = child->getRect();
        r.x = static_cast<short>(x);
        r.y = static_cast<short>(y);
        child->adjustGeometry(&r);
        setXY(child, x, y);
    }
}

void GwTree::moveLinks(GwRectobj *parent_node, GwRectobj *child)
{
    const _GwTreeNode *crec = record(child);
    if (!crec)
        return;
    const XRectangle &p = parent_node->getRect(), &c = child->getRect();
    GwDrawLine *line = crec->line;
    line->startSet();
    line->noGeometryManage = 1;
    if (layout == GwTreeGrowRight) {
        // The line leaves one pixel beyond the parent's edge and stops one pixel before the
        // child's. A parent at x 10 with width 60 and a child at x 120 give 71 and 119.
        line->setX0(p.x + p.width + 1, 1);
        line->setY0(p.y + p.height / 2, 1);
        line->setX1(c.x - 1, 1);
        line->setY1(c.y + c.height / 2, 1);
    } else {
        line->setX0(p.x + p.width / 2, 1);
        line->setY0(p.y + p.height + 1, 1);
        line->setX1(c.x + c.width / 2, 1);
        line->setY1(c.y - 1, 1);
    }
    line->finishSet();
    for (GwRectobj *grandchild : crec->children)
        moveLinks(child, grandchild);
}

void GwTree::paint(Drawable drawable, GwRectList *list)
{
    // The list is cut down to the tree's own rectangle, and if nothing is left no node is visited.
    GwRectList clipped;
    for (int i = 0; i < list->count; ++i) {
        XRectangle r;
        GwRectIntersection(list->rects[i], rect, r);
        if (!GwRectEmpty(r))
            clipped.rects[clipped.count++] = r;
    }
    if (clipped.count == 0)
        return;
    for (GwRectobj *top : record(root)->children)
        paintNodes(top, drawable, &clipped);
}

void GwTree::paintNodes(GwRectobj *node, Drawable drawable, GwRectList *list)
{
    node->paintMe(drawable, list);
    const _GwTreeNode *rec = record(node);
    if (!rec)
        return;
    for (GwRectobj *child : rec->children) {
        child->paintMe(drawable, list);
        if (const _GwTreeNode *crec = record(child))
            crec->line->paintMe(drawable, list);
        paintNodes(child, drawable, list);
    }
}
