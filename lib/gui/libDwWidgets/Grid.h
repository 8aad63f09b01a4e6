// DwGrid: a table of cells, each a small picture and a label, laid out by row and column or
// automatically in as many columns as fit; single or multiple selection, keyboard moves and
// in-place editing.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwGridWidgetClass;
typedef struct _DwGridClassRec *DwGridWidgetClass;
typedef struct _DwGridRec *DwGridWidget;

// One cell: "gridData" is a null-terminated array of pointers to these; the callbacks get a
// null-terminated array of pointers to copies (colours empty).
typedef struct {
    XmString label;   // none: no text
    char **picture;   // XPM data, none: no picture
    String fill;      // background colour name, none: the grid's
    String text;      // text colour name, none: the grid's
    int row;
    int column;
    Boolean editable;
    int data;         // the application's
} DwGridCellData;

// A row or column heading: "dataRowHeadings" and "dataColHeadings" are arrays of these ending
// with a null heading.
typedef struct {
    XmString heading;
    int index;  // the row or column
} DwGridHeading;

// A column width or row height in pixels: "dataColWidths" and "dataRowHeights" are arrays of
// these ending with a size of 0.
typedef struct {
    int size;
    int index;  // the column or row
} DwGridSize;

enum { DW_GRID_SINGLE_SELECT, DW_GRID_MULTIPLE_SELECT };

// The content size of a record with a label and a picture: 1, else 0 and zero sizes.
int DwGridGetCellExtent(Widget grid, DwGridCellData *record, Dimension *width, Dimension *height);
// The width COLUMNS cells like RECORD need: 1, else 0.
int DwGridGetGridApproxWidth(Widget grid, DwGridCellData *record, int columns, Dimension *width,
                             Dimension *cellWidth, Dimension *cellHeight);
// Without automatic layout: the cells at the records' places take their contents (a place
// without a cell gets one); 1, or 0 for no records, a widget that is no grid or automatic layout.
int DwGridOverrideData(Widget grid, DwGridCellData **records, int count);
// Finds the first cell with LABEL and PICTURE, shows it, focuses and selects it on request: 1
// when found.
int DwGridGotoCell(Widget grid, XmString label, char **picture, Boolean focus, Boolean select);
