// Images of the HTML widget on the display: the widget's resolver, pixmaps for the screen's
// visual, colour allocation and the placeholder.
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "HTMLview.h"

namespace {

// Turns image names into image records and records into pixmaps for the default visual of the
// screen. _HTMLImageResolve finds the record of a name, and InfoToImage draws one into a pixmap,
// taking pixel values from the colour masks, a dither pattern or allocate_colour. NoImage supplies
// the placeholder when no pixmap can be made. Colours, allocation counts, the colormap copy and
// the placeholder are function statics shared by the widgets of the process. FreeImages and
// FreeColors give pixmaps and colour cells back.
const char client_prefix[] = "KTRX-internal-";

// ready marks the one-time query as done: the colours come from the view of the first widget that
// resolves an image and are reused for later ones.
struct ResolverColours {
    bool ready = false;
    Pixel fg_pixel = 0, bg_pixel = 0;
    HTMLImageColours colours{};
};

// Colour parser handed to the image loader; closure is the widget, which supplies display and
// colormap. Non-zero means the colour was parsed.
int parse_colour(void *closure, const char *spec, XColor *colour)
{
    Widget w = static_cast<Widget>(closure);
    Display *dpy = XtDisplay(w);
    return XParseColor(dpy, DefaultColormapOfScreen(XtScreen(w)), spec, colour);
}

ResolverColours &resolver_colours(Widget w)
{
    static ResolverColours rc;
    if (!rc.ready) {
        Widget view = html_part(w).view;
        XtVaGetValues(view, XmNforeground, &rc.fg_pixel, XmNbackground, &rc.bg_pixel, nullptr);
        Colormap map = DefaultColormapOfScreen(XtScreen(w));
        rc.colours.foreground.pixel = rc.fg_pixel;
        rc.colours.background.pixel = rc.bg_pixel;
        XQueryColor(XtDisplay(w), map, &rc.colours.foreground);
        XQueryColor(XtDisplay(w), map, &rc.colours.background);
        rc.colours.parse = parse_colour;
        rc.ready = true;
    }
    // Set on every call, unlike the cached colours, so that parse_colour works with the widget now
    // asking.
    rc.colours.closure = w;
    return rc;
}

// Successful allocations by pixel value. The server counts allocations of a cell too, so
// FreeColors needs the number and not just a flag.
std::array<int, 256> &allocation_counts()
{
    static std::array<int, 256> counts{};
    return counts;
}

// The nearest colour of the colormap (read again after a first allocation of a new cell).
struct ColourMap {
    // Copy of the colormap, with the index equal to the pixel value. stale starts true so that the
    // first search loads it.
    std::array<XColor, 256> cells{};
    int count = 0;
    bool stale = true;
};

ColourMap &colour_map()
{
    static ColourMap m;
    return m;
}

// Returns the pixel of an exact allocation, or the nearest existing colour when the colormap has
// no room. Channels are 16-bit intensities. A nearest match is not counted, since nothing was
// allocated.
Pixel allocate_colour(Widget w, int red, int green, int blue)
{
    Display *dpy = XtDisplay(w);
    Colormap map = DefaultColormapOfScreen(XtScreen(w));
    XColor c{};
    c.red = static_cast<unsigned short>(red);
    c.green = static_cast<unsigned short>(green);
    c.blue = static_cast<unsigned short>(blue);
    c.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(dpy, map, &c)) {
        if (c.pixel < 256) {
            // The first allocation of a pixel may have changed what its cell holds, so the copy
            // must be read again before the next search.
            if (allocation_counts()[c.pixel]++ == 0)
                colour_map().stale = true;
        }
        return c.pixel;
    }
    ColourMap &m = colour_map();
    if (m.stale) {
        Visual *v = DefaultVisualOfScreen(XtScreen(w));
        // The cells array holds 256 entries, so larger colormaps are cut to that.
        m.count = std::min(v->map_entries, 256);
        for (int i = 0; i < m.count; ++i)
            m.cells[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
        XQueryColors(dpy, map, m.cells.data(), m.count);
        m.stale = false;
    }
    // 3 * 256 * 256, above the largest possible distance of 3 * 255 * 255 = 195075, so the first
    // cell examined always replaces it.
    long best = 196608;
    Pixel pixel = 0;
    for (int i = 0; i < m.count; ++i) {
        const XColor &cell = m.cells[static_cast<size_t>(i)];
        // Compares the high bytes only, which keeps the sum of squares small.
        const long dr = (cell.red >> 8) - (red >> 8), dg = (cell.green >> 8) - (green >> 8),
                   db = (cell.blue >> 8) - (blue >> 8);
        const long d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            pixel = cell.pixel;
            if (d == 0)
                break;
        }
    }
    return pixel;
}

// A 16-bit intensity scaled into a channel mask of the visual.
unsigned long channel(int intensity, unsigned long mask)
{
    // A zero mask has no set bit, so the shift loop below would not end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long width_mask = mask >> shift;
    int bits = 0;
    while ((width_mask >> bits) & 1)
        ++bits;
    // Keeps the top bits of the intensity. For mask 0xf800 shift is 11 and bits is 5: 0xffff
    // becomes 31 and then 0xf800, 0x8000 becomes 16 and then 0x8000.
    const unsigned long value = static_cast<unsigned long>(intensity & 0xffff) >> std::max(16 - bits, 0);
    return (value << shift) & mask;
}

// Holds each threshold from 0 to 63 once, so a grey level sets a matching share of every 8 by 8
// tile.
constexpr int dither[8][8] = {
    {63, 31, 55, 23, 61, 29, 53, 21}, {15, 47, 7, 39, 13, 45, 5, 37}, {51, 19, 59, 27, 49, 17, 57, 25},
    {3, 35, 11, 43, 1, 33, 9, 41},    {60, 28, 52, 20, 62, 30, 54, 22}, {12, 44, 4, 36, 14, 46, 6, 38},
    {48, 16, 56, 24, 50, 18, 58, 26}, {0, 32, 8, 40, 2, 34, 10, 42},
};

// Images on a screen of another depth, such as 15 or 30, end up as the placeholder.
bool supported_depth(int depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 6 || depth == 8 || depth == 16 || depth == 24;
}

void free_element_pixmap(Widget w, ElementRec *e)
{
    if (e->type != E_IMAGE || e->pic_data == nullptr || e->pic_data->shared == nullptr)
        return;
    ImageInfo *shared = e->pic_data->shared;
    // The placeholder belongs to no single record and must outlive them, so it is not freed here.
    if (shared == NoImageData() || shared->image == None || shared->image == NoImage(w))
        return;
    if (e->edata != nullptr && std::strncmp(e->edata, "internal-", 9) == 0)
        return;
    XFreePixmap(XtDisplay(w), shared->image);
    // Several elements can share one record. Clearing the field makes the next of them return
    // early, so the pixmap is freed once.
    shared->image = None;
}

}  // namespace

// A null name, or a client image without a path, gives null. Other names go to the loader as they
// are.
ImageInfo *_HTMLImageResolve(Widget w, const char *name, XFontStruct *font, int no_load)
{
    if (name == nullptr)
        return nullptr;
    ResolverColours &rc = resolver_colours(w);
    char *client_path = nullptr;
    const char *path = name;
    if (std::strncmp(name, client_prefix, sizeof client_prefix - 1) == 0) {
        // The client part gets the name without its prefix and the ascent of the font, or 0
        // without a font. The path it returns is owned here.
        client_path = HTMLClientImagePath(name + sizeof client_prefix - 1, font != nullptr ? font->max_bounds.ascent : 0);
        if (client_path == nullptr)
            return nullptr;
        path = client_path;
    }
    ImageInfo *record = HTMLImageLoad(path, &rc.colours, rc.fg_pixel < 256 && rc.bg_pixel < 256, no_load);
    // path may point to this string, so it can be freed only after the load.
    std::free(client_path);
    return record;
}

// Made on first use and kept. The view needs its window by then, because the pixmap is created
// from it.
Pixmap NoImage(Widget w)
{
    static Pixmap placeholder = None;
    if (placeholder == None) {
        static const unsigned char bits[24] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
        HTMLPart &h = html_part(w);
        Pixel fg = 0, bg = 0;
        XtVaGetValues(h.view, XmNforeground, &fg, XmNbackground, &bg, nullptr);
        placeholder = XCreatePixmapFromBitmapData(XtDisplay(w), XtWindow(h.view),
                                                  reinterpret_cast<char *>(const_cast<unsigned char *>(bits)),
                                                  HTML_IMAGE_PLACEHOLDER_SIZE, HTML_IMAGE_PLACEHOLDER_SIZE, fg, bg,
                                                  static_cast<unsigned>(DefaultDepthOfScreen(XtScreen(w))));
    }
    return placeholder;
}

Pixmap InfoToImage(Widget w, ImageInfo *record)
{
    HTMLPart &h = html_part(w);
    Display *dpy = XtDisplay(w);
    Screen *screen = XtScreen(w);
    Visual *visual = DefaultVisualOfScreen(screen);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(visual);
    int found = 0;
    // The masks and class are read through XVisualInfo; if the query finds nothing, the class
    // comes from the visual and the masks are 0.
    XVisualInfo *info = XGetVisualInfo(dpy, VisualIDMask, &wanted, &found);
    const int depth = DefaultDepthOfScreen(screen);
    const int cls = info != nullptr ? info->c_class : visual->c_class;
    const unsigned long rmask = info != nullptr ? info->red_mask : 0, gmask = info != nullptr ? info->green_mask : 0,
                        bmask = info != nullptr ? info->blue_mask : 0;
    if (info != nullptr)
        XFree(info);
    const int width = record->width, height = record->height;
    Pixmap pixmap = None;
    if (supported_depth(depth) && width > 0 && height > 0) {
        // One entry per colour of the image, so a colour is converted or allocated once however
        // many pixels use it.
        std::vector<unsigned long> pixels(static_cast<size_t>(record->num_colors));
        // Used at depth 1, with levels from 0 for black to 64 for white. Channels of 32768 give
        // 1024 * 32 / 1023 = 32.
        std::vector<int> grey(static_cast<size_t>(record->num_colors));
        for (int i = 0; i < record->num_colors; ++i) {
            const int r = record->reds[i], g = record->greens[i], b = record->blues[i];
            if (cls == TrueColor)
                pixels[i] = channel(r, rmask) | channel(g, gmask) | channel(b, bmask);
            else if (depth == 1)
                grey[i] = (r / 32 * 11 + g / 32 * 16 + b / 32 * 5) / 1023;
            else
                pixels[i] = allocate_colour(w, r, g, b);
        }
        const int pad = depth <= 8 ? 8 : 32;
        XImage *image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), pad, 0);
        if (image != nullptr) {
            // The image is created without data because the row size is known only once Xlib has
            // computed it. The buffer comes from calloc since XDestroyImage frees it along with
            // the image.
            image->data = static_cast<char *>(std::calloc(static_cast<size_t>(image->bytes_per_line) * height, 1));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int k = record->image_data[static_cast<size_t>(y) * width + x];
                    // A pixel is 1 where the threshold reaches the grey level: everywhere for 0,
                    // nowhere for 64, and on half of a tile for 32. Each k must be below
                    // num_colors.
                    const unsigned long p = depth == 1 ? (dither[y % 8][x % 8] >= grey[k] ? 1 : 0) : pixels[k];
                    XPutPixel(image, x, y, p);
                }
            pixmap = XCreatePixmap(dpy, XtWindow(h.view), static_cast<unsigned>(width), static_cast<unsigned>(height),
                                   static_cast<unsigned>(depth));
            XPutImage(dpy, pixmap, h.draw_gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            XDestroyImage(image);
        }
    }
    if (pixmap == None) {
        // The record takes the size of the placeholder, so that its size agrees with the pixmap
        // returned.
        record->width = record->height = HTML_IMAGE_PLACEHOLDER_SIZE;
        return NoImage(w);
    }
    return pixmap;
}

// Finds the pixmaps through the laid-out elements, so it has to run before those are freed.
void FreeImages(Widget w)
{
    for (ElementRec *e = html_part(w).layout.elements; e != nullptr; e = e->next)
        free_element_pixmap(w, e);
}

// colormap must be the one the colours were allocated from, the default colormap of the screen.
void FreeColors(Display *dpy, Colormap colormap)
{
    auto &counts = allocation_counts();
    for (unsigned long pixel = 0; pixel < counts.size(); ++pixel) {
        // One release for each counted allocation. The counts end at 0, so a second call frees
        // nothing and a later allocation marks the copy stale again.
        for (; counts[pixel] > 0; --counts[pixel])
            XFreeColors(dpy, colormap, &pixel, 1, 0);
    }
}
