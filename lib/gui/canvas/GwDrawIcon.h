// An image with a label below it (layout 0) or to its right (layout 1).
#pragma once
#include "GwDrawImage.h"
#include "GwDrawText.h"

// The values are stored as a plain int in layout, and only GwIconLabelRight is tested for.
enum GwIconLayout { GwIconLabelBelow = 0, GwIconLabelRight = 1 };

// For GwDrawIcon objects only; returns the icon when the event is over its image or label,
// otherwise null.
GwRectobj *GwDrawIconEventMapperDefault(GwRectobj *object, XEvent *event);

class GwDrawIcon : public GwRectobj {
public:
    // Leaves the icon without parts. Until realize is called, getImageObject and getLabelObject
    // return null and the setters for content have no effect.
    explicit GwDrawIcon(GwRectobj *parent);
    GwDrawIcon(GwRectobj *parent, GwDrawImage *image, GwDrawText *label, int layout = GwIconLabelBelow);
    GwDrawIcon(GwRectobj *parent, Pixmap pixmap, const char *label, int layout = GwIconLabelBelow);
    GwDrawIcon(GwRectobj *parent, Pixmap pixmap, Pixmap hilite, const char *label, int layout = GwIconLabelBelow);
    GwDrawIcon(GwRectobj *parent, Pixmap pixmap, Pixmap hilite, const char *label, int layout, int width,
               int height, int depth);
    ~GwDrawIcon() override = default;

    // Fits the icon to its parts again, then places them through setGeometry.
    void manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &old_rect) override;
    void setGeometry(const XRectangle &new_rect, const XRectangle &old_rect) override;
    int getSelected() const override;
    void setSelected(int value) override;
    void setForegroundColor(int pixel) override;
    void setBackgroundColor(int pixel) override;

    // Takes over existing parts, neither of which may be null; the pixmap forms create the parts
    // and end here.
    void realize(GwDrawImage *image, GwDrawText *label);
    void realize(Pixmap pixmap, const char *label);
    void realize(Pixmap pixmap, Pixmap hilite, const char *label);
    // Sets only the width and height of rect; it does not move the parts.
    void resetGeometry();
    void setImage(Pixmap pixmap);
    void setHiliteImage(Pixmap pixmap);
    void setString(const char *string);
    void setFontStruct(XFontStruct *font_struct);
    void setFontSet(XFontSet font_set);
    void setLayout(int value);
    void setGap(int pixels);
    GwDrawImage *getImageObject() const { return image; }
    GwDrawText *getLabelObject() const { return label; }
    int getLayout() const { return layout; }
    int getGap() const { return gap; }

private:
    void initDefaults();
    // Width and height of the icon from its parts.
    std::pair<int, int> partsSize() const;

    // Both stay null until realize, so code that uses them has to check first.
    GwDrawImage *image = nullptr;
    GwDrawText *label = nullptr;
    int layout = GwIconLabelBelow;
    // Pixels between image and label, along the direction in which they are laid out.
    int gap = 1;
};
