// Fatal hooks: the default hook's text and exit, returning hooks, and the entry points' own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dem_cfront.h"
#include "dem_cxfe0.h"
#include "demangle.h"

namespace {

// Global because the hook is a plain function and has nowhere else to keep its text. A test that
// reads it clears it first.
std::vector<std::string> messages;
// Returns to its caller, unlike the default hook, so the code that raised the error has to fail by
// its return value.
void keep_message(const char* m) { messages.push_back(m); }

alignas(8) char arena[DEM_CFRONT_ARENA];

std::string big_identifier() {
  return "__0F" + std::string(769, '0') + "M" + std::string(40000, 'x') + "v";
}

TEST(DemangleHooksDeathTest, DefaultHookWritesAndExits) {
  // In this style the child process runs the test from its start in a fresh program, so each
  // statement below installs the hook it needs by itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(__dem_default_fatal_func("boom"), testing::ExitedWithCode(1),
              "^demangle fatal internal error: boom\n$");
  EXPECT_EXIT(
      {
        __dem_init_cfront(__dem_default_fatal_func);
        dem_name n;
        __dem_parse_cfront("__sti____", &n, arena);
      },
      testing::ExitedWithCode(1), "demangle fatal internal error: bad argument to copy\\(\\)");
  EXPECT_EXIT(
      {
        __dem_fatal = __dem_default_fatal_func;
        __dem_parse_cxfe0(big_identifier().c_str());
      },
      testing::ExitedWithCode(1),
      "demangle fatal internal error: internal demangling buffer is too small");
}

TEST(DemangleHooks, ReturningHookFailsTheParse) {
  // Both hooks are global state, so they are saved here and put back at the end for the tests that
  // follow.
  dem_fatal_hook old_cfront = __dem_cfront_hook();
  dem_fatal_hook old_cxfe0 = __dem_fatal;
  __dem_init_cfront(keep_message);
  __dem_fatal = keep_message;
  messages.clear();
  dem_name n;
  EXPECT_EQ(__dem_parse_cfront("__sti____", &n, arena), -1);
  EXPECT_EQ(__dem_parse_cfront("__ptbl_vec____", &n, arena), -1);
  // The parse accepts V and leaves no message; the printer is what calls the hook for this name.
  ASSERT_EQ(__dem_parse_cfront("f__FVi", &n, arena), 0);
  char text[DEM_CFRONT_BUFSIZE];
  EXPECT_EQ(__dem_print_cfront(&n, text), -1);
  // The cxfe0 parser reports failure as 1, where the cfront parser gives -1.
  EXPECT_EQ(__dem_parse_cxfe0(big_identifier().c_str()), 1);
  // One message for each failed call, in call order.
  EXPECT_EQ(messages, (std::vector<std::string>{"bad argument to copy()", "bad argument to copy()",
                                                "bad value in modifier list",
                                                "internal demangling buffer is too small"}));
  __dem_init_cfront(old_cfront);
  __dem_fatal = old_cxfe0;
}

TEST(DemangleHooks, EntryPointsAbandonAndPutTheHooksBack) {
  __dem_init_cfront(keep_message);
  __dem_fatal = keep_message;
  messages.clear();
  char buf[64];
  // The second name fails in the printer and the other two in the parser, so both stages are
  // covered.
  for (const char* name : {"__sti____", "f__FVi", "__ptbl_vec____"}) {
    EXPECT_EQ(cplus_demangle(name, buf, sizeof buf), 1) << name;
    EXPECT_STREQ(buf, name);
  }
  std::string big = big_identifier();
  // One byte more than the name, so the copy is followed by a terminator and can be read as a C
  // string.
  std::vector<char> out(big.size() + 1);
  EXPECT_EQ(cplus_demangle(big.c_str(), out.data(), static_cast<int>(out.size())), 1);
  EXPECT_EQ(std::string(out.data()), big);
  // An empty list shows that the caller's hook was not called while the entry points ran, and the
  // two checks after it that it is in place again.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(__dem_cfront_hook(), keep_message);
  EXPECT_EQ(__dem_fatal, keep_message);
  __dem_init_cfront(__dem_default_fatal_func);
  __dem_fatal = __dem_default_fatal_func;
}

}  // namespace
