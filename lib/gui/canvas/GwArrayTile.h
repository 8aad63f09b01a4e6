// A grid of equal cells: every column as wide as the widest child placed so far and every
// row as high as the highest. Children are placed in cell order or by column and row; holes
// close up, and the grid grows and shrinks with its children.
#pragma once
#include <array>
#include <vector>

#include "GwRectobj.h"
#include "GwTileGrid.h"

// Alignment of a child in its cell: three rows of three, 0 top-left .. 8 bottom-right.
enum GwArrayTileAlign { GwTileTopLeft = 0, GwTileCentre = 4, GwTileBottomRight = 8 };

struct _GwArrayTile {
    static constexpr int unmanaged = 1, autoPlace = 2;
    int column = -1, row = -1, flags = unmanaged;
};

constexpr int GwArrayTileKey = -2;

void arrayTileResizeEventHandler(Widget w, XtPointer tile, XEvent *event, Boolean *);

class GwArrayTile : public GwRectobj {
public:
    explicit GwArrayTile(GwRectobj *parent);
    ~GwArrayTile() override = default;

    void finishSet() override;
    void addChild(GwRectobj *child) override;
    void delChild(GwRectobj *child) override;
    void manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &old_rect) override;
    void setGeometry(const XRectangle &new_rect, const XRectangle &old_rect) override;
    void paint(Drawable drawable, GwRectList *list) override;

    void setNumColumns(int n);
    void setNumRows(int n);
    int getNumColumns() const { return numColumns; }
    int getNumRows() const { return numRows; }
    void setColumnGap(int pixels);
    void setRowGap(int pixels);
    void setColumnWidth(int pixels);
    void setRowHeight(int pixels);
    int getColumnWidth() const { return columnWidth; }
    int getRowHeight() const { return rowHeight; }
    int getColumn(GwRectobj *child) const;
    int getRow(GwRectobj *child) const;
    void setColumn(GwRectobj *child, int column);
    void setRow(GwRectobj *child, int row);
    void setPosition(GwRectobj *child, int column, int row);
    GwRectobj *getPosition(int column, int row) const;
    void setLayout(int value);
    void setAlign(int value);
    void setAutoLayout(int flag);
    void setViewConstrainedLayout(int flag);
    void setViewConstrainedBorder(int pixels);
    int getManagedCount() const { return managedCount; }
    int getLayout() const { return layout; }

    // which: 2 column, 1 row, 3 both, 0 neither. True when the tile changed size.
    bool positionChild(GwRectobj *child, int column, int row, int which);
    void positionChildren(int count);
    void rebuildArray();
    void calcArrayRectSize(XRectangle &r) const;
    void calcChildRowColumn(_GwArrayTile *record, int index) const;
    void calcChildRect(GwRectobj *child, XRectangle &r) const;
    void setViewConstrainedRowsCols(int extent);
    void unmanageChild(GwRectobj *child);
    void resetDimensions(int columns, int rows);
    void compact();

    int lastResizeWidth = -1, lastResizeHeight = -1;  // of arrayTileResizeEventHandler

private:
    static _GwArrayTile *record(GwRectobj *child);
    int positionToChild(const _GwArrayTile *r) const;
    void setCellSize(int GwArrayTile::*field, int pixels);
    void resizeSelf();
    bool growCells(GwRectobj *child);
    void place(GwRectobj *child);
    void setCell(int index, GwRectobj *child);
    // Gives the occupant of index its column and row, noting it for placing when they change.
    void derive(GwRectobj *child, int index);
    std::array<int, 7> placementKey() const;

    int managedCount = 0;
    int columnGap = 15, rowGap = 15;
    int columnWidth = 1, rowHeight = 1;
    int numColumns = 4, numRows = 1;
    int cellCount = 4;
    int layout = GwTileRowByRow;
    int autoLayout = 1;
    int needsRelayout = 0;
    int viewConstrained = 1;
    int viewBorder = 10;
    std::vector<GwRectobj *> cells;
    int align = GwTileCentre;
    int occupied = 0;  // cells holding a child
    int highest = 0;   // one past the highest occupied cell
    std::vector<GwRectobj *> toPlace;      // occupants whose rectangle may be stale
    std::array<int, 7> placedKey{};        // placementKey at the last placing
};
