// The grid widget's arithmetic and text formats, without X: the "gridData", heading and size
// strings, automatic layout, cell positions, scroll-bar need and the keyboard search.
#pragma once
#include <string>
#include <vector>

// One item of a "gridData" string.
struct DwGridItem {
    std::string label;    // empty with hasLabel false: none
    bool hasLabel = false;
    std::string picture;  // picture file, empty: none
    bool editable = false;
    int row = 0, column = 0;
    std::string fill, text;  // colour names, empty: the grid's
    int data = 0;
};
// The items read before the first error, and its catalogue number (set 7), or 0.
struct DwGridDataParse {
    std::vector<DwGridItem> items;
    int warning = 0;
};
DwGridDataParse DwParseGridData(const char *text);

struct DwGridPair {
    std::string text;  // heading
    int value = 0;     // size
    int index = 0;     // row or column
};
struct DwGridPairsParse {
    std::vector<DwGridPair> items;
    int warning = 0;
};
DwGridPairsParse DwParseGridHeadings(const char *text);
DwGridPairsParse DwParseGridSizes(const char *text);

// Rows and columns of automatic layout: COUNT cells in FIT_ROWS by FIT_COLUMNS places (each
// at least 1). Fewer cells than places fill columns top to bottom; more are spread over the
// columns, the first COUNT mod columns of them one longer. Places are (row, column) per cell.
struct DwGridLayout {
    int rows = 0, columns = 0;
    std::vector<std::pair<int, int>> places;
};
DwGridLayout DwGridAutoLayout(int count, int fitRows, int fitColumns);
// How many cells of SIZE (plus SPACING) fit into AVAILABLE: at least 1.
int DwGridFit(int available, int size, int spacing);

// Offsets of cells along one axis: START, then each next after the sizes before it plus one
// SPACING each.
std::vector<int> DwGridOffsets(int start, const std::vector<int> &sizes, int spacing);

// Whether a scroll bar is needed: the vertical one always under the static policy, else (and
// the horizontal one always) when there are at least 2 of them and fewer are visible.
bool DwGridNeedsScrollBar(bool staticPolicy, int count, int visible);

// The keyboard search: the index, in column order (down each column, then the next), of the
// first label after FROM (wrapping) that begins with KEY; -1 when none does.
int DwGridSearch(const std::vector<std::string> &labelsInColumnOrder, int from, char key);
