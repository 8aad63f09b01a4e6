/*
 * Draws a file's deltas as a grid of nodes joined by lines and tells its owner when the selection
 * changes. create_graph rebuilds everything: build_graph works out the cells, a short-lived
 * Histnode makes each drawn object, and the Array_graph base takes it over. Links are first
 * recorded as connections and drawn by attach_nodes after the nodes have coordinates. The code
 * relies on node i standing for place i of the layout, which is how links and decorations find
 * their objects.
 */
#include "rlHistgraph.h"

#include <algorithm>

#include "GwArrayTile.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwDrawLine.h"
#include "GwDrawText.h"
#include "rlFileList.h"

namespace {
constexpr int row_gap = 10;
// Key data of the nodes.
constexpr int removed_key = 1001;
constexpr int pending_key = 105;
// Key data of the canvas: its graph.
constexpr int graph_key = 1000;
// Nodes are this much larger than what they show.
constexpr int node_margin = 4;

// A double click on a node changes nothing.
int hist_dbl_click_proc(GwRectobj *, XEvent *) { return 1; }

// The canvas calls a plain function, so the constructor stores the graph as key data of the canvas
// and this fetches it back. Without a graph or an on_selection the event is dropped.
void hist_gwcanvas_selection_callback(GwCanvas *canvas, GwListNode *)
{
    auto *graph = static_cast<Histgraph *>(canvas->getKeyData(graph_key));
    if (graph && graph->on_selection)
        graph->on_selection();
}
}  // namespace

Histnode::Histnode(GwRectobj *tile, const Delta &delta, Widget popup)
{
    object_ = new GwDrawText(tile, delta.sid.c_str());
    // The mark goes on the drawn object because the Histnode is gone once create_graph has added
    // the node; enhance_graph looks for it later.
    if (delta.removed)
        object_->addKeyData(removed_key, reinterpret_cast<void *>(1));
    finish(popup);
}

Histnode::Histnode(GwRectobj *tile, const Pfile &pending, Widget popup)
{
    const State_images &img = image_init(Entry_state::checked_out, tile->getCanvas()->getDrawingArea());
    auto *icon = new GwDrawIcon(tile, img.normal, img.hilite, pending.new_sid.c_str(), GwIconLabelRight);
    icon->addKeyData(pending_key, reinterpret_cast<void *>(1));
    object_ = icon;
    finish(popup);
}

// Shared end of both constructors. The margin is a total, not one per side: an object 40 wide
// becomes 44.
void Histnode::finish(Widget popup)
{
    object_->dblClickProc = hist_dbl_click_proc;
    object_->popupMenu = popup;
    GwSetBracket b(object_);
    object_->setWidth(object_->getWidth() + node_margin);
    object_->setHeight(object_->getHeight() + node_margin);
}

Histgraph::Histgraph(Widget drawing_area, Widget horizontal_scrollbar, Widget vertical_scrollbar)
{
    array_graph_init(drawing_area, horizontal_scrollbar, vertical_scrollbar, 0, row_gap);
    canvas()->addKeyData(graph_key, this);
    canvas()->selectionCallback = hist_gwcanvas_selection_callback;
}

Histgraph::~Histgraph() { delete_lines(); }

void Histgraph::set_popup(Widget menu)
{
    popup_ = menu;
    canvas()->popupMenu = menu;
    tile()->popupMenu = menu;
}

// A connection that attach_nodes has not reached still has a null line, and deleting that does
// nothing.
void Histgraph::delete_lines()
{
    for (auto &c : connections_)
        delete c.line;
    connections_.clear();
    for (GwRectobj *l : cross_lines_)
        delete l;
    cross_lines_.clear();
}

void Histgraph::clear_graph()
{
    canvas()->clearSelection(nullptr);
    // Connections hold plain pointers to the nodes, so they go before clear_display.
    delete_lines();
    clear_display();
}

void Histgraph::set_connection(GwRectobj *from, GwRectobj *to, int style) { connections_.push_back({from, to, nullptr, style}); }

// Both ends use half of FROM's height. With FROM at (10, 20), 40 wide and 14 high, and TO at (80,
// 50), the line runs from (50, 27) to (80, 57).
GwRectobj *Histgraph::connect_nodes(GwRectobj *from, GwRectobj *to, int style)
{
    const XRectangle &f = from->getRect(), &t = to->getRect();
    auto *l = new GwDrawLine(canvas(), f.x + f.width, f.y + f.height / 2, t.x, t.y + f.height / 2);
    if (style)
        l->setLineStyle(style);
    return l;
}

// Connections that already have a line are skipped, so calling it again draws just the added ones.
void Histgraph::attach_nodes()
{
    for (auto &c : connections_)
        if (!c.line)
            c.add_line(connect_nodes(c.from, c.to, c.style));
}

void Histgraph::cross_line(int x0, int y0, int x1, int y1) { cross_lines_.push_back(new GwDrawLine(canvas(), x0, y0, x1, y1)); }

void Histgraph::create_graph(const Hist_decorations &shown)
{
    // Every way out of this method must thaw the display again.
    freeze_display();
    clear_graph();
    Delta_tree *tree = sfile_ ? sfile_->tree() : nullptr;
    if (!tree) {
        set_shell_size(0, 0);
        thaw_display();
        return;
    }
    Hist_layout layout = build_graph(*sfile_, shown.show_removed);
    used_columns = layout.columns;
    used_rows = layout.rows;
    for (const auto &p : layout.places) {
        const Histnode node = p.pending ? Histnode(tile(), *p.pending, popup_) : Histnode(tile(), *p.delta, popup_);
        add_node(node.object(), p.sid, p.serial, p.column, p.row);
    }
    set_array_size(used_columns, used_rows);
    // connect_nodes and enhance_graph read the nodes' rectangles, so coordinates must be assigned
    // before either runs.
    assign_coor();
    for (const auto &l : layout.links)
        set_connection(nodes()[l.from].node, nodes()[l.to].node, l.style);
    enhance_graph(shown, layout);
    attach_nodes();
    set_shell_size(used_columns, used_rows);
    thaw_display();
}

void Histgraph::enhance_graph(const Hist_decorations &shown, Hist_layout &layout)
{
    for (GwRectobj *l : cross_lines_)
        delete l;
    cross_lines_.clear();
    if (shown.show_removed)
        for (const auto &n : nodes()) {
            // A removed delta gets both diagonals of its rectangle and can no longer be selected,
            // so select_sid passes over it.
            if (!n.node->getKeyData(removed_key))
                continue;
            const XRectangle &r = n.node->getRect();
            cross_line(r.x, r.y, r.x + r.width, r.y + r.height);
            cross_line(r.x, r.y + r.height, r.x + r.width, r.y);
            n.node->setSelectable(0);
        }
    Delta_tree &tree = *sfile_->tree();
    if (shown.show_closure) {
        // add_include_links appends to the links. Those before this index already have connections
        // and would otherwise be drawn twice.
        const std::size_t before = layout.links.size();
        add_include_links(layout, tree);
        for (std::size_t i = before; i < layout.links.size(); ++i)
            set_connection(nodes()[layout.links[i].from].node, nodes()[layout.links[i].to].node, layout.links[i].style);
    }
    if (shown.show_leafs)
        for (int at : unmerged_places(layout, tree)) {
            const XRectangle &r = nodes()[at].node->getRect();
            const int x1 = r.x + r.width, y1 = r.y + r.height;
            cross_line(r.x, r.y, x1, r.y);
            cross_line(x1, r.y, x1, y1);
            cross_line(x1, y1, r.x, y1);
            cross_line(r.x, y1, r.x, r.y);
        }
}

bool Histgraph::select_sid(const std::string &sid)
{
    for (const auto &n : nodes())
        if (n.name == sid && n.node->getSelectable()) {
            GwRepaintDelay delay(canvas());
            n.node->setSelected(1);
            return true;
        }
    return false;
}

void Histgraph::clear_selection() { canvas()->clearSelection(nullptr); }

void Histgraph::scroll_to_sid(const std::string &sid)
{
    GwRectobj *node = get_node(sid);
    int column = -1, row = -1;
    if (node && get_node_info(node, column, row) && column >= 0 && row >= 0)
        scroll_to_pos(column, row);
}

// The canvas may have no selection list at all. Objects that are not selected or are not nodes of
// the grid are left out, and names are copied, so the result outlives a rebuild of the graph.
std::vector<Histgraph::Selected> Histgraph::selection() const
{
    std::vector<Selected> out;
    GwCanvas *c = canvas();
    for (GwListNode *n = c->selectedList ? c->selectedList->getFirst() : nullptr; n; n = n->next) {
        auto *object = static_cast<GwRectobj *>(n->data);
        if (!object || !object->getSelected())
            continue;
        if (const std::string *name = get_node_info(object))
            out.push_back({*name, object->getKeyData(pending_key) != nullptr});
    }
    return out;
}
