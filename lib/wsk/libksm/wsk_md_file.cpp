/*
 * Brings a metadata file back to its earlier state when a transaction is undone.
 * Wsk_md_args::determine_undo_state builds a Wsk_md_file, lets it choose between restore, remove
 * and no action, and gives it to the undo if there is something to do. In a preview, undo_remove
 * and undo_restore report and count but leave the disk alone.
 */
#include "wsk_md_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "libksm_cat.h"
#include "wsk_backup.h"
#include "wsk_smallmd.h"
#include "wsk_transaction.h"
#include "wsk_undo.h"

Wsk_md_file::Wsk_md_file(Wsk_workspace *ws, Wsk_workspace *area, const char *relname)
    : Wsk_file(std::make_unique<Wsk_ws_file>(area, relname), std::make_unique<Wsk_ws_file>(ws, relname)),
      relname_(relname), saved_(std::string(area->get_absname()) + "/" + relname)
{
}

Wsk_errp Wsk_md_file::determine_undo_state(Wsk_transaction *t)
{
    struct stat st;
    // A saved copy decides first; the record of created files counts only without one.
    if (::stat(saved_.c_str(), &st) == 0)
        contents_state = restore;
    else if (t->was_created(relname_.c_str()))
        contents_state = remove;
    else
        contents_state = no_contents;
    return nullptr;
}

Wsk_errp Wsk_md_file::undo_remove(Wsk_transaction *t)
{
    t->status_printf(st_remove, relname_.c_str());
    // The relative name depends on the current directory being the workspace root. A file already
    // gone counts as removed.
    if (!t->preview() && ::unlink(relname_.c_str()) != 0 && errno != ENOENT)
        return wsk_make_err(WSK_E_UNLINK, errno, libksm_text(KSM_UNLINK_FAILED), relname_.c_str());
    t->count(st_remove);
    return nullptr;
}

Wsk_errp Wsk_md_file::undo_restore(Wsk_transaction *t)
{
    t->status_printf(st_restore, relname_.c_str());
    if (!t->preview())
        if (Wsk_errp e = wsk_restore_backup_file(saved_.c_str(), relname_.c_str()))
            return e;
    t->count(st_restore);
    return nullptr;
}

Wsk_errp Wsk_md_args::determine_undo_state(Wsk_undo *undo)
{
    char rel[WSK_PATH_MAX];
    auto f = std::make_unique<Wsk_md_file>(undo->destination(), undo->backup_area(), get_relname(rel));
    if (Wsk_errp e = f->determine_undo_state(undo))
        return e;
    if (f->has_action())
        undo->add_md_file(std::move(f));
    return nullptr;
}
