/*
 * Builds the canvas on the main window's drawing area and connects it to X. ks_make_canvas gathers
 * images, cursor and view size in a Ks_canvas_setup, moves that into a new canvas and then
 * installs the event and resize handlers. From then on a resize of the main window sets the view
 * size and lays the graphs out again, while keys and mouse events pass through
 * ws_canvas_event_proc to the canvas's own procedure. One static context serves the resize
 * handler, so the code supports a single canvas.
 */
#include "ks_canvas_x.h"

#include <X11/keysym.h>
#include <Xm/MainW.h>
#include <Xm/ScrollBar.h>

#include "GwDrawIcon.h"
#include "ks_curr_item.h"
#include "mgui_util.h"

namespace {

// The setters cast to GwDrawIcon without a check, so they must be given only icons that make_icon
// returned.
class Drawn_icons : public Ks_icon_factory {
public:
    GwRectobj *make_icon(GwRectobj *parent, Pixmap image, Pixmap hilite, const char *label) override
    {
        return new GwDrawIcon(parent, image, hilite, label);
    }
    void set_images(GwRectobj *icon, Pixmap image, Pixmap hilite) override
    {
        auto *drawn = static_cast<GwDrawIcon *>(icon);
        GwSetBracket bracket(drawn);
        drawn->setImage(image);
        drawn->setHiliteImage(hilite);
    }
    void set_label(GwRectobj *icon, const char *label) override
    {
        static_cast<GwDrawIcon *>(icon)->setString(label);
    }
};

// Static because Xt keeps its address as client data after ks_make_canvas has returned.
struct Resize_context {
    main_shell_c *main_window;
    Wsk_canvas *canvas;
} resize_context;  // of the one canvas

Dimension height_of(Widget w)
{
    // XtVaGetValues writes as many bytes as the resource has, so the variable must be a Dimension
    // and not an int.
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, nullptr);
    return h;
}

Dimension width_of(Widget w)
{
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

// What is left for the graphs below the menu bar and above the message row: a window of 600 with a
// row of 30 and a menu bar of 26 gives 540.
int view_height(main_shell_c *mw, int window_height)
{
    return window_height - height_of(mw->msg_rowcol) - 4 - height_of(mw->main_menubar);
}

void ws_canvas_resize_proc(Widget, XtPointer data, XEvent *event, Boolean *)
{
    // StructureNotifyMask also delivers events such as mapping and unmapping, which carry no new
    // size.
    if (event->type != ConfigureNotify)
        return;
    auto *context = static_cast<Resize_context *>(data);
    context->canvas->set_view_size(event->xconfigure.width - 4,
                                   view_height(context->main_window, event->xconfigure.height));
    context->canvas->layout_graphs();
}

int ws_canvas_event_proc(GwRectobj *object, Window window, XEvent *event)
{
    auto *canvas = static_cast<Wsk_canvas *>(object->getKeyData(KS_CANVAS_KEY));
    // The current item is cleared on every event that arrives here, also on those passed on below.
    set_keystow_curr_item(nullptr);
    if (event->type == KeyPress || event->type == KeyRelease) {
        char buffer[20];
        KeySym key = 0;
        XLookupString(&event->xkey, buffer, sizeof buffer, &key, nullptr);
        if (key == XK_Delete || key == XK_F20) {
            canvas->callbacks().delete_key();
            return 1;
        }
    }
    return canvas->get_old_handler()(object, window, event);
}

// A workspace icon dropped on the empty canvas: as on a tree's empty area.
int ws_canvas_drop_proc(GwRectobj *dragged, GwRectobj *, XEvent *event) { return ks_workspace_drop(dragged, nullptr, event); }

Cursor make_cursor(Widget area)
{
    Pixmap shape = wsk_XPM2PixmapCursor("ws_cursor.xpm", area);
    if (shape == XmUNSPECIFIED_PIXMAP)
        return 0;
    Pixel fg = 0, bg = 0;
    Colormap colormap = 0;
    XtVaGetValues(area, XmNforeground, &fg, XmNbackground, &bg, XmNcolormap, &colormap, nullptr);
    XColor colours[2];
    colours[0].pixel = fg;
    colours[1].pixel = bg;
    // A cursor is made from RGB values, not pixels, so the colours of the two pixels are looked up
    // first.
    XQueryColors(XtDisplay(area), colormap, colours, 2);
    return XCreatePixmapCursor(XtDisplay(area), shape, None, &colours[0], &colours[1], 23, 23);
}

void scroll(Widget bar, int start, int extent)
{
    if (!bar)
        return;
    int minimum = 0, maximum = 0, value = 0, slider = 0;
    XtVaGetValues(bar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNvalue, &value, XmNsliderSize, &slider, nullptr);
    // Without a wanted value the bar is left alone. True makes the bar run its callbacks, so that
    // the window's contents move with the slider.
    if (std::optional<int> wanted = ks_scroll_value(minimum, maximum, value, slider, start, extent))
        XmScrollBarSetValues(bar, *wanted, slider, 0, 0, True);
}

}  // namespace

std::unique_ptr<Wsk_canvas> ks_make_canvas(main_shell_c *mw, Widget popup, std::function<void(const char *)> footer,
                                           std::function<bool(Wsk_workspace *)> in_conflict)
{
    Widget area = mw->main_draw;
    Ks_canvas_setup setup;
    setup.gw = new GwCanvas(nullptr, area);
    setup.gw->popupMenu = popup;
    setup.gw->dropTarget = 1;
    setup.gw->dropProc = ws_canvas_drop_proc;
    setup.icons = std::make_unique<Drawn_icons>();
    const Pixel black = BlackPixelOfScreen(XtScreen(area));
    const char *const files[] = {"ws_plain.xpm", "ws_circ.xpm", "ws_conf.xpm", "ws_conf_circ.xpm"};
    const Ks_image plain[] = {KS_IMG_NORMAL, KS_IMG_NORMAL_CIRC, KS_IMG_CONFLICT, KS_IMG_CONFLICT_CIRC};
    for (int i = 0; i < 4; ++i) {
        setup.images[plain[i]] = wsk_XPM2Pixmap(files[i], area);
        // Relies on each highlighted image following its plain one in Ks_image: KS_IMG_NORMAL_CIRC
        // is 2, so its highlighted form goes to 3.
        setup.images[plain[i] + 1] = wsk_XPM2Pixmap(files[i], area, black);
    }
    setup.cursor = make_cursor(area);
    setup.popup_menu = popup;
    setup.view_width = width_of(mw->mainWin) - 4;
    setup.view_height = view_height(mw, height_of(mw->mainWin));
    Widget vertical = nullptr;
    XtVaGetValues(mw->mainWin, XmNverticalScrollBar, &vertical, nullptr);
    setup.scroll_allowance = (vertical ? width_of(vertical) : 0) + 8;
    setup.footer = std::move(footer);
    setup.in_conflict = std::move(in_conflict);
    auto canvas = std::make_unique<Wsk_canvas>(std::move(setup));
    // ws_canvas_event_proc passes events on to get_old_handler, which must never return that same
    // procedure, or it would call itself without end.
    canvas->get_gw_canvas()->eventHandlerProc = ws_canvas_event_proc;
    resize_context = {mw, canvas.get()};
    XtAddEventHandler(mw->mainWin, StructureNotifyMask, False, ws_canvas_resize_proc, &resize_context);
    return canvas;
}

void ks_scroll_into_view(main_shell_c *mw, const Wsk_graph_node *node)
{
    // Having no node is normal: load_workspaces returns none for an empty list.
    if (!node || !node->get_icon())
        return;
    const XRectangle &icon = node->get_icon()->getRect();  // canvas coordinates
    Widget horizontal = nullptr, vertical = nullptr;
    XtVaGetValues(mw->mainWin, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
    scroll(horizontal, icon.x, icon.width);
    scroll(vertical, icon.y, icon.height);
}
