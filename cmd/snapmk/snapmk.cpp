// snapmk <subcommand> [options] [arguments]: makes, updates, extracts and compares snapmark
// files, and answers SID/SmID questions about one file.
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "libsnt_cat.h"
#include "wsk_cmdvect.h"
#include "wsk_comment.h"
#include "wsk_exec.h"
#include "wsk_file.h"
#include "wsk_list.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_program.h"
#include "wsk_sccs_prog.h"
#include "wsk_snapmark.h"
#include "wsk_sndata.h"
#include "wsk_startup.h"
#include "wsk_updatenames.h"

namespace {

const char version_text[] = "Crewline 2.1 12/16/98";

// The exit status that main returns. usage() sets it to 1 although it returns no error, and main
// sets it to 1 when a handler's error is printed.
int status = 0;

// The program context; it also closes the library catalogues.
class Snapmk_cleanup : public Wsk_cleanup {
public:
    using Wsk_cleanup::Wsk_cleanup;
    // main holds this object as a static, so the destructor runs at process exit, after the last
    // error text has been printed. If main returns before the object is built, there is nothing to
    // close.
    ~Snapmk_cleanup() override
    {
        libsnt_fini();
        libsccs_fini();
        libksm_fini();
    }
};

// A name-table update that prints nothing.
class Quiet_updatenames : public Wsk_ws_updatenames {
public:
    using Wsk_ws_updatenames::Wsk_ws_updatenames;
    // create and extract -x run the table update as a step of their own work, so what it reports
    // through this hook is dropped.
    void print_string(const char *, ...) override {}
};

// Shows the help of one subcommand and returns an empty error. The caller can return the result
// directly: main then prints nothing more, but still exits with 1.
Wsk_errp usage(Wsk_cmdvect *entry)
{
    wsk_cmdvect_help(entry);
    status = 1;
    return nullptr;
}

// Options of one subcommand; false for an unknown option or a missing value.
struct Options {
    // These point into argv and are not copies. Null means that the option was not given, and the
    // handlers pick their defaults by that.
    const char *ws = nullptr, *file = nullptr, *comment = nullptr, *dest = nullptr, *list = nullptr;
    const char *sid = nullptr, *smid = nullptr;
    // An OR of Wsk_snapmark flag bits. It has no effect until apply_flags hands it to a snapmark.
    unsigned flags = 0;
    bool all = false;
    std::vector<std::string> operands;

    // The option string decides which letters a subcommand takes. A letter that has a case below
    // but is missing from that string comes back from getopt as '?' and ends in the default
    // branch.
    bool parse(int argc, char **argv, const char *optstring)
    {
        // argv[0] is the subcommand name here, so scanning starts at 1, whatever an earlier scan
        // left in optind.
        optind = 1;
        for (int c; (c = ::getopt(argc, argv, optstring)) != -1;) {
            switch (c) {
            case 'w': ws = optarg; break;
            case 'k':
                if (!*optarg)
                    return false;  // no file is named
                file = optarg;
                break;
            case 'c': comment = optarg; break;
            case 'd': dest = optarg; break;
            case 'f': list = optarg; break;
            case 'r': sid = optarg; break;
            case 'm': smid = optarg; break;
            case 'a': all = true; break;
            case 'q': flags |= Wsk_snapmark::quiet; break;
            case 'n': flags |= Wsk_snapmark::preview; break;
            case 'o': flags |= Wsk_snapmark::allow_nonempty; break;
            case 'x': flags |= Wsk_snapmark::exact; break;
            default: return false;
            }
        }
        // optind now indexes the first argument that getopt did not take. Everything from there up
        // to argc is an operand.
        operands.assign(argv + optind, argv + argc);
        return true;
    }
};

void apply_flags(Wsk_snapmark &sm, unsigned flags)
{
    // Each of the four flags is set or cleared according to the mask, so a flag missing from it is
    // passed as zero. A flag forced by other code, as create does with quiet, must be set after
    // this call.
    for (Wsk_snapmark::Flag f : {Wsk_snapmark::quiet, Wsk_snapmark::preview, Wsk_snapmark::allow_nonempty,
                                 Wsk_snapmark::exact})
        sm.set_flag(f, flags & f);
}

std::string without_dot_slash(const std::string &name)
{
    // Names from the command line, from list files and from snapmark entries are brought to one
    // form here before they are compared: "./src/a.c" and "src/a.c" both give "src/a.c". Only one
    // leading "./" is removed.
    return name.compare(0, 2, "./") == 0 ? name.substr(2) : name;
}

// The form an update gives the name of a file it adds: "./" and the name relative to the root.
std::string stored_name(const std::string &name)
{
    if (!name.empty() && name[0] == '.')
        return name;
    // "src/a.c" becomes "./src/a.c". For "/a.c" the slash is already there, so only "." is put in
    // front, giving "./a.c".
    return (!name.empty() && name[0] == '/' ? "." : "./") + name;
}

// Gives an empty string for a missing workspace or name, so the result can go straight to printf
// or into a std::string. create copies it into a string before it hands the workspace over.
const char *root_of(const Wsk_workspace *ws)
{
    const char *root = ws ? ws->get_absname() : nullptr;
    return root ? root : "";
}

// ARG relative to the workspace root ROOT; error 5102 for an absolute path outside it.
Wsk_errp relative_to(const char *root, const std::string &arg, std::string &out)
{
    // A relative argument is passed on unchanged and is later taken as relative to the workspace
    // root, not to the directory the command was started in.
    if (arg.empty() || arg[0] != '/') {
        out = arg;
        return nullptr;
    }
    const std::string r = root;
    if (arg == r) {
        out = ".";
        return nullptr;
    }
    // The slash is part of the comparison, so that a sibling with the same beginning does not
    // match. With root "/ws/a", "/ws/a/x.c" gives "x.c", while "/ws/ab/x.c" is refused.
    if (arg.compare(0, r.size() + 1, r + "/") != 0)
        return wsk_make_err(WSK_E_SNAP_OUTSIDE_ROOT, 0, gettext("%s is not under the directory %s"), arg.c_str(), root);
    out = arg.substr(r.size() + 1);
    return nullptr;
}

// With a null ROOT the s-file name stays relative to the current directory. create and update rely
// on this and must have changed to the workspace root before they use the name.
std::string sfile_name(const std::string &name, const char *root)
{
    char out[WSK_PATH_MAX];
    return wsk_make_sccs_name(name.c_str(), out, 's', root != nullptr, "SCCS", root);
}

Wsk_errp workspace_named(const char *name, std::unique_ptr<Wsk_workspace> &ws)
{
    return wsk_determine_default_ws(name, ws);
}

// The checksum check of an existing snapmark file.
Wsk_errp verify(Wsk_snapmark &sm)
{
    long stored = 0, sum = 0;
    if (Wsk_errp e = sm.sum_file(&stored, &sum))
        return e;
    // A stored sum of -1 marks a file without one: the user is warned and the work goes on. Any
    // other difference, say 500 stored and 501 computed, is an error.
    if (stored == -1)
        std::printf("\n%s %s %s\n", gettext("Warning: Snapmark file"), sm.name().c_str(),
                    gettext("is not protected. \nUse the last version of Crewline to create correct snapmark files"));
    else if (stored != sum)
        return wsk_make_err(WSK_E_SNAP_UNUSABLE, 0, gettext("Snapmaark file \"%s\" is corrupted."), sm.name().c_str());
    return nullptr;
}

// Checks and opens an existing snapmark file and settles its workspace (-w, else the file's).
Wsk_errp open_existing(Wsk_snapmark &sm, const char *file, const char *ws_name)
{
    // The order matters: the name is needed by the check, and the check comes before the header is
    // read, so that a corrupted file is refused before its contents are used.
    sm.set_name(file);
    if (Wsk_errp e = verify(sm))
        return e;
    if (Wsk_errp e = sm.read_header())
        return e;
    // A workspace given with -w wins even when the header names one. Without either, the command
    // cannot go on.
    if (ws_name) {
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = workspace_named(ws_name, ws))
            return e;
        sm.set_ws(std::move(ws));
    } else if (!sm.ws()) {
        return wsk_make_err(WSK_E_SNAP_UNUSABLE, 0,
                            gettext("Must specify a workspace with the -w option since there is no\n"
                                    "default workspace in snapmark file \"%s\""),
                            sm.name().c_str());
    }
    // The name map is built from the workspace settled above, so this step must stay after the
    // choice between -w and the header.
    std::unique_ptr<Wsk_snapmark_names> names;
    if (Wsk_errp e = wsk_snapmark_name_map(sm.ws(), names))
        return e;
    sm.set_nametable_hash(std::move(names));
    return sm.ws()->not_real_warning();
}

std::vector<std::string> comment_lines(const char *text)
{
    std::vector<std::string> lines;
    // Text from -c is split at each newline and the piece after the last one is kept, even if
    // empty: "a\nb" gives two lines, "a\n" gives "a" and an empty line. Without -c the lines come
    // from wsk_read_comment.
    if (text) {
        std::string t = text;
        std::size_t start = 0;
        for (std::size_t nl; (nl = t.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(t.substr(start, nl - start));
        lines.push_back(t.substr(start));
        return lines;
    }
    Wsk_strlist_ptr read(new Wsk_strlist);
    wsk_read_comment(read.get());
    for (Wsk_listelem *e = read->first(); e != read->end(); e = e->next)
        lines.push_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "");
    return lines;
}

Wsk_errp change_directory(const char *dir)
{
    if (::chdir(dir) != 0)
        return wsk_make_err(WSK_E_CHDIR, errno, gettext("Chdir to \"%s\" failed"), dir);
    return nullptr;
}

Wsk_errp finish_file(Wsk_snapmark &sm)
{
    // write_cs runs between two closes: the first ends the writing of entries, the second ends
    // what write_cs may have left open. update does all this before it renames anything, so a
    // failure here leaves the old file in place.
    if (Wsk_errp e = sm.close())
        return e;
    if (Wsk_errp e = sm.write_cs())
        return e;
    return sm.close();
}

Wsk_errp cannot_stat(const std::string &name)
{
    // errno is read here, so the failed stat must be the last call before this function that can
    // change it.
    return wsk_make_err(WSK_E_SNAP_STAT, errno, gettext("Cannot stat file %s"), name.c_str());
}

Wsk_errp snapmk_create(Wsk_cmdvect *entry, int argc, char **argv)
{
    Options o;
    if (!o.parse(argc, argv, "w:k:c:nq") || o.operands.empty())
        return usage(entry);
    std::unique_ptr<Wsk_workspace> ws;
    if (Wsk_errp e = workspace_named(o.ws, ws))
        return e;
    // An existing workspace has its name table brought up to date before any file is recorded. If
    // that fails, the command stops before a snapmark file is begun.
    if (ws->exists()) {
        Quiet_updatenames update(ws.get(), 0);
        if (Wsk_errp e = update.lock_and_update())
            return e;
    } else if (Wsk_errp e = ws->not_real_warning()) {
        return e;
    }
    Wsk_snapmark sm;
    apply_flags(sm, o.flags);
    // With "-k -" quiet is forced and the workspace line below is left out, so that messages do
    // not mix with the snapmark on standard output.
    const bool to_stdout = o.file && !std::strcmp(o.file, "-");
    if (to_stdout)
        sm.set_flag(Wsk_snapmark::quiet);
    sm.set_name(o.file);
    struct stat st;
    // A file already present under the resulting name stops the command. Replacing one is the job
    // of update.
    if (!to_stdout && ::stat(sm.name().c_str(), &st) == 0)
        return wsk_make_err(WSK_E_SNAP_FILE_EXISTS, 0, gettext("File \"%s\" already exists"), sm.name().c_str());
    // Copied now because the workspace is moved into the snapmark below, after which ws is null.
    const std::string root = root_of(ws.get());
    if (!to_stdout)
        std::printf(gettext("Workspace: %s\n\n"), root.c_str());
    sm.set_ws(std::move(ws));
    const std::vector<std::string> comment = comment_lines(o.comment);
    // The header is written before the change of directory, while a relative file name still
    // refers to the place where the command was started.
    if (Wsk_errp e = sm.write_header(&comment))
        return e;
    if (Wsk_errp e = change_directory(root.c_str()))
        return e;
    for (const std::string &arg : o.operands) {
        std::string rel;
        if (Wsk_errp e = relative_to(root.c_str(), arg, rel))
            return e;
        const std::string sname = sfile_name(rel, nullptr);
        // The directory test comes first, then the s-file. A plain file that exists but has no
        // s-file is passed over without an error; only a name for which neither exists is
        // reported.
        if (::stat(rel.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (Wsk_errp e = sm.add_to_list(rel.c_str(), nullptr))
                return e;
        } else if (::stat(sname.c_str(), &st) == 0) {
            if (Wsk_errp e = sm.add_to_list(nullptr, sname.c_str()))
                return e;
        } else if (::stat(rel.c_str(), &st) != 0) {
            return cannot_stat(arg);
        }
    }
    if (Wsk_errp e = finish_file(sm))
        return e;
    if (!sm.is(Wsk_snapmark::quiet))
        std::printf("\n\t  %d %s\n", sm.count, gettext("files snapmarked"));
    return nullptr;
}

// The s-files below DIR (not following links, skipping the metadata), as names relative to
// the workspace root (the current directory).
Wsk_errp find_sfiles(const std::string &dir, std::vector<std::string> &out)
{
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0)
        return wsk_make_err(WSK_E_SNAP_STAT, errno, libsnt_text(SNT_STAT_DIR), dir.c_str());
    // lstat sees a link as a link, so links to directories are not entered and cannot lead the
    // recursion in a circle. This also holds when DIR itself was named on the command line.
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        return nullptr;
    std::vector<std::string> subdirs, sfiles;
    // Every name is collected, ordinary files too; the recursive call drops those that are not
    // directories. A directory that cannot be opened counts as empty.
    if (DIR *d = ::opendir(dir.c_str())) {
        while (struct dirent *de = ::readdir(d)) {
            const char *n = de->d_name;
            if (std::strcmp(n, ".") && std::strcmp(n, "..") && std::strcmp(n, WSK_METADATA_DIR) &&
                std::strcmp(n, "SCCS"))
                subdirs.push_back(n);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order, so both lists are sorted. Files of subdirectories come before
    // the directory's own: src/lib/b.c is listed before src/a.c.
    std::sort(subdirs.begin(), subdirs.end());
    for (const std::string &s : subdirs)
        if (Wsk_errp e = find_sfiles(dir + "/" + s, out))
            return e;
    // The "s." prefix is cut off and the SCCS part left out, so "src/SCCS/s.a.c" is returned as
    // "src/a.c". Callers build the s-file name again with sfile_name.
    if (DIR *d = ::opendir((dir + "/SCCS").c_str())) {
        while (struct dirent *de = ::readdir(d))
            if (!std::strncmp(de->d_name, "s.", 2))
                sfiles.push_back(de->d_name + 2);
        ::closedir(d);
    }
    std::sort(sfiles.begin(), sfiles.end());
    for (const std::string &s : sfiles)
        out.push_back(dir + "/" + s);
    return nullptr;
}

// Moves FROM to TO, through "mv" when they lie on different file systems. A device, FIFO or
// directory at TO is left alone (error 1018).
Wsk_errp move_file(const std::string &from, const std::string &to)
{
    if (Wsk_errp e = wsk_create_file_dirs(to.c_str()))
        return e;
    Wsk_errp moved = wsk_rename_over(from.c_str(), to.c_str(), gettext("Rename of \"%s\" to \"%s\" failed"));
    // An empty error means that the rename worked. Only EXDEV, a rename across file systems, goes
    // on to "mv"; other failures are returned as they are.
    if (!moved || moved->system_error() != EXDEV)
        return moved;
    char mv[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_find_cmd_in_path("mv", mv))
        return e;
    char *argv[] = {const_cast<char *>("mv"), const_cast<char *>(from.c_str()), const_cast<char *>(to.c_str()),
                    nullptr};
    return wsk_execute_cmd(mv, argv);
}

Wsk_errp snapmk_update(Wsk_cmdvect *entry, int argc, char **argv)
{
    Options o;
    if (!o.parse(argc, argv, "w:k:c:nq") || o.operands.empty())
        return usage(entry);
    // Entries are read from old_sm one at a time and written to new_sm, refreshed or unchanged.
    // Only when the new file is complete does it take the old one's name.
    Wsk_snapmark old_sm, new_sm;
    apply_flags(old_sm, o.flags);
    apply_flags(new_sm, o.flags);
    if (Wsk_errp e = open_existing(old_sm, o.file, o.ws))
        return e;
    // the update replaces the file, keeping the old one as .bak: a device or FIFO is left alone
    if (wsk_target_kind(old_sm.name().c_str()) != Wsk_target_kind::replace)
        return wsk_not_replaced_err(old_sm.name().c_str());
    const std::string root = root_of(old_sm.ws());
    std::printf(gettext("Workspace: %s\n\n"), root.c_str());

    char tmp[] = "fr.XXXXXX";
    // mkstemp creates the file and puts its real name into tmp. Only the name is used from here
    // on, so the descriptor is closed.
    int fd = ::mkstemp(tmp);
    if (fd < 0)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsnt_text(SNT_OPEN_WRITE), tmp);
    ::close(fd);
    // Whatever stops the update removes the new file, wherever the work has moved to since.
    char here[WSK_PATH_MAX];
    Wsk_unlink_guard unfinished{::getcwd(here, sizeof here) ? std::string(here) + "/" + tmp : std::string(tmp)};
    new_sm.set_name(tmp);
    Wsk_errp werr;
    // new_sm takes ownership of the workspace it is given and old_sm still needs its own, so a
    // second object is made for the same root.
    new_sm.set_ws(std::make_unique<Wsk_workspace>(root.c_str(), &werr));
    if (werr)
        return werr;
    const std::vector<std::string> comment = comment_lines(o.comment);
    if (Wsk_errp e = new_sm.write_header(&comment))
        return e;
    if (Wsk_errp e = change_directory(root.c_str()))
        return e;

    // The named files, each "./" and its name relative to the workspace.
    std::vector<std::string> named;
    for (const std::string &arg : o.operands) {
        std::string rel;
        if (Wsk_errp e = relative_to(root.c_str(), arg, rel))
            return e;
        struct stat st;
        // A directory is expanded into the files that have s-files below it. A single file is
        // accepted if either it or its s-file exists, so a file without a working copy can be
        // named.
        if (::stat(rel.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (Wsk_errp e = find_sfiles(rel, named))
                return e;
        } else if (::stat(rel.c_str(), &st) == 0 || ::stat(sfile_name(rel, nullptr).c_str(), &st) == 0) {
            named.push_back(rel);
        } else {
            return cannot_stat(arg);
        }
    }
    // The set removes duplicates, such as a file that is named and also lies in a named directory,
    // and holds names in the form used for comparing entries.
    std::set<std::string> wanted;
    for (const std::string &n : named)
        wanted.insert(without_dot_slash(n));

    std::set<std::string> done;
    int updated = 0;
    std::unique_ptr<Wsk_sndata> e;
    for (;;) {
        // read leaves e empty at the end of the file, which ends the loop.
        if (Wsk_errp err = old_sm.read(e))
            return err;
        if (!e)
            break;
        const std::string name = without_dot_slash(e->name);
        if (wanted.count(name)) {
            const std::string sname = sfile_name(name, nullptr);
            Wsk_sndata now;
            // The entry is refreshed only if the s-file can be read and has the same root SmID,
            // meaning it is still the same file. Otherwise the old entry is kept, and as the name
            // is not in done, the loop over wanted may add the present file as well.
            if (!now.set(sname.c_str()) && now.root_smid == e->root_smid) {
                if (Wsk_errp err = new_sm.add_to_list(e->name.c_str(), sname.c_str()))
                    return err;
                done.insert(name);
                ++updated;
                // Skips write_data below, which would write the old entry in addition to the
                // refreshed one.
                continue;
            }
        }
        if (Wsk_errp err = new_sm.write_data(*e))
            return err;
    }
    std::printf("\n\t  %d %s\n\n", updated, gettext("files updated"));
    int added = 0;
    for (const std::string &n : wanted) {
        if (done.count(n))
            continue;
        const std::string sname = sfile_name(n, nullptr);
        struct stat st;
        // A wanted name without an s-file has nothing to record and is passed over; it is not
        // counted as added.
        if (::stat(sname.c_str(), &st) != 0)
            continue;
        if (Wsk_errp err = new_sm.add_to_list(stored_name(n).c_str(), sname.c_str()))
            return err;
        ++added;
    }
    std::printf("\n\t  %d %s\n", added, gettext("files added"));
    if (Wsk_errp err = old_sm.close())
        return err;
    if (Wsk_errp err = finish_file(new_sm))
        return err;
    // A preview stops before any rename. The guard still has keep unset, so the temporary file is
    // removed on return.
    if (new_sm.is(Wsk_snapmark::preview))
        return nullptr;
    const std::string old_name = old_sm.name();
    ::chmod(old_name.c_str(), 0444);
    // The old file must be out of the way before the new one takes its name. If this move fails,
    // the update stops and the guard removes the new file.
    if (Wsk_errp err = move_file(old_name, old_name + ".bak"))
        return err;
    ::chmod(new_sm.name().c_str(), 0444);
    unfinished.keep = true;  // renamed, or named in the error as the one copy of the update
    return move_file(new_sm.name(), old_name);
}

Wsk_errp snapmk_extract(Wsk_cmdvect *entry, int argc, char **argv)
{
    Options o;
    if (!o.parse(argc, argv, "w:k:d:f:nqox") || !o.operands.empty())
        return usage(entry);
    std::set<std::string> list;
    if (o.list) {
        // Read before the change to the destination directory, so a relative list name refers to
        // the starting directory. The list holds one name per line, and empty lines are ignored.
        std::ifstream in(o.list);
        if (!in)
            return wsk_make_err(WSK_E_OPEN_READ, errno, libsnt_text(SNT_OPEN_READ), o.list);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                list.insert(without_dot_slash(line));
    }
    Wsk_snapmark sm;
    apply_flags(sm, o.flags);
    if (Wsk_errp e = open_existing(sm, o.file, o.ws))
        return e;
    Wsk_errp dest_err = sm.set_destination_dir(o.dest);
    // A preview goes on without a usable destination and then stays in the current directory; a
    // real extract stops here.
    if (dest_err && !sm.is(Wsk_snapmark::preview))
        return dest_err;
    if (!dest_err)
        if (Wsk_errp e = change_directory(sm.destination().c_str()))
            return e;
    std::printf(gettext("Workspace: %s\n\n"), root_of(sm.ws()));

    int errors = 0;
    bool matched = false;
    std::unique_ptr<Wsk_sndata> e;
    for (;;) {
        if (Wsk_errp err = sm.read(e))
            return err;
        if (!e)
            break;
        if (o.list && !list.count(without_dot_slash(e->name)))
            continue;
        matched = true;
        // One failed entry does not stop the others. If 3 of 10 fail, three messages are printed,
        // the other seven are still tried, and the command ends with an error that gives the
        // number 3.
        if (Wsk_errp err = e->extract(sm)) {
            err->print();
            ++errors;
        }
    }
    // A list that matches no entry, an empty one included, is answered with the usage text.
    if (o.list && !matched)
        return usage(entry);
    if (errors)
        return wsk_make_err(WSK_E_SNAP_UNUSABLE, 0, gettext("The number of errors during extract is %d"), errors);
    if (Wsk_errp err = sm.close())
        return err;
    if (!sm.is(Wsk_snapmark::quiet))
        std::printf("\n\t  %d %s\n", sm.count, gettext("files extracted"));
    // The current directory is the destination by now, so "./" names it. It is made a workspace
    // and then gets its name table; each step runs only if the one before gave no error.
    if (sm.is(Wsk_snapmark::exact) && !sm.is(Wsk_snapmark::preview)) {
        Wsk_errp werr;
        Wsk_workspace dest("./", &werr);
        if (!werr)
            werr = dest.create_ws();
        if (!werr) {
            Quiet_updatenames update(&dest, 0);
            werr = update.lock_and_update();
        }
        if (werr)
            return werr;
        std::printf("%s", gettext("Done.\n"));
    }
    return nullptr;
}

// The file's s-file, read, for smid and sid; ABS_MUST_BE_INSIDE refuses an absolute file
// outside the workspace.
Wsk_errp read_file_sfile(const Options &o, bool abs_must_be_inside, std::unique_ptr<Wsk_sfile> &out)
{
    std::unique_ptr<Wsk_workspace> ws;
    if (Wsk_errp e = workspace_named(o.ws, ws))
        return e;
    if (Wsk_errp e = ws->not_real_warning())
        return e;
    const char *root = root_of(ws.get());
    std::string rel;
    Wsk_errp outside = relative_to(root, o.operands[0], rel);
    // sid refuses an absolute file outside the workspace, while smid goes on with it. In that case
    // the s-file name is built from the argument itself and the root is not used.
    if (outside && abs_must_be_inside)
        return outside;
    const std::string sname = outside ? sfile_name(o.operands[0], nullptr) : sfile_name(rel, root);
    out = std::make_unique<Wsk_sfile>(sname.c_str());
    // The callers look deltas up in delta_tree, so they must not use the s-file if this step
    // returns an error.
    return out->buildtree(false, false);
}

// Every delta of the file but removed ones (the data delta among them), newest first.
Wsk_errp show_all(Wsk_sfile &sf, void (*show)(const Wsk_delta *))
{
    std::vector<Wsk_delta *> list;
    if (Wsk_errp e = sf.mklist(&list))
        return e;
    for (const Wsk_delta *d : list)
        if (!d->removed)
            show(d);
    return nullptr;
}

Wsk_errp snapmk_smid(Wsk_cmdvect *entry, int argc, char **argv)
{
    Options o;
    if (!o.parse(argc, argv, "w:r:a") || o.operands.size() != 1)
        return usage(entry);
    std::unique_ptr<Wsk_sfile> sf;
    if (Wsk_errp e = read_file_sfile(o, false, sf))
        return e;
    // The lambda captures nothing, so it converts to the plain function pointer that show_all
    // takes. Adding a capture would break that call.
    auto show = [](const Wsk_delta *d) {
        std::printf(gettext("SID %s = SMID \"%s\"\n"), d->current_sid().c_str(), wsk_smid_of(*d).text().c_str());
    };
    // Here -r wins over -a. In snapmk_sid it is the other way round: -a wins and the SmID is not
    // even parsed.
    if (o.all && !o.sid)
        return show_all(*sf, show);
    const Wsk_delta *d = o.sid ? sf->delta_tree->find_delta(o.sid) : sf->delta_tree->leaf_delta();
    if (!d)
        return wsk_make_err(WSK_E_SNAP_NO_DELTA_FOR_SID, 0, gettext("Could not find delta for sid %s"), o.sid);
    show(d);
    return nullptr;
}

Wsk_errp snapmk_sid(Wsk_cmdvect *entry, int argc, char **argv)
{
    Options o;
    if (!o.parse(argc, argv, "w:m:a") || o.operands.size() != 1)
        return usage(entry);
    Wsk_smid wanted;
    // The SmID is checked before the s-file is opened, so a badly written one is reported without
    // any file work.
    if (o.smid && !o.all && !wanted.scan(o.smid))
        return wsk_make_err(WSK_E_SNAP_BAD_SMID, 0,
                            gettext("Illegal SmID format.  Should be \"hex hex hex hex\", not %s"), o.smid);
    std::unique_ptr<Wsk_sfile> sf;
    if (Wsk_errp e = read_file_sfile(o, true, sf))
        return e;
    auto show = [](const Wsk_delta *d) {
        std::printf(gettext("SMID \"%s\" = SID %s\n"), wsk_smid_of(*d).text().c_str(), d->current_sid().c_str());
    };
    if (o.all)
        return show_all(*sf, show);
    const Wsk_delta *d = o.smid ? sf->delta_tree->find_delta(wanted) : sf->delta_tree->leaf_delta();
    if (!d)
        return wsk_make_err(WSK_E_SNAP_NO_DELTA_FOR_SMID, 0, "%s", gettext("Could not find delta for given SmID"));
    show(d);
    return nullptr;
}

Wsk_errp run_prs(const std::string &sid, const std::string &sfile)
{
    char prs[WSK_PATH_MAX];
    if (Wsk_errp e = wsk_find_sccs_program("prs", prs))
        return e;
    // The SID is joined to the option, so "1.4" becomes "-r1.4". The string is not const because
    // argv needs a writable pointer from data().
    std::string r = "-r" + sid;
    char *argv[] = {const_cast<char *>("prs"), r.data(), const_cast<char *>(sfile.c_str()), nullptr};
    return wsk_execute_cmd(prs, argv);
}

// The deltas between the two entries of one file, from the newer back to the older.
Wsk_errp compare(const Wsk_snapmark *sm, Wsk_sndata &a, Wsk_sndata &b)
{
    // Deltas can be compared only within one s-file, so both entries must have the same name and
    // the same root SmID before a tree is built.
    if (!snd_same_file(a, b))
        return wsk_make_err(WSK_E_OPEN_READ, 0, "%s",
                            gettext("Trying to call the function compare(Wsk_sndata *, Wsk_sndata *) with "
                                    "different relative names."));
    if (a.root_smid != b.root_smid)
        return wsk_make_err(WSK_E_OPEN_READ, 0, "%s",
                            gettext("Root smids should be the same when trying to call the function "
                                    "compare(Wsk_sndata *, Wsk_sndata *)"));
    // Must succeed before a.sfile is used just below.
    if (Wsk_errp e = a.check_names(*sm))
        return e;
    const std::string path = a.sfile->path;
    Wsk_sfile sf(path.c_str());
    if (Wsk_errp e = sf.buildtree(false, false))
        return e;
    Wsk_delta *da = sf.delta_tree->find_delta(a.smid);
    Wsk_delta *db = sf.delta_tree->find_delta(b.smid);
    if (!da || !db)
        return wsk_make_err(WSK_E_SNAP_NO_SUCH_DELTA, 0, libsnt_text(SNT_NO_SUCH_DELTA), path.c_str(), a.name.c_str(),
                            "");
    // The higher serial is the newer delta. With serials 3 in the first file and 5 in the second,
    // the second is newer and the walk goes from 5 back to 3.
    const bool second_newer = db->serial > da->serial;
    std::printf("%s", second_newer ? gettext("Changes in the second snapmark file.\n")
                                   : gettext("Changes in the first snapmark file.\n"));
    Wsk_delta *older = second_newer ? da : db;
    // prs is a separate process writing to the same output. Without the flush, text still in this
    // program's buffer could appear after its report.
    std::fflush(stdout);
    // The older delta is reported too, as the test for it comes after run_prs. If it is not an
    // ancestor of the newer one, the walk ends at serial 0 or where there is no parent.
    for (Wsk_delta *d = second_newer ? db : da; d && d->serial != 0; d = d->parent_delta()) {
        if (Wsk_errp e = run_prs(d->current_sid(), path))
            return e;
        if (d == older)
            break;
    }
    return nullptr;
}

Wsk_errp read_all(Wsk_snapmark &sm, Wsk_sndatalist &out)
{
    for (;;) {
        std::unique_ptr<Wsk_sndata> e;
        if (Wsk_errp err = sm.read(e))
            return err;
        if (!e)
            break;
        out.push_back(std::move(e));
    }
    // The merge in snapmk_diff needs both lists sorted by snd_cmp, the same order it uses to
    // decide which side comes next.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return snd_cmp(*a, *b); });
    return sm.close();
}

Wsk_errp new_modules(const Wsk_snapmark &sm, const Wsk_sndata &e)
{
    std::printf(gettext("======\nNew modules in the snapmark file \n\"%s\":\n"), sm.name().c_str());
    std::printf("%s\n", e.name.c_str());
    // Flushed so that the heading comes out before what prs prints.
    std::fflush(stdout);
    if (Wsk_errp err = e.check_names(sm))
        return err;
    return run_prs("1.1", e.sfile->path);
}

Wsk_errp snapmk_diff(Wsk_cmdvect *entry, int argc, char **argv)
{
    // diff takes no options, so getopt is not used: argc counts the subcommand name and exactly
    // two files.
    if (argc != 3)
        return usage(entry);
    Wsk_snapmark sm[2];
    for (int i = 0; i < 2; ++i) {
        sm[i].set_name(argv[i + 1]);
        if (Wsk_errp e = verify(sm[i]))
            return e;
        if (Wsk_errp e = sm[i].read_header())
            return e;
        if (!sm[i].ws())
            return wsk_make_err(WSK_E_SNAP_UNUSABLE, 0,
                                gettext("There is no default workspace in snapmark file \"%s\""), sm[i].name().c_str());
    }
    // Different workspaces are only reported; the comparison goes on, with the root of the first
    // one as the current directory.
    if (!sm[0].ws()->compare(sm[1].ws()))
        std::printf(gettext("Default workspaces are different in given snapmark files: \nws1= \"%s\" \nws2= \"%s\"\n"),
                    root_of(sm[0].ws()), root_of(sm[1].ws()));
    Wsk_sndatalist lists[2];
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Wsk_snapmark_names> names;
        if (Wsk_errp e = wsk_snapmark_name_map(sm[i].ws(), names))
            return e;
        sm[i].set_nametable_hash(std::move(names));
    }
    if (Wsk_errp e = change_directory(root_of(sm[0].ws())))
        return e;
    for (int i = 0; i < 2; ++i)
        if (Wsk_errp e = read_all(sm[i], lists[i]))
            return e;
    // Merges the two sorted lists. With a and c in the first file and b and a in the second, a is
    // compared, b is reported as new in the second, then c as new in the first. Entries with equal
    // SmIDs print nothing.
    std::size_t i = 0, j = 0;
    while (i < lists[0].size() || j < lists[1].size()) {
        Wsk_sndata *a = i < lists[0].size() ? lists[0][i].get() : nullptr;
        Wsk_sndata *b = j < lists[1].size() ? lists[1][j].get() : nullptr;
        if (a && b && snd_same_file(*a, *b)) {
            if (a->smid != b->smid) {
                std::printf(gettext("======\nFound differencies for the file \n\"%s\":\n"), a->name.c_str());
                if (Wsk_errp e = compare(&sm[0], *a, *b))
                    return e;
            }
            ++i, ++j;
        } else if (a && (!b || snd_cmp(*a, *b))) {
            if (Wsk_errp e = new_modules(sm[0], *a))
                return e;
            ++i;
        } else {
            if (Wsk_errp e = new_modules(sm[1], *b))
                return e;
            ++j;
        }
    }
    std::printf("%s", gettext("====== end of snapmk diff ======\n"));
    return nullptr;
}

// Declared ahead because the table below names this handler, and the handler itself searches the
// table.
Wsk_errp snapmk_help(Wsk_cmdvect *, int argc, char **argv);

// The usage texts are functions so that gettext runs when help is printed, not during static
// initialization before main. They repeat the option letters of the handlers' parse calls, so
// change both together.
const char *u_create() { return gettext("[-w workspace] [-k snapmark-file] [-c comment] [-n] [-q] files or dirs"); }
const char *u_extract()
{
    return gettext("[-w workspace] [-k snapmark-file] [-d destination-dir] [-f filelist] [-n] [-q] [-o] [-x]");
}
const char *u_update() { return gettext("[-w workspace] [-k snapmark-file] [-c comment] [-n] [-q] files or dirs"); }
const char *u_smid() { return gettext("[-w workspace] [-r SID] [-a] file"); }
const char *u_sid() { return gettext("[-w workspace] [-m \"SMID\"] [-a] file"); }
const char *u_diff() { return gettext("file1 file2"); }
const char *u_help() { return gettext("[subcmd ...]"); }

Wsk_cmdvect commands[] = {
    {"create", snapmk_create, u_create, 0},   {"extract", snapmk_extract, u_extract, 0},
    {"update", snapmk_update, u_update, 0},   {"smid", snapmk_smid, u_smid, 0},
    {"sid", snapmk_sid, u_sid, 0},            {"diff", snapmk_diff, u_diff, 0},
    {"help", snapmk_help, u_help, 0},         {nullptr, nullptr, nullptr, 0},
};

Wsk_errp snapmk_help(Wsk_cmdvect *, int argc, char **argv)
{
    if (argc < 2) {
        wsk_cmdvect_help_all(commands);
        return nullptr;
    }
    // Starts at 1 because argv[0] is the word "help" itself. Help is printed name by name, so
    // those before an unknown one have already been shown when the error is returned.
    for (int i = 1; i < argc; ++i) {
        Wsk_cmdvect *entry = wsk_cmdvect_find(commands, argv[i]);
        if (!entry)
            return wsk_make_err(WSK_E_BAD_SUBCOMMAND, 0, gettext("Invalid subcommand - %s"), argv[i]);
        wsk_cmdvect_help(entry);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit status of a run that ends here; a negative one means carry
    // on.
    if (int s = wsk_program_start(argc, argv, version_text, "snapmk"); s >= 0)
        return s;
    libsnt_init();
    libsccs_init();
    static Snapmk_cleanup context(argc);
    context.init("snapmk", argc, argv);
    // getopt prints no messages of its own, so a wrong option is answered only by the subcommand's
    // usage text.
    opterr = 0;
    if (argc < 2) {
        wsk_cmdvect_help_all(commands);
        return 0;
    }
    Wsk_cmdvect *entry = wsk_cmdvect_find(commands, argv[1]);
    if (!entry) {
        wsk_cmdvect_help_all(commands);
        return 1;
    }
    // The handler receives the arguments shifted by one, with the table's spelling of its name as
    // argv[0].
    argv[1] = const_cast<char *>(entry->name);
    if (Wsk_errp err = entry->handler(entry, argc - 1, argv + 1)) {
        err->print();
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
