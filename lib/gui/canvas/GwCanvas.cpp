/*
 * Connects a tree of drawn objects to a Motif drawing area. A canvas registers with the
 * process-wide application when constructed, but gets its window, colours and font only in
 * realize. Changes gather in one damage rectangle, which flushRepaint paints once no delay is
 * held, through the batch pixmap if there is one; exposes are painted straight to the window.
 * Input events are offered to objects through dispatch, while a rubber band runs its own event
 * loop until it selects on release or is cancelled.
 */
#include "GwCanvas.h"

#include <Xm/Xm.h>
#include <cstdio>
#include <dlfcn.h>

#include "GwCanvasDump.h"
#include "GwEvent.h"
#include "GwTestHook.h"

namespace {
constexpr const char *default_font_name = "-*-fixed-*-*-*-*-*-*-*-*-*-*-*-*";
constexpr long band_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
constexpr EventMask area_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                                LeaveWindowMask | ButtonMotionMask | ExposureMask | StructureNotifyMask |
                                FocusChangeMask;

void canvasEventHandler(Widget, XtPointer client, XEvent *event, Boolean *)
{
    static_cast<GwCanvas *>(client)->dispatch(event);
}

// Whether the running program has font-set drawing among its symbols.
bool program_has_font_sets()
{
    if (gwTestHook().noFontSets)
        return false;
    void *self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return false;
    const bool found = dlsym(self, "XmbDrawString") != nullptr;
    dlclose(self);
    return found;
}

// Notes a refused CreatePixmap; passes any other error on.
XErrorHandler previous_handler = nullptr;
bool pixmap_refused = false;
// Xlib calls this for any protocol error while it is installed, so errors from other requests must
// still reach the handler it displaced.
int note_pixmap_error(Display *display, XErrorEvent *error)
{
    if (error->request_code == 53) {
        pixmap_refused = true;
        return 0;
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

int select_in_band(GwRectobj *object, void *band_rect)
{
    const auto &band = *static_cast<XRectangle *>(band_rect);
    if (!object->getSelectable() || !GwRectWithin(object->getRect(), band))
        return 0;
    GwCanvas *canvas = object->getCanvas();
    object->setSelected(canvas->toggleSelect ? !object->getSelected() : 1);
    return 0;
}

XRectangle normalised(XPoint a, XPoint b)
{
    // The drag may go in any direction: (30,40) and (10,50) give x 10, y 40, width 20, height 10.
    return XRectangle{std::min(a.x, b.x), std::min(a.y, b.y),
                      static_cast<unsigned short>(std::abs(a.x - b.x)),
                      static_cast<unsigned short>(std::abs(a.y - b.y))};
}
}  // namespace

GwApplication *getGwApplication()
{
    static GwApplication application;
    return &application;
}

GwApplication::~GwApplication()
{
    // The canvas destructor calls deleteCanvas, which moves the head on and ends the loop. A
    // canvas still registered here must therefore have been made with new.
    while (canvases)
        delete static_cast<GwCanvas *>(canvases->data);
}

void GwApplication::addCanvas(GwCanvas *canvas)
{
    auto *node = new GwListNode(canvas);
    if (canvases)
        node->insertAfter(canvases->getLast());
    else
        canvases = node;
    GwCanvasDumpInstall();
}

void GwApplication::deleteCanvas(GwCanvas *canvas)
{
    GwListNode *node = canvases ? canvases->find(canvas) : nullptr;
    if (!node)
        return;
    GwListNode *rest = node->remove();
    canvases = rest ? rest->getFirst() : nullptr;
}

GwCanvas *GwApplication::findCanvas(Window w) const
{
    for (GwListNode *n = canvases; n; n = n->next)
        if (static_cast<GwCanvas *>(n->data)->getWindow() == w)
            return static_cast<GwCanvas *>(n->data);
    return nullptr;
}

GwCanvas::GwCanvas(GwRectobj *parent) : GwRectobj(parent), application(getGwApplication())
{
    application->addCanvas(this);
}

GwCanvas::GwCanvas(GwRectobj *parent, Widget drawing_area) : GwCanvas(parent) { realize(drawing_area); }

GwCanvas::GwCanvas(GwRectobj *parent, Widget drawing_area, XFontSet font_set) : GwCanvas(parent)
{
    realize(drawing_area, font_set);
}

GwCanvas::~GwCanvas()
{
    // The objects go while the canvas is whole; nothing is painted any more.
    ++delayDepth;
    lifeState = 2;
    // Relies on each child's destructor taking the child off this list.
    while (children)
        delete static_cast<GwRectobj *>(children->data);
    if (selectedList)
        selectedList->destroy();
    selectedList = nullptr;
    application->deleteCanvas(this);
    // Xt removes a handler only when procedure and client data match those given to
    // XtAddEventHandler; left in place it would be called with a deleted canvas.
    if (drawingArea && canvasContext)
        XtRemoveEventHandler(drawingArea, area_mask, False, canvasEventHandler, this);
    if (batchPixmap && canvasContext)
        XFreePixmap(canvasContext->display, batchPixmap);
    canvasContext = nullptr;
}

// The widget must already be realized, since its window is used at once for attributes and later
// for painting.
void GwCanvas::realize(Widget w)
{
    drawingArea = w;
    context = GwCanvasContext{this, XtDisplay(w), XScreenNumberOfScreen(XtScreen(w)), 0};
    window = XtWindow(w);
    XWindowAttributes attributes;
    XGetWindowAttributes(context.display, window, &attributes);
    colormap = context.colormap = attributes.colormap;
    canvasContext = &context;
    XSetWindowAttributes gravity;
    // With this gravity the server discards the contents on a resize and exposes the whole window,
    // so everything is drawn again at the new size.
    gravity.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(context.display, window, CWBitGravity, &gravity);
    Pixel fg = 0, bg = 0;
    Dimension width = 0, height = 0;
    int area_depth = 0;
    XtVaGetValues(w, XmNforeground, &fg, XmNbackground, &bg, XmNwidth, &width, XmNheight, &height,
                  XmNdepth, &area_depth, nullptr);
    foreground = static_cast<int>(fg);
    background = static_cast<int>(bg);
    // savedRect starts at the same size, so geometryManage does not take the first size for a
    // resize.
    rect.width = savedRect.width = width;
    rect.height = savedRect.height = height;
    depth = area_depth;
    XtAddEventHandler(w, area_mask, False, canvasEventHandler, this);
    damage = XRectangle{0, 0, 0, 0};
    exposeList.count = 0;
    hasFontSets = program_has_font_sets() ? 1 : 0;
    if (defaultFontName.empty())
        defaultFontName = default_font_name;
    initDefaultFont();
}

void GwCanvas::realize(Widget w, XFontSet font_set)
{
    // Stored first, because initDefaultFont, called from realize, creates a font set only when
    // there is none.
    defaultFontSet = font_set;
    realize(w);
}

void GwCanvas::initDefaultFont()
{
    Display *display = canvasContext->display;
    if (hasFontSets && !defaultFontSet) {
        char **missing = nullptr;
        int missing_count = 0;
        char *fallback = nullptr;
        defaultFontSet = XCreateFontSet(display, defaultFontName.c_str(), &missing, &missing_count, &fallback);
        if (missing_count > 0) {
            std::fprintf(stderr, "GwCanvas::initDefaultFont - can't find font set for: %s\n", missing[0]);
            for (int i = 1; i < missing_count; ++i)
                std::fprintf(stderr, " and %s", missing[i]);
            std::fprintf(stderr, "\n");
        }
        if (missing)
            XFreeStringList(missing);
    } else if (!hasFontSets && !defaultFontStruct) {
        defaultFontStruct = XLoadQueryFont(display, defaultFontName.c_str());
        if (!defaultFontStruct)
            std::fprintf(stderr, "GwCanvas::initDefaultFont - can't find font struct for: %s\n",
                         defaultFontName.c_str());
    }
}

void GwCanvas::setWidth(int width)
{
    GwSetBracket b(this);
    XtVaSetValues(drawingArea, XmNwidth, static_cast<Dimension>(width), nullptr);
    rect.width = static_cast<unsigned short>(width);
}

void GwCanvas::setHeight(int height)
{
    GwSetBracket b(this);
    XtVaSetValues(drawingArea, XmNheight, static_cast<Dimension>(height), nullptr);
    rect.height = static_cast<unsigned short>(height);
}

// Delays nest: two nested GwRepaintDelay scopes take the depth to 2 and back, and only the outer
// one's end can flush. A surplus release leaves the depth at 0, and a flush also waits until
// pendingSets is 0.
void GwCanvas::setDelayRepaint(int delay)
{
    if (delay == 1)
        ++delayDepth;
    else if (delayDepth > 0)
        --delayDepth;
    if (delayDepth == 0 && pendingSets == 0)
        flushRepaint();
}

void GwCanvas::setBatchRepaint(int batch)
{
    batchRepaint = batch;
    allocBatchPixmap(rect.width, rect.height);
}

// A null r keeps the current rectangle. The batch pixmap must match the canvas size, so in batch
// mode any difference from savedRect makes a new one.
int GwCanvas::geometryManage(const XRectangle *r)
{
    if (r)
        rect = *r;
    if (!GwRectEqual(rect, savedRect) && batchRepaint == 1)
        allocBatchPixmap(rect.width, rect.height);
    return 1;
}

void GwCanvas::manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &)
{
    child->adjustGeometry(&new_rect);
}

void GwCanvas::rootWindowDrop(GwRectobj *, GwCanvas *, int, int, XEvent *) {}

// The old pixmap goes first, so every early return or refusal leaves batchPixmap 0, and
// flushRepaint then paints directly to the window.
void GwCanvas::allocBatchPixmap(int width, int height)
{
    Display *display = canvasContext->display;
    if (batchPixmap)
        XFreePixmap(display, batchPixmap);
    batchPixmap = 0;
    if (batchRepaint == 0 || width <= 0 || height <= 0)
        return;
    if (gwTestHook().refusePixmap)
        return;
    // Errors arrive late; this delivers those of earlier requests to the handler they belong to.
    XSync(display, False);
    pixmap_refused = false;
    previous_handler = XSetErrorHandler(note_pixmap_error);
    const Pixmap made = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(depth));
    // Waits for the server's answer while the handler is still installed.
    XSync(display, False);
    XSetErrorHandler(previous_handler);
    // Xlib picks the id itself, so made is nonzero even when the server refused the pixmap.
    batchPixmap = pixmap_refused ? 0 : made;
}

int GwCanvas::countButtonsDown(XEvent *event) const
{
    return GwEventMouseRightIsDown(event) + GwEventMouseLeftIsDown(event) + GwEventMouseMiddleIsDown(event);
}

// Nothing is painted here. All damage merges into one bounding rectangle, and a single request to
// erase makes the next flush clear all of it.
void GwCanvas::addDamage(const XRectangle &r, int erase)
{
    if (erase == 1)
        eraseDamage = 1;
    GwRectBounding(damage, r, damage);
}

void GwCanvas::paint(Drawable drawable, GwRectList *list)
{
    GwTestHook &hook = gwTestHook();
    ++hook.paints;
    hook.paintLists.emplace_back(list->rects, list->rects + list->count);
    paintChildren(drawable, list);
}

void GwCanvas::flushRepaint()
{
    // Damage is kept on this return, so a later flush can paint it.
    if (GwRectEmpty(damage) || delayDepth > 0 || !canvasContext || !window)
        return;
    ++gwTestHook().flushes;
    Display *display = canvasContext->display;
    GwRectList list;
    list.rects[0] = damage;
    list.count = 1;
    if (batchPixmap) {
        XGCValues values;
        values.foreground = static_cast<unsigned long>(background);
        GC gc = XtGetGC(drawingArea, GCForeground, &values);
        if (eraseDamage == 1)
            XFillRectangle(display, batchPixmap, gc, damage.x, damage.y, damage.width, damage.height);
        paint(batchPixmap, &list);
        XCopyArea(display, batchPixmap, window, gc, damage.x, damage.y, damage.width, damage.height, damage.x,
                  damage.y);
        XtReleaseGC(drawingArea, gc);
    } else {
        if (eraseDamage == 1)
            XClearArea(display, window, damage.x, damage.y, damage.width, damage.height, False);
        paint(window, &list);
    }
    eraseDamage = 0;
    damage.width = damage.height = 0;
}

void GwCanvas::canvasExposeHandler(XExposeEvent *event)
{
    // The array cannot overrun, since a full list is painted and emptied below before the next
    // expose is stored.
    exposeList.rects[exposeList.count++] =
        XRectangle{static_cast<short>(event->x), static_cast<short>(event->y),
                   static_cast<unsigned short>(event->width), static_cast<unsigned short>(event->height)};
    // The event's count tells how many exposes still follow: counts 2, 1, 0 lead to one paint of
    // three rectangles, unless the list fills up earlier.
    if (event->count == 0 || exposeList.count == GwRectList::capacity) {
        paint(window, &exposeList);
        exposeList.count = 0;
    }
}

void GwCanvas::dispatch(XEvent *event)
{
    switch (event->type) {
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: {
        if (GwEventShiftIsDown(event) && GwEventCtrlIsDown(event)) {
            XGCValues values;
            values.foreground = static_cast<unsigned long>(foreground);
            GC gc = XtGetGC(drawingArea, GCForeground, &values);
            paintOutlines(window, gc);
            XtReleaseGC(drawingArea, gc);
        }
        // The mapper is asked again after a handler that does not return 1, so the event passes on
        // until one takes it or no target is left.
        for (GwRectobj *target = eventToGwRectobj(event); target; target = eventToGwRectobj(event))
            if (target->eventHandler(window, event) == 1)
                break;
        break;
    }
    case Expose:
        canvasExposeHandler(&event->xexpose);
        break;
    default:
        break;
    }
}

void GwCanvas::clearSelection(GwRectobj *keep)
{
    GwRepaintDelay delay(this);
    bool kept = false;
    if (selectedList) {
        // Copy first: deselecting removes the entries.
        GwListNode *copy = selectedList->dup();
        for (GwListNode *n = copy; n; n = n->next) {
            auto *object = static_cast<GwRectobj *>(n->data);
            if (object == keep)
                kept = true;
            else
                object->setSelected(0);
        }
        copy->destroy();
    }
    if (kept) {
        selectedCount = 1;
    } else {
        // Zeroed before keep is selected, so that anything selecting it adds to the count
        // survives.
        selectedCount = 0;
        if (keep)
            keep->setSelected(1);
    }
}

// Appends, so the list follows the order of selection. Duplicates are not looked for: adding an
// object twice counts it twice.
void GwCanvas::addToSelectedList(GwRectobj *object)
{
    if (!object)
        return;
    auto *node = new GwListNode(object);
    if (selectedList)
        node->insertAfter(selectedList->getLast());
    else
        selectedList = node;
    ++selectedCount;
    ++selectionChanges;
}

void GwCanvas::deleteFromSelectedList(GwRectobj *object)
{
    GwListNode *node = selectedList ? selectedList->find(object) : nullptr;
    if (node) {
        GwListNode *rest = node->remove();
        selectedList = rest ? rest->getFirst() : nullptr;
        --selectedCount;
    }
    // Counts as a change even if the object was not in the list.
    ++selectionChanges;
}

// Any number of changes leads to one call. The counter is cleared after the callback, so changes
// made inside it cause no second call; without a callback they stay pending.
void GwCanvas::processSelectionChanges()
{
    if (selectionChanges > 0 && selectionCallback) {
        selectionCallback(this, selectedList);
        selectionChanges = 0;
    }
}

// bandGC draws with exclusive or, so a second call at the same corners restores the pixels.
void GwCanvas::drawRubberBand()
{
    const XRectangle band = normalised(bandAnchor, bandCorner);
    XDrawRectangle(canvasContext->display, window, bandGC, band.x, band.y, band.width, band.height);
}

void GwCanvas::runRubberBand(XEvent *press)
{
    XGCValues values;
    values.function = GXxor;
    // Makes the band swap the two colours: with foreground 5 and background 3 the value is 6, and
    // 3 ^ 6 is 5 while 5 ^ 6 is 3.
    values.foreground = static_cast<unsigned long>(foreground ^ background);
    values.background = static_cast<unsigned long>(background);
    bandGC = XtGetGC(drawingArea, GCFunction | GCForeground | GCBackground, &values);
    bandAnchor = bandCorner = XPoint{static_cast<short>(GwEventX(press)), static_cast<short>(GwEventY(press))};
    drawRubberBand();
    XEvent event;
    while (true) {
        // Takes band events off the queue directly, so dispatch does not see them; exposes are not
        // in band_mask and wait until the loop ends.
        XWindowEvent(canvasContext->display, window, band_mask, &event);
        if (event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress) {
            drawRubberBand();
            break;
        }
        if (event.type == ButtonRelease) {
            drawRubberBand();
            rubberBandSelect(&event);
            break;
        }
        if (event.type == MotionNotify) {
            // The old outline must go before bandCorner changes, or its position would be lost.
            drawRubberBand();
            bandCorner = XPoint{static_cast<short>(event.xmotion.x), static_cast<short>(event.xmotion.y)};
            drawRubberBand();
        }
    }
    XtReleaseGC(drawingArea, bandGC);
    bandGC = nullptr;
}

void GwCanvas::rubberBandSelect(XEvent *release)
{
    XRectangle band = normalised(bandAnchor, bandCorner);
    toggleSelect = GwEventMouseLeft(release) && GwEventShiftIsDown(release) ? 1 : 0;
    {
        GwRepaintDelay delay(this);
        traverse(select_in_band, &band);
    }
    toggleSelect = 0;
}

// Returns 0 without touching pixel when the name is unknown or the colour cannot be allocated. The
// colour obtained may be the nearest one the hardware supports.
int GwCanvas::loadColor(const char *name, unsigned long &pixel)
{
    XColor colour;
    if (!XParseColor(canvasContext->display, colormap, name, &colour) ||
        !XAllocColor(canvasContext->display, colormap, &colour))
        return 0;
    pixel = colour.pixel;
    return 1;
}
