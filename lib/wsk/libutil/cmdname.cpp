/*
 * Holds the command name for the process; a flag tells an unset name from an empty one.
 */
#include "cmdname.h"

#include <cstring>
#include <string>

namespace {
std::string full_name, base_name;
bool name_set = false;
}

void wsk_set_full_cmdname(const char *name)
{
    if (!name) {
        name_set = false;
        full_name.clear();
        base_name.clear();
        return;
    }
    // Pointers the getters gave earlier may dangle after this.
    full_name = name;
    const char *slash = std::strrchr(name, '/');
    base_name = slash ? slash + 1 : name;
    name_set = true;
}

const char *wsk_get_full_cmdname() { return name_set ? full_name.c_str() : nullptr; }
const char *wsk_get_base_cmdname() { return name_set ? base_name.c_str() : nullptr; }
