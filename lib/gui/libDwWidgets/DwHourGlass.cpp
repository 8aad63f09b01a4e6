// The busy cursor: an hourglass of 32 by 32 pixels (16 by 16 on servers with small cursors).
#include <X11/Intrinsic.h>
#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/ShellP.h>
#include <cstdlib>
#include <vector>

#include "DwHelp.h"

namespace {
// Bitmap rows (least significant bit first) of an hourglass SIZE pixels square: a bar at top
// and bottom and two cones meeting at the middle; FILLED gives the solid shape for the mask.
std::vector<unsigned char> hourglass(int size, bool filled)
{
    // SIZE has to be a multiple of 8, since rows are whole bytes with no padding: 32 pixels take 4
    // bytes a row and 16 take 2, the layout XCreateBitmapFromData reads.
    const int bytes_per_row = size / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(bytes_per_row * size), 0);
    auto set = [&](int x, int y) { bits[static_cast<std::size_t>(y * bytes_per_row + x / 8)] |= 1 << (x % 8); };
    const int bar = size / 16 + 1;
    const int mid = size / 2;
    for (int y = 0; y < size; ++y) {
        if (y < bar || y >= size - bar) {
            for (int x = 1; x < size - 1; ++x)
                set(x, y);
            continue;
        }
        // Distance from the neck, counted from 1 in both halves so that they mirror each other:
        // with SIZE 32, rows 15 and 16 both give 1.
        const int dist = std::abs(y - mid) + (y < mid ? 0 : 1);
        // For 32 pixels the row below the top bar has dist 13 and half 14, so the cone spans
        // columns 2 to 29; at the neck 1 * 14 / 13 is 1, two pixels wide.
        const int half = std::max(1, dist * (mid - 2) / (mid - bar));
        const int left = mid - half, right = mid + half - 1;
        if (filled) {
            // One pixel more on each side than the outline, so a rim of the background colour
            // surrounds the black shape on dark windows.
            for (int x = left - 1; x <= right + 1; ++x)
                set(x, y);
        } else {
            set(left, y);
            set(right, y);
            if (y > mid)  // the sand below the neck
                for (int x = left; x <= right; ++x)
                    set(x, y);
        }
    }
    return bits;
}

Cursor hourglass_cursor(Display *display)
{
    static Cursor cursor = None;
    if (cursor != None)
        return cursor;
    Window root = DefaultRootWindow(display);
    unsigned int w = 0, h = 0;
    XQueryBestCursor(display, root, 32, 32, &w, &h);
    const bool large = w >= 32 && h >= 32;
    const int size = large ? 32 : 16;
    // The pixel just above and left of the exact centre, which lies on the neck.
    const unsigned int hot = large ? 15 : 7;
    auto source_bits = hourglass(size, false);
    auto mask_bits = hourglass(size, true);
    Pixmap source = XCreateBitmapFromData(display, root, reinterpret_cast<char *>(source_bits.data()), size, size);
    Pixmap mask = XCreateBitmapFromData(display, root, reinterpret_cast<char *>(mask_bits.data()), size, size);
    const int screen = DefaultScreen(display);
    XColor colours[2];
    colours[0].pixel = BlackPixel(display, screen);
    colours[1].pixel = WhitePixel(display, screen);
    // XCreatePixmapCursor takes RGB values, not pixels, so the server is asked what the two pixels
    // stand for.
    XQueryColors(display, DefaultColormap(display, screen), colours, 2);
    cursor = XCreatePixmapCursor(display, source, mask, &colours[0], &colours[1], hot, hot);
    // The server keeps what the cursor needs, so both pixmaps can go at once.
    XFreePixmap(display, source);
    XFreePixmap(display, mask);
    return cursor;
}

Widget vendor_shell(Widget widget)
{
    Widget w = widget;
    while (w && !XtIsVendorShell(w))
        w = XtParent(w);
    return w;
}

int define_cursor(Widget widget, bool busy)
{
    Widget shell = vendor_shell(widget);
    // An unrealized shell has no window to carry a cursor. Windows inside it that define none of
    // their own inherit the shell's.
    if (!shell || !XtIsRealized(shell))
        return 0;
    Display *display = XtDisplay(shell);
    if (busy)
        XDefineCursor(display, XtWindow(shell), hourglass_cursor(display));
    else
        XUndefineCursor(display, XtWindow(shell));
    // The caller is likely to be busy before it returns to the event loop, so the request is sent
    // now.
    XFlush(display);
    return 1;
}
}

int TurnOnHourGlass(Widget widget) { return define_cursor(widget, true); }

int TurnOffHourGlass(Widget widget) { return define_cursor(widget, false); }
