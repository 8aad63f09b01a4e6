// The loop pragmas' records: out-of-range values, and an earlier pragma of the same kind before
// one loop under -v.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_support.h"
#include "options.h"
#include "stabdebug.h"
#include "stmt.h"
#include "tables_support.h"

namespace {
std::string pragmas(bool verbose_on, void (*calls)())
{
    init_tables();
    verbose = verbose_on;
    sm_lc();  // a block boundary clears what earlier tests recorded
    std::string out = stderr_of(calls);
    sm_rc();
    verbose = 0;
    return out;
}

TEST(LoopPragmas, RepeatedOnlyUnderVerbose)
{
    auto twice = [] {
        sm_unroll(4);
        sm_unroll(2);
        sm_pipeloop(1);
        sm_pipeloop(3);
        sm_nomemdep();
        sm_nomemdep();
    };
    std::string v = pragmas(true, twice);
    EXPECT_THAT(v, testing::HasSubstr("#pragma unroll, overrides previous:"));
    EXPECT_THAT(v, testing::HasSubstr("#pragma pipeloop, overrides previous:"));
    EXPECT_THAT(v, testing::HasSubstr("duplicate #pragma nomemorydepend, previous:"));
    EXPECT_EQ(pragmas(false, twice), "");
}

TEST(LoopPragmas, OutOfRangeIgnored)
{
    std::string out = pragmas(false, [] {
        sm_unroll(0);
        sm_pipeloop(-1);
    });
    EXPECT_THAT(out, testing::HasSubstr("unroll factor must be greater than zero, #pragma ignored"));
    EXPECT_THAT(out, testing::HasSubstr(
                         "dependence distance for #pragma pipeloop must be non-negative, #pragma ignored"));
}

TEST(LoopPragmas, ClearedAtBlockBoundary)
{
    std::string out = pragmas(true, [] {
        sm_unroll(4);
        sm_lc();
        sm_unroll(2);
        sm_rc();
    });
    EXPECT_EQ(out, "");
}
}

namespace {
// The for-loop stack of the stabs writer: a loop's line is its iteration's, an end without a
// loop is an internal error.
TEST(ForLoopStabs, IterationTakesTheLoopLine)
{
    init_tables();
    db_recording = true;
    db_calls().clear();
    db_loop_top(7);
    db_loop_iter_lineno();
    db_loop_end();
    db_recording = false;
    EXPECT_EQ(db_calls(), (std::vector<std::string>{"db_loop_top 7", "db_loop_iter_lineno 7", "db_lineno 7",
                                                    "db_loop_end"}));
}

TEST(ForLoopStabs, EndWithoutLoopIsAnInternalError)
{
    EXPECT_EXIT(db_loop_end(), testing::ExitedWithCode(10), testing::HasSubstr("debug for-loop stack underflow"));
    EXPECT_EXIT(db_loop_iter_lineno(), testing::ExitedWithCode(10),
                testing::HasSubstr("debug for-loop stack underflow"));
}
}
