// Creating, deleting and moving whole workspaces (members of Wsk_workspace), and what a
// deletion holds while it works.
#pragma once
#include <string>
#include <vector>
#include <memory>

#include "wsk_cmdlock.h"
#include "wsk_workspace.h"

// The lock a deletion holds: the write command lock, or, when the disk was too full to
// record it, the locks file's own lock taken after seeing that no command lock exists
// (nobody can add a command lock while it is held).
class Wsk_delete_hold {
public:
    Wsk_delete_hold() = default;
    Wsk_delete_hold(const Wsk_delete_hold &) = delete;
    Wsk_delete_hold &operator=(const Wsk_delete_hold &) = delete;
    ~Wsk_delete_hold() { release(); }

    bool held() const { return held_; }
    // Gives back whatever is held; errors are dropped.
    void release();

private:
    friend class Wsk_workspace;
    Wsk_workspace *ws_ = nullptr;
    std::unique_ptr<Wsk_cmdlock> lock_;
    std::unique_ptr<Wsk_md_locks> md_;
    bool held_ = false;
    bool locks_file_existed_ = true;  // a locks file made for the hold goes with it
};

// Error 2099 about a move cut short whose old tree is still the workspace, or that is named
// by its new root: naming both roots and how to finish it.
Wsk_errp wsk_unfinished_move_error(const Wsk_move_leftover &left);

// Null when no directory below the root ROOT of the workspace NAME is the root of another
// workspace; otherwise error 2063 naming the first one found (symbolic links are not followed).
Wsk_errp wsk_check_no_inner_ws(const char *root, const char *name);

// Removes PATH and everything below it without following symbolic links; what can be
// removed is removed. Errors 1019 naming the first entry that could not be removed.
Wsk_errp wsk_remove_tree(const char *path);
// Copies the tree FROM into the existing directory TO with modes, links and times:
// "tar cf - <members>" in FROM piped into "tar xpf -" in TO; both statuses are checked.
// MEMBERS are tar's operands (options such as --exclude=... included).
Wsk_errp wsk_copy_tree(const char *from, const char *to, const std::vector<std::string> &members = {"."});
