// The SCCS z-file lock shared with the SCCS commands: the lock z.name exists while someone
// changes s.name. It is made by hard-linking a fully written temporary file, so it appears
// atomically. Our z-files hold "PID HOST\n" in decimal text; an SCCS command's hold its bare
// pid, taken as of this host (the suite runs its SCCS commands here). A z-file of any other
// form is never removed, only waited for. The z-files broken are those of these forms, of
// this host, whose process is gone (a zombie is gone too), an empty one that no process of
// this host has open for writing (an SCCS command links its z-file before it writes its pid
// into it, and holds it open until then), and an empty one whose writer cannot be looked for
// (on a network file system, or among processes of another user) or an unreadable one once
// it is Wsk_lock_params::age_ms old; each only when it did not change since it was judged.
#pragma once
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// Waiting policy of lockit/lock_file; process-wide, tests shrink it.
struct Wsk_lock_params {
    int attempts = 10;        // lock attempts of Wsk_sfile::lock_file
    long retry_ms = 10000;    // pause between attempts
    long age_ms = 60000;      // a held lock younger than this is waited on until it is this old
};
Wsk_lock_params &wsk_lock_params();

// Takes LOCKFILE for PID in up to ATTEMPTS attempts: 0, or -1 when it stayed held.
int lockit(const char *lockfile, int attempts, pid_t pid);
// Removes LOCKFILE when it is PID's lock of this host: the removal's result, else -1.
int unlockit(const char *lockfile, pid_t pid);
// One attempt at LOCKFILE for PID, without waiting: 0, or -1 when it is held (or cannot be made).
int lock_once(const char *lockfile, pid_t pid);
// Before SCCS commands run on the s-file SFILE: its z-file is removed when its process is
// gone (the SCCS commands wait for ever on it), and then, without a z-file, what only a lock
// holder writes: a p-file's ".smoosh.tmp" rewrite and CSSC's q-file, and the x-file, a
// killed command's half-written copy when SFILE exists, else the whole new s-file of a
// command killed between removing SFILE and renaming the x-file to it (wsk_put_back_xfile).
// After a dead lock the checkouts whose delta SFILE already holds are ended
// (wsk_end_stale_checkouts).
void wsk_break_dead_locks(const std::string &sfile);
// The same for many s-files of one directory, which is read once: an s-file s.NAME is looked
// at only when the directory held a z.NAME, x.NAME, q.NAME or p.NAME.smoosh.tmp when it was read, and
// only when it exists or its x-file was there.
class Wsk_dead_lock_scan {
public:
    // Reads the names of DIR (none when it cannot be read); EACH, when given, sees every name.
    explicit Wsk_dead_lock_scan(const std::string &dir,
                                const std::function<void(const std::string &)> &each = {});
    // wsk_break_dead_locks(SFILE) for an s-file of DIR when DIR held something for it.
    void break_dead_locks(const std::string &sfile) const;
    // The same for every s-file of DIR that DIR held something for.
    void break_all_dead_locks() const;
    // Removes what lock takers killed in DIR left beside their locks: a lock's temporary whose
    // process is gone, and the new copy of an s-file whose z-file no one holds (taken for the
    // removal, so that no one starts writing one meanwhile).
    void drop_dead_temporaries() const;

private:
    std::string dir_;
    std::set<std::string> names_;   // the NAMEs with a z-file, x-file or p-file rewrite
    std::set<std::string> xfiles_;  // the NAMEs with an x-file
    std::vector<std::string> temporaries_;  // lock temporaries and new s-file copies
};
// 1 when LOCKFILE is PID's lock of this host, else 0.
int mylock(const char *lockfile, pid_t pid);
// One attempt: TEMPNAME is written with the lock text and linked to LOCKFILE; 0 on success.
int onelock(pid_t pid, const char *tempname, const char *lockfile);
// Builds the SCCS message for errno about FILE (FUNC names the caller) and hands it to fatal.
int xmsg(const char *file, const char *func);
// Counts a failure (sccs_fatal_count) and keeps TEXT (sccs_fatal_text), both per thread;
// returns -1.
int fatal(const char *text);
int sccs_fatal_count();
const char *sccs_fatal_text();
// The system error of the last failure xmsg built on this thread (0 after a bare fatal).
int sccs_fatal_errno();
// The parts joined.
std::string cat(std::initializer_list<const char *> parts);
// The directory part of PATH: "." without a slash, "/" for a path whose only slash leads.
std::string dname(const std::string &path);
// The text a z-file of this process holds: "PID HOST\n".
std::string wsk_lock_text(pid_t pid);
