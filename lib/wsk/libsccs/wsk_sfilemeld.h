// Comparison and merge of two s-files of one source file: the source ("from", brought in from
// another workspace) and the destination ("to", here). Deltas are matched on content, not on
// SIDs. The outcome is a contents result; in update mode the two files become one s-file at
// the output path with every delta once, unique SIDs that keep the source's main line,
// serials by time and the two bodies woven into one.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wsk_delta.h"
#include "wsk_err.h"
#include "wsk_sdata.h"
#include "wsk_sfile.h"

// Matched nodes of the last comparison (deltas, name-history nodes).
extern int wsk_delta_match_count;
extern int wsk_name_match_count;

class Wsk_sfilemeld {
public:
    // Options and name results.
    enum : unsigned {
        sign = 0x01,           // deltas brought in get a signature comment line
        compare_only = 0x02,   // nothing is written, no lock is taken
        check_conflicts = 0x04,
        read_pfile = 0x08,     // read the destination's p-file (default)
        track_renames = 0x10,
        names_differ = 0x20,   // the merged file must carry the merged name history
        to_name_gained = 0x40,
        from_name_gained = 0x80,
    };
    // Further flags.
    enum : unsigned {
        roots_changed = 0x1,
        force = 0x2,       // conflict whatever the test says; the destination counts as changed
        drop_flags = 0x4,  // leave out the destination's b and d flags
    };
    enum Contents { no_change = 0, from_changed = 1, to_changed = 2, both_changed = 3, no_common = 4 };

    Wsk_sfilemeld() = default;
    Wsk_sfilemeld(const Wsk_sfilemeld &) = delete;
    Wsk_sfilemeld &operator=(const Wsk_sfilemeld &) = delete;
    ~Wsk_sfilemeld();

    // Compares and, unless compare only, updates; the results are left in the fields.
    Wsk_errp sfilemeld();

    const char *from_path = nullptr;
    const char *from_name = nullptr;
    const char *to_path = nullptr;
    const char *to_name = nullptr;
    const char *ancestor_file = nullptr;
    const char *merge_file = nullptr;
    const char *clear_file = nullptr;
    const char *output_path = nullptr;
    const char *parent_ws = nullptr;
    unsigned flags = read_pfile;
    unsigned flags2 = 0;
    std::string common_name;  // empty: none found
    int contents = 0;
    int conflict_state = 0;  // 1 the source, 2 the destination, 3 both were in conflict
    int rename_state = 0;    // 1 the source renamed, 2 the destination, 3 both differently
    std::unique_ptr<Wsk_conflict> conflict;

private:
    Wsk_errp run(Wsk_sfile &from, Wsk_sfile &to, bool read_p);
    Wsk_errp determine_rename_state(Wsk_sfile &from, Wsk_sfile &to);
    void potential_rename_conflict(Wsk_sfile &from, Wsk_sfile &to);
    Wsk_errp replace_name_history(Wsk_sfile &from);
    // Without a conflict of this merge, the conflict record FROM carries stays in the
    // combined data delta.
    Wsk_errp carry_conflict(Wsk_sfile &from);
    void have_roots_changed(Wsk_sfile &from);
    bool leaves_conflict(Wsk_sfile &from, Wsk_sfile &to);
    bool has_rmdel_peer(const Wsk_delta *d) const;
    Wsk_errp merge_and_write(Wsk_sfile &from, Wsk_sfile &to, bool conflict_mode);
    Wsk_errp fileresolve(Wsk_sfile &from, Wsk_sfile &to);
    Wsk_errp get_conflict_files();

    std::string output_;
    bool output_is_special_ = false;  // a device or FIFO: the merged file is written into it
    // Child lists of both files as read (the merge relinks nodes).
    std::unordered_map<const Wsk_tree_node *, std::vector<Wsk_delta *>> kids_;
};

// The SCCS get command (argument vector, no shell) that writes the text of SID of SFILE to
// GFILE, made read-only: error of a failed run.
Wsk_errp wsk_get_text(const char *sid, const char *gfile, const char *sfile);

// --- The merged s-file (used by Wsk_sfilemeld) ---
// Assigns the new SIDs of LIST (newest first) and the recomputed SIDs of TO's p-file
// entries, and TO's default SID.
Wsk_errp mksids(const std::vector<Wsk_delta *> &list, Wsk_sfile &to,
                const std::function<bool(const Wsk_delta *)> &has_rmdel_peer);
Wsk_errp mapfromfile(Wsk_sfile &from, const std::vector<Wsk_delta *> &list);
Wsk_errp maptofile(Wsk_sfile &from, Wsk_sfile &to, const std::vector<Wsk_delta *> &list);
Wsk_errp prepare_delta_entries(Wsk_sfile &from, Wsk_sfile &to, const std::vector<Wsk_delta *> &list,
                               bool sign);
// Writes the merged file to TO's temporary file beside OUTPUT.
Wsk_errp mksfile(Wsk_sfile &from, Wsk_sfile &to, const char *output,
                 const std::vector<Wsk_delta *> &list, bool conflict_mode, bool drop_flags);
