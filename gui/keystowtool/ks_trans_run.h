// The display-free half of the Transactions window's runner: the transaction program as a
// child in a process group of its own with both output streams on one pipe, the output cut
// into lines, the per-file and summary lines counted, and the outcome of a run.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Output cut into lines; a line still open at 1,024 buffered bytes is passed on in pieces.
class Ks_line_buffer {
public:
    static constexpr std::size_t limit = 1024;
    using Sink = std::function<void(const std::string &line)>;

    void feed(const char *data, std::size_t len, const Sink &sink);
    // The rest of an unfinished line, if any, as a last line.
    void flush(const Sink &sink);
    void clear() { pending_.clear(); }
    // While the sink runs: the piece it has was cut at the limit (more of its line follows).
    bool line_split() const { return line_split_; }

private:
    std::string pending_;
    bool line_split_ = false;
};

// Progress of a run as its output tells it.
struct Ks_trans_counts {
    int n_changes = 0, n_creates = 0, n_updates = 0, n_conflicts = 0, n_renames = 0;
    int n_removes = 0, n_restores = 0;  // an undo's
    int processed() const { return n_creates + n_updates + n_conflicts + n_renames + n_removes + n_restores; }
};

// The programs the Transactions window runs.
enum class Ks_program { ferryin, ferryout, undo };

enum class Ks_line_kind {
    resolve_hint,  // the closing hint of a run that left conflicts: dropped
    summary,       // a contents or name summary: its count added to changes
    counted,       // a per-file line of a counted state
    plain,         // logged only (metadata files and everything else)
};
// What LINE of PROGRAM's output is; COUNTS takes what it adds. PREVIEW picks the summary
// wording. Only ferryin has the resolve hint; an undo counts its removes and restores, the
// others the states of the files they ferry.
Ks_line_kind ks_trans_line(const std::string &line, Ks_program program, bool preview, Ks_trans_counts &counts);
inline Ks_line_kind ks_ferryin_line(const std::string &line, bool preview, Ks_trans_counts &counts)
{
    return ks_trans_line(line, Ks_program::ferryin, preview, counts);
}

// What the ferryin pane passes to the program (and the ferryout pane, without -C, to its own).
struct Ks_ferryin_request {
    std::string program, child, parent, comment;
    bool preview = false, verbose = false, quiet = false, skip_gets = false, force_conflicts = false,
         skip_backups = false;
    std::vector<std::string> flps, files;
};
struct Ks_command {
    std::vector<std::string> argv;
    std::string shown;  // the same as a shell command line, for the log
};
Ks_command ks_ferryin_command(const Ks_ferryin_request &request);
// ARGV as it is, each word shown shell-escaped.
Ks_command ks_plain_command(const std::vector<std::string> &argv);

// A run's outcome: -1 stopped, -2 ended by a signal (or a code above 128), else the exit code.
int ks_outcome(bool stopped, int wait_status);
// The outcome's footer text of each pane.
std::string ks_ferryin_outcome_text(int outcome, bool preview);
std::string ks_ferryout_outcome_text(int outcome, bool preview);
std::string ks_undo_outcome_text(int outcome, bool preview);

// LINE split into words as sh would read it: blanks and tabs separate, quotes and
// backslashes quote (a trailing newline is dropped). False for anything sh would do more
// with: an unquoted operator, expansion, glob, comment or tilde character, a "$" or "`"
// within double quotes, an unclosed quote.
bool ks_shell_words(const std::string &line, std::vector<std::string> &words);
// The ferryin that a blocked ferryout names on LINE (the line after its announcement), if it
// is exactly PROGRAM -w CHILD -p PARENT and relative file operands without "..": the
// operands in FILES. False for anything else.
bool select_files_from_cmd(const std::string &line, const std::string &program, const std::string &child,
                         const std::string &parent, std::vector<std::string> &files);

// The transaction program running as the leader of a new process group.
class Ks_child {
public:
    Ks_child() = default;
    ~Ks_child();
    Ks_child(const Ks_child &) = delete;
    Ks_child &operator=(const Ks_child &) = delete;

    // Starts ARGV; an error text ("" once it runs).
    std::string start(const std::vector<std::string> &argv);
    enum class Read { drained, more, end };
    // Appends what the pipe holds now, up to LIMIT bytes: drained when it is empty, more when
    // LIMIT was reached, end at end of file or a read error (the pipe is then closed).
    Read read_available(std::string &out, std::size_t limit = std::size_t(1) << 20);
    // Waits up to MS milliseconds for the pipe to become readable.
    bool wait_readable(int ms) const;
    // True once the child was reaped, with its wait status.
    bool reap(int &wait_status);
    // SIGTERM (or SIGKILL) to the whole group.
    void signal_group(int sig) const;
    bool running() const { return child_pid > 0; }
    // Reads from an existing descriptor (the tests' pipes).
    void adopt_fd(int fd) { read_fd = fd; }

private:
    pid_t child_pid = 0;
    int read_fd = -1;
};
