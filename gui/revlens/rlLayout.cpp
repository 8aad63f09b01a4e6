/*
 * Works out how many equal-width columns fit a given width and which column and row each entry
 * takes.
 */
#include "rlLayout.h"

int filelist_columns(int gap, int widest, int width, int scrollbar)
{
    int columns = (width - gap) / (gap + widest);
    while (columns > 1 && gap + columns * (gap + widest) + scrollbar > width)
        --columns;
    return columns < 1 ? 1 : columns;
}

std::vector<Cell> fill_by_columns(int count, int columns)
{
    std::vector<Cell> cells;
    if (count <= 0 || columns < 1)
        return cells;
    // Rounds up: 7 entries in 3 columns need 3 rows, leaving 1 entry in the last column.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i)
        cells.push_back({i / rows, i % rows});
    return cells;
}
