// Shared set-up of lintpass's unit tests: the catalogue table, lint's hooks, empty tables.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "cpass_msgs.h"
#include "err.h"
#include "err_print.h"
#include "filetab.h"
#include "lintpass.h"
#include "msgbuf.h"
#include "opst.h"
#include "types.h"

class LintTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A run without files installs the table and hooks and resets every table.
        char arg0[] = "lintpass";
        char *argv[] = {arg0, nullptr};
        ASSERT_EQ(lintpass_run(1, argv), 0);
        error_init2(0, "line %d", nullptr, nullptr, "???");
        mkdope();
        tt_init();
    }
    // The table output of everything posted so far.
    static std::string report()
    {
        testing::internal::CaptureStdout();
        msg_print_allsort();
        return testing::internal::GetCapturedStdout();
    }
};
