// The node grid under revlens's node displays: a canvas on a drawing area, one array tile on
// it and the list of drawn nodes with their names, values and cells.
#pragma once
#include <X11/Intrinsic.h>
#include <string>
#include <vector>

class GwArrayTile;
class GwCanvas;
class GwRectobj;

// One drawn node; the graph deletes the node with its entry.
struct Array_data {
    std::string name;
    int value = 0;
    GwRectobj *node = nullptr;
    int column = 0, row = 0;

    void set_col(int c) { column = c; }
    void set_row(int r) { row = r; }
};

class Array_graph {
public:
    virtual ~Array_graph();
    Array_graph(const Array_graph &) = delete;
    Array_graph &operator=(const Array_graph &) = delete;

    // The popup menu of the display (none here).
    virtual Widget createMenu(Widget) { return nullptr; }
    // Sorts the nodes by name and fills the canvas width row by row.
    virtual void layout_display();

    void add_node(GwRectobj *node, const std::string &name);
    void add_node(GwRectobj *node, const std::string &name, int value, int column, int row);
    // Empties the node list (deleting the nodes) and the tile.
    void clear_display();
    void zero_array();
    void set_array_size(int columns, int rows);
    // Puts every node at its cell, then sizes tile and canvas.
    void assign_coor();
    void reset_size();
    // The canvas large enough for COLUMNS x ROWS cells, never smaller than the visible area.
    void set_shell_size(int columns, int rows);
    void freeze_display();
    void thaw_display();

    // Look-ups; each takes the first matching entry in list order.
    bool get_node_info(const GwRectobj *node, int &column, int &row) const;
    // The entry's own name (valid until the display is cleared), none when not found.
    const std::string *get_node_info(const GwRectobj *node) const;
    // A copy of the name of NODE.
    bool find_node_info(const GwRectobj *node, std::string &name) const;
    bool find_node_info(int value, GwRectobj *&node) const;
    bool find_node_info(const std::string &name, GwRectobj *&node) const { return (node = get_node(name)); }
    GwRectobj *get_node(const std::string &name) const;
    // The x and y on the canvas of the node at the cell; false (and -1, -1) for an empty cell.
    bool get_node_coor(int column, int row, int &x, int &y) const;
    // Scrolls horizontally so that the node at the cell is in view; an empty cell changes nothing.
    void scroll_to_pos(int column, int row);

    // The width and height the canvas is at least (the visible area).
    void set_fixed_size(int width, int height);
    int fixed_width() const { return fixed_width_; }
    GwCanvas *canvas() const { return canvas_; }
    GwArrayTile *tile() const { return tile_; }
    const std::vector<Array_data> &nodes() const { return nodes_; }
    std::vector<Array_data> &nodes() { return nodes_; }
    int widest() const { return widest_; }

protected:
    Array_graph() = default;
    // Puts the canvas and its tile on DRAWING_AREA; a FIXED_HEIGHT of 0 or less takes the
    // drawing area's height.
    void array_graph_init(Widget drawing_area, Widget horizontal_scrollbar, Widget vertical_scrollbar,
                          int fixed_height, int row_gap);
    Widget drawing_area() const { return area_; }
    Widget vertical_scrollbar() const { return vscroll_; }

    int used_columns = 0, used_rows = 0;
    int layout_columns = 5, layout_rows = 100;

private:
    void shell_init(int fixed_height);
    void array_init(int row_gap);
    void set_max_values(const GwRectobj *node);
    const Array_data *entry_of(const GwRectobj *node) const;

    Widget area_ = nullptr, hscroll_ = nullptr, vscroll_ = nullptr;
    GwCanvas *canvas_ = nullptr;
    GwArrayTile *tile_ = nullptr;
    std::vector<Array_data> nodes_;
    int widest_ = 0, tallest_ = 0;
    int fixed_width_ = 0, fixed_height_ = 0;
    int row_gap_ = 0;
};
