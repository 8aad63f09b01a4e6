// Three small metadata files that carry state from one command to the next:
//   args        what the last transaction was given: names relative to the root, and one
//               "-f <program>" line per file-list program (version 1)
//   backup/new  the files the running transaction created, one per line, forced to disk
//   backup/new_dirs  the directories it made for them
//               every sync_limit lines (version 1)
//   conflicts   the files left in conflict, one per line, no duplicates (version 1)
#pragma once
#include <functional>

#include "wsk_metadata.h"
#include "wsk_workspace.h"

class Wsk_undo;

class Wsk_md_args : public Wsk_metadata {
public:
    Wsk_md_args(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "args", 1) {}
    // Saves the present file, given by its name relative to the workspace root (the working
    // directory), e.g. into a transaction's backup area.
    using Backup = std::function<Wsk_errp(const char *relname)>;
    // Nothing when both lists are empty (or null); else, under the file's lock, hands the
    // present file (when there is one) to BACKUP (when given), then replaces the file with
    // SECOND's lines, then FIRST's, through a temporary file.
    Wsk_errp rewrite(const Wsk_strlist *first, const Wsk_strlist *second, const Backup &backup = {});
    // Takes the args file into UNDO when the undone transaction changed or made it
    // (wsk_md_file.cpp).
    Wsk_errp determine_undo_state(Wsk_undo *undo);
};

class Wsk_md_backupnew : public Wsk_metadata {
public:
    Wsk_md_backupnew(Wsk_workspace *ws, const char *md_dir) : Wsk_md_backupnew(ws, md_dir, "backup/new", 1) {}
    Wsk_md_backupnew(Wsk_workspace *ws, const char *md_dir, const char *name, int version)
        : Wsk_metadata(ws, md_dir, name, version)
    {
    }

    // -1: never force to disk.
    void set_limit(int n) { sync_limit = n; }
    // Creates the missing directories of the path, then empties the file (version line).
    Wsk_errp open();
    // Writes LINE to the open stream; every sync_limit-th line flushes and fsyncs (1026).
    Wsk_errp add_line(const char *line) override;
    using Wsk_metadata::open;

private:
    int lines_since_sync = 0;
    int sync_limit = 10;
};

// backup/new_dirs: the directories the running transaction made for the files it created.
class Wsk_md_backupdirs : public Wsk_md_backupnew {
public:
    Wsk_md_backupdirs(Wsk_workspace *ws, const char *md_dir) : Wsk_md_backupnew(ws, md_dir, "backup/new_dirs", 1) {}
};

class Wsk_md_conflicts : public Wsk_metadata {
public:
    Wsk_md_conflicts(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "conflicts", 1) {}
};
