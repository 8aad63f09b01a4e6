/*
 * Prints to standard error the lists a transaction has gathered in a Wsk_blocks and tells the
 * caller through a bool whether a list was shown. The lists of names go through print_list, which
 * takes a message number as heading; the unresolved ones add a hint naming the resolve program.
 * Cross-type files and duplicates have their own printing, since they hold file pointers and a
 * bare flag. Nothing here changes the lists or stops the transaction: the caller decides from the
 * results.
 */
#include "wsk_blocks.h"

#include <cstdio>

#include "libksm_cat.h"
#include "wsk_trans_file.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

void print_names(const Wsk_blocks::Names &names)
{
    for (const std::string &n : names)
        std::fprintf(stderr, "\t%s\n", n.c_str());
}

}  // namespace

std::string wsk_resolve_path()
{
    char path[WSK_PATH_MAX];
    // A non-zero result means the search failed and path is not to be read; otherwise the local
    // buffer is copied into the returned string.
    return wsk_find_executable("resolve", path) ? "resolve" : path;
}

bool Wsk_blocks::print_list(const Names &names, int heading, const char *ws)
{
    if (names.empty())
        return false;
    // Standard output is buffered, so it is flushed first to keep earlier output ahead of this
    // list when both streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(heading), ws);
    print_names(names);
    return true;
}

bool Wsk_blocks::print_unresolved(const Names &names, const char *ws)
{
    if (!print_list(names, KSM_BLOCKS_UNRESOLVED, ws))
        return false;
    // Reached only after a list was printed, so the hint never stands alone.
    std::fprintf(stderr, libksm_text(KSM_BLOCKS_RESOLVE_HINT), wsk_resolve_path().c_str(), ws);
    return true;
}

bool Wsk_blocks::print_cross_type_list() const
{
    if (cross_type.empty())
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s", libksm_text(KSM_BLOCKS_CROSS_TYPE));
    // The source's type comes before the destination's; both sides are dereferenced, so an entry
    // needs a from and a to.
    for (const Wsk_file *f : cross_type)
        std::fprintf(stderr, "\t%s (%s/%s)\n", f->from->name(), f->from->filetype()->get_string(),
                     f->to->filetype()->get_string());
    return true;
}

bool Wsk_blocks::print_from_co_list(const char *ws) const
{
    return print_list(from_co, KSM_BLOCKS_FROM_CHECKED_OUT, ws);
}
bool Wsk_blocks::print_to_co_list(const char *ws) const { return print_list(to_co, KSM_BLOCKS_TO_CHECKED_OUT, ws); }
bool Wsk_blocks::print_to_chg_list(const char *ws) const { return print_list(to_chg, KSM_BLOCKS_TO_CHANGED, ws); }
bool Wsk_blocks::print_to_new_list(const char *ws) const { return print_list(to_new, KSM_BLOCKS_TO_NEW, ws); }

bool Wsk_blocks::print_from_name_chg_list(const char *ws) const
{
    return print_list(from_name_chg, KSM_BLOCKS_FROM_RENAMED, ws);
}

bool Wsk_blocks::print_to_name_chg_list(const char *ws) const
{
    return print_list(to_name_chg, KSM_BLOCKS_TO_RENAMED, ws);
}

bool Wsk_blocks::print_to_conflict_add_list(const char *ws) const
{
    print_list(to_conflict_add, KSM_BLOCKS_TO_CONFLICT_ADD, ws);
    return false;
}

bool Wsk_blocks::print_from_conflict_add_list(const char *ws) const
{
    print_list(from_conflict_add, KSM_BLOCKS_FROM_CONFLICT_ADD, ws);
    return false;
}

bool Wsk_blocks::print_to_conflict_remove_list(const char *ws) const
{
    print_list(to_conflict_remove, KSM_BLOCKS_TO_CONFLICT_REMOVE, ws);
    return false;
}

bool Wsk_blocks::print_from_conflict_remove_list(const char *ws) const
{
    print_list(from_conflict_remove, KSM_BLOCKS_FROM_CONFLICT_REMOVE, ws);
    return false;
}

bool Wsk_blocks::print_duplicates() const
{
    if (!duplicates)
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s", libksm_text(KSM_BLOCKS_DUPLICATES));
    return true;
}
