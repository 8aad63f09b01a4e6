/*
 * Base behaviour of a tree of canvas objects: stacking, geometry, repainting, selection and event
 * dispatch. A setter opens a set bracket and changes fields; the closing finishSet reports a new
 * parent, negotiates geometry upwards and records damage, and the canvas flushes its repaint once
 * its count of open brackets is down to zero. Rectangles are absolute, not relative to the parent,
 * so moving a parent moves its children too. Siblings are painted from first to last and searched
 * for events from last to first, which makes the last child the topmost. Procedure pointers decide
 * what events, drops and double clicks do.
 */
#include "GwRectobj.h"

#include <Xm/Xm.h>
#include <Xm/RowColumn.h>
#include <climits>

#include "GwCanvas.h"
#include "GwEvent.h"
#include "GwTestHook.h"

GwTestHook &gwTestHook()
{
    static GwTestHook hook;
    return hook;
}

int GwRectobjDblClickDefault(GwRectobj *, XEvent *) { return 0; }
int GwRectobjDropDefault(GwRectobj *, GwRectobj *, XEvent *) { return 0; }
int GwRectobjChildDropDefault(GwRectobj *, GwRectobj *, GwRectobj *, XEvent *) { return 0; }

GwRectobj *GwRectobjEventMapperDefault(GwRectobj *object, XEvent *event)
{
    if (!object->getShow())
        return nullptr;
    GwListNode *kids = object->getChildren();
    if (!kids)
        return object;
    const int x = GwEventX(event), y = GwEventY(event);
    // Topmost child first. A child under the point may still return null, for instance when
    // hidden, and then the sibling below it is tried.
    for (GwListNode *n = kids->getLast(); n; n = n->prev) {
        auto *child = static_cast<GwRectobj *>(n->data);
        if (GwRectHolds(child->getRect(), x, y))
            if (GwRectobj *hit = child->eventMapper(event))
                return hit;
    }
    return object;
}

int GwRectobjEventHandlerDefault(GwRectobj *object, Window, XEvent *event)
{
    GwCanvas *canvas = object->getCanvas();
    if (!canvas)
        return 1;
    if (GwEventMouseRightIsDown(event) && object->popupMenu)
        GwMenuShow(object->popupMenu, event);
    if (!GwEventMouseLeftIsDown(event))
        return 1;
    // Without Shift a left press drops the present selection; with Shift it is kept.
    if (!GwEventShiftIsDown(event))
        canvas->clearSelection(nullptr);
    if (canvas->extendSelect == 1)
        canvas->runRubberBand(event);
    canvas->processSelectionChanges();
    return 1;
}

int GwRectobjEventHandlerDblClickDefault(GwRectobj *object, Window, XEvent *event)
{
    return object->startDblClick(event);
}

void GwMenuShow(Widget menu, XEvent *event)
{
    // Uses the root coordinates of the button event, and comes before managing so that the menu
    // pops up in place.
    XmMenuPosition(menu, &event->xbutton);
    XtManageChild(menu);
}

// siblingNode is this object's own entry in a parent's list; it moves along from parent to parent
// and is freed last in the destructor.
GwRectobj::GwRectobj(GwRectobj *parent_object) : siblingNode(new GwListNode(this))
{
    if (parent_object) {
        canvasContext = parent_object->canvasContext;
        // Both rectangles start at the parent's origin, so getX and getY give 0 and no geometry
        // change is seen.
        rect.x = savedRect.x = parent_object->rect.x;
        rect.y = savedRect.y = parent_object->rect.y;
        setParent(parent_object);
    }
    setDepth = 0;
    // Set after setParent, because the end of its bracket clears this flag.
    repaintPending = 1;
    lifeState = 1;
}

GwRectobj::~GwRectobj()
{
    GwCanvas *canvas = getCanvas();
    if (canvas) {
        canvas->setDelayRepaint(1);
        calculateRepaintRect(nullptr, 1);
    }
    // Keeps finishSet from negotiating geometry for an object that is being destroyed.
    lifeState = 2;
    // Each child's destructor calls setParent(nullptr), which takes it off this list and moves the
    // head on.
    while (children)
        delete static_cast<GwRectobj *>(children->data);
    if (parent)
        setParent(nullptr);
    if (canvas) {
        if (selected)
            canvas->deleteFromSelectedList(this);
        if (canvas->lastClicked == this)
            canvas->lastClicked = nullptr;
        canvas->setDelayRepaint(0);
    }
    while (keyData) {
        auto *rest = static_cast<GwKeyDataListNode *>(keyData->next);
        keyData->destroyWithCleanup();
        keyData = rest;
    }
    delete siblingNode;
}

GwCanvas *GwRectobj::getCanvas() const { return canvasContext ? canvasContext->canvas : nullptr; }

void GwRectobj::resetSetInfo()
{
    repaintPending = 0;
    setDepth = 0;
    savedRect = rect;
    noGeometryManage = 0;
}

void GwRectobj::startSet()
{
    // Only the outermost bracket takes the starting rectangle; nested ones just add to the depth.
    if (setDepth == 0)
        resetSetInfo();
    ++setDepth;
    if (GwCanvas *canvas = getCanvas())
        ++canvas->pendingSets;
}

void GwRectobj::finishSet()
{
    GwCanvas *canvas = getCanvas();
    if (--setDepth > 0) {
        if (canvas)
            --canvas->pendingSets;
        return;
    }
    // The child lists already changed in setParent; the parents are told only now, the old one
    // first.
    if (parent != previousParent) {
        if (previousParent)
            previousParent->delChild(this);
        if (parent)
            parent->addChild(this);
        previousParent = parent;
    }
    if (noGeometryManage != 1 && lifeState != 2)
        geometryManage(nullptr);
    if (repaintPending == 1)
        calculateRepaintRect(&rect, 0);
    // The object may have joined a canvas inside the bracket.
    canvas = getCanvas();
    // Such an object was not counted in startSet, so the count may go from 0 to -1 and is put back
    // to 0.
    if (canvas && --canvas->pendingSets <= 0) {
        canvas->pendingSets = 0;
        canvas->flushRepaint();
    }
    resetSetInfo();
}

void GwRectobj::addChild(GwRectobj *) {}
void GwRectobj::delChild(GwRectobj *) {}

int GwRectobj::geometryManage(const XRectangle *r)
{
    if (r)
        rect = *r;
    if (GwRectEqual(rect, savedRect))
        return 0;
    if (!parent)
        return 1;
    ++gwTestHook().negotiations;
    // Copies, because adjustGeometry writes both members while the parent still uses the values.
    const XRectangle new_rect = rect, old_rect = savedRect;
    parent->manageChild(this, new_rect, old_rect);
    return 1;
}

// Accepts what the child asks for, growing this object to the right and down when needed, without
// moving or shrinking it. With x 0 and width 100, a child at 80 with width 40 gives grow_x 20 and
// a width of 120.
void GwRectobj::manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &)
{
    if (GwRectWithin(new_rect, rect)) {
        child->adjustGeometry(&new_rect);
        return;
    }
    const int grow_x = (new_rect.x + new_rect.width) - (rect.x + rect.width);
    const int grow_y = (new_rect.y + new_rect.height) - (rect.y + rect.height);
    bool grew = false;
    if (grow_x > 0) {
        rect.width = static_cast<unsigned short>(rect.width + grow_x);
        grew = true;
    }
    if (grow_y > 0) {
        rect.height = static_cast<unsigned short>(rect.height + grow_y);
        grew = true;
    }
    child->adjustGeometry(&new_rect);
    // Passes the growth on to this object's own parent, and so up the tree until a rectangle fits.
    if (grew)
        geometryManage(nullptr);
}

void GwRectobj::adjustGeometry(const XRectangle *r)
{
    if (r)
        rect = *r;
    if (GwRectEqual(rect, savedRect))
        return;
    calculateRepaintRect(&savedRect, 1);
    calculateRepaintRect(&rect, 0);
    const XRectangle old_rect = savedRect;
    savedRect = rect;
    setGeometry(rect, old_rect);
}

void GwRectobj::setGeometry(const XRectangle &new_rect, const XRectangle &old_rect)
{
    moveChildren(new_rect, old_rect);
}

void GwRectobj::moveChildren(const XRectangle &new_rect, const XRectangle &old_rect)
{
    // Only a move matters here; a resize leaves the children in place. A parent going from x 10 to
    // 25 takes a child from 30 to 45, so the child's getX stays 20.
    const int dx = new_rect.x - old_rect.x, dy = new_rect.y - old_rect.y;
    if (dx == 0 && dy == 0)
        return;
    for (GwListNode *n = children; n; n = n->next) {
        auto *child = static_cast<GwRectobj *>(n->data);
        XRectangle moved = child->rect;
        moved.x = static_cast<short>(moved.x + dx);
        moved.y = static_cast<short>(moved.y + dy);
        child->adjustGeometry(&moved);
    }
}

int GwRectobj::getX() const { return parent ? rect.x - parent->rect.x : rect.x; }
int GwRectobj::getY() const { return parent ? rect.y - parent->rect.y : rect.y; }

void GwRectobj::setX(int x)
{
    GwSetBracket b(this);
    // The bracket has to be open before rect changes, since startSet takes the old rectangle as
    // its reference. With the parent at 50, setX(10) stores 60.
    rect.x = static_cast<short>(x + (parent ? parent->rect.x : 0));
}

void GwRectobj::setY(int y)
{
    GwSetBracket b(this);
    rect.y = static_cast<short>(y + (parent ? parent->rect.y : 0));
}

void GwRectobj::setWidth(int width)
{
    GwSetBracket b(this);
    rect.width = static_cast<unsigned short>(width);
}

void GwRectobj::setHeight(int height)
{
    GwSetBracket b(this);
    rect.height = static_cast<unsigned short>(height);
}

void GwRectobj::setParent(GwRectobj *new_parent)
{
    GwSetBracket b(this);
    if (parent)
        parent->unlinkChildNode(siblingNode);
    // Kept for finishSet, which compares it with parent to call delChild and addChild.
    previousParent = parent;
    parent = new_parent;
    addToParentList();
}

namespace {
int give_context(GwRectobj *object, void *context)
{
    object->canvasContext = static_cast<GwCanvasContext *>(context);
    if (object->canvasContext) {
        GwCanvas *canvas = object->canvasContext->canvas;
        if (object->getForegroundColor() < 0)
            object->setForegroundColor(canvas->getForegroundColor());
        if (object->getBackgroundColor() < 0)
            object->setBackgroundColor(canvas->getBackgroundColor());
    }
    return 0;
}
}  // namespace

void GwRectobj::addToParentList()
{
    if (!parent)
        return;
    parent->appendChildNode(siblingNode);
    // Children added before this object joined a canvas get the context as well.
    traverse(give_context, parent->canvasContext);
}

void GwRectobj::appendChildNode(GwListNode *node)
{
    if (lastChild)
        node->insertAfter(lastChild);
    else
        children = node;
    lastChild = node;
}

void GwRectobj::unlinkChildNode(GwListNode *node)
{
    // Both ends are corrected first, as unlink clears the node's links.
    if (children == node)
        children = node->next;
    if (lastChild == node)
        lastChild = node->prev;
    node->unlink();
}

void GwRectobj::setShow(int show)
{
    GwSetBracket b(this);
    if (show) {
        // calculateRepaintRect ignores hidden objects, so shown has to be 1 when the damage is
        // recorded: set before it here, cleared after it below.
        shown = 1;
        calculateRepaintRect(nullptr, 1);
    } else {
        calculateRepaintRect(nullptr, 1);
        shown = 0;
    }
    repaintPending = 0;
}

void GwRectobj::setSelectable(int value)
{
    GwSetBracket b(this);
    selectable = value;
}

void GwRectobj::setSelected(int value)
{
    GwSetBracket b(this);
    if (value == selected)
        return;
    selected = value;
    if (GwCanvas *canvas = getCanvas()) {
        if (value == 1)
            canvas->addToSelectedList(this);
        else
            canvas->deleteFromSelectedList(this);
    }
    repaintPending = 1;
}

void GwRectobj::setForegroundColor(int pixel)
{
    GwSetBracket b(this);
    GwCanvas *canvas = getCanvas();
    // A negative pixel means the canvas's colour; without a canvas it is stored as it is, and
    // give_context fills it in on joining one.
    foreground = pixel < 0 && canvas ? canvas->getForegroundColor() : pixel;
    repaintPending = 1;
}

void GwRectobj::setBackgroundColor(int pixel)
{
    GwSetBracket b(this);
    GwCanvas *canvas = getCanvas();
    background = pixel < 0 && canvas ? canvas->getBackgroundColor() : pixel;
    repaintPending = 1;
}

void GwRectobj::setStackingPosition(int position)
{
    if (!parent || !parent->children || !parent->children->find(this))
        return;
    GwSetBracket b(this);
    // Taken out first, so position counts among the other children: in A, B, C, moving A to 1
    // gives B, A, C. A position past the end puts the object on top.
    parent->unlinkChildNode(siblingNode);
    GwListNode *reached = parent->children;
    for (int i = 0; reached && i < position; ++i)
        reached = reached->next;
    if (reached) {
        siblingNode->insertBefore(reached);
        // insertBefore knows nothing of the parent's head pointer.
        if (reached == parent->children)
            parent->children = siblingNode;
    } else {
        parent->appendChildNode(siblingNode);
    }
    calculateRepaintRect(nullptr, 1);
}

int GwRectobj::getStackingPosition() const
{
    int before = 0;
    if (parent)
        for (GwListNode *n = siblingNode->prev; n; n = n->prev)
            ++before;
    return before;
}

GwRectobj *GwRectobj::getNthChild(int n) const
{
    GwListNode *node = children;
    for (int i = 0; node && i < n; ++i)
        node = node->next;
    return node && n >= 0 ? static_cast<GwRectobj *>(node->data) : nullptr;
}

GwKeyDataListNode *GwRectobj::findKeyData(int key) const
{
    for (GwListNode *n = keyData; n; n = n->next)
        if (static_cast<GwKeyDataListNode *>(n)->key == key)
            return static_cast<GwKeyDataListNode *>(n);
    return nullptr;
}

GwKeyDataListNode *GwRectobj::addKeyDataNode(int key, void *datum, GwKeyDataListNode::Cleanup cleanup)
{
    // A key is not added twice; on null the caller still has the datum to look after.
    if (findKeyData(key))
        return nullptr;
    auto *node = new GwKeyDataListNode(key, datum, cleanup);
    if (keyData)
        node->insertAfter(keyData->getLast());
    else
        keyData = node;
    return node;
}

void GwRectobj::deleteKeyData(int key)
{
    GwKeyDataListNode *node = findKeyData(key);
    if (!node)
        return;
    if (node == keyData)
        keyData = static_cast<GwKeyDataListNode *>(node->next);
    node->unlink();
    delete node;  // without its clean-up
}

void *GwRectobj::getKeyData(int key) const
{
    GwKeyDataListNode *node = findKeyData(key);
    return node ? node->data : nullptr;
}

int GwRectobj::setKeyData(int key, void *datum)
{
    GwKeyDataListNode *node = findKeyData(key);
    if (!node)
        return 0;
    // The old datum is dropped without its clean-up, which stays with the node for the new one.
    node->data = datum;
    return 1;
}

int GwRectobj::traverse(Visit visit, void *user)
{
    for (GwListNode *n = children; n;) {
        // Children come before their parent, and a non-zero result ends the walk at once. The
        // successor is read first because a visit may unlink the child.
        GwListNode *following = n->next;
        if (int r = static_cast<GwRectobj *>(n->data)->traverse(visit, user))
            return r;
        n = following;
    }
    return visit(this, user);
}

void GwRectobj::paint(Drawable drawable, GwRectList *list) { paintChildren(drawable, list); }

void GwRectobj::paintChildren(Drawable drawable, GwRectList *list)
{
    for (GwListNode *n = children; n; n = n->next) {
        auto *child = static_cast<GwRectobj *>(n->data);
        // A child that is hidden or outside the list keeps its whole subtree from being painted,
        // even parts that stick out of it.
        if (child->shown && GwRectListOverlap(*list, child->rect))
            child->paint(drawable, list);
    }
}

void GwRectobj::paintMe(Drawable drawable, GwRectList *list)
{
    if (shown && GwRectListOverlap(*list, rect))
        paint(drawable, list);
}

void GwRectobj::paintOutlines(Drawable drawable, GC gc)
{
    for (GwListNode *n = children; n; n = n->next) {
        auto *child = static_cast<GwRectobj *>(n->data);
        // Hidden children are outlined too. X draws the outline one pixel beyond width and height:
        // width 10 at x 0 reaches column 10.
        XDrawRectangle(canvasContext->display, drawable, gc, child->rect.x, child->rect.y,
                       child->rect.width, child->rect.height);
        child->paintOutlines(drawable, gc);
    }
}

void GwRectobj::calculateRepaintRect(const XRectangle *r, int erase)
{
    GwCanvas *canvas = getCanvas();
    const XRectangle &area = r ? *r : rect;
    if (canvas && shown && !GwRectEmpty(area))
        canvas->addDamage(area, erase);
}

GwRectobj *GwRectobj::eventMapper(XEvent *event)
{
    return eventMapperProc ? eventMapperProc(this, event) : nullptr;
}

int GwRectobj::eventHandler(Window window, XEvent *event)
{
    return eventHandlerProc ? eventHandlerProc(this, window, event) : 1;
}

int GwRectobj::dblClick(XEvent *event) { return dblClickProc ? dblClickProc(this, event) : 0; }

int GwRectobj::drop(GwRectobj *dragged, XEvent *event)
{
    // The dragged object is passed first here, whereas childDropProc gets this object first.
    return dropProc ? dropProc(dragged, this, event) : 0;
}

int GwRectobj::childDrop(GwRectobj *dragged, GwRectobj *target, XEvent *event)
{
    return childDropProc ? childDropProc(this, dragged, target, event) : 0;
}
