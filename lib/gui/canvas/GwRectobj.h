// The base object of the canvas: a rectangle in a tree of objects rooted at a GwCanvas, with
// change brackets that batch repainting, geometry negotiation, stacking, selection, colours,
// keyed data, painting, event mapping, click, double click and drag and drop.
#pragma once
#include <X11/Intrinsic.h>

#include "GwList.h"
#include "GwRect.h"

class GwCanvas;
class GwRectobj;

// Each GwRectobj reaches the display, screen and colormap through a pointer to this struct, its
// canvasContext member.
struct GwCanvasContext {
    GwCanvas *canvas;
    Display *display;
    int screen;
    Colormap colormap;
};

using GwDblClickProc = int (*)(GwRectobj *object, XEvent *event);
using GwDropProc = int (*)(GwRectobj *dragged, GwRectobj *target, XEvent *event);
using GwChildDropProc = int (*)(GwRectobj *parent, GwRectobj *dragged, GwRectobj *target, XEvent *event);
using GwEventMapperProc = GwRectobj *(*)(GwRectobj *object, XEvent *event);
using GwEventHandlerProc = int (*)(GwRectobj *object, Window window, XEvent *event);

// These defaults are declared ahead of the class because its function-pointer members take them as
// initial values.
int GwRectobjDblClickDefault(GwRectobj *object, XEvent *event);
int GwRectobjDropDefault(GwRectobj *dragged, GwRectobj *target, XEvent *event);
int GwRectobjChildDropDefault(GwRectobj *parent, GwRectobj *dragged, GwRectobj *target, XEvent *event);
GwRectobj *GwRectobjEventMapperDefault(GwRectobj *object, XEvent *event);
int GwRectobjEventHandlerDefault(GwRectobj *object, Window window, XEvent *event);
int GwRectobjEventHandlerDblClickDefault(GwRectobj *object, Window window, XEvent *event);
void GwMenuShow(Widget menu, XEvent *event);

class GwRectobj {
public:
    explicit GwRectobj(GwRectobj *parent = nullptr);
    // A copy would hold the same children, sibling and key-data pointers as its source, so both
    // copy operations are deleted.
    GwRectobj(const GwRectobj &) = delete;
    GwRectobj &operator=(const GwRectobj &) = delete;

    // Ends the change that startSet began. An override has to call the base version too, as GwTree
    // does before it decides whether to lay out.
    virtual void finishSet();
    virtual void addChild(GwRectobj *child);
    virtual void delChild(GwRectobj *child);
    virtual int geometryManage(const XRectangle *rect);
    // Lets the parent decide what a child's change of rectangle means. GwTree lays itself out
    // again for a linked node and simply applies new_rect to an unlinked one.
    virtual void manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &old_rect);
    virtual void adjustGeometry(const XRectangle *rect);
    virtual void setGeometry(const XRectangle &new_rect, const XRectangle &old_rect);
    virtual ~GwRectobj();
    // Virtual, so a subclass may report a size other than rect.width. GwTree takes the sizes for
    // its layout from here and getHeight, but draws its lines from getRect.
    virtual int getWidth() const { return rect.width; }
    virtual void setWidth(int width);
    virtual int getHeight() const { return rect.height; }
    virtual void setHeight(int height);
    virtual int getSelected() const { return selected; }
    virtual void setSelected(int value);
    virtual void setForegroundColor(int pixel);
    virtual void setBackgroundColor(int pixel);
    virtual void paint(Drawable drawable, GwRectList *list);
    virtual GwRectobj *eventMapper(XEvent *event);
    virtual int eventHandler(Window window, XEvent *event);
    virtual int dblClick(XEvent *event);
    virtual int drop(GwRectobj *dragged, XEvent *event);
    virtual int childDrop(GwRectobj *dragged, GwRectobj *target, XEvent *event);

    // Every startSet needs its finishSet. GwSetBracket pairs the two over a block, early returns
    // included.
    void startSet();
    void resetSetInfo();

    int getX() const;
    int getY() const;
    void setX(int x);
    void setY(int y);
    // The reference shows the object's current rectangle and changes with it. Copy it first to
    // build a new geometry from the old one, as GwTree::setXY does.
    const XRectangle &getRect() const { return rect; }
    GwRectobj *getParent() const { return parent; }
    GwListNode *getChildren() const { return children; }
    void setParent(GwRectobj *new_parent);
    void setShow(int show);
    int getShow() const { return shown; }
    void setSelectable(int value);
    int getSelectable() const { return selectable; }
    int getForegroundColor() const { return foreground; }
    int getBackgroundColor() const { return background; }
    void setStackingPosition(int position);
    int getStackingPosition() const;
    GwCanvas *getCanvas() const;
    GwRectobj *getNthChild(int n) const;

    // Returns the list node rather than the datum, so a caller can tell a missing key from a null
    // datum.
    GwKeyDataListNode *findKeyData(int key) const;
    GwKeyDataListNode *addKeyDataNode(int key, void *datum, GwKeyDataListNode::Cleanup cleanup);
    GwKeyDataListNode *addKeyData(int key, void *datum) { return addKeyDataNode(key, datum, nullptr); }
    GwKeyDataListNode *addKeyData(int key, void *datum, GwKeyDataListNode::Cleanup cleanup)
    {
        return addKeyDataNode(key, datum, cleanup);
    }
    // GwTree frees its record itself next to each of its calls to this, so a cleanup run from here
    // would free that record twice.
    void deleteKeyData(int key);
    // GwTree::record takes a null result to mean that the object is not a node of the tree.
    void *getKeyData(int key) const;
    int setKeyData(int key, void *datum);

    using Visit = int (*)(GwRectobj *object, void *user);
    int traverse(Visit visit, void *user);
    void paintChildren(Drawable drawable, GwRectList *list);
    void paintMe(Drawable drawable, GwRectList *list);
    void paintOutlines(Drawable drawable, GC gc);
    void calculateRepaintRect(const XRectangle *r, int erase);

    // Click, double click and drag of drawn objects.
    int startDblClick(XEvent *event);
    int doDblClickDrag(XEvent *event, XEvent *next);
    int waitForNextEvent(XEvent *next);
    void startDragDrop(XEvent *event);

    GwCanvasContext *canvasContext = nullptr;
    int draggable = 0, dropTarget = 0, childDropTarget = 0;
    Cursor dragCursor = 0;
    Widget popupMenu = nullptr;
    // These five pointers start at the defaults and are public, so behaviour can be changed for
    // one object without deriving a class.
    GwDblClickProc dblClickProc = GwRectobjDblClickDefault;
    GwDropProc dropProc = GwRectobjDropDefault;
    GwChildDropProc childDropProc = GwRectobjChildDropDefault;
    GwEventMapperProc eventMapperProc = GwRectobjEventMapperDefault;
    GwEventHandlerProc eventHandlerProc = GwRectobjEventHandlerDefault;
    // GwTree sets this to 1 on its hidden root and on its lines, whose places it works out itself.
    int noGeometryManage = 0;
    int repaintPending = 0;

protected:
    void addToParentList();
    void moveChildren(const XRectangle &new_rect, const XRectangle &old_rect);
    void appendChildNode(GwListNode *node);
    void unlinkChildNode(GwListNode *node);
    // Sets the shown flag without damage (layouts hide objects they do not yet show).
    void setShownDirectly(int value) { shown = value; }
    // GwTree calls setShownDirectly on other objects through GwRectobj pointers. Protected access
    // does not allow that even to a derived class, hence the friendship.
    friend class GwTree;
    friend class GwDrawIcon;
    friend class GwCanvas;

    GwRectobj *parent = nullptr;
    GwListNode *children = nullptr;
    GwListNode *lastChild = nullptr;  // the top of the stacking order
    GwListNode *siblingNode;
    int shown = 1;
    int selectable = 0;
    int selected = 0;
    int lifeState = 0;
    // XRectangle stores x and y as short and the sizes as unsigned short, while the setters take
    // int. Positions above 32767 or sizes above 65535 cannot be held.
    XRectangle rect{0, 0, 0, 0};
    int foreground = -1, background = -1;
    GwKeyDataListNode *keyData = nullptr;
    XRectangle savedRect{0, 0, 0, 0};
    GwRectobj *previousParent = nullptr;
    int setDepth = 0;
};

// A bracket for the scope of a block.
class GwSetBracket {
public:
    explicit GwSetBracket(GwRectobj *object) : object(object) { object->startSet(); }
    // finishSet is virtual, so leaving the block runs the subclass's version, for example a tree's
    // layout. The object must outlive the bracket.
    ~GwSetBracket() { object->finishSet(); }
    // A copied bracket would call finishSet a second time for one startSet.
    GwSetBracket(const GwSetBracket &) = delete;
    GwSetBracket &operator=(const GwSetBracket &) = delete;

private:
    GwRectobj *object;
};
