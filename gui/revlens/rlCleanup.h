// The program context of revlens: ending it stops tool integration and drops the loaded
// directories.
#pragma once
#include <X11/Intrinsic.h>
#include <nl_types.h>

#include "wsk_startup.h"

class RL_cleanup : public Wsk_cleanup {
public:
    // Makes the context once (nothing when one exists already).
    static void create(int argc, char **argv, Widget top_shell, nl_catd catalogue);
    // Ends the context made by create, if any.
    static void destroy();
    ~RL_cleanup() override;

    Widget top_shell() const { return top_shell_; }
    nl_catd catalogue() const { return catalogue_; }

private:
    RL_cleanup(int argc, Widget top_shell, nl_catd catalogue);
    Widget top_shell_;
    nl_catd catalogue_;
};
