#include "wsk_sccs_prog.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "forgebay_config.h"
#include "wsk_startup.h"

Wsk_errp wsk_find_sccs_program(const char *prog, char *out)
{
    Wsk_errp err = wsk_find_executable(prog, out);
    if (!err)
        return nullptr;
    // The configured SCCS directory stands in for a PATH without it.
    std::string fallback = std::string(FORGEBAY_SCCS_DIR) + "/" + prog;
    if (::access(fallback.c_str(), X_OK) != 0 || fallback.size() >= 1024)
        return err;
    std::snprintf(out, 1024, "%s", fallback.c_str());
    return nullptr;
}
