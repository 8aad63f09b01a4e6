// Subcommands that this build does not carry yet: each says so and fails.
#include "ws_cmds.h"

namespace {
Wsk_errp not_available(char **argv)
{
    return wsk_make_err(2022, 0, "The \"%s\" subcommand is not available in this release", argv[0]);
}
}

Wsk_errp ws_filemv(Wsk_cmdvect *, int, char **argv) { return not_available(argv); }
Wsk_errp ws_filerm(Wsk_cmdvect *, int, char **argv) { return not_available(argv); }
Wsk_errp ws_list(Wsk_cmdvect *, int, char **argv) { return not_available(argv); }
Wsk_errp ws_updatenames(Wsk_cmdvect *, int, char **argv) { return not_available(argv); }
Wsk_errp ws_find(Wsk_cmdvect *, int, char **argv) { return not_available(argv); }
