// Canvas objects on a real canvas: brackets, geometry, stacking, key data, selection,
// exposes, hidden objects and the off-screen pixmap.
#include <climits>

#include "canvas_fixture.h"

namespace {
// The cleanup callback has no access to the test's locals, so it counts in a file-level variable;
// a test must zero it before use.
int cleanups = 0;
void count_cleanup(void *) { ++cleanups; }

// Counts in the same way as cleanups, and is likewise zeroed by the test that uses it.
int callbacks = 0;
void count_callback(GwCanvas *, GwListNode *) { ++callbacks; }

// In X, the count field says how many more exposes of the same series follow; 0 marks the last
// one.
XExposeEvent expose(int x, int count)
{
    XExposeEvent e{};
    e.type = Expose;
    e.x = x;
    e.y = 0;
    e.width = 5;
    e.height = 5;
    e.count = count;
    return e;
}
}  // namespace

TEST_F(CanvasTest, TwoSettersInOneBracketNegotiateAndFlushOnce)
{
    GwRectobj *o = box(canvas, 10, 10, 20, 20);
    gwTestHook().reset();
    o->startSet();
    o->setX(50);
    o->setWidth(30);
    // Inside the bracket the setters only record values; finishSet does the negotiating and the
    // flushing.
    EXPECT_EQ(gwTestHook().negotiations, 0);
    EXPECT_EQ(gwTestHook().flushes, 0);
    o->finishSet();
    EXPECT_EQ(gwTestHook().negotiations, 1);
    EXPECT_EQ(gwTestHook().flushes, 1);
    ASSERT_EQ(gwTestHook().paintLists.size(), 1u);
    const XRectangle d = gwTestHook().paintLists[0][0];  // old and new areas in one box
    // The old area spans x 10 to 30 and the new one 50 to 80, so the joint box is 70 wide from x
    // 10. It also covers the untouched strip from 30 to 50.
    EXPECT_EQ(std::make_tuple(d.x, d.y, d.width, d.height), std::make_tuple(10, 10, 70, 20));
}

TEST_F(CanvasTest, DelayedRepaintPaintsOnce)
{
    GwRectobj *o = box(canvas, 10, 10, 20, 20);
    gwTestHook().reset();
    // The three setters below are not bracketed, so without the delay each could flush by itself.
    // Ending the delay sends out one flush for them together.
    canvas->setDelayRepaint(1);
    o->setX(30);
    o->setY(40);
    o->setHeight(5);
    EXPECT_EQ(gwTestHook().flushes, 0);
    canvas->setDelayRepaint(0);
    EXPECT_EQ(gwTestHook().flushes, 1);
}

TEST_F(CanvasTest, RelativePositionsAndGrowingParents)
{
    GwRectobj *parent = box(canvas, 100, 50, 40, 40);
    GwRectobj *child = box(parent, 5, 5, 10, 10);
    child->setX(7);
    // getRect gives canvas coordinates, 100 + 7, while getX gives the value relative to the
    // parent.
    EXPECT_EQ(child->getRect().x, 107);
    EXPECT_EQ(child->getX(), 7);
    // Partly outside to the left and below: the parent grows down only, its origin stays.
    child->startSet();
    child->setX(-10);
    child->setY(35);
    child->finishSet();
    const XRectangle p = parent->getRect();
    // The child's bottom edge at 35 + 10 = 45 sets the new height. The 10 pixels it sticks out to
    // the left change neither x nor width.
    EXPECT_EQ(std::make_tuple(p.x, p.y, p.width, p.height), std::make_tuple(100, 50, 40, 45));
    child->setX(60);
    // The child's right edge is at 60 + 10 = 70.
    EXPECT_EQ(parent->getRect().width, 70);
    EXPECT_EQ(parent->getRect().x, 100);
    // Moving the parent moves the child with it.
    parent->setX(0);
    // The relative x of 60 is kept, now measured from a parent at 0.
    EXPECT_EQ(child->getRect().x, 60);
}

TEST_F(CanvasTest, StackingPosition)
{
    GwRectobj *a = box(canvas, 0, 0, 5, 5), *b = box(canvas, 0, 0, 5, 5), *c = box(canvas, 0, 0, 5, 5);
    // Position 0 is the first child, so the order becomes c, a, b.
    c->setStackingPosition(0);
    EXPECT_EQ(canvas->getNthChild(0), c);
    EXPECT_EQ(c->getStackingPosition(), 0);
    EXPECT_EQ(a->getStackingPosition(), 1);
    // A position past the end is cut to the last place, giving a, b, c. Moving a to 1 below then
    // gives b, a, c.
    c->setStackingPosition(INT_MAX);
    EXPECT_EQ(canvas->getNthChild(2), c);
    a->setStackingPosition(1);
    EXPECT_EQ(canvas->getNthChild(0), b);
    EXPECT_EQ(canvas->getNthChild(1), a);
    // Three children have the indexes 0 to 2; the index after them yields null.
    EXPECT_EQ(canvas->getNthChild(3), nullptr);
}

TEST_F(CanvasTest, KeyData)
{
    cleanups = 0;
    GwRectobj *o = box(canvas, 0, 0, 5, 5);
    int first = 1, second = 2;
    ASSERT_NE(o->addKeyData(7, &first, count_cleanup), nullptr);
    // The key is already taken, so adding returns null and the first value stays.
    EXPECT_EQ(o->addKeyData(7, &second, count_cleanup), nullptr);
    EXPECT_EQ(o->getKeyData(7), &first);
    // Setting only replaces the value of an existing key; for the unknown key 8 it returns 0 and
    // adds nothing.
    EXPECT_EQ(o->setKeyData(8, &second), 0);
    EXPECT_EQ(o->setKeyData(7, &second), 1);
    EXPECT_EQ(o->getKeyData(7), &second);
    o->deleteKeyData(7);
    // Neither replacing a value nor deleting its key runs the cleanup; whoever does so keeps
    // charge of the old data.
    EXPECT_EQ(cleanups, 0);
    EXPECT_EQ(o->getKeyData(7), nullptr);
    o->addKeyData(9, &first, count_cleanup);
    o->addKeyData(10, &second, count_cleanup);
    delete o;
    // Destroying the object runs the cleanup once for each remaining key, 9 and 10.
    EXPECT_EQ(cleanups, 2);
}

TEST_F(CanvasTest, SelectionCountAndCallback)
{
    callbacks = 0;
    canvas->selectionCallback = count_callback;
    GwRectobj *a = box(canvas, 0, 0, 5, 5), *b = box(canvas, 10, 0, 5, 5), *c = box(canvas, 20, 0, 5, 5);
    for (GwRectobj *o : {a, b, c})
        o->setSelected(1);
    b->setSelected(0);
    EXPECT_EQ(canvas->selectedCount, 2);
    canvas->processSelectionChanges();
    // Four changes of selection lead to a single callback, made when the changes are processed and
    // not by setSelected.
    EXPECT_EQ(callbacks, 1);
    canvas->processSelectionChanges();  // nothing changed since
    EXPECT_EQ(callbacks, 1);
    a->setSelected(1);  // already selected: no change
    canvas->processSelectionChanges();
    EXPECT_EQ(callbacks, 1);
    canvas->clearSelection(c);
    // The object passed in is the one that stays selected; the others are dropped.
    EXPECT_EQ(canvas->selectedCount, 1);
    EXPECT_EQ(canvas->selectedList->getNumElements(), 1);
    EXPECT_EQ(canvas->selectedList->data, c);
    // Removing an object that is not listed leaves the count equal to the list's length.
    canvas->deleteFromSelectedList(a);
    EXPECT_EQ(canvas->selectedCount, 1);
    delete c;  // a selected object leaves the selection with its destruction
    EXPECT_EQ(canvas->selectedCount, 0);
    EXPECT_EQ(canvas->selectedList, nullptr);
}

TEST_F(CanvasTest, ExposesCollectIntoOnePaint)
{
    // Rectangles are gathered while more exposes are announced; the one with count 0 triggers the
    // paint with the three collected.
    for (int count : {2, 1, 0}) {
        XExposeEvent e = expose(count * 10, count);
        canvas->canvasExposeHandler(&e);
    }
    ASSERT_EQ(gwTestHook().paints, 1);
    EXPECT_EQ(gwTestHook().paintLists[0].size(), 3u);

    gwTestHook().reset();
    // The counts run from 40 down to 8 and never reach 0, so the paint here comes from a full
    // list: 32 rectangles are painted and the 33rd starts a new list.
    for (int i = 0; i < 33; ++i) {
        XExposeEvent e = expose(i, 40 - i);
        canvas->canvasExposeHandler(&e);
    }
    ASSERT_EQ(gwTestHook().paints, 1);
    EXPECT_EQ(gwTestHook().paintLists[0].size(), 32u);
    XExposeEvent last = expose(0, 0);
    canvas->canvasExposeHandler(&last);
    ASSERT_EQ(gwTestHook().paints, 2);
    // The rectangle left over from the full list and the final one are painted together.
    EXPECT_EQ(gwTestHook().paintLists[1].size(), 2u);
}

TEST_F(CanvasTest, HiddenObjectsGetNoPaintAndNoEvents)
{
    auto *parent = new Counted(canvas);
    parent->startSet();
    parent->setWidth(50);
    parent->setHeight(50);
    parent->finishSet();
    auto *child = new Counted(parent);
    child->startSet();
    child->setWidth(10);
    child->setHeight(10);
    child->finishSet();
    XEvent press = button_press(5, 5);
    // The point lies in both objects, and the inner one wins.
    EXPECT_EQ(canvas->eventToGwRectobj(&press), child);
    parent->setShow(0);
    // Hiding may already have caused paints, so the counters start again from zero.
    parent->paints = child->paints = 0;
    GwRectList all;
    all.rects[0] = XRectangle{0, 0, 400, 300};
    all.count = 1;
    canvas->paint(canvas->getWindow(), &all);
    EXPECT_EQ(parent->paints + child->paints, 0);
    // Hiding the parent takes the child out of the event search as well, although the child's own
    // show state was not touched.
    EXPECT_EQ(canvas->eventToGwRectobj(&press), canvas);
    parent->setShow(1);  // its own flush paints both
    EXPECT_EQ(child->paints, 1);
    child->paints = 0;
    canvas->paint(canvas->getWindow(), &all);
    EXPECT_EQ(child->paints, 1);
}

TEST_F(CanvasTest, RefusedPixmapPaintsIntoTheWindow)
{
    canvas->setBatchRepaint(1);
    EXPECT_NE(canvas->getBatchPixmap(), 0u);
    // The first call got a pixmap; from here the hook makes creation fail, and the second call
    // must not keep the old one.
    gwTestHook().refusePixmap = true;
    canvas->setBatchRepaint(1);
    EXPECT_EQ(canvas->getBatchPixmap(), 0u);
    box(canvas, 10, 10, 20, 20);
    EXPECT_EQ(gwTestHook().flushes, 1);
    // Drawing still happens, once and straight into the window, when there is no pixmap to draw
    // into.
    EXPECT_EQ(gwTestHook().paints, 1);
}

TEST_F(CanvasTest, RegistryFindsCanvasesByWindow)
{
    EXPECT_EQ(getGwApplication()->findCanvas(canvas->getWindow()), canvas);
    EXPECT_EQ(getGwApplication()->findCanvas(12345), nullptr);
}

TEST_F(CanvasTest, ColoursAndButtonsDown)
{
    unsigned long pixel = 12345;
    EXPECT_EQ(canvas->loadColor("white", pixel), 1);
    EXPECT_EQ(pixel, WhitePixelOfScreen(XtScreen(area)));
    pixel = 12345;
    EXPECT_EQ(canvas->loadColor("no such colour", pixel), 0);
    // A failed lookup leaves the caller's pixel as it was, so a default set beforehand survives.
    EXPECT_EQ(pixel, 12345u);

    // In X, the state field of a press describes the moment before it, so with an empty state the
    // pressed button must be added from the event itself. That holds for buttons 1 to 3; Button4,
    // a release and a key press add nothing.
    struct Case {
        int type;
        unsigned button;
        int down;
    } cases[] = {{ButtonPress, Button1, 1}, {ButtonPress, Button2, 1}, {ButtonPress, Button3, 1},
                 {ButtonPress, Button4, 0}, {ButtonRelease, Button1, 0}, {KeyPress, 0, 0}};
    for (const Case &c : cases) {
        XEvent e{};
        e.type = c.type;
        e.xbutton.button = c.button;
        EXPECT_EQ(canvas->countButtonsDown(&e), c.down) << c.type << " " << c.button;
    }
}
