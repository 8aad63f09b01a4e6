// Arithmetic of the file list's column layout, free of X.
#pragma once
#include <vector>

struct Cell {
    int column = 0, row = 0;
};

// The most columns, at least 1, with GAP + columns * (GAP + WIDEST) + SCROLLBAR <= WIDTH.
int filelist_columns(int gap, int widest, int width, int scrollbar);
// Cells of COUNT entries filling COLUMNS columns top to bottom, then left to right.
std::vector<Cell> fill_by_columns(int count, int columns);
