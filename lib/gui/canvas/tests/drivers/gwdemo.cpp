// Gesture driver of the canvas library: two canvases side by side. The left one holds icons
// (one with a highlight image, one with a long label), a tile of five icons and a tree of
// three icons; the right one holds a drop target. It prints what the gestures reach
// ("selection N", "dblclick LABEL", "drop LABEL on LABEL": every icon is a drop target),
// then "ready", and runs until
// killed (-exit: ends at once).
//
//   gwdemo [-exit] [-noextend] [-tree-down] [-synthclick MS] [Xt options]
// -synthclick MS sends the left canvas two clicks on the first icon whose releases are MS
// milliseconds apart by their event times, then prints "synth done".
#include <Xm/DrawingA.h>
#include <Xm/RowColumn.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "DwTestDump.h"
#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwTree.h"
#include "wsk_startup.h"

namespace {
// The application context and shell are kept at file level because settle and the click helpers
// need them.
XtAppContext app;
Widget shell;
GwCanvas *left_canvas, *right_canvas;
// Set by build and used as the target of the synthetic clicks, so build must run first.
GwDrawIcon *first_icon;

// Handles events until three rounds in a row find nothing pending, with 20 ms between them. The
// limit of two seconds ends the wait even if events keep coming.
void settle()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Display *d = XtDisplay(shell);
    int idle_rounds = 0;
    while (idle_rounds < 3 && std::chrono::steady_clock::now() < limit) {
        // The round trip sends out queued requests and brings in the events they caused, so that
        // the pending check sees them.
        XSync(d, False);
        if (XtAppPending(app)) {
            XtAppProcessEvent(app, XtIMAll);
            idle_rounds = 0;
        } else {
            ++idle_rounds;
            usleep(20000);
        }
    }
}

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks; without the flush a reader waiting for "ready" would
    // not see it while the main loop runs.
    std::fflush(stdout);
}

// Gives "?" for an object that is not an icon, for null and for an icon without label text, so the
// callbacks can print whatever they are handed.
std::string label_of(GwRectobj *o)
{
    auto *icon = dynamic_cast<GwDrawIcon *>(o);
    return icon && icon->getLabelObject()->getString() ? icon->getLabelObject()->getString() : "?";
}

// A pixmap of one colour, named for the dump.
Pixmap square(Widget w, int width, int height, const char *colour, const char *name)
{
    Display *d = XtDisplay(w);
    int depth = 0;
    // The pixmap takes the depth of the widget it will be copied to, since XCopyArea needs equal
    // depths. The GC is made on the pixmap for the same reason.
    XtVaGetValues(w, XmNdepth, &depth, nullptr);
    Pixmap p = XCreatePixmap(d, XtWindow(w), width, height, depth);
    XColor c, exact;
    XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), colour, &c, &exact);
    GC gc = XCreateGC(d, p, 0, nullptr);
    XSetForeground(d, gc, c.pixel);
    XFillRectangle(d, p, gc, 0, 0, width, height);
    XFreeGC(d, gc);
    gw_dump_name_pixmap(p, name);
    return p;
}

int on_dblclick(GwRectobj *o, XEvent *)
{
    say("dblclick " + label_of(o));
    return 1;
}

// Reports the drop and moves nothing.
int on_drop(GwRectobj *dragged, GwRectobj *target, XEvent *)
{
    say("drop " + label_of(dragged) + " on " + label_of(target));
    return 1;
}

// Prints how many objects are selected after the change; the list it is given is not used.
void on_selection(GwCanvas *canvas, GwListNode *) { say("selection " + std::to_string(canvas->selectedCount)); }

// Makes a free-standing icon with the gesture callbacks installed; a highlight of 0 means none.
// The icons in the tile and the tree are built directly, since their container places them, and
// get no callbacks here.
GwDrawIcon *icon(GwRectobj *parent, Pixmap image, Pixmap hilite, const char *text, int x, int y)
{
    auto *i = new GwDrawIcon(parent, image, hilite, text);
    i->startSet();
    i->setX(x);
    i->setY(y);
    i->finishSet();
    i->dblClickProc = on_dblclick;
    i->draggable = 1;
    i->dropTarget = 1;
    i->dropProc = on_drop;
    return i;
}

// The fixed resize policy keeps the canvas at the given size whatever is put on it.
Widget area(Widget parent, const char *name, int width, int height)
{
    return XtVaCreateManagedWidget(name, xmDrawingAreaWidgetClass, parent, XmNwidth, width, XmNheight, height,
                                   XmNresizePolicy, XmRESIZE_NONE, nullptr);
}

// Fills both canvases. The shell must be realized first, because the pixmaps are created on the
// window of the left drawing area.
void build(bool extend, bool tree_down)
{
    // These names must match the ones main gives to the two drawing areas.
    Widget a = XtNameToWidget(shell, "*canvasA"), b = XtNameToWidget(shell, "*canvasB");
    left_canvas = new GwCanvas(nullptr, a);
    right_canvas = new GwCanvas(nullptr, b);
    left_canvas->extendSelect = extend ? 1 : 0;
    left_canvas->selectionCallback = on_selection;
    Pixmap folder = square(a, 32, 32, "gold", "folder.xpm");
    Pixmap folder_hi = square(a, 32, 32, "red", "folder-hi.xpm");
    Pixmap narrow = square(a, 8, 32, "blue", "narrow.xpm");
    Pixmap leaf = square(a, 24, 24, "forest green", "leaf.xpm");

    // Holds back painting while the left canvas is filled, so its icons, tile and tree appear in
    // one repaint when the delay ends.
    left_canvas->setDelayRepaint(1);
    first_icon = icon(left_canvas, folder, folder_hi, "alpha", 20, 20);
    icon(left_canvas, folder, 0, "beta", 100, 20);
    icon(left_canvas, folder, 0, "gamma", 180, 20);
    icon(left_canvas, narrow, 0, "a-very-long-label", 260, 20);

    auto *tile = new GwArrayTile(left_canvas);
    tile->startSet();
    tile->setX(10);
    tile->setY(100);
    tile->finishSet();
    for (const char *name : {"t0", "t1", "t2", "t3", "t4"})
        new GwDrawIcon(tile, leaf, 0, name);

    auto *tree = new GwTree(left_canvas);
    tree->startSet();
    tree->setX(40);
    tree->setY(240);
    tree->setLayout(tree_down ? GwTreeGrowDown : GwTreeGrowRight);
    tree->finishSet();
    auto *top = new GwDrawIcon(tree, leaf, 0, "top");
    auto *kid1 = new GwDrawIcon(tree, leaf, 0, "kid1");
    auto *kid2 = new GwDrawIcon(tree, leaf, 0, "kid2");
    // Passing the tree as the parent makes this icon the first node; its two children are linked
    // after it.
    tree->addLink(tree, top);
    tree->addLink(top, kid1);
    tree->addLink(top, kid2);
    left_canvas->setDelayRepaint(0);

    icon(right_canvas, folder, 0, "target", 40, 40);
}

// Sends a press at t and its release at t + 10 to the window. The offset is the same for each
// click, so two clicks have their releases exactly as far apart as their t values.
void send_click(Window w, int x, int y, Time t)
{
    Display *d = XtDisplay(shell);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        e.xbutton.time = type == ButtonPress ? t : t + 10;
        XSendEvent(d, w, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
}

void synth_done(XtPointer, XtIntervalId *) { say("synth done"); }

void synthetic_clicks(int gap_ms)
{
    // Aims at the middle of the image, because a point beside it within the icon's rectangle may
    // reach nothing.
    const XRectangle &r = first_icon->getImageObject()->getRect();
    const int x = r.x + r.width / 2, y = r.y + r.height / 2;
    // An invented event time; only the distance between the two clicks matters, not how fast they
    // are sent.
    const Time t = 100000;
    send_click(left_canvas->getWindow(), x, y, t);
    send_click(left_canvas->getWindow(), x, y, t + static_cast<Time>(gap_ms));
    XSync(XtDisplay(shell), False);
    // The half second lets the main loop handle both clicks first, so their output comes before
    // "synth done". With -exit the loop never runs and the line is not printed.
    XtAppAddTimeOut(app, 500, synth_done, nullptr);
}
}  // namespace

int main(int argc, char **argv)
{
    wsk_init_gui(argv[0]);
    shell = XtOpenApplication(&app, "GwDemo", nullptr, 0, &argc, argv, nullptr, sessionShellWidgetClass, nullptr, 0);
    bool stay = true, extend = true, tree_down = false;
    // -1 means that no clicks were asked for; 0 is a usable gap.
    int synth = -1;
    // XtOpenApplication has already removed the Xt options it knows. Unknown arguments are
    // skipped, and so is a final -synthclick without a number.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-exit") == 0)
            stay = false;
        else if (std::strcmp(argv[i], "-noextend") == 0)
            extend = false;
        else if (std::strcmp(argv[i], "-tree-down") == 0)
            tree_down = true;
        else if (std::strcmp(argv[i], "-synthclick") == 0 && i + 1 < argc)
            synth = std::atoi(argv[++i]);
    }
    XtVaSetValues(shell, XmNtitle, "gwdemo", nullptr);
    DwTestDumpInstall(app, shell);
    Widget row = XtVaCreateManagedWidget("row", xmRowColumnWidgetClass, shell, XmNorientation, XmHORIZONTAL, nullptr);
    area(row, "canvasA", 520, 420);
    area(row, "canvasB", 200, 420);
    XtRealizeWidget(shell);
    // Lets the shell and its drawing areas finish appearing before the canvases are built on them.
    settle();
    build(extend, tree_down);
    // Handles the events that building caused, so that "ready" is printed once things have
    // settled.
    settle();
    say("ready");
    if (synth >= 0)
        synthetic_clicks(synth);
    if (stay)
        XtAppMainLoop(app);
    return 0;
}
