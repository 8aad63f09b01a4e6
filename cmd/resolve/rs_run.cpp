// Child processes, the two-way merge and the three-way merge of resolve.
#include "rs_run.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_exec.h"
#include "wsk_file.h"

namespace {
// The pointers borrow the strings of ARGS, so ARGS must stay alive and unchanged while the vector
// is in use. The closing null ends the argument list for exec.
std::vector<char *> argv_of(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

Wsk_errp start(const std::vector<char *> &argv, int in_fd, int out_fd, pid_t *pid)
{
    Ksm_spawn req{argv[0], argv.data()};
    req.stdin_fd = in_fd;
    req.stdout_fd = out_fd;
    return ksm_spawn(req, pid);
}

// Collects the child and turns its status into an error and an exit status in *RC. A started child
// has to come through here once, or it stays a zombie until resolve exits.
Wsk_errp wait_for(pid_t pid, const std::vector<char *> &argv, int *rc)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return wsk_make_err(WSK_E_START_COMMAND, errno, gettext("Cannot wait for \"%s\""), argv[0]);
    return wsk_decode_wait(status, argv[0], argv.data(), rc);
}

// A new file "<PREFIX>.XXXXXX" made with mkstemp.
int make_beside(const std::string &prefix, std::string &name)
{
    std::string templ = prefix + ".XXXXXX";
    // mkstemp overwrites the X's in place, so it gets a writable, null-terminated copy rather than
    // the string itself.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    name = buf.data();
    return fd;
}

Wsk_errp read_err(const std::string &path)
{
    return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_COPY_OPEN_SOURCE), path.c_str());
}

Wsk_errp create_err(const std::string &path)
{
    return wsk_make_err(WSK_E_OPEN_WRITE, errno, libutil_text(UTIL_MAIL_OPEN_WRITE_FAILED), path.c_str());
}

// The bytes a merge of CHILD and PARENT writes at most: both texts and a block for the markers.
unsigned long long merge_room(const std::string &child, const std::string &parent)
{
    // Both are zeroed first, so a file that stat cannot read adds nothing. With 3000 and 2000
    // bytes and a block size of 4096 the result is 9096.
    struct stat c {}, p {};
    stat(child.c_str(), &c);
    stat(parent.c_str(), &p);
    return static_cast<unsigned long long>(c.st_size) + static_cast<unsigned long long>(p.st_size) +
           static_cast<unsigned long long>(c.st_blksize);
}

// TMP renamed over TARGET, which a device, FIFO or directory never is.
Wsk_errp rename_into_place(const std::string &tmp, const std::string &target)
{
    return wsk_rename_over(tmp.c_str(), target.c_str(), libksm_text(KSM_RENAME_TMP_FAILED));
}
}

// Quotes have no meaning here: a quoted "a b" becomes two words. A blank value gives an empty
// vector, for which rs_run starts nothing.
std::vector<std::string> rs_split_words(const std::string &value)
{
    std::vector<std::string> words;
    std::istringstream in(value);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

Wsk_errp rs_run(const std::vector<std::string> &args, int in_fd, int out_fd, int *rc)
{
    // Nothing to run counts as success, and *RC keeps the value the caller gave it.
    if (args.empty())
        return nullptr;
    std::vector<char *> argv = argv_of(args);
    pid_t pid = -1;
    if (Wsk_errp e = start(argv, in_fd, out_fd, &pid))
        return e;
    return wait_for(pid, argv, rc);
}

Wsk_errp rs_run_pipe(const std::vector<std::string> &first, const std::vector<std::string> &second, int ok_rc)
{
    int fds[2];
    // Close-on-exec keeps the first child from inheriting the read end, so that it still gets a
    // broken pipe when the second one quits early.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return wsk_make_err(WSK_E_START_COMMAND, errno, gettext("Cannot make a pipe for \"%s\""), first[0].c_str());
    std::vector<char *> a1 = argv_of(first), a2 = argv_of(second);
    pid_t p1 = -1, p2 = -1;
    Wsk_errp err = start(a1, -1, fds[1], &p1);
    // The second command sees end of input only when no write end is left open, so ours must go
    // before the waits.
    close(fds[1]);
    if (!err)
        err = start(a2, fds[0], -1, &p2);
    // If the second command did not start, this removes the last reader, and the first one fails
    // on its writes instead of blocking for ever on a full pipe.
    close(fds[0]);
    int rc = 0;
    // Both children are waited for even after an error, and the earliest error is the one
    // returned. With OK_RC 1, a first command such as diff may exit with 1, while 2 is reported.
    if (p1 > 0) {
        Wsk_errp e = wait_for(p1, a1, &rc);
        if (e && !err && !(e->code() == WSK_E_COMMAND_FAILED && rc <= ok_rc))
            err = std::move(e);
    }
    if (p2 > 0)
        if (Wsk_errp e = wait_for(p2, a2, &rc); e && !err)
            err = std::move(e);
    return err;
}

// Walks through CHILD in step with diff's normal output: lines before a hunk are copied from
// CHILD, the hunk's own lines are taken from diff and put between markers. The text is built in a
// temporary file, so OUT changes only after everything else has succeeded.
Wsk_errp rs_two_way_merge(const std::string &child, const std::string &parent, const std::string &out)
{
    std::vector<std::string> args = {"diff", child, parent};
    std::vector<char *> argv = argv_of(args);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return wsk_make_err(WSK_E_NOT_EXECUTED, errno, gettext("Could not execute \"%s\""), "diff");
    pid_t pid = -1;
    Wsk_errp err = start(argv, -1, fds[1], &pid);
    close(fds[1]);
    if (err) {
        close(fds[0]);
        return wsk_make_err(WSK_E_NOT_EXECUTED, 0, gettext("Could not execute \"%s\""),
                            wsk_arglist_text(argv.data()).c_str());
    }
    FILE *diff = fdopen(fds[0], "r");
    std::ifstream in(child);
    std::string tmp;
    int out_fd = make_beside(out, tmp);
    FILE *merged = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
    if (!in)
        err = read_err(child);
    else if (!merged)
        err = create_err(out);
    int conflicts = 0;
    int copied = 0;  // child lines copied or skipped so far
    std::string line;
    auto copy_to = [&](int n) {
        while (copied < n && std::getline(in, line)) {
            std::fprintf(merged, "%s\n", line.c_str());
            ++copied;
        }
    };
    // Diff has already supplied the text of this line; reading it from CHILD only keeps the
    // position in step.
    auto skip_child = [&]() {
        std::getline(in, line);
        ++copied;
    };
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    std::string pending;  // a diff line read ahead
    bool have_pending = false;
    // One line of look-ahead: the line that ends a hunk is normally the header of the next, so the
    // inner loop hands it back through PENDING.
    auto next = [&](std::string &l) {
        if (have_pending) {
            l = pending;
            have_pending = false;
            return true;
        }
        if ((len = getline(&buf, &cap, diff)) < 0)
            return false;
        l.assign(buf, std::size_t(len));
        return true;
    };
    std::string d;
    while (!err && next(d)) {
        char *end = nullptr;
        // For the header "5,7c6" this gives n = 5, the ",7" is passed over and the command letter
        // is 'c'. Lines without a leading number or a known letter are ignored.
        long n = std::strtol(d.c_str(), &end, 10);
        if (end == d.c_str())
            continue;
        if (*end == ',')
            std::strtol(end + 1, &end, 10);
        char cmd = *end;
        if (cmd != 'a' && cmd != 'c' && cmd != 'd')
            continue;
        ++conflicts;
        copy_to(cmd == 'a' ? int(n) : int(n) - 1);
        std::fprintf(merged, "<<<<<<< %s\n", (cmd == 'a' ? parent : child).c_str());
        // An addition has no child side and starts with parent lines at once; a change gets there
        // at its "---" line.
        bool in_parent = cmd == 'a';
        while (next(d)) {
            if (d.compare(0, 2, "< ") == 0 && !in_parent) {
                std::fputs(d.c_str() + 2, merged);
                skip_child();
            } else if (d.compare(0, 2, "> ") == 0 && (in_parent || cmd == 'c')) {
                std::fputs(d.c_str() + 2, merged);
            } else if (d.compare(0, 3, "---") == 0 && cmd == 'c') {
                std::fputs("=======\n", merged);
                in_parent = true;
            } else if (d.compare(0, 2, "\\ ") == 0) {
                // This is diff's remark about a missing final newline, not text of either file.
                continue;
            } else {
                pending = d;
                have_pending = true;
                break;
            }
        }
        // Only a change has two sides and closes with the parent's name. An addition or deletion
        // has no "=======" line and closes with a bare "<<<<<<<".
        if (cmd == 'c')
            std::fprintf(merged, ">>>>>>> %s\n", parent.c_str());
        else
            std::fputs("<<<<<<<\n", merged);
    }
    std::free(buf);
    if (!err) {
        // copy_to stops at the end of CHILD, so the huge bound simply means the rest of the file.
        copy_to(1 << 30);
        std::printf(conflicts == 1 ? gettext("warning: %d unresolved conflict during merge.\n")
                                   : gettext("warning: %d unresolved conflicts during merge.\n"),
                    conflicts);
    }
    if (merged && std::fclose(merged) != 0 && !err)
        err = wsk_make_err(WSK_E_OPEN_WRITE, errno, libutil_text(UTIL_WRITE_FAILED), tmp.c_str());
    else if (!merged && out_fd >= 0)
        close(out_fd);
    // Closing the read end before the wait lets a diff that is still writing, after an error here,
    // end instead of blocking. Its exit status 1 only says that the files differ.
    std::fclose(diff);
    int rc = 0;
    if (Wsk_errp e = wait_for(pid, argv, &rc); e && !err && !(e->code() == WSK_E_COMMAND_FAILED && rc == 1))
        err = std::move(e);
    if (!err)
        err = rename_into_place(tmp, out);
    if (err && out_fd >= 0)
        wsk_remove_output(tmp.c_str());
    return err;
}

// The whole of FROM is held in memory. An empty FROM skips the write loop and leaves TO empty.
Wsk_errp rs_copy_over(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return read_err(from);
    std::string tmp;
    int fd = make_beside(to, tmp);
    if (fd < 0)
        return create_err(to);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string &s = text.str();
    // A short write is followed by one for the rest, which tells why (ENOSPC, ...).
    Wsk_errp err;
    for (std::size_t done = 0; !err && done < s.size();) {
        // Cleared so that a write that returns 0 without setting errno can be told apart and
        // reported as lack of space.
        errno = 0;
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = errno ? wsk_make_err(WSK_E_WRITE, errno, libutil_text(UTIL_WRITE_FAILED), tmp.c_str())
                        : wsk_make_err(WSK_E_WRITE, 0, libutil_text(UTIL_WRITE_NO_SPACE), tmp.c_str());
        else
            done += std::size_t(n);
    }
    // Some file systems report a failed write only at close, so this is checked before TO is
    // replaced.
    if (close(fd) != 0 && !err)
        err = wsk_make_err(WSK_E_WRITE, errno, libutil_text(UTIL_WRITE_FAILED), tmp.c_str());
    if (!err)
        err = rename_into_place(tmp, to);
    if (err)
        wsk_remove_output(tmp.c_str());
    return err;
}

// The merge program puts its result into the child's file. The child's text is therefore saved
// under /tmp first, the result is renamed to MERGED, and the saved text is copied back. The three
// inputs must lie in one directory, because the program gets bare file names.
Wsk_errp rs_three_way_merge(const std::string &run_dir, const std::string &child, const std::string &ancestor,
                            const std::string &parent, const std::string &merged)
{
    auto base = [](const std::string &p) { return p.substr(p.rfind('/') + 1); };
    std::string saved;
    int fd = make_beside("/tmp/rt", saved);
    if (fd < 0)
        return create_err("/tmp/rt.XXXXXX");
    close(fd);
    if (Wsk_errp e = rs_copy_over(child, saved)) {
        wsk_remove_output(saved.c_str());
        return e;
    }
    std::vector<std::string> args = {run_dir + "/../etc/diff3_merge", base(child), base(ancestor), base(parent)};
    std::vector<char *> argv = argv_of(args);
    Ksm_spawn req{argv[0], argv.data()};
    // ANCESTOR must contain a slash, since without one its whole name would be taken for the
    // directory. The string must also outlive the spawn, which gets only a pointer to it.
    std::string dir = ancestor.substr(0, ancestor.rfind('/'));
    req.cwd = dir.c_str();
    pid_t pid = -1;
    int rc = 0;
    Wsk_errp err = ksm_spawn(req, &pid);
    if (!err)
        err = wsk_full_disk_or(wait_for(pid, argv, &rc), {dir.c_str()}, merge_room(child, parent));
    // On its failure the merge program leaves the child's file; no merged result is made.
    if (!err)
        err = rename_into_place(child, merged);
    // Done after a failed merge too, so that CHILD gets its own text back in either case; an
    // earlier error takes precedence over one from here.
    if (Wsk_errp e = rs_copy_over(saved, child); e && !err)
        err = std::move(e);
    wsk_remove_output(saved.c_str());
    return err;
}

// Comparing only the first seven characters matches markers with and without a file name. A file
// that cannot be opened counts as having none.
bool rs_has_markers(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 7, "<<<<<<<") == 0)
            return true;
    return false;
}

bool rs_is_binary(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string &s = text.str();
    // An empty file is not binary, and one that cannot be opened reads as empty.
    if (!s.empty() && s.back() != '\n')
        return true;
    // On each pass i is the start of a line: for a three-byte first line including its newline, it
    // goes from 0 to 3.
    for (std::size_t i = 0; i < s.size(); i = s.find('\n', i) + 1) {
        if (s[i] == '\1')
            return true;
        if (s.find('\n', i) == std::string::npos)
            break;
    }
    return false;
}
