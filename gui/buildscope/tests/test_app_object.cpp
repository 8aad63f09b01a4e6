// The build GUI's process-wide objects and its answers about an integrating environment, without
// a display.
#include <gtest/gtest.h>

#include "AppObject.h"

// Checks that the two shared pointers read back as set, that one application context is made and
// reused, and that without an integrating environment the answers are the plain defaults.
TEST(AppObject, StoresTheApplicationObjectAndTheMainWindow)
{
    EXPECT_EQ(get_bs_gui(), nullptr);
    EXPECT_EQ(get_bow(), nullptr);
    // Made-up addresses are enough, because they are only compared.
    auto gui = reinterpret_cast<Bs_gui *>(0x10);
    auto bow = reinterpret_cast<Bs_build_output_window *>(0x20);
    set_bs_gui(gui);
    set_bow(bow);
    EXPECT_EQ(get_bs_gui(), gui);
    EXPECT_EQ(get_bow(), bow);
    // The pointers are process-wide, so they are cleared for later tests.
    set_bs_gui(nullptr);
    set_bow(nullptr);
    EXPECT_EQ(get_bs_gui(), nullptr);
}

TEST(AppObject, OneApplicationContextMadeOnFirstUse)
{
    // Xt must be initialized before it can create an application context.
    XtToolkitInitialize();
    XtAppContext context = getAppContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(getAppContext(), context);
    EXPECT_EQ(getDisplay(), nullptr);
}

TEST(AppObject, RunsWithoutAnIntegratingEnvironment)
{
    EXPECT_EQ(getIXETool(), nullptr);
    showIXEWindow();
    EXPECT_EQ(crewline_environ(), 1);
    EXPECT_EQ(ServerOverride, nullptr);
    EXPECT_EQ(app_shell, nullptr);
}
