// File selection: operands, the args file, the -f programs and the default file-list program of
// each named directory, the checks every name passes, and the pairing of the two views of a
// name.
//
// A file-list program runs once in each workspace with its own KEYSTOW_WS_ROOT: the
// destination's in the background with its output in a private temporary file, the source's
// through a pipe; every word either prints is examined once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "ksm_services.h"
#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_smallmd.h"
#include "wsk_transaction.h"
#include "wsk_wake.h"

namespace {

// Never returns null, so callers can build a std::string from the result; a missing workspace or
// an unset name gives "".
const char *abs_of(const Wsk_workspace *ws)
{
    const char *a = ws ? ws->get_absname() : nullptr;
    return a ? a : "";
}

std::string escaped(const char *s) { return shell_escape(s); }

// An error that is never shown: the engine winds up silently after a noted signal.
Wsk_errp interruption() { return wsk_make_err(WSK_E_NONE, EINTR, "%s", ""); }

// The test is done on wide characters so that a multibyte blank of the current locale counts too.
// add_file has refused names of WSK_PATH_MAX bytes or more before calling this, and a name never
// converts to more wide characters than it has bytes, so the buffer holds it whole.
bool has_white_space(const char *name)
{
    wchar_t wide[WSK_PATH_MAX];
    std::mbstate_t st{};
    const char *p = name;
    std::size_t n = std::mbsrtowcs(wide, &p, WSK_PATH_MAX - 1, &st);
    // A name that is not valid in the locale's encoding cannot be converted; it is looked at byte
    // by byte instead of being refused for that.
    if (n == static_cast<std::size_t>(-1)) {
        for (const char *q = name; *q; ++q)
            if (std::isspace(static_cast<unsigned char>(*q)))
                return true;
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (std::iswspace(static_cast<wint_t>(wide[i])))
            return true;
    return false;
}

// "dir/SCCS/s.name" becomes "dir/name" ("SCCS/s.name" becomes "name").
std::string clear_name_of(const std::string &name)
{
    std::size_t slash = name.rfind('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // A plain "s.name" with no directory stays as it is, and so does "SCCS/s.", which has nothing
    // after the prefix.
    if (slash == std::string::npos || last.compare(0, 2, "s.") != 0 || last.size() <= 2)
        return name;
    // For "a/SCCS/s.b", dir is "a/SCCS", dirlast is "SCCS" and above is "a", which gives "a/b".
    std::string dir = name.substr(0, slash);
    std::size_t up = dir.rfind('/');
    std::string dirlast = up == std::string::npos ? dir : dir.substr(up + 1);
    if (dirlast != "SCCS")
        return name;
    std::string above = up == std::string::npos ? "" : dir.substr(0, up);
    return above.empty() ? last.substr(2) : above + "/" + last.substr(2);
}

bool is_kind(const Wsk_ws_file &v, int kind) { return v.filetype()->kind() == kind; }

// Follows symbolic links, so a link that points nowhere counts as missing; names_a_file uses lstat
// and counts it as present.
bool path_exists(const std::string &p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A private temporary file for a destination program's output.
Wsk_errp make_flp_tmpfile(char *name, int *fd)
{
    // The buffer must hold WSK_PATH_MAX bytes; mkstemp writes the chosen name over the X's in
    // place.
    std::snprintf(name, WSK_PATH_MAX, "/tmp/flp.XXXXXX");
    *fd = ::mkstemp(name);
    if (*fd < 0)
        return wsk_make_err(WSK_E_CREATE, errno, libksm_text(KSM_FLP_OUTPUT_UNREADABLE), name);
    // The name stays registered until remove_flp_tmpfile unlinks the file and clears the
    // registration with null.
    wsk_set_incomplete_file(name);
    return nullptr;
}

void remove_flp_tmpfile(const char *name)
{
    ::unlink(name);
    wsk_set_incomplete_file(nullptr);
}

// A file-list program's output, read through a buffer. A read waits beside the wake-up: once
// a signal raised it, the output ends there (the transaction winds up).
class Flp_input {
public:
    // Does not own the descriptor; the caller closes it after the last get().
    explicit Flp_input(int fd) : fd_(fd) {}
    // The next byte; EOF at the end, after a failed read and once the wake-up is raised.
    int get()
    {
        while (pos_ == len_) {
            // Waits without a time limit on both descriptors, so a silent program cannot hold up
            // an interruption. A destination program's regular file always polls as readable, so
            // the same loop serves it.
            struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wsk_wake_fd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return EOF;
            }
            // Looked at before the data, so a raised wake-up wins over output that is ready; bytes
            // already in the buffer are still handed out first.
            if (fds[1].revents)
                return EOF;
            const ssize_t n = ::read(fd_, buf_, sizeof buf_);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of output and a failed read look alike to the caller.
            if (n <= 0)
                return EOF;
            pos_ = 0;
            len_ = std::size_t(n);
        }
        // The cast keeps byte 0xFF at 255; as a negative char it could be mistaken for EOF.
        return static_cast<unsigned char>(buf_[pos_++]);
    }

private:
    int fd_;
    char buf_[16384];
    std::size_t pos_ = 0, len_ = 0;
};

}  // namespace

void Wsk_transaction::update_arg_list()
{
    for (int i = first_operand_; i < argc_; ++i) {
        const char *op = argv_[i];
        char rel[WSK_PATH_MAX];
        // An absolute operand that cannot be made relative is kept as given, and add_file warns
        // about it later.
        if (op[0] == '/' && !determine_relname(op, rel))
            file_names_.emplace_back(rel);
        else
            file_names_.emplace_back(op);
    }
}

void Wsk_transaction::parse_dasha_arg(Wsk_workspace *ws)
{
    std::unique_ptr<Wsk_md_args> md;
    // The args file is optional: a missing workspace or an error from either read adds nothing and
    // is not reported.
    if (!ws || !ws->exists() || ws->get_md_args(md))
        return;
    Wsk_strlist_ptr lines(new Wsk_strlist);
    if (md->get_contents(lines.get()))
        return;
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next) {
        const char *line = Wsk_strlist::text(e);
        if (!line)
            continue;
        // "-f tools/list" adds the program "tools/list"; a line without that prefix is taken whole
        // as a file name, blanks included.
        if (std::strncmp(line, "-f ", 3) == 0)
            flp_programs_.emplace_back(line + 3);
        else
            file_names_.emplace_back(line);
    }
}

// Makes a workspace-relative name in out, which must hold WSK_PATH_MAX bytes. The source is tried
// before the destination, first with the name as spelled and then with its dots removed. The one
// error returned is that of removing the dots.
Wsk_errp Wsk_transaction::determine_relname(const char *name, char *out)
{
    auto under = [&](const char *path) {
        return (source_ && source_->is_under_ws(path, out)) || (destination_ && destination_->is_under_ws(path, out));
    };
    if (under(name))
        return nullptr;
    char clean[WSK_PATH_MAX], abs[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_path_remove_dots(name, clean))
        return e;
    if (wsk_abspath(clean, abs, sizeof abs) && under(abs))
        return nullptr;
    // A path under neither workspace is read as relative to the root: "//lib/a.c" becomes
    // "lib/a.c". A bare "/" becomes empty, which add_file refuses.
    while (*name == '/')
        ++name;
    std::snprintf(out, WSK_PATH_MAX, "%s", name);
    return nullptr;
}

Wsk_errp Wsk_transaction::determine_files()
{
    wsk_timing_start(timer_determine_files_.get());
    // Both conflict sets are filled before the first name is examined.
    for (bool src : {true, false}) {
        Wsk_workspace *ws = src ? source_ : destination_;
        Wsk_strlist_ptr list;
        if (ws && ws->exists()) {
            if (Wsk_errp e = ws->get_conflicts(list))
                return e;
            for (Wsk_listelem *el = list->first(); el != list->end(); el = el->next)
                if (Wsk_strlist::text(el))
                    (src ? src_conflicts_ : dst_conflicts_).insert(Wsk_strlist::text(el));
        }
    }
    for (const std::string &program : flp_programs_)
        if (Wsk_errp e = run_gen_flp(program.c_str()))
            return e;
    // Names that yielded nothing are erased, so file_names_ ends up with the operands that were
    // found. That also drops a repeat such as "./a" after "a", and an operand that a -f program
    // has already listed.
    for (auto it = file_names_.begin(); it != file_names_.end();) {
        int found = 0;
        if (Wsk_errp e = add_file(it->c_str(), &found))
            return e;
        it = found ? std::next(it) : file_names_.erase(it);
    }
    // The two halves of a rename may arrive under different names, so matching waits until the
    // programs and operands have all been taken.
    Wsk_errp e = renames_->match_up_files(rename_candidates_);
    wsk_timing_stop(timer_determine_files_.get());
    return e;
}

// A refused name gives a warning, a null result and found 0, so one bad word does not end a whole
// list. A returned error ends the selection.
Wsk_errp Wsk_transaction::add_file(const char *given, int *found)
{
    *found = 0;
    if (interrupted())
        return interruption();
    // A file-list program may print a word of any length; no path is that long.
    if (std::strlen(given) >= std::size_t(WSK_PATH_MAX)) {
        issue_warning(WSK_E_NAME_TOO_LONG, 0, libksm_text(KSM_NAME_TOO_LONG), given, WSK_PATH_MAX - 1);
        return nullptr;
    }
    char rel[WSK_PATH_MAX];
    const char *name = given;
    if (given[0] == '/') {
        if (determine_relname(given, rel)) {
            issue_warning(WSK_E_NAME_TOO_MANY_DOTDOTS, 0, libksm_text(KSM_TOO_MANY_DOTDOTS), given);
            return nullptr;
        }
        name = rel;
    }
    if (!*name) {
        issue_warning(WSK_E_EMPTY_FILENAME, 0, "%s", libksm_text(KSM_ZERO_LENGTH_NAME));
        return nullptr;
    }
    // The metadata files would join such a name to the next line.
    const bool ends_in_backslash = name[std::strlen(name) - 1] == '\\';
    char clean[WSK_PATH_MAX];
    // A failure here is kept for later, so that a name with several faults is reported for a
    // blank, a '#' or a trailing backslash first.
    const bool cleaned_ok = !wsk_path_remove_dots(name, clean);
    const std::string cleaned = cleaned_ok ? clear_name_of(clean) : std::string();
    // A name taken before passed the checks below: cleaning keeps every character they look at.
    if (cleaned_ok && !ends_in_backslash && seen_names_.count(cleaned))
        return nullptr;
    if (has_white_space(name)) {
        issue_warning(WSK_E_NAME_WHITESPACE, 0, libksm_text(KSM_NAME_WHITESPACE), name);
        return nullptr;
    }
    if (std::strchr(name, '#')) {
        issue_warning(WSK_E_NAME_COMMENT_CHAR, 0, libksm_text(KSM_NAME_COMMENT_CHAR), name, '#');
        return nullptr;
    }
    if (ends_in_backslash) {
        issue_warning(WSK_E_NAME_ENDS_IN_BACKSLASH, 0, libksm_text(KSM_ENDS_IN_BACKSLASH), name);
        return nullptr;
    }
    if (!cleaned_ok) {
        issue_warning(WSK_E_NAME_TOO_MANY_DOTDOTS, 0, libksm_text(KSM_TOO_MANY_DOTDOTS_CLEANED), name);
        return nullptr;
    }
    const std::string_view metadata = WSK_METADATA_DIR;
    const std::string_view cleaned_path = clean;
    // The metadata directory and what lies below it are skipped without a warning. Comparing with
    // the slash included lets through a sibling whose name merely starts the same way.
    if (cleaned_path == metadata || cleaned_path.compare(0, metadata.size() + 1, WSK_METADATA_DIR "/") == 0)
        return nullptr;
    // The name must be recorded before the file is examined: a directory's list program may print
    // the directory itself, and would otherwise be started again without end.
    if (!seen_names_.insert(cleaned).second)
        return nullptr;

    wsk_timing_start(timer_create_ws_files_.get());
    auto from = std::make_unique<Wsk_ws_file>(source_, cleaned.c_str());
    from->fillin(this);
    auto to = std::make_unique<Wsk_ws_file>(destination_, cleaned.c_str());
    // A child just made in an empty place has nothing to look up, so its view stays as
    // constructed.
    if (!(child_created_ && child_root_empty_))
        to->fillin(this);
    wsk_timing_stop(timer_create_ws_files_.get());
    auto f = wsk_file_create(std::move(from), std::move(to));
    if (is_relname_symlink(cleaned.c_str(), *f)) {
        // Without links_fail_ the name is dropped with a warning. With it the file is kept and
        // counted as a contents error, so the failure shows in the result.
        if (!links_fail_) {
            issue_warning(WSK_E_SYMLINK_IN_PATH, 0, libksm_text(KSM_SYMLINK_IN_PATH), cleaned.c_str());
            return nullptr;
        }
        ++examined_;
        f->contents_err = wsk_make_err(WSK_E_SYMLINK_IN_PATH, 0, libksm_text(KSM_UNDO_THROUGH_LINK), cleaned.c_str());
        count(st_contents_errors);
        files_.push_back(std::move(f));
        *found = 1;
        return nullptr;
    }
    // The name goes on as given, so later warnings show what the user or the program wrote.
    return add_wsk_file(std::move(f), given, found);
}

std::unique_ptr<Wsk_file> Wsk_transaction::wsk_file_create(std::unique_ptr<Wsk_ws_file> from,
                                                           std::unique_ptr<Wsk_ws_file> to)
{
    return std::make_unique<Wsk_file>(std::move(from), std::move(to));
}

Wsk_errp Wsk_transaction::add_wsk_file(std::unique_ptr<Wsk_file> f, const char *name, int *found)
{
    *found = 0;
    if (!f->from->exists && !f->to->exists) {
        // An unknown type on both sides means nothing is there at all; any other type means
        // something is there but is not under SCCS.
        bool nothing = is_kind(*f->from, Wsk_filetype::unknown) && is_kind(*f->to, Wsk_filetype::unknown);
        if (nothing)
            issue_warning(WSK_E_EXISTS_NOWHERE, 0, libksm_text(KSM_EXISTS_NOWHERE), name);
        else
            issue_warning(WSK_E_NOT_UNDER_SCCS, 0, libksm_text(KSM_NOT_UNDER_SCCS), name);
        return nullptr;
    }
    *found = 1;
    // A lock failure belongs to this file alone: it is stored in contents_err and the selection
    // goes on.
    if (Wsk_errp locked = take_lock_failure(*f)) {
        ++examined_;
        f->contents_err = std::move(locked);
        count(st_contents_errors);
        files_.push_back(std::move(f));
        return nullptr;
    }
    if (!f->from->compatible_filetypes(f->to.get())) {
        ++examined_;
        f->cross_type = true;
        // The list gets a plain pointer while files_ takes ownership on the next line; moving the
        // unique_ptr does not move the Wsk_file, so the pointer stays good.
        blocks_.add_cross_type_list(f.get());
        files_.push_back(std::move(f));
        return nullptr;
    }
    // A directory is not examined or stored itself. Its list program runs and each word printed
    // comes back through add_file, so this call can nest. f must live until it returns, because
    // the name passed belongs to it.
    if (is_kind(*f->from, Wsk_filetype::directory) || is_kind(*f->to, Wsk_filetype::directory))
        return run_dir_flp(f->from->name());

    wsk_timing_start(timer_determine_states_.get());
    ++examined_;
    // An error in deciding one file is recorded on it and does not stop the others.
    if (Wsk_errp e = decide(f.get())) {
        f->contents_err = std::move(e);
        count(st_contents_errors);
    }
    wsk_timing_stop(timer_determine_states_.get());
    // Checked after decide so that a file whose examination may have been cut short is not stored.
    if (interrupted())
        return interruption();
    if (f->rename_candidate) {
        // Takes back the increment above; the candidate is held for match_up_files instead of
        // going into files_.
        --examined_;
        rename_candidates_.push_back(std::move(f));
        return nullptr;
    }
    // A clean file with nothing to do is dropped. One with both a contents and a name change adds
    // one to each of those counters but only one to actions_. A file with an error or a problem is
    // stored without being counted there.
    if (!f->contents_err && !are_problems(f.get())) {
        if (!f->has_action())
            return nullptr;
        if (f->contents_state != Wsk_file::no_contents)
            ++contents_changes_;
        if (f->name_state != Wsk_file::no_name)
            ++name_changes_;
        ++actions_;
    }
    files_.push_back(std::move(f));
    return nullptr;
}

// ---- file-list programs ----

void Wsk_transaction::first_echo()
{
    if (first_echo_) {
        printf("\n");
        first_echo_ = false;
    }
}

Wsk_errp Wsk_transaction::start_flp(Wsk_workspace *ws, const std::string &command, int out_fd, pid_t *pid)
{
    // Set in this process and inherited by the child, so it must be set anew before each start; a
    // destination program already running keeps its own value.
    wsk_setenv("KEYSTOW_WS_ROOT", abs_of(ws));
    // -e: a cd that fails ends the shell instead of running the program elsewhere.
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-e"), const_cast<char *>("-c"),
                    const_cast<char *>(command.c_str()), nullptr};
    Ksm_spawn req;
    req.path = "/bin/sh";
    req.argv = argv;
    req.stdout_fd = out_fd;
    req.own_group = true;  // a lister's own children end with it
    // Outside the terminal's foreground group a read of the terminal would stop it for ever.
    const int no_input = ::isatty(0) ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    req.stdin_fd = no_input;
    Wsk_errp e = ksm_spawn(req, pid);
    if (no_input >= 0)
        ::close(no_input);
    // The error is rebuilt to name the command, keeping the system error of the failed spawn.
    if (e)
        return wsk_make_err(WSK_E_NOT_EXECUTED, e->system_error(), libksm_text(KSM_FLP_NOT_RUN), command.c_str());
    return nullptr;
}

// One workspace having the name is enough, since either side's program may list files the other
// lacks.
bool Wsk_transaction::names_a_file(const std::string &name) const
{
    struct stat st;
    if (name[0] == '/')
        return ::lstat(name.c_str(), &st) == 0;
    for (const Wsk_workspace *ws : {source_, destination_})
        if (ws && ::lstat((std::string(abs_of(ws)) + "/" + name).c_str(), &st) == 0)
            return true;
    return false;
}

// Stops at the first error but empties the list in any case, so no word is taken twice.
Wsk_errp Wsk_transaction::take_words(std::vector<std::string> &words)
{
    Wsk_errp err;
    for (const std::string &word : words) {
        int found = 0;
        if ((err = add_file(word.c_str(), &found)))
            break;
    }
    words.clear();
    return err;
}

// Works one batch behind: it starts reading the s-file heads of next, then examines ready, whose
// heads were started by the call before. With batches A and B, the first call starts A and
// examines nothing, the second starts B and examines A, and a third with an empty next examines B.
Wsk_errp Wsk_transaction::take_flp_words(std::vector<std::string> &next, std::vector<std::string> &ready)
{
    // A child made now has no s-files to compare with: nothing to read ahead.
    const bool compared = !(child_created_ && child_root_empty_);
    std::vector<Wsk_head_pages::Request> heads;
    for (const std::string &word : compared ? next : std::vector<std::string>()) {
        // The name add_file makes of the word; a word it refuses only reads ahead for nothing.
        char rel[WSK_PATH_MAX], clean[WSK_PATH_MAX], path[WSK_PATH_MAX];
        const char *name = word.c_str();
        if (word.size() >= std::size_t(WSK_PATH_MAX))
            continue;
        if (name[0] == '/') {
            if (determine_relname(name, rel))
                continue;
            name = rel;
        }
        if (!*name || wsk_path_remove_dots(name, clean))
            continue;
        const std::string cleaned = clear_name_of(clean);
        // A name already taken will be skipped by add_file, so its heads are not needed.
        if (seen_names_.count(cleaned))
            continue;
        Wsk_head_pages::Request r;
        r.source_path = Wsk_ws_file(source_, cleaned.c_str()).get_rel_sdotname(path);
        r.destination_path = Wsk_ws_file(destination_, cleaned.c_str()).get_rel_sdotname(path);
        heads.push_back(std::move(r));
    }
    // The new batch is started before the wait for the old one, so its reads can proceed while the
    // old words are examined.
    head_pages_[1 - taking_].start(src_root_fd_, dst_root_fd_, std::move(heads));
    head_pages_[taking_].wait();
    Wsk_errp err = take_words(ready);
    head_pages_[taking_].clear();
    taking_ = 1 - taking_;
    ready = std::move(next);
    // After an error the batch just started will not be examined, so its pages are dropped as
    // well.
    if (err)
        head_pages_[taking_].clear();
    return err;
}

Wsk_errp Wsk_transaction::read_flp_words(int fd, bool source)
{
    // Names are separated by white space; a line that names a file whole is one name, so
    // that blanks in a workspace's path or a file's name do not split it.
    constexpr std::size_t batch = 512;
    std::vector<std::string> words, ready;
    std::string line;
    Flp_input in(fd);
    for (;;) {
        // End of input is handled like a newline, so a last line without one still counts.
        const int c = in.get();
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        std::size_t first = line.find_first_not_of(" \t\r\f\v");
        std::size_t last = line.find_last_not_of(" \t\r\f\v");
        std::string whole = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        // With a workspace at "/my ws", the line "/my ws/a.c" is kept whole and add_file makes it
        // "a.c"; split, it would become "/my" and "ws/a.c". The file system is asked only when the
        // trimmed line has a blank inside.
        if (!whole.empty() && whole.find_first_of(" \t\r\f\v") != std::string::npos && names_a_file(whole)) {
            words.push_back(whole);
        } else {
            std::string word;
            // The added blank ends the last word, so no separate step is needed after the loop.
            for (char ch : whole + " ") {
                if (!std::isspace(static_cast<unsigned char>(ch))) {
                    word += ch;
                } else if (!word.empty()) {
                    words.push_back(word);
                    word.clear();
                }
            }
        }
        line.clear();
        // Destination words are taken line by line without reading ahead; source words gather into
        // batches, which may pass 512 because a line is never divided between two.
        if (!source) {
            if (Wsk_errp e = take_words(words))
                return e;
        } else if (words.size() >= batch || c == EOF) {
            if (Wsk_errp e = take_flp_words(words, ready))
                return e;
            // The call above only started the last batch and examined the one before; this second
            // call, with no new words, examines the last.
            if (c == EOF)  // the last batch
                if (Wsk_errp e = take_flp_words(words, ready))
                    return e;
        }
        // Flp_input also reports EOF when the wake-up is raised, so an interrupted list must not
        // pass for a complete one.
        if (c == EOF)
            return interrupted() ? interruption() : nullptr;
    }
}

Wsk_errp Wsk_transaction::run_flp(Wsk_workspace *ws, const std::string &command)
{
    first_echo();
    printf("%s\n", command.c_str());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return wsk_make_err(WSK_E_NOT_EXECUTED, errno, libksm_text(KSM_FLP_NOT_RUN), command.c_str());
    pid_t pid = 0;
    // The parent's write end is closed right after this; while it stayed open, the read end would
    // never report the end of the output.
    Wsk_errp err = start_flp(ws, command, fds[1], &pid);
    ::close(fds[1]);
    if (!err) {
        err = read_flp_words(fds[0], true);
        for (Wsk_head_pages &pages : head_pages_)
            pages.stop();  // the list has ended or failed
        // The program leads its own process group, so the negative pid reaches its children as
        // well.
        if (err)
            ::kill(-pid, SIGTERM);
    }
    ::close(fds[0]);
    if (!pid)
        return err;
    // The read end is closed by now, so a program still writing gets a broken pipe instead of
    // blocking on a full one while this waits.
    Wsk_errp status = ksm_wait_shell(pid, command.c_str());
    // A failure while taking the words wins over the exit status, which may merely be the result
    // of the signal sent above.
    return err ? std::move(err) : std::move(status);
}

Wsk_transaction::Flp_background::~Flp_background()
{
    // An empty name means no file was made. Removal here covers each way out of the functions that
    // hold a Flp_background.
    if (tmpfile[0])
        remove_flp_tmpfile(tmpfile);
}

Wsk_errp Wsk_transaction::start_flp_bg(Wsk_workspace *ws, const std::string &command, std::string echo,
                                       Flp_background *bg)
{
    int fd = -1;
    if (Wsk_errp e = make_flp_tmpfile(bg->tmpfile, &fd))
        return e;
    ::close(fd);  // the shell writes it
    const std::string redirect = escaped(bg->tmpfile);
    // The redirection applies to the last command of the line, so in "cd DIR; PROGRAM" the
    // program's output goes to the file.
    bg->command = command + "> " + redirect;
    // "%T" marks where the echo shows the temporary file; an echo without it, as for a directory,
    // is printed with no redirection.
    std::size_t at = echo.find("%T");
    if (at != std::string::npos)
        echo.replace(at, 2, redirect);
    first_echo();
    printf("%s &\n", echo.c_str());
    return start_flp(ws, bg->command, -1, &bg->pid);
}

Wsk_errp Wsk_transaction::read_flp_output(const Flp_background &bg)
{
    if (!bg.pid)
        return nullptr;
    // The file is read only after the program has ended, so it is complete; a failing exit status
    // is returned and the output is left unread.
    if (Wsk_errp e = ksm_wait_shell(bg.pid, bg.command.c_str()))
        return e;
    if (interrupted())
        return interruption();
    int fd = ::open(bg.tmpfile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_READ, errno, libksm_text(KSM_FLP_OUTPUT_UNREADABLE), bg.tmpfile);
    Wsk_errp err = read_flp_words(fd, false);
    ::close(fd);
    return err;
}

// Takes the result of the source's run and then collects the destination's program. A source error
// ends that program's group but it is still waited for, so no child is left behind, and the
// source's error is the one returned.
Wsk_errp Wsk_transaction::end_flp_pair(Flp_background &bg, Wsk_errp err)
{
    if (!bg.pid)
        return err;
    if (err)
        ::kill(-bg.pid, SIGTERM);
    Wsk_errp dst_err = read_flp_output(bg);
    return err ? std::move(err) : std::move(dst_err);
}

bool Wsk_transaction::should_run_dir_flp(Wsk_workspace *ws, const char *dir)
{
    // A directory present in just one workspace is listed only there.
    return ws && ws->get_def_flp() && path_exists(std::string(abs_of(ws)) + "/" + dir);
}

// The program is the workspace's command as it stands; the directory is escaped.
Wsk_errp Wsk_transaction::run_dir_flp_in_ws_bg(Wsk_workspace *ws, const char *dir, Flp_background *bg)
{
    // Leaves bg->pid at 0, which tells end_flp_pair that there is nothing to collect.
    if (!should_run_dir_flp(ws, dir))
        return nullptr;
    const std::string root = abs_of(ws);
    const char *program = ws->get_def_flp();
    // The echo names the directory as it is.
    return start_flp_bg(ws, "cd " + escaped(root.c_str()) + "/" + escaped(dir) + "; " + program,
                        "cd " + root + "/" + dir + "; " + program, bg);
}

Wsk_errp Wsk_transaction::run_dir_flp_in_ws(Wsk_workspace *ws, const char *dir)
{
    if (!should_run_dir_flp(ws, dir))
        return nullptr;
    return run_flp(ws, "cd " + escaped(abs_of(ws)) + "/" + escaped(dir) + "; " + ws->get_def_flp());
}

Wsk_errp Wsk_transaction::run_dir_flp(const char *dir)
{
    Flp_background bg;
    if (Wsk_errp e = run_dir_flp_in_ws_bg(destination_, dir, &bg))
        return e;
    // The source's program runs to its end while this argument is evaluated, alongside the
    // destination's; only then are the destination's words read.
    return end_flp_pair(bg, run_dir_flp_in_ws(source_, dir));
}

namespace {

// "cd ROOT; PROGRAM" (an absolute one) or "cd ROOT; ./PROGRAM" when WS has it.
bool gen_flp_command(Wsk_workspace *ws, const char *program, std::string *command)
{
    if (!ws)
        return false;
    const bool absolute = program[0] == '/';
    const std::string root = abs_of(ws);
    // An absolute program is looked for as it stands, so one outside both workspaces runs once in
    // each. A relative one must exist below this root, and gets "./" so that the shell does not
    // search PATH for it.
    if (!path_exists(absolute ? program : root + "/" + program))
        return false;
    *command = "cd " + escaped(root.c_str()) + "; " + (absolute ? "" : "./") + escaped(program);
    return true;
}

}  // namespace

Wsk_errp Wsk_transaction::run_gen_flp_in_ws_bg(Wsk_workspace *ws, const char *program, bool *exists,
                                               Flp_background *bg)
{
    std::string command;
    *exists = gen_flp_command(ws, program, &command);
    return *exists ? start_flp_bg(ws, command + " ", command + " > %T", bg) : nullptr;
}

Wsk_errp Wsk_transaction::run_gen_flp_in_ws(Wsk_workspace *ws, const char *program, bool *exists)
{
    std::string command;
    *exists = gen_flp_command(ws, program, &command);
    return *exists ? run_flp(ws, command) : nullptr;
}

Wsk_errp Wsk_transaction::run_gen_flp(const char *given)
{
    char rel[WSK_PATH_MAX];
    const char *name = given;
    // A program inside a workspace is made relative so that each side runs its own copy:
    // "/w/bin/list" with the source at "/w" becomes "bin/list".
    if (given[0] == '/' && ((source_ && source_->is_under_ws(given, rel)) ||
                            (destination_ && destination_->is_under_ws(given, rel))))
        name = rel;
    Flp_background bg;
    bool in_destination = false, in_source = false;
    if (Wsk_errp e = run_gen_flp_in_ws_bg(destination_, name, &in_destination, &bg))
        return e;
    Wsk_errp err = end_flp_pair(bg, run_gen_flp_in_ws(source_, name, &in_source));
    // Missing from one workspace is no error; when it is missing from both, nothing has run and
    // the name is reported as given.
    if (!in_destination && !in_source)
        return wsk_make_err(WSK_E_FLP_MISSING, 0, libksm_text(KSM_FLP_MISSING), given);
    return err;
}

// ---- symbolic links on the way to a file ----

bool Wsk_transaction::is_relname_symlink(const char *name, const Wsk_file &f)
{
    const Wsk_ws_file &from = *f.from, &to = *f.to;
    // Types that do not match are left for add_wsk_file to record as a cross-type conflict.
    if (!from.compatible_filetypes(&to))
        return false;
    if (is_kind(from, Wsk_filetype::symlink) || is_kind(to, Wsk_filetype::symlink))
        return true;
    std::string dir;
    if (is_kind(from, Wsk_filetype::directory) || is_kind(to, Wsk_filetype::directory)) {
        dir = name;
    } else {
        char d[WSK_PATH_MAX];
        wsk_parse_filename(name, d, nullptr);
        dir = d;
    }
    std::size_t slash = dir.rfind('/');
    // The s-file's directory is tested along with those above it: "src/a.c" leads to "src/SCCS",
    // then "src". A file at the top leads to just "SCCS".
    if ((slash == std::string::npos ? dir : dir.substr(slash + 1)) != "SCCS")
        dir = dir == "." ? "SCCS" : dir + "/SCCS";
    if (from.exists && is_dir_symlink(dir, abs_of(source_)))
        return true;
    // An action may write there whether or not the file is there now (a create, a rename
    // back); a child made now in an empty place holds no link.
    return !(child_created_ && child_root_empty_) && is_dir_symlink(dir, abs_of(destination_));
}

bool Wsk_transaction::is_dir_symlink(const std::string &path, const char *root)
{
    // The recursion ends at the workspace root, which is not itself tested.
    if (path == "." || path.empty())
        return false;
    if (!link_cache_)
        link_cache_ = std::make_unique<Wsk_str_int_hash>(-1);
    // The key includes the root, so the same relative path in the two workspaces has two entries.
    std::string full = std::string(root) + "/" + path;
    int known = link_cache_->lookup(full.c_str());
    // -1 is the hash's value for an absent key, so a stored 0 is a remembered "no link" and saves
    // the lstat calls.
    if (known != -1)
        return known == 1;
    std::size_t slash = path.rfind('/');
    std::string up = slash == std::string::npos ? "." : path.substr(0, slash);
    struct stat st;
    // A missing directory is made below the directories above it.
    bool answer = (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) || is_dir_symlink(up, root);
    // The recursion stores an answer for each directory it visits, so later files in the same tree
    // stop at the first one known.
    link_cache_->set(full.c_str(), answer ? 1 : 0);
    return answer;
}
