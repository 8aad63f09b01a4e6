// The state of resolve, shared by its command loop and its subcommands.
#pragma once
#include <list>
#include <memory>
#include <string>
#include <sys/types.h>

#include "wsk_cmdvect.h"
#include "wsk_err.h"
#include "wsk_history.h"
#include "wsk_resolve.h"
#include "wsk_resolve_rc.h"
#include "wsk_workspace.h"

struct Rs_entry {
    int number;
    std::string name;
    bool failed = false;  // an accept, commit or check-in of it failed: its conflict stays
};

// The merge tool on the session bus.
struct Rs_bus {
    bool connected = false;
    bool impossible = false;  // no DISPLAY, or no bus
    std::string procid;       // our own
    std::string tool;         // the tool we talk to, once known
    pid_t tool_pid = 0;       // the tool we started
    bool awaiting_start = false;
    bool runs = false;
    bool shows = false;
    bool last_event = false;  // the last event of the command loop came from the bus
};

struct Rs_program {
    std::unique_ptr<Wsk_workspace> ws;
    std::list<Rs_entry> files;
    std::list<Rs_entry>::iterator current;
    int count_at_start = 0;
    std::unique_ptr<Wsk_resolve> file;
    std::unique_ptr<Wsk_md_history> history;
    std::unique_ptr<Wsk_cmdlog> cmdlog;
    Wsk_resolve_rc rc;
    std::string pager, editor, shell, diff;
    std::string run_dir;
    bool merged_not_committed = false;
    bool finished = false;  // the current file is done; the loop takes the next
    bool start_merge_tool = false;  // -f
    bool refused_entries = false;   // entries that could not be taken up (they stay listed)
    Rs_bus bus;
};
Rs_program &rs_prog();

// Prints ERR (when set). A full disk (`wsk_no_room`) ends resolve at once with status 1: the
// file's conflict stays for a run with room.
void rs_report(Wsk_errp err);
// The engine's progress callback: the text on a line of standard output.
void rs_progress(const char *text, int flag);
// Cleans up (temporary files, history, command record) and exits with STATUS, or with 1 for
// 0 while a file whose accept, commit or check-in failed is still in conflict, or after an
// entry that could not be taken up.
[[noreturn]] void rs_finish(int status);
// ERR, after marking the current file failed when ERR is set (rs_finish).
Wsk_errp rs_failed_if(Wsk_errp err);
// The answer to QUESTION; end of input ends resolve as at the command prompt.
std::string rs_ask(const char *question);
// The lines typed after "Comment?" up to the end of input, "." or an empty line.
std::string rs_read_comment();
// Before merging, accepting or committing: a checked-out file is checked in first. True when
// the command may go on.
bool rs_checked_out_ok();
// Makes file NUMBER (0: the next one) current, dropping the current one from the table when
// REMOVE_CURRENT; files the s-file shows settled are dropped with warning 2625, and entries
// that cannot be taken up (no file of the workspace, no s-file, ...) with their error.
void rs_select_file(int number, bool remove_current);

// The subcommands, in the order help prints them.
extern Wsk_cmdvect rs_commands[];
// The letters, then every usage line, on standard error.
void rs_print_help_all();
Wsk_errp rs_accept(Wsk_cmdvect *entry, int argc, char **argv);
Wsk_errp rs_weavediff(Wsk_cmdvect *entry, int argc, char **argv);

// The merge tool (rs_bus.cpp).
// Handles one message of the readable bus.
void rs_bus_receive();
// Quits a tool we started (at the end of the program).
void rs_bus_quit();
// Clears the tool's footer and unloads its file.
void rs_bus_unload();
// lentout for the current file (" TRUE" when WITH_TRUE); its exit status, or -1 after an error
// it printed. After an answer that wrote a comment (2, or 0 of the one-button form), *COMMENT
// gets it.
int rs_lentout(bool with_true, std::string *comment);
