/*
 * Converts between cell indexes and grid positions, aligns a child within its cell, and picks grid
 * dimensions for a visible extent. The functions keep no state.
 */
#include "GwTileGrid.h"

#include <algorithm>

int GwTileAlignOffset(int axis_align, int cell, int size)
{
    switch (axis_align) {
    case 1: return cell / 2 - size / 2;
    case 2: return cell - size;
    default: return 0;
    }
}

int GwTileCellIndex(int layout, int column, int row, int num_columns, int num_rows)
{
    if (column < 0 || row < 0 || column >= num_columns || row >= num_rows)
        return -1;
    return layout == GwTileColumnByColumn ? row + column * num_rows : column + row * num_columns;
}

std::pair<int, int> GwTileColumnRow(int layout, int index, int num_columns, int num_rows)
{
    if (layout == GwTileColumnByColumn)
        return {index / num_rows, index % num_rows};
    return {index % num_columns, index / num_columns};
}

GwTileDimensions GwTileViewConstrained(int layout, int extent, int gap, int cell, int border, int managed)
{
    // With extent 100, gap 5, cell 20, no border and 4 managed children, 3 cells fit and 2 lines
    // are needed. That leaves 2 cells empty, one per line, so fitted drops to 2.
    int fitted = std::max((extent - gap - 2 * border) / (gap + cell), 1);
    int other = managed / fitted + (managed % fitted ? 1 : 0);
    const int empty = other * fitted - managed;
    if (other > 0 && empty >= other)
        fitted -= empty / other;
    if (layout == GwTileColumnByColumn)
        return {fitted, other};
    return {other, fitted};
}
