// A metadata file (the args file) taken into an undo like one of the workspace's files: the
// backup area's saved copy comes back, or the file goes when the undone transaction made it.
#pragma once
#include <string>

#include "wsk_trans_file.h"

class Wsk_md_file : public Wsk_file {
public:
    // RELNAME relative to the workspace root, the same below the backup area's root.
    Wsk_md_file(Wsk_workspace *ws, Wsk_workspace *area, const char *relname);

    Wsk_errp determine_undo_state(Wsk_transaction *t) override;
    Wsk_errp undo_remove(Wsk_transaction *t) override;
    Wsk_errp undo_restore(Wsk_transaction *t) override;

private:
    std::string relname_, saved_;
};
