// Rewriting an s-file: the delta table from the tree, the rest copied, a fresh checksum, and
// the atomic replacement of the s-file and its p-file; the z-file lock.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libsccs_cat.h"
#include "wsk_file.h"
#include "wsk_sccslock.h"
#include "wsk_sfile.h"

namespace {

// Regenerates an s-file from the delta tree in memory: mklist flattens the tree into table order,
// the rest is copied from the old file with its body serials mapped, and the result goes to a
// temporary beside the target that is checksummed and then renamed over it. tmp_path names that
// temporary until it has been moved or copied, and new_pfile_path does the same for the new
// p-file, so rewrite_pfile has to run before the rename that puts both in place. The writers take
// no lock themselves; a caller brackets them with lock_file and unlock_file, which count nested
// use.
constexpr char ctl = '\001';

}  // namespace

// Fills the list from its last slot backwards, so nodes visited as A, B, C stand as C, B, A before
// the sort, and deltas that compare equal keep that reversed order. On an error the caller's list
// is left empty.
Wsk_errp Wsk_sfile::mklist(std::vector<Wsk_delta *> *out) const
{
    if (out)
        out->clear();
    int n = delta_tree ? delta_tree->node_count : 0;
    std::vector<Wsk_delta *> list(std::size_t(n), nullptr);
    int pos = n, visited = 0;
    if (delta_tree)
        walktree(delta_tree->root, [&](Wsk_tree_node *node) {
            ++visited;
            // A tree with more nodes than node_count must not write ahead of the first slot;
            // visited still counts the surplus, so the mismatch is reported below.
            if (pos > 0)
                list[std::size_t(--pos)] = static_cast<Wsk_delta *>(node);
        });
    // Checked before the sort: with too few nodes the front slots are still null and would be
    // handed to wsk_delta_cmp.
    if (visited != n)
        return wsk_make_err(WSK_E_MELD_TREE_TO_LIST, 0, "%s", libsccs_text(SCCS_MELD_TREE_TO_LIST));
    std::stable_sort(list.begin(), list.end(),
                     [](const Wsk_delta *a, const Wsk_delta *b) { return wsk_delta_cmp(a, b) < 0; });
    if (out)
        *out = std::move(list);
    return nullptr;
}

// The temporary lies in the target's directory, so the later rename stays within one file system:
// "d/s.x" gives "d/S.s.x.XXXXXX". The open descriptor passes to the caller through fd_out, or is
// closed here when none is wanted.
Wsk_errp Wsk_sfile::make_tmp_sfile(const char *p, int *fd_out)
{
    std::string target = p ? p : path;
    std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos
                           ? "S." + target + ".XXXXXX"
                           : target.substr(0, slash) + "/S." + target.substr(slash + 1) + ".XXXXXX";
    // mkstemp replaces the X's in the buffer itself, so it needs a writable, terminated copy; the
    // finished name is read back from there into tmp_path.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return wsk_make_err(WSK_E_TEMP_FILE, errno, libsccs_text(SCCS_TEMP_FILE_FAILED), name.c_str());
    if (fd_out)
        *fd_out = fd;
    else
        ::close(fd);
    tmp_path = buf.data();
    return nullptr;
}

namespace {

// The checksum line "^Ahnnnnn" of the s-file BYTES put in place (the sum of the bytes after
// the first line, each a signed char); false when there is no such first line.
bool set_checksum(std::string &bytes)
{
    const std::size_t nl = bytes.find('\n');
    if (nl == std::string::npos || nl < 7)
        return false;
    unsigned short sum = 0;
    // The sum wraps at 65536, and bytes from 0x80 up lower it: 0xE9 counts as -23, so a sum of 10
    // becomes 65523.
    for (std::size_t i = nl + 1; i < bytes.size(); ++i)
        sum = static_cast<unsigned short>(sum + static_cast<signed char>(bytes[i]));
    char head[16];
    std::snprintf(head, sizeof head, "%ch%05d", ctl, int(sum));
    // The largest sum, 65535, still has five digits, so the seven bytes are replaced by seven and
    // nothing after them moves.
    bytes.replace(0, 7, head, 7);
    return true;
}

// A stream that gathers what is written into memory.
class Memory_stream {
public:
    Memory_stream() : file_(::open_memstream(&data_, &size_)) {}
    ~Memory_stream()
    {
        if (file_)
            std::fclose(file_);
        std::free(data_);
    }
    Memory_stream(const Memory_stream &) = delete;
    Memory_stream &operator=(const Memory_stream &) = delete;
    FILE *file() const { return file_; }
    // Ends the stream; false when it could not be written.
    bool take(std::string &out)
    {
        // The buffer and its size are final only once the stream is closed. file_ is then nulled,
        // whatever the result, so the destructor does not close it again; the buffer itself stays
        // for the destructor to free.
        const bool ok = file_ && std::fclose(file_) == 0;
        file_ = nullptr;
        if (ok && data_)
            out.assign(data_, size_);
        return ok;
    }

private:
    char *data_ = nullptr;
    std::size_t size_ = 0;
    // Declared after data_ and size_ because members are initialised in that order: both have
    // their defaults before open_memstream is given their addresses.
    FILE *file_;
};

}  // namespace

// The new file is made in memory and written with one write: the checksum needs no
// second pass over it, and the bytes stay for the caller (written()).
Wsk_errp Wsk_sfile::write()
{
    // Emptied first and filled only after the replacement has succeeded, so a failed call never
    // leaves bytes that are not in the file.
    written_.clear();
    std::vector<Wsk_delta *> list;
    if (Wsk_errp e = mklist(&list))
        return e;
    int fd = -1;
    if (Wsk_errp e = make_tmp_sfile(nullptr, &fd))
        return e;
    // A copy, because tmp_path is cleared on failure and after the rename while t is still needed
    // for messages.
    const std::string tmp = tmp_path;
    const char *t = tmp.c_str();
    // The error is built before this runs, so the errno it reports cannot be changed by the close
    // or the unlink.
    auto fail = [&](Wsk_errp e) {
        ::close(fd);
        ::unlink(t);
        tmp_path.clear();
        return e;
    };
    Memory_stream memory;
    FILE *out = memory.file();
    if (!out)
        return fail(wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_WRITE_OPEN_FAILED), t));
    // The placeholder has the width of the real checksum, which set_checksum puts over it once all
    // bytes are known.
    Wsk_errp err = fprintf_N_check(out, t, "%ch00000\n", ctl);
    for (const Wsk_delta *d : list)
        if (!err)
            err = d->write(out, t);

    // Position after the old delta table.
    if (!err) {
        // A stream that is already open goes straight to the remembered end of the table;
        // otherwise the old file is scanned for its "^Au" line and the position after it is
        // remembered for the next time.
        if (stream) {
            if (std::fseek(stream, table_end_offset, SEEK_SET) != 0)
                err = wsk_make_err(WSK_E_SEEK_TABLE_END, errno, libsccs_text(SCCS_WRITE_SEEK_FAILED), path.c_str());
            line_count = table_end_line;
            piece_done_ = true;
        } else {
            stream = std::fopen(path.c_str(), "r");
            if (!stream) {
                err = wsk_make_err(WSK_E_OPEN_READ, errno, libsccs_text(SCCS_OPEN_READ_FAILED), path.c_str());
            } else {
                line_count = 0;
                piece_done_ = true;
                bool found = false;
                while (!found && getline())
                    found = line_start && line[0] == ctl && line[1] == 'u' && line[2] == '\n';
                if (!found)
                    err = wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_INCOMPLETE_DELTA_TABLE),
                                       path.c_str());
                else {
                    table_end_offset = std::ftell(stream);
                    table_end_line = line_count;
                }
            }
        }
    }
    // The old "^Au" line has already been read past, so it is written anew.
    if (!err)
        err = fprintf_N_check(out, t, "%cu\n", ctl);
    // Users, flags and descriptive text unchanged, up to and including ^AT.
    bool body = false;
    // body is tested before getline, so the "^AT" line is the last one taken here and the next
    // loop starts with the first body line.
    while (!err && !body && getline()) {
        body = line_start && line[0] == ctl && line[1] == 'T';
        err = fputs_N_check(line, out, t);
    }
    if (!err && !body)
        err = wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_DESCRIPTION_CUT_SHORT), path.c_str());
    // The body: control lines get the serials of the renumbered tree.
    while (!err && getline()) {
        // strchr also finds the terminating null of "IDE", hence the extra test that line[1] is
        // not null.
        if (line_start && line[0] == ctl && std::strchr("IDE", line[1]) && line[1]) {
            int old = std::atoi(line + 3);
            int now = get_serial();
            // An unchanged serial falls through and the line is copied byte for byte; if serial 4
            // has become 7, "^AD 4" is written as "^AD 7".
            if (now != old) {
                err = fprintf_N_check(out, t, "%c%c %d\n", ctl, line[1], now);
                continue;
            }
        }
        err = fputs_N_check(line, out, t);
    }
    if (err)
        return fail(std::move(err));
    std::string bytes;
    if (!memory.take(bytes))
        return fail(fprintf_close_err_message(t));
    if (!set_checksum(bytes))
        return fail(wsk_make_err(WSK_E_MELD_CHKSUM_LINE, 0, "%s", libsccs_text(SCCS_CHKSUM_NO_FIRST_LINE)));
    // A write may take only part of the bytes, so it resumes at done; an interrupted call is
    // repeated, and a return of 0 counts as failure so that the loop cannot spin.
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(fprintf_close_err_message(t));
        done += std::size_t(n);
    }
    ::fchmod(fd, 0444);
    // An error may show only at close. The fail helper is not used here because it would close the
    // descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(t);
        tmp_path.clear();
        return fprintf_close_err_message(t);
    }
    // Read before the rename, after which path names the new file; the old access and modification
    // times are then put back on it.
    struct stat old;
    bool have_old = ::stat(path.c_str(), &old) == 0;
    if ((err = put_tmp_sfile_in_place(nullptr)))
        return err;
    if (have_old) {
        struct timespec times[2] = {old.st_atim, old.st_mtim};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    written_ = std::move(bytes);
    return nullptr;
}

// Patches the checksum of a finished file through a shared mapping, changing only its first seven
// bytes. The file must still be writable when this is called, and is left read-only.
Wsk_errp chksum(const char *p)
{
    int fd = ::open(p, O_RDWR);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_CHKSUM_OPEN_FAILED), p);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return wsk_make_err(WSK_E_MMAP, err, libsccs_text(SCCS_CHKSUM_MMAP_FAILED), p);
    }
    std::size_t size = std::size_t(st.st_size);
    // mmap refuses a length of zero, so an empty file takes the failure path without the call and
    // reports EINVAL.
    void *map = size ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (map == MAP_FAILED) {
        int err = size ? errno : EINVAL;
        ::close(fd);
        return wsk_make_err(WSK_E_MMAP, err, libsccs_text(SCCS_CHKSUM_MMAP_FAILED), p);
    }
    auto *bytes = static_cast<unsigned char *>(map);
    auto *nl = static_cast<unsigned char *>(std::memchr(bytes, '\n', size));
    if (!nl || nl - bytes < 7) {
        ::munmap(map, size);
        ::close(fd);
        return wsk_make_err(WSK_E_MELD_CHKSUM_LINE, 0, "%s", libsccs_text(SCCS_CHKSUM_NO_FIRST_LINE));
    }
    unsigned short sum = 0;
    for (unsigned char *b = nl + 1; b < bytes + size; ++b)
        sum = static_cast<unsigned short>(sum + static_cast<signed char>(*b));
    char head[16];
    std::snprintf(head, sizeof head, "%ch%05d", ctl, int(sum));
    std::memcpy(bytes, head, 7);
    ::fchmod(fd, 0444);
    ::munmap(map, size);
    ::close(fd);
    return nullptr;
}

// Accepts a stored sum made with either signed or unsigned chars: for a body of the single byte
// 0xE9 both 65513 and 233 pass. A file that cannot be opened yields no error here.
Wsk_errp wsk_sfile_check_sum(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;  // the reading reports it (a FIFO is never opened here)
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    std::string head;
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n')
        head += static_cast<char>(c);
    unsigned short signed_sum = 0, unsigned_sum = 0;
    while ((c = std::getc(f)) != EOF) {
        signed_sum = static_cast<unsigned short>(signed_sum + static_cast<signed char>(c));
        unsigned_sum = static_cast<unsigned short>(unsigned_sum + static_cast<unsigned char>(c));
    }
    std::fclose(f);
    // The stored sum, as the SCCS commands write it: "^Ah" and five digits.
    if (head.size() != 7 || head[0] != ctl || head[1] != 'h' ||
        head.find_first_not_of("0123456789", 2) != std::string::npos)
        return wsk_make_err(WSK_E_SFILE_CORRUPTED, 0, libsccs_text(SCCS_FILE_CORRUPTED), path);
    const long stored = std::strtol(head.c_str() + 2, nullptr, 10);
    if (stored != signed_sum && stored != unsigned_sum)
        return wsk_make_err(WSK_E_SFILE_CORRUPTED, 0, libsccs_text(SCCS_FILE_CORRUPTED), path);
    return nullptr;
}

// For a temporary whose checksum line is not final yet; write has already set its own and goes
// directly to put_tmp_sfile_in_place. Summing before the rename keeps a stale checksum from
// appearing under the target's name.
Wsk_errp Wsk_sfile::rename_tmp_sfile(const char *p)
{
    if (Wsk_errp e = chksum(tmp_path.c_str()))
        return e;
    ::chmod(tmp_path.c_str(), 0444);
    return put_tmp_sfile_in_place(p);
}

// Replaces the s-file first, then the p-file if one was prepared. Each path member is cleared only
// after its own rename, so after a failure it still names the leftover that the caller has to
// unlink.
Wsk_errp Wsk_sfile::put_tmp_sfile_in_place(const char *p)
{
    std::string target = p ? p : path;
    if (Wsk_errp e = wsk_rename_over(tmp_path.c_str(), target.c_str(), libsccs_text(SCCS_RENAME_FAILED)))
        return e;
    tmp_path.clear();
    if (!pfile_entries.empty() && !new_pfile_path.empty() && exists(new_pfile_path.c_str())) {
        if (Wsk_errp e = wsk_rename_over(new_pfile_path.c_str(), pfile_path.c_str(), libsccs_text(SCCS_RENAME_FAILED)))
            return e;
        new_pfile_path.clear();
    }
    return nullptr;
}

Wsk_errp Wsk_sfile::copy_tmp_sfile_into(const char *target)
{
    if (Wsk_errp e = chksum(tmp_path.c_str()))
        return e;
    // A FIFO without a reader is an error, not a wait.
    int fd = ::open(target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_WRITE_OPEN_FAILED), target);
    struct stat st;
    FILE *out = nullptr;
    Wsk_errp err;
    // The opened descriptor is examined, not the name, so the answer holds for what will be
    // written to. Regular files are refused.
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)))
        err = wsk_not_replaced_err(target);
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(out = ::fdopen(fd, "w")))
        err = wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_WRITE_OPEN_FAILED), target);
    // Without out the descriptor still belongs to this function; once fdopen has succeeded,
    // closing out closes it.
    if (!out)
        ::close(fd);
    if (err)
        return err;
    FILE *in = std::fopen(tmp_path.c_str(), "r");
    if (!in)
        err = wsk_make_err(WSK_E_OPEN_READ, errno, libsccs_text(SCCS_OPEN_READ_FAILED), tmp_path.c_str());
    char buf[65536];
    // err is tested before fread, so a temporary that could not be opened is never read.
    for (std::size_t n; !err && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        if (std::fwrite(buf, 1, n, out) != n)
            err = fprintf_err_message(target);
    if (in)
        std::fclose(in);
    // The output is closed even after a copy error, and the earlier error wins. tmp_path is kept
    // on failure so that the caller can remove the file.
    Wsk_errp cerr = fclose_N_check(out, target);
    if (err || cerr)
        return err ? std::move(err) : std::move(cerr);
    ::unlink(tmp_path.c_str());
    tmp_path.clear();
    return nullptr;
}

// Writes the p-file entries with the renumbered SIDs to a temporary, so it has to follow the SID
// assignment. Without entries nothing is written and new_pfile_path stays as it was.
Wsk_errp Wsk_sfile::rewrite_pfile()
{
    if (pfile_entries.empty())
        return nullptr;
    std::string tmp = pfile_path + ".smoosh.tmp";
    const char *t = tmp.c_str();
    rm_if_exists(t);
    FILE *out = std::fopen(t, "w");
    if (!out)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_PFILE_OPEN_WRITE_FAILED), t);
    Wsk_errp err;
    for (const auto &e : pfile_entries) {
        const Wsk_delta *d = e.delta;
        // A matched delta takes its SID from its peer in the other tree; an entry with no delta
        // keeps the SID it was read with.
        if (d && d->peer)
            d = static_cast<const Wsk_delta *>(d->peer);
        const std::string &sid = d ? d->current_sid() : e.old_sid;
        // No space stands before the last field, so rest has to bring its own separator.
        err = fprintf_N_check(out, t, "%s %s %s %s %s%s\n", sid.c_str(), e.new_sid.c_str(),
                              e.user.c_str(), e.date.c_str(), e.time.c_str(), e.rest.c_str());
        if (err)
            break;
    }
    // fsync covers only what has reached the descriptor, so the stream is flushed first.
    if (!err && (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0))
        err = wsk_make_err(WSK_E_FSYNC, errno, libsccs_text(SCCS_FSYNC_FAILED), t);
    if (err) {
        std::fclose(out);
        ::unlink(t);
        return err;
    }
    if ((err = fclose_N_check(out, t))) {
        ::unlink(t);
        return err;
    }
    ::chmod(t, 0444);
    new_pfile_path = tmp;
    return nullptr;
}

// Turns "d/s.foo.c" into "d/z.foo.c". A base name that is empty or does not begin with 's' gives
// false and leaves zfile_path alone.
bool Wsk_sfile::build_zfilename(const char *p)
{
    std::string target = p ? p : path;
    std::size_t slash = target.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (base >= target.size() || target[base] != 's')
        return false;
    target[base] = 'z';
    zfile_path = target;
    return true;
}

// Only the first of nested calls creates the z-file; later ones raise the count. A path that
// yields no z-file name succeeds without a lock and without counting, so the matching unlock_file
// does nothing.
Wsk_errp Wsk_sfile::lock_file()
{
    if (zfile_path.empty() && !build_zfilename(nullptr))
        return nullptr;
    // Compared after the attempt: an unchanged count means the lock was merely held by another, a
    // higher one that lockit met a real failure whose text is added.
    const int fatals = sccs_fatal_count();
    if (lock_count == 0 && lockit(zfile_path.c_str(), wsk_lock_params().attempts, ::getpid()) != 0) {
        if (sccs_fatal_count() == fatals)
            return wsk_make_err(WSK_E_SFILE_LOCK, 0, libsccs_text(SCCS_CANNOT_CREATE_LOCK), path.c_str());
        // Not a held lock: the failure that ended the attempts (a full disk, say) is named.
        std::vector<char> text(path.size() + 128);
        std::snprintf(text.data(), text.size(), libsccs_text(SCCS_CANNOT_CREATE_LOCK), path.c_str());
        return wsk_make_err(WSK_E_SFILE_LOCK, sccs_fatal_errno(), "%s\n%s", text.data(), sccs_fatal_text());
    }
    ++lock_count;
    return nullptr;
}

// The z-file goes away with the last release only, and a call without a lock held is harmless.
void Wsk_sfile::unlock_file()
{
    if (lock_count == 1)
        unlockit(zfile_path.c_str(), ::getpid());
    if (lock_count > 0)
        --lock_count;
}

// Dead locks are cleared first, so that lock_file does not spend its attempts waiting for them.
Wsk_errp wsk_take_sccs_lock(Wsk_sfile &sfile)
{
    wsk_break_dead_locks(sfile.path);
    return sfile.lock_file();
}

// Takes the lock and releases it at once: success means that it could be had at that moment, not
// that the caller holds it.
Wsk_errp wsk_await_sccs_lock(const std::string &sfile)
{
    Wsk_sfile probe(sfile.c_str());
    if (Wsk_errp e = wsk_take_sccs_lock(probe))
        return e;
    probe.unlock_file();
    return nullptr;
}
