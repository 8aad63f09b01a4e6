#include "GwDragCursor.h"

#include <array>

#include "GwCanvas.h"

namespace {
constexpr int size = 48;
using Bits = std::array<unsigned char, size * size / 8>;

void set(Bits &bits, int x, int y)
{
    if (x >= 0 && y >= 0 && x < size && y < size)
        bits[y * (size / 8) + x / 8] |= static_cast<unsigned char>(1 << (x % 8));
}

// A sheet of paper carried by an arrow whose tip is the hot spot (0, 0); the mask is the shape
// grown by one pixel so that the cursor keeps an outline on any background.
Bits shape_bits()
{
    Bits bits{};
    for (int y = 0; y < 20; ++y)  // arrow head: a right triangle along both edges
        for (int x = 0; x <= 20 - y; ++x)
            if (x == 0 || y == 0 || x + y == 20 || x == y / 2 || y == x / 2)
                set(bits, x, y);
    for (int i = 6; i < 26; ++i)  // shaft
        set(bits, i, i), set(bits, i + 1, i);
    for (int x = 24; x < 46; ++x)  // sheet outline with three lines of text
        set(bits, x, 24), set(bits, x, 46);
    for (int y = 24; y <= 46; ++y)
        set(bits, 24, y), set(bits, 45, y);
    for (int line = 30; line <= 40; line += 5)
        for (int x = 28; x < 42; ++x)
            set(bits, x, line);
    return bits;
}

Bits mask_bits(const Bits &shape)
{
    Bits mask{};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (shape[y * (size / 8) + x / 8] & (1 << (x % 8)))
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        set(mask, x + dx, y + dy);
    for (int y = 25; y < 46; ++y)  // the sheet is opaque
        for (int x = 25; x < 45; ++x)
            set(mask, x, y);
    return mask;
}
}  // namespace

Cursor GwDefaultDragCursor(GwCanvas *canvas)
{
    static Cursor cursor = 0;
    if (cursor)
        return cursor;
    Display *display = canvas->canvasContext->display;
    const Window window = canvas->getWindow();
    const Bits shape = shape_bits(), mask = mask_bits(shape);
    Pixmap shape_map = XCreateBitmapFromData(display, window, reinterpret_cast<const char *>(shape.data()), size, size);
    Pixmap mask_map = XCreateBitmapFromData(display, window, reinterpret_cast<const char *>(mask.data()), size, size);
    XColor colours[2];
    colours[0].pixel = static_cast<unsigned long>(canvas->getForegroundColor());
    colours[1].pixel = static_cast<unsigned long>(canvas->getBackgroundColor());
    XQueryColors(display, canvas->colormap, colours, 2);
    cursor = XCreatePixmapCursor(display, shape_map, mask_map, &colours[0], &colours[1], 0, 0);
    XFreePixmap(display, shape_map);
    XFreePixmap(display, mask_map);
    return cursor;
}
