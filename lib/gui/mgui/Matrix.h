// A grid of icon objects on a canvas in a Motif drawing area inside a scrolled window: the
// number of rows and columns fits the canvas, elements fill it column by column (orientation 1)
// or row by row (orientation 0).
#pragma once
#include <Xm/Xm.h>

#include "GwArrayTile.h"
#include "GwCanvas.h"

enum MatrixOrientation { MatrixByRows = 0, MatrixByColumns = 1 };
enum MatrixAlignment { MatrixAlignDefault = 3 };

// The inputs and the result of the grid arithmetic of a layout.
struct Matrix_fit_input {
    int orientation;
    int elements;
    int width, height;           // of the canvas
    int cell_width, cell_height;
    int column_gap, row_gap, margin;
    bool auto_fit;
    int requested_columns, requested_rows;
};
struct Matrix_fit {
    bool placed;  // false: the layout stays as it was
    int rows, columns;
};
Matrix_fit matrix_fit(const Matrix_fit_input &in);
// Column and row of the INDEX-th element (from 0) of a ROWS x COLUMNS grid.
std::pair<int, int> matrix_cell(int orientation, int index, int rows, int columns);
// The grid tile's alignment for a matrix alignment.
int matrix_tile_alignment(int alignment);

int listSize(GwListNode *node);
GwListNode *listInsertObjAfter(GwListNode *node, GwRectobj *object);
GwListNode *listInsertObjBefore(GwListNode *node, GwRectobj *object);

class Matrix;
using MatrixSelectionHook = void (*)(Matrix *matrix);

class Matrix {
public:
    Matrix();
    Matrix(Widget drawing_area, Widget hscroll, Widget vscroll);
    Matrix(const Matrix &) = delete;
    Matrix &operator=(const Matrix &) = delete;
    virtual ~Matrix();

    // Makes the canvas on DRAWING_AREA (for a matrix built without one).
    void attach(Widget drawing_area, Widget hscroll, Widget vscroll);
    void layout(GwListNode *list);
    void relayout();
    void resize(int width, int height);
    void freezeDisplay();
    void thawDisplay();
    void clearDisplay();
    void destroyObjects();
    void setOrientation(int o);
    void setMatrixRowGap(int gap);
    void setMatrixColGap(int gap);
    int getMatrixWidth() const;
    int getMatrixHeight() const;
    void getElementPosition(GwRectobj *object, int *row, int *col) const;
    GwRectobj *getElementAt(int row, int col) const;
    void scrollToElement(GwRectobj *object);
    void scrollToPos(int row, int col);
    void scrollToXY(int x, int y);
    bool isSelected(GwRectobj *object) const;
    GwListNode *getSelectedElements() const;
    int getNumSelected() const;
    void clearSelection();
    void calculateCellDims();

    GwCanvas *canvas = nullptr;
    GwArrayTile *tile = nullptr;
    Widget hscroll = nullptr, vscroll = nullptr;
    GwListNode *elements = nullptr;
    int orientation = MatrixByColumns;
    int alignment = MatrixAlignDefault;
    int margin = 5;
    int requestedColumns = 3, requestedRows = -1;
    int rows = 0, columns = 0;
    int cellWidth = 0, cellHeight = 0;
    int rowGap = 3, columnGap = 15;
    int autoFit = 1;
    MatrixSelectionHook selectionHook;

protected:
    GwListNode *firstElement() const { return elements ? elements->getFirst() : nullptr; }
    void dropElements();
};

// Structure notifications of a scrolled window: resizes the matrix when the size changed.
void matrixResizeEventHandler(Widget w, XtPointer matrix, XEvent *event, Boolean *);
