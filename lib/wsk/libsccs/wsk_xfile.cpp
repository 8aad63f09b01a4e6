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

// The writable clear file beside the SCCS directory of SFILE that holds the text of the
// delta SID, which the killed delta checked in: read-only, as after a get.
void settle_clear_file(const std::string &sfile, const std::string &sid)
{
    const std::string sccs_dir = dname(sfile);
    const std::size_t slash = sccs_dir.rfind('/');
    if (sccs_dir.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "SCCS") != 0)
        return;
    const std::string clear = dname(sccs_dir) + "/" + sfile.substr(sfile.rfind('/') + 3);
    struct stat st;
    if (::lstat(clear.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) &&
        holds_text_of(clear, sid, sfile))
        ::chmod(clear.c_str(), st.st_mode & ~mode_t(0222));
}

// The p-file entries whose new delta SFILE holds, which the killed delta did not remove, and
// the clear file it checked in.
void end_finished_checkouts(const std::string &sfile)
{
    Wsk_sfile sf(sfile.c_str());
    if (Wsk_errp e = sf.buildtree(false, true))
        return;
    auto &entries = sf.pfile_entries;
    const auto finished = std::stable_partition(entries.begin(), entries.end(), [&](const Wsk_pfile &entry) {
        return sf.delta_tree->find_delta(entry.new_sid.c_str()) == nullptr;
    });
    if (finished == entries.end())
        return;
    const std::string checked_in = finished->new_sid;
    entries.erase(finished, entries.end());
    Wsk_errp err;
    if (entries.empty()) {
        if (::unlink(sf.pfile_path.c_str()) != 0 && errno != ENOENT)
            err = wsk_make_err(WSK_E_UNLINK, errno, libsccs_text(SCCS_UNLINK_FAILED), sf.pfile_path.c_str());
    } else if (!(err = sf.rewrite_pfile())) {
        err = wsk_rename_over(sf.new_pfile_path.c_str(), sf.pfile_path.c_str(), libsccs_text(SCCS_RENAME_FAILED));
    }
    if (err)
        err->print();
    else
        settle_clear_file(sfile, checked_in);
}

// X moved to the first free name of "kept.x.NAME", "kept.x.NAME.1", ... beside it.
void keep_aside(const std::string &sfile, const std::string &x)
{
    const std::size_t slash = x.rfind('/');
    const std::string kept_base = x.substr(0, slash + 1) + "kept." + x.substr(slash + 1);
    std::string kept = kept_base;
    for (int n = 1; ::link(x.c_str(), kept.c_str()) != 0; ++n) {
        if (errno != EEXIST) {
            wsk_issue_warning(WSK_E_XFILE_KEPT, errno, libsccs_text(SCCS_XFILE_NOT_PUT_BACK), sfile.c_str(), x.c_str());
            return;
        }
        kept = kept_base + "." + std::to_string(n);
    }
    ::unlink(x.c_str());
    wsk_issue_warning(WSK_E_XFILE_KEPT, 0, libsccs_text(SCCS_XFILE_KEPT), sfile.c_str(), x.c_str(), kept.c_str());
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
            end_finished_checkouts(sfile);
            wsk_issue_warning(WSK_E_XFILE_PUT_BACK, 0, libsccs_text(SCCS_XFILE_PUT_BACK), sfile.c_str(), x.c_str());
        }
    }
    unlockit(z.c_str(), me);
}
