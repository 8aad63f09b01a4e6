// Helpers of the core table tests.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "err.h"
#include "sym.h"
#include "types.h"

// A visible symbol NAME of the current level with a type.
inline int make_symbol(const char *name, unsigned name_space, Type type, unsigned char sclass)
{
    int s = sy_lookup(st_lookup(name), name_space, 1);
    Symbol &e = sy_entry(s);
    e.type = type;
    e.sclass = sclass;
    e.flags |= SY_VISIBLE;
    return s;
}

// Runs F with standard error captured and returns what it printed.
template <class F> std::string stderr_of(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// STATEMENT ends the run as the internal error TEXT (errors counted before are forgotten, so the
// text itself is printed).
#define EXPECT_INTERNAL_ERROR(statement, text)                                                  \
    EXPECT_EXIT(                                                                               \
        {                                                                                      \
            nerrors = 0;                                                                       \
            statement;                                                                         \
        },                                                                                     \
        testing::ExitedWithCode(10), testing::HasSubstr(std::string("internal compiler error: ") + (text)))
