// workspace find (checked-out files, or files with unmerged branch tips) and workspace list
// (the workspaces under directories).
#include <dirent.h>
#include <limits.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ksm_services.h"
#include "libksm_cat.h"
#include "ws_cmds.h"
#include "ws_names.h"
#include "wsk_delta.h"
#include "wsk_exec.h"
#include "wsk_sfile.h"
#include "wsk_workspace.h"

// Searches one workspace for run()'s caller in either of two ways: with c_ set, a file counts when
// it is checked out; otherwise it counts when its delta tree has two or more unmerged tips. s_
// leaves out the tip lines below each name.
class Wsk_ws_find {
public:
    Wsk_ws_find(Wsk_workspace *ws, bool c, bool m, bool s) : ws_(ws), c_(c), m_(m), s_(s) {}
    virtual ~Wsk_ws_find() = default;

    // Runs the workspace's default file-list program in its root and checks every s-file
    // it names (one a line).
    Wsk_errp run()
    {
        const char *root = ws_->get_absname();
        const char *flp = ws_->get_def_flp();
        std::string cmd = "cd ";
        // The root and the program name are escaped, so a space or shell character in either stays
        // part of one word of the command line.
        cmd += shell_escape(root ? root : ".");
        cmd += "; ";
        cmd += shell_escape(flp ? flp : "def.dir.flp");
        FILE *in = wsk_popen(cmd.c_str(), "r");
        if (!in)
            return wsk_make_err(WSK_E_NOT_EXECUTED, errno, libksm_text(KSM_FIND_EXEC_FAILED), cmd.c_str());
        Wsk_errp err;
        char *buf = nullptr;
        std::size_t size = 0;
        // getline grows buf as needed and reuses it for each line, so it is freed once, after the
        // loop. The first error from check() ends the reading.
        for (ssize_t n; !err && (n = ::getline(&buf, &size, in)) > 0;) {
            std::string line(buf, std::size_t(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (!line.empty())
                err = check(line.c_str());
        }
        std::free(buf);
        // The pipe is closed even after an error, so the child is waited for. An error from
        // check() takes precedence over the closing one, which may only be a result of the early
        // stop.
        Wsk_errp closed = wsk_pclose(in, cmd.c_str());
        return err ? std::move(err) : std::move(closed);
    }
    // Virtual, so that a subclass can gather the names instead of printing them.
    virtual void add_file(const char *name) { std::printf("%s\n", name); }

private:
    Wsk_errp check(const char *sfile)
    {
        // PATH_MAX counts the terminating null, so a name of exactly PATH_MAX characters is
        // already too long.
        if (std::strlen(sfile) >= PATH_MAX)
            return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME), sfile);
        Wsk_sfile sf(sfile);
        // An existing p-file is the mark of a checked-out file, so this case is settled by a stat
        // and never reads the delta tree.
        if (c_) {
            std::string pfile;
            struct stat st;
            if (sf.build_pfilename(pfile) && ::stat(pfile.c_str(), &st) == 0)
                add_file(clear_name(sfile).c_str());
            return nullptr;
        }
        // The tips can only be found in the delta tree. An s-file that can't be read into one
        // stops the whole run, since run() leaves its loop on an error.
        if (Wsk_errp e = sf.buildtree(false, false))
            return e;
        std::vector<Wsk_delta *> tips;
        if (is_unmerged(sf, tips)) {
            add_file(clear_name(sfile).c_str());
            if (!s_)
                for (const Wsk_delta *d : tips)
                    std::printf(libksm_text(KSM_FIND_UNMERGED_DELTA), d->sid.c_str());
        }
        return nullptr;
    }
    // TIPS: the deltas that no live delta follows and no live delta includes, in tree order.
    bool is_unmerged(Wsk_sfile &sf, std::vector<Wsk_delta *> &tips)
    {
        Wsk_delta_tree *tree = sf.delta_tree.get();
        if (!tree || !tree->root)
            return false;
        std::set<const Wsk_tree_node *> marked;
        std::vector<Wsk_delta *> order;
        walktree(tree->root, [&](Wsk_tree_node *n) {
            Wsk_delta *d = static_cast<Wsk_delta *>(n);
            if (d->removed || d->serial == 0)
                return;
            // One live child is enough to rule a delta out. Removed children don't count, so a
            // delta followed only by removed ones is still a leaf.
            for (Wsk_tree_node *c = d->first_child; c; c = c->next_sibling)
                if (!static_cast<Wsk_delta *>(c)->removed)
                    return;
            // The set answers whether a delta is still a tip; the vector keeps the order of the
            // walk, which a set of pointers would lose.
            if (marked.insert(d).second)
                order.push_back(d);
        });
        count_ = int(marked.size());
        // A single leaf can't be unmerged, so the second walk is spared.
        if (count_ > 1)
            walktree(tree->root, [&](Wsk_tree_node *n) {
                if (static_cast<Wsk_delta *>(n)->removed)
                    return;
                for (Wsk_tree_node *inc : n->include)
                    if (marked.erase(inc))
                        --count_;
            });
        if (count_ < 2)
            return false;
        for (Wsk_delta *d : order)
            if (marked.count(d))
                tips.push_back(d);
        return true;
    }
    // dir/SCCS/s.name -> dir/name
    std::string clear_name(const std::string &sfile) const
    {
        // With "SCCS" as the workspace's directory name, "/w/src/SCCS/s.main.c" splits into
        // "/w/src/SCCS" and "main.c"; cutting the last four characters leaves "/w/src/", and the
        // result is "/w/src/main.c".
        std::size_t slash = sfile.find_last_of('/');
        std::string dir = slash == std::string::npos ? "" : sfile.substr(0, slash);
        std::string base = slash == std::string::npos ? sfile : sfile.substr(slash + 1);
        if (base.compare(0, 2, "s.") == 0)
            base.erase(0, 2);
        const char *sccs = ws_->sccs_dir();
        if (sccs && *sccs) {
            std::size_t len = std::strlen(sccs);
            // The match must be a whole path component: "/w/OLDSCCS" ends in the same letters, but
            // the character before them is no slash, so it is kept.
            if (dir.size() >= len && dir.compare(dir.size() - len, len, sccs) == 0 &&
                (dir.size() == len || dir[dir.size() - len - 1] == '/'))
                dir.erase(dir.size() - len);
            else
                dir += "/";
        } else if (!dir.empty()) {
            dir += "/";
        }
        return dir + base;
    }

    // The number of leaves still unstruck for the file in hand; is_unmerged() sets it afresh for
    // each tree that has a root.
    int count_ = 0;
    // Not owned: the workspace must outlive this object, as the unique_ptr in ws_find() does.
    Wsk_workspace *ws_;
    bool c_, m_, s_;
};

// An ordered list of directories, from a colon-separated string or from arguments, and the search
// for workspaces in and under them. Results come in the order of the list, and sorted by name
// within each directory.
class Wsk_wspath {
public:
    explicit Wsk_wspath(const char *list)
    {
        std::string s = list ? list : "";
        std::size_t start = 0;
        // The test allows start to equal the size, so a trailing colon yields one last empty part,
        // which is dropped: "/a::/b:" gives "/a" and "/b".
        while (start <= s.size()) {
            std::size_t colon = s.find(':', start);
            std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty())
                add_dir_list(part.c_str());
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    Wsk_wspath(int argc, char **argv)
    {
        // Each argument is taken whole; unlike the string form, a colon in it doesn't split it.
        for (int i = 0; i < argc; ++i)
            add_dir_list(argv[i]);
    }
    void add_dir_list(const char *dir) { dirs_.push_back(dir); }
    bool empty() const { return dirs_.empty(); }
    void build_wslist(bool recursive, std::vector<std::string> &out) const
    {
        // One set serves the whole list, so a directory reached from two entries is read only
        // once.
        Seen seen;
        for (const std::string &d : dirs_)
            subtree_workspaces(d, recursive, true, out, seen);
    }
    static void print_wslist(const std::vector<std::string> &list)
    {
        for (const std::string &w : list)
            std::printf("\t%s\n", w.c_str());
    }
    // The first workspace whose last component is NAME; empty when none.
    std::string fullname_from_path(const char *name, bool recursive) const
    {
        // The full list is built first, so which of two workspaces with the same last component
        // wins depends on the order of the directories, then on the sorted names.
        std::vector<std::string> list;
        build_wslist(recursive, list);
        for (const std::string &w : list) {
            std::size_t slash = w.find_last_of('/');
            if ((slash == std::string::npos ? w : w.substr(slash + 1)) == name)
                return w;
        }
        return "";
    }

private:
    static bool is_ws(const std::string &dir)
    {
        struct stat st;
        return ::stat((dir + "/" WSK_METADATA_DIR).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Directories searched, so that a symbolic link back up the tree ends the search there.
    using Seen = std::set<std::pair<dev_t, ino_t>>;
    // Lists the workspaces at or below DIR. CHECK_SELF is true only for the directories of the
    // list; on the way down the caller has already tested the path.
    static void subtree_workspaces(const std::string &dir, bool recursive, bool check_self, std::vector<std::string> &out,
                                   Seen &seen)
    {
        if (check_self && is_ws(dir)) {
            // The search doesn't go inside a workspace, so one nested in another is not listed.
            out.push_back(dir);
            return;
        }
        struct stat self;
        // Device and inode identify the directory whatever path led to it. It is recorded before
        // its entries are visited, so a link back to it finds it there. One that can't be examined
        // is passed over without an error.
        if (::stat(dir.c_str(), &self) != 0 || !seen.emplace(self.st_dev, self.st_ino).second)
            return;
        DIR *d = ::opendir(dir.c_str());
        if (!d)
            return;
        // The names are gathered and the directory closed before any descent, so a deep tree
        // doesn't hold a descriptor open per level. Sorting makes the output independent of the
        // order readdir gives.
        std::vector<std::string> names;
        while (dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string &n : names) {
            // For the root directory the separator is already there; adding another would give
            // "//usr".
            std::string path = dir == "/" ? "/" + n : dir + "/" + n;
            struct stat st;
            // stat follows symbolic links, so a link to a directory is searched like the
            // directory, and a dangling one is skipped.
            if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            if (is_ws(path))
                out.push_back(path);
            else if (recursive)
                subtree_workspaces(path, recursive, false, out, seen);
        }
    }
    std::vector<std::string> dirs_;
};

// Runs one search for the default workspace, or one for each named workspace. A default
// workspace's error is returned, whereas a named one's is printed here, so the names after it are
// still searched.
Wsk_errp ws_find(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool c = false, m = false, s = false;
    // getopt keeps its place in this global, so it is set back to the first word after the
    // subcommand name.
    optind = 1;
    for (int ch; (ch = getopt(argc, argv, "mcs")) != -1;) {
        if (ch == 'm')
            m = true;
        else if (ch == 'c')
            c = true;
        else if (ch == 's')
            s = true;
        else
            ws_usage_exit(entry);
    }
    if (!c && !m)
        return wsk_make_err(WSK_E_USAGE, 0, "%s", gettext("You must specify either -m or -c option"));
    if (c && m)
        return wsk_make_err(WSK_E_USAGE, 0, "%s", gettext("Only one of -m or -c option is allowed"));
    Ws_program &prog = ws_program();
    if (optind >= argc) {
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = ws_default_existing_ws(ws))
            return e;
        Wsk_ws_find f(ws.get(), c, m, s);
        if (Wsk_errp e = f.run())
            return e;
        // Ownership passes to the program object only after a search without errors, so the
        // workspace outlives this call.
        prog.logging_ws = std::move(ws);
        return nullptr;
    }
    for (int i = optind; i < argc; ++i) {
        std::unique_ptr<Wsk_workspace> ws;
        Wsk_errp e = ws_existing_ws(argv[i], ws);
        if (!e) {
            Wsk_ws_find f(ws.get(), c, m, s);
            e = f.run();
        }
        ws_print_error(std::move(e));
    }
    return nullptr;
}

Wsk_errp ws_list(Wsk_cmdvect *entry, int argc, char **argv)
{
    bool recursive = false;
    optind = 1;
    for (int ch; (ch = getopt(argc, argv, "r")) != -1;) {
        if (ch == 'r')
            recursive = true;
        else
            ws_usage_exit(entry);
    }
    std::unique_ptr<Wsk_wspath> path;
    if (optind < argc) {
        // Arguments replace the environment variable altogether; it is read only when there are
        // none.
        path = std::make_unique<Wsk_wspath>(argc - optind, argv + optind);
    } else {
        const char *env = nullptr;
        getenv_keystow_wspath(&env);
        if (env)
            path = std::make_unique<Wsk_wspath>(env);
        // The path is null when the variable isn't set, and empty when its value holds nothing but
        // colons; both are the same error.
        if (!path || path->empty())
            return wsk_make_err(WSK_E_NO_DIRECTORY_LIST, 0,
                                gettext("Must specify a directory list either as arguments or\nvia the %s environment variable"),
                                "KEYSTOW_WSPATH");
    }
    std::vector<std::string> list;
    path->build_wslist(recursive, list);
    Wsk_wspath::print_wslist(list);
    return nullptr;
}
