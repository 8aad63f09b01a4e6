// A pixmap on the canvas, with a highlight pixmap drawn while it is selected.
#pragma once
#include "GwRectobj.h"

// Any of the output pointers may be null.
void GwGetPixmapGeometry(Pixmap pixmap, Display *display, int *x, int *y, unsigned *width, unsigned *height,
                         unsigned *depth, unsigned *border);

// Its size follows the image pixmap, and a null pixmap set through the short setImage makes it 0
// by 0.
class GwDrawImage : public GwRectobj {
public:
    explicit GwDrawImage(GwRectobj *parent);
    GwDrawImage(GwRectobj *parent, Pixmap image);
    GwDrawImage(GwRectobj *parent, Pixmap image, Pixmap hilite);
    GwDrawImage(GwRectobj *parent, Pixmap image, Pixmap hilite, int width, int height, int depth);
    ~GwDrawImage() override = default;
    void paint(Drawable drawable, GwRectList *list) override;

    void setImage(Pixmap pixmap);
    // Saves the query to the server when size and depth are known; the depth must be right, as it
    // selects the copy call in paint.
    void setImage(Pixmap pixmap, int width, int height, int depth);
    void setHiliteImage(Pixmap pixmap);
    void setHiliteImage(Pixmap pixmap, int width, int height, int depth);
    Pixmap getImage() const { return image; }
    Pixmap getHiliteImage() const { return hiliteImage; }
    void getGeometry(Pixmap pixmap, int *x, int *y, unsigned *width, unsigned *height, unsigned *depth,
                     unsigned *border) const;
    // Copies an area the size of rect to the place of rect, from the pixmap's top left corner.
    void renderImage(int pixmap_depth, Display *display, Drawable drawable, GC gc, Pixmap pixmap) const;

private:
    Pixmap image = 0;
    // Depth 1 means a bitmap drawn in the object's two colours.
    int imageDepth = 0;
    Pixmap hiliteImage = 0;
    int hiliteDepth = 0;
};
