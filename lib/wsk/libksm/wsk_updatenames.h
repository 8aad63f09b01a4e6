// The name-table update of one workspace ("workspace updatenames"): under the workspace's
// write lock, rebuilds the table from the s-files, makes copied s-files' root SmIDs unique
// (asking which name is the original when the table on disk cannot tell), writes the table
// and, on request, adds every file's current name to the name history of its data delta.
// The job is recorded in the workspace history.
#pragma once
#include <memory>
#include <vector>

#include "wsk_cmdlock.h"
#include "wsk_dupinfo.h"
#include "wsk_err.h"
#include "wsk_history.h"
#include "wsk_nametable.h"
#include "wsk_smid.h"
#include "wsk_workspace.h"

class Wsk_ws_updatenames {
public:
    Wsk_ws_updatenames() = default;
    Wsk_ws_updatenames(Wsk_workspace *ws, int argc, char **argv) : ws_(ws), argc_(argc), argv_(argv) {}
    Wsk_ws_updatenames(Wsk_workspace *ws, int update_histories) : ws_(ws), update_histories_(update_histories) {}
    explicit Wsk_ws_updatenames(Wsk_workspace *ws) : ws_(ws) {}
    virtual ~Wsk_ws_updatenames();
    Wsk_ws_updatenames(const Wsk_ws_updatenames &) = delete;
    Wsk_ws_updatenames &operator=(const Wsk_ws_updatenames &) = delete;

    void set_ws(Wsk_workspace *ws) { ws_ = ws; }
    void set_args(int argc, char **argv)
    {
        argc_ = argc;
        argv_ = argv;
    }
    void set_update_histories(int on) { update_histories_ = on; }

    // The whole job; the lock is always released.
    Wsk_errp lock_and_update();
    // For a signal handler during the job: removes the table's temporary file, releases the
    // lock, records "Command exited due to signal N" in the history entry and finishes it.
    void clean_up(int sig);

    Wsk_errp force_all_smids_to_be_unique(Wsk_smid_int_hash *dups, int *quit);
    Wsk_errp uniquify_duplicate_smids(const Wsk_smid *smid, Wsk_dupinfo *d, Wsk_smid_int_hash *all, int *quit);

    // Output; the command-line form prints on standard output.
    virtual void print_string(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Which of D's names holds the original file: 1-based, 0 for "none of them"; *QUIT set to
    // quit. The command-line form asks on standard input.
    virtual int choice(Wsk_dupinfo *d, int *quit);

private:
    Wsk_errp update_name_histories();
    void finish();

    Wsk_workspace *ws_ = nullptr;
    int update_histories_ = 0;
    int argc_ = 0;
    char **argv_ = nullptr;
    std::unique_ptr<Wsk_md_nametable> nametable_;
    Wsk_workspace *locked_ws_ = nullptr;
    std::unique_ptr<Wsk_cmdlock> lock_;
    std::unique_ptr<Wsk_md_history> history_;
    std::vector<std::unique_ptr<Wsk_smid>> keys_;  // SmIDs entered into the job's tables
};
