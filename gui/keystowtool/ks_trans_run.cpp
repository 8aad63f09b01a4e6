#include "ks_trans_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <poll.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "child_calls.h"
#include "ks_text.h"
#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_err.h"
#include "wsk_exec.h"
#include "wsk_trans_state.h"
#include "wsk_transaction.h"

// The newline stays on the line handed to SINK. A line of 1,500 characters and its newline arrives
// as a piece of 1,024 bytes with line_split_ true, then one of 477 with it false.
void Ks_line_buffer::feed(const char *data, std::size_t len, const Sink &sink)
{
    for (std::size_t i = 0; i < len; ++i) {
        pending_ += data[i];
        if (data[i] == '\n' || pending_.size() >= limit) {
            // Set before the sink runs, because the sink reads it through line_split(). A newline
            // that is itself byte 1,024 ends a whole line, not a piece.
            line_split_ = data[i] != '\n';
            sink(pending_);
            pending_.clear();
        }
    }
}

void Ks_line_buffer::flush(const Sink &sink)
{
    line_split_ = false;
    if (!pending_.empty())
        sink(pending_);
    pending_.clear();
}

namespace {

bool starts_with(const std::string &line, const std::string &prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

// A per-file line naming a file of the workspace's metadata directory.
bool names_metadata(const std::string &line)
{
    // The name starts at the first nonblank after the first colon; a line with no colon, or only
    // blanks after it, names nothing.
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    const auto name = line.find_first_not_of(" \t", colon + 1);
    // 15 is the length of "Keystow_wsdata/". With the slash compared too, a file called
    // Keystow_wsdata_old is not taken for metadata.
    return name != std::string::npos && line.compare(name, 15, "Keystow_wsdata/") == 0;
}

// The summary "TEXT: N" adds N.
bool summary(const std::string &line, const std::string &prefix, int &changes)
{
    if (!starts_with(line, prefix) || line.size() < prefix.size() + 1)
        return false;
    // PREFIX comes without its colon: one character more steps over it and atoi skips the blank,
    // so "TEXT: 12" adds 12. The length check above keeps the pointer within the string.
    changes += std::atoi(line.c_str() + prefix.size() + 1);
    return true;
}

}  // namespace

namespace {

// The per-file state texts each program's lines begin with, and what they count.
struct State_counter {
    int state;
    // A member pointer lets several states share one counter, as the three update states do.
    int Ks_trans_counts::*counter;
};
const State_counter ferry_states[] = {
    {st_create, &Ks_trans_counts::n_creates},          {st_update, &Ks_trans_counts::n_updates},
    {st_update_parent_nh, &Ks_trans_counts::n_updates}, {st_update_children_nh, &Ks_trans_counts::n_updates},
    {st_rename_from, &Ks_trans_counts::n_renames},      {st_conflict, &Ks_trans_counts::n_conflicts},
};
const State_counter undo_states[] = {
    {st_remove, &Ks_trans_counts::n_removes},
    {st_restore, &Ks_trans_counts::n_restores},
};

// Entry i of states belongs to entry i of counters; ks_trans_line relies on both having the same
// order.
struct Program_texts {
    std::string summaries[2][2];  // [preview][contents, names]
    std::vector<std::string> states;
    const State_counter *counters;
};

template <std::size_t N>
std::vector<std::string> state_texts(const State_counter (&counters)[N])
{
    std::vector<std::string> t;
    for (const auto &s : counters)
        t.push_back(std::string(Wsk_transaction::localized_str(s.state)) + ": ");
    return t;
}

// Built at the first call and kept for the whole process, so a later change of locale does not
// reach these texts. The entries must stand in the order of Ks_program's enumerators, whose value
// is the index.
const Program_texts &texts_of(Ks_program program)
{
    static const Program_texts texts[] = {
        {{{libksm_text(KSM_FERRYIN_CONTENTS), libksm_text(KSM_FERRYIN_NAMES)},
          {libksm_text(KSM_FERRYIN_WOULD_CONTENTS), libksm_text(KSM_FERRYIN_WOULD_NAMES)}},
         state_texts(ferry_states), ferry_states},
        {{{libksm_text(KSM_FERRYOUT_CONTENTS), libksm_text(KSM_FERRYOUT_NAMES)},
          {libksm_text(KSM_FERRYOUT_WOULD_CONTENTS), libksm_text(KSM_FERRYOUT_WOULD_NAMES)}},
         state_texts(ferry_states), ferry_states},
        {{{libksm_text(KSM_UNDO_CONTENTS), libksm_text(KSM_UNDO_NAMES)},
          {libksm_text(KSM_UNDO_WOULD_CONTENTS), libksm_text(KSM_UNDO_WOULD_NAMES)}},
         state_texts(undo_states), undo_states},
    };
    return texts[static_cast<int>(program)];
}

}  // namespace

// The order of the tests matters: a metadata line is sorted out before the summaries and states
// are tried, so it is not counted even when it begins with a state text.
Ks_line_kind ks_trans_line(const std::string &line, Ks_program program, bool preview, Ks_trans_counts &counts)
{
    if (program == Ks_program::ferryin && starts_with(line, gettext("Use \"")) &&
        line.find(gettext("to resolve conflicts")) != std::string::npos)
        return Ks_line_kind::resolve_hint;
    if (names_metadata(line))
        return Ks_line_kind::plain;
    const Program_texts &t = texts_of(program);
    bool matched = summary(line, t.summaries[preview][0], counts.n_changes);
    // The call stands left of the || so that it runs, and adds its number, whether or not the
    // first summary matched.
    matched = summary(line, t.summaries[preview][1], counts.n_changes) || matched;
    if (matched)
        return Ks_line_kind::summary;

    // Only the longest state text followed by ": " counts.
    int Ks_trans_counts::*best = nullptr;
    // With states "A: " and "A: B: ", the line "A: B: f" counts once, for the second, whichever
    // comes first in the table.
    std::size_t best_length = 0;
    for (std::size_t i = 0; i < t.states.size(); ++i) {
        if (t.states[i].size() > best_length && starts_with(line, t.states[i])) {
            best = t.counters[i].counter;
            best_length = t.states[i].size();
        }
    }
    if (!best)
        return Ks_line_kind::plain;
    ++(counts.*best);
    return Ks_line_kind::counted;
}

// Each word goes into argv raw and into shown quoted for a shell, through one helper, so the two
// keep the same words in the same order. Ks_child::start passes argv to execv with no shell
// between, so the quoting is for readers of the log.
Ks_command ks_ferryin_command(const Ks_ferryin_request &r)
{
    Ks_command c;
    auto add = [&c](const std::string &word, const std::string &shown) {
        c.argv.push_back(word);
        if (!c.shown.empty())
            c.shown += ' ';
        c.shown += shown;
    };
    auto option = [&add](const char *flag, const std::string &value) {
        add(flag, flag);
        add(value, shell_escape(value));
    };
    add(r.program, r.program);
    option("-w", r.child);
    option("-p", r.parent);
    if (!r.comment.empty()) {
        // Inside single quotes a quote has to close the string, stand escaped and open it again:
        // it's is shown as 'it'\''s'. An empty comment leaves out -c altogether.
        std::string quoted;
        for (char ch : r.comment)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        add("-c", "-c");
        add(r.comment, "'" + quoted + "'");
    }
    const std::pair<bool, const char *> flags[] = {{r.preview, "-n"},         {r.verbose, "-v"},
                                                   {r.quiet, "-q"},           {r.skip_gets, "-g"},
                                                   {r.force_conflicts, "-C"}, {r.skip_backups, "-B"}};
    for (const auto &[on, flag] : flags)
        if (on)
            add(flag, flag);
    for (const std::string &flp : r.flps)
        option("-f", flp);
    for (const std::string &file : r.files)
        add(file, shell_escape(file));
    return c;
}

Ks_command ks_plain_command(const std::vector<std::string> &argv)
{
    Ks_command c{argv, ""};
    for (const std::string &word : argv)
        c.shown += (c.shown.empty() ? "" : " ") + shell_escape(word);
    return c;
}

// A stop wins over the status, since a program that catches SIGTERM may still exit with a code of
// its own. Codes above 128 are a shell's way of reporting a command ended by a signal: 143, which
// is 128 + 15 for SIGTERM, becomes -2, while 128 is returned as it is.
int ks_outcome(bool stopped, int wait_status)
{
    if (stopped)
        return -1;
    if (WIFSIGNALED(wait_status))
        return -2;
    const int code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 0;
    return code > 128 ? -2 : code;
}

namespace {

// The footer texts of a pane's outcomes: {outcome, normal run, preview}, then the unknown code's.
struct Outcome_text {
    int outcome;
    const char *normal, *preview;
};

// The tables hold untranslated strings and gettext runs at each call. The fallback is a format
// that takes the number: outcome 7 of a normal ferryin gives "Ferryin exited: 7 - unknown exit
// code". UNKNOWN's own outcome field is not read.
template <std::size_t N>
std::string outcome_text(const Outcome_text (&table)[N], const Outcome_text &unknown, int outcome, bool preview)
{
    for (const Outcome_text &t : table)
        if (t.outcome == outcome)
            return gettext(preview ? t.preview : t.normal);
    return ks_printf(gettext(preview ? unknown.preview : unknown.normal), outcome);
}

}  // namespace

std::string ks_ferryin_outcome_text(int outcome, bool preview)
{
    static const Outcome_text table[] = {
        {0, "Ferryin completed", "Ferryin preview completed"},
        {1, "Ferryin failed due to an error", "Ferryin preview would fail due to an error"},
        {4, "Ferryin completed, conflict(s) were created", "Ferryin preview completed, conflict(s) would be created"},
        {-1, "Ferryin failed due to user stopping the process",
         "Ferryin preview failed due to user stopping the process"},
        {-2, "Ferryin failed due to abnormal termination", "Ferryin preview failed due to abnormal termination"},
    };
    return outcome_text(table, {0, "Ferryin exited: %d - unknown exit code", "Ferryin preview exited: %d - unknown exit code"},
                        outcome, preview);
}

// Here 2, 3 and 4 all mean that nothing was ferried out; they differ in whether ferryin ran and
// left conflicts. A 4 from ferryin itself is a completed run, so the tables cannot be shared.
std::string ks_ferryout_outcome_text(int outcome, bool preview)
{
    static const Outcome_text table[] = {
        {0, "Ferryout completed", "Ferryout preview completed"},
        {1, "Ferryout failed due to an error", "Ferryout preview would fail due to an error"},
        {2, "Ferryout blocked, ferryin not executed  - no files ferried out",
         "Ferryout preview would block, would not execute ferryin"},
        {3, "Ferryout blocked, executed ferryin - no files were ferried out",
         "Ferryout preview would block, would execute ferryin"},
        {4, "Ferryout blocked, executed ferryin and created conflict(s) - no files were ferried out",
         "Ferryout preview would block, would execute ferryin and create conflict(s)"},
        {-1, "Ferryout failed due to user stopping the process",
         "Ferryout preview failed due to user stopping the process"},
        {-2, "Ferryout failed due to abnormal termination", "Ferryout preview failed due to abnormal termination"},
    };
    return outcome_text(table,
                        {0, "Ferryout exited: %d - unknown exit code", "Ferryout preview exited: %d - unknown exit code"},
                        outcome, preview);
}

// Undo has no codes for blocking or conflicts, so 2 to 4 get the unknown-code text.
std::string ks_undo_outcome_text(int outcome, bool preview)
{
    static const Outcome_text table[] = {
        {0, "Undo completed", "Undo preview completed"},
        {1, "Undo failed due to an error", "Undo preview would fail due to an error"},
        {-1, "Undo failed due to user stopping the process", "Undo preview failed due to user stopping the process"},
        {-2, "Undo failed due to abnormal termination", "Undo preview failed due to abnormal termination"},
    };
    return outcome_text(table, {0, "Undo exited: %d - unknown exit code", "Undo preview exited: %d - unknown exit code"},
                        outcome, preview);
}

// Quoted and unquoted parts are appended to the same word, so a'b c'"d" is the one word "ab cd".
// When this returns false, WORDS may already hold the words before the refused character.
bool ks_shell_words(const std::string &line, std::vector<std::string> &words)
{
    // Characters sh does something with when they stand unquoted.
    static const std::string special = ";&|<>()$`*?[]{}~#\n";
    words.clear();
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string word;
    // Tells an empty quoted word from no word: '' gives one empty word, two blanks in a row give
    // none.
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\\') {
            // A backslash at the very end has nothing to quote, so the line is refused.
            if (++i == text.size())
                return false;
            word += text[i];
        } else if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string::npos)
                return false;
            word.append(text, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            // Running off the end means an unclosed quote. An escaped \$ does not reach the test
            // for "$", because the backslash step below moves over both characters.
            for (++i;; ++i) {
                if (i == text.size() || text[i] == '$' || text[i] == '`')
                    return false;
                if (text[i] == '"')
                    break;
                // Within double quotes a backslash quotes only these.
                if (text[i] == '\\' && i + 1 < text.size() && std::strchr("$`\"\\", text[i + 1]))
                    ++i;
                word += text[i];
            }
        } else if (special.find(c) != std::string::npos) {
            return false;
        } else {
            word += c;
        }
    }
    if (in_word)
        words.push_back(word);
    return true;
}

// Five fixed words and at least one operand make the minimum of six. FILES is filled before its
// operands are checked, so use it only after a true return.
bool select_files_from_cmd(const std::string &line, const std::string &program, const std::string &child,
                         const std::string &parent, std::vector<std::string> &files)
{
    std::vector<std::string> words;
    if (!ks_shell_words(line, words) || words.size() < 6 || words[0] != program || words[1] != "-w" ||
        words[2] != child || words[3] != "-p" || words[4] != parent)
        return false;
    files.assign(words.begin() + 5, words.end());
    for (const std::string &file : files) {
        // An operand beginning with "-" could be read as an option, and one beginning with "/" is
        // not relative.
        if (file.empty() || file[0] == '-' || file[0] == '/')
            return false;
        // Compares whole components between slashes: "a/../b" is refused, "a/..b" passes.
        for (std::size_t start = 0;;) {
            const auto slash = file.find('/', start);
            if (file.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
                return false;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    return true;
}

// Closes the pipe only; ending the process and collecting its status are left to signal_group and
// reap.
Ks_child::~Ks_child()
{
    if (read_fd >= 0)
        close(read_fd);
}

// Returns once the fork has succeeded, so a failed exec is not in the returned text: the child
// writes that message into the pipe and exits with 1. ARGV needs at least one word, and argv[0]
// must be a path, since execv does not search PATH.
std::string Ks_child::start(const std::vector<std::string> &argv)
{
    int ends[2];
    if (pipe(ends) != 0)
        return ks_printf(gettext("Cannot start command \"%s\" because pipe failed: %s"), argv[0].c_str(),
                         std::strerror(errno));
    // These pointers lead into ARGV's own strings; execv needs the null entry as the end mark.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = childCalls().fork();
    if (pid < 0) {
        // Made before the closes, which could change errno.
        const Wsk_errp err = wsk_make_err(WSK_E_START_COMMAND, errno, libutil_text(UTIL_VFORK_FAILED), argv[0].c_str());
        close(ends[0]);
        close(ends[1]);
        return err->message();
    }
    if (pid == 0) {
        setpgid(0, 0);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        // An ignored signal stays ignored across exec, so the default is put back: the program
        // then ends if it writes after the read end is gone.
        signal(SIGPIPE, SIG_DFL);
        execv(args[0], args.data());
        const std::string failed = ks_printf(gettext("Could not execute \"%s\""), argv[0].c_str()) + "\n";
        (void)!write(2, failed.data(), failed.size());
        // With _exit the forked copy runs none of the GUI's exit handlers and does not flush its
        // stdio buffers a second time.
        _exit(1);
    }
    // Both sides set the group, so a Stop right after the start reaches it.
    setpgid(pid, pid);
    // While the parent kept a write end open, the pipe would never report end of file.
    close(ends[1]);
    // read_available reads until the pipe is empty, which would hang on a blocking descriptor.
    // Close-on-exec keeps it out of programs started later.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    read_fd = ends[0];
    child_pid = pid;
    return "";
}

// LIMIT bounds the work of one call when the program writes faster than it is read. OUT may hold
// new bytes with each of the three results, so handle it before acting on Read::end.
Ks_child::Read Ks_child::read_available(std::string &out, std::size_t limit)
{
    if (read_fd < 0)
        return Read::end;
    char chunk[65536];
    std::size_t taken = 0;
    while (taken < limit) {
        const ssize_t n = read(read_fd, chunk, std::min(sizeof chunk, limit - taken));
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Read::drained;
        // End of file and a read error end alike; with read_fd at -1 later calls return end at
        // once.
        close(read_fd);
        read_fd = -1;
        return Read::end;
    }
    return Read::more;
}

// poll also wakes for a hangup, so end of file counts as readable and the next read finds it. A
// timeout or an interrupted poll gives false.
bool Ks_child::wait_readable(int ms) const
{
    if (read_fd < 0)
        return false;
    pollfd p{read_fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// Does not block; false means ask again later. Once child_pid is 0, further calls return true and
// leave WAIT_STATUS alone, and signal_group can no longer hit a process that got the same number.
bool Ks_child::reap(int &wait_status)
{
    if (child_pid <= 0)
        return true;
    const pid_t got = waitpid(child_pid, &wait_status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return false;
    child_pid = 0;
    return true;
}

// The negated pid addresses the group, which includes processes the program started unless they
// left it. Without the test a pid of 0 would signal the GUI's own group.
void Ks_child::signal_group(int sig) const
{
    if (child_pid > 0)
        kill(-child_pid, sig);
}
