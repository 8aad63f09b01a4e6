// The backup area of a destination workspace, made anew by each transaction before its first
// action (all names relative to the workspace root, the working directory of the actions):
//   Keystow_wsdata/backup/files/                     the files saved before they were changed,
//                                                    under their names of that moment
//   Keystow_wsdata/backup/files/Keystow_wsdata/nametable  the name-table records they had
//   Keystow_wsdata/backup/new                        the files the transaction created
//   Keystow_wsdata/backup/owner                      the transaction the area belongs to
//   Keystow_wsdata/backup/left                       how it left the files it touched
//   Keystow_wsdata/backup/source                     the root of its source
//   Keystow_wsdata/rechecking                        a checkout given up for a merge
// and beside it Keystow_wsdata/running, the transaction that may be changing the workspace
// (written before its first change, removed when it ends: one left there was killed).
// Only the last transaction of a workspace can be undone from it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "wsk_err.h"

class Wsk_workspace;

// "Keystow_wsdata/backup/files"
extern const char wsk_backup_files_dir[];

// Whether a record of the area is forced to disk before it is put in place.
enum class Wsk_durable { now, later };

// Saves RELPATH (relative to the root, the working directory) as
// Keystow_wsdata/backup/files/RELPATH: copied to an exclusive temporary name beside its final
// place with the file's mode, then renamed there. Nothing half-copied stays behind.
Wsk_errp make_backup_file(const char *relpath);

// Puts the saved file SAVED back as RELPATH: copied to a temporary name beside it, then
// renamed over it, so a failed copy leaves the present file as it was.
Wsk_errp wsk_restore_backup_file(const char *saved, const char *relpath);

// This process's transaction: "COMMAND PID HOST TIME".
std::string wsk_transaction_id();

// Writes ID as WS's running transaction (Keystow_wsdata/running) / removes it / reads it ("" for
// none). The mark is whole at once but not forced to disk: wsk_sync_running does that before
// the transaction's first change, so that one with nothing to do never waits for the disk.
Wsk_errp wsk_mark_running(Wsk_workspace *ws, const std::string &id);
Wsk_errp wsk_sync_running(Wsk_workspace *ws);
void wsk_clear_running(Wsk_workspace *ws);
std::string wsk_running_id(Wsk_workspace *ws);

// Keystow_wsdata/rechecking names the file whose checkout a transaction has given up for a
// merge until it has taken it again; written before the checkout is given up.
Wsk_errp wsk_mark_rechecking(Wsk_workspace *ws, const char *name);
void wsk_clear_rechecking(Wsk_workspace *ws);

// True when an undo of WS's backup area would undo nothing: there is none, or it saved no file
// (the area's own name table aside) and lists none as made.
bool wsk_area_undoes_nothing(Wsk_workspace *ws);

// Writes the root of the transaction's source as backup/source.
Wsk_errp wsk_write_area_source(Wsk_workspace *ws, const char *root);

// What a transaction killed in WS left, taken up by the next transaction or undo of WS once
// it holds its locks and before it reads the files: the locks of dead processes go from every
// SCCS directory of WS and of its source (backup/source); with CHECKOUT, a checkout it had
// given up (rechecking) and not taken again is taken again on the s-file as it stands.
// Failures are printed; the transaction goes on.
void wsk_take_up_killed_transaction(Wsk_workspace *ws, bool checkout);

// Writes ID as the owner of WS's backup area (backup/owner) / reads it ("" for none).
Wsk_errp wsk_write_area_owner(Wsk_workspace *ws, const std::string &id, Wsk_durable durable = Wsk_durable::now);
std::string wsk_area_owner(Wsk_workspace *ws);

// The state of PATH that a later change alters, from what it holds (a copy or a restored
// backup of the same bytes is the same state): "-" for nothing there; "=SIZE:HASH" for a file;
// "@HASH" of a symbolic link's target; "tTYPE" for anything else; "?" when it cannot be read.
std::string wsk_file_state(const char *path);
// True when PATH is still in the state RECORDED (also the form of older areas: inode, size,
// modification time and mode).
bool wsk_state_holds(const std::string &recorded, const char *path);

// backup/left: each path (relative to the root) with its state. Reading gives false when the
// area has no record; writing enters the present state of every path of PATHS, keeping the
// other entries.
using Wsk_left_states = std::map<std::string, std::string>;
bool wsk_read_left(Wsk_workspace *ws, Wsk_left_states &out);
Wsk_errp wsk_record_left(Wsk_workspace *ws, const std::vector<std::string> &paths);
