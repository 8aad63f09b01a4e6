// Click, double click, drag and drop of canvas objects: the waits read the canvas window's
// events directly and so hold up the rest of the program until they end.
#include <climits>
#include <cstdlib>

#include "GwCanvas.h"
#include "GwDragCursor.h"
#include "GwEvent.h"

namespace {
// Button motion is reported only while a button is held down. Key events match the mask too, so
// waitForNextEvent takes them off the queue and drops them; events outside the mask stay queued
// for the main loop.
constexpr long wait_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;

// Raises the object and makes it the only selected one.
void select_alone(GwRectobj *object, GwCanvas *canvas)
{
    GwRepaintDelay delay(canvas);
    canvas->clearSelection(object);
    object->setStackingPosition(INT_MAX);
}

// The deepest window under the root point into found, none over the bare root; false when a
// translation fails.
bool windowPointerUnder(Display *display, Window root, int x, int y, Window &found)
{
    Window child = 0;
    int wx, wy;
    found = 0;
    if (!XTranslateCoordinates(display, root, root, x, y, &wx, &wy, &child))
        return false;
    // Each pass goes one window down: the same root point is translated into the window just
    // found, and the call returns that window's child under the point, or 0 when there is none,
    // which ends the descent.
    while (child) {
        found = child;
        if (!XTranslateCoordinates(display, root, found, x, y, &wx, &wy, &child))
            return false;
    }
    return true;
}
}  // namespace

// Acts on the code from doDblClickDrag: 1 is a double click, 2 a drag, 0 needs nothing more. The
// return value is 1 whatever happened.
int GwRectobj::startDblClick(XEvent *event)
{
    GwCanvas *canvas = getCanvas();
    if (!canvas)
        return 1;
    const int was_selectable = selectable;
    XEvent next;
    const int result = doDblClickDrag(event, &next);
    if (result == 1 && was_selectable) {
        select_alone(this, canvas);
        dblClick(&next);
    } else if (result == 2 && draggable == 1) {
        startDragDrop(event);
    }
    // Runs after every outcome, since a plain click, a shift click and a double click may each
    // have changed the selection by now.
    canvas->processSelectionChanges();
    return 1;
}

// Handles the press itself, then waits to learn what it becomes. Only a press that is neither a
// right click nor a shift click gets as far as the wait.
int GwRectobj::doDblClickDrag(XEvent *event, XEvent *next)
{
    GwCanvas *canvas = getCanvas();
    if (event->type != ButtonPress || !shown || GwEventMouseMiddle(event))
        return 0;
    canvas->pressPoint = XPoint{static_cast<short>(GwEventX(event)), static_cast<short>(GwEventY(event))};
    if (GwEventMouseRight(event)) {
        if (popupMenu)
            GwMenuShow(popupMenu, event);
        return 0;
    }
    if (GwEventMouseLeft(event) && GwEventShiftIsDown(event)) {
        if (selectable && canvas->extendSelect == 1)
            setSelected(getSelected() ? 0 : 1);
        // Forgetting the object keeps a shift click from counting as the first half of a double
        // click.
        canvas->lastClicked = nullptr;
        return 0;
    }
    if (selectable)
        select_alone(this, canvas);
    const int waited = waitForNextEvent(next);
    if (waited != 1) {
        canvas->resetClickTime();
        canvas->lastClicked = nullptr;
        return waited;
    }
    timeval release;
    GwEventTime(next, release);
    // Both times are those of button releases, and both clicks must be on the same object. A first
    // click falls through and records itself for the next one to be measured against.
    if (canvas->lastClicked == this && isDblClick(canvas->lastClickTime, release, canvas->dblClickTime))
        return 1;
    canvas->setClickTime(release);
    canvas->lastClicked = this;
    return 0;
}

// Blocks until the press is decided: 1 for a release over this object, 0 for a release elsewhere,
// 2 for a drag.
int GwRectobj::waitForNextEvent(XEvent *next)
{
    GwCanvas *canvas = getCanvas();
    Display *display = canvasContext->display;
    while (true) {
        XWindowEvent(display, canvas->getWindow(), wait_mask, next);
        if (next->type == ButtonRelease)
            return canvas->eventToGwRectobj(next) == this ? 1 : 0;
        // Either axis alone is enough, and the distance must exceed the threshold. With a
        // threshold of 3 and a press at x 100, motion to 103 keeps waiting and 104 starts the
        // drag.
        if (next->type == MotionNotify &&
            (std::abs(next->xmotion.x - canvas->pressPoint.x) > canvas->dragThreshold ||
             std::abs(next->xmotion.y - canvas->pressPoint.y) > canvas->dragThreshold))
            return 2;
    }
}

void GwRectobj::startDragDrop(XEvent *)
{
    GwCanvas *canvas = getCanvas();
    Display *display = canvasContext->display;
    const Window window = canvas->getWindow();
    const Cursor cursor = dragCursor ? dragCursor : GwDefaultDragCursor(canvas);
    // The grab reports pointer events to the canvas window even when the pointer is over another
    // window. Without it the loop below could miss the release.
    XGrabPointer(display, window, False, ButtonReleaseMask | ButtonMotionMask, GrabModeAsync, GrabModeAsync,
                 None, cursor, CurrentTime);
    XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XEvent release;
    do
        XWindowEvent(display, window, ButtonReleaseMask | ButtonMotionMask, &release);
    while (release.type != ButtonRelease);
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);

    const Window root = RootWindow(display, canvasContext->screen);
    Window under;
    if (!windowPointerUnder(display, root, release.xbutton.x_root, release.xbutton.y_root, under))
        return;
    if (!under) {
        canvas->rootWindowDrop(this, canvas, release.xbutton.x_root, release.xbutton.y_root, &release);
        return;
    }
    int x, y;
    Window child;
    if (!XTranslateCoordinates(display, root, under, release.xbutton.x_root, release.xbutton.y_root, &x, &y, &child))
        return;
    GwCanvas *target_canvas = getGwApplication()->findCanvas(under);
    if (!target_canvas)
        return;
    // The event still describes the canvas where the drag began, so it is rewritten for the target
    // window before the lookup. A release at root (500, 300) over a window whose origin is at
    // (450, 280) becomes (50, 20).
    release.xbutton.window = under;
    GwSetEventX(&release, x);
    GwSetEventY(&release, y);
    GwRectobj *target = target_canvas->eventToGwRectobj(&release);
    if (!target)
        return;
    // The object's own dropTarget goes first; its parent is asked only when that is off, and is
    // told which child was hit.
    if (target->dropTarget)
        target->drop(this, &release);
    else if (target->getParent() && target->getParent()->childDropTarget)
        target->getParent()->childDrop(this, target, &release);
}
