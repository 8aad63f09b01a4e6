// rcsfold -p parentdir [-w ws] [-n] [-g] files and dirs ...
// Converts the RCS files found under the parent directory into s-files in the matching
// directories of a workspace, revision by revision, keeping authors, dates and logs.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmdname.h"
#include "ksm_spawn.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "rcs_file.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_sccs_prog.h"
#include "wsk_program.h"
#include "wsk_sfile.h"
#include "wsk_workspace.h"

namespace {

const char version_text[] = "Crewline 2.1 02/02/99";
// The directory in which this process builds an s-file: the prefix and its pid.
const std::string work_prefix = ".rcsfold.";

const char *program_name()
{
    const char *name = wsk_get_base_cmdname();
    return name ? name : "rcsfold";
}

int usage()
{
    std::fprintf(stderr, "usage: %s -p parentdir [-w ws] [-n] [-g] files and dirs ...\n", program_name());
    return 1;
}

bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string &dir, const std::string &name)
{
    return dir.empty() ? name : dir + "/" + name;
}

// The places of one file: the operand relative to the parent directory, its clear file, its
// RCS file candidates and the workspace directory that receives its s-file.
struct File_names {
    std::string relative;     // directory and base name, ",v" removed
    std::string base;
    std::string clear;        // under the parent directory
    std::string rcs_beside;
    std::string rcs_in_dir;   // in the RCS subdirectory
    std::string rcs;          // the one converted: beside the file when there, else in RCS/
    std::string target;       // directory in the workspace

    File_names(const std::string &parent, const std::string &ws_root, const std::string &operand)
    {
        std::vector<std::string> parts;
        std::stringstream in(operand);
        for (std::string part; std::getline(in, part, '/');)
            if (!part.empty() && part != ".")
                parts.push_back(part);
        base = parts.empty() ? std::string() : parts.back();
        if (base.size() > 2 && base.compare(base.size() - 2, 2, ",v") == 0)
            base.erase(base.size() - 2);
        std::string dir;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            dir = join(dir, parts[i]);
        relative = join(dir, base);
        // A file in an RCS subdirectory belongs to the directory above it.
        std::string file_dir = dir;
        if (!parts.empty() && parts.size() >= 2 && parts[parts.size() - 2] == "RCS")
            file_dir = dir.size() > 3 ? dir.substr(0, dir.size() - 4) : std::string();
        const std::string p = file_dir.empty() ? parent : parent + "/" + file_dir;
        clear = p + "/" + base;
        rcs_beside = clear + ",v";
        rcs_in_dir = p + "/RCS/" + base + ",v";
        target = file_dir.empty() ? ws_root : ws_root + "/" + file_dir;
    }
};

struct Programs {
    std::string co, get, admin, delta;
};

class Folder {
public:
    Folder(std::string parent, std::string ws_root, Programs programs, bool dry_run, bool fetch)
        : parent_(std::move(parent)), ws_root_(std::move(ws_root)), programs_(std::move(programs)),
          dry_run_(dry_run), fetch_(fetch)
    {
    }

    void operand(const std::string &arg);
    void summary() const;
    bool failed() const { return errors_ > 0; }

private:
    void message(const std::string &text);
    void print_error(Wsk_errp err);
    void convert(const std::string &operand);
    // Checks in every revision as s.BASE in the work directory WORK, where co writes each
    // revision's text; false (counted) when one fails.
    bool check_in(const File_names &names, const std::vector<Rcs_revision *> &revs, const std::string &work);
    // False (counted) when a directory on the way from the workspace root to the target's SCCS
    // directory is a symbolic link: the s-file would be written wherever it leads. MISSING gets
    // those not there yet, outermost first.
    bool target_path_is_real(const File_names &names, std::vector<std::string> &missing);
    // After a failed file: the directories it made go again, innermost first, when empty.
    void remove_made_directories(const std::vector<std::string> &made);
    // The SCCS directory of the present directory, made when missing; false (counted) when
    // it cannot be.
    bool make_sccs_directory(const File_names &names);
    // Work directories of conversions whose process is gone.
    void remove_abandoned_work();
    // The file's s-file is there already (counted).
    void ignore_converted(const File_names &names);
    // Renames the s-file BUILDING, made whole, to SFILE under SFILE's lock, when SFILE is still
    // missing then; false (counted) when it is not put in place.
    bool put_in_place(const std::string &building, const std::string &sfile, const File_names &names);
    bool change_directory(const std::string &dir);
    // PROGRAM with ARGS, in the directory CWD (null: the present one).
    Wsk_errp run(const std::string &program, std::vector<std::string> args, bool quiet = false,
                 const char *cwd = nullptr);
    Wsk_errp read_new_sid(const std::string &sfile, std::string &sid);
    Wsk_errp rewrite_authors_and_dates(const std::string &path, Rcs_file &file);

    std::string parent_;
    std::string ws_root_;
    Programs programs_;
    bool dry_run_;
    bool fetch_;
    bool line_open_ = false;  // a "convert:" line waits for its delta count
    std::string current_dir_;
    int converted_ = 0, deltas_ = 0, already_ = 0, ignored_ = 0, errors_ = 0;
};

void Folder::message(const std::string &text)
{
    if (line_open_) {
        std::fputc('\n', stdout);
        line_open_ = false;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_name(), text.c_str());
}

void Folder::print_error(Wsk_errp err)
{
    if (line_open_) {
        std::fputc('\n', stdout);
        line_open_ = false;
    }
    err->print();
    ++errors_;
}

void Folder::operand(const std::string &arg)
{
    std::string rel = arg;
    if (!arg.empty() && arg[0] == '/') {
        if (arg == parent_) {
            rel = ".";
        } else if (arg.compare(0, parent_.size() + 1, parent_ + "/") == 0) {
            rel = arg.substr(parent_.size() + 1);
        } else {
            message("file \"" + arg + "\" is being ignored becaused it is not\nunderneath parent directory \"" +
                    parent_ + "\"");
            ++ignored_;
            return;
        }
    }
    const std::string abs = parent_ + "/" + rel;
    if (!is_directory(abs)) {
        convert(rel);
        return;
    }
    // Every ",v" file below the directory, in name order.
    std::vector<std::string> found;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(abs, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ",v") == 0 && !it->is_directory(ec))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    for (const std::string &f : found)
        operand(f);
}

void Folder::convert(const std::string &operand)
{
    File_names names(parent_, ws_root_, operand);
    names.rcs = exists(names.rcs_beside) ? names.rcs_beside : names.rcs_in_dir;
    const std::string &rcs_path = names.rcs;
    if (!exists(rcs_path)) {
        message("file \"" + names.clear + "\" is being ignored because it is not under RCS control");
        ++ignored_;
        return;
    }
    std::printf("convert: %s", names.relative.c_str());
    std::fflush(stdout);
    line_open_ = true;

    std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(std::fopen(rcs_path.c_str(), "r"), std::fclose);
    if (!stream) {
        message("unable to open file \"" + rcs_path + "\", errno = " + std::to_string(errno));
        ++errors_;
        return;
    }
    Rcs_file file;
    Rcs_parse_result parsed = rcs_parse(stream.get(), rcs_path.c_str(), file, [this](const std::string &text, bool counted) {
        message(text);
        if (counted)
            ++errors_;
    });
    stream.reset();
    if (parsed != Rcs_parse_result::ok)
        return;
    bool ordered = false;
    std::vector<Rcs_revision *> revs = rcs_order(file, [this](const std::string &text) {
        message(text);
        ++errors_;
    }, ordered);
    if (!ordered)
        return;
    std::printf(" - %d deltas\n", static_cast<int>(revs.size()));
    line_open_ = false;
    if (dry_run_)
        return;

    std::vector<std::string> missing;
    if (!target_path_is_real(names, missing) || !change_directory(names.target))
        return;
    const std::string sfile = "SCCS/s." + names.base;
    if (exists(sfile)) {
        ignore_converted(names);
        return;
    }
    // The user's own file (or whatever else) at the working path is never replaced.
    if (exists(names.base)) {
        message("file \"" + names.clear + "\" is not converted because \"" + names.target + "/" + names.base +
                "\" already exists");
        ++errors_;
        return;
    }
    if (!make_sccs_directory(names)) {
        remove_made_directories(missing);
        return;
    }
    // The s-file is made whole in a directory of this process and only then renamed into
    // place: a conversion cut short leaves no s-file that a rerun would take as done.
    remove_abandoned_work();
    const std::string work = work_prefix + std::to_string(::getpid());
    std::filesystem::remove_all(work);
    if (::mkdir(work.c_str(), 0700) != 0) {
        message("couldn't create directory \"" + names.target + "/" + work + "\"");
        ++errors_;
        return;
    }
    const std::string building = work + "/s." + names.base;
    bool whole = check_in(names, revs, work);
    if (whole)
        if (Wsk_errp e = rewrite_authors_and_dates(building, file)) {
            print_error(std::move(e));
            whole = false;
        }
    if (whole)
        whole = put_in_place(building, sfile, names);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    if (!whole) {
        remove_made_directories(missing);
        return;
    }
    ++converted_;
    deltas_ += static_cast<int>(revs.size());
    if (fetch_)
        if (Wsk_errp e = run(programs_.get, {"-s", sfile}))
            e->print();
}

void Folder::ignore_converted(const File_names &names)
{
    message("file \"" + names.clear + "\" is being ignored because it is already under SCCS");
    ++already_;
}

bool Folder::put_in_place(const std::string &building, const std::string &sfile, const File_names &names)
{
    // The user's own SCCS commands may make the s-file meanwhile: it goes in under its lock.
    Wsk_sfile target(sfile.c_str());
    if (Wsk_errp e = wsk_take_sccs_lock(target)) {
        print_error(std::move(e));
        return false;
    }
    bool done = false;
    if (exists(sfile))
        ignore_converted(names);
    else if (Wsk_errp e = wsk_rename_over(building.c_str(), sfile.c_str(), libsccs_text(SCCS_RENAME_FAILED)))
        print_error(std::move(e));
    else
        done = true;
    target.unlock_file();
    return done;
}

bool Folder::change_directory(const std::string &dir)
{
    if (dir == current_dir_)
        return true;
    wsk_create_dirs(dir.c_str());  // a failure shows as the failed change of directory
    if (::chdir(dir.c_str()) != 0) {
        message("could not change directory to \"" + dir + "\"");
        ++errors_;
        current_dir_.clear();
        return false;
    }
    current_dir_ = dir;
    return true;
}

bool Folder::target_path_is_real(const File_names &names, std::vector<std::string> &missing)
{
    std::string rel = names.target.size() > ws_root_.size() ? names.target.substr(ws_root_.size() + 1) : "";
    rel = join(rel, "SCCS");
    for (std::size_t end = rel.find('/');; end = rel.find('/', end + 1)) {
        const std::string part = rel.substr(0, end);
        struct stat st;
        if (::lstat((ws_root_ + "/" + part).c_str(), &st) != 0) {
            missing.push_back(ws_root_ + "/" + part);
        } else if (S_ISLNK(st.st_mode)) {
            print_error(wsk_make_err(WSK_E_SYMLINK_IN_PATH, 0, libksm_text(KSM_SYMLINK_IN_PATH), part.c_str()));
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

void Folder::remove_made_directories(const std::vector<std::string> &made)
{
    if (made.empty())
        return;
    if (::chdir(ws_root_.c_str()) == 0)
        current_dir_ = ws_root_;
    else
        current_dir_.clear();
    for (auto d = made.rbegin(); d != made.rend(); ++d)
        ::rmdir(d->c_str());
}

bool Folder::make_sccs_directory(const File_names &names)
{
    struct stat st;
    if (::stat("SCCS", &st) != 0) {
        if (::mkdir("SCCS", 0777 & ~wsk_child_umask()) != 0) {
            message("couldn't create SCCS directory \"" + names.target + "/SCCS\"");
            ++errors_;
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        message("\"" + names.target + "/SCCS\" is not a directory");
        ++errors_;
        return false;
    }
    return true;
}

void Folder::remove_abandoned_work()
{
    DIR *d = ::opendir(".");
    if (!d)
        return;
    std::vector<std::string> abandoned;
    while (struct dirent *ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (name.compare(0, work_prefix.size(), work_prefix) != 0)
            continue;
        const std::string pid = name.substr(work_prefix.size());
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos && pid.size() < 10 &&
            ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH)
            abandoned.push_back(name);
    }
    ::closedir(d);
    std::error_code ec;
    for (const std::string &name : abandoned)
        std::filesystem::remove_all(name, ec);
}

bool Folder::check_in(const File_names &names, const std::vector<Rcs_revision *> &revs, const std::string &work)
{
    const char *cwd = work.c_str();
    const std::string sfile = "s." + names.base;
    for (Rcs_revision *rev : revs) {
        std::string comment = rev->log;
        if (comment.empty() || comment.back() != '\n')
            comment += '\n';
        comment += "<<RCS " + rev->revision + ">>";
        // -f: the working file of the revision before, in the work directory, is overwritten.
        Wsk_errp err = run(programs_.co, {"-q", "-f", "-r" + rev->revision, names.rcs}, false, cwd);
        if (!err && !rev->predecessor) {
            err = run(programs_.admin, {"-i" + names.base, "-fb", "-y" + comment, sfile}, true, cwd);
            rev->sid = "1.1";
        } else if (!err) {
            // A branch is started only at its first revision; later ones continue it.
            std::vector<std::string> args{"-s", "-e"};
            if (rev->branch_start)
                args.push_back("-b");
            args.insert(args.end(), {"-g", "-r" + rev->predecessor->sid, sfile});
            err = run(programs_.get, args, false, cwd);
            if (!err)
                err = read_new_sid(work + "/" + sfile, rev->sid);
            if (!err)
                err = run(programs_.delta, {"-s", "-y" + comment, sfile}, false, cwd);
        }
        if (err) {
            print_error(std::move(err));
            return false;
        }
        wsk_test_kill_point("rcs-revision");
    }
    return true;
}

Wsk_errp Folder::run(const std::string &program, std::vector<std::string> args, bool quiet, const char *cwd)
{
    std::vector<char *> argv;
    std::string name = program.substr(program.rfind('/') + 1);
    argv.push_back(name.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Ksm_spawn req{program.c_str(), argv.data()};
    req.cwd = cwd;
    int null_fd = -1;
    if (quiet) {
        null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        req.stdout_fd = req.stderr_fd = null_fd;
    }
    pid_t pid = 0;
    Wsk_errp err = ksm_spawn(req, &pid);
    if (null_fd >= 0)
        ::close(null_fd);
    if (err)
        return err;
    return ksm_wait(pid, program.c_str(), argv.data());
}

// The SID that the open edit will make, from the p-file line of the edit.
Wsk_errp Folder::read_new_sid(const std::string &sfile, std::string &sid)
{
    Wsk_sfile sf(sfile.c_str());
    if (Wsk_errp e = sf.read_pfile())
        return e;
    if (sf.pfile_entries.empty()) {
        std::string pfile;
        sf.build_pfilename(pfile);
        return wsk_make_err(WSK_E_OPEN_READ, ENOENT, libsccs_text(SCCS_OPEN_READ_FAILED), pfile.c_str());
    }
    sid = sf.pfile_entries.back().new_sid;
    return nullptr;
}

Wsk_errp Folder::rewrite_authors_and_dates(const std::string &path, Rcs_file &file)
{
    Wsk_sfile sf(path.c_str());
    if (Wsk_errp e = sf.lock_file())
        return e;
    Wsk_errp err = sf.buildtree(false, false);
    for (int s = 1; !err && s <= sf.delta_tree->first_serial; ++s) {
        Wsk_delta *d = sf.delta_tree->delta(s);
        if (!d || d->serial == 0 || d->comments.empty())
            continue;
        const std::string &last = d->comments.back();
        if (last.size() <= 6)
            continue;
        std::string rev = last.substr(6, last.find('>', 6) - 6);
        if (Rcs_revision *r = file.find(rev)) {
            d->user = r->author;
            d->datetime = r->date;
            d->time = r->time;
        }
    }
    if (!err) {
        sf.order_deltab(1, sf.delta_tree->first_serial);
        err = sf.write();
    }
    sf.unlock_file();
    return err;
}

void Folder::summary() const
{
    std::printf("\nSummary:\n\n");
    std::printf("\t%d\tConverted - %d deltas\n", converted_, deltas_);
    if (already_)
        std::printf("\t%d\tAlready under SCCS\n", already_);
    if (ignored_)
        std::printf("\t%d\tIgnored\n", ignored_);
    if (errors_)
        std::printf("\t%d\tErrors\n", errors_);
}

// PROG along PATH (the SCCS commands also from the configured SCCS directory); its error
// is printed.
bool find_program(const char *prog, bool sccs, std::string &out)
{
    char path[1024];
    Wsk_errp err = sccs ? wsk_find_sccs_program(prog, path) : wsk_find_cmd_in_path(prog, path);
    if (err) {
        err->print();
        return false;
    }
    out = path;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    int status = wsk_program_start(argc, argv, version_text, "keystow");
    if (status >= 0)
        return status;

    const char *parent = nullptr, *ws_name = nullptr;
    bool dry_run = false, fetch = true;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        switch (argv[i][1]) {
        case 'p':
            if (++i >= argc)
                return usage();
            parent = argv[i];
            break;
        case 'w':
            if (++i >= argc)
                return usage();
            ws_name = argv[i];
            break;
        case 'n': dry_run = true; break;
        case 'g': fetch = false; break;
        default: return usage();
        }
    }
    if (!parent || i >= argc)
        return usage();

    Programs programs;
    if (!find_program("co", false, programs.co) || !find_program("get", true, programs.get) ||
        !find_program("admin", true, programs.admin) || !find_program("delta", true, programs.delta))
        return 1;

    struct stat st;
    if (::stat(parent, &st) != 0) {
        std::fprintf(stderr, "%s: parent directory, \"%s\" does not exist\n", program_name(), parent);
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: \"%s\" is not a directory\n", program_name(), parent);
        return 1;
    }

    std::unique_ptr<Wsk_workspace> ws;
    Wsk_errp err = wsk_determine_default_ws(ws_name, ws);
    if (!err && !ws->exists() && !dry_run)
        err = ws->create_ws();
    if (err) {
        err->print();
        return 1;
    }

    std::string parent_abs = parent;
    if (parent_abs[0] != '/')
        parent_abs = std::filesystem::current_path().string() + "/" + parent_abs;
    parent_abs = std::filesystem::path(parent_abs).lexically_normal().string();
    while (parent_abs.size() > 1 && parent_abs.back() == '/')
        parent_abs.pop_back();
    const char *root = ws->get_absname();
    std::printf("Parent Directory: %s\n", parent_abs.c_str());
    std::printf("Child Workspace:  %s\n", root ? root : "");
    std::printf("\n");

    Folder folder(parent_abs, root ? root : "", programs, dry_run, fetch);
    for (; i < argc; ++i)
        folder.operand(argv[i]);
    folder.summary();
    return folder.failed() ? 1 : 0;
}
