/*
 * Keeps two records of commands in a workspace: a history of transactions and a log of command
 * runs. A history record is gathered in a nameless temporary file from start on, and finish copies
 * it to the end of the history file under the lock, so a command that dies midway adds nothing
 * there. Without a start, or in a preview, there is no temporary file and the writing calls
 * succeed without effect. The command log instead fills fixed slots of text, which write_cmdlog
 * completes with the end time and status and appends in one call.
 */
#include "wsk_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "cmdname.h"
#include "libksm_cat.h"
#include "wsk_file.h"
#include "wsk_path.h"

namespace {
constexpr const char *release_text = "2.1";

std::string asctime_text(const std::tm &tm)
{
    char buf[64];
    std::string s = asctime_r(&tm, buf) ? buf : "";
    // asctime_r ends its text with a newline, which would break the one-line log entries.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}
}

// --- Wsk_md_history ---

Wsk_md_history::~Wsk_md_history()
{
    // Still set only when finish was not reached; the record is then dropped, not appended.
    if (tmp_stream)
        std::fclose(tmp_stream);
}

void Wsk_md_history::set_args(int argc, char *const *argv)
{
    // Only the pointer is kept, so the vector must live until start has written the COMMAND line.
    argc_ = argc;
    argv_ = argv;
}

Wsk_errp Wsk_md_history::start(bool preview, Wsk_workspace *)
{
    if (preview)
        return nullptr;
    // The record file goes by its descriptor only: a kill leaves nothing of it (where the
    // system makes no file without a name, it loses its name at once).
    std::string name = path_ + ".XXXXXX";
    const std::size_t slash = path_.rfind('/');
    // For "a/b/history" the file is made in "a/b", for a bare "history" in the current directory.
    int fd = ::open(slash == std::string::npos ? "." : path_.substr(0, slash).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC,
                    0600);
    if (fd < 0) {
        // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy.
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        fd = ::mkstemp(buf.data());
        if (fd < 0)
            return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_HISTORY_TEMP_OPEN_FAILED), name.c_str());
        name = buf.data();
        ::unlink(name.c_str());
    }
    // From here on the name serves error messages only; after O_TMPFILE it still ends in the
    // literal X's.
    tmp_name_ = name;
    tmp_stream = ::fdopen(fd, "w+");
    if (!tmp_stream) {
        // Saved first, since close may change errno.
        int e = errno;
        ::close(fd);
        return wsk_make_err(WSK_E_OPEN_READ, e, libksm_text(KSM_HISTORY_TEMP_OPEN_FAILED), tmp_name_.c_str());
    }
    if (Wsk_errp e = fprintf_N_check(tmp_stream, tmp_name_.c_str(), "COMMAND "))
        return e;
    // Each word is followed by a space, so "get -s" is recorded as "COMMAND get -s " with a
    // trailing space.
    for (int i = 0; i < argc_; ++i)
        if (Wsk_errp e = fprintf_N_check(tmp_stream, tmp_name_.c_str(), "%s ", argv_[i] ? argv_[i] : ""))
            return e;
    return fprintf_N_check(tmp_stream, tmp_name_.c_str(), "\n");
}

Wsk_errp Wsk_md_history::printf(const char *fmt, ...)
{
    if (!tmp_stream)
        return nullptr;
    va_list ap;
    va_start(ap, fmt);
    int r = std::vfprintf(tmp_stream, fmt, ap);
    va_end(ap);
    if (r < 0)
        return fprintf_err_message(tmp_name_.c_str());
    return nullptr;
}

void Wsk_md_history::vprintf(const char *fmt, va_list ap)
{
    if (tmp_stream)
        std::vfprintf(tmp_stream, fmt, ap);
}

Wsk_errp Wsk_md_history::print_comment(const Wsk_strlist *lines)
{
    if (!lines || !tmp_stream)
        return nullptr;
    const char *name = tmp_name_.c_str();
    if (Wsk_errp e = fprintf_N_check(tmp_stream, name, "BEGIN COMMENT\n"))
        return e;
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next)
        if (Wsk_errp err = fprintf_N_check(tmp_stream, name, "%s\n", Wsk_strlist::text(e) ? Wsk_strlist::text(e) : ""))
            return err;
    return fprintf_N_check(tmp_stream, name, "END COMMENT\n");
}

Wsk_errp Wsk_md_history::append_record()
{
    // Flushed before the rewind because rewind returns nothing, and a failed write of buffered
    // text would go unnoticed.
    if (std::fflush(tmp_stream) != 0)
        return fprintf_err_message(tmp_name_.c_str());
    std::rewind(tmp_stream);
    // The guard lives until the return, so the open, the copy and the close all happen within it.
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    if (Wsk_errp e = open("a")) {
        close();
        return e;
    }
    Wsk_errp err;
    char buf[1024];
    // A line longer than the buffer comes in several pieces, which are written one after another
    // and join up again. The first failed write ends the copy.
    while (!err && std::fgets(buf, sizeof buf, tmp_stream))
        err = fputs_N_check(buf, stream_, path());
    // Closed even after a failed copy; the copy's error is then the one returned.
    Wsk_errp cerr = close();
    return err ? std::move(err) : std::move(cerr);
}

Wsk_errp Wsk_md_history::finish()
{
    if (!tmp_stream)
        return nullptr;
    Wsk_errp err = append_record();
    // Closing discards the nameless file whether or not the append worked. With the pointer null,
    // a second finish or the destructor does nothing more.
    std::fclose(tmp_stream);
    tmp_stream = nullptr;
    tmp_name_.clear();
    return err;
}

void Wsk_md_history::done()
{
    if (Wsk_errp err = finish())
        err->print();
}

Wsk_errp Wsk_md_history::print()
{
    int fd = wsk_open_regular(path(), O_RDONLY);
    FILE *f = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
    if (!f) {
        int e = errno;
        if (fd >= 0)
            ::close(fd);
        return wsk_make_err(WSK_E_OPEN_READ, e, libksm_text(KSM_HISTORY_OPEN_FAILED), path());
    }
    int c;
    // An empty file, or one with no newline, ends here at EOF and nothing is printed.
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        ;  // the version line
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f))
        std::fputs(buf, stdout);
    std::fclose(f);
    return nullptr;
}

// --- Wsk_cmdlog ---

std::string wsk_cmdlog_time(std::time_t t)
{
    std::tm local{}, utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    const char *zone = wsk_get_timezone(&local);
    // The parentheses are left open at both ends for the caller to close: "START (" + text + ")"
    // gives "START (<local time> <zone>) (<UTC time> GMT)".
    return asctime_text(local) + " " + (zone ? zone : "") + ") (" + asctime_text(utc) + " GMT";
}

Wsk_cmdlog::Wsk_cmdlog(int, char *const *)
{
    char cwd[WSK_PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        const char *base = wsk_get_base_cmdname();
        std::fflush(stdout);
        std::fprintf(stderr, libksm_text(KSM_HISTORY_NO_CWD), base ? base : "");
        std::exit(1);
    }
    slots_[0] = std::string("CWD ") + cwd;
    slots_[1] = std::string("RELEASE ") + release_text;
    const char *host = wsk_hostname();
    slots_[2] = std::string("HOST ") + (host ? host : "");
    char login[WSK_PATH_MAX] = "";
    // An unknown user is no reason to stop: the line is then "USER " with no name.
    if (Wsk_errp e = wsk_get_user(login, nullptr))
        login[0] = '\0';
    slots_[3] = std::string("USER ") + login;
    set_ws(nullptr, nullptr, nullptr, nullptr);
    slots_[6] = "START (" + wsk_cmdlog_time(std::time(nullptr)) + ")";
}

void Wsk_cmdlog::set_ws(const char *parent, const char *parent_net, const char *child, const char *child_net)
{
    auto line = [](const char *word, const char *name, const char *net) {
        // Name "p" with net "n" gives "PARENT_WORKSPACE  (p) (n)", with two spaces; a null name
        // leaves the word and one space.
        std::string s = std::string(word) + " ";
        if (name)
            s += std::string(" (") + name + ") (" + (net ? net : "") + ")";
        return s;
    };
    slots_[4] = line("PARENT_WORKSPACE", parent, parent_net);
    slots_[5] = line("CHILD_WORKSPACE", child, child_net);
}

void Wsk_cmdlog::finish(int status)
{
    slots_[7] = "END (" + wsk_cmdlog_time(std::time(nullptr)) + ")";
    slots_[8] = "STATUS " + std::to_string(status);
    // Left empty, so write_cmdlog passes a null pointer for it.
    slots_[9].clear();
}

void Wsk_cmdlog::delete_str()
{
    for (auto &s : slots_)
        s.clear();
}

// --- workspace ---

Wsk_errp Wsk_workspace::get_md_history(std::unique_ptr<Wsk_md_history> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_md_cmdlog(std::unique_ptr<Wsk_md_cmdlog> &out) { return make_md(out); }

void Wsk_workspace::write_cmdlog(Wsk_cmdlog *log, int status)
{
    if (is_not_real() || !log)
        return;
    log->finish(status);
    std::unique_ptr<Wsk_md_cmdlog> md;
    // Failures here and in the append below are dropped, so logging never changes the outcome of
    // the command.
    if (Wsk_errp e = get_md_cmdlog(md))
        return;
    const char *lines[Wsk_cmdlog::nslots];
    // The pointers refer to the log's own strings, so the slots must not change until the append
    // returns.
    for (int i = 0; i < Wsk_cmdlog::nslots; ++i)
        lines[i] = log->slot(i).empty() ? nullptr : log->slot(i).c_str();
    Wsk_errp dropped = md->append_sized_vector(lines, Wsk_cmdlog::nslots);
}

Wsk_errp Wsk_workspace::print_history()
{
    std::unique_ptr<Wsk_md_history> md;
    if (Wsk_errp e = get_md_history(md))
        return e;
    return md->print();
}
