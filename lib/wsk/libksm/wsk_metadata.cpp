/*
 * Reads, extends and rewrites versioned line files, and provides the symbolic-link lock that
 * guards them. Every read starts in open, which checks the version line; get_contents then joins
 * continued lines and passes each entry to parse. Whole rewrites fill "<path>.tmp" and rename it
 * over the file, so a reader finds either the old text or the new. The writers take the lock
 * through Wsk_md_lock_guard, but replace_lines relies on its caller for that. The process-wide set
 * in held_locks tells a lock held by this process from one left behind under the same process id.
 */
#include "wsk_metadata.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "ksm_services.h"
#include "ksm_signals.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_hash.h"
#include "wsk_path.h"
#include "wsk_workspace.h"

namespace {
// fgets fills at most 1,023 characters of this, so get_contents receives a longer physical line in
// several pieces.
constexpr int line_buf = 1024;
constexpr int default_stale_seconds = 15;
constexpr const char *release_text = "2.1";

bool blank(const std::string &s)
{
    // The unsigned char matters: isspace is undefined for negative values. An empty string counts
    // as blank.
    for (unsigned char c : s)
        if (!std::isspace(c))
            return false;
    return true;
}

void strip_newline(std::string &s)
{
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
}

// One line of any length (newline kept); false at the end of the file.
bool read_whole_line(FILE *f, std::string &out)
{
    // add_line and delete_line compare whole lines, so a line must not arrive in pieces here. A
    // last line without a newline is returned as it stands.
    out.clear();
    int c;
    while ((c = std::getc(f)) != EOF) {
        out.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !out.empty();
}

// A new file for a rewrite of a file with mode MODE: any leftover is removed first, and the
// new file gets MODE's permission bits whatever the process mask.
FILE *create_temp(const std::string &tmp, mode_t mode)
{
    ::unlink(tmp.c_str());
    // O_EXCL makes the open fail if anything has appeared at the name since the unlink. Mode 0600
    // keeps other users out until fchmod sets the final bits.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    if (::fchmod(fd, mode & 0777) != 0) {
        // close and unlink may change errno, which the callers put into their error message.
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return nullptr;
    }
    FILE *f = ::fdopen(fd, "w");
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

// --- file lock ---

// Short enough that commands queued on a table follow each other closely; a lock grows
// stale by its age, not by the number of looks.
void pause_before_next_look(const char *) { ::usleep(50000); }
Wsk_lock_wait_fn lock_wait = pause_before_next_look;
bool wait_ends_at_any_signal = false;

// Holder texts of the locks this process has now: wsk_file_lock inserts, wsk_file_unlock erases
// and judge looks them up. The local static is built at first use, so it is ready even during
// static initialisation.
std::set<std::string> &held_locks()
{
    static std::set<std::string> held;
    return held;
}

// Makes each holder text of this process different, such as "alpha:4711:1" and "alpha:4711:2", so
// that unlocking one cannot be mistaken for another.
unsigned long lock_serial = 0;

struct Holder {
    std::string host;
    long pid = 0;
    bool known = false;
};

// "<host>:<pid>:<serial>"; anything else records no holder.
Holder parse_holder(const std::string &text)
{
    // For "alpha:4711:3" the colons are at 5 and 10, giving host "alpha" and pid 4711.
    // "alpha:4711" and "alpha:x:3" leave known false, and judge then goes by the lock's age.
    Holder h;
    std::size_t a = text.find(':');
    if (a == std::string::npos || a == 0)
        return h;
    std::size_t b = text.find(':', a + 1);
    if (b == std::string::npos || b == a + 1 || b + 1 >= text.size())
        return h;
    for (std::size_t i = a + 1; i < text.size(); ++i)
        if (i != b && !std::isdigit(static_cast<unsigned char>(text[i])))
            return h;
    h.host = text.substr(0, a);
    h.pid = std::strtol(text.c_str() + a + 1, nullptr, 10);
    // A pid of 0 names no holder: kill(0, 0) would ask about the caller's own process group and
    // succeed.
    h.known = h.pid > 0;
    return h;
}

bool read_link(const char *name, std::string &out)
{
    char buf[WSK_PATH_MAX * 4];
    // readlink adds no terminating null, so its return value has to set the length.
    ssize_t n = ::readlink(name, buf, sizeof buf - 1);
    if (n < 0)
        return false;
    out.assign(buf, static_cast<std::size_t>(n));
    return true;
}

// What the waiter does next: sleep and look again (live), remove the link (stale), or try at once
// to create its own (gone).
enum class Verdict { live, stale, gone };

// The server's present time by a file created beside the lock.
Wsk_errp server_time(const char *lockname, time_t *now)
{
    // The lock's time stamp comes from the file server, whose clock may differ from the local one.
    // A new file in the same directory is stamped by the same clock, so the two times can be
    // compared.
    std::string tmpl = std::string(lockname) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return wsk_make_err(WSK_E_TEMP_FILE, errno, libksm_text(KSM_SERVER_TIME_TEMP_FAILED), name.data());
    ::close(fd);
    struct stat st;
    if (::stat(name.data(), &st) != 0) {
        int e = errno;
        ::unlink(name.data());
        return wsk_make_err(WSK_E_STAT, e, libksm_text(KSM_SERVER_TIME_STAT_FAILED), name.data());
    }
    ::unlink(name.data());
    *now = st.st_mtime;
    return nullptr;
}

// Looks at the lock link once. SEEN receives its target ("" when it is no link).
Wsk_errp judge(const char *lockname, int stale, std::string &seen, Verdict *verdict)
{
    struct stat lst;
    // lstat, because the link's target is holder text and not a path to follow. A failure counts
    // as gone, which sends the caller back to symlink.
    if (::lstat(lockname, &lst) != 0) {
        *verdict = Verdict::gone;
        return nullptr;
    }
    seen.clear();
    if (S_ISLNK(lst.st_mode))
        read_link(lockname, seen);
    Holder h = parse_holder(seen);
    const char *host = wsk_hostname();
    // A process id means something only on its own host, so a holder elsewhere is judged by age
    // alone.
    if (h.known && host && h.host == host) {
        if (h.pid == static_cast<long>(::getpid())) {
            // Ours: either another object of this process holds it (it cannot be waited
            // for, so the age rule applies) or a dead process of the same id left it.
            if (!held_locks().count(seen)) {
                *verdict = Verdict::stale;
                return nullptr;
            }
        } else {
            // Signal 0 only tests for existence; EPERM means that the process exists but belongs
            // to another user.
            bool alive = ::kill(static_cast<pid_t>(h.pid), 0) == 0 || errno == EPERM;
            *verdict = alive ? Verdict::live : Verdict::stale;
            return nullptr;
        }
    }
    // The age rule: a link stamped 100 with a stale time of 15 is live up to server time 115 and
    // stale from 116.
    time_t now = 0;
    if (Wsk_errp e = server_time(lockname, &now))
        return e;
    *verdict = lst.st_mtime + stale >= now ? Verdict::live : Verdict::stale;
    return nullptr;
}
}

void wsk_file_lock_set_wait(Wsk_lock_wait_fn fn) { lock_wait = fn ? fn : pause_before_next_look; }

Wsk_lock_wait_ends_at_any_signal::Wsk_lock_wait_ends_at_any_signal() : before_(wait_ends_at_any_signal)
{
    // The former value is kept in before_, so the end of a nested object leaves the flag on for
    // the outer one.
    wait_ends_at_any_signal = true;
}

Wsk_lock_wait_ends_at_any_signal::~Wsk_lock_wait_ends_at_any_signal() { wait_ends_at_any_signal = before_; }

Wsk_errp wsk_file_lock(const char *target, const char *lockname, int stale_seconds, std::string *holder)
{
    int stale = stale_seconds > 0 ? stale_seconds : default_stale_seconds;
    const char *host = wsk_hostname();
    // Without a host name the text says "localhost", which judge cannot match to this host, so
    // such a lock goes by age.
    std::string mine = std::string(host && *host ? host : "localhost") + ":" +
                       std::to_string(static_cast<long>(::getpid())) + ":" + std::to_string(++lock_serial);
    // A signal during the wait ends it (any signal noted, under Wsk_lock_wait_ends_at_any_signal).
    const int signals_before = wait_ends_at_any_signal ? 0 : Wsk_signal_note::count();
    // The outer loop tries to create the link; the inner one watches the existing lock until it is
    // gone or broken, then falls back to the outer one for another try.
    for (;;) {
        // symlink fails if the name exists, so just one of several competing processes succeeds.
        // It also records the holder in the same step, so the lock is not seen without one.
        if (::symlink(mine.c_str(), lockname) == 0) {
            held_locks().insert(mine);
            if (holder)
                *holder = mine;
            return nullptr;
        }
        if (errno != EEXIST)
            return wsk_make_err(WSK_E_LOCK_FILE, errno, libksm_text(KSM_FILE_LOCK_FAILED), target);
        for (;;) {
            std::string seen;
            Verdict v;
            if (Wsk_errp e = judge(lockname, stale, seen, &v))
                return e;
            if (v == Verdict::gone)
                break;
            if (v == Verdict::stale) {
                // Break it only if it is still the lock that was judged.
                std::string again;
                struct stat lst;
                bool present = ::lstat(lockname, &lst) == 0;
                if (present && S_ISLNK(lst.st_mode))
                    read_link(lockname, again);
                if (!present)
                    break;
                if (again == seen) {
                    // ENOENT means that another waiter removed the same stale link first, which
                    // serves as well.
                    if (::unlink(lockname) != 0 && errno != ENOENT)
                        return wsk_make_err(WSK_E_LOCK_FILE, errno, libksm_text(KSM_FILE_LOCK_FAILED), target);
                    break;
                }
                // Another process has replaced the stale lock with its own since judge looked. The
                // new link gets a judgement of its own instead of being removed for the old one's
                // age.
                continue;
            }
            // Tested only once the lock is known to be live: a signal ends the waiting, but does
            // not keep a free or stale lock from being taken.
            if (Wsk_signal_note::count() != signals_before)
                return wsk_make_err(WSK_E_LOCK_FILE, EINTR, libksm_text(KSM_FILE_LOCK_FAILED), target);
            lock_wait(lockname);
        }
    }
}

bool wsk_file_unlock(const char *lockname, const std::string &holder)
{
    // Erased even if the link has been lost, since judge would otherwise go on treating this text
    // as a lock still held.
    held_locks().erase(holder);
    std::string seen;
    // Another process may have broken this lock by age and taken its own; that link must stay.
    if (!read_link(lockname, seen) || seen != holder)
        return false;
    return ::unlink(lockname) == 0;
}

// --- Wsk_metadata ---

Wsk_metadata::Wsk_metadata(Wsk_workspace *workspace, const char *md_dir, const char *name, int version)
    : path_(std::string(md_dir ? md_dir : "") + "/" + (name ? name : "")),
      name_(name ? name : ""),
      workspace_(workspace),
      version_(version)
{
}

Wsk_metadata::~Wsk_metadata()
{
    if (stream_)
        std::fclose(stream_);
}

// The user's mask as saved at start-up; the mask kept for children covers a program that
// saved it only through wsk_init.
int Wsk_metadata::create_mode() { return 0666 & ~(umask_get() | static_cast<int>(wsk_child_umask())); }

Wsk_errp Wsk_metadata::write_text(const std::string &text)
{
    if (text.empty())
        return nullptr;
    return fputs_N_check(text.c_str(), stream_, path_.c_str());
}

Wsk_errp Wsk_metadata::open(const char *mode)
{
    // An object has one stream, so opening again first closes the old one, and a null mode does
    // only that.
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    read_only_ = false;
    if (!mode)
        return nullptr;
    switch (mode[0]) {
    case 'r': {
        bool update = mode[1] == '+';
        // A link, a directory or a FIFO in its place is an error, never an empty (permissive)
        // file, and no wait for a writer.
        int fd = wsk_open_regular(path_.c_str(), update ? O_RDWR : O_RDONLY);
        // The stream owns the descriptor only if fdopen succeeds; otherwise it has to be closed
        // here.
        if (fd >= 0 && !(stream_ = ::fdopen(fd, update ? "r+" : "r")))
            ::close(fd);
        if (!stream_) {
            // Success with a null stream_, which callers must test: get_contents takes it as no
            // entries, add_line goes on to create the file.
            if (errno == ENOENT)
                return nullptr;
            return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_MD_OPEN_READ_FAILED), path_.c_str());
        }
        // Set before the version check, which must not write a version line into an empty file
        // opened for reading only.
        read_only_ = !update;
        return check_vernum();
    }
    case 'w': {
        int fd = wsk_open_regular(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, create_mode());
        if (fd >= 0 && !(stream_ = ::fdopen(fd, "w+")))
            ::close(fd);
        if (!stream_)
            return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_OPEN_TRUNCATE_FAILED), path_.c_str());
        return write_vernum();
    }
    case 'a': {
        int fd = wsk_open_regular(path_.c_str(), O_RDWR | O_CREAT | O_APPEND, create_mode());
        if (fd >= 0 && !(stream_ = ::fdopen(fd, "a+")))
            ::close(fd);
        if (!stream_)
            return wsk_make_err(WSK_E_OPEN_APPEND, errno, libksm_text(KSM_MD_OPEN_APPEND_FAILED), path_.c_str());
        // Where reading starts in an "a+" stream depends on the C library, so go to the version
        // line explicitly. Writes go to the end regardless, because of O_APPEND.
        std::rewind(stream_);
        if (Wsk_errp e = check_vernum())
            return e;
        // C requires a reposition between reading and writing on the same stream.
        std::fseek(stream_, 0, SEEK_END);
        return nullptr;
    }
    default:
        return nullptr;
    }
}

Wsk_errp Wsk_metadata::close()
{
    if (!stream_)
        return nullptr;
    FILE *f = stream_;
    // Cleared before fclose, because the stream is unusable afterwards even if closing fails. A
    // second close() then does nothing, so error paths can call it freely.
    stream_ = nullptr;
    return fclose_N_check(f, path_.c_str());
}

Wsk_errp Wsk_metadata::write_vernum() { return write_vernum(stream_, path_.c_str()); }

Wsk_errp Wsk_metadata::write_vernum(FILE *stream, const char *filename)
{
    if (Wsk_errp e = fprintf_N_check(stream, filename, "VERSION %d\n", version_))
        return e;
    file_version_ = version_;
    return nullptr;
}

Wsk_errp Wsk_metadata::check_vernum()
{
    char buf[line_buf];
    if (!std::fgets(buf, sizeof buf, stream_)) {
        // An empty file: one opened for writing becomes a file of this version; a read sees
        // no entries.
        if (read_only_)
            return nullptr;
        // Clears the end-of-file state before the stream turns from reading to writing; the flush
        // and seek below turn it back, so that add_line can go on reading.
        std::fseek(stream_, 0, SEEK_SET);
        Wsk_errp e = write_vernum();
        std::fflush(stream_);
        std::fseek(stream_, 0, SEEK_CUR);
        return e;
    }
    std::string line = buf;
    strip_newline(line);
    return check_vernum_string(line.c_str());
}

Wsk_errp Wsk_metadata::check_vernum_string(const char *line)
{
    // With version_ 2, "VERSION 1" goes to conversion(), "VERSION 2" passes and "VERSION 3" is
    // refused as newer.
    if (std::strncmp(line, "VERSION", 7) != 0)
        return wsk_make_err(WSK_E_NO_VERSION, 0, libksm_text(KSM_MD_NO_VERSION), path_.c_str());
    const char *blank_at = std::strchr(line, ' ');
    if (!blank_at)
        return wsk_make_err(WSK_E_NO_VERSION, 0, libksm_text(KSM_MD_NO_VERSION_NUMBER), path_.c_str());
    // A number out of range is a version this binary does not know.
    errno = 0;
    long long number = std::strtoll(blank_at + 1, nullptr, 10);
    bool out_of_range = errno == ERANGE || number > INT_MAX || number < INT_MIN;
    // A plain cast could turn 4294967297 into 1 and pass it as a known version; INT_MAX makes it
    // newer than any lower version_.
    file_version_ = out_of_range ? INT_MAX : static_cast<int>(number);
    if (file_version_ < version_)
        return conversion();
    if (file_version_ > version_)
        return wsk_make_err(WSK_E_VERSION_MISMATCH, 0, libksm_text(KSM_MD_VERSION_MISMATCH), path_.c_str(), version_,
                            file_version_, release_text);
    return nullptr;
}

Wsk_errp Wsk_metadata::conversion()
{
    // An override that returns null lets open succeed, with the stream just past the old version
    // line.
    return wsk_make_err(WSK_E_CANNOT_CONVERT, 0, libksm_text(KSM_MD_CANNOT_CONVERT), path_.c_str(), file_version_,
                        version_);
}

Wsk_errp Wsk_metadata::parse(const char *line, void **entry, Wsk_strlist *)
{
    *entry = wsk_strdup(line);
    return nullptr;
}

std::string Wsk_metadata::format_comment(const void *)
{
    return "Object-specific format_comment() function needs to be written\n";
}

std::string Wsk_metadata::format_entry(const void *)
{
    return "Object-specific format_entry() function needs to be written\n";
}

Wsk_errp Wsk_metadata::get_contents(Wsk_list *list)
{
    // Takes no lock itself: a caller that will write the entries back must hold lock() from before
    // this read until after the write. A failed version check leaves the stream open, hence the
    // close.
    if (Wsk_errp e = open("r")) {
        close();
        return e;
    }
    if (!stream_)
        return nullptr;
    Wsk_errp err;
    Wsk_strlist_ptr comments(new Wsk_strlist);
    char buf[line_buf];
    int lineno = 1;
    while (!err && std::fgets(buf, sizeof buf, stream_)) {
        ++lineno;
        std::string line = buf;
        // A backslash before the newline (or before the end of the file) joins the next line.
        auto continues = [&] {
            std::size_t n = line.size();
            if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\\')
                return true;
            // Without a newline, a final backslash counts only at the end of the file; elsewhere
            // it may just be where a long line was cut into pieces.
            return n >= 1 && line[n - 1] == '\\' && std::feof(stream_);
        };
        bool corrupt = false;
        while (continues()) {
            // Removes backslash and newline, or the backslash alone at the end of the file: "ab\"
            // followed by "cd" becomes "abcd".
            line.erase(line.size() - (line.back() == '\n' ? 2 : 1));
            if (!std::fgets(buf, sizeof buf, stream_)) {
                corrupt = true;
                break;
            }
            ++lineno;
            line += buf;
        }
        if (corrupt) {
            err = wsk_make_err(WSK_E_CORRUPTED_METADATA, 0, libksm_text(KSM_MD_CORRUPTED_LINE), path_.c_str(), lineno);
            break;
        }
        strip_newline(line);
        // A "#" anywhere starts a comment, so an entry read this way cannot contain one. "name #
        // note" yields the comment "# note" and the entry "name ", trailing blank included.
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            comments->add_copy(line.c_str() + hash);
            line.erase(hash);
            if (blank(line))
                continue;
        } else if (blank(line)) {
            comments->add_copy(line.c_str());
            continue;
        }
        void *entry = nullptr;
        // A comment on the entry's own line is already in the list here, along with those above
        // it.
        err = parse(line.c_str(), &entry, comments.get());
        comments->clear();
        if (!err && entry)
            list->add_new_data(entry);
    }
    // Closed after a parse error too; that earlier error is the one returned.
    Wsk_errp cerr = close();
    return err ? std::move(err) : std::move(cerr);
}

Wsk_errp Wsk_metadata::put_contents(Wsk_list *list)
{
    if (!list)
        return nullptr;
    std::string tmp = path_ + ".tmp";
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    struct stat st;
    // The file must exist because the new one takes over its permission bits.
    if (::stat(path_.c_str(), &st) != 0)
        return wsk_make_err(WSK_E_FILEMV_STAT, errno, libksm_text(KSM_MD_STAT_FAILED), path_.c_str());
    FILE *f = create_temp(tmp, st.st_mode);
    if (!f)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    Wsk_errp err = write_vernum(f, tmp.c_str());
    for (Wsk_listelem *e = list->first(); !err && e != list->end(); e = e->next) {
        std::string c = format_comment(e->data);
        if (!c.empty())
            err = fprintf_N_check(f, tmp.c_str(), libksm_text(KSM_MD_PLAIN_TEXT), c.c_str());
        if (err)
            break;
        std::string t = format_entry(e->data);
        if (!t.empty())
            err = fprintf_N_check(f, tmp.c_str(), "%s", t.c_str());
    }
    // Buffered text may fail to reach the disk only at the close, so the rename waits for its
    // result. Any error up to here leaves the old file as it was.
    Wsk_errp cerr = fclose_N_check(f, tmp.c_str());
    if (!err)
        err = std::move(cerr);
    if (!err)
        err = wsk_rename_over(tmp.c_str(), path_.c_str(), libksm_text(KSM_MD_RENAME_FAILED));
    return err;
}

Wsk_errp Wsk_metadata::replace_lines(const std::vector<const char *> &lines)
{
    // The temporary name is fixed, so two writers without the lock would remove or overwrite each
    // other's copy.
    std::string tmp = path_ + ".tmp";
    struct stat st;
    mode_t mode = ::stat(path_.c_str(), &st) == 0 ? st.st_mode : static_cast<mode_t>(create_mode());
    FILE *f = create_temp(tmp, mode);
    if (!f)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_OPEN_WRITE_FAILED), tmp.c_str());
    Wsk_errp err = write_vernum(f, tmp.c_str());
    for (std::size_t i = 0; !err && i < lines.size(); ++i) {
        err = fprintf_N_check(f, tmp.c_str(), "%s\n", lines[i]);
        // Reached once, half way through: with 5 lines, after the third (i = 2), when the
        // temporary file is partial and the real one still unchanged.
        if (!err && i == lines.size() / 2)
            wsk_test_kill_point("args-rewrite");
    }
    Wsk_errp cerr = fclose_N_check(f, tmp.c_str());
    if (!err)
        err = std::move(cerr);
    if (!err)
        err = wsk_rename_over(tmp.c_str(), path_.c_str(), libksm_text(KSM_MD_RENAME_FAILED));
    // After a successful rename the temporary name no longer exists, so only a failure leaves
    // something to remove.
    if (err)
        ::unlink(tmp.c_str());
    return err;
}

Wsk_errp Wsk_metadata::add_line(const char *line)
{
    if (!line || !*line)
        return nullptr;
    // A newline would make two entries of one (a workspace name split into two others), a
    // backslash at the end one of two.
    if (std::strchr(line, '\n') || line[std::strlen(line) - 1] == '\\')
        return wsk_make_err(WSK_E_UNUSABLE_NAME, EINVAL, libksm_text(KSM_CANNOT_ACCESS_WS), line);
    // Destroyed after the close() below, so the new line is in the file before another process can
    // take the lock.
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    Wsk_errp err = open("r+");
    if (!err && !stream_) {
        err = open("w");
        if (!err)
            err = fprintf_N_check(stream_, path_.c_str(), "%s\n", line);
    } else if (!err) {
        std::string text;
        bool present = false, ends_in_newline = true;
        while (read_whole_line(stream_, text)) {
            // After the loop this tells whether the file's last line was complete.
            ends_in_newline = text.back() == '\n';
            strip_newline(text);
            if (text == line) {
                present = true;
                break;
            }
        }
        if (!present) {
            std::fseek(stream_, 0, SEEK_END);
            // If the file ends in "foo" without a newline, adding "bar" writes a newline first;
            // otherwise the two would merge into "foobar".
            err = fprintf_N_check(stream_, path_.c_str(), "%s%s\n", ends_in_newline ? "" : "\n", line);
        }
    }
    Wsk_errp cerr = close();
    return err ? std::move(err) : std::move(cerr);
}

Wsk_errp Wsk_metadata::append_sized_vector(const char *const *lines, int count)
{
    if (!lines || count <= 0)
        return nullptr;
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    Wsk_errp err = open("a");
    for (int i = 0; !err && i < count; ++i)
        if (lines[i])
            err = fprintf_N_check(stream_, path_.c_str(), "%s\n", lines[i]);
    Wsk_errp cerr = close();
    return err ? std::move(err) : std::move(cerr);
}

Wsk_errp Wsk_metadata::append_vector(const char *const *lines)
{
    if (!lines || !lines[0])
        return nullptr;
    int n = 0;
    while (lines[n])
        ++n;
    // The qualified call always runs the base version, even if a derived class overrides
    // append_sized_vector.
    return Wsk_metadata::append_sized_vector(lines, n);
}

Wsk_errp Wsk_metadata::delete_line_in_place(const char *line)
{
    int fd = wsk_open_regular(path_.c_str(), O_RDWR);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_DELETE_OPEN_FAILED), path_.c_str());
    std::string all, kept;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        all.append(buf, static_cast<std::size_t>(n));
    // The first line is the version line and is kept even if it equals the line to delete.
    bool first = true;
    for (std::size_t pos = 0; pos < all.size();) {
        std::size_t end = all.find('\n', pos);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string text = all.substr(pos, end - pos), bare = text;
        strip_newline(bare);
        if (first || bare != line)
            kept += text;
        first = false;
        pos = end;
    }
    int e = 0;
    // Dropping "a" from a 14-byte file of "VERSION 1", "a" and "b" leaves 12 bytes. They are
    // written over the start, and without the cut to 12 the old "b" line would remain after them.
    // A failed read stops before anything is written.
    if (n < 0 || ::pwrite(fd, kept.data(), kept.size(), 0) != static_cast<ssize_t>(kept.size()) ||
        ::ftruncate(fd, static_cast<off_t>(kept.size())) != 0)
        e = errno;
    if (::close(fd) != 0 && !e)
        e = errno;
    return e ? wsk_make_err(WSK_E_OPEN_WRITE, e, libksm_text(KSM_MD_DELETE_OPEN_FAILED), path_.c_str()) : nullptr;
}

Wsk_errp Wsk_metadata::delete_line(const char *line, int *found)
{
    if (!line || !*line)
        return nullptr;
    std::string tmp = path_ + ".tmp";
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    int dropped = 0;
    // "r+" makes a file that the user may not write fail here, although the later rename depends
    // only on the directory's permissions.
    Wsk_errp err = open("r+");
    if (!err && stream_) {
        struct stat st;
        mode_t mode = ::fstat(fileno(stream_), &st) == 0 ? st.st_mode : static_cast<mode_t>(create_mode());
        FILE *f = create_temp(tmp, mode);
        if (!f) {
            err = wsk_make_err(WSK_E_OPEN_WRITE, errno, libksm_text(KSM_MD_DELETE_OPEN_FAILED), tmp.c_str());
        } else {
            // open has read past the old version line, so the loop below copies entries only and
            // the version line is written anew.
            err = write_vernum(f, tmp.c_str());
            std::string text;
            while (!err && read_whole_line(stream_, text)) {
                std::string bare = text;
                strip_newline(bare);
                if (bare == line)
                    ++dropped;
                else
                    err = fputs_N_check(text.c_str(), f, tmp.c_str());
            }
            // Both files are closed before the rename, and an error from either one prevents it.
            Wsk_errp ferr = close();
            Wsk_errp terr = fclose_N_check(f, tmp.c_str());
            if (!err)
                err = ferr ? std::move(ferr) : std::move(terr);
            if (err || dropped == 0)
                ::unlink(tmp.c_str());
            else
                err = wsk_rename_over(tmp.c_str(), path_.c_str(), libksm_text(KSM_MD_DELETE_RENAME_FAILED));
        }
    }
    // Needed when the version check or create_temp failed with the stream still open; otherwise it
    // does nothing.
    close();
    // No room for the copy (a full disk, a quota): a shorter file needs no new space, so the
    // lines go in place; a lock line must be removable whatever the disk holds.
    if (err && dropped && wsk_no_room(err->system_error()))
        err = delete_line_in_place(line);
    if (found)
        *found = dropped > 0;
    return err;
}

Wsk_errp Wsk_metadata::remove()
{
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_MD_UNLINK_FAILED), path_.c_str());
    return nullptr;
}

bool Wsk_metadata::exists() const
{
    // Also false if stat fails for another reason, such as a directory that may not be searched.
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0;
}

char *Wsk_metadata::get_relname(char *buf) const
{
    const char *dir = workspace_ && workspace_->metadata_dir() ? workspace_->metadata_dir() : WSK_METADATA_DIR;
    std::snprintf(buf, WSK_PATH_MAX, "%s/%s", dir, name_.c_str());
    return buf;
}

Wsk_errp Wsk_metadata::lock()
{
    // Only the outermost call touches the disk. If a caller holds the lock and calls add_line, the
    // count goes from 1 to 2 and back, and the link stays. The count rises only on success, so a
    // failed lock() needs no unlock().
    if (lock_count_ == 0) {
        std::string lockname = path_ + ".lock";
        if (Wsk_errp e = wsk_file_lock(path_.c_str(), lockname.c_str(), 0, &holder_))
            return e;
    }
    ++lock_count_;
    return nullptr;
}

void Wsk_metadata::unlock()
{
    if (--lock_count_ == 0) {
        wsk_file_unlock((path_ + ".lock").c_str(), holder_);
        holder_.clear();
    }
    // An unlock() without a lock() brings the count to -1; resetting it lets the next lock() take
    // the link again.
    if (lock_count_ < 0)
        lock_count_ = 0;
}

bool ok_for_write(Wsk_metadata *obj)
{
    // This checks the version as well, so a writable file of a newer version gives false. The
    // close is needed even then, as the failed check leaves the stream open.
    Wsk_errp e = obj->open("a");
    obj->close();
    return !e;
}
