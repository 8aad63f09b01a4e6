#include "wsk_xfile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "libsccs_cat.h"
#include "wsk_err.h"
#include "wsk_file.h"
#include "wsk_sccs_prog.h"
#include "wsk_sccslock.h"
#include "wsk_sfile.h"
#include "wsk_sfilemeld.h"
#include "wsk_tree.h"

namespace {

constexpr int val_seconds = 60;  // val takes no lock; the limit only bounds a stuck run

// X is a whole s-file: its stored checksum is its sum, and val finds nothing wrong.
bool whole(const std::string &x)
{
    if (Wsk_errp e = wsk_sfile_check_sum(x.c_str()))
        return false;
    char val[1024];
    if (Wsk_errp e = wsk_find_sccs_program("val", val))
        return false;
    char *argv[] = {val, const_cast<char *>(x.c_str()), nullptr};
    return wsk_run_sccs_check(argv, val_seconds) == Wsk_sccs_check::passed;
}

// The bytes of PATH, or nothing when it cannot be read.
std::optional<std::string> bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof())
        return std::nullopt;
    return bytes;
}

// The text of delta SID of SFILE is the content of the file CLEAR.
bool holds_text_of(const std::string &clear, const std::string &sid, const std::string &sfile)
{
    std::error_code ec;
    std::string made = (std::filesystem::temp_directory_path(ec) / "wsk_xfile.XXXXXX").string();
    const char *dir = ec ? nullptr : ::mkdtemp(made.data());
    if (!dir)
        return false;
    const std::string text = std::string(dir) + "/text";
    Wsk_errp err = wsk_get_text(sid.c_str(), text.c_str(), sfile.c_str());
    const std::optional<std::string> got = err ? std::nullopt : bytes_of(text);
    const bool same = got && got == bytes_of(clear);
    ::unlink(text.c_str());
    ::rmdir(dir);
    return same;
}

// The clear file of SFILE: beside the SCCS directory holding it, else empty.
std::string clear_file_of(const std::string &sfile)
{
    const std::string sccs_dir = dname(sfile);
    const std::size_t slash = sccs_dir.rfind('/');
    if (sccs_dir.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "SCCS") != 0)
        return {};
    return dname(sccs_dir) + "/" + sfile.substr(sfile.rfind('/') + 3);
}

// PATH is a writable regular file; ST gets its state.
bool writable_file(const std::string &path, struct stat &st)
{
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222);
}

// The writable clear file of SFILE that holds the text of the delta SID, which the killed
// delta checked in: read-only, as after a get.
void settle_clear_file(const std::string &sfile, const std::string &sid)
{
    const std::string clear = clear_file_of(sfile);
    struct stat st;
    if (writable_file(clear, st) && holds_text_of(clear, sid, sfile))
        ::chmod(clear.c_str(), st.st_mode & ~mode_t(0222));
}

// The new delta of ENTRY is one of SF's (a removed delta of that SID, as the data delta
// often is, does not count: get -e hands that SID out again).
bool checked_in(const Wsk_sfile &sf, const Wsk_pfile &entry)
{
    bool found = false;
    walktree(sf.delta_tree->root, [&](Wsk_tree_node *n) {
        const auto *d = static_cast<const Wsk_delta *>(n);
        found = found || (!d->removed && !d->is_fake() && d->sid == entry.new_sid);
    });
    return found;
}

// Under SFILE's lock: ends the p-file entries whose new delta SFILE holds. The clear files go
// read-only before the entries go, so that a kill between the two leaves a checkout that the
// next run ends in the same way.
bool end_stale_checkouts_locked(const std::string &sfile)
{
    Wsk_sfile sf(sfile.c_str());
    if (Wsk_errp e = sf.buildtree(false, true))
        return false;
    auto &entries = sf.pfile_entries;
    const auto stale = std::stable_partition(entries.begin(), entries.end(),
                                             [&](const Wsk_pfile &entry) { return !checked_in(sf, entry); });
    if (stale == entries.end())
        return false;
    std::vector<std::string> ended;
    for (auto entry = stale; entry != entries.end(); ++entry)
        ended.push_back(entry->new_sid);
    for (const std::string &sid : ended)
        settle_clear_file(sfile, sid);
    entries.erase(stale, entries.end());
    Wsk_errp err;
    if (entries.empty()) {
        if (::unlink(sf.pfile_path.c_str()) != 0 && errno != ENOENT)
            err = wsk_make_err(WSK_E_UNLINK, errno, libsccs_text(SCCS_UNLINK_FAILED), sf.pfile_path.c_str());
    } else if (!(err = sf.rewrite_pfile())) {
        err = wsk_rename_over(sf.new_pfile_path.c_str(), sf.pfile_path.c_str(), libsccs_text(SCCS_RENAME_FAILED));
    }
    if (err) {
        err->print();
        return false;
    }
    for (const std::string &sid : ended)
        wsk_issue_warning(WSK_E_STALE_CHECKOUT, 0, libsccs_text(SCCS_STALE_CHECKOUT_ENDED), sid.c_str(), sfile.c_str());
    return true;
}

// SFILE has a p-file entry whose new delta it holds (looked at without the lock).
bool has_stale_checkout(const std::string &sfile)
{
    Wsk_sfile sf(sfile.c_str());
    if (Wsk_errp e = sf.buildtree(false, true))
        return false;
    return std::any_of(sf.pfile_entries.begin(), sf.pfile_entries.end(),
                       [&](const Wsk_pfile &entry) { return checked_in(sf, entry); });
}

// Whether TARGET may receive PATH: it does not exist, or it is PATH's file already (a link a
// kill left before its unlink). Unknown when TARGET cannot be looked at.
enum class Room { free, taken, unknown };

Room room_for(const std::string &path, const std::string &target)
{
    struct stat t, p;
    if (::lstat(target.c_str(), &t) != 0)
        return errno == ENOENT ? Room::free : Room::unknown;
    return ::lstat(path.c_str(), &p) == 0 && p.st_dev == t.st_dev && p.st_ino == t.st_ino ? Room::free : Room::taken;
}

// PATH moved to TARGET (free by room_for) with a link and an unlink, never over another file.
bool move_aside(const std::string &path, const std::string &target)
{
    if (::link(path.c_str(), target.c_str()) != 0 && !(errno == EEXIST && room_for(path, target) == Room::free))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// PATH with "kept." before its last component and, for N > 0, ".N" after it.
std::string kept_name(const std::string &path, int n)
{
    const std::size_t slash = path.rfind('/');
    std::string kept = path.substr(0, slash + 1) + "kept." + path.substr(slash + 1);
    return n > 0 ? kept + "." + std::to_string(n) : kept;
}

// X moved to the first free name of "kept.x.NAME", "kept.x.NAME.1", ... beside it, with the
// p-file of SFILE and the writable clear file of its checkout under the same number. The
// x-file goes last: a kill before it leaves the x-file, and the next run finishes the rest.
void keep_aside(const std::string &sfile, const std::string &x)
{
    const std::string pfile = dname(sfile) + "/p." + sfile.substr(sfile.rfind('/') + 3);
    struct stat st;
    const bool checkout = ::lstat(pfile.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const std::string clear = checkout && writable_file(clear_file_of(sfile), st) ? clear_file_of(sfile) : "";
    std::vector<std::string> aside = {x};
    if (checkout)
        aside.push_back(pfile);
    if (!clear.empty())
        aside.push_back(clear);
    constexpr int tries = 1000;
    int n = 0;
    for (bool found = false; !found && n < tries;) {
        found = true;
        for (const std::string &path : aside) {
            const Room room = room_for(path, kept_name(path, n));
            if (room == Room::unknown)
                n = tries;
            found = found && room == Room::free;
        }
        if (!found)
            ++n;
    }
    if (n >= tries) {
        wsk_issue_warning(WSK_E_XFILE_KEPT, errno, libsccs_text(SCCS_XFILE_NOT_PUT_BACK), sfile.c_str(), x.c_str());
        return;
    }
    for (auto path = aside.rbegin(); path != aside.rend(); ++path)
        if (!move_aside(*path, kept_name(*path, n))) {
            wsk_issue_warning(WSK_E_XFILE_KEPT, errno, libsccs_text(SCCS_XFILE_NOT_PUT_BACK), sfile.c_str(), x.c_str());
            return;
        }
    wsk_issue_warning(WSK_E_XFILE_KEPT, 0, libsccs_text(SCCS_XFILE_KEPT), sfile.c_str(), x.c_str(),
                      kept_name(x, n).c_str());
    if (checkout)
        wsk_issue_warning(WSK_E_XFILE_KEPT, 0, libsccs_text(SCCS_XFILE_CHECKOUT_KEPT), pfile.c_str(),
                          kept_name(pfile, n).c_str());
    if (!clear.empty())
        wsk_issue_warning(WSK_E_XFILE_KEPT, 0, libsccs_text(SCCS_XFILE_CLEAR_FILE_KEPT), clear.c_str(),
                          kept_name(clear, n).c_str());
}

// The z-file of the s-file SFILE.
std::string zfile_of(const std::string &sfile)
{
    const std::size_t slash = sfile.rfind('/');
    return sfile.substr(0, slash + 1) + "z." + sfile.substr(slash + 3);
}

}  // namespace

void wsk_put_back_xfile(const std::string &sfile)
{
    const std::size_t slash = sfile.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (sfile.compare(base, 2, "s.") != 0 || sfile.size() <= base + 2)
        return;
    const std::string dir = sfile.substr(0, base), name = sfile.substr(base + 2);
    const std::string z = dir + "z." + name, x = dir + "x." + name;
    const pid_t me = ::getpid();
    if (lock_once(z.c_str(), me) != 0)
        return;
    struct stat st;
    if (::lstat(sfile.c_str(), &st) != 0 && errno == ENOENT && ::lstat(x.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        if (!whole(x)) {
            keep_aside(sfile, x);
        } else if (::rename(x.c_str(), sfile.c_str()) != 0) {
            wsk_issue_warning(WSK_E_XFILE_KEPT, errno, libsccs_text(SCCS_XFILE_NOT_PUT_BACK), sfile.c_str(), x.c_str());
        } else {
            wsk_issue_warning(WSK_E_XFILE_PUT_BACK, 0, libsccs_text(SCCS_XFILE_PUT_BACK), sfile.c_str(), x.c_str());
            end_stale_checkouts_locked(sfile);
        }
    }
    unlockit(z.c_str(), me);
}

bool wsk_end_stale_checkouts(const std::string &sfile)
{
    if (!has_stale_checkout(sfile))
        return false;
    const std::string z = zfile_of(sfile);
    const pid_t me = ::getpid();
    if (lock_once(z.c_str(), me) != 0)
        return false;
    const bool ended = end_stale_checkouts_locked(sfile);
    unlockit(z.c_str(), me);
    return ended;
}
