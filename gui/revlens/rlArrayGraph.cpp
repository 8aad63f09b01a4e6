/*
 * Keeps a list of drawn nodes and places them in the cells of a tile on a scrollable canvas. Nodes
 * enter through add_node, layout_display sorts them and gives them cells, and assign_coor passes
 * the cells to the tile and then resizes the canvas to fit. The look-ups walk the list in order,
 * while coordinates come from the tile, so they are meaningful only after a layout.
 */
#include "rlArrayGraph.h"

#include <Xm/ScrollBar.h>
#include <algorithm>
#include <cstring>

#include "GwArrayTile.h"
#include "GwCanvas.h"

namespace {
constexpr int column_gap = 20;
// Each node at the left of its cell, centred vertically.
constexpr int align_left_centred = 3;

// Compares by the locale's collation, as the sort in layout_display does.
bool same_name(const std::string &a, const std::string &b) { return std::strcoll(a.c_str(), b.c_str()) == 0; }
}  // namespace

void Array_graph::array_graph_init(Widget drawing_area, Widget horizontal_scrollbar, Widget vertical_scrollbar,
                                   int fixed_height, int row_gap)
{
    area_ = drawing_area;
    hscroll_ = horizontal_scrollbar;
    vscroll_ = vertical_scrollbar;
    // The canvas has to exist before array_init, which builds the tile on it.
    shell_init(fixed_height);
    array_init(row_gap);
}

void Array_graph::shell_init(int fixed_height)
{
    Dimension w = 0, h = 0;
    XtVaGetValues(area_, XmNwidth, &w, XmNheight, &h, nullptr);
    // The starting size becomes the lower bound that set_shell_size applies, until set_fixed_size
    // replaces it.
    fixed_width_ = w;
    fixed_height_ = fixed_height > 0 ? fixed_height : h;
    canvas_ = new GwCanvas(nullptr, area_);
}

void Array_graph::array_init(int row_gap)
{
    row_gap_ = row_gap;
    tile_ = new GwArrayTile(canvas_);
    GwSetBracket b(tile_);
    tile_->setAutoLayout(0);
    tile_->setAlign(align_left_centred);
    tile_->setColumnGap(column_gap);
    tile_->setRowGap(row_gap);
    tile_->setX(3);
    tile_->setY(3);
}

Array_graph::~Array_graph() { delete canvas_; }

// Keeps running maxima over the nodes added; layout_display divides the canvas width by the
// widest.
void Array_graph::set_max_values(const GwRectobj *node)
{
    widest_ = std::max(widest_, static_cast<int>(node->getWidth()));
    tallest_ = std::max(tallest_, static_cast<int>(node->getHeight()));
}

void Array_graph::add_node(GwRectobj *node, const std::string &name) { add_node(node, name, 0, 0, 0); }

void Array_graph::add_node(GwRectobj *node, const std::string &name, int value, int column, int row)
{
    set_max_values(node);
    nodes_.push_back({name, value, node, column, row});
}

void Array_graph::clear_display()
{
    // The selection is dropped while the nodes still exist, before they are deleted below.
    canvas_->clearSelection(nullptr);
    used_columns = used_rows = 0;
    for (auto &n : nodes_)
        delete n.node;
    nodes_.clear();
    zero_array();
}

void Array_graph::zero_array() { set_array_size(0, 0); }

void Array_graph::set_array_size(int columns, int rows)
{
    GwSetBracket b(tile_);
    tile_->setNumColumns(columns);
    tile_->setNumRows(rows);
}

void Array_graph::assign_coor()
{
    {
        // The inner scope ends this bracket before reset_size reads the tile's dimensions.
        GwSetBracket b(tile_);
        for (const auto &n : nodes_)
            tile_->setPosition(n.node, n.column, n.row);
    }
    reset_size();
}

void Array_graph::reset_size()
{
    const int columns = tile_->getNumColumns(), rows = tile_->getNumRows();
    set_array_size(columns, rows);
    set_shell_size(columns, rows);
}

void Array_graph::set_shell_size(int columns, int rows)
{
    // One gap leads and one follows each column: 3 columns of width 100 need 20 + 3 * 120 = 380,
    // which a fixed width of 540 raises to 540.
    const int width = std::max(column_gap + columns * (column_gap + tile_->getColumnWidth()), fixed_width_);
    const int height = std::max(row_gap_ + rows * (row_gap_ + tile_->getRowHeight()), fixed_height_);
    GwSetBracket b(canvas_);
    canvas_->setWidth(width);
    canvas_->setHeight(height);
}

void Array_graph::set_fixed_size(int width, int height)
{
    fixed_width_ = width;
    fixed_height_ = height;
}

void Array_graph::freeze_display() { canvas_->setDelayRepaint(1); }
void Array_graph::thaw_display() { canvas_->setDelayRepaint(0); }

void Array_graph::layout_display()
{
    std::sort(nodes_.begin(), nodes_.end(), [](const Array_data &a, const Array_data &b) {
        return std::strcoll(a.name.c_str(), b.name.c_str()) < 0;
    });
    // No node with a width has been added, so there is nothing to divide by; the grid is left as
    // it was.
    if (widest_ == 0)
        return;
    // At least one column is kept, even when the widest node exceeds the canvas. A canvas of 540
    // with a widest node of 100 gives 5 columns.
    layout_columns = std::max(1, static_cast<int>(canvas_->getWidth()) / widest_);
    int column = 0, row = 0;
    for (auto &n : nodes_) {
        if (column >= layout_columns) {
            column = 0;
            ++row;
        }
        n.set_col(column++);
        n.set_row(row);
    }
    layout_rows = nodes_.empty() ? 0 : row + 1;
    // With a single row only the filled cells count: 3 nodes in a 5-column layout make a 3 x 1
    // grid, while 12 nodes make 5 x 3.
    const int columns = row > 0 ? layout_columns : column;
    set_array_size(columns, layout_rows);
    assign_coor();
}

// The pointer refers into nodes_, so adding, sorting or clearing entries can invalidate it.
const Array_data *Array_graph::entry_of(const GwRectobj *node) const
{
    for (const auto &n : nodes_)
        if (n.node == node)
            return &n;
    return nullptr;
}

bool Array_graph::get_node_info(const GwRectobj *node, int &column, int &row) const
{
    const Array_data *e = entry_of(node);
    if (!e)
        return false;
    column = e->column;
    row = e->row;
    return true;
}

const std::string *Array_graph::get_node_info(const GwRectobj *node) const
{
    const Array_data *e = entry_of(node);
    return e ? &e->name : nullptr;
}

// NAME keeps its old value when the node is not in the list.
bool Array_graph::find_node_info(const GwRectobj *node, std::string &name) const
{
    const std::string *own = get_node_info(node);
    if (own)
        name = *own;
    return own;
}

bool Array_graph::find_node_info(int value, GwRectobj *&node) const
{
    for (const auto &n : nodes_)
        if (n.value == value) {
            node = n.node;
            return true;
        }
    return false;
}

GwRectobj *Array_graph::get_node(const std::string &name) const
{
    for (const auto &n : nodes_)
        if (same_name(n.name, name))
            return n.node;
    return nullptr;
}

bool Array_graph::get_node_coor(int column, int row, int &x, int &y) const
{
    GwRectobj *node = tile_->getPosition(column, row);
    x = node ? node->getX() : -1;
    y = node ? node->getY() : -1;
    return node;
}

void Array_graph::scroll_to_pos(int column, int row)
{
    int x = 0, y = 0;
    if (!hscroll_ || !get_node_coor(column, row, x, y))
        return;
    int value = 0, slider = 0, increment = 0, page = 0, maximum = 0;
    XmScrollBarGetValues(hscroll_, &value, &slider, &increment, &page);
    XtVaGetValues(hscroll_, XmNmaximum, &maximum, nullptr);
    // Scrolling starts from the left edge, so a node already visible there leaves the bar at 0.
    // The True argument runs the bar's callbacks, which lets the view follow.
    XmScrollBarSetValues(hscroll_, 0, slider, increment, page, True);
    // The target is capped at the largest value the bar accepts: with x 700, page 500, maximum
    // 1000 and slider 500 the bar goes to 500.
    if (x >= page + 10)
        XmScrollBarSetValues(hscroll_, std::min(x, maximum - slider), slider, increment, page, True);
}
