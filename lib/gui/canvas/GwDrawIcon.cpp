/*
 * Lays out an image and a text label as one object that is clicked, selected and coloured as a
 * whole. The constructors that take parts or pixmaps go through realize, which adopts both parts
 * and sizes the icon from them; after the plain constructor, realize has yet to be called. Sizes
 * travel up from the parts through partsSize into rect, while positions travel down from
 * setGeometry to the parts. The setters for content and colour pass the value on and skip a part
 * that is null.
 */
#include "GwDrawIcon.h"

#include <algorithm>
#include <cstring>

#include "GwCanvas.h"
#include "GwEvent.h"

// Answers with the icon, not the part that was hit, so the event goes to the whole. The cast
// requires that this mapper is installed on GwDrawIcon objects only.
GwRectobj *GwDrawIconEventMapperDefault(GwRectobj *object, XEvent *event)
{
    auto *icon = static_cast<GwDrawIcon *>(object);
    if (!icon->getShow())
        return nullptr;
    const int x = GwEventX(event), y = GwEventY(event);
    // The parts' rectangles are tested, not the icon's own: a point in the gap, or beside the
    // narrower part, misses the icon.
    for (GwRectobj *part : {static_cast<GwRectobj *>(icon->getImageObject()),
                            static_cast<GwRectobj *>(icon->getLabelObject())})
        if (part && GwRectHolds(part->getRect(), x, y))
            return icon;
    return nullptr;
}

void GwDrawIcon::initDefaults()
{
    selectable = 1;
    eventMapperProc = GwDrawIconEventMapperDefault;
    eventHandlerProc = GwRectobjEventHandlerDblClickDefault;
}

GwDrawIcon::GwDrawIcon(GwRectobj *parent) : GwRectobj(parent) { initDefaults(); }

GwDrawIcon::GwDrawIcon(GwRectobj *parent, GwDrawImage *image_object, GwDrawText *label_object, int icon_layout)
    : GwRectobj(parent), layout(icon_layout)
{
    initDefaults();
    realize(image_object, label_object);
}

GwDrawIcon::GwDrawIcon(GwRectobj *parent, Pixmap pixmap, const char *text, int icon_layout)
    : GwRectobj(parent), layout(icon_layout)
{
    initDefaults();
    realize(pixmap, text);
}

GwDrawIcon::GwDrawIcon(GwRectobj *parent, Pixmap pixmap, Pixmap hilite, const char *text, int icon_layout)
    : GwRectobj(parent), layout(icon_layout)
{
    initDefaults();
    realize(pixmap, hilite, text);
}

GwDrawIcon::GwDrawIcon(GwRectobj *parent, Pixmap pixmap, Pixmap hilite, const char *text, int icon_layout,
                       int width, int height, int depth)
    : GwRectobj(parent), layout(icon_layout)
{
    initDefaults();
    GwRectobj *under = getCanvas();
    realize(new GwDrawImage(under, pixmap, hilite, width, height, depth), new GwDrawText(under, text));
}

// Both pointers must be non-null, as they are used unchecked. The parts are made unselectable
// because selection belongs to the icon, and resetGeometry comes last because it needs both parts
// in place.
void GwDrawIcon::realize(GwDrawImage *image_object, GwDrawText *label_object)
{
    GwSetBracket b(this);
    image = image_object;
    label = label_object;
    image->setSelectable(0);
    label->setSelectable(0);
    image->setParent(this);
    label->setParent(this);
    resetGeometry();
}

void GwDrawIcon::realize(Pixmap pixmap, const char *text) { realize(pixmap, 0, text); }

void GwDrawIcon::realize(Pixmap pixmap, Pixmap hilite, const char *text)
{
    // New parts are created under the canvas and only then moved under the icon by the other
    // realize.
    GwRectobj *under = getCanvas();
    realize(new GwDrawImage(under, pixmap, hilite), new GwDrawText(under, text));
}

// A missing part counts as 0 by 0, but the gap is still added. An image of 32 by 32 and a label of
// 60 by 14 with gap 1 give 60 by 47 with the label below and 93 by 32 with it to the right.
std::pair<int, int> GwDrawIcon::partsSize() const
{
    const int iw = image ? image->getWidth() : 0, ih = image ? image->getHeight() : 0;
    const int lw = label ? label->getWidth() : 0, lh = label ? label->getHeight() : 0;
    if (layout == GwIconLabelRight)
        return {lw + iw + gap, std::max(ih, lh)};
    return {std::max(iw, lw), lh + ih + gap};
}

void GwDrawIcon::resetGeometry()
{
    GwSetBracket b(this);
    const auto [w, h] = partsSize();
    rect.width = static_cast<unsigned short>(w);
    rect.height = static_cast<unsigned short>(h);
}

// Moves the parts inside new_rect and leaves their sizes alone. With the label below, a 60 wide
// rectangle at (10, 20) has its centre at x 40: a 32 by 32 image goes to (24, 20) and a 60 wide
// label with gap 1 to (10, 53).
void GwDrawIcon::setGeometry(const XRectangle &new_rect, const XRectangle &)
{
    if (!image || !label)
        return;
    XRectangle ir = image->getRect(), lr = label->getRect();
    if (layout == GwIconLabelRight) {
        const int centre = new_rect.y + new_rect.height / 2;
        ir.x = new_rect.x;
        ir.y = static_cast<short>(centre - ir.height / 2);
        lr.x = static_cast<short>(new_rect.x + ir.width + gap);
        lr.y = static_cast<short>(centre - lr.height / 2);
    } else {
        const int centre = new_rect.x + new_rect.width / 2;
        ir.x = static_cast<short>(centre - ir.width / 2);
        ir.y = new_rect.y;
        lr.x = static_cast<short>(centre - lr.width / 2);
        lr.y = static_cast<short>(new_rect.y + ir.height + gap);
    }
    image->adjustGeometry(&ir);
    label->adjustGeometry(&lr);
}

// Works out the size again from both parts, whichever child is passed. With the label to the right
// the icon keeps its centre: at x 10 and width 93, growing to 113 moves x to 10 + 46 - 56 = 0.
// With the label below the top left corner stays.
void GwDrawIcon::manageChild(GwRectobj *, const XRectangle &, const XRectangle &)
{
    const auto [w, h] = partsSize();
    XRectangle r = rect;
    if (layout == GwIconLabelRight) {
        r.x = static_cast<short>(rect.x + rect.width / 2 - w / 2);
        r.y = static_cast<short>(rect.y + rect.height / 2 - h / 2);
    }
    r.width = static_cast<unsigned short>(w);
    r.height = static_cast<unsigned short>(h);
    if (!GwRectEqual(r, rect))
        geometryManage(&r);
    // Needed even when the size is unchanged, since a part may have changed its own size or place
    // within the same total.
    setGeometry(rect, savedRect);
}

// Read from the parts, so an icon that lacks one of them reports 0 even after setSelected(1).
int GwDrawIcon::getSelected() const
{
    return image && label && image->selected && label->selected ? 1 : 0;
}

void GwDrawIcon::setSelected(int value)
{
    GwSetBracket b(this);
    if (image)
        image->selected = value;
    if (label)
        label->selected = value;
    GwRectobj::setSelected(value);
}

void GwDrawIcon::setForegroundColor(int pixel)
{
    GwSetBracket b(this);
    if (label)
        label->setForegroundColor(pixel);
    if (image)
        image->setForegroundColor(pixel);
}

void GwDrawIcon::setBackgroundColor(int pixel)
{
    GwSetBracket b(this);
    if (label)
        label->setBackgroundColor(pixel);
    if (image)
        image->setBackgroundColor(pixel);
}

void GwDrawIcon::setImage(Pixmap pixmap)
{
    if (!image || pixmap == image->getImage())
        return;
    GwSetBracket b(this);
    image->setImage(pixmap);
}

void GwDrawIcon::setHiliteImage(Pixmap pixmap)
{
    if (!image || pixmap == image->getHiliteImage())
        return;
    GwSetBracket b(this);
    image->setHiliteImage(pixmap);
}

void GwDrawIcon::setString(const char *text)
{
    // A null text is ignored, so a label is emptied with an empty string. The label's own string
    // is checked for null before strcmp reads it.
    if (!label || !text || (label->getString() && std::strcmp(label->getString(), text) == 0))
        return;
    GwSetBracket b(this);
    label->setString(text);
}

void GwDrawIcon::setFontStruct(XFontStruct *font_struct)
{
    if (!label || font_struct == label->getFontStruct())
        return;
    GwSetBracket b(this);
    label->setFontStruct(font_struct);
}

void GwDrawIcon::setFontSet(XFontSet font_set)
{
    if (!label || font_set == label->getFontSet())
        return;
    GwSetBracket b(this);
    label->setFontSet(font_set);
}

void GwDrawIcon::setLayout(int value)
{
    if (value == layout)
        return;
    GwSetBracket b(this);
    // The layout has to be stored first, because resetGeometry sizes the icon through partsSize,
    // which reads it. Any value other than GwIconLabelRight is laid out as label below.
    layout = value;
    resetGeometry();
}

void GwDrawIcon::setGap(int pixels)
{
    if (pixels == gap)
        return;
    GwSetBracket b(this);
    gap = pixels;
    resetGeometry();
}
