// workspace filemv and filerm: a file moves (or goes to deleted_files) together with its
// s-file and p-file, and the workspace's name table follows the move.
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cmdname.h"
#include "libksm_cat.h"
#include "ws_cmds.h"
#include "wsk_file.h"
#include "wsk_nametable.h"
#include "wsk_path.h"
#include "wsk_workspace.h"
#include "wsk_ws_file.h"

namespace {

// Moves files together with their s-files and p-files, and carries out removal inside a workspace
// as such a move. Wsk_sccsmv_cmd parses its words, resolves the target and loads the target
// workspace's name table under a lock, then renames source by source and writes the table once at
// the end. Wsk_sccsrm_cmd picks a free name under deleted_files and runs a nested Wsk_sccsmv_cmd
// to get there; outside a workspace it unlinks the files instead. Parsing must come first in both
// classes, since the later steps work on the fields it fills.
const char *base_cmd()
{
    const char *b = wsk_get_base_cmdname();
    return b ? b : "workspace";
}

// 1 present, 0 missing; -1 with errno for any other failure.
int present(const std::string &path)
{
    struct stat st;
    // lstat makes a symbolic link count as present even when its target is gone, for the link
    // itself is what would be moved.
    if (::lstat(path.c_str(), &st) == 0)
        return 1;
    // ENOTDIR means that a leading part of the path is no directory, so nothing can exist there
    // either. For -1 callers read errno, so nothing may disturb it before they do.
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

// "a" gives ".", "/a" gives "/" and "/a/b" gives "/a". A trailing slash marks the directory
// itself: "/a/b/" gives "/a/b".
std::string dir_of(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path without a slash is returned whole, and "/a/b" gives "b".
std::string base_of(const std::string &path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The root of the workspace holding directory DIR, "" when none.
std::string containing_ws(const std::string &dir)
{
    char out[WSK_PATH_MAX];
    wsk_find_containing_ws(out, dir.c_str());
    return out;
}

// An empty result means that the name did not fit. check_fits turns that into an error before
// do_move or remove acts on the names.
std::string sccs_name(const std::string &path, char letter, const char *sccs_dir)
{
    char out[WSK_PATH_MAX];
    return wsk_make_sccs_name(path.c_str(), out, letter, 0, sccs_dir, nullptr);
}

// Error 2078 when a name made from PATH (its s-file, p-file) does not fit: never a silent
// "no such file".
Wsk_errp check_fits(const std::string &path, std::initializer_list<const std::string *> names)
{
    for (const std::string *n : names)
        if (n->empty())
            return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME), path.c_str());
    return nullptr;
}

// NAME's absolute path, symbolic links kept: 2078 when it is longer than the library holds,
// else 2701 with text TEXT when it cannot be made.
Wsk_errp absolute_name(const std::string &name, int text, std::string &out)
{
    // The buffer holds 65536 bytes, so that an overlong path can still be built and then be
    // refused by the length test with its own error.
    std::vector<char> abs(std::size_t(1) << 16);
    if (!wsk_labspath(name.c_str(), abs.data(), int(abs.size())))
        return wsk_make_err(WSK_E_FILEMV_NO_PATH, 0, libksm_text(text), name.c_str());
    out = abs.data();
    // A length equal to the limit is refused too, because the terminating zero needs a byte.
    if (out.size() >= WSK_PATH_MAX)
        return wsk_make_err(WSK_E_UNUSABLE_NAME, ENAMETOOLONG, libksm_text(KSM_UNUSABLE_NAME), name.c_str());
    return nullptr;
}

// Takes the s-file's path, not the file's own, and yields the name below ROOT that the name table
// uses and that remove() appends to deleted_files.
std::string name_in_ws(const std::string &sfile, const std::string &root)
{
    char out[WSK_PATH_MAX];
    return wsk_make_gname(sfile.c_str(), out, root.c_str());
}

}  // namespace

// One filemv run. The words are laid out as program, subcommand, sources, target. The name table's
// lock, once taken, is held until the object is destroyed, which covers the reading, the changes
// and the writing.
class Wsk_sccsmv_cmd {
public:
    Wsk_sccsmv_cmd(int argc, char **argv) : argc_(argc), argv_(argv) {}

    // An error from fillin ends the command before any file has been renamed.
    Wsk_errp command()
    {
        parse_args();
        if (Wsk_errp e = fillin())
            return e;
        return move();
    }
    // No options; at least a source and a target after the subcommand word.
    void parse_args()
    {
        // A lone "-" has no second character and so passes as a file name; a longer word starting
        // with a dash is refused.
        for (int i = 2; i < argc_; ++i)
            if (argv_[i][0] == '-' && argv_[i][1])
                usage();
        if (argc_ < 4)
            usage();
        // The last word is the target. With five words, numbers 2 and 3 are the sources and number
        // 4 is the target.
        for (int i = 2; i < argc_ - 1; ++i)
            sources_.push_back(argv_[i]);
        target_ = argv_[argc_ - 1];
    }
    [[noreturn]] static void usage()
    {
        std::fflush(stdout);
        std::fprintf(stderr, libksm_text(KSM_FILEMV_USAGE), base_cmd());
        std::exit(1);
    }
    // Resolves the target once for all sources, then opens its workspace and reads the name table.
    // do_move depends on the fields set here.
    Wsk_errp fillin()
    {
        if (Wsk_errp e = absolute_name(target_, KSM_FILEMV_NO_TARGET_PATH, target_abs_))
            return e;
        struct stat st;
        // lstat does not follow links, so a symbolic link to a directory is treated as a plain
        // target name.
        int there = ::lstat(target_abs_.c_str(), &st) == 0;
        target_is_dir_ = there && S_ISDIR(st.st_mode);
        // For a directory the slash lets do_move append the file name: /w/src becomes "/w/src/".
        // For a new file /w/src/n.c this is its parent, "/w/src".
        target_dir_ = target_is_dir_ ? target_abs_ + "/" : dir_of(target_abs_);
        // Several sources need an existing directory, as they cannot share one file name. A single
        // source may name a file that is still to come.
        if (sources_.size() > 1) {
            if (!there)
                return wsk_make_err(WSK_E_FILEMV_NO_TARGET_DIR, 0, libksm_text(KSM_FILEMV_NO_TARGET_DIR),
                                    target_.c_str());
            if (!target_is_dir_)
                return wsk_make_err(WSK_E_FILEMV_TARGET_NOT_DIR, 0, libksm_text(KSM_FILEMV_TARGET_NOT_DIR),
                                    target_.c_str());
        }
        target_root_ = containing_ws(target_dir_);
        // Outside a workspace this is no error: ws_ and nametable_ stay null, and do_move then
        // renames files without touching a table.
        if (target_root_.empty())
            return nullptr;
        Wsk_errp err;
        ws_ = std::make_unique<Wsk_workspace>(target_root_.c_str(), &err);
        if (err)
            return err;
        if (Wsk_errp e = ws_->get_md_nametable(nametable_))
            return e;
        // The table is read, changed and written under one hold of its lock, so that a
        // command running beside this one waits instead of losing its change.
        if (nametable_->writable()) {
            table_hold_ = std::make_unique<Wsk_md_lock_guard>(*nametable_);
            if (table_hold_->failed()) {
                // The error is taken out before the guard is dropped, since afterwards there is no
                // guard left to ask.
                Wsk_errp e = table_hold_->error();
                table_hold_.reset();
                return e;
            }
        }
        return nametable_->read_existing_table_with_dups();
    }
    Wsk_errp move()
    {
        Wsk_errp err;
        // Stops at the first source that fails. Earlier sources stay moved, which is why the table
        // is still written below.
        for (const std::string &s : sources_)
            if ((err = do_move(s)))
                break;
        // Moves that were made are recorded even when a later one failed. A table that was
        // missing or damaged is left for the next reader to rebuild.
        if (nametable_ && nametable_->read_whole() && nametable_->write_pending()) {
            Wsk_errp w = nametable_->write_table();
            // The error of a failed move takes precedence, and a write error is returned only when
            // the moves themselves went well.
            if (!err)
                err = std::move(w);
        }
        return err;
    }

private:
    // Works out the six paths involved and examines them all before it renames anything, so that a
    // refusal leaves the files as they were. The table records follow only after the renames have
    // succeeded.
    Wsk_errp do_move(const std::string &source)
    {
        std::string src;
        if (Wsk_errp e = absolute_name(source, KSM_FILEMV_NO_SOURCE_PATH, src))
            return e;
        std::string src_root = containing_ws(dir_of(src));
        // The target workspace's directory name is used for the source as well; without a
        // workspace it is "SCCS".
        const char *sccs = ws_ ? ws_->sccs_dir() : "SCCS";
        std::string src_s = sccs_name(src, 's', sccs), src_p = sccs_name(src, 'p', sccs);
        // Two files outside any workspace both have an empty root, and the first test keeps that
        // from counting as the same workspace.
        bool same_ws = !src_root.empty() && src_root == target_root_;

        // Moving a.c to the directory /w/src gives /w/src/a.c; otherwise the target is the new
        // name itself.
        std::string dst = target_is_dir_ ? target_dir_ + base_of(src) : target_abs_;
        std::string dst_s = sccs_name(dst, 's', sccs), dst_p = sccs_name(dst, 'p', sccs);
        if (Wsk_errp e = check_fits(src, {&src_s, &src_p}))
            return e;
        if (Wsk_errp e = check_fits(dst, {&dst_s, &dst_p}))
            return e;

        // The three arrays share one order: file, s-file, p-file, first for the source and then
        // for the target. Change them together, because the tests below use fixed positions such
        // as have[4] for the target's s-file.
        const std::string *paths[] = {&src, &src_s, &src_p, &dst, &dst_s, &dst_p};
        const int numbers[] = {KSM_FILEMV_STAT_SOURCE, KSM_FILEMV_STAT_SOURCE_SFILE, KSM_FILEMV_STAT_SOURCE_PFILE,
                               KSM_FILEMV_STAT_TARGET, KSM_FILEMV_STAT_TARGET_SFILE, KSM_FILEMV_STAT_TARGET_PFILE};
        int have[6];
        for (int i = 0; i < 6; ++i) {
            have[i] = present(*paths[i]);
            if (have[i] < 0)
                return wsk_make_err(WSK_E_FILEMV_STAT, errno, libksm_text(numbers[i]), paths[i]->c_str());
        }
        bool has_clear = have[0], has_s = have[1], has_p = have[2];
        // An s-file at the target refuses the move in every case. A plain file there matters to
        // the next test only if the source has an s-file.
        if (have[4])
            return wsk_make_err(WSK_E_FILEMV_EXISTS, 0, libksm_text(KSM_FILEMV_TARGET_EXISTS), dst_s.c_str());
        if (have[3] && has_s)
            return wsk_make_err(WSK_E_FILEMV_EXISTS, 0, libksm_text(KSM_FILEMV_DEST_EXISTS), dst.c_str());
        // Either the file or its s-file is enough to move; a p-file alone is not.
        if (!has_s && !has_clear)
            return wsk_make_err(WSK_E_FILEMV_NO_SOURCE, 0, libksm_text(KSM_FILEMV_NO_SOURCE), src.c_str());
        if (!target_is_dir_) {
            std::string d = dir_of(dst);
            struct stat st;
            // stat follows links here, so a parent directory reached through a symbolic link is
            // accepted. A target that is itself a directory is already known to exist.
            if (::stat(d.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    return wsk_make_err(WSK_E_FILEMV_NO_TARGET_DIR, 0, libksm_text(KSM_FILEMV_NO_DEST_DIR), d.c_str());
                return wsk_make_err(WSK_E_FILEMV_STAT, errno, libksm_text(KSM_FILEMV_STAT_FAILED), d.c_str());
            }
        }

        // Every rename is checked; a failure puts back what was moved already.
        std::vector<std::pair<std::string, std::string>> done;
        auto rename_one = [&done](const std::string &from, const std::string &to) -> Wsk_errp {
            if (::rename(from.c_str(), to.c_str()) != 0) {
                // Saved first, because the renames that undo the earlier ones may overwrite errno.
                int saved = errno;
                // Undone in reverse order. If the s-file has moved and the file itself then fails,
                // the s-file goes back to its old name before the error is returned.
                for (auto it = done.rbegin(); it != done.rend(); ++it)
                    ::rename(it->second.c_str(), it->first.c_str());
                return wsk_make_err(WSK_E_RENAME, saved, libksm_text(KSM_NT_RENAME_FAILED), from.c_str(), to.c_str());
            }
            done.emplace_back(from, to);
            return nullptr;
        };
        // The s-file goes first, and its directory is made beforehand because rename does not
        // create one. A failure to make it comes before any rename, so there is nothing to undo.
        if (has_s) {
            if (Wsk_errp e = wsk_create_file_dirs(dst_s.c_str()))
                return e;
            if (Wsk_errp e = rename_one(src_s, dst_s))
                return e;
        }
        if (has_clear)
            if (Wsk_errp e = rename_one(src, dst))
                return e;
        if (has_p)
            if (Wsk_errp e = rename_one(src_p, dst_p))
                return e;

        // Records are renamed only for a move within one workspace. A file coming from elsewhere
        // has no old name in this table.
        if (!same_ws || !nametable_)
            return nullptr;
        std::string old_name = name_in_ws(src_s, target_root_);
        std::string new_name = name_in_ws(dst_s, target_root_);
        // Opened under the new name, because the s-file is already there by now.
        Wsk_ws_file view(ws_.get(), new_name.c_str());
        // Without an s-file there may be no identifiers to read, so that failure is not an error.
        // With one it is reported.
        if (Wsk_errp e = view.read_smidlist())
            return has_s ? std::move(e) : nullptr;
        for (Wsk_listelem *el = view.smidlist()->first(); el != view.smidlist()->end(); el = el->next) {
            const Wsk_smid *smid = Wsk_smidlist::item(el);
            Wsk_nt old_rec(old_name.c_str(), smid->copy());
            // An identifier with no record under the old name is passed over, so the move renames
            // existing records and adds none for files the table did not know.
            if (!nametable_->record_exists(&old_rec))
                continue;
            if (Wsk_errp e = nametable_->remove_record(&old_rec))
                return e;
            // The record gets its own copy of the identifier, apart from the one given to the old
            // record and the one in the list.
            Wsk_nt new_rec(new_name.c_str(), smid->copy());
            if (Wsk_errp e = nametable_->add_record(&new_rec))
                return e;
        }
        return nullptr;
    }

    int argc_;
    char **argv_;
    std::vector<std::string> sources_;
    std::string target_;
    std::string target_abs_;
    // Ends in a slash when the target is a directory and has none when it is the parent of a new
    // name, except for the root.
    std::string target_dir_;
    bool target_is_dir_ = false;
    // Empty when the target lies in no workspace; the two pointers below are then null.
    std::string target_root_;
    std::unique_ptr<Wsk_workspace> ws_;
    std::unique_ptr<Wsk_md_nametable> nametable_;
    std::unique_ptr<Wsk_md_lock_guard> table_hold_;  // given back before the table goes
};

// One filerm run over the same word layout as Wsk_sccsmv_cmd. parse_args must run before
// remove_cmd, which finds nothing to do while the name list is empty.
class Wsk_sccsrm_cmd {
public:
    Wsk_sccsrm_cmd(int argc, char **argv) : argc_(argc), argv_(argv) {}

    void parse_args()
    {
        for (int i = 2; i < argc_; ++i) {
            if (argv_[i][0] == '-' && argv_[i][1]) {
                std::fflush(stdout);
                std::fprintf(stderr, "Usage: %s files\n", base_cmd());
                std::exit(1);
            }
            names_.push_back(argv_[i]);
        }
    }
    // Stops at the first failure, and names handled before it stay removed.
    Wsk_errp remove_cmd()
    {
        for (const std::string &n : names_)
            if (Wsk_errp e = remove(n))
                return e;
        return nullptr;
    }

private:
    // Finds the name's workspace and removes the file with its s-file and p-file: by a move to
    // deleted_files inside a workspace, by unlinking outside one.
    Wsk_errp remove(const std::string &name)
    {
        std::string path;
        if (Wsk_errp e = absolute_name(name, KSM_FILEMV_NO_TARGET_PATH, path))
            return e;
        std::string root = containing_ws(dir_of(path));
        const char *sccs = "SCCS";
        std::unique_ptr<Wsk_workspace> ws;
        if (!root.empty()) {
            Wsk_errp err;
            ws = std::make_unique<Wsk_workspace>(root.c_str(), &err);
            if (err)
                return err;
            // The workspace's own directory name replaces the default, so the s-file is looked for
            // where this workspace keeps it.
            sccs = ws->sccs_dir();
        }
        std::string sfile = sccs_name(path, 's', sccs), pfile = sccs_name(path, 'p', sccs);
        if (Wsk_errp e = check_fits(path, {&sfile, &pfile}))
            return e;
        // Either one is enough, so a file whose working copy is gone can still be removed through
        // its s-file.
        if (present(path) != 1 && present(sfile) != 1)
            return wsk_make_err(WSK_E_FILEMV_NO_FILE, 0, gettext("The file: %s does not exist."), path.c_str());
        // The absolute path is tested as well as the typed name, so a longer path ending in the
        // metadata directory is refused too.
        if (name == WSK_METADATA_DIR || base_of(path) == WSK_METADATA_DIR)
            return wsk_make_err(WSK_E_FILEMV_METADATA, 0, "%s",
                                gettext("Removal of Keystow_wsdata directory is not allowed"));
        if (root.empty()) {
            for (const std::string &p : {path, sfile, pfile})
                if (::unlink(p.c_str()) != 0 && errno != ENOENT)
                    return wsk_make_err(WSK_E_FILEMV_UNLINK, errno, gettext("Couldn't unlink %s"), p.c_str());
            return nullptr;
        }
        std::string rel = name_in_ws(sfile, root);
        // The path inside the workspace is kept: src/a.c in /w goes to /w/deleted_files/src/a.c,
        // so files with the same base name from different directories stay apart.
        std::string target = root + "/deleted_files/" + rel;
        std::string target_s = sccs_name(target, 's', sccs);
        if (Wsk_errp e = check_fits(target, {&target_s}))
            return e;
        // The nested move insists that the directory of a new target name exists, so it is made
        // beforehand.
        if (Wsk_errp e = wsk_create_file_dirs(target_s.c_str()))
            return e;
        std::string chosen = target;
        // A name is free only when both the file and its s-file are missing. If a.c was deleted
        // twice before, a.c and a.c.1 are taken and a.c.2 is chosen.
        for (int n = 1; present(sccs_name(chosen, 's', sccs)) != 0 || present(chosen) != 0; ++n)
            chosen = target + "." + std::to_string(n);
        // Imitates a command line: two leading words that the parser skips, then source and
        // target. Both paths are absolute, so neither can be mistaken for an option. The strings
        // are declared before the command object and so outlive its pointers to them.
        std::string words[] = {"workspace", "filemv", path, chosen};
        char *argv[] = {&words[0][0], &words[1][0], &words[2][0], &words[3][0], nullptr};
        // The count leaves out the closing null and just meets the parser's minimum of four words.
        // The nested command finds the workspace again and takes the table's lock itself.
        Wsk_sccsmv_cmd mv(4, argv);
        return mv.command();
    }

    int argc_;
    char **argv_;
    std::vector<std::string> names_;
};

// ARGV[0] is the subcommand word; the classes want the program word in front of it.
Wsk_errp ws_filemv(Wsk_cmdvect *, int argc, char **argv)
{
    // ARGV must point into a larger array with the program word just before it. Stepping back by
    // one and counting one more makes index 2 the first operand, as the parsers expect.
    Wsk_sccsmv_cmd cmd(argc + 1, argv - 1);
    return cmd.command();
}

Wsk_errp ws_filerm(Wsk_cmdvect *, int argc, char **argv)
{
    Wsk_sccsrm_cmd cmd(argc + 1, argv - 1);
    // Called separately here because remove_cmd does not parse, whereas the move class parses
    // inside command().
    cmd.parse_args();
    return cmd.remove_cmd();
}
