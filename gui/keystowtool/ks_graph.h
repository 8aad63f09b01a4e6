// The workspace graph of the configuring GUI: one tree of workspace nodes per graph, each
// node a drawn icon whose image tells conflicts and whether it closes a cycle.
#pragma once
#include <X11/Xlib.h>
#include <memory>
#include <string>
#include <vector>

#include "GwRectobj.h"
#include "wsk_workspace.h"

class GwTree;
class Wsk_canvas;
class Wsk_graph;
class Wsk_graph_node;

enum wsk_ws_state { WSK_WS_NORMAL = 1, WSK_WS_CONFLICT = 2 };

// Key data on canvas objects: an icon's node, the canvas's Wsk_canvas, a tree's graph.
enum { KS_NODE_KEY = 1000, KS_CANVAS_KEY = 1001, KS_GRAPH_KEY = 1002 };

using Wsk_graph_node_list = std::vector<Wsk_graph_node *>;
// The canvas's graphs, top to bottom.
using Wsk_graph_list = std::vector<Wsk_graph *>;
// The first node of LIST whose workspace compares equal to WS, or none.
Wsk_graph_node *find_ws(const Wsk_graph_node_list &list, const Wsk_workspace *ws);
// NODE when LIST holds it, else none.
Wsk_graph_node *find_node(const Wsk_graph_node_list &list, const Wsk_graph_node *node);

// The text after the last slash, or the whole path.
// A workspace icon DRAGGED dropped on TARGET's node (none: a tree's empty area or the canvas):
// with Control down, the dropped workspace is re-parented there when the GUI's reparent
// callback agrees; without it, the GUI's propagation callback prepares a transaction.
int ks_workspace_drop(GwRectobj *dragged, Wsk_graph_node *target, XEvent *event);
const char *compute_basename(const char *path);

class Wsk_graph {
public:
    explicit Wsk_graph(Wsk_canvas *canvas) : canvas_(canvas) {}
    ~Wsk_graph();
    Wsk_graph(const Wsk_graph &) = delete;
    Wsk_graph &operator=(const Wsk_graph &) = delete;

    GwTree *get_gw_tree() const { return tree_; }
    void set_gw_tree(GwTree *tree) { tree_ = tree; }
    const Wsk_graph_node_list &get_graph_nodes() const { return nodes_; }
    void set_graph_nodes(Wsk_graph_node_list nodes) { nodes_ = std::move(nodes); }
    Wsk_workspace *get_ws_root() const { return root_ws_; }
    void set_ws_root(Wsk_workspace *ws) { root_ws_ = ws; }
    Wsk_graph_node *get_root_node() const { return root_; }
    void set_root_node(Wsk_graph_node *node) { root_ = node; }
    Wsk_canvas *get_ws_canvas() const { return canvas_; }
    void set_ws_canvas(Wsk_canvas *canvas) { canvas_ = canvas; }
    GwEventHandlerProc get_old_handler() const { return old_handler_; }
    bool get_rebuild_flag() const { return rebuild_; }
    void set_rebuild_flag(bool flag) { rebuild_ = flag; }

    Wsk_graph_node *gw_find_graph_node(const GwRectobj *icon) const;
    Wsk_graph_node *wsk_find_graph_node(const Wsk_workspace *ws) const;
    // A node for WS under the node of PARENT_WS (none: WS becomes the root).
    void add_workspace(const Wsk_workspace *parent_ws, const Wsk_workspace *ws);
    void add_node(Wsk_graph_node *node) { nodes_.push_back(node); }
    void delete_node(Wsk_graph_node *node);

    void render();
    void unrender();
    void link();
    void unlink();
    void reset()
    {
        unlink();
        unrender();
    }
    // Keeps root and canvas and draws the graph again from the root.
    void relayout();
    // Brings a reset graph back: ROOT (with its workspace) on CANVAS, drawn and linked.
    void restore(Wsk_graph_node *root, Wsk_canvas *canvas);
    void set_orientation(int orientation);

private:
    GwTree *tree_ = nullptr;
    Wsk_graph_node_list nodes_;
    Wsk_workspace *root_ws_ = nullptr;
    Wsk_graph_node *root_ = nullptr;
    Wsk_canvas *canvas_;
    GwEventHandlerProc old_handler_ = nullptr;
    bool rebuild_ = false;
};

class Wsk_graph_node {
public:
    Wsk_graph_node(Wsk_canvas *canvas, int state, std::unique_ptr<Wsk_workspace> ws);
    ~Wsk_graph_node();
    Wsk_graph_node(const Wsk_graph_node &) = delete;
    Wsk_graph_node &operator=(const Wsk_graph_node &) = delete;

    int get_state() const { return state_; }
    // The state alone; change_state also shows its images.
    void set_state(int state) { state_ = state; }
    bool get_circular() const { return circular_; }
    const char *get_label() const { return label_; }
    // LABEL must outlive the node's use of it (the full or the short name, as set_name_style sets).
    void set_label(const char *label) { label_ = label; }
    Wsk_graph *get_graph() const { return graph_; }
    void set_graph(Wsk_graph *graph) { graph_ = graph; }
    Wsk_canvas *get_canvas() const { return canvas_; }
    void set_canvas(Wsk_canvas *canvas) { canvas_ = canvas; }
    Wsk_workspace *get_workspace() const { return ws_.get(); }
    void set_workspace(std::unique_ptr<Wsk_workspace> ws) { ws_ = std::move(ws); }
    Wsk_graph_node *get_parent_node() const { return parent_; }
    void set_parent_node(Wsk_graph_node *parent) { parent_ = parent; }
    const Wsk_graph_node_list &get_children() const { return children_; }
    void set_children(Wsk_graph_node_list children) { children_ = std::move(children); }
    GwRectobj *get_icon() const { return icon_; }
    // The node owns ICON from now on (the one before is not deleted).
    void set_icon(GwRectobj *icon) { icon_ = icon; }
    GwEventHandlerProc get_old_handler() const { return old_handler_; }

    // The cached parent workspace, looked up on first use (errors leave it none).
    Wsk_workspace *get_parent_ws();
    void set_parent_ws(std::unique_ptr<Wsk_workspace> ws);
    void reset_parent_ws();

    void add_child_node(Wsk_graph_node *child);
    void delete_child_node(Wsk_graph_node *child);
    bool is_graph_root() const;
    // Whether TARGET lies above this node (a cycle ends the walk).
    bool is_ancestor(const Wsk_graph_node *target) const;
    bool has_child(const Wsk_graph_node *node) const;
    bool is_selected() const;

    void change_state(int state);
    void update_state();
    // The canvas's eight images by name.
    Pixmap get_ws_normal_image() const;
    Pixmap get_ws_normal_hilite_image() const;
    Pixmap get_ws_normal_circular_image() const;
    Pixmap get_ws_normal_circular_hilite_image() const;
    Pixmap get_ws_conflict_image() const;
    Pixmap get_ws_conflict_hilite_image() const;
    Pixmap get_ws_conflict_circular_image() const;
    Pixmap get_ws_conflict_circular_hilite_image() const;
    // The image of the node's state (0 for a state without images).
    Pixmap get_state_image() const;
    Pixmap get_state_hilite_image() const;
    Pixmap get_state_circular_image() const;
    Pixmap get_state_circular_hilite_image() const;
    // By state and the circular flag.
    Pixmap calculate_image() const;
    Pixmap calculate_hilite_image() const;

    void render(Wsk_graph *graph);
    void unrender();
    void link();
    void unlink();
    void dbl_click();
    // Takes NEW_WS as the node's workspace and draws the graph again.
    void rename_ws(std::unique_ptr<Wsk_workspace> new_ws);
    // Whether the node may move under TARGET (none: no parent); a refusal is reported.
    bool reparent_check(const Wsk_graph_node *target) const;
    void reparent(Wsk_graph_node *new_parent);
    void set_name_style(int style);
    void set_name(const char *path);

private:
    void show_images();
    // The image of the node's state in the form of the normal image NORMAL_FORM (a Ks_image).
    Pixmap state_image(int normal_form) const;

    int state_;
    bool circular_ = false;
    const char *label_ = nullptr;
    std::string full_name_;
    const char *short_name_ = nullptr;
    Wsk_graph *graph_ = nullptr;
    Wsk_canvas *canvas_;
    std::unique_ptr<Wsk_workspace> ws_;
    Wsk_graph_node *parent_ = nullptr;
    Wsk_graph_node_list children_;
    GwRectobj *icon_ = nullptr;
    GwEventHandlerProc old_handler_ = nullptr;
    std::unique_ptr<Wsk_workspace> parent_ws_;
    bool parent_ws_set_ = false;
};
