/*
 * Keeps the small line-per-entry metadata files of a workspace up to date. The args file is
 * replaced as a whole under its lock, while the backup list grows line by line through a stream
 * that stays open and is pushed to disk at intervals. The workspace methods make a fresh metadata
 * object for each call.
 */
#include "wsk_smallmd.h"

#include <unistd.h>

#include <cerrno>

#include "libksm_cat.h"
#include "wsk_file.h"

Wsk_errp Wsk_md_args::rewrite(const Wsk_strlist *first, const Wsk_strlist *second, const Backup &backup)
{
    bool none1 = !first || first->empty(), none2 = !second || second->empty();
    if (none1 && none2)
        return nullptr;
    // Taken before the backup and held until return, so the saved copy and the replacement belong
    // to the same state of the file.
    Wsk_md_lock_guard guard(*this);
    if (guard.failed())
        return guard.error();
    char rel[WSK_PATH_MAX];
    if (backup && ::access(get_relname(rel), F_OK) == 0)
        if (Wsk_errp e = backup(rel))
            return e;
    std::vector<const char *> lines;
    // With first = {a} and second = {b, c} the file gets b, c, a. An element without text still
    // takes up an empty line.
    for (const Wsk_strlist *l : {second, first})
        if (l)
            for (Wsk_listelem *e = l->first(); e != l->end(); e = e->next)
                lines.push_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "");
    return replace_lines(lines);
}

Wsk_errp Wsk_md_backupnew::open()
{
    if (Wsk_errp e = wsk_create_file_dirs(path()))
        return e;
    lines_since_sync = 0;
    return Wsk_metadata::open("w");
}

Wsk_errp Wsk_md_backupnew::add_line(const char *line)
{
    if (!stream_ || !line)
        return nullptr;
    if (Wsk_errp e = fprintf_N_check(stream_, path(), "%s\n", line))
        return e;
    // With a limit of 10, the tenth line syncs and the count restarts at 0. The flush comes first
    // because fsync only covers what stdio has handed to the kernel.
    if (sync_limit != -1 && ++lines_since_sync >= sync_limit) {
        lines_since_sync = 0;
        if (std::fflush(stream_) != 0)
            return fprintf_err_message(path());
        if (::fsync(fileno(stream_)) != 0)
            return wsk_make_err(WSK_E_FSYNC, errno, libksm_text(KSM_BACKUPNEW_FSYNC_FAILED), path());
    }
    return nullptr;
}

// --- workspace ---

Wsk_errp Wsk_workspace::get_md_args(std::unique_ptr<Wsk_md_args> &out) { return make_md(out); }
Wsk_errp Wsk_workspace::get_md_backupnew(std::unique_ptr<Wsk_md_backupnew> &out) { return make_md(out); }
Wsk_errp Wsk_workspace::get_md_conflicts(std::unique_ptr<Wsk_md_conflicts> &out) { return make_md(out); }

Wsk_errp Wsk_workspace::get_conflicts(Wsk_strlist_ptr &out)
{
    // The caller gets an empty list, not null, when the workspace does not exist.
    out.reset(new Wsk_strlist);
    if (!exists())
        return nullptr;
    std::unique_ptr<Wsk_md_conflicts> md;
    if (Wsk_errp e = get_md_conflicts(md))
        return e;
    return md->get_contents(out.get());
}

Wsk_errp Wsk_workspace::add_conflict(const char *name)
{
    if (!exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, libksm_text(KSM_CONFLICT_WS_MISSING), wsname() ? wsname() : "");
    std::unique_ptr<Wsk_md_conflicts> md;
    if (Wsk_errp e = get_md_conflicts(md))
        return e;
    return md->add_line(name);
}

Wsk_errp Wsk_workspace::remove_conflict(const char *name)
{
    std::unique_ptr<Wsk_md_conflicts> md;
    if (Wsk_errp e = get_md_conflicts(md))
        return e;
    return md->delete_line(name, nullptr);
}
