// The root object of a canvas tree bound to a Motif drawing area: repaint, exposes,
// selection, rubber band, timing of double click and drag, the default font, and the dispatch
// of the drawing area's events. GwApplication registers the canvases of the process.
#pragma once
#include <string>

#include "GwRectobj.h"

class GwCanvas;
using GwSelectionCallback = void (*)(GwCanvas *canvas, GwListNode *selection);

// Holds the list of canvases: a canvas enters and leaves it through its own constructor and
// destructor, and the ones left at the end are deleted.
class GwApplication {
public:
    ~GwApplication();
    void addCanvas(GwCanvas *canvas);
    void deleteCanvas(GwCanvas *canvas);
    GwCanvas *findCanvas(Window window) const;
    GwListNode *canvases = nullptr;
};
GwApplication *getGwApplication();

// realize points canvasContext at context; sizes, batch mode and colours depend on what it sets
// up, so set them only afterwards.
class GwCanvas : public GwRectobj {
public:
    explicit GwCanvas(GwRectobj *parent = nullptr);
    GwCanvas(GwRectobj *parent, Widget drawing_area);
    GwCanvas(GwRectobj *parent, Widget drawing_area, XFontSet font_set);
    ~GwCanvas() override;

    int geometryManage(const XRectangle *rect) override;
    void manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &old_rect) override;
    void setWidth(int width) override;
    void setHeight(int height) override;
    void paint(Drawable drawable, GwRectList *list) override;

    void realize(Widget drawing_area);
    void realize(Widget drawing_area, XFontSet font_set);
    void initDefaultFont();
    // Replaces the pointer alone; window, colours and the event handler stay those given by
    // realize.
    void setDrawingArea(Widget w) { drawingArea = w; }
    Widget getDrawingArea() const { return drawingArea; }
    Window getWindow() const { return window; }
    void setDelayRepaint(int delay);
    void setBatchRepaint(int batch);
    int getBatchRepaint() const { return batchRepaint; }
    Pixmap getBatchPixmap() const { return batchPixmap; }
    // Does nothing here; a subclass overrides it to act on the drop.
    virtual void rootWindowDrop(GwRectobj *dragged, GwCanvas *canvas, int x, int y, XEvent *event);
    void allocBatchPixmap(int width, int height);
    GwRectobj *eventToGwRectobj(XEvent *event) { return eventMapper(event); }
    int countButtonsDown(XEvent *event) const;
    void flushRepaint();
    void clearSelection(GwRectobj *keep);
    void addToSelectedList(GwRectobj *object);
    void deleteFromSelectedList(GwRectobj *object);
    void processSelectionChanges();
    void drawRubberBand();
    void rubberBandSelect(XEvent *release);
    void runRubberBand(XEvent *press);
    void setClickTime(const timeval &time) { lastClickTime = time; }
    void resetClickTime() { lastClickTime = timeval{0, 0}; }
    int loadColor(const char *name, unsigned long &pixel);
    void addDamage(const XRectangle &r, int erase);
    void canvasExposeHandler(XExposeEvent *event);
    void dispatch(XEvent *event);

    GwApplication *application;
    Widget drawingArea = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    int depth = 0;
    XRectangle damage{0, 0, 0, 0};
    int eraseDamage = 0;
    int delayDepth = 0;
    // 0 when batch mode is off or the server refused it; painting then goes straight to the
    // window.
    Pixmap batchPixmap = 0;
    int batchRepaint = 0;
    XPoint bandAnchor{0, 0}, bandCorner{0, 0};
    GC bandGC = nullptr;
    GwRectList exposeList;
    // While nonzero, the end of a delay does not flush.
    int pendingSets = 0;
    // Owns its nodes but not the objects in them.
    GwListNode *selectedList = nullptr;
    int selectedCount = 0;
    int dblClickTime = 5;
    int dragThreshold = 5;
    XPoint pressPoint{0, 0};
    GwRectobj *lastClicked = nullptr;
    timeval lastClickTime{0, 0};
    // Set by rubberBandSelect for the length of its traverse: 1 flips a selectable object within
    // the band, 0 selects it.
    int toggleSelect = 0;
    int hasFontSets = 0;
    std::string defaultFontName;
    // Either this or defaultFontStruct is loaded, depending on hasFontSets.
    XFontSet defaultFontSet = nullptr;
    XFontStruct *defaultFontStruct = nullptr;
    GwSelectionCallback selectionCallback = nullptr;
    int extendSelect = 1;
    // Changes not yet reported to selectionCallback; without one they go on adding up.
    int selectionChanges = 0;

private:
    GwCanvasContext context{};
};

// Delays the repaint of an object's canvas for the life of a scope.
class GwRepaintDelay {
public:
    // The canvas is looked up once, so the destructor releases the same one that was delayed; an
    // object without a canvas delays nothing.
    explicit GwRepaintDelay(GwRectobj *object) : canvas(object->getCanvas())
    {
        if (canvas)
            canvas->setDelayRepaint(1);
    }
    ~GwRepaintDelay()
    {
        if (canvas)
            canvas->setDelayRepaint(0);
    }
    // A copy would release the delay a second time.
    GwRepaintDelay(const GwRepaintDelay &) = delete;
    GwRepaintDelay &operator=(const GwRepaintDelay &) = delete;

private:
    GwCanvas *canvas;
};

// Names a pixmap for the GUI test dump; unnamed pixmaps print their id.
void gw_dump_name_pixmap(Pixmap pixmap, const char *name);
