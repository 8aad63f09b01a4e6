// A real canvas on a realized drawing area for the object tests, with the test hook reset.
#pragma once
#include <gtest/gtest.h>

#include <Xm/DrawingA.h>
#include <X11/Shell.h>
#include <clocale>

#include "GwCanvas.h"
#include "GwTestHook.h"

// Counts its own paints.
class Counted : public GwRectobj {
public:
    using GwRectobj::GwRectobj;
    // The count goes up before the children are painted, and paintChildren is called here because
    // GwRectobj::paint is not; without that call a nested Counted object would never see its own
    // paint.
    void paint(Drawable d, GwRectList *list) override
    {
        ++paints;
        paintChildren(d, list);
    }
    int paints = 0;
};

// The application, shell and drawing area are static and set up once per test suite, while each
// test gets a fresh canvas on that area.
class CanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setlocale(LC_ALL, "C");
        static int argc = 1;
        static char name[] = "gwtest";
        static char *argv[] = {name, nullptr};
        shell = XtOpenApplication(&app, "GwTest", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                  nullptr, 0);
        // XmRESIZE_NONE keeps the area at 400x300, so a full paint can be written as the rectangle
        // {0, 0, 400, 300}.
        area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, 400, XmNheight, 300,
                                       XmNresizePolicy, XmRESIZE_NONE, nullptr);
        XtRealizeWidget(shell);
        XSync(XtDisplay(shell), False);
    }
    void SetUp() override
    {
        canvas = new GwCanvas(nullptr, area);
        // Reset after the canvas is built, so that what its construction did is not counted in the
        // test.
        gwTestHook().reset();
    }
    void TearDown() override
    {
        delete canvas;
        // SetUp builds the next canvas before its own reset, so a switch left on by a test, such
        // as refusePixmap, has to end here.
        gwTestHook().reset();
    }
    // A plain object of the given geometry (relative to its parent).
    GwRectobj *box(GwRectobj *parent, int x, int y, int w, int h)
    {
        auto *o = new GwRectobj(parent);
        // The bracket turns the four setters into one negotiation and one flush.
        o->startSet();
        o->setX(x);
        o->setY(y);
        o->setWidth(w);
        o->setHeight(h);
        o->finishSet();
        return o;
    }
    XEvent button_press(int x, int y)
    {
        XEvent e{};
        e.type = ButtonPress;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        return e;
    }

    static inline XtAppContext app;
    static inline Widget shell, area;
    GwCanvas *canvas = nullptr;
};
