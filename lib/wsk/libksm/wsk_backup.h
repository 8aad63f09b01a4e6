// The backup area of a destination workspace, made anew by each transaction before its first
// action (all names relative to the workspace root, the working directory of the actions):
//   Keystow_wsdata/backup/files/                     the files saved before they were changed,
//                                                    under their names of that moment
//   Keystow_wsdata/backup/files/Keystow_wsdata/nametable  the name-table records they had
//   Keystow_wsdata/backup/new                        the files the transaction created
// Only the last transaction of a workspace can be undone from it.
#pragma once
#include "wsk_err.h"

class Wsk_workspace;

// "Keystow_wsdata/backup/files"
extern const char wsk_backup_files_dir[];

// Saves RELPATH (relative to the root, the working directory) as
// Keystow_wsdata/backup/files/RELPATH: copied to an exclusive temporary name beside its final
// place with the file's mode, then renamed there. Nothing half-copied stays behind.
Wsk_errp wsk_make_backup_file(const char *relpath);

// Removes WS's old backup directory without following symbolic links; one that cannot be
// removed is renamed to backup.1 ... backup.10 (warning 2601), else error 2080.
Wsk_errp wsk_remove_backup(Wsk_workspace *ws);

// Puts the saved file SAVED back as RELPATH: copied to a temporary name beside it, then
// renamed over it, so a failed copy leaves the present file as it was.
Wsk_errp wsk_restore_backup_file(const char *saved, const char *relpath);
