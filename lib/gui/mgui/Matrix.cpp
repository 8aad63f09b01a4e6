/*
 * Lays out icon objects in a grid on a canvas and keeps the list that holds them. The list goes in
 * through layout, and relayout measures the largest icon, has matrix_fit choose rows and columns,
 * and puts each icon in the tile cell that matrix_cell gives for its index. Position lookups use
 * the same matrix_cell arithmetic with the stored counts, so they answer only after a successful
 * layout. Window size changes arrive through the resize handler and cause a new layout only in
 * auto-fit mode.
 */
#include "Matrix.h"

#include <algorithm>

namespace {
// Default hook, so that selectionHook can be called from construction on.
void no_selection_hook(Matrix *) {}

// A fixed request wins when auto-fit is off, cut to the element count. Otherwise it counts the
// cells that fit: extent 400, gap 15, cell 60 and margin 5 give 375 / 75 = 5. The result can be
// zero or negative for a small extent, which matrix_fit handles.
int fit_count(bool auto_fit, int requested, int elements, int extent, int gap, int cell, int margin)
{
    if (!auto_fit && requested > 0)
        return std::min(requested, elements);
    return (extent - gap - 2 * margin) / (gap + cell);
}
}

Matrix_fit matrix_fit(const Matrix_fit_input &in)
{
    Matrix_fit out{false, 0, 0};
    if (in.elements == 0)
        return out;
    const int n = in.elements;
    if (in.orientation == MatrixByColumns) {
        int columns = fit_count(in.auto_fit, in.requested_columns, n, in.width, in.column_gap, in.cell_width, in.margin);
        // Too narrow a canvas still gets one column here, while the row-wise branch below gives up
        // instead.
        if (columns <= 0)
            columns = 1;
        int rows = (n + columns - 1) / columns;
        // Rounding rows up can leave whole columns empty, which are taken off again. Five elements
        // in 4 columns need 2 rows, leaving 3 free cells, so 3 / 2 = 1 column goes and the grid is
        // 2 rows by 3 columns.
        if (columns * rows - n >= rows)
            columns -= (columns * rows - n) / rows;
        return {true, rows, columns};
    }
    if (in.cell_height == 0)
        return out;
    int rows = fit_count(in.auto_fit, in.requested_rows, n, in.height, in.row_gap, in.cell_height, in.margin);
    if (rows <= 0)
        return out;
    int columns = (n + rows - 1) / rows;
    if (rows * columns - n >= columns)
        rows -= (rows * columns - n) / columns;
    return {true, rows, columns};
}

// With 3 rows, index 7 filled by columns lands in column 2, row 1; with 4 columns filled by rows
// it lands in column 3, row 1. The pair is column first.
std::pair<int, int> matrix_cell(int orientation, int index, int rows, int columns)
{
    if (orientation == MatrixByColumns)
        return {index / rows, index % rows};
    return {index % columns, index / columns};
}

// Values 5 to 7 move up by one and 0, 1, 2 and 4 pass unchanged; 3 and anything out of range
// become 3.
int matrix_tile_alignment(int alignment)
{
    switch (alignment) {
    case 0:
    case 1:
    case 2:
    case 4:
        return alignment;
    case 5:
        return 6;
    case 6:
        return 7;
    case 7:
        return 8;
    default:
        return 3;
    }
}

int listSize(GwListNode *node)
{
    return node ? node->getNumElements() : 0;
}

// Returns the new node, not the head of the chain; a null NODE starts a chain of its own.
GwListNode *listInsertObjAfter(GwListNode *node, GwRectobj *object)
{
    auto *fresh = new GwListNode(object);
    if (node)
        fresh->insertAfter(node);
    return fresh;
}

GwListNode *listInsertObjBefore(GwListNode *node, GwRectobj *object)
{
    auto *fresh = new GwListNode(object);
    if (node)
        fresh->insertBefore(node);
    return fresh;
}

Matrix::Matrix() : selectionHook(no_selection_hook) {}

Matrix::Matrix(Widget drawing_area, Widget h, Widget v) : Matrix()
{
    attach(drawing_area, h, v);
}

void Matrix::attach(Widget drawing_area, Widget h, Widget v)
{
    hscroll = h;
    vscroll = v;
    Position x = 0, y = 0;
    Dimension width = 0, height = 0, bar = 0;
    XtVaGetValues(drawing_area, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    if (vscroll)
        XtVaGetValues(vscroll, XmNwidth, &bar, nullptr);
    canvas = new GwCanvas(nullptr, drawing_area);
    {
        GwSetBracket b(canvas);
        canvas->setX(x);
        canvas->setY(y);
        canvas->setWidth(width);
        canvas->setHeight(height);
    }
    // Leaves room for the vertical scroll bar: a bar 15 wide gives a margin of 20, no bar gives 5.
    margin = bar + 5;
}

Matrix::~Matrix()
{
    // The tile is built on the canvas, so it has to go before the canvas does.
    destroyObjects();
    delete canvas;
}

void Matrix::dropElements()
{
    // The stored pointer may be any node of the chain, so destruction starts from the first one.
    if (elements)
        elements->getFirst()->destroy();
    elements = nullptr;
}

void Matrix::layout(GwListNode *list)
{
    // Two nodes of one chain share their first node; such a list is kept, since dropping it would
    // destroy the list being laid out. A different or null list destroys the old chain.
    if (list != elements && (!list || !elements || list->getFirst() != elements->getFirst()))
        dropElements();
    elements = list;
    relayout();
}

void Matrix::calculateCellDims()
{
    cellWidth = cellHeight = 0;
    for (GwListNode *n = firstElement(); n; n = n->next) {
        auto *o = static_cast<GwRectobj *>(n->data);
        cellWidth = std::max(cellWidth, o->getWidth());
        cellHeight = std::max(cellHeight, o->getHeight());
    }
}

void Matrix::relayout()
{
    if (!canvas)
        return;
    // The tile is made on the first layout and again after destroyObjects, from the stored
    // settings. That is why the setters save their value even while there is no tile.
    if (!tile) {
        tile = new GwArrayTile(canvas);
        GwSetBracket b(tile);
        tile->setAutoLayout(0);
        tile->setAlign(matrix_tile_alignment(alignment));
        tile->setColumnGap(columnGap);
        tile->setLayout(orientation == MatrixByColumns ? GwTileColumnByColumn : GwTileRowByRow);
        tile->setRowGap(rowGap);
        tile->setX(3);
        tile->setY(3);
    }
    const int width = canvas->getWidth(), height = canvas->getHeight();
    if (width < cellWidth || height < cellHeight)
        return;
    calculateCellDims();
    Matrix_fit_input in{orientation, listSize(elements), width, height, cellWidth, cellHeight, columnGap, rowGap,
                        margin, autoFit != 0, requestedColumns, requestedRows};
    Matrix_fit fit = matrix_fit(in);
    if (!fit.placed)
        return;
    if (!autoFit && requestedColumns > in.elements)
        requestedColumns = in.elements;
    if (!autoFit && requestedRows > in.elements)
        requestedRows = in.elements;
    rows = fit.rows;
    columns = fit.columns;
    GwRepaintDelay delay(canvas);
    tile->setNumColumns(columns);
    tile->setNumRows(rows);
    int index = 0;
    for (GwListNode *n = firstElement(); n; n = n->next, ++index) {
        auto *o = static_cast<GwRectobj *>(n->data);
        auto [col, row] = matrix_cell(orientation, index, rows, columns);
        o->setParent(tile);
        tile->setPosition(o, col, row);
        canvas->setWidth(tile->getWidth() + columnGap);
        canvas->setHeight(tile->getHeight() + rowGap);
    }
    // Replaces the sizes set in the loop. The next relayout fits its grid to this size unless
    // resize sets another first.
    canvas->setWidth(tile->getWidth() + 5 * margin);
    canvas->setHeight(tile->getHeight() + 5 * margin);
}

void Matrix::resize(int width, int height)
{
    if (!canvas)
        return;
    if (elements) {
        // Cells may not have been measured yet; without this the size test below would compare
        // with zero.
        if (cellWidth == 0 && cellHeight == 0)
            calculateCellDims();
        // A size no larger than one cell is ignored and the canvas keeps its old one.
        if (width <= cellWidth || height <= cellHeight)
            return;
    }
    canvas->setWidth(width);
    canvas->setHeight(height);
    if (elements && autoFit)
        relayout();
}

void Matrix::freezeDisplay()
{
    if (canvas)
        canvas->setDelayRepaint(1);
}

void Matrix::thawDisplay()
{
    if (canvas)
        canvas->setDelayRepaint(0);
}

// Keeps the elements, but with zero counts getElementPosition and getElementAt find nothing until
// the next relayout.
void Matrix::clearDisplay()
{
    rows = columns = 0;
    if (tile) {
        tile->setNumColumns(0);
        tile->setNumRows(0);
    }
}

void Matrix::destroyObjects()
{
    // Elements not yet placed on the tile hang from the canvas.
    for (GwListNode *n = firstElement(); n; n = n->next) {
        auto *o = static_cast<GwRectobj *>(n->data);
        if (o && o->getParent() != tile)
            delete o;
    }
    delete tile;
    tile = nullptr;
    dropElements();
}

void Matrix::setOrientation(int o)
{
    orientation = o;
    if (tile)
        tile->setLayout(o == MatrixByColumns ? GwTileColumnByColumn : GwTileRowByRow);
}

void Matrix::setMatrixRowGap(int gap)
{
    rowGap = gap;
    if (tile)
        tile->setRowGap(gap);
}

void Matrix::setMatrixColGap(int gap)
{
    columnGap = gap;
    if (tile)
        tile->setColumnGap(gap);
}

int Matrix::getMatrixWidth() const { return canvas ? canvas->getWidth() : 0; }
int Matrix::getMatrixHeight() const { return canvas ? canvas->getHeight() : 0; }

// Both results stay -1 when the object is not in the list or no grid has been laid out.
void Matrix::getElementPosition(GwRectobj *object, int *row, int *col) const
{
    *row = *col = -1;
    int index = 0;
    for (GwListNode *n = firstElement(); n; n = n->next, ++index) {
        if (n->data == object && rows > 0 && columns > 0) {
            auto [c, r] = matrix_cell(orientation, index, rows, columns);
            *row = r;
            *col = c;
            return;
        }
    }
}

// Null also for a free cell at the end: five elements filled by columns in 2 rows and 3 columns
// leave row 1, column 2 empty.
GwRectobj *Matrix::getElementAt(int row, int col) const
{
    int index = 0;
    for (GwListNode *n = firstElement(); n; n = n->next, ++index) {
        if (rows > 0 && columns > 0 && matrix_cell(orientation, index, rows, columns) == std::make_pair(col, row))
            return static_cast<GwRectobj *>(n->data);
    }
    return nullptr;
}

void Matrix::scrollToElement(GwRectobj *object)
{
    int row, col;
    getElementPosition(object, &row, &col);
    scrollToPos(row, col);
}

void Matrix::scrollToPos(int row, int col)
{
    scrollToXY(col, row);
}

void Matrix::scrollToXY(int, int) {}

bool Matrix::isSelected(GwRectobj *object) const
{
    return canvas && canvas->selectedList && canvas->selectedList->getFirst()->find(object);
}

GwListNode *Matrix::getSelectedElements() const { return canvas ? canvas->selectedList : nullptr; }
int Matrix::getNumSelected() const { return canvas ? canvas->selectedCount : 0; }

void Matrix::clearSelection()
{
    if (canvas)
        canvas->clearSelection(nullptr);
}

void matrixResizeEventHandler(Widget, XtPointer data, XEvent *event, Boolean *)
{
    static int last_width = -1, last_height = -1;
    if (event->type != ConfigureNotify)
        return;
    const XConfigureEvent &c = event->xconfigure;
    // ConfigureNotify also reports moves, which need no new layout.
    if (c.width == last_width && c.height == last_height)
        return;
    last_width = c.width;
    last_height = c.height;
    auto *m = static_cast<Matrix *>(data);
    if (!m->canvas)
        return;
    m->freezeDisplay();
    // The canvas starts at an offset inside the window, so only the rest of the window is
    // available to it.
    m->resize(c.width - m->canvas->getX(), c.height - m->canvas->getY());
    m->thawDisplay();
}
