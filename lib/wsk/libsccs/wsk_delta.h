// One delta of an s-file and the delta tree of a file.
//
// A delta keeps what the delta table says about it (statistics, SID, date-time, user, serials,
// include/exclude/ignore lists, MR and comment lines). Two deltas are the same delta when
// their contents match (`different` is false), whatever their SIDs and serials.
#pragma once
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_tree.h"

class Wsk_smid;

class Wsk_delta : public Wsk_tree_node {
public:
    // True unless date-time texts, removed state, statistics and users are equal and the
    // comments do not differ.
    bool different(const Wsk_tree_node &other) const override;
    // Turns this delta into the fake root "1.1" by "Fake" (see is_fake).
    void make_fake() override;
    bool is_fake() const;

    bool comments_differ(const Wsk_delta &other) const;
    // The data delta: user "Keystow" and its known first comment line.
    bool is_sdata() const;
    // Some comment line starts with "Keystow Uniquification:".
    bool has_uniquification() const;
    // The SID to write: the new SID when one was assigned, else the SID read.
    const std::string &current_sid() const { return has_new_sid ? new_sid : sid; }
    Wsk_delta *parent_delta() const { return static_cast<Wsk_delta *>(parent); }

    // Writes the delta table entry (^As, ^Ad, ^Ai/^Ax/^Ag, ^Am, ^Ac, ^Ae) to STREAM; the first
    // failed write is returned as an error naming FILENAME.
    Wsk_errp write(FILE *stream, const char *filename) const;

    // Element operations of a delta list: not supported, each prints its message and
    // exits with status 10.
    [[noreturn]] void copy() const;
    [[noreturn]] void print() const;
    [[noreturn]] void compare() const;

    std::string stats;     // ^As text from position 3, newline included
    std::string sid;       // as read (at most 19 characters)
    std::string new_sid;   // assigned by a merge
    std::string datetime;  // "YY/MM/DD hh:mm:ss" as read
    std::tm time{};        // parsed date-time, made increasing with serial by order_deltab
    std::string user;
    std::vector<std::string> comments;  // each with its newline
    std::vector<std::string> mrs;       // each with its newline
    const char *sfile = nullptr;        // path of the s-file the delta was read from
    bool has_new_sid = false;           // new_sid is written instead of sid
    bool removed = false;               // type R
    bool open_for_edit = false;         // named by a p-file entry
    bool on_default_line = false;
};

// Sort order of deltas: newest first (by parsed time); equal times by SmID. Negative when A
// goes before B.
int wsk_delta_cmp(const Wsk_delta *a, const Wsk_delta *b);
// Compares the parsed times: B's value minus A's at the first difference of year, month,
// day, hour, minute, second (positive when A is earlier); 0 when equal.
int cmptm(const Wsk_delta *a, const Wsk_delta *b);

class Wsk_delta_tree : public Wsk_tree {
public:
    // Slots for serials 0 .. first_serial + 1, all empty; no root.
    explicit Wsk_delta_tree(int first_serial);

    Wsk_tree_node *ith_node(int i) override { return delta(i); }
    // Renumbers this file's deltas (serial + 1, release-1 SIDs one level up) and puts the
    // fake delta of slot 0 above the old root.
    Wsk_tree_node *add_fake() override;

    Wsk_delta *delta(int i) const { return i >= 0 && i < slot_count ? &slots_[i] : nullptr; }
    Wsk_delta *root_delta() const { return static_cast<Wsk_delta *>(root); }
    Wsk_delta *leaf_delta() const { return static_cast<Wsk_delta *>(leaf); }
    int largest_serial() const { return slots_[first_serial].serial; }

    // The last delta in walktree order whose SID (as read) is SID; null for null or none.
    Wsk_delta *find_delta(const char *sid) const;
    // The last delta in walktree order whose SmID equals SMID.
    Wsk_delta *find_delta(const Wsk_smid &smid) const;
    // For each real root that has a peer, FN(root, peer); true at the first true result.
    bool walk_roots(const std::function<bool(Wsk_delta *, Wsk_delta *)> &fn) const;
    Wsk_delta *get_common_ancestor(Wsk_delta *, Wsk_delta *) const { return nullptr; }
    Wsk_delta *get_common_ancestor(const char *, const char *) const { return nullptr; }

private:
    std::unique_ptr<Wsk_delta[]> slots_;
};
