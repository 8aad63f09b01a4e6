// Set-up shared by the tests of the core tables: the message table, the operator and type
// tables as cpass's option parser makes them.
#include <gtest/gtest.h>

#include "cpass_msgs.h"
#include "opst.h"
#include "types.h"

namespace {
struct Core_environment : testing::Environment {
    void SetUp() override
    {
        cpass_msgs_install();
        mkdope();
        tt_init();
    }
};
const auto *registered = testing::AddGlobalTestEnvironment(new Core_environment);
}
