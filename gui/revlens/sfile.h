// The history browser's own model of one s-file: the delta table linked into a tree, the
// header flags, the descriptive text and the pending edits of the p-file. Nothing is written.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "sccs_cmd.h"

// A SID split into its dot-separated numbers; missing ones are 0.
struct Sid_parts {
    int release = 0, level = 0, branch = 0, sequence = 0;
};
Sid_parts get_sid_info(const std::string &sid);

// Years since 1900 of a two-digit SCCS year: 00 to 68 are 2000 to 2068, 69 to 99 the 1900s.
int sccs_tm_year(int two_digit_year);

struct Delta {
    std::string stats;  // "inserted/deleted/unchanged" with its line end
    std::string sid;
    std::string date;   // "yy/mm/dd hh:mm:ss"
    std::tm time{};     // year from 1900, month 1 to 12 as written
    std::string user;
    int serial = 0, parent_serial = 0;
    std::vector<int> includes, excludes, ignores;
    std::vector<std::string> comments, mrs;  // each with its line end
    Delta *parent = nullptr, *child = nullptr, *sibling = nullptr;
    bool removed = false, checked_out = false, color = false;

    // Fills the delta from the fields of its ^Ad line (type, SID, date, time, user, serial,
    // parent serial) and the statistics of the ^As line before it.
    void get_delta_info(const std::vector<std::string> &fields, const std::string &statistics);
};

class Delta_tree {
public:
    explicit Delta_tree(int size) : table_(size + 1) {}

    // N, the highest serial number.
    int Tree_size() const { return static_cast<int>(table_.size()) - 1; }
    Delta &entry(int serial) { return table_[serial]; }
    Delta *root() { return Tree_size() > 0 ? &table_[1] : nullptr; }
    Delta *leaf() const { return leaf_; }
    const std::string &default_sid() const { return default_sid_; }

    Delta *find_sid(const std::string &sid);
    void mark_delta_checked_out(const std::string &sid);
    void establish_tree_links(Delta &d);
    void adjust_delta_times();
    void set_default_sid(const std::string &sid);
    Delta *get_nth_from_latest(int n);
    Delta *get_common_ancestor(Delta *a, Delta *b);
    std::string get_common_ancestor(const std::string &a, const std::string &b);

private:
    void add_child(Delta &parent, Delta &d);
    void findleaf();
    // Visits D and its ancestors up to entry 0; stops when VISIT returns true.
    template <class F> void walk_up(Delta *d, F visit);

    std::vector<Delta> table_;
    std::string default_sid_;
    Delta *leaf_ = nullptr;
};

// One line of the p-file: a pending edit.
struct Pfile {
    std::string parent_sid, new_sid, user, date, time;

    // The first five blank-separated words of LINE; missing ones are empty, the rest ignored.
    static Pfile read_pfile_contents(const std::string &line);
    const std::string &next_delta() const { return new_sid; }
    // The first entry of ENTRIES from FROM on whose new SID is SID, or none.
    static const Pfile *get_match(const std::vector<Pfile> &entries, std::size_t from, const std::string &sid);
};

struct Sfile_flags {
    std::string default_sid;  // flag d
    std::string enable_branch, ceiling_delta, floor_delta, no_kw_is_err, allow_concurr, lock_releases,
        M_kw, empty_skip_rel, Q_kw, T_kw, verif_prog;
    void read_flag(const std::string &line);
};

class Sfile {
public:
    static constexpr int read_history = 2;
    static constexpr int state_only = 3;

    Sfile(const std::string &clear_file, int mode);

    const std::string &filename() const { return filename_; }
    bool under_sccs() const { return under_sccs_; }
    bool pfile_present() const { return pfile_present_; }
    Delta_tree *tree() { return tree_.get(); }
    const Sfile_flags &flags() const { return flags_; }
    const std::string &desc_text() const { return desc_text_; }
    const std::vector<Pfile> &pfile() const { return pfile_; }
    // Why the s-file could not be read ("" when it was read or not asked for).
    const std::string &error() const { return error_; }

    std::string get_basename() const;
    std::string get_dirname() const;
    std::string get_sname() const;
    std::string get_pname() const;
    bool sfile_exists() const;

    Delta *find_delta_w_sid(const std::string &sid);
    const Pfile *get_pfile(const Delta &d) const;
    const Pfile *get_pfile(const std::string &new_sid) const;
    bool is_next_delta(const std::string &sid) const;
    const std::string *checked_out_sid() const;

    // The SCCS operations: each runs its command (in the file's directory unless said) and
    // returns the record. A SID or include list that is not one refuses the run.
    Sccs_cmd put_under_sccs(const std::string &comment);
    Sccs_cmd diff_two_deltas(const std::string &sid1, const std::string &sid2);
    Sccs_cmd file_history(const std::string &command);
    Sccs_cmd get_clear_file(const std::string &sid, const std::string &options);
    // The delta's text into PATH (removed first, made 0600), or into the open descriptor FD.
    Sccs_cmd get_clear_file(const std::string &sid, const std::string &options, const std::string &path);
    Sccs_cmd get_clear_file(const std::string &sid, const std::string &options, int fd,
                            const std::string &shown_target = "");
    Sccs_cmd check_out(const std::string &sid = "");
    Sccs_cmd check_out_n_include(const std::string &sid, const std::string &include_list);
    Sccs_cmd uncheckout(const std::string &sid = "");
    Sccs_cmd check_in(const std::string &sid, const std::string &comment, const std::string &options = "");
    Sccs_cmd enable_branching();
    Sccs_cmd change_comment(const std::string &sid, const std::string &comment);
    Sccs_cmd change_mrnums(const std::string &sid, const std::string &mr_list, const std::string &comment);
    Sccs_cmd remove_delta(const std::string &sid);
    Sccs_cmd set_default_delta(const std::string &sid);
    Sccs_cmd check_sfile();
    Sccs_cmd redo_checksum();
    // Makes TEXT the descriptive text (handed to admin through a temporary file); kept as
    // desc_text() when admin succeeds.
    Sccs_cmd chg_desc_text(const std::string &text);
    // Does cancelling the edit lose work? (the working file differs from the default delta,
    // the test fails, or another user holds the edit)
    bool uncheckout_loses_work() const;

private:
    std::string edited_parent(const std::string &sid) const;
    bool read_sfile();
    void read_pfile();

    std::string filename_;
    bool under_sccs_ = false;
    bool pfile_present_ = false;
    std::vector<Pfile> pfile_;
    std::unique_ptr<Delta_tree> tree_;
    Sfile_flags flags_;
    std::string desc_text_;
    std::string error_;
};

// TEXT with each single quote written as '\'' for use inside single quotes on a shell line.
std::string escape_comment(const std::string &text);
// One to four numbers joined by dots.
bool valid_sid(const std::string &sid);
// Valid SIDs joined by commas.
bool valid_sid_list(const std::string &list);
// TEXT cut to at most MAX bytes, not inside a UTF-8 character.
std::string cut_at_char(const std::string &text, std::size_t max);
