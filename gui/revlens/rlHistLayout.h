// Where the history graph puts each delta of a file: the cells of its nodes, the lines between
// them and the deltas of its decorations, worked out without a display.
#pragma once
#include <string>
#include <vector>

#include "sfile.h"

// How many deltas of the leaf's line the graph shows.
constexpr int history_depth = 300;

struct Hist_place {
    std::string sid;
    int serial = 0;                        // 0 for a pending edit of the p-file
    const Delta *delta = nullptr;          // the delta, none for a pending edit
    const Pfile *pending = nullptr;  // set when the node shows a pending edit
    bool removed = false;
    int column = 0, row = 0;
};

enum Hist_line_style { hist_line_solid = 0, hist_line_dashed = 1 };

struct Hist_link {
    int from, to;  // indices into the places
    int style;
};

struct Hist_layout {
    std::vector<Hist_place> places;  // in placement order
    std::vector<Hist_link> links;
    int columns = 0, rows = 0;

    // The first place of the delta with that serial (from 1), or -1.
    int find_serial(int serial) const;
};

// The cells of the history graph's nodes, worked out without a display: places the deltas from get_nth_from_latest(history_depth) (the oldest root without a leaf)
// and all that their child and sibling links reach: trunk successors to the right, branches
// on the rows below, pending edits after the delta they were got from. A removed delta gets no
// place unless SHOW_REMOVED.
Hist_layout build_graph(Sfile &file, bool show_removed);
// Adds a dashed line from every included delta to the delta that includes it (both placed).
void add_include_links(Hist_layout &layout, Delta_tree &tree);
// The places of the unmerged tips (leaves no other delta includes), none when there is only one.
std::vector<int> unmerged_places(const Hist_layout &layout, Delta_tree &tree);
