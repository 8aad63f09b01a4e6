// Two deltas of a file made ready for the merge GUI: their texts, the text of their common
// ancestor and the labels, for a comparison or a merge.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sfile.h"

struct Pair_request {
    std::string ancestor, left, right;  // files; the ancestor "" when there is none
    std::string left_label, right_label;
    bool ancestor_temp = false, left_temp = false, right_temp = false;
    std::string first_sid, second_sid;  // of a merge: the delta included, the delta checked out
    std::string file;                   // of a merge: the clear file
    std::vector<Sccs_cmd> failed;       // extractions that did not succeed
    // Run when a request answered shown is not shown after all (its merge GUI ended before it
    // came up): the window clears the footer it set.
    std::function<void()> withdrawn;

    // The temporary copies made for the request, and their removal.
    std::vector<std::string> temporaries() const;
    void remove_temporaries() const;
};

// What became of a request: shown (or on its way to a merge GUI being started), refused
// because a merge GUI is busy (merges only), or not shown, its copies removed and the reason
// told to the user. A merge GUI being started that ends before it comes up is told the same
// way later, and the request's `withdrawn` runs.
enum class Merge_outcome { shown, busy, not_shown };

// The merge GUI, which shows a request and removes its temporary copies when done with them.
class Merge_gui {
public:
    virtual ~Merge_gui() = default;
    virtual Merge_outcome diff_two_deltas(const Pair_request &request) = 0;
    virtual Merge_outcome merge_two_deltas(const Pair_request &request) = 0;
};
// The merge GUI in use; until one is set, requests are dropped (their copies removed).
Merge_gui &get_merge_gui();
void set_merge_gui(Merge_gui *gui);

// A branch delta first, then the trunk one (or the lower of two branch deltas).
void merge_order(std::string &a, std::string &b);

// Versions S1 and S2 for a comparison, the clear file standing for the pending edit.
Pair_request prepare_comparison(Sfile &file, const std::string &s1, const std::string &s2);
// Versions A and B (the default SID when B is "") for a merge, in merge order; ERROR is the
// reason when there is nothing to merge.
Pair_request prepare_merge(Sfile &file, std::string a, std::string b, std::string &error);
