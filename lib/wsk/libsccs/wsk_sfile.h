// The in-memory model of one SCCS history file (s-file).
//
// `buildtree` reads the delta table into a Wsk_delta_tree (one node per serial), records
// where the table ends (the line after ^Au) so that the file can be rewritten or merged from
// there, finds the default SID and the newest delta of the default line (the tree's leaf),
// optionally reads the p-file and finds the data delta. The stream stays open, positioned
// after the flag lines. `write` rewrites the file from the tree through a temporary file
// S.name.XXXXXX with a fresh checksum; `lock_file` takes the SCCS z-file lock.
//
// Body lines are read in pieces of at most 1023 bytes (`getline`); `line_start` tells
// whether the current piece begins a line, so only real line starts count as control lines.
#pragma once
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "wsk_delta.h"
#include "wsk_err.h"

// One line of the p-file: "OLD-SID NEW-SID USER DATE TIME [more]".
struct Wsk_pfile {
    std::string old_sid;  // at most 19 characters
    std::string new_sid;  // at most 19 characters; recomputed by a merge
    std::string user;     // at most 31 characters
    std::string date;     // at most 31 characters
    std::string time;     // at most 31 characters
    std::string rest;     // anything after the five words (include/exclude/MR options), kept
    Wsk_delta *delta = nullptr;  // the delta whose SID is old_sid
};

// One entry of a serial map used by the merge: the delta written for a serial of the body,
// its new serial (-1 while unknown) and the open-block letter ('I', 'D' or 0).
struct Wsk_serial {
    Wsk_delta *delta = nullptr;
    int new_serial = -1;
    char open = 0;
};

class Wsk_sfile {
public:
    explicit Wsk_sfile(const char *path);
    Wsk_sfile(const Wsk_sfile &) = delete;
    Wsk_sfile &operator=(const Wsk_sfile &) = delete;
    ~Wsk_sfile();

    // Reads the delta table. MARK_OTHER marks every delta as from the other file; READ_P
    // reads the p-file first.
    Wsk_errp buildtree(bool mark_other, bool read_p);
    // The reading takes BYTES, read earlier from the file as it was when it had the status
    // READ, when the file still is that one (same inode, size, modification and change
    // times); true when they are taken.
    bool take_bytes_if_unchanged(const std::string &bytes, const struct stat &read);
    // Next piece (at most 1023 bytes) of the stream into `line`; false at end of file.
    bool getline();
    // Reads p.name when it exists (a missing p-file is no error; an unreadable one is 1001, a
    // malformed one 2090).
    Wsk_errp read_pfile();
    void find_delta_in_pfile(Wsk_delta *delta);
    // Reads the flag lines up to ^At for the default SID ("1" without a d flag).
    Wsk_errp read_default_sid();
    Wsk_errp find_leaf_delta(const char *sid, Wsk_delta **out);
    void order_deltab(int lo, int hi);
    // For a control line of the body: the serial of its delta in the (renumbered) tree.
    int get_serial();
    // The serial of body control line TEXT ("^AI 12", read from offset 3) in the renumbered
    // tree: 0 for a short line, -1 for a number no delta table holds.
    int renumbered_serial(const char *text) const;
    Wsk_delta *find_sdata() const;
    bool fake_was_added() const;
    // Runs "sccs admin -h" on the file; error 2043 when it fails.
    Wsk_errp test_corrupted() const;
    // The p-file name (p.name beside s.name) into OUT; false when the last path component
    // does not start with "s".
    bool build_pfilename(std::string &out) const;

    // --- Comparison (after merge_trees, over the matched root pairs) ---
    // A source root without a "Keystow Uniquification:" line takes its peer's comments when
    // the peer has one.
    void preserve_uniquifications();
    // Some source root has such a line and its peer none / the other way round.
    bool from_uniquification_only() const;
    bool to_uniquification_only() const;
    // Builds name_tree from the name history of the data delta (none is created).
    Wsk_errp build_name_tree(const char *current_name, bool mark_other);

    // --- Rewriting (checksum, temporary file, p-file) ---
    // Rewrites the s-file from its delta tree; written() then holds the new file's bytes.
    Wsk_errp write();
    const std::string &written() const { return written_; }
    // All deltas of the tree, newest first (wsk_delta_cmp).
    Wsk_errp mklist(std::vector<Wsk_delta *> *out) const;
    // Creates the temporary file S.name.XXXXXX beside PATH (the s-file when null); FD (when
    // given) receives it open for writing, else it is closed.
    Wsk_errp make_tmp_sfile(const char *path, int *fd = nullptr);
    // Checksums the temporary file and renames it over PATH (the s-file when null); then
    // puts a rewritten p-file in place. The old files stay when a rename fails.
    Wsk_errp rename_tmp_sfile(const char *path);
    // The same for a temporary file already checksummed and read-only.
    Wsk_errp put_tmp_sfile_in_place(const char *path);
    // Checksums the temporary file and writes it into the device or FIFO TARGET (no
    // truncation), then removes it.
    Wsk_errp copy_tmp_sfile_into(const char *target);
    // Writes the p-file entries to p.name.smoosh.tmp.
    Wsk_errp rewrite_pfile();

    // --- Locking ---
    // Counted z-file lock (z.name beside s.name); no lock and success when the name does
    // not start with "s".
    Wsk_errp lock_file();
    void unlock_file();
    // Forms the z-file name of PATH (the s-file when null); true and remembered when formed.
    bool build_zfilename(const char *path);

    std::string path;
    std::unique_ptr<Wsk_delta_tree> delta_tree;
    std::unique_ptr<Wsk_tree> name_tree;  // the name history (built elsewhere)
    FILE *stream = nullptr;
    long table_end_offset = 0;  // offset just after the ^Au line
    int table_end_line = 0;     // line number of the ^Au line
    int line_count = 0;         // lines read so far
    char line[1024] = {};
    bool line_start = true;     // the current piece begins a line
    std::vector<Wsk_serial> map;  // serial map of a merge
    unsigned map_size = 0;
    int new_deltas = 0;
    int current_serial = 0;
    bool data_delta_inserted = false;  // serials above 1 move up by one in the body
    bool local_changes = false;
    std::vector<Wsk_pfile> pfile_entries;
    std::string pfile_path;
    std::string new_pfile_path;  // the rewritten p-file
    std::string default_sid = "1";
    int lock_count = 0;
    std::string zfile_path;
    std::string tmp_path;
    Wsk_delta *data_delta = nullptr;

private:
    std::string written_;
    std::string bytes_in_;  // what buildtree reads when have_bytes_in_
    bool have_bytes_in_ = false;
    Wsk_errp read_logical_line(std::string &out, bool &eof);
    Wsk_errp parse_delta_line(const std::string &text, int &prev_serial, bool mark_other,
                              Wsk_delta **out);
    Wsk_errp save_numbers(const std::string &text, std::vector<Wsk_tree_node *> &out);
    bool piece_done_ = true;  // the previous piece ended its line
};

// Checksums the s-file PATH in place: the first line becomes ^Ah and the sum of all later
// bytes taken as signed, modulo 65536; mode 0444.
Wsk_errp chksum(const char *path);
// Error 2043 naming PATH when its stored checksum (the "^Ahnnnnn" line) is not the sum of the
// bytes after that line (taken signed or unsigned); nothing for a file that is not a regular
// file or cannot be read.
Wsk_errp wsk_sfile_check_sum(const char *path);
// True when both parse to the same line: all trunk SIDs are one line; otherwise release,
// level and branch must agree (a trunk SID counting as R.0.0).
bool samebranch(const char *a, const char *b);
// Cuts SID to its line: R.L gives R, R.L.B.S gives R.L.B; ends it at a newline.
void mkbranchsid(char *sid);
std::string mkbranchsid(const std::string &sid);
// Reads "YY/MM/DD hh:mm:ss" into TM (years below 70 are 20YY).
void parse_date_to_tm(const char *text, std::tm *tm);
// Every number of SID has at most 9 digits (a successor SID is still an int).
bool wsk_sid_numbers_fit(const std::string &sid);
// The serial and predecessor of the delta line LINE ("^Ad T SID DATE TIME USER SERIAL PRED"):
// its seventh and eighth words, read as sscanf's "%d" reads them (a blank is isspace).
bool wsk_delta_line_serials(const char *line, int *serial, int *pred);
// TEXT has the shape of SHAPE, where a '9' stands for any digit.
bool wsk_has_shape(std::string_view text, std::string_view shape);
// TEXT is "YY/MM/DD HH:MM:SS", two digits each.
bool wsk_is_date_time(const std::string &text);
bool exists(const char *path);
void rm_if_exists(const char *path);
// Reads only the root deltas (serial 1 and its live children) of DIR/NAME (NAME when DIR is
// null) into a new model whose stream is closed.
Wsk_errp build_tree_of_roots(const char *name, const char *dir, std::unique_ptr<Wsk_sfile> *out);
// The same of NAME in the directory DIR opened as DIR_FD (the model's path is DIR/NAME).
Wsk_errp build_tree_of_roots_at(int dir_fd, const char *name, const char *dir, std::unique_ptr<Wsk_sfile> *out);
// The user and comment lines of the delta in the data delta's place (serial 2 on the root).
struct Wsk_data_delta_text {
    std::string user;
    std::vector<std::string> comments;
};
// build_tree_of_roots of the s-file PATH whose bytes are BYTES; DATA (when given) receives
// the text of the delta in the data delta's place (empty without one).
Wsk_errp wsk_roots_from_bytes(const char *path, const std::string &bytes, std::unique_ptr<Wsk_sfile> *out,
                              Wsk_data_delta_text *data);
// build_tree_of_roots of the s-file PATH, DATA as above.
Wsk_errp wsk_roots_and_data(const char *path, std::unique_ptr<Wsk_sfile> *out, Wsk_data_delta_text *data);
// Before an SCCS command that takes the z-file of the s-file SFILE (get -e, unget, delta,
// admin): what killed commands left goes (wsk_break_dead_locks), and a held lock is waited
// for as lock_file waits; its error 2068 when the lock stays held or cannot be judged, so
// that the command, which would wait for it for ever, is not started.
Wsk_errp wsk_await_sccs_lock(const std::string &sfile);
// The same, the lock then held by SFILE (lock_file), for a change made without an SCCS command.
Wsk_errp wsk_take_sccs_lock(Wsk_sfile &sfile);
