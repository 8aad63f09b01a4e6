// Set-up of the front-end unit tests that use the core tables: the message table and the
// type table, once per test binary.
#pragma once
#include "cpass_msgs.h"
#include "types.h"

inline void init_tables()
{
    static bool done = false;
    if (!done) {
        cpass_msgs_install();
        tt_init();
        done = true;
    }
}
