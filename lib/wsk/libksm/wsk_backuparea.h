// The backup area of a workspace (<ws>/Keystow_wsdata/backup/files) seen as a workspace, so
// that an undo takes it as the source of an ordinary transaction: its metadata directory,
// name table and file views work as in any workspace. It counts as write-locked, so no lock
// is ever taken in it.
#pragma once
#include "wsk_workspace.h"

class Wsk_backuparea : public Wsk_workspace {
public:
    // The area rooted at PATH; the name's error goes to *ERR.
    Wsk_backuparea(const char *path, Wsk_errp *err) : Wsk_workspace(path, err) {}
    bool is_writelocked() const override { return true; }
};
