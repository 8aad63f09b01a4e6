// One file of a snapmark file: the recorded delta of its s-file, the SmIDs of that delta and
// of the tree's root, the other leaves of the tree and the record of its data delta.
//
// Entry group, in this order: "#sdata=<date time>\n" and one "#sdata=<line>" per comment
// line of the data delta (when there is one); "#leaf=<SmID>\n" per other leaf delta; then
//     <name> (previously <SID>) <date> <time> <user> <root SmID> <SmID>\n
// with SmIDs printed "%lx %lx %lx %lx".
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_sfile.h"
#include "wsk_smid.h"

class Wsk_snapmark;

class Wsk_sndata {
public:
    // Fills the entry from the s-file PATH (its default delta is the recorded one).
    Wsk_errp set(const char *path);
    // A newly generated entry group.
    std::string print() const;
    // The entry group as it was read.
    std::string write() const;
    // Parses the group that begins at SNAPMARK's current line.
    Wsk_errp scan(Wsk_snapmark &snapmark);
    // Brings the recorded delta back into the current directory (the destination): the
    // clear file by "get", with exact set also the s-file rebuilt to the recorded state.
    Wsk_errp extract(Wsk_snapmark &snapmark);

    // Error 5009 unless the recorded name and the present one are relative names inside
    // the tree (the s-file is then known).
    Wsk_errp check_names(const Wsk_snapmark &snapmark) const;
    // True when SMID is the SmID of TREE's root, or of a root that a placeholder joins.
    static bool match_root_smid(const Wsk_smid &smid, const Wsk_delta_tree &tree);

    // The serials an exact extraction keeps.
    using Serials = std::set<int>;
    // True when SERIAL is kept; serial 0 never is.
    static bool check_serial(int serial, const Serials &kept);
    // The largest kept serial, 0 when none is.
    static int max_serial(const Serials &kept);

    std::unique_ptr<Wsk_sfile> sfile;  // in the workspace; made by set and scan, read by extract
    Wsk_smid smid;       // the recorded delta
    Wsk_smid root_smid;  // the root of its tree
    std::vector<Wsk_smid> leaves;
    std::string sid_text;  // as read, with its closing parenthesis
    std::string name;      // relative to the workspace root
    std::string current_name;  // its name in the workspace now (through the name table)
    std::string text;      // the leaf lines and the entry line as read
    bool has_data_lines = false;
    std::string first_data_line;          // with its newline
    std::vector<std::string> data_lines;  // each with its newline

private:
    Wsk_errp rebuild_sfile(Wsk_snapmark &snapmark, Wsk_delta *recorded);
};

// From NODE towards the root, while a node has a serial other than 0 and VISIT answers true:
// true when NODE was visited.
bool walktree_backward(Wsk_tree_node *node, bool (*visit)(Wsk_tree_node *, Wsk_sndata::Serials &),
                       Wsk_sndata::Serials &kept);
// Keeps NODE's serial; always true, so a walk goes on to the root.
bool remember_serial(Wsk_tree_node *node, Wsk_sndata::Serials &kept);

// Orders entries by their file names; a leading "./" is no part of a name.
bool snd_cmp(const Wsk_sndata &a, const Wsk_sndata &b);
// True when both entries name the same file (a leading "./" aside).
bool snd_same_file(const Wsk_sndata &a, const Wsk_sndata &b);
// NAME, less a leading "./", when it is relative, not empty and holds no ".." component;
// else empty.
std::string wsk_snapmark_safe_name(const std::string &name);
