#include "rlHistgraph.h"

#include <Xm/ScrollBar.h>
#include <algorithm>
#include <cstring>

#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwDrawLine.h"
#include "GwDrawText.h"
#include "rlFileList.h"
#include "rlHistLayout.h"

namespace {
constexpr int column_gap = 20;
constexpr int row_gap = 10;
// Key data of the nodes.
constexpr int removed_key = 1001;
constexpr int pending_key = 105;
// Key data of the canvas: its graph.
constexpr int graph_key = 1000;
// Nodes are this much larger than what they show.
constexpr int node_margin = 4;

int no_double_click(GwRectobj *, XEvent *) { return 1; }

void selection_changed(GwCanvas *canvas, GwListNode *)
{
    auto *graph = static_cast<Histgraph *>(canvas->getKeyData(graph_key));
    if (graph && graph->on_selection)
        graph->on_selection();
}
}  // namespace

Histgraph::Histgraph(Widget drawing_area, Widget horizontal_scrollbar)
    : area_(drawing_area), hscroll_(horizontal_scrollbar)
{
    canvas_ = new GwCanvas(nullptr, area_);
    tile_ = new GwArrayTile(canvas_);
    {
        GwSetBracket b(tile_);
        tile_->setAutoLayout(0);
        tile_->setAlign(3);
        tile_->setColumnGap(column_gap);
        tile_->setRowGap(row_gap);
        tile_->setX(3);
        tile_->setY(3);
    }
    Dimension w = 0, h = 0;
    XtVaGetValues(area_, XmNwidth, &w, XmNheight, &h, nullptr);
    fixed_width_ = w;
    fixed_height_ = h;
    canvas_->addKeyData(graph_key, this);
    canvas_->selectionCallback = selection_changed;
}

Histgraph::~Histgraph() { delete canvas_; }

void Histgraph::set_popup(Widget menu)
{
    popup_ = menu;
    canvas_->popupMenu = menu;
    tile_->popupMenu = menu;
}

void Histgraph::clear_display()
{
    canvas_->clearSelection(nullptr);
    for (GwRectobj *l : lines_)
        delete l;
    lines_.clear();
    for (auto &n : nodes_)
        delete n.object;
    nodes_.clear();
    GwSetBracket b(tile_);
    tile_->setNumColumns(0);
    tile_->setNumRows(0);
}

void Histgraph::line(int x0, int y0, int x1, int y1, int style)
{
    auto *l = new GwDrawLine(canvas_, x0, y0, x1, y1);
    if (style)
        l->setLineStyle(style);
    lines_.push_back(l);
}

void Histgraph::create_graph(const Hist_decorations &shown)
{
    GwRepaintDelay delay(canvas_);
    clear_display();
    Delta_tree *tree = sfile_ ? sfile_->tree() : nullptr;
    if (!tree) {
        size_canvas(0, 0);
        return;
    }
    Hist_layout layout = layout_history(*sfile_, shown.show_removed);
    if (shown.show_closure)
        add_include_links(layout, *tree);
    {
        GwSetBracket b(tile_);
        tile_->setNumColumns(layout.columns);
        tile_->setNumRows(layout.rows);
        for (const auto &p : layout.places) {
            GwRectobj *object;
            if (p.pending) {
                const State_images &img = images_for(Entry_state::checked_out, area_);
                auto *icon = new GwDrawIcon(tile_, img.normal, img.hilite, p.sid.c_str(), GwIconLabelRight);
                icon->addKeyData(pending_key, reinterpret_cast<void *>(1));
                object = icon;
            } else {
                object = new GwDrawText(tile_, p.sid.c_str());
                if (p.removed)
                    object->addKeyData(removed_key, reinterpret_cast<void *>(1));
            }
            object->dblClickProc = no_double_click;
            object->popupMenu = popup_;
            {
                GwSetBracket ob(object);
                object->setWidth(object->getWidth() + node_margin);
                object->setHeight(object->getHeight() + node_margin);
            }
            tile_->setPosition(object, p.column, p.row);
            nodes_.push_back({p.sid, object});
        }
    }
    for (const auto &l : layout.links) {
        const XRectangle &from = nodes_[l.from].object->getRect(), &to = nodes_[l.to].object->getRect();
        line(from.x + from.width, from.y + from.height / 2, to.x, to.y + from.height / 2, l.style);
    }
    if (shown.show_removed)
        for (auto &n : nodes_) {
            if (!n.object->getKeyData(removed_key))
                continue;
            const XRectangle &r = n.object->getRect();
            line(r.x, r.y, r.x + r.width, r.y + r.height);
            line(r.x, r.y + r.height, r.x + r.width, r.y);
            n.object->setSelectable(0);
        }
    if (shown.show_leafs)
        for (int at : unmerged_places(layout, *tree)) {
            const XRectangle &r = nodes_[at].object->getRect();
            const int x1 = r.x + r.width, y1 = r.y + r.height;
            line(r.x, r.y, x1, r.y);
            line(x1, r.y, x1, y1);
            line(x1, y1, r.x, y1);
            line(r.x, y1, r.x, r.y);
        }
    size_canvas(layout.columns, layout.rows);
}

void Histgraph::size_canvas(int columns, int rows)
{
    const int width = std::max(column_gap + columns * (column_gap + tile_->getColumnWidth()), fixed_width_);
    const int height = std::max(row_gap + rows * (row_gap + tile_->getRowHeight()), fixed_height_);
    GwSetBracket b(canvas_);
    canvas_->setWidth(width);
    canvas_->setHeight(height);
}

GwRectobj *Histgraph::node_named(const std::string &sid) const
{
    for (const auto &n : nodes_)
        if (std::strcoll(n.sid.c_str(), sid.c_str()) == 0)
            return n.object;
    return nullptr;
}

bool Histgraph::select_sid(const std::string &sid)
{
    for (const auto &n : nodes_)
        if (n.sid == sid && n.object->getSelectable()) {
            GwRepaintDelay delay(canvas_);
            n.object->setSelected(1);
            return true;
        }
    return false;
}

void Histgraph::clear_selection() { canvas_->clearSelection(nullptr); }

void Histgraph::scroll_to_sid(const std::string &sid)
{
    GwRectobj *node = node_named(sid);
    if (!node || !hscroll_)
        return;
    int value = 0, slider = 0, increment = 0, page = 0, maximum = 0;
    XmScrollBarGetValues(hscroll_, &value, &slider, &increment, &page);
    XtVaGetValues(hscroll_, XmNmaximum, &maximum, nullptr);
    XmScrollBarSetValues(hscroll_, 0, slider, increment, page, True);
    const int x = node->getX();
    if (x >= page + 10)
        XmScrollBarSetValues(hscroll_, std::min(x, maximum - slider), slider, increment, page, True);
}

std::vector<Histgraph::Selected> Histgraph::selection() const
{
    std::vector<Selected> out;
    for (GwListNode *n = canvas_->selectedList ? canvas_->selectedList->getFirst() : nullptr; n; n = n->next) {
        auto *object = static_cast<GwRectobj *>(n->data);
        if (!object || !object->getSelected())
            continue;
        for (const auto &node : nodes_)
            if (node.object == object)
                out.push_back({node.sid, object->getKeyData(pending_key) != nullptr});
    }
    return out;
}
