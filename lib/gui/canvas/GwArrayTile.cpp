/*
 * Arranges child objects in a grid of equally sized cells and keeps the grid's own size in step
 * with its contents. Each child carries a record with its column, row and flags as key data, while
 * the cells array maps a cell index back to its occupant; the two must agree. positionChild seats
 * a child and may evict another, resetDimensions and rebuildArray change the grid, and compact
 * closes holes under automatic layout. Setters change this state inside a bracket and request a
 * relayout, which finishSet performs once at the outermost level. Children whose cell or size
 * changed wait in toPlace until setGeometry moves them.
 */
#include "GwArrayTile.h"

#include <algorithm>

#include "GwCanvas.h"

namespace {
void free_record(void *datum) { delete static_cast<_GwArrayTile *>(datum); }
}  // namespace

// cells holds one slot more than cellCount; resetDimensions keeps it that way.
GwArrayTile::GwArrayTile(GwRectobj *parent) : GwRectobj(parent), cells(static_cast<size_t>(cellCount) + 1)
{
    GwSetBracket b(this);
    calcArrayRectSize(rect);
}

// Gives null for a null child and for one without a record, so callers can pass on whatever they
// hold.
_GwArrayTile *GwArrayTile::record(GwRectobj *child)
{
    return child ? static_cast<_GwArrayTile *>(child->getKeyData(GwArrayTileKey)) : nullptr;
}

// An unmanaged child has no cell, so the answer is -1 without looking at its column and row.
int GwArrayTile::positionToChild(const _GwArrayTile *r) const
{
    if (!r || (r->flags & _GwArrayTile::unmanaged))
        return -1;
    return GwTileCellIndex(layout, r->column, r->row, numColumns, numRows);
}

void GwArrayTile::calcArrayRectSize(XRectangle &r) const
{
    r.width = static_cast<unsigned short>(GwTileExtent(columnGap, columnWidth, numColumns));
    r.height = static_cast<unsigned short>(GwTileExtent(rowGap, rowHeight, numRows));
}

void GwArrayTile::calcChildRowColumn(_GwArrayTile *r, int index) const
{
    const auto [column, row] = GwTileColumnRow(layout, index, numColumns, numRows);
    r->column = column;
    r->row = row;
}

// Sets x and y and leaves width and height alone. With the tile at x 10, a gap of 4 and a column
// width of 20, column 2 starts at 10 + 4 + 24 * 2 = 62, plus the alignment offset. A child without
// a record is treated as being in cell 0, 0.
void GwArrayTile::calcChildRect(GwRectobj *child, XRectangle &r) const
{
    const _GwArrayTile *rec = record(child);
    const int column = rec ? rec->column : 0, row = rec ? rec->row : 0;
    const XRectangle &c = child->getRect();
    r.x = static_cast<short>(rect.x + columnGap + (columnGap + columnWidth) * column +
                             GwTileAlignOffset(GwTileAlignX(align), columnWidth, c.width));
    r.y = static_cast<short>(rect.y + rowGap + (rowGap + rowHeight) * row +
                             GwTileAlignOffset(GwTileAlignY(align), rowHeight, c.height));
}

// Attaches a fresh record but assigns no cell yet; under automatic layout manageChild does that
// later.
void GwArrayTile::addChild(GwRectobj *child)
{
    auto *rec = new _GwArrayTile;
    if (autoLayout == 1)
        rec->flags |= _GwArrayTile::autoPlace;
    // A child that already has a record gets a new one in the same node, and the old one is freed
    // here so it doesn't leak.
    if (GwKeyDataListNode *old = child->findKeyData(GwArrayTileKey)) {
        free_record(old->data);
        old->data = rec;
    } else {
        child->addKeyData(GwArrayTileKey, rec, free_record);
    }
}

// Cells grow to the largest child seen and do not shrink again when a child gets smaller.
bool GwArrayTile::growCells(GwRectobj *child)
{
    const XRectangle &c = child->getRect();
    bool grew = false;
    if (c.width > columnWidth) {
        columnWidth = c.width;
        grew = true;
    }
    if (c.height > rowHeight) {
        rowHeight = c.height;
        grew = true;
    }
    return grew;
}

void GwArrayTile::resizeSelf()
{
    XRectangle r = rect;
    calcArrayRectSize(r);
    geometryManage(&r);
}

// A child marked autoPlace is seated in the next cell, one that is unmanaged just takes the
// rectangle it asked for, and a seated one may enlarge the cells.
void GwArrayTile::manageChild(GwRectobj *child, const XRectangle &new_rect, const XRectangle &)
{
    _GwArrayTile *rec = record(child);
    if (!rec) {
        child->adjustGeometry(&new_rect);
        return;
    }
    bool resized;
    if (rec->flags & _GwArrayTile::autoPlace) {
        resized = positionChild(child, 0, 0, 0);
        // Automatic placement happens once; later calls treat the child as already seated.
        rec->flags &= ~_GwArrayTile::autoPlace;
    } else if (rec->flags & _GwArrayTile::unmanaged) {
        child->adjustGeometry(&new_rect);
        return;
    } else {
        resized = growCells(child);
    }
    if (resized)
        resizeSelf();
    toPlace.push_back(child);
    // A pending relayout places the queued children, this one included; otherwise moving this
    // child alone is enough.
    if (needsRelayout == 1) {
        setGeometry(rect, rect);
    } else if (rec->flags & _GwArrayTile::unmanaged) {
        child->adjustGeometry(&new_rect);
    } else {
        place(child);
    }
}

// Bit 2 of which makes column count, bit 1 makes row count, and a coordinate whose bit is clear
// keeps its recorded value. Returns true if the tile's size changed, which leaves needsRelayout
// set.
bool GwArrayTile::positionChild(GwRectobj *child, int column, int row, int which)
{
    _GwArrayTile *rec = record(child);
    if (!rec)
        return false;
    const XRectangle before = rect;
    const bool was_managed = !(rec->flags & _GwArrayTile::unmanaged);
    // The child gives up its old cell first, or it would occupy two cells after the move.
    if (was_managed) {
        const int index = positionToChild(rec);
        if (index >= 0 && cells[index] == child)
            setCell(index, nullptr);
    }
    const bool column_outside = (which & 2) && (column < 0 || column >= numColumns);
    const bool row_outside = (which & 1) && (row < 0 || row >= numRows);
    // A requested position outside the grid is no error: the child merely loses its cell and
    // becomes unmanaged.
    if (column_outside || row_outside) {
        rec->flags |= _GwArrayTile::unmanaged;
        rec->column = rec->row = -1;
        if (was_managed)
            --managedCount;
        return false;
    }
    if (which & 2)
        rec->column = column;
    if (which & 1)
        rec->row = row;
    const bool automatic = rec->flags & _GwArrayTile::autoPlace;
    // managedCount doesn't yet include a new child, so with three managed children the newcomer
    // gets index 3, the fourth cell.
    if (automatic)
        calcChildRowColumn(rec, managedCount);
    if (!was_managed) {
        rec->flags &= ~_GwArrayTile::unmanaged;
        ++managedCount;
    }
    // A full grid gets another line. With 2 columns and 2 rows laid out column by column, the
    // fifth child makes it 3 by 2.
    if (autoLayout == 1 && managedCount > cellCount) {
        if (layout == GwTileColumnByColumn)
            resetDimensions(numColumns + 1, numRows);
        else
            resetDimensions(numColumns, numRows + 1);
        // A line more along the cell order keeps every cell index: nothing to rebuild.
        compact();
        calcArrayRectSize(rect);
    }
    const int index = positionToChild(rec);
    if (index < 0) {
        unmanageChild(child);
    } else {
        // The previous occupant is not moved elsewhere; it becomes unmanaged.
        GwRectobj *occupant = cells[index];
        if (occupant && occupant != child)
            unmanageChild(occupant);
        setCell(index, child);
        // An explicit position may leave holes below it, which automatic layout doesn't keep.
        if (autoLayout == 1 && !automatic)
            compact();
    }
    if (!was_managed && growCells(child))
        calcArrayRectSize(rect);
    toPlace.push_back(child);
    // Compares with the size on entry, because rect may have been updated on the way here.
    XRectangle now = rect;
    calcArrayRectSize(now);
    const bool resized = now.width != before.width || now.height != before.height;
    if (resized) {
        needsRelayout = 1;
        calcArrayRectSize(rect);
    }
    return resized;
}

void GwArrayTile::delChild(GwRectobj *child)
{
    _GwArrayTile *rec = record(child);
    if (!rec)
        return;
    // The queue holds plain pointers, so a departing child must be taken out before setGeometry
    // walks it.
    toPlace.erase(std::remove(toPlace.begin(), toPlace.end(), child), toPlace.end());
    unmanageChild(child);
    // Without automatic layout the other children stay where they are and the freed cell remains
    // empty.
    if (autoLayout != 1)
        return;
    compact();
    // Subtracting one before dividing rounds up: with 3 rows, 7 children need 6 / 3 + 1 = 3
    // columns and 6 children need 5 / 3 + 1 = 2. With no children left, one line remains.
    const int lines_of = std::max(managedCount, 1) - 1;
    int columns = numColumns, rows = numRows;
    if (layout == GwTileColumnByColumn)
        columns = std::max(lines_of / numRows + 1, 1);
    else
        rows = std::max(lines_of / numColumns + 1, 1);
    if (columns != numColumns || rows != numRows) {
        resetDimensions(columns, rows);
        rebuildArray();
        XRectangle r = rect;
        calcArrayRectSize(r);
        geometryManage(&r);
    }
    positionChildren(cellCount);
    setGeometry(rect, rect);
}

void GwArrayTile::unmanageChild(GwRectobj *child)
{
    _GwArrayTile *rec = record(child);
    if (!rec || (rec->flags & _GwArrayTile::unmanaged))
        return;
    // The index must be found before the flag and the -1 values below wipe out the position.
    const int index = positionToChild(rec);
    if (index >= 0 && cells[index] == child)
        setCell(index, nullptr);
    rec->flags |= _GwArrayTile::unmanaged;
    rec->column = rec->row = -1;
    --managedCount;
}

// Changes the grid's dimensions, each at least 1. Children in cells beyond the new count become
// unmanaged: going from 9 cells to 6 drops those at indices 6 to 8. Where the change alters the
// cell order, rebuildArray has to follow.
void GwArrayTile::resetDimensions(int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    const int count = columns * rows;
    if (autoLayout == 1 && (columns < numColumns || rows < numRows))
        positionChildren(std::min(count, cellCount));
    // This runs while the old dimensions still hold, since unmanageChild computes each index from
    // them.
    for (int i = count; i < cellCount; ++i)
        if (cells[i])
            unmanageChild(cells[i]);
    numColumns = columns;
    numRows = rows;
    cellCount = count;
    cells.resize(static_cast<size_t>(cellCount) + 1, nullptr);
}

// Refills cells from the records under the current dimensions, the reverse of positionChildren. A
// child whose record no longer fits the grid becomes unmanaged.
void GwArrayTile::rebuildArray()
{
    std::fill(cells.begin(), cells.end(), nullptr);
    // setCell counts as it fills, so both counters have to start from zero.
    occupied = highest = 0;
    for (GwListNode *n = children; n; n = n->next) {
        auto *child = static_cast<GwRectobj *>(n->data);
        _GwArrayTile *rec = record(child);
        if (!rec || (rec->flags & _GwArrayTile::unmanaged))
            continue;
        const int index = positionToChild(rec);
        if (index < 0)
            unmanageChild(child);
        else
            setCell(index, child);
    }
    compact();
}

void GwArrayTile::compact()
{
    // highest is one past the last occupant. Occupants at 0, 1 and 3 give occupied 3 and highest
    // 4, so there is a hole to close.
    if (autoLayout != 1 || highest <= occupied)
        return;  // no holes below the last occupant
    GwTileCompact(cells, cellCount, [this](int index) { derive(cells[index], index); });
    // The move bypasses setCell, so highest is set by hand; without holes it equals occupied.
    highest = occupied;
}

// Rewrites the records from the cell indices, so a changed layout order takes effect while every
// occupant keeps its index.
void GwArrayTile::positionChildren(int count)
{
    for (int i = 0; i < count && i < cellCount; ++i)
        if (cells[i])
            derive(cells[i], i);
}

void GwArrayTile::place(GwRectobj *child)
{
    XRectangle r = child->getRect();
    calcChildRect(child, r);
    child->adjustGeometry(&r);
}

// Keeps occupied and highest in step with each change. Swapping one occupant for another leaves
// occupied alone. Clearing the last one steps back over empty cells: with occupants at 0 and 3,
// clearing 3 takes highest from 4 to 1.
void GwArrayTile::setCell(int index, GwRectobj *child)
{
    if (cells[index] && !child)
        --occupied;
    else if (!cells[index] && child)
        ++occupied;
    cells[index] = child;
    if (child)
        highest = std::max(highest, index + 1);
    else
        while (highest > 0 && !cells[highest - 1])
            --highest;
}

// Queues the child only if its column or row really changed. Occupants have a record, so it isn't
// tested for null.
void GwArrayTile::derive(GwRectobj *child, int index)
{
    _GwArrayTile *rec = record(child);
    const int column = rec->column, row = rec->row;
    calcChildRowColumn(rec, index);
    if (rec->column != column || rec->row != row)
        toPlace.push_back(child);
}

// The values that shift every cell at once. Columns, rows and layout are absent because derive
// queues the children they move.
std::array<int, 7> GwArrayTile::placementKey() const
{
    return {rect.x, rect.y, columnGap, rowGap, columnWidth, rowHeight, align};
}

// Every occupant gets its cell's rectangle. Occupants keep their place while neither the
// tile's origin, gaps, cell size and alignment nor their own cell or size changed, so only
// those that did are placed again.
void GwArrayTile::setGeometry(const XRectangle &, const XRectangle &)
{
    const std::array<int, 7> key = placementKey();
    if (key != placedKey) {
        for (int i = 0; i < cellCount; ++i)
            if (cells[i])
                place(cells[i]);
    } else {
        for (GwRectobj *child : toPlace) {
            const int index = positionToChild(record(child));
            // A queued child may have lost its cell since, so it is placed only if it is still the
            // occupant.
            if (index >= 0 && cells[index] == child)
                place(child);
        }
    }
    toPlace.clear();
    placedKey = key;
    needsRelayout = 0;
}

// Goes by cells, so unmanaged children are not painted.
void GwArrayTile::paint(Drawable drawable, GwRectList *list)
{
    for (int i = 0; i < cellCount; ++i)
        if (cells[i])
            cells[i]->paintMe(drawable, list);
}

void GwArrayTile::finishSet()
{
    // Read before the base call, which belongs to the same bracket and may alter the depth.
    const bool outermost = setDepth == 1;
    GwRepaintDelay delay(this);
    GwRectobj::finishSet();
    // Nested setters leave the flag standing, so a series of changes costs one relayout at the
    // end.
    if (outermost && needsRelayout == 1) {
        positionChildren(cellCount);
        setGeometry(rect, rect);
    }
}

void GwArrayTile::setNumColumns(int n)
{
    GwSetBracket b(this);
    resetDimensions(std::max(n, 1), numRows);
    // The same column and row can mean another index once the dimensions differ, so cells is
    // rebuilt before the size is computed.
    rebuildArray();
    calcArrayRectSize(rect);
    needsRelayout = 1;
}

void GwArrayTile::setNumRows(int n)
{
    GwSetBracket b(this);
    resetDimensions(numColumns, std::max(n, 1));
    rebuildArray();
    calcArrayRectSize(rect);
    needsRelayout = 1;
}

// The member pointer picks which gap or cell size to set, so the four setters share one path.
void GwArrayTile::setCellSize(int GwArrayTile::*field, int pixels)
{
    GwSetBracket b(this);
    this->*field = pixels;
    calcArrayRectSize(rect);
    needsRelayout = 1;
}

void GwArrayTile::setColumnGap(int pixels) { setCellSize(&GwArrayTile::columnGap, pixels); }
void GwArrayTile::setRowGap(int pixels) { setCellSize(&GwArrayTile::rowGap, pixels); }
void GwArrayTile::setColumnWidth(int pixels) { setCellSize(&GwArrayTile::columnWidth, pixels); }
void GwArrayTile::setRowHeight(int pixels) { setCellSize(&GwArrayTile::rowHeight, pixels); }

int GwArrayTile::getColumn(GwRectobj *child) const
{
    const _GwArrayTile *rec = record(child);
    return rec ? rec->column : -1;
}

int GwArrayTile::getRow(GwRectobj *child) const
{
    const _GwArrayTile *rec = record(child);
    return rec ? rec->row : -1;
}

void GwArrayTile::setColumn(GwRectobj *child, int column)
{
    GwSetBracket b(this);
    // The row argument is ignored since bit 1 is clear; the child keeps its recorded row.
    positionChild(child, column, 0, 2);
    needsRelayout = 1;
}

void GwArrayTile::setRow(GwRectobj *child, int row)
{
    GwSetBracket b(this);
    positionChild(child, 0, row, 1);
    needsRelayout = 1;
}

void GwArrayTile::setPosition(GwRectobj *child, int column, int row)
{
    GwSetBracket b(this);
    positionChild(child, column, row, 3);
    needsRelayout = 1;
}

GwRectobj *GwArrayTile::getPosition(int column, int row) const
{
    const int index = GwTileCellIndex(layout, column, row, numColumns, numRows);
    return index < 0 ? nullptr : cells[index];
}

// Occupants keep their cell index; the relayout in finishSet works out new columns and rows from
// it.
void GwArrayTile::setLayout(int value)
{
    GwSetBracket b(this);
    layout = value;
    needsRelayout = 1;
}

void GwArrayTile::setAlign(int value)
{
    GwSetBracket b(this);
    align = value;
    needsRelayout = 1;
}

void GwArrayTile::setAutoLayout(int flag)
{
    GwSetBracket b(this);
    autoLayout = flag;
    if (flag == 1)
        compact();
}

void GwArrayTile::setViewConstrainedLayout(int flag)
{
    GwSetBracket b(this);
    viewConstrained = flag;
    // The extent is the tile's own size for now; the resize handler later passes that of the
    // window.
    if (flag == 1)
        setViewConstrainedRowsCols(layout == GwTileColumnByColumn ? rect.width : rect.height);
}

void GwArrayTile::setViewConstrainedBorder(int pixels)
{
    GwSetBracket b(this);
    viewBorder = pixels;
    if (viewConstrained == 1)
        setViewConstrainedRowsCols(layout == GwTileColumnByColumn ? rect.width : rect.height);
}

// Fits the number of lines to extent and deals the children out again in list order. Nothing
// happens while the tile is smaller than one cell or has no managed child.
void GwArrayTile::setViewConstrainedRowsCols(int extent)
{
    if (rect.width < columnWidth || rect.height < rowHeight || managedCount == 0)
        return;
    GwSetBracket b(this);
    const bool by_column = layout == GwTileColumnByColumn;
    const GwTileDimensions d = GwTileViewConstrained(layout, extent, by_column ? columnGap : rowGap,
                                                     by_column ? columnWidth : rowHeight, viewBorder, managedCount);
    // The shrinking dimension first: every child is placed again below, and the grid never
    // passes through the product of the larger of both.
    if (d.columns < numColumns) {
        setNumColumns(d.columns);
        setNumRows(d.rows);
    } else {
        setNumRows(d.rows);
        setNumColumns(d.columns);
    }
    // k counts children with a record, including unmanaged ones, which get a cell again here.
    // Column by column with 3 rows, k = 7 lands in column 7 / 3 = 2, row 7 % 3 = 1.
    int k = 0;
    for (GwListNode *n = children; n; n = n->next) {
        auto *child = static_cast<GwRectobj *>(n->data);
        if (!record(child))
            continue;
        if (by_column)
            setPosition(child, k / d.rows, k % d.rows);
        else
            setPosition(child, k % d.columns, k / d.columns);
        ++k;
    }
}

void arrayTileResizeEventHandler(Widget, XtPointer client, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify)
        return;
    auto *tile = static_cast<GwArrayTile *>(client);
    const int width = event->xconfigure.width, height = event->xconfigure.height;
    // ConfigureNotify also arrives for a mere move. An unchanged size needs no new layout.
    if (width == tile->lastResizeWidth && height == tile->lastResizeHeight)
        return;
    tile->lastResizeWidth = width;
    tile->lastResizeHeight = height;
    GwCanvas *canvas = tile->getCanvas();
    GwRepaintDelay delay(canvas);
    if (tile->getLayout() == GwTileColumnByColumn)
        tile->setViewConstrainedRowsCols(width - canvas->getRect().x);
    else
        tile->setViewConstrainedRowsCols(height - canvas->getRect().y);
    // Done after the relayout, so the canvas takes on the tile's new size.
    canvas->setWidth(tile->getWidth());
    canvas->setHeight(tile->getHeight());
}
