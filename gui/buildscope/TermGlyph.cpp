/*
 * Keeps a process-wide table of named glyphs and mirrors their images and colours into the glyph
 * gutter. A glyph's place in the table becomes its glyph index, which also selects its gutter slot
 * and its colour position. addToLocalGlyphTable has to come before an image is loaded for that
 * image to reach the gutter, because a glyph with index -1 is not stored. Loading through getImage
 * or updateGlyph then fills the slot and sets the resources of the widget passed in.
 */
#include "TermGlyph.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ReadXpm.h"

namespace {
// Null entries are free places, left by growth or by deleted glyphs. The vector does not shrink or
// close gaps, so the index of a living glyph stays valid.
std::vector<TermGlyph *> &table()
{
    static std::vector<TermGlyph *> glyphs;
    return glyphs;
}

struct Slot {
    unsigned char width = 0, height = 0;
    Pixmap image = 0;
};

constexpr int custom_colours = 8;

struct Gutter {
    unsigned char maxWidth = 16, maxHeight = 0;
    unsigned char firstChar = 48;  // the character code of glyph 0
    std::vector<Slot> slots = std::vector<Slot>(16);
    std::size_t slotCount() const { return slots.size(); }
    std::vector<Pixel> colours;             // positions 1 to 8
    // 0 means no custom colour; glyphs with default colours leave it at that.
    std::vector<unsigned char> positions = std::vector<unsigned char>(256);  // by glyph index
};

Gutter &gutter()
{
    static Gutter g;
    return g;
}

// The custom colour position of COLOUR, taking the next free one (set on WIDGET) when it is
// new; 9 when all are taken.
int colour_position(Widget widget, Pixel colour)
{
    Gutter &g = gutter();
    auto found = std::find(g.colours.begin(), g.colours.end(), colour);
    if (found != g.colours.end())
        return static_cast<int>(found - g.colours.begin()) + 1;
    if (g.colours.size() == custom_colours)
        return custom_colours + 1;
    g.colours.push_back(colour);
    // Resource names count from 0 and positions from 1: the third new colour sets customColor2 and
    // returns 3.
    const std::string resource = "customColor" + std::to_string(g.colours.size() - 1);
    XtVaSetValues(widget, resource.c_str(), colour, nullptr);
    return static_cast<int>(g.colours.size());
}

// Puts GLYPH's image into its gutter slot.
void store_image(Widget widget, const TermGlyph &glyph)
{
    Gutter &g = gutter();
    const int i = glyph.glyphIndex;
    // The first image stored in a slot stays; later calls for the same glyph end here.
    if (i < 0 || i >= static_cast<int>(g.slots.size()) || !glyph.image || g.slots[static_cast<std::size_t>(i)].image)
        return;
    if (!glyph.defaultColours)
        g.positions[static_cast<std::size_t>(i)] = static_cast<unsigned char>(colour_position(widget, glyph.colour));
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    if (!XGetGeometry(XtDisplay(widget), glyph.image, &root, &x, &y, &width, &height, &border, &depth))
        return;
    Slot &s = g.slots[static_cast<std::size_t>(i)];
    s = {static_cast<unsigned char>(width), static_cast<unsigned char>(height), glyph.image};
    g.maxWidth = std::max<unsigned char>(g.maxWidth, s.width);
    g.maxHeight = std::max<unsigned char>(g.maxHeight, s.height);
    InitGlyphGutter(widget);
}
}

TermGlyph::TermGlyph(const char *glyphName, const char *file, Pixel glyphColour)
    : name(glyphName ? glyphName : ""), imageFile(file ? file : ""), colour(glyphColour), defaultColours(false)
{
}

TermGlyph::TermGlyph(const char *glyphName, const char *file)
    : name(glyphName ? glyphName : ""), imageFile(file ? file : ""), defaultColours(true)
{
}

TermGlyph::~TermGlyph()
{
    for (TermGlyph *&slot : table())
        if (slot == this)
            slot = nullptr;
}

bool TermGlyph::addToLocalGlyphTable(void *owner)
{
    // The owner is recorded even when the name turns out to be taken and the glyph is refused.
    cookie = owner;
    std::vector<TermGlyph *> &glyphs = table();
    if (getTermGlyph(name.c_str()))
        return false;
    if (glyphs.empty())
        glyphs.resize(2);
    auto empty = std::find(glyphs.begin(), glyphs.end(), nullptr);
    // Capacity doubles, 2 to 4 to 8: the third glyph finds both places taken, grows the table to 4
    // and gets place 2.
    if (empty == glyphs.end()) {
        const std::size_t old = glyphs.size();
        glyphs.resize(old * 2);
        empty = glyphs.begin() + static_cast<std::ptrdiff_t>(old);
    }
    *empty = this;
    // Past the gutter's range the index becomes -1, yet the glyph stays in the table and can be
    // found by name.
    glyphIndex = registerGutterGlyph(static_cast<int>(empty - glyphs.begin()));
    return true;
}

Pixmap TermGlyph::getImage(Widget widget, int size)
{
    if (image && size == imageSize)
        return image;
    if (imageFile.empty())
        return 0;
    std::string file = imageFile;
    if (size > 0) {
        // With imageFile "mark", size 10 reads mark2, size 14 reads mark1 and size 20 reads mark.
        file += size <= 11 ? "2" : size <= 15 ? "1" : "";
        imageSize = size;
    }
    image = readXPMFile(file.c_str(), widget, !defaultColours, colour);
    if (!image)
        image = readXPMFile(imageFile.c_str(), widget, !defaultColours, colour);
    // Clearing the name prevents further attempts and also ends the mutual calls: with no image,
    // updateGlyph below would otherwise call getImage again.
    if (!image)
        imageFile.clear();
    updateGlyph(widget, 0);
    return image;
}

// Size 0 accepts whatever image is loaded, which lets getImage call back here without starting
// another load.
void TermGlyph::updateGlyph(Widget widget, int size)
{
    if (!image || (size && size != imageSize)) {
        if (imageFile.empty() || !getImage(widget, size))
            return;
    }
    store_image(widget, *this);
}

// Counts places, free ones included, so it is 2 after the first glyph. A loop up to it must expect
// null from getTermGlyphByIndex.
int getNGlyphs() { return static_cast<int>(table().size()); }

TermGlyph *getTermGlyph(const char *glyphName)
{
    for (TermGlyph *g : table())
        if (g && glyphName && g->name == glyphName)
            return g;
    return nullptr;
}

TermGlyph *getTermGlyphByIndex(int index)
{
    return index >= 0 && index < getNGlyphs() ? table()[static_cast<std::size_t>(index)] : nullptr;
}

int getTermGlyphIndex(const char *glyphName)
{
    const TermGlyph *g = getTermGlyph(glyphName);
    return g ? g->glyphIndex : -1;
}

void deleteTermGlyphsByCookie(void *cookie)
{
    // The loop runs over a copy because each deletion writes null into the live table. Matching
    // glyphs must have been created with new.
    for (TermGlyph *g : std::vector<TermGlyph *>(table()))
        if (g && g->cookie == cookie)
            delete g;
}

int registerGutterGlyph(int index)
{
    Gutter &g = gutter();
    if (index > 256 - g.firstChar)
        return -1;
    std::size_t count = g.slotCount();
    // Doubling stops at 256. Index 40 with 16 slots goes to 32 and then 64.
    while (static_cast<std::size_t>(index) >= count && count < 256)
        count *= 2;
    g.slots.resize(count);
    return index;
}

int glyphColourPosition(int index)
{
    return index >= 0 && index < 256 ? gutter().positions[static_cast<std::size_t>(index)] : 0;
}

void InitCustomColors(Widget widget)
{
    const std::vector<Pixel> &colours = gutter().colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        XtVaSetValues(widget, ("customColor" + std::to_string(i)).c_str(), colours[i], nullptr);
}

void InitGlyphGutter(Widget widget)
{
    // maxWidth starts at 16, so the resource is at least 18; a glyph 20 pixels wide makes it 22.
    if (gutter().maxWidth)
        XtVaSetValues(widget, "glyphGutter", gutter().maxWidth + 2, nullptr);
}
