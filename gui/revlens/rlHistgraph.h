// The delta graph of the history window: one node per delta on the node grid, lines to
// trunk successors and branches, pending edits as icons, and the optional decorations.
#pragma once
#include <X11/Intrinsic.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rlArrayGraph.h"
#include "rlHistLayout.h"
#include "sfile.h"

struct Hist_decorations {
    bool show_removed = false, show_closure = true, show_leafs = false;
};

// One line of the graph; the graph deletes the drawn line with its record.
struct Drawline_data {
    GwRectobj *from = nullptr, *to = nullptr;
    GwRectobj *line = nullptr;
    int style = 0;  // 0 solid, 1 dashed

    void add_line(GwRectobj *drawn) { line = drawn; }
};

// The drawn object of one node: the SID of a delta, or an icon for a pending edit.
class Histnode {
public:
    Histnode(GwRectobj *tile, const Delta &delta, Widget popup);
    Histnode(GwRectobj *tile, const Pfile &pending, Widget popup);
    GwRectobj *object() const { return object_; }

private:
    void finish(Widget popup);
    GwRectobj *object_;
};

class Histgraph : public Array_graph {
public:
    Histgraph(Widget drawing_area, Widget horizontal_scrollbar, Widget vertical_scrollbar);
    ~Histgraph() override;

    Sfile *sfile() { return sfile_.get(); }
    void set_sfile(std::unique_ptr<Sfile> file) { sfile_ = std::move(file); }
    // Rebuilds the graph from the file.
    void create_graph(const Hist_decorations &shown);
    // Removes the nodes, lines and decorations.
    void clear_graph();
    // Selects the first selectable node named SID; false when there is none.
    bool select_sid(const std::string &sid);
    void clear_selection();
    void scroll_to_sid(const std::string &sid);
    void set_popup(Widget menu);

    // A line from FROM to TO, drawn by attach_nodes.
    void set_connection(GwRectobj *from, GwRectobj *to, int style = 0);
    // Draws a line for every connection.
    void attach_nodes();
    // A line from the middle of FROM's right edge to TO's left edge at the same height.
    GwRectobj *connect_nodes(GwRectobj *from, GwRectobj *to, int style);
    // The crosses over removed deltas, the include lines and the boxes of unmerged tips of
    // LAYOUT, whose places are the nodes in order.
    void enhance_graph(const Hist_decorations &shown, Hist_layout &layout);

    struct Selected {
        std::string sid;
        bool pending;  // a pending edit of the p-file
    };
    // The selected nodes in selection order.
    std::vector<Selected> selection() const;
    // Called whenever the selection changes.
    std::function<void()> on_selection;

private:
    void cross_line(int x0, int y0, int x1, int y1);
    void delete_lines();

    Widget popup_ = nullptr;
    std::unique_ptr<Sfile> sfile_;
    std::vector<Drawline_data> connections_;
    std::vector<GwRectobj *> cross_lines_;
};
