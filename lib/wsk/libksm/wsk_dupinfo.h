// The s-files that share one root SmID, as the name-table update gathers them.
#pragma once
#include "wsk_hash.h"
#include "wsk_list.h"

class Wsk_dupinfo {
public:
    Wsk_dupinfo() : count(0), names(new Wsk_strlist) {}
    Wsk_dupinfo(const Wsk_dupinfo &) = delete;
    Wsk_dupinfo &operator=(const Wsk_dupinfo &) = delete;

    // How often the SmID appeared in the table on disk: 0 never, 1 once (old_name holds the
    // name), 2 more than once.
    unsigned count : 3;
    char *old_name = nullptr;  // malloc'd, or null
    // The current names (malloc'd strings) of the s-files that carry the SmID.
    Wsk_strlist_ptr names;

    ~Wsk_dupinfo() { wsk_str_delete(old_name); }
};
