// The grid arithmetic of icon matrices.
#include <gtest/gtest.h>

#include "Matrix.h"

namespace {
// A canvas wide enough for COLUMNS cells of width 10 with gap 15 and margin 5.
int width_for(int columns) { return 15 + 2 * 5 + columns * (15 + 10); }

Matrix_fit fit(int orientation, int n, int width, int height = 500, bool auto_fit = true, int req_cols = 3,
               int req_rows = -1)
{
    // The fixed numbers are a 10 by 10 cell, a horizontal gap of 15, a vertical gap of 3 and a
    // margin of 5; width_for and the arithmetic in RowsOrientation rely on them.
    return matrix_fit({orientation, n, width, height, 10, 10, 15, 3, 5, auto_fit, req_cols, req_rows});
}
}

TEST(MatrixFit, ColumnsShrinkToFillRows)
{
    struct Case {
        int n, columns_room, rows, columns;
    } cases[] = {
        {7, 3, 3, 3}, {10, 4, 3, 4}, {5, 4, 2, 3}, {1, 4, 1, 1}, {4, 4, 1, 4}, {3, 0, 3, 1},
    };
    // The room fixes the rows first, then the columns shrink to what those rows need: 5 elements
    // with room for 4 take 2 rows, and 2 rows need only 3 columns. Room for 0 columns still yields
    // one.
    for (const Case &c : cases) {
        Matrix_fit f = fit(MatrixByColumns, c.n, width_for(c.columns_room));
        EXPECT_TRUE(f.placed);
        EXPECT_EQ(f.rows, c.rows) << c.n << " in " << c.columns_room;
        EXPECT_EQ(f.columns, c.columns) << c.n << " in " << c.columns_room;
    }
    EXPECT_FALSE(fit(MatrixByColumns, 0, 500).placed);
}

TEST(MatrixFit, RequestedColumnsWithoutAutoFit)
{
    Matrix_fit f = fit(MatrixByColumns, 8, 1000, 500, false, 2);
    EXPECT_EQ(f.columns, 2);
    EXPECT_EQ(f.rows, 4);
    // A request for more columns than elements is capped: 5 asked for 2 elements gives 2.
    f = fit(MatrixByColumns, 2, 1000, 500, false, 5);
    EXPECT_EQ(f.columns, 2);
    EXPECT_EQ(f.rows, 1);
}

TEST(MatrixFit, RowsOrientation)
{
    // (100 - 3 - 10) / 13 = 6 rows for 7 elements: 2 columns, 12 - 7 = 5 >= 2, so 6 - 2 = 4 rows.
    Matrix_fit f = fit(MatrixByRows, 7, 500, 100);
    EXPECT_EQ(f.rows, 4);
    EXPECT_EQ(f.columns, 2);
    EXPECT_FALSE(fit(MatrixByRows, 7, 500, 5).placed);
}

TEST(MatrixFit, ElementsFillColumnByColumn)
{
    const std::pair<int, int> by_columns[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(matrix_cell(MatrixByColumns, i, 3, 3), by_columns[i]) << i;
    // Unlike the square grid above, this one tells the dimensions apart: 4 / 3 is 1, remainder 1,
    // while dividing by 2 would give (2, 0).
    EXPECT_EQ(matrix_cell(MatrixByRows, 4, 2, 3), std::make_pair(1, 1));
}

TEST(MatrixFit, TileAlignment)
{
    const int mapped[] = {0, 1, 2, 3, 4, 6, 7, 8, 3, 3};
    for (int a = 0; a < 10; ++a)
        EXPECT_EQ(matrix_tile_alignment(a), mapped[a]) << a;
}
