// workspace <subcommand> [options] [arguments]: the administration command for workspaces.
#include <libintl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ksm_services.h"
#include "wsk_program.h"
#include "libksm_cat.h"
#include "ws_cmds.h"
#include "wsk_startup.h"

namespace {
const char version_text[] = "Crewline 2.1 12/16/98";

// These are functions so that gettext translates each text when help is printed, not during static
// initialization before main.
const char *u_access() { return gettext("[-l | -q operation=value] [wsname ...]"); }
const char *u_children() { return gettext("[-r] [wsname ...]"); }
const char *u_create() { return gettext("wsname ..."); }
const char *u_delete() { return gettext("[-f] [-d] wsname ..."); }
const char *u_filemv() { return gettext("from_filename to_filename"); }
const char *u_filerm() { return gettext("files ..."); }
const char *u_blank() { return " "; }
const char *u_history() { return gettext("[wsname ...]"); }
const char *u_list() { return gettext("[-r] [wsname|dir ...]"); }
const char *u_locks() { return gettext("[-r] [wsname ...]"); }
const char *u_move() { return gettext("from_wsname to_wsname"); }
const char *u_parent() { return gettext("[-f] [-p newparent] [-r] [-u] [wsname ...]"); }
const char *u_updatenames() { return gettext("[-z] [wsname ...]"); }
const char *u_find() { return gettext("[-c] [-m] [-s] [wsname ...]"); }

// The program context; it also closes the library catalogues.
class WS_cleanup : public Wsk_cleanup {
public:
    using Wsk_cleanup::Wsk_cleanup;
    ~WS_cleanup() override { libksm_fini(); }
};
}

// The entry with a null name ends the table and must stay last.
Wsk_cmdvect ws_commands[] = {
    {"access", ws_access, u_access, 0},
    {"children", ws_children, u_children, 0},
    {"create", ws_create, u_create, 0},
    {"delete", ws_delete, u_delete, 0},
    {"filemv", ws_filemv, u_filemv, 0},
    {"filerm", ws_filerm, u_filerm, 0},
    {"help", ws_help, u_blank, 0},
    {"history", ws_history, u_history, 0},
    {"list", ws_list, u_list, 0},
    {"locks", ws_locks, u_locks, 0},
    {"move", ws_move, u_move, 0},
    {"name", ws_name, u_blank, 0},
    {"parent", ws_parent, u_parent, 0},
    {"updatenames", ws_updatenames, u_updatenames, 0},
    {"find", ws_find, u_find, 0},
    {nullptr, nullptr, nullptr, 0},
};

int main(int argc, char **argv)
{
    // A result of 0 or more ends the program with that status; a negative one means carry on.
    if (int status = wsk_program_start(argc, argv, version_text, "keystow"); status >= 0)
        return status;
    // Static, so that an exit from a handler still closes the catalogues.
    static WS_cleanup context(argc);
    context.init("workspace", argc, argv);
    Ws_program &prog = ws_program();
    prog.argc = context.argc();
    prog.argv = context.argv();
    // The command record is made from the arguments before argv[1] is replaced by the table's name
    // below.
    prog.cmdlog = std::make_unique<Wsk_cmdlog>(argc, argv);
    opterr = 0;

    // Without a subcommand the help is the normal answer and the status is 0; after an unknown one
    // the same help comes with status 1.
    if (argc < 2) {
        wsk_cmdvect_help_all(ws_commands);
        return 0;
    }
    Wsk_cmdvect *entry = wsk_cmdvect_find(ws_commands, argv[1]);
    if (!entry) {
        wsk_cmdvect_help_all(ws_commands);
        return 1;
    }
    argv[1] = const_cast<char *>(entry->name);
    Wsk_errp err = entry->handler(entry, argc - 1, argv + 1);
    // The history entry is written only after the handler has succeeded and only if logging_ws is
    // set. A failure to write it becomes the error of the command.
    if (!err && prog.logging_ws)
        err = ws_history_entry(prog.logging_ws.get());
    // Printing the error also sets prog.status to 1, so the status must be read after this. A
    // handler can set it too without returning an error.
    if (err)
        ws_print_error(std::move(err));
    std::fflush(stdout);
    return prog.status;
}
