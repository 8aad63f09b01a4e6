/*
 * Draws trees of workspaces as icons on the canvas and turns clicks, keys and drops into calls to
 * the GUI's callbacks. Icons and trees carry a pointer back to their node or graph as key data,
 * which is how an event finds its object. A graph is drawn by render and then link, and taken down
 * by unlink and then unrender; the nodes live on and keep their icons for the next drawing.
 * Because reset also forgets the root, code that redraws a tree saves it first and hands it to
 * restore.
 */
#include "ks_graph.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

#include "FileChooser.h"
#include "GwCanvas.h"
#include "GwDrawIcon.h"
#include "GwEvent.h"
#include "GwTree.h"
#include "ks_canvas.h"
#include "ks_curr_item.h"

namespace {

void erase(Wsk_graph_node_list &list, const Wsk_graph_node *node)
{
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

bool is_delete_key(XEvent *event)
{
    if (event->type != KeyPress && event->type != KeyRelease)
        return false;
    char buffer[20];
    KeySym key = 0;
    XLookupString(&event->xkey, buffer, sizeof buffer, &key, nullptr);
    return key == XK_Delete || key == XK_F20;
}

bool pointer_event(const XEvent *event)
{
    return event->type == ButtonPress || event->type == ButtonRelease || event->type == MotionNotify;
}

bool inside(const GwRectobj *part, const XEvent *event)
{
    return part && pointer_event(event) && GwRectHolds(part->getRect(), GwEventX(event), GwEventY(event));
}

// Prints why NODE's workspace cannot be reached in the left footer (clears it otherwise).
bool accessible_ws(const Wsk_graph_node *node)
{
    const char *message = accessible_dir(node->get_workspace()->wsname());
    node->get_canvas()->footer(message ? message : "");
    return message == nullptr;
}

int icon_event_proc(GwRectobj *object, Window window, XEvent *event)
{
    Wsk_graph_node *node = ks_node_of(object);
    if (!node)
        return 0;
    Wsk_canvas *canvas = node->get_canvas();
    if (is_delete_key(event)) {
        if (node->is_selected())
            canvas->callbacks().delete_key();
        return 1;
    }
    const char *path = node->get_workspace()->wsname();
    // accessible_ws runs first, so the footer is brought up to date by every event that gets this
    // far. A path that exists but cannot be reached still becomes the current item; one that fails
    // both tests clears it.
    set_keystow_curr_item(accessible_ws(node) || access(path, F_OK) == 0 ? path : nullptr);
    auto *icon = dynamic_cast<GwDrawIcon *>(object);
    if (icon && event->type == ButtonRelease && event->xbutton.button == Button1 &&
        inside(icon->getLabelObject(), event)) {
        canvas->callbacks().rename_init(node->get_workspace());
        canvas->callbacks().rename(node->get_workspace());
        return 1;
    }
    const bool button3_press = event->type == ButtonPress && event->xbutton.button == Button3;
    // inside is false for anything but button and motion events, so a drawn icon swallows the
    // others here too. A button 3 press goes on to the old handler from anywhere on the icon,
    // label included.
    if (icon && !inside(icon->getImageObject(), event) && !button3_press)
        return 1;
    return node->get_old_handler()(object, window, event);
}

int icon_dbl_click_proc(GwRectobj *object, XEvent *)
{
    Wsk_graph_node *node = ks_node_of(object);
    if (node && accessible_ws(node))
        node->dbl_click();
    return 1;
}

int icon_dnd_proc(GwRectobj *dragged, GwRectobj *target, XEvent *event)
{
    return ks_workspace_drop(dragged, ks_node_of(target), event);
}

int tree_dnd_proc(GwRectobj *dragged, GwRectobj *, XEvent *event) { return ks_workspace_drop(dragged, nullptr, event); }

int graph_event_proc(GwRectobj *object, Window window, XEvent *event)
{
    auto *graph = static_cast<Wsk_graph *>(object->getKeyData(KS_GRAPH_KEY));
    if (is_delete_key(event)) {
        graph->get_ws_canvas()->callbacks().delete_key();
        return 1;
    }
    return graph->get_old_handler()(object, window, event);
}

}  // namespace

int ks_workspace_drop(GwRectobj *dragged, Wsk_graph_node *target, XEvent *event)
{
    Wsk_graph_node *node = ks_node_of(dragged);
    if (!node)
        return 1;
    if (!GwEventCtrlIsDown(event)) {
        node->get_canvas()->setup_propagation(node, target);
        return 1;
    }
    // The check comes first so that the GUI is not asked about a move that is refused anyway, and
    // the node moves only after the callback agrees.
    if (node->reparent_check(target) &&
        node->get_canvas()->callbacks().reparent(node->get_workspace(), target ? target->get_workspace() : nullptr))
        node->reparent(target);
    return 1;
}

// The result points into PATH and lives only as long as it does: "/a/b" gives "b", while "/a/b/"
// gives an empty text.
const char *compute_basename(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

Wsk_graph_node *ks_node_of(const GwRectobj *object)
{
    return object ? static_cast<Wsk_graph_node *>(object->getKeyData(KS_NODE_KEY)) : nullptr;
}

// ---- Wsk_graph

Wsk_graph::~Wsk_graph() { reset(); }

Wsk_graph_node *Wsk_graph::gw_find_graph_node(const GwRectobj *icon) const
{
    auto it = std::find_if(nodes_.begin(), nodes_.end(), [icon](auto *n) { return n->get_icon() == icon; });
    return it == nodes_.end() ? nullptr : *it;
}

Wsk_graph_node *find_ws(const Wsk_graph_node_list &list, const Wsk_workspace *ws)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [ws](auto *n) { return n->get_workspace() && n->get_workspace()->compare(ws); });
    return it == list.end() ? nullptr : *it;
}

Wsk_graph_node *find_node(const Wsk_graph_node_list &list, const Wsk_graph_node *node)
{
    auto it = std::find(list.begin(), list.end(), node);
    return it == list.end() ? nullptr : *it;
}

Wsk_graph_node *Wsk_graph::wsk_find_graph_node(const Wsk_workspace *ws) const { return find_ws(nodes_, ws); }

void Wsk_graph::delete_node(Wsk_graph_node *node) { erase(nodes_, node); }

// WS is copied and the canvas owns the new node. A PARENT_WS that this graph does not hold counts
// like none. Under a known parent just the new node is drawn and linked, after it is attached,
// since link needs the parent's icon.
void Wsk_graph::add_workspace(const Wsk_workspace *parent_ws, const Wsk_workspace *ws)
{
    Wsk_graph_node *parent = parent_ws ? wsk_find_graph_node(parent_ws) : nullptr;
    auto owned = std::make_unique<Wsk_graph_node>(canvas_, WSK_WS_NORMAL, ws->copy());
    Wsk_graph_node *node = owned.get();
    canvas_->add_node(std::move(owned));
    if (!parent) {
        root_ = node;
        root_ws_ = node->get_workspace();
        render();
        link();
        return;
    }
    parent->add_child_node(node);
    node->render(this);
    node->link();
}

void Wsk_graph::render()
{
    if (tree_) {
        std::fprintf(stderr, "Wsk_graph::render: gw_tree for graph at %s is not NULL, rendering aborted\n",
                     root_ws_ ? root_ws_->wsname() : "");
        return;
    }
    tree_ = new GwTree(canvas_->get_gw_canvas());
    tree_->setParentDistance(canvas_->get_graph_node_spacing());
    tree_->setLayout(wsk_to_gw_orientation(canvas_->get_orientation()));
    {
        GwSetBracket bracket(tree_);
        tree_->dropTarget = 1;
        tree_->dropProc = tree_dnd_proc;
        tree_->popupMenu = canvas_->get_popup_menu();
    }
    tree_->addKeyData(KS_GRAPH_KEY, this);
    // Saved before it is replaced; the other way round graph_event_proc would call itself without
    // end.
    old_handler_ = tree_->eventHandlerProc;
    tree_->eventHandlerProc = graph_event_proc;
    if (root_)
        root_->render(this);
}

void Wsk_graph::unrender()
{
    // The icons go back to the canvas before the tree is deleted, because their nodes keep them
    // for the next render.
    if (root_)
        root_->unrender();
    delete tree_;
    tree_ = nullptr;
    nodes_.clear();
    root_ = nullptr;
    root_ws_ = nullptr;
}

void Wsk_graph::link()
{
    if (!tree_) {
        std::fprintf(stderr, "Wsk_graph::link: gw_tree for graph at %s is NULL, linking aborted\n",
                     root_ws_ ? root_ws_->wsname() : "");
        return;
    }
    if (root_)
        root_->link();
}

void Wsk_graph::unlink()
{
    if (tree_ && root_)
        root_->unlink();
}

void Wsk_graph::restore(Wsk_graph_node *root, Wsk_canvas *canvas)
{
    canvas_ = canvas;
    root_ = root;
    root_ws_ = root ? root->get_workspace() : nullptr;
    render();
    link();
}

void Wsk_graph::relayout()
{
    // Copied out first, as reset leaves root_ null.
    Wsk_graph_node *root = root_;
    Wsk_canvas *canvas = canvas_;
    reset();
    restore(root, canvas);
}

void Wsk_graph::set_orientation(int orientation)
{
    if (tree_)
        tree_->setLayout(wsk_to_gw_orientation(orientation));
}

// ---- Wsk_graph_node

Wsk_graph_node::Wsk_graph_node(Wsk_canvas *canvas, int state, std::unique_ptr<Wsk_workspace> ws)
    : state_(state), canvas_(canvas), ws_(std::move(ws))
{
    set_name(ws_->wsname());
}

Wsk_graph_node::~Wsk_graph_node()
{
    // The links are cut in both directions so that no relative keeps a pointer to this node. The
    // children stay alive, without a parent.
    if (parent_)
        parent_->delete_child_node(this);
    for (Wsk_graph_node *child : children_)
        child->parent_ = nullptr;
    delete icon_;
}

Wsk_workspace *Wsk_graph_node::get_parent_ws()
{
    // The flag, not the pointer, tells whether the lookup was done, so a workspace without a
    // parent is not looked up again on each call.
    if (!parent_ws_set_) {
        ws_->get_parent(parent_ws_);
        parent_ws_set_ = true;
    }
    return parent_ws_.get();
}

void Wsk_graph_node::set_parent_ws(std::unique_ptr<Wsk_workspace> ws)
{
    parent_ws_ = std::move(ws);
    parent_ws_set_ = true;
}

void Wsk_graph_node::reset_parent_ws()
{
    parent_ws_.reset();
    parent_ws_set_ = false;
}

void Wsk_graph_node::add_child_node(Wsk_graph_node *child)
{
    child->parent_ = this;
    children_.push_back(child);
}

void Wsk_graph_node::delete_child_node(Wsk_graph_node *child) { erase(children_, child); }

bool Wsk_graph_node::is_graph_root() const { return graph_ && graph_->get_root_node() == this; }

bool Wsk_graph_node::has_child(const Wsk_graph_node *node) const
{
    return node && std::find(children_.begin(), children_.end(), node) != children_.end();
}

// Walks up the parent links. With A above B above C, C asked about A meets B, then A, and answers
// true. In a loop of A and B, A asked about some other node passes B, comes back to A and answers
// false.
bool Wsk_graph_node::is_ancestor(const Wsk_graph_node *target) const
{
    std::vector<const Wsk_graph_node *> visited;
    for (const Wsk_graph_node *n = this; n->parent_;) {
        if (std::find(visited.begin(), visited.end(), n) != visited.end())
            return false;
        if (n->parent_ == target)
            return true;
        visited.push_back(n);
        n = n->parent_;
    }
    return false;
}

bool Wsk_graph_node::is_selected() const { return icon_ && icon_->getSelected(); }

Pixmap Wsk_graph_node::get_ws_normal_image() const { return canvas_->image(KS_IMG_NORMAL); }
Pixmap Wsk_graph_node::get_ws_normal_hilite_image() const { return canvas_->image(KS_IMG_NORMAL_HILITE); }
Pixmap Wsk_graph_node::get_ws_normal_circular_image() const { return canvas_->image(KS_IMG_NORMAL_CIRC); }
Pixmap Wsk_graph_node::get_ws_normal_circular_hilite_image() const
{
    return canvas_->image(KS_IMG_NORMAL_CIRC_HILITE);
}
Pixmap Wsk_graph_node::get_ws_conflict_image() const { return canvas_->image(KS_IMG_CONFLICT); }
Pixmap Wsk_graph_node::get_ws_conflict_hilite_image() const { return canvas_->image(KS_IMG_CONFLICT_HILITE); }
Pixmap Wsk_graph_node::get_ws_conflict_circular_image() const { return canvas_->image(KS_IMG_CONFLICT_CIRC); }
Pixmap Wsk_graph_node::get_ws_conflict_circular_hilite_image() const
{
    return canvas_->image(KS_IMG_CONFLICT_CIRC_HILITE);
}

Pixmap Wsk_graph_node::state_image(int normal_form) const
{
    // The conflict images follow the normal ones in the same order.
    constexpr int to_conflict = KS_IMG_CONFLICT - KS_IMG_NORMAL;
    if (state_ == WSK_WS_NORMAL)
        return canvas_->image(static_cast<Ks_image>(normal_form));
    // For the form KS_IMG_NORMAL_CIRC the sum is KS_IMG_CONFLICT_CIRC.
    if (state_ == WSK_WS_CONFLICT)
        return canvas_->image(static_cast<Ks_image>(normal_form + to_conflict));
    return 0;
}

Pixmap Wsk_graph_node::get_state_image() const { return state_image(KS_IMG_NORMAL); }
Pixmap Wsk_graph_node::get_state_hilite_image() const { return state_image(KS_IMG_NORMAL_HILITE); }
Pixmap Wsk_graph_node::get_state_circular_image() const { return state_image(KS_IMG_NORMAL_CIRC); }
Pixmap Wsk_graph_node::get_state_circular_hilite_image() const { return state_image(KS_IMG_NORMAL_CIRC_HILITE); }

Pixmap Wsk_graph_node::calculate_image() const
{
    return circular_ ? get_state_circular_image() : get_state_image();
}

Pixmap Wsk_graph_node::calculate_hilite_image() const
{
    return circular_ ? get_state_circular_hilite_image() : get_state_hilite_image();
}

void Wsk_graph_node::show_images()
{
    if (icon_ && (state_ == WSK_WS_NORMAL || state_ == WSK_WS_CONFLICT))
        canvas_->icons().set_images(icon_, calculate_image(), calculate_hilite_image());
}

void Wsk_graph_node::change_state(int state)
{
    state_ = state;
    show_images();
}

void Wsk_graph_node::update_state()
{
    change_state(canvas_->in_conflict(ws_.get()) ? WSK_WS_CONFLICT : WSK_WS_NORMAL);
}

void Wsk_graph_node::render(Wsk_graph *graph)
{
    GwCanvas *gw = canvas_->get_gw_canvas();
    // The icon is made once; later renders only put it into the new tree. This also keeps
    // icon_event_proc from being saved as its own old handler.
    if (!icon_) {
        const bool circular = circular_;
        // The flag is hidden while the icon is made so that it starts with the plain images; link
        // shows the circular ones once it finds that the node closes a cycle.
        circular_ = false;
        icon_ = canvas_->icons().make_icon(gw, calculate_image(), calculate_hilite_image(), label_);
        circular_ = circular;
        {
            GwSetBracket bracket(icon_);
            icon_->popupMenu = canvas_->get_popup_menu();
            icon_->dropTarget = 1;
            icon_->draggable = 1;
            icon_->dragCursor = canvas_->get_cursor();
            icon_->dropProc = icon_dnd_proc;
        }
        icon_->addKeyData(KS_NODE_KEY, this);
        icon_->dblClickProc = icon_dbl_click_proc;
        old_handler_ = icon_->eventHandlerProc;
        icon_->eventHandlerProc = icon_event_proc;
    }
    graph_ = graph;
    graph->add_node(this);
    icon_->setParent(graph->get_gw_tree());
    for (Wsk_graph_node *child : children_)
        if (!child->is_graph_root())
            child->render(graph);
}

void Wsk_graph_node::unrender()
{
    if (icon_)
        icon_->setParent(canvas_->get_gw_canvas());
    // Cleared before the children are visited, because in a cycle the walk comes back to this
    // node. is_graph_root is then false for it, and the test of child->graph_ is what ends the
    // walk.
    graph_ = nullptr;
    for (Wsk_graph_node *child : children_)
        if (child->graph_ && !child->is_graph_root())
            child->unrender();
}

void Wsk_graph_node::link()
{
    GwTree *tree = graph_->get_gw_tree();
    if (is_graph_root()) {
        tree->addLink(tree, icon_);
    } else {
        // A cycle is not drawn as a link; the node that has the root as a child shows it by its
        // image. With root A over B and B over A, B gets the circular image and no link leads back
        // to A.
        if (has_child(graph_->get_root_node())) {
            circular_ = true;
            show_images();
        }
        tree->addLink(parent_->icon_, icon_);
    }
    for (Wsk_graph_node *child : children_)
        if (!child->is_graph_root())
            child->link();
}

void Wsk_graph_node::unlink()
{
    // Reads graph_, the graph's root and the child lists, so it must run before unrender and
    // before the family links change; otherwise a node could keep its circular image.
    graph_->get_gw_tree()->unLink(icon_);
    if (has_child(graph_->get_root_node())) {
        circular_ = false;
        show_images();
    }
    for (Wsk_graph_node *child : children_)
        if (!child->is_graph_root())
            child->unlink();
}

void Wsk_graph_node::dbl_click() { canvas_->get_dbl_click(this); }

void Wsk_graph_node::set_name_style(int style)
{
    label_ = style == WSK_CANVAS_SHORT_NAMES ? short_name_ : full_name_.c_str();
    if (icon_)
        canvas_->icons().set_label(icon_, label_);
}

void Wsk_graph_node::set_name(const char *path)
{
    // Assigning may move the buffer that short_name_ and label_ point into, so both are derived
    // anew. For "/ws/tools" the short name is "tools".
    full_name_ = path;
    short_name_ = compute_basename(full_name_.c_str());
    set_name_style(canvas_ ? canvas_->get_name_style() : WSK_CANVAS_FULL_NAMES);
}

void Wsk_graph_node::rename_ws(std::unique_ptr<Wsk_workspace> new_ws)
{
    // This frees the old workspace, which the graph's root_ws_ still points to when the node is
    // the root. The reset below clears that pointer and restore sets the new one.
    ws_ = std::move(new_ws);
    set_name(ws_->wsname());
    if (!graph_)
        return;
    Wsk_graph *graph = graph_;
    Wsk_graph_node *root = graph->get_root_node();
    Wsk_canvas *canvas = graph->get_ws_canvas();
    graph->reset();
    graph->restore(root, canvas);
    canvas_->layout_graphs();
}

bool Wsk_graph_node::reparent_check(const Wsk_graph_node *target) const
{
    const char *refusal = nullptr;
    // Tested before the next case, which also matches when both are null and would give another
    // reason.
    if (!parent_ && !target)
        refusal = "Workspace already has no parent";
    else if (parent_ == target)
        refusal = "Workspace is already a child of target workspace";
    else if (this == target)
        refusal = "Reparent aborted";
    if (refusal)
        canvas_->callbacks().reparent_abort(gettext(refusal));
    return refusal == nullptr;
}

void Wsk_graph_node::reparent(Wsk_graph_node *new_parent)
{
    canvas_->set_delay_repaint(1);
    // Read now, since the resets below clear graph_ and the roots.
    const bool was_root = is_graph_root();
    Wsk_graph *old_graph = graph_;
    Wsk_graph *graph = nullptr;
    // The node needs a new graph when it loses its parent, or when it goes below its own
    // descendant without being the root. With A over B over C, moving B under C leaves A in the
    // old graph and makes B the root of a new one, where C closes the cycle. Moving A under C
    // instead keeps one graph with A as its root.
    if (!new_parent || (!was_root && new_parent->is_ancestor(this))) {
        graph = new Wsk_graph(canvas_);
        canvas_->add_graph_after(old_graph, graph);
    } else {
        graph = new_parent->graph_;
    }
    Wsk_graph_node *new_root = nullptr;
    if (graph != old_graph) {
        // A graph just made has no root and takes this node; an existing one keeps its own.
        new_root = graph->get_root_node() ? graph->get_root_node() : this;
        graph->reset();
    }
    Wsk_graph_node *old_root = old_graph->get_root_node();
    Wsk_canvas *canvas = old_graph->get_ws_canvas();
    old_graph->reset();
    // The old graph has nothing left to show when its root leaves, either as this node or because
    // a cycle puts the root below it. With root A over B and B over A, moving B to another graph
    // takes A along. The test needs the old parent links, so it comes before they change.
    const bool drop_old = graph != old_graph && (was_root || old_root->is_ancestor(this));
    if (drop_old)
        canvas_->delete_graph(old_graph);
    if (parent_)
        parent_->delete_child_node(this);
    parent_ = nullptr;
    if (new_parent)
        new_parent->add_child_node(this);
    if (!drop_old)
        old_graph->restore(old_root, canvas);
    if (graph != old_graph)
        graph->restore(new_root, canvas);
    // Laid out once, when the graphs are back and before repainting is turned on again.
    canvas_->layout_graphs();
    canvas_->set_delay_repaint(0);
}
