// The transaction engine: the fixed order of phases that every code-management transaction
// runs, from its options to its summary. A program builds one object from argc and argv,
// calls command() once and exits with exit_status().
//
//   parse_args, determine_workspaces   options, the two workspaces, access checks
//   print_wss, update_arg_list          banner, operands join the file names
//   signal notes, obtain_locks          read lock in the source, write lock in the
//                                       destination (none in a preview)
//   propagate                           read-only check, environment for file-list
//                                       programs, change to the destination root, name
//                                       tables, file collection (wsk_fileselect.cpp),
//                                       decisions, rename matching, blocking, backup area,
//                                       actions (wsk_file_actions.cpp) under the
//                                       destination's history entry, summary
//   update_args_file, name tables       the child's args file; both tables, the backup's
//   release_locks
// The command then appends its command records and mails the subscribers (wsk_trans_mail.cpp).
//
// Signals: hangup, interrupt, quit, broken pipe and terminate are only noted; the engine looks
// at the note at each file, in its read loops and after interrupted waits, and then ends with
// exit status 1 without a word on the screen. Fault signals remove the file being written
// (wsk_set_incomplete_file) and abort.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "wsk_backup.h"
#include "wsk_blocks.h"
#include "wsk_dupinfo.h"
#include "wsk_err.h"
#include "wsk_gets.h"
#include "wsk_trans_file.h"
#include "wsk_hash.h"
#include "wsk_head_pages.h"
#include "wsk_renames.h"
#include "wsk_timing.h"
#include "wsk_trans_state.h"
#include "wsk_workspace.h"

class Wsk_cmdlock;
class Wsk_cmdlog;
class Wsk_md_backupnew;
class Wsk_md_backupdirs;
class Wsk_md_history;
class Wsk_md_nametable;
class Wsk_notifylist;
class Wsk_signal_note;

// The file a copy is writing, removed by the fault handlers; null when none.
void wsk_set_incomplete_file(const char *path);

class Wsk_transaction {
public:
    Wsk_transaction(int argc, char **argv);
    virtual ~Wsk_transaction();
    Wsk_transaction(const Wsk_transaction &) = delete;
    Wsk_transaction &operator=(const Wsk_transaction &) = delete;

    virtual void command();
    int exit_status() const { return exit_status_; }

    // A state's English text ("Unknown state" outside 1 to 29), written into the history,
    // and its catalogue text, fetched once per state and kept, shown on the screen.
    static const char *english_str(int state);
    static const char *localized_str(int state);

    // --- what the files and the rename matcher use ---
    bool preview() const { return preview_; }
    bool force_conflicts() const { return force_conflicts_; }
    bool rename_detection() const { return rename_detection_; }
    void set_rename_detection(bool on) { rename_detection_ = on; }
    bool verifies_names(int side) const { return verify_names_[side]; }
    Wsk_workspace *source() const { return source_; }
    Wsk_workspace *destination() const { return destination_; }
    Wsk_workspace *parent() const { return parent_.get(); }
    Wsk_workspace *child() const { return child_.get(); }
    Wsk_blocks &blocks() { return blocks_; }
    Wsk_renames *renames() const { return renames_.get(); }
    int source_root_fd() const { return src_root_fd_; }
    int destination_root_fd() const { return dst_root_fd_; }
    Wsk_head_pages &head_pages() { return head_pages_[taking_]; }
    bool creating_child() const { return child_created_; }
    const std::set<std::string> &conflicts(bool source) const { return source ? src_conflicts_ : dst_conflicts_; }
    Wsk_timing *merge_timer() { return timer_sfilemeld_test_.get(); }
    Wsk_timing *update_timer() { return timer_sfilemeld_update_.get(); }
    bool backs_up_files() const { return backup_files_; }
    // The name table of the backup area (null outside a transaction that keeps backups).
    Wsk_md_nametable *backup_nametable() const { return backup_nt_.get(); }
    // Enters NAME (relative to the destination root) into backup/new, forced to disk before
    // the caller goes on.
    Wsk_errp record_created(const char *name);
    // Enters the directories DIRS that an action made into backup/new_dirs (forced to disk).
    Wsk_errp record_created_dirs(const std::vector<std::string> &dirs);
    // Queues the get of F's destination clear file; its failure lands in F's contents error.
    void get_clear_file(Wsk_file *f);

    void count(int state) { ++counts_[state]; }
    int counted(int state) const { return counts_[state]; }
    void count_analysed_unchanged() { ++analysed_unchanged_; }

    // Standard output unless silent; the open history entry (if any) gets the same text.
    void printf(const char *fmt, ...) WSK_PRINTF(2, 3);
    // "<state>: <name>" (vstatus: on the screen only with -v).
    void status_printf(int state, const char *name);
    void vstatus_printf(int state, const char *name);
    // A warning on standard output (and into the history entry).
    void issue_warning(int code, int syserr, const char *fmt, ...) WSK_PRINTF(4, 5);

    // Marks VIEW unresolved when its s-file records a conflict.
    // False when the head of VIEW's s-file could not be read. With KEEP (a create, which
    // copies the whole s-file), the whole file is read and kept there for the copy while the
    // bytes kept stay within a budget.
    bool set_conflict(Wsk_ws_file *view, std::unique_ptr<Wsk_smart_copy> *keep = nullptr);
    bool are_problems(Wsk_file *f) { return report_problems(f, false); }
    bool print_problems(Wsk_file *f) { return report_problems(f, true); }
    virtual void checked_out_status(Wsk_ws_file *to, Wsk_ws_file *from) = 0;

    // The command's state for a file that exists, changed or was renamed in the destination
    // only, is unresolved or checked out in the source, checked out in the destination.
    virtual int get_new_in_to_msg() const { return st_none; }
    virtual int get_chgd_in_to_only_msg() const { return st_none; }
    virtual int get_unresolved_in_from_msg() const { return st_none; }
    virtual int get_lentout_in_from_msg() const { return st_none; }
    virtual int get_lentout_in_to_msg() const { return st_none; }
    virtual int get_name_chgd_in_to_only_msg() const { return st_none; }

    // The decision and the action of one file (an undo asks the file for its undo forms).
    virtual Wsk_errp decide(Wsk_file *f);
    virtual int execute_action(Wsk_file *f);
    // Undo: a read-only clear file alone under a rename's target is that file's own.
    virtual bool takes_left_clear_files() const { return false; }
    // Undo: NAME is listed as created by the transaction being undone.
    virtual bool was_created(const char *) const { return false; }
    // Classifies a new file (also for the files the rename matcher hands back).
    Wsk_errp add_wsk_file(std::unique_ptr<Wsk_file> f, const char *name, int *found);
    // Through the two most recent directory listings. A checkout found whose delta the
    // s-file holds is ended first; a missing s-file beside an x-file gets its lock's holder
    // waited for, and one that stays held counts as there, its file left out with the lock's
    // error (take_lock_failure).
    bool sccsfile_exists(const Wsk_ws_file &view, char letter, const char *path);
    // A noted signal (the engine then winds up without a word).
    static bool interrupted();
    // The exit handler: the running transaction's locks are released (warning 2623 for one
    // that stays).
    static void release_locks_at_exit();

protected:
    // --- what each command supplies ---
    // The command's name when the program's is unknown, its usage text and the numbers of
    // its summary texts.
    struct Command_texts {
        const char *name;
        const char *(*usage)();
        int usage_line;  // "Usage: %s %s\n" of the command's own catalogue entry
        int nothing_to_do, would_contents, contents, would_names, names, nothing_done;
    };
    virtual const Command_texts &texts() const = 0;
    virtual Wsk_errp parse_args() = 0;
    virtual Wsk_errp determine_workspaces() = 0;
    virtual bool should_block() = 0;
    // Prints the usage (the command's base name and texts().usage) and exits 1.
    virtual void usage();
    virtual bool report_problems(Wsk_file *f, bool print) = 0;
    virtual const char *get_nofiles_to_do_msg() const;
    virtual const char *get_changes_contents_msg() const;
    virtual const char *get_changes_name_msg() const;
    virtual const char *get_no_files_done_msg() const;
    // The program's base name, else texts().name.
    const char *base_cmd() const;
    static const char *name_of(const Wsk_workspace *ws);

    // Runs the transaction and prints its error (none after a signal); true when it failed:
    // an error, a signal or a file's error.
    bool run_failed();
    // After the transaction: the command records into DEST's history and, when it exists,
    // OTHER's (a failure there makes the exit status 1); then the notification mail.
    void finish_command(Wsk_workspace *dest, Wsk_workspace *other);

    // --- options and workspaces shared by ferryin and ferryout ---
    // Takes the option C (-n -w -p -f -c -m -q -v -g -B) with its argument; false for
    // another. A -w value goes to *CHILD_NAME, an error of -p or -m to *ERR.
    bool take_option(int c, const char *arg, const char **child_name, Wsk_errp *err);
    // The options of OPTSTRING up to the first operand (argv keeps its order): OWN sets
    // *OWN_SET, the others go to take_option; an unknown one prints the usage.
    Wsk_errp take_options(const char *optstring, int own, bool *own_set, const char **child_name);
    // The access checks (warnings in a preview): FROM_ROLE in the source, TO_ROLE (unless
    // null) in the destination, and with REPARENTING the reparenting roles in the parent and
    // the child.
    Wsk_errp check_transaction_access(const char *from_role, const char *to_role, bool reparenting);
    // -p: the named workspace becomes the parent (whether it exists is the command's to check).
    virtual Wsk_errp parse_dashp_arg(const char *name);
    // -m: the file's lines join the comment (error 1001).
    Wsk_errp get_comment_from_file(const char *path);
    // The existing child's recorded parent (WSK_ONLY: an older-environment parent is error
    // 2038) becomes the parent (errors 2004, 2005, 2003). With -p it is only compared
    // (warning 2020 when it differs) and *REPARENTING tells whether -p names another.
    // The texts of those errors and of the warning, from the command's own catalogue entries.
    struct Parent_texts {
        int no_parent, not_ws, not_mounted, dashp_differs;
    };
    Wsk_errp take_parent(bool wsk_only, const Parent_texts &texts, bool *reparenting);

    // --- the phases ---
    Wsk_errp transaction();
    virtual Wsk_errp obtain_locks();
    virtual void release_locks();
    virtual Wsk_errp propagate();
    virtual Wsk_errp determine_files();
    virtual Wsk_errp execute_actions();
    // The destination's history entry of this transaction, opened with its comment, and
    // finished.
    Wsk_errp start_history_entry();
    void finish_history_entry();
    Wsk_errp init_backup();
    // Removes the destination's old backup directory without following symbolic links; one
    // that cannot be removed is renamed to backup.1 ... backup.10 (warning 2601), else error
    // 2080.
    Wsk_errp remove_backup();
    // At the end of a transaction that marked itself running: backup/left records how it
    // left its files, and the mark goes.
    virtual void end_backup_record();
    // Enters the s-file, p-file and clear file of every file with an action into backup/left.
    Wsk_errp record_left();
    // The running mark and the area's owner tell an undo whether the area is the killed
    // transaction's or an older one's, so they reach the disk before the area is made anew;
    // in a child made by this transaction in an empty place no older area can be, and
    // neither is forced. (backup/left always is: it keeps later work from an undo.)
    Wsk_durable area_marks_durability() const;
    Wsk_errp update_args_file(Wsk_workspace *child);
    // The command record with the workspaces' names, appended to WS's history; with
    // TRANSACTION_RECORD a COMMAND record is appended first. False when that failed.
    bool write_command_records(Wsk_workspace *ws, bool transaction_record);
    // Mails the subscribers from a child process that is not waited for; none is started when
    // no event of the command has a subscriber.
    void notification();
    struct Notified_event {
        Wsk_workspace *ws;
        const char *event;
    };
    // The events the command mails about, each with the workspace whose subscribers get it.
    virtual std::vector<Notified_event> notified_events() const = 0;
    virtual void setup_notification(const char *user) { notify_subscribers(user); }
    // One mail to ADDRESS listing the files under PREFIX (all when null), after HEADER.
    void send_notification(const char *prefix, const char *address, const std::string &header);
    // send_notification for each entry of LIST: once, or once per prefix of its file list.
    void notify_entries(Wsk_notifylist *list, const std::string &header);
    void mail_err(const char *user, const Wsk_err &err);
    // FROM_EVENT in the source and TO_EVENT in the destination; none without both.
    std::vector<Notified_event> transaction_events(const char *from_event, const char *to_event) const;
    // The subscribers of the transaction's events.
    void notify_subscribers(const char *user);
    // The banner: the parent's line, then the child's (none for a workspace not in the
    // transaction).
    void print_wss();
    virtual void print_parent_ws();
    virtual void print_child_ws();
    void summarize();
    void print_errs();
    // The counters of the two summary sections, in the order of their lines.
    std::vector<int> contents_summary_states() const;
    std::vector<int> names_summary_states() const;
    bool content_chgs() const;
    bool name_chgs() const;
    void print_summary_line(int state, int n);
    void sort_renames_in_af_list();

    // --- file selection (wsk_fileselect.cpp) ---
    void update_arg_list();
    void parse_dasha_arg(Wsk_workspace *ws);
    Wsk_errp determine_relname(const char *name, char *out);
    Wsk_errp add_file(const char *name, int *found);
    // The file of the transaction holding both views of a name.
    std::unique_ptr<Wsk_file> wsk_file_create(std::unique_ptr<Wsk_ws_file> from, std::unique_ptr<Wsk_ws_file> to);
    // The default file-list program of DIR in both workspaces (the destination's in the
    // background), and a -f PROGRAM in both (error 2013 when it is in neither).
    Wsk_errp run_dir_flp(const char *dir);
    Wsk_errp run_gen_flp(const char *program);
    // WS has a default file-list program and a directory DIR.
    bool should_run_dir_flp(Wsk_workspace *ws, const char *dir);
    // A destination program started in the background, its output in a temporary file
    // (removed with the record); no process when pid is 0.
    struct Flp_background {
        Flp_background() = default;
        Flp_background(const Flp_background &) = delete;
        Flp_background &operator=(const Flp_background &) = delete;
        ~Flp_background();
        pid_t pid = 0;
        char tmpfile[WSK_PATH_MAX] = "";
        std::string command;
    };
    // DIR's program in WS: in the background into BG's file, or read through a pipe.
    Wsk_errp run_dir_flp_in_ws_bg(Wsk_workspace *ws, const char *dir, Flp_background *bg);
    Wsk_errp run_dir_flp_in_ws(Wsk_workspace *ws, const char *dir);
    // PROGRAM (absolute, or relative to the roots) in WS, *EXISTS telling whether WS has it.
    Wsk_errp run_gen_flp_in_ws_bg(Wsk_workspace *ws, const char *program, bool *exists, Flp_background *bg);
    Wsk_errp run_gen_flp_in_ws(Wsk_workspace *ws, const char *program, bool *exists);
    // Waits for BG's program and takes the words of its output.
    Wsk_errp read_flp_output(const Flp_background &bg);
    bool is_relname_symlink(const char *name, const Wsk_file &f);
    bool is_dir_symlink(const std::string &path, const char *root);

    // --- state ---
    int argc_;
    char **argv_;
    int first_operand_ = 0;
    Wsk_workspace *source_ = nullptr;       // one of parent_, child_
    Wsk_workspace *destination_ = nullptr;
    std::unique_ptr<Wsk_workspace> parent_, child_;
    std::unique_ptr<Wsk_renames> renames_;
    std::vector<std::string> file_names_;
    std::vector<std::string> flp_programs_;
    std::list<std::unique_ptr<Wsk_file>> files_;
    std::list<std::unique_ptr<Wsk_file>> rename_candidates_;
    std::unordered_set<std::string> seen_names_;  // of the collection only
    std::set<std::string> src_conflicts_, dst_conflicts_;
    Wsk_blocks blocks_;
    std::vector<std::string> comment_;
    int src_root_fd_ = -1, dst_root_fd_ = -1;
    Wsk_head_pages head_pages_[2];  // the batch being taken's and the next one's
    int taking_ = 0;
    int exit_status_ = 0;
    std::unique_ptr<Wsk_cmdlog> cmdlog_;
    std::unique_ptr<Wsk_md_history> history_;

    bool child_created_ = false;
    bool child_root_empty_ = false;
    bool preview_ = false;
    std::size_t kept_copy_bytes_ = 0;  // memory of the sources read by decisions for their copies
    bool backup_files_ = true;
    // A file behind a symbolically linked directory fails (and with it the whole run) rather
    // than being left out with a warning: an undo that leaves files out is no undo.
    bool links_fail_ = false;
    bool no_file_backups_ = false;
    bool quiet_ = false;
    bool silent_ = false;
    bool get_clear_files_ = true;
    bool verbose_ = false;
    bool dashp_given_ = false;
    std::string dashp_name_;  // -p as given
    std::string running_id_;  // this transaction's mark in the destination, when it wrote one
    bool blocked_ = false;
    bool locked_ = false;  // both locks were had (the command then leaves its records)
    bool force_conflicts_ = false;
    bool rename_detection_ = true;
    bool verify_names_[2] = {true, true};

    int counts_[st_none + 1] = {};
    int examined_ = 0, actions_ = 0, contents_changes_ = 0, name_changes_ = 0;
    int analysed_unchanged_ = 0;

private:
    void install_hooks();
    void export_environment();
    Wsk_errp check_read_only();
    void close_roots();
    // The words of a file-list program's output IN, taken in order; a source's (SOURCE) in
    // batches, each read ahead while the one before it is taken.
    Wsk_errp read_flp_words(int fd, bool source);
    // add_file of each of WORDS in order, until an error; WORDS is then empty.
    Wsk_errp take_words(std::vector<std::string> &words);
    // Starts reading the heads of the s-files of NEXT (the names not yet seen) and takes
    // READY, whose heads were started before; NEXT becomes READY.
    Wsk_errp take_flp_words(std::vector<std::string> &next, std::vector<std::string> &ready);
    // NAME (absolute, or relative to either root) is there.
    bool names_a_file(const std::string &name) const;
    // Starts COMMAND through /bin/sh with KEYSTOW_WS_ROOT naming WS, standard output on
    // OUT_FD (-1: inherited).
    Wsk_errp start_flp(Wsk_workspace *ws, const std::string &command, int out_fd, pid_t *pid);
    // Echoes ECHO (its "%T" standing for the output file) and starts COMMAND in WS in the
    // background into a new temporary file.
    Wsk_errp start_flp_bg(Wsk_workspace *ws, const std::string &command, std::string echo, Flp_background *bg);
    // Runs COMMAND in WS, its output read through a pipe.
    Wsk_errp run_flp(Wsk_workspace *ws, const std::string &command);
    // After the source's program (ERR its error): the destination's in BG is ended when that
    // failed, else its output is read.
    Wsk_errp end_flp_pair(Flp_background &bg, Wsk_errp err);
    void first_echo();
    bool sccsfile_listed(const Wsk_ws_file &view, char letter, const char *path);
    Wsk_dir_hash &listing_of(const char *path);
    void forget_listings();
    // The lock error of a view of F that sccsfile_exists left out (taken), else null.
    Wsk_errp take_lock_failure(const Wsk_file &f);

    void print_to_history(const char *fmt, ...) WSK_PRINTF(2, 3);
    void note_signal_in_history();

    std::unique_ptr<Wsk_signal_note> signal_note_;
    std::unique_ptr<Wsk_cmdlock> read_lock_, write_lock_;
    std::unique_ptr<Wsk_workspace> backup_area_;
    std::unique_ptr<Wsk_md_nametable> backup_nt_;
    std::unique_ptr<Wsk_md_backupnew> backup_new_;
    std::unique_ptr<Wsk_md_backupdirs> backup_new_dirs_;
    std::unique_ptr<Wsk_get_queue> gets_;
    std::unique_ptr<Wsk_dir_hash> dir_newer_, dir_older_;
    // S-files missing beside an x-file whose lock stayed held, with the lock's error.
    std::map<std::string, Wsk_errp> locked_out_;
    std::unique_ptr<Wsk_str_int_hash> link_cache_;
    bool first_echo_ = true;
    std::unique_ptr<Wsk_timing> timer_command_, timer_determine_files_, timer_create_ws_files_,
        timer_examine_creates_, timer_determine_states_, timer_sfilemeld_test_, timer_execute_actions_,
        timer_sfilemeld_update_;
};
