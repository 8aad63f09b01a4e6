// The workspace program: its subcommand handlers and the state they share.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "wsk_cmdvect.h"
#include "wsk_err.h"
#include "wsk_history.h"
#include "wsk_workspace.h"

struct Ws_program {
    int status = 0;                             // the exit status
    int argc = 0;                               // the arguments as typed, for history records
    char **argv = nullptr;
    std::unique_ptr<Wsk_cmdlog> cmdlog;         // this run's command record
    std::unique_ptr<Wsk_workspace> logging_ws;  // gets a history entry after the handler
};
Ws_program &ws_program();

// The usage line of ENTRY on standard error, then exit 1.
[[noreturn]] void ws_usage_exit(const Wsk_cmdvect *entry);
// Prints ERR; the exit status becomes 1.
void ws_print_error(Wsk_errp err);
// A history record holding only the command, then the command record with the status.
Wsk_errp ws_history_entry(Wsk_workspace *ws);

// Handlers, in table order.
Wsk_errp ws_access(Wsk_cmdvect *, int, char **);
Wsk_errp ws_children(Wsk_cmdvect *, int, char **);
Wsk_errp ws_create(Wsk_cmdvect *, int, char **);
Wsk_errp ws_delete(Wsk_cmdvect *, int, char **);
Wsk_errp ws_filemv(Wsk_cmdvect *, int, char **);
Wsk_errp ws_filerm(Wsk_cmdvect *, int, char **);
Wsk_errp ws_help(Wsk_cmdvect *, int, char **);
Wsk_errp ws_history(Wsk_cmdvect *, int, char **);
Wsk_errp ws_list(Wsk_cmdvect *, int, char **);
Wsk_errp ws_locks(Wsk_cmdvect *, int, char **);
Wsk_errp ws_move(Wsk_cmdvect *, int, char **);
Wsk_errp ws_name(Wsk_cmdvect *, int, char **);
Wsk_errp ws_parent(Wsk_cmdvect *, int, char **);
Wsk_errp ws_updatenames(Wsk_cmdvect *, int, char **);
Wsk_errp ws_find(Wsk_cmdvect *, int, char **);

extern Wsk_cmdvect ws_commands[];
