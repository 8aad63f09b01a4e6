// The data delta: a removed delta "1.2" by user "Keystow" under the root that SCCS ignores and
// that carries attribute lines ("NAME : VALUE") as its comments: the name history of the file
// and the record of an unresolved merge conflict.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "wsk_delta.h"
#include "wsk_err.h"
#include "wsk_sfile.h"
#include "wsk_tree.h"

extern const char wsk_sdata_comment[];   // first comment line of the data delta
extern const char wsk_attr_name_history[];  // "Name history"
extern const char wsk_attr_conflict[];      // "Conflict from ws"

class Wsk_sdata {
public:
    // Owns a model of the s-file PATH.
    explicit Wsk_sdata(const char *path);
    // Uses SFILE without owning it.
    explicit Wsk_sdata(Wsk_sfile *sfile);
    virtual ~Wsk_sdata();
    Wsk_sdata(const Wsk_sdata &) = delete;
    Wsk_sdata &operator=(const Wsk_sdata &) = delete;

    // Takes the s-file's data delta (reading the file first when needed); none is no error.
    Wsk_errp find_sdata();
    // find_sdata, then inserts a data delta when there is none and `create` is on.
    Wsk_errp check_for_sdata();
    // Copies of the attribute lines (the comment lines after the first).
    Wsk_errp get_entire_list(std::vector<std::string> &out);
    // Replaces the attribute lines, each cut to at most 1024 bytes.
    Wsk_errp replace_entire_list(const std::vector<std::string> &list);
    // The values of ATTR, newline included; never creates a data delta.
    Wsk_errp get_values(const char *attr, std::vector<std::string> &out);
    // Replaces every line of ATTR by one line per value, at the end of the list; creates the
    // data delta when needed. Only the delta in memory changes.
    Wsk_errp replace_values(const char *attr, const std::vector<std::string> &values);

    Wsk_sfile *sfile() const { return sfile_; }
    Wsk_delta *sdata = nullptr;
    bool create = false;

private:
    Wsk_errp insert_sdata();
    std::unique_ptr<Wsk_sfile> owned_;
    Wsk_sfile *sfile_;
};

// One name of the name history.
class Wsk_name_node : public Wsk_tree_node {
public:
    bool different(const Wsk_tree_node &other) const override
    {
        return name != static_cast<const Wsk_name_node &>(other).name;
    }
    void make_fake() override;
    bool is_fake() const { return name == "/fake"; }

    std::string name;
};

class Wsk_name_tree : public Wsk_tree {
public:
    Wsk_name_tree() = default;
    explicit Wsk_name_tree(int n) { alloc_array(n); }

    // N + 2 empty slots (any earlier ones freed).
    void alloc_array(int n);
    void delete_array();
    Wsk_tree_node *ith_node(int i) override { return node(i); }
    // Slot 0 becomes the fake node "/fake" above the old root (no renumbering).
    Wsk_tree_node *add_fake() override;
    Wsk_name_node *node(int i) const
    {
        return i >= 0 && i < int(slots_.size()) ? slots_[std::size_t(i)].get() : nullptr;
    }
    Wsk_name_node *leaf_node() const { return static_cast<Wsk_name_node *>(leaf); }

    // Builds the tree from the history LINES ("serial pred name", highest serial first) of
    // the s-file PATH; a current name that differs from the newest adds a node.
    Wsk_errp build_name_tree(const char *path, const std::vector<std::string> &lines,
                             const char *current_name, bool mark_other);

    bool changed = false;  // a node was added that is not in the s-file yet

private:
    std::vector<std::unique_ptr<Wsk_name_node>> slots_;
};

class Wsk_name_history : public Wsk_sdata {
public:
    using Wsk_sdata::Wsk_sdata;

    Wsk_errp get_name_history(std::vector<std::string> &out) { return get_values(wsk_attr_name_history, out); }
    Wsk_errp replace_name_history(const std::vector<std::string> &list)
    {
        return replace_values(wsk_attr_name_history, list);
    }
    // Renumbers TREE in walk order from 1 and stores one "serial pred name" line per node,
    // the highest serial first.
    Wsk_errp replace_from_tree(Wsk_tree &tree);
    Wsk_errp write();
    Wsk_errp write_from_tree(Wsk_tree &tree);
};

// Builds the name tree of SFILE from its name history (no data delta is created) and
// stores it in the model.
Wsk_errp wsk_build_name_tree(Wsk_sfile &sfile, const char *current_name, bool mark_other);

// The values of ATTR among the attribute lines of DATA when it is the data delta's text.
std::vector<std::string> wsk_data_values(const Wsk_data_delta_text &data, const char *attr);
// DATA is the text of a data delta whose conflict record is complete (Wsk_conflict::in_conflict).
bool wsk_data_records_conflict(const Wsk_data_delta_text &data);

// True when SID is one to four numbers joined by dots.
bool wsk_is_sid_text(const std::string &sid);

// The conflict record: "Conflict from ws : FORCE WS CHILD PARENT [ANCESTOR]". WS is written in
// double quotes (with \\ and \" escaped) when it holds a blank or begins with a quote. A record
// written before that, whose WS holds blanks, reads WS as everything between FORCE and the SIDs
// at the end when that is a directory.
class Wsk_conflict : public Wsk_sdata {
public:
    using Wsk_sdata::Wsk_sdata;

    void set(const char *force, const char *child, const char *parent, const char *ancestor,
             const char *workspace);
    // Reads the record (none: every field empty). The older form has no force word.
    Wsk_errp get();
    Wsk_errp write();
    // Removes the record and rewrites the s-file under its z-file lock.
    Wsk_errp clear();
    bool in_conflict();

    std::string child, parent, ancestor, workspace;
    std::string force = "noforce";
};
