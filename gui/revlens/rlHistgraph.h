// The delta graph of the history window: one node per delta on a grid of the canvas, lines to
// trunk successors and branches, pending edits as icons, and the optional decorations.
#pragma once
#include <X11/Intrinsic.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sfile.h"

class GwArrayTile;
class GwCanvas;
class GwRectobj;

struct Hist_decorations {
    bool show_removed = false, show_closure = true, show_leafs = false;
};

class Histgraph {
public:
    Histgraph(Widget drawing_area, Widget horizontal_scrollbar);
    ~Histgraph();
    Histgraph(const Histgraph &) = delete;
    Histgraph &operator=(const Histgraph &) = delete;

    Sfile *sfile() { return sfile_.get(); }
    void set_sfile(std::unique_ptr<Sfile> file) { sfile_ = std::move(file); }
    // Rebuilds the graph from the file.
    void create_graph(const Hist_decorations &shown);
    void clear_display();
    // Selects the first selectable node named SID; false when there is none.
    bool select_sid(const std::string &sid);
    void clear_selection();
    void scroll_to_sid(const std::string &sid);
    void set_popup(Widget menu);

    struct Selected {
        std::string sid;
        bool pending;  // a pending edit of the p-file
    };
    // The selected nodes in selection order.
    std::vector<Selected> selection() const;
    // Called whenever the selection changes.
    std::function<void()> on_selection;

private:
    GwRectobj *node_named(const std::string &sid) const;
    void line(int x0, int y0, int x1, int y1, int style = 0);
    void size_canvas(int columns, int rows);

    Widget area_, hscroll_;
    GwCanvas *canvas_;
    GwArrayTile *tile_;
    Widget popup_ = nullptr;
    std::unique_ptr<Sfile> sfile_;
    struct Node {
        std::string sid;
        GwRectobj *object;
    };
    std::vector<Node> nodes_;
    std::vector<GwRectobj *> lines_;
    int fixed_width_ = 0, fixed_height_ = 0;  // the drawing area's size at creation
};
