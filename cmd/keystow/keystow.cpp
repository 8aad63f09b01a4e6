// keystow [subcommand [arguments ...]]: runs the code-management program named by the
// subcommand (an unambiguous abbreviation will do) in place of itself.
#include <cerrno>
#include <cstdio>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ksm_services.h"
#include "wsk_program.h"
#include "libksm_cat.h"
#include "libutil_cat.h"
#include "wsk_cmdvect.h"
#include "wsk_err.h"
#include "wsk_startup.h"
#include "wsk_usage.h"

namespace {
const char version_text[] = "Crewline 2.1 12/16/98";

// Returns only on failure, since a successful execvp replaces this process. argv[0] must hold the
// full program name, which main puts there before the call.
Wsk_errp run_program(Wsk_cmdvect *, int, char **argv)
{
    char path[1024];
    if (auto err = wsk_find_executable(argv[0], path))
        return err;
    argv[0] = path;
    // The program starts with the user's mask, not the 0 of this process.
    ::umask(static_cast<mode_t>(umask_get()));
    ::execvp(path, argv);
    // errno is saved at once, before the calls below can change it; the mask then goes back to 0
    // because this process carries on.
    int e = errno;
    ::umask(0);
    return wsk_make_err(WSK_E_EXECV, e, libutil_text(UTIL_START_EXECV_FAILED), path);
}

// Declared ahead because the table refers to help and help reads the table.
Wsk_errp help(Wsk_cmdvect *, int argc, char **argv);

Wsk_cmdvect commands[] = {
    {"ferryin", run_program, wsk_ferryin_usage, 0},
    {"keystowtool", run_program, wsk_keystowtool_usage, 0},
    {"help", help, wsk_help_usage, 0},
    {"ferryout", run_program, wsk_ferryout_usage, 0},
    {"resolve", run_program, wsk_resolve_usage, 0},
    {"ws_rewind", run_program, wsk_ws_rewind_usage, 0},
    {"workspace", run_program, wsk_workspace_usage, 0},
    {nullptr, nullptr, nullptr, 0},
};

Wsk_errp help(Wsk_cmdvect *, int argc, char **argv)
{
    if (argc <= 1) {
        wsk_cmdvect_help_all(commands);
        return nullptr;
    }
    Wsk_errp last;
    // A bad name does not stop the loop: the names after it are still explained, and the last
    // error is returned.
    for (int i = 1; i < argc; ++i) {
        if (Wsk_cmdvect *e = wsk_cmdvect_find(commands, argv[i])) {
            wsk_cmdvect_help(e);
            continue;
        }
        last = wsk_make_err(WSK_E_BAD_SUBCOMMAND, 0, gettext("Invalid subcommand - %s"), argv[i]);
        last->print();  // at once; the status becomes 1
    }
    return last;
}
}

int main(int argc, char **argv)
{
    // A status of 0 or more ends the run here; a negative one means carry on.
    if (int status = wsk_program_start(argc, argv, version_text, "keystow"); status >= 0)
        return status;
    Wsk_cleanup context(argc);
    context.init("keystow", argc, argv);
    // Keeps getopt from printing messages of its own.
    opterr = 0;

    int status = 0;
    if (argc < 2) {
        wsk_cmdvect_help_all(commands);
    } else if (Wsk_cmdvect *entry = wsk_cmdvect_find(commands, argv[1])) {
        // The abbreviation gives way to the full name, since run_program looks for the executable
        // by it. "keystow ferryi x" calls the handler with a count of 2 and the arguments
        // "ferryin" and "x".
        argv[1] = const_cast<char *>(entry->name);
        if (auto err = entry->handler(entry, argc - 1, argv + 1)) {
            err->print();
            status = 1;
        }
    } else {
        wsk_cmdvect_help_all(commands);
        status = 1;
    }
    // Reached only when no other program has taken over the process.
    libksm_fini();
    return status;
}
