/*
 * Keeps workspaces as nodes of trees on a drawing canvas and stacks the trees one below another.
 * The canvas owns its nodes and graphs through two vectors of raw pointers. Loading and unloading
 * first change the links between nodes and flag the graphs concerned; rebuild_graphs then draws
 * the flagged ones, and layout_graphs sets their positions and the canvas size. Such changes run
 * between set_delay_repaint(1) and set_delay_repaint(0), so a new early return in between must not
 * leave the delay on. User actions leave through callbacks_, whose defaults just print a message.
 */
#include "ks_canvas.h"

#include <algorithm>
#include <cstdio>

#include "GwTree.h"

namespace {

// Makes a stand-by callback for any argument list that prints the line and returns 0. The pointer
// is kept, not the text, so the line must outlive the callback, as a string literal does.
template <typename... Args>
auto needs_install(const char *line)
{
    return [line](Args...) {
        std::fputs(line, stderr);
        return 0;
    };
}

bool listed(const Wsk_wslist *list, const Wsk_workspace *ws)
{
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        if (Wsk_wslist::item(e)->compare(ws))
            return true;
    return false;
}

// The graph NODE is drawn in; a node of a graph waiting to be drawn again (an earlier unload
// of the same list reset it) finds it through its parents.
Wsk_graph *graph_above(const Wsk_graph_node *node, std::size_t steps)
{
    // The step count bounds the climb, so it ends even if the parent links form a loop. The node
    // itself uses the first step.
    for (; node && steps > 0; node = node->get_parent_node(), --steps)
        if (Wsk_graph *graph = node->get_graph())
            return graph;
    return nullptr;
}

}  // namespace

Ks_canvas_callbacks::Ks_canvas_callbacks()
    : dbl_click(needs_install<const Wsk_wslist *>("Double click callback needs to be installed\n")),
      rename_init(needs_install<const Wsk_workspace *>("Rename init callback needs to be installed\n")),
      rename(needs_install<const Wsk_workspace *>("Rename callback needs to be installed\n")),
      rename_abort(needs_install<const char *>("Rename abort callback needs to be installed\n")),
      delete_key(needs_install<>("Delete key callback needs to be installed\n")),
      reparent(needs_install<const Wsk_workspace *, const Wsk_workspace *>(
          "Reparent callback needs to be installed\n")),
      reparent_abort(needs_install<const char *>("Reparent abort callback needs to be installed\n")),
      propagate(needs_install<const Wsk_workspace *, const Wsk_workspace *>(
          "Propagation callback needs to be installed\n"))
{
}

int wsk_to_gw_orientation(int orientation)
{
    return orientation == WSK_CANVAS_VERTICAL ? GwTreeGrowDown : GwTreeGrowRight;
}

// Picks the canvas size along one axis, leaving room for the other axis's scroll bar when the
// content allows. With a view of 400 and an allowance of 20, content of 500 gives 500, 300 gives
// 380, and 390 gives 400.
int ks_canvas_extent(int content, int view, int other_allowance)
{
    if (content > view)
        return content;
    if (content < view - other_allowance)
        return view - other_allowance;
    return view;
}

// Finds the scroll value that brings an item into view, or nothing if no move is needed. With
// value 100, slider 200 and an item from 350 to 400, the far end lies beyond 300, so the result is
// 400 - 200 = 200.
std::optional<int> ks_scroll_value(int minimum, int maximum, int value, int slider, int start, int extent)
{
    if (slider >= maximum)
        return std::nullopt;
    int wanted = value;
    if (start < value)
        wanted = start;
    if (start + extent > value + slider)
        wanted = start + extent - slider;
    if (wanted == value)
        return std::nullopt;
    // A scroll bar's value may not exceed the maximum less the slider size, so the result is held
    // within that range.
    return std::min(std::max(wanted, minimum), maximum - slider);
}

Wsk_canvas::Wsk_canvas(Ks_canvas_setup setup)
    : gw_(setup.gw), icons_(std::move(setup.icons)), images_(setup.images), cursor_(setup.cursor),
      popup_menu_(setup.popup_menu), footer_(std::move(setup.footer)), in_conflict_(std::move(setup.in_conflict)),
      view_height_(setup.view_height), view_width_(setup.view_width), scroll_allowance_(setup.scroll_allowance)
{
    // Lets code that has just the drawing canvas find this object again under the key.
    gw_->addKeyData(KS_CANVAS_KEY, this);
    old_handler_ = gw_->eventHandlerProc;
    // Uses the view sizes set in the initializer list. With no graphs yet, the content measures 1
    // by 1.
    layout_graphs();
}

Wsk_canvas::~Wsk_canvas()
{
    for (Wsk_graph *graph : graphs_)
        delete graph;
    for (Wsk_graph_node *node : nodes_)
        delete node;
}

void Wsk_canvas::footer(const char *text) const
{
    if (footer_)
        footer_(text);
}

void Wsk_canvas::add_graph(Wsk_graph *graph) { graphs_.push_back(graph); }

// If the graph to follow is null or not in the vector, the new one goes to the end.
// unload_workspaces relies on this when a node has no graph.
void Wsk_canvas::add_graph_after(const Wsk_graph *after, Wsk_graph *graph)
{
    auto it = std::find(graphs_.begin(), graphs_.end(), after);
    graphs_.insert(it == graphs_.end() ? it : it + 1, graph);
}

void Wsk_canvas::delete_graph(Wsk_graph *graph)
{
    // The pointer leaves the vector before the object is deleted, so no later walk over graphs_
    // meets a dead graph.
    graphs_.erase(std::remove(graphs_.begin(), graphs_.end(), graph), graphs_.end());
    delete graph;
}

// Ownership passes to nodes_ here; the node lives until destroy_node or the destructor deletes it.
void Wsk_canvas::add_node(std::unique_ptr<Wsk_graph_node> node)
{
    node->set_canvas(this);
    nodes_.push_back(node.release());
}

void Wsk_canvas::destroy_node(Wsk_graph_node *node)
{
    nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), node), nodes_.end());
    delete node;
}

Wsk_graph *Wsk_canvas::wsk_find_graph(const Wsk_workspace *ws) const
{
    for (Wsk_graph *graph : graphs_)
        if (graph->wsk_find_graph_node(ws))
            return graph;
    return nullptr;
}

Wsk_graph_node *Wsk_canvas::wsk_find_node(const Wsk_workspace *ws) const { return find_ws(nodes_, ws); }

Wsk_graph_node *Wsk_canvas::gw_find_node(const GwRectobj *icon) const
{
    auto it = std::find_if(nodes_.begin(), nodes_.end(), [icon](const Wsk_graph_node *n) { return n->get_icon() == icon; });
    // A null icon must not match, or the search could return some node that has no icon yet.
    return icon && it != nodes_.end() ? *it : nullptr;
}

Wsk_graph *Wsk_canvas::gw_find_graph(const GwRectobj *tree) const
{
    auto it = std::find_if(graphs_.begin(), graphs_.end(), [tree](const Wsk_graph *g) { return g->get_gw_tree() == tree; });
    return tree && it != graphs_.end() ? *it : nullptr;
}

// Makes a graph that waits to be drawn. It is not in graphs_ yet, so the caller has to add it, or
// it would be neither drawn nor freed.
Wsk_graph *Wsk_canvas::new_graph(Wsk_graph_node *root)
{
    auto *graph = new Wsk_graph(this);
    graph->set_rebuild_flag(true);
    graph->set_root_node(root);
    graph->set_ws_root(root->get_workspace());
    root->set_graph(graph);
    return graph;
}

void Wsk_canvas::rebuild_graphs()
{
    for (Wsk_graph *graph : graphs_) {
        // Graphs that did not change keep their drawing. The flag is cleared only after render and
        // link have run.
        if (!graph->get_rebuild_flag())
            continue;
        graph->set_ws_canvas(this);
        graph->render();
        graph->link();
        graph->set_rebuild_flag(false);
    }
}

// Places the trees from y = 1 downward, each followed by the spacing. Heights 40 and 30 with a
// spacing of 10 give y = 1 and 51 and a total height of 91. A graph not drawn yet has no tree and
// takes no room.
void Wsk_canvas::layout_graphs()
{
    width_ = 1;
    int y = 1;
    for (Wsk_graph *graph : graphs_) {
        GwTree *tree = graph->get_gw_tree();
        if (!tree)
            continue;
        tree->setY(y);
        y += tree->getHeight() + graph_spacing_;
        width_ = std::max(width_, tree->getWidth());
    }
    height_ = y;
    // The allowances cross over: content too wide needs a horizontal bar, which costs height, and
    // content too high needs a vertical bar, which costs width.
    const int horizontal_allowance = width_ > view_width_ ? scroll_allowance_ : 0;
    const int vertical_allowance = height_ > view_height_ ? scroll_allowance_ : 0;
    canvas_width_ = ks_canvas_extent(width_, view_width_, vertical_allowance);
    canvas_height_ = ks_canvas_extent(height_, view_height_, horizontal_allowance);
    if (gw_->getDrawingArea()) {
        gw_->setHeight(canvas_height_);
        gw_->setWidth(canvas_width_);
    }
}

int Wsk_canvas::get_delay_repaint() const { return gw_->delayDepth; }

void Wsk_canvas::set_delay_repaint(int delay) { gw_->setDelayRepaint(delay); }

// Node styles and orientation are touched only when the wanted setting differs from the current
// one, while the graphs are laid out again each time.
void Wsk_canvas::layout()
{
    set_delay_repaint(1);
    if (name_style_ != curr_name_style_) {
        for (Wsk_graph_node *node : nodes_)
            node->set_name_style(name_style_);
        update_name_style();
    }
    if (orientation_ != curr_orientation_) {
        for (Wsk_graph *graph : graphs_)
            graph->set_orientation(orientation_);
        update_orientation();
    }
    for (Wsk_graph *graph : graphs_)
        graph->relayout();
    layout_graphs();
    set_delay_repaint(0);
}

// Attaches the whole list before drawing, so a graph that gains several nodes is drawn once.
// Returns the node of the last workspace in the list, or null for a null or empty list.
Wsk_graph_node *Wsk_canvas::load_workspaces(const Wsk_wslist *list)
{
    if (!list || list->count() == 0)
        return nullptr;
    set_delay_repaint(1);
    Wsk_list_ptr<Wsk_wslist> work(static_cast<Wsk_wslist *>(list->copy()));
    const Wsk_workspace *last = nullptr;
    for (Wsk_listelem *e = work->first(); e != work->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        std::unique_ptr<Wsk_workspace> parent;
        // If the parent can't be found out, the workspace is treated as having none and gets a
        // graph of its own.
        if (ws->get_parent(parent))
            parent.reset();
        attach_ws(ws, std::move(parent));
        last = ws;
    }
    rebuild_graphs();
    layout_graphs();
    Wsk_graph_node *shown = last ? wsk_find_node(last) : nullptr;
    set_delay_repaint(0);
    // The parents noted by attach_ws serve to match children that arrive before their parent, and
    // are dropped once the load is done.
    for (Wsk_graph_node *node : nodes_)
        node->reset_parent_ws();
    return shown;
}

// Adds one node and links it both ways: under its parent if that is present, and above nodes
// loaded earlier that name it as parent. The order of the list therefore does not matter. A
// workspace already shown is skipped.
void Wsk_canvas::attach_ws(const Wsk_workspace *ws, std::unique_ptr<Wsk_workspace> parent_ws)
{
    if (wsk_find_node(ws))
        return;
    Wsk_graph_node *parent = parent_ws ? wsk_find_node(parent_ws.get()) : nullptr;
    std::unique_ptr<Wsk_workspace> copy = ws->copy();
    const int state = in_conflict(copy.get()) ? WSK_WS_CONFLICT : WSK_WS_NORMAL;
    auto owned = std::make_unique<Wsk_graph_node>(this, state, std::move(copy));
    Wsk_graph_node *node = owned.get();
    add_node(std::move(owned));
    node->set_parent_ws(std::move(parent_ws));
    Wsk_graph *waiting = nullptr;
    if (!parent) {
        waiting = new_graph(node);
    } else {
        // A graph already drawn is reset so that it can be drawn with the new node. The root is
        // read before the reset and put back after it; a graph without a tree is still waiting to
        // be drawn and needs none of this.
        if (Wsk_graph *graph = parent->get_graph(); graph && graph->get_gw_tree()) {
            Wsk_graph_node *root = graph->get_root_node();
            graph->set_rebuild_flag(true);
            graph->reset();
            graph->set_root_node(root);
            graph->set_ws_root(root->get_workspace());
            root->set_graph(graph);
        }
        parent->add_child_node(node);
    }
    // Walks a copy of the vector, so the loop doesn't depend on nodes_ staying unchanged while
    // links and graphs are altered.
    for (Wsk_graph_node *orphan : std::vector<Wsk_graph_node *>(nodes_)) {
        if (orphan == node || orphan->get_parent_node() || orphan->get_workspace()->compare(node->get_workspace()))
            continue;
        Wsk_workspace *orphans_parent = orphan->get_parent_ws();
        if (!orphans_parent || !orphans_parent->compare(node->get_workspace()))
            continue;
        node->add_child_node(orphan);
        if (node->is_ancestor(orphan) || !orphan->is_graph_root())
            continue;
        Wsk_graph *old = orphan->get_graph();
        if (waiting) {
            // The new graph takes the place of the first one it absorbs, so it must go in before
            // the old one is deleted. With graphs A, B, C and a new root P above A and C, the
            // order becomes P, B.
            add_graph_after(old, waiting);
            waiting = nullptr;
        }
        delete_graph(old);
        orphan->set_graph(nullptr);
    }
    if (waiting)
        add_graph(waiting);
}

void Wsk_canvas::unload_workspaces(const Wsk_wslist *list)
{
    if (!list || list->count() == 0)
        return;
    set_delay_repaint(1);
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        const Wsk_workspace *ws = Wsk_wslist::item(e);
        Wsk_graph_node *node = wsk_find_node(ws);
        if (!node) {
            std::fprintf(stderr, "Wsk_canvas::unload_workspaces: Cannot find workspace %s \n", ws->wsname());
            continue;
        }
        // An earlier turn of this loop may have reset the graph, so it is looked for through the
        // parents, with the number of nodes as the limit.
        Wsk_graph *graph = graph_above(node, nodes_.size());
        Wsk_graph *kept = nullptr;
        if (graph) {
            Wsk_graph_node *root = graph->get_root_node();
            graph->reset();
            // If the node is not the root, the graph lives on without it and is set up to be drawn
            // again. Otherwise the graph is deleted below.
            if (root != node) {
                kept = graph;
                graph->set_ws_canvas(this);
                graph->set_root_node(root);
                graph->set_ws_root(root->get_workspace());
                graph->set_rebuild_flag(true);
                root->set_graph(graph);
            }
        }
        Wsk_graph *anchor = graph;
        for (Wsk_graph_node *child : node->get_children()) {
            // A child that is also in the list is removed in its own turn, and one that heads a
            // graph already has a place.
            if (listed(list, child->get_workspace()) || child->is_graph_root())
                continue;
            if (kept && kept->get_root_node() && kept->get_root_node()->is_ancestor(child)) {
                kept->set_root_node(child);
                kept->set_ws_root(child->get_workspace());
                continue;
            }
            // Each remaining child becomes the root of a new graph, placed after the previous one
            // to keep their order. Unloading an inner node of G with children X and Y turns G, H
            // into G, X, Y, H.
            Wsk_graph *made = new_graph(child);
            add_graph_after(anchor, made);
            anchor = made;
        }
        // The old graph marks the place for its children's graphs, so it can be deleted only after
        // the loop.
        if (graph && !kept)
            delete_graph(graph);
        destroy_node(node);
    }
    rebuild_graphs();
    layout_graphs();
    set_delay_repaint(0);
}

// Without a parent, or with one that is not shown, the workspace starts a new graph at the end.
void Wsk_canvas::add_workspace(const Wsk_workspace *parent_ws, const Wsk_workspace *ws)
{
    set_delay_repaint(1);
    Wsk_graph *graph = parent_ws ? wsk_find_graph(parent_ws) : nullptr;
    if (!graph) {
        graph = new Wsk_graph(this);
        add_graph(graph);
    }
    // A graph with no root yet has no node to hang the workspace under, so the parent is passed as
    // null.
    graph->add_workspace(graph->get_root_node() ? parent_ws : nullptr, ws);
    layout_graphs();
    set_delay_repaint(0);
}

void Wsk_canvas::rename_workspace(const Wsk_workspace *old_ws, std::unique_ptr<Wsk_workspace> new_ws)
{
    Wsk_graph_node *node = wsk_find_node(old_ws);
    if (!node)
        return;
    set_delay_repaint(1);
    node->rename_ws(std::move(new_ws));
    set_delay_repaint(0);
}

void Wsk_canvas::reparent_workspace(const Wsk_workspace *ws, const Wsk_workspace *new_parent)
{
    Wsk_graph_node *node = wsk_find_node(ws);
    if (!node)
        return;
    // A null parent and one that isn't on the canvas both reach the node as null.
    Wsk_graph_node *parent = new_parent ? wsk_find_node(new_parent) : nullptr;
    set_delay_repaint(1);
    node->reparent(parent);
    set_delay_repaint(0);
}

// Returns an empty list, not null, when nothing is selected. Selected objects that belong to no
// node are skipped.
Wsk_list_ptr<Wsk_wslist> Wsk_canvas::get_selected_workspaces() const
{
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    for (GwListNode *s = gw_->selectedList ? gw_->selectedList->getFirst() : nullptr; s; s = s->next)
        if (Wsk_graph_node *node = ks_node_of(static_cast<GwRectobj *>(s->data)))
            list->add_new_copy(node->get_workspace());
    return list;
}

// Puts the clicked node first and then the rest of the selection without repeating it: with A, B
// and C selected, a double click on B gives B, A, C. The list is freed after the callback returns,
// so the receiver may not keep the pointer.
void Wsk_canvas::get_dbl_click(const Wsk_graph_node *node)
{
    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist);
    list->add_new_copy(node->get_workspace());
    for (GwListNode *s = gw_->selectedList ? gw_->selectedList->getFirst() : nullptr; s; s = s->next) {
        Wsk_graph_node *other = ks_node_of(static_cast<GwRectobj *>(s->data));
        if (other && other != node)
            list->add_new_copy(other->get_workspace());
    }
    callbacks_.dbl_click(list.get());
}

// A drop from no node is ignored, but a missing target is passed on as null, so the callback must
// handle that.
void Wsk_canvas::setup_propagation(const Wsk_graph_node *dropped, const Wsk_graph_node *target)
{
    if (dropped)
        callbacks_.propagate(dropped->get_workspace(), target ? target->get_workspace() : nullptr);
}
