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

#include "ks_text.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_trans_msgs.h"
#include "wsk_trans_state.h"

void Ks_line_buffer::feed(const char *data, std::size_t len, const Sink &sink)
{
    for (std::size_t i = 0; i < len; ++i) {
        pending_ += data[i];
        if (data[i] == '\n' || pending_.size() >= limit) {
            sink(pending_);
            pending_.clear();
        }
    }
}

void Ks_line_buffer::flush(const Sink &sink)
{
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
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    const auto name = line.find_first_not_of(" \t", colon + 1);
    return name != std::string::npos && line.compare(name, 15, "Keystow_wsdata/") == 0;
}

// The summary "TEXT: N" adds N.
bool summary(const std::string &line, const std::string &prefix, int &changes)
{
    if (!starts_with(line, prefix) || line.size() < prefix.size() + 1)
        return false;
    changes += std::atoi(line.c_str() + prefix.size() + 1);
    return true;
}

}  // namespace

Ks_line_kind ks_ferryin_line(const std::string &line, bool preview, Ks_trans_counts &counts)
{
    if (starts_with(line, gettext("Use \"")) && line.find(gettext("to resolve conflicts")) != std::string::npos)
        return Ks_line_kind::resolve_hint;
    if (names_metadata(line))
        return Ks_line_kind::plain;
    static const std::string summaries[2][2] = {{libksm_text(msg_ferryin_contents), libksm_text(msg_ferryin_names)},
                                                {libksm_text(msg_ferryin_would_contents),
                                                 libksm_text(msg_ferryin_would_names)}};
    bool matched = summary(line, summaries[preview][0], counts.changes);
    matched = summary(line, summaries[preview][1], counts.changes) || matched;
    if (matched)
        return Ks_line_kind::summary;

    // Only the longest state text followed by ": " counts.
    static const struct {
        int state;
        int Ks_trans_counts::*counter;
    } states[] = {
        {st_create, &Ks_trans_counts::creates},          {st_update, &Ks_trans_counts::updates},
        {st_update_parent_nh, &Ks_trans_counts::updates}, {st_update_children_nh, &Ks_trans_counts::updates},
        {st_rename_from, &Ks_trans_counts::renames},      {st_conflict, &Ks_trans_counts::conflicts},
    };
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const auto &s : states)
            t.push_back(std::string(wsk_trans_state_localized(s.state)) + ": ");
        return t;
    }();
    int Ks_trans_counts::*best = nullptr;
    std::size_t best_length = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() > best_length && starts_with(line, texts[i])) {
            best = states[i].counter;
            best_length = texts[i].size();
        }
    }
    if (!best)
        return Ks_line_kind::plain;
    ++(counts.*best);
    return Ks_line_kind::counted;
}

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

int ks_outcome(bool stopped, int wait_status)
{
    if (stopped)
        return -1;
    if (WIFSIGNALED(wait_status))
        return -2;
    const int code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 0;
    return code > 128 ? -2 : code;
}

std::string ks_ferryin_outcome_text(int outcome, bool preview)
{
    switch (outcome) {
    case 0:
        return gettext(preview ? "Ferryin preview completed" : "Ferryin completed");
    case 1:
        return gettext(preview ? "Ferryin preview would fail due to an error" : "Ferryin failed due to an error");
    case 4:
        return gettext(preview ? "Ferryin preview completed, conflict(s) would be created"
                               : "Ferryin completed, conflict(s) were created");
    case -1:
        return gettext(preview ? "Ferryin preview failed due to user stopping the process"
                               : "Ferryin failed due to user stopping the process");
    case -2:
        return gettext(preview ? "Ferryin preview failed due to abnormal termination"
                               : "Ferryin failed due to abnormal termination");
    default:
        return ks_printf(gettext(preview ? "Ferryin preview exited: %d - unknown exit code"
                                         : "Ferryin exited: %d - unknown exit code"),
                         outcome);
    }
}

Ks_child::~Ks_child()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string Ks_child::start(const std::vector<std::string> &argv)
{
    int ends[2];
    if (pipe(ends) != 0)
        return ks_printf(gettext("Cannot start command \"%s\" because pipe failed: %s"), argv[0].c_str(),
                         std::strerror(errno));
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(ends[0]);
        close(ends[1]);
        return ks_printf(gettext("Cannot start command \"%s\" because fork failed: %s"), argv[0].c_str(),
                         std::strerror(err));
    }
    if (pid == 0) {
        setpgid(0, 0);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        signal(SIGPIPE, SIG_DFL);
        execv(args[0], args.data());
        const std::string failed = ks_printf(gettext("Could not execute \"%s\""), argv[0].c_str()) + "\n";
        (void)!write(2, failed.data(), failed.size());
        _exit(1);
    }
    // Both sides set the group, so a Stop right after the start reaches it.
    setpgid(pid, pid);
    close(ends[1]);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fd_ = ends[0];
    pid_ = pid;
    return "";
}

Ks_child::Read Ks_child::read_available(std::string &out, std::size_t limit)
{
    if (fd_ < 0)
        return Read::end;
    char chunk[65536];
    std::size_t taken = 0;
    while (taken < limit) {
        const ssize_t n = read(fd_, chunk, std::min(sizeof chunk, limit - taken));
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Read::drained;
        close(fd_);
        fd_ = -1;
        return Read::end;
    }
    return Read::more;
}

bool Ks_child::wait_readable(int ms) const
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

bool Ks_child::reap(int &wait_status)
{
    if (pid_ <= 0)
        return true;
    const pid_t got = waitpid(pid_, &wait_status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return false;
    pid_ = 0;
    return true;
}

void Ks_child::signal_group(int sig) const
{
    if (pid_ > 0)
        kill(-pid_, sig);
}
