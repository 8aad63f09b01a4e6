#include "wsk_blocks.h"

#include <cstdio>

#include "libksm_cat.h"
#include "wsk_trans_file.h"
#include "wsk_path.h"
#include "wsk_startup.h"
#include "wsk_trans_msgs.h"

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
    return wsk_find_executable("resolve", path) ? "resolve" : path;
}

bool Wsk_blocks::print_list(const Names &names, int heading, const char *ws)
{
    if (names.empty())
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, libksm_text(heading), ws);
    print_names(names);
    return true;
}

bool Wsk_blocks::print_unresolved(const Names &names, const char *ws)
{
    if (!print_list(names, msg_blocks_unresolved, ws))
        return false;
    std::fprintf(stderr, libksm_text(msg_blocks_resolve_hint), wsk_resolve_path().c_str(), ws);
    return true;
}

bool Wsk_blocks::print_cross_type_list() const
{
    if (cross_type.empty())
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s", libksm_text(msg_blocks_cross_type));
    for (const Wsk_file *f : cross_type)
        std::fprintf(stderr, "\t%s (%s/%s)\n", f->from->name(), f->from->filetype()->get_string(),
                     f->to->filetype()->get_string());
    return true;
}

bool Wsk_blocks::print_from_co_list(const char *ws) const { return print_list(from_co, msg_blocks_from_co, ws); }
bool Wsk_blocks::print_to_co_list(const char *ws) const { return print_list(to_co, msg_blocks_to_co, ws); }
bool Wsk_blocks::print_to_chg_list(const char *ws) const { return print_list(to_chg, msg_blocks_to_chg, ws); }
bool Wsk_blocks::print_to_new_list(const char *ws) const { return print_list(to_new, msg_blocks_to_new, ws); }

bool Wsk_blocks::print_from_name_chg_list(const char *ws) const
{
    return print_list(from_name_chg, msg_blocks_from_name_chg, ws);
}

bool Wsk_blocks::print_to_name_chg_list(const char *ws) const
{
    return print_list(to_name_chg, msg_blocks_to_name_chg, ws);
}

bool Wsk_blocks::print_to_conflict_add_list(const char *ws) const
{
    print_list(to_conflict_add, msg_blocks_to_conflict_add, ws);
    return false;
}

bool Wsk_blocks::print_from_conflict_add_list(const char *ws) const
{
    print_list(from_conflict_add, msg_blocks_from_conflict_add, ws);
    return false;
}

bool Wsk_blocks::print_to_conflict_remove_list(const char *ws) const
{
    print_list(to_conflict_remove, msg_blocks_to_conflict_remove, ws);
    return false;
}

bool Wsk_blocks::print_from_conflict_remove_list(const char *ws) const
{
    print_list(from_conflict_remove, msg_blocks_from_conflict_remove, ws);
    return false;
}

bool Wsk_blocks::print_duplicates() const
{
    if (!duplicates)
        return false;
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s", libksm_text(msg_blocks_duplicates));
    return true;
}
