// The workspace canvas of the configuring GUI: the graphs of the loaded workspaces stacked
// from the top, their nodes and images, loading and unloading, layout and the callbacks that
// report double clicks, renames, reparents and the Delete key to the GUI root.
#pragma once
#include <X11/Xlib.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "GwCanvas.h"
#include "ks_graph.h"

enum Wsk_canvas_orientation { WSK_CANVAS_HORIZONTAL = 0, WSK_CANVAS_VERTICAL = 1 };
enum Wsk_canvas_name_style { WSK_CANVAS_FULL_NAMES = 0, WSK_CANVAS_SHORT_NAMES = 1 };

// The eight node images in the order of Ks_image.
enum Ks_image {
    KS_IMG_NORMAL,
    KS_IMG_NORMAL_HILITE,
    KS_IMG_NORMAL_CIRC,
    KS_IMG_NORMAL_CIRC_HILITE,
    KS_IMG_CONFLICT,
    KS_IMG_CONFLICT_HILITE,
    KS_IMG_CONFLICT_CIRC,
    KS_IMG_CONFLICT_CIRC_HILITE,
    KS_IMAGE_COUNT
};

// Makes and changes the node icons; the program draws GwDrawIcons, tests without a display
// use plain objects.
class Ks_icon_factory {
public:
    virtual ~Ks_icon_factory() = default;
    virtual GwRectobj *make_icon(GwRectobj *parent, Pixmap image, Pixmap hilite, const char *label) = 0;
    virtual void set_images(GwRectobj *icon, Pixmap image, Pixmap hilite) = 0;
    virtual void set_label(GwRectobj *icon, const char *label) = 0;
};

// What the canvas reports; each default prints that it needs to be installed.
struct Ks_canvas_callbacks {
    Ks_canvas_callbacks();
    std::function<void(const Wsk_wslist *)> dbl_click;
    std::function<int(const Wsk_workspace *)> rename_init;
    std::function<void(const Wsk_workspace *)> rename;
    std::function<void(const char *)> rename_abort;
    std::function<void()> delete_key;
    std::function<int(const Wsk_workspace *, const Wsk_workspace *)> reparent;
    std::function<void(const char *)> reparent_abort;
    // A workspace dropped without Control on another (none: on empty space).
    std::function<void(const Wsk_workspace *, const Wsk_workspace *)> propagate;
};

// The drawing surface the canvas works on.
struct Ks_canvas_setup {
    GwCanvas *gw = nullptr;  // owned by the canvas
    std::unique_ptr<Ks_icon_factory> icons;
    std::array<Pixmap, KS_IMAGE_COUNT> images{};
    Cursor cursor = 0;
    Widget popup_menu = nullptr;
    int view_width = 0, view_height = 0;
    int scroll_allowance = 0;
    // Left footer text (the canvas shows why a workspace cannot be reached).
    std::function<void(const char *)> footer;
    // Whether a workspace has conflicts (a read error counts as none).
    std::function<bool(Wsk_workspace *)> in_conflict;
};

class Wsk_canvas {
public:
    explicit Wsk_canvas(Ks_canvas_setup setup);
    ~Wsk_canvas();
    Wsk_canvas(const Wsk_canvas &) = delete;
    Wsk_canvas &operator=(const Wsk_canvas &) = delete;

    GwCanvas *get_gw_canvas() const { return gw_.get(); }
    const Wsk_graph_list &get_graphs() const { return graphs_; }
    const Wsk_graph_node_list &get_all_nodes() const { return nodes_; }
    Pixmap image(Ks_image which) const { return images_[which]; }
    Cursor get_cursor() const { return cursor_; }
    Widget get_popup_menu() const { return popup_menu_; }
    Ks_icon_factory &icons() { return *icons_; }
    Ks_canvas_callbacks &callbacks() { return callbacks_; }
    void footer(const char *text) const;
    bool in_conflict(Wsk_workspace *ws) const { return in_conflict_ && in_conflict_(ws); }

    int get_height() const { return height_; }
    int get_width() const { return width_; }
    int get_canvas_width() const { return canvas_width_; }
    int get_canvas_height() const { return canvas_height_; }
    void set_view_size(int width, int height)
    {
        view_width_ = width;
        view_height_ = height;
    }
    // The wanted name style and orientation; layout makes them current.
    int get_name_style() const { return name_style_; }
    void set_name_style(int style) { name_style_ = style; }
    int get_curr_name_style() const { return curr_name_style_; }
    void update_name_style() { curr_name_style_ = name_style_; }
    int get_orientation() const { return orientation_; }
    void set_orientation(int orientation) { orientation_ = orientation; }
    int get_curr_orientation() const { return curr_orientation_; }
    void update_orientation() { curr_orientation_ = orientation_; }
    // The distance between graphs (layout_graphs) and the parent distance of trees made after.
    int get_graph_spacing() const { return graph_spacing_; }
    void set_graph_spacing(int spacing) { graph_spacing_ = spacing; }
    int get_graph_node_spacing() const { return graph_node_spacing_; }
    void set_graph_node_spacing(int spacing) { graph_node_spacing_ = spacing; }

    void add_graph(Wsk_graph *graph);
    void add_graph_after(const Wsk_graph *after, Wsk_graph *graph);
    // Takes GRAPH out of the list and deletes it.
    void delete_graph(Wsk_graph *graph);
    void add_node(std::unique_ptr<Wsk_graph_node> node);
    Wsk_graph *wsk_find_graph(const Wsk_workspace *ws) const;
    Wsk_graph_node *wsk_find_node(const Wsk_workspace *ws) const;
    // The node whose icon ICON is, and the graph whose tree TREE is; none for another object.
    Wsk_graph_node *gw_find_node(const GwRectobj *icon) const;
    Wsk_graph *gw_find_graph(const GwRectobj *tree) const;

    void rebuild_graphs();
    void layout_graphs();
    // Applies the wanted name style and orientation and lays everything out again.
    void layout();
    // The nesting depth of delayed repainting (0: the canvas repaints at once).
    int get_delay_repaint() const;
    void set_delay_repaint(int delay);

    // The last workspace's node, for scrolling it into view; none for an empty list.
    Wsk_graph_node *load_workspaces(const Wsk_wslist *list);
    void attach_ws(const Wsk_workspace *ws, std::unique_ptr<Wsk_workspace> parent_ws);
    void unload_workspaces(const Wsk_wslist *list);
    void add_workspace(const Wsk_workspace *parent_ws, const Wsk_workspace *ws);
    void rename_workspace(const Wsk_workspace *old_ws, std::unique_ptr<Wsk_workspace> new_ws);
    void reparent_workspace(const Wsk_workspace *ws, const Wsk_workspace *new_parent);
    // Hands NODE's workspace and then every other selected one to the double-click callback.
    void get_dbl_click(const Wsk_graph_node *node);
    // DROPPED dropped without Control on TARGET (none: on empty space): the propagate callback
    // prepares the transaction; nothing without a dropped node.
    void setup_propagation(const Wsk_graph_node *dropped, const Wsk_graph_node *target);
    // A copy of each selected node's workspace, in selection order.
    Wsk_list_ptr<Wsk_wslist> get_selected_workspaces() const;

    // The canvas's own event procedure (selection, rubber band).
    GwEventHandlerProc get_old_handler() const { return old_handler_; }

private:
    void destroy_node(Wsk_graph_node *node);
    Wsk_graph *new_graph(Wsk_graph_node *root);

    std::unique_ptr<GwCanvas> gw_;
    std::unique_ptr<Ks_icon_factory> icons_;
    Wsk_graph_list graphs_;            // owned, top to bottom
    Wsk_graph_node_list nodes_;        // owned
    std::array<Pixmap, KS_IMAGE_COUNT> images_;
    Cursor cursor_;
    Widget popup_menu_;
    Ks_canvas_callbacks callbacks_;
    std::function<void(const char *)> footer_;
    std::function<bool(Wsk_workspace *)> in_conflict_;
    int height_ = 0, width_ = 0;
    int view_height_, view_width_;
    int canvas_width_ = 0, canvas_height_ = 0;
    int scroll_allowance_;
    GwEventHandlerProc old_handler_ = nullptr;
    int name_style_ = WSK_CANVAS_FULL_NAMES, curr_name_style_ = WSK_CANVAS_FULL_NAMES;
    int orientation_ = WSK_CANVAS_VERTICAL, curr_orientation_ = WSK_CANVAS_VERTICAL;
    int graph_spacing_ = 0;
    int graph_node_spacing_ = 15;
};

// The tree layout for a canvas orientation: vertical grows down (1), anything else right (0).
int wsk_to_gw_orientation(int orientation);

// The canvas size for a content size: the view size when the content fits, the content
// size when it is larger, and the view less the scroll-bar ALLOWANCE of the other direction
// when that other direction scrolls and the content is narrower than that.
int ks_canvas_extent(int content, int view, int other_allowance);

// The new value of a scroll bar that brings [START, START + EXTENT) into view, or none when
// the bar keeps its value (also when the slider covers the whole range).
std::optional<int> ks_scroll_value(int minimum, int maximum, int value, int slider, int start, int extent);

// The node of a canvas object (key data), or none.
Wsk_graph_node *ks_node_of(const GwRectobj *object);
