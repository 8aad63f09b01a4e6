// Cell arithmetic of the grid tile on plain sizes.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

enum GwArrayTileLayout { GwTileColumnByColumn = 0, GwTileRowByRow = 1 };

// Extent of count cells of size cell with gaps before, between and after them.
inline int GwTileExtent(int gap, int cell, int count) { return gap + (gap + cell) * count; }
// Offset of a child of size within its cell for one axis: alignment 0 start, 1 centre, 2 end.
int GwTileAlignOffset(int axis_align, int cell, int size);
// The column (x) and row (y) alignments of a tile alignment 0..8.
inline int GwTileAlignX(int align) { return align % 3; }
inline int GwTileAlignY(int align) { return align / 3; }
// Cell index of a column and row, -1 outside the grid.
int GwTileCellIndex(int layout, int column, int row, int num_columns, int num_rows);
std::pair<int, int> GwTileColumnRow(int layout, int index, int num_columns, int num_rows);

// Grid dimensions that fit managed children to a visible extent along the fitted axis
// (columns for layout 0, rows for layout 1).
struct GwTileDimensions {
    int columns, rows;
};
GwTileDimensions GwTileViewConstrained(int layout, int extent, int gap, int cell, int border, int managed);

// Closes holes: each empty cell takes the next occupied one after it. moved(index) is told
// the new index of every occupant that moved.
template <typename T, typename Moved>
void GwTileCompact(std::vector<T *> &cells, int count, Moved moved)
{
    int next = 0;  // the scan for occupants only moves forward
    for (int hole = 0; hole < count; ++hole) {
        if (cells[hole])
            continue;
        next = std::max(next, hole + 1);
        while (next < count && !cells[next])
            ++next;
        if (next >= count)
            return;
        cells[hole] = cells[next];
        cells[next] = nullptr;
        moved(hole);
    }
}
