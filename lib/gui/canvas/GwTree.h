// A tidy tree (or a forest under one hidden root) of canvas objects with a line from every
// parent to each of its children; it grows to the right (layout 0) or downwards.
#pragma once
#include <vector>

#include "GwDrawLine.h"
#include "GwRectobj.h"
#include "GwTreeLayout.h"

enum GwTreeLayoutDirection { GwTreeGrowRight = 0, GwTreeGrowDown = 1 };

struct _GwTreeNode : GwTreeLayoutNode {
    std::vector<GwRectobj *> children;  // linked children, in link order
    GwRectobj *parent = nullptr;
    GwDrawLine *line = nullptr;
    short state = 0;  // 0 new, 1 linked but never positioned, 2 positioned
};

constexpr int GwTreeKey = -1;

class GwTree : public GwRectobj {
public:
    explicit GwTree(GwRectobj *parent);
    ~GwTree() override = default;

    void finishSet() override;
    void addChild(GwRectobj *child) override;
    void delChild(GwRectobj *child) override;
    void manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &old_rect) override;
    void setGeometry(const XRectangle &new_rect, const XRectangle &old_rect) override;
    void paint(Drawable drawable, GwRectList *list) override;

    void addLink(GwRectobj *parent, GwRectobj *child);
    void unLink(GwRectobj *child);
    void setParentDistance(int pixels);
    void setLayout(int value);
    void setBorder(int pixels);
    void setBatchLayout(int flag);
    GwRectobj *getLinkFrom(GwRectobj *node) const;
    const std::vector<GwRectobj *> *getLinkToList(GwRectobj *node) const;
    GwDrawLine *getDrawLineTo(GwRectobj *node) const;
    void hide(GwRectobj *node, int shown_flag);
    GwRectobj *getRoot() const { return root; }
    int getLayout() const { return layout; }

private:
    static _GwTreeNode *record(const GwRectobj *node);
    void unlinkChild(GwRectobj *object);
    void prepare(GwRectobj *node);
    void doLayout();
    void layoutResize();
    void setGeometries(const XRectangle &r);
    void setXY(GwRectobj *node, int x, int y);
    void moveLinks(GwRectobj *parent, GwRectobj *child);
    void paintNodes(GwRectobj *node, Drawable drawable, GwRectList *list);
    template <typename F>
    void bracket(F f);

    GwRectobj *root = nullptr;
    int parentDistance = 30;
    int layout = GwTreeGrowRight;
    int border = 4;
    GwTreeLayout lineHeap{30, 4};
    int needsLayout = 0;
    int batchLayout = 0;
    bool makingLine = false;
};
