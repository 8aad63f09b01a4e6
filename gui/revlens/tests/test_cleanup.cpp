// The program context of revlens and the loaded-directory registry it ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "rlCleanup.h"
#include "rlLoadedDirs.h"
#include "wsk_test_dir.h"

TEST(Cleanup, MadeOnceAndDestroyingDropsTheLoadedDirectories)
{
    Wsk_test_dir dir{"revlens_cleanup"};
    std::filesystem::create_directories(dir.path("SCCS"));
    char name[] = "revlens";
    char *argv[] = {name, nullptr};
    ASSERT_EQ(Wsk_cleanup::access(), nullptr);
    RL_cleanup::create(1, argv, nullptr, nullptr);
    Wsk_cleanup *made = Wsk_cleanup::access();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name(), "revlens");
    RL_cleanup::create(1, argv, nullptr, nullptr);  // a context exists: nothing happens
    EXPECT_EQ(Wsk_cleanup::access(), made);

    get_loaded_dirs().add_dir(std::make_unique<Stfile>(dir.str(), true));
    ASSERT_EQ(get_loaded_dirs().count(), 1);
    // Without a bus connection, ending tool integration is a no-op; the registry goes.
    RL_cleanup::destroy();
    EXPECT_EQ(Wsk_cleanup::access(), nullptr);
    EXPECT_EQ(get_loaded_dirs().count(), 0);
    EXPECT_EQ(get_loaded_dirs().find_dir(dir.str()), nullptr);
    destroy_loaded_dirs();
}
