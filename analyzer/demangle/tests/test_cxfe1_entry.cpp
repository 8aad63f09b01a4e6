// The cxfe1 scheme through cplus_demangle and cplus_demangle_noret: the tables, the cfront
// fallback, names too large for the scheme, and the buffer contract.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cxfe1_tables.h"
#include "dem_lib_cxfe1.h"
#include "dem_run.h"
#include "demangle.h"

namespace {



// Picks the entry point by the row's marker, the counterpart of setting omit_result_types on the
// object.
Entry entry_of(const Cx_case& c) { return c.entry == CX_NORET ? cplus_demangle_noret : cplus_demangle; }

// Compares the text for every row, including rejected ones, because the entry points deliver text
// in those cases too.
void check_table(const std::vector<Cx_case>& table) {
  for (const Cx_case& c : table) {
    Outcome o = run(entry_of(c), c.input);
    EXPECT_EQ(o.result, c.result) << c.input;
    EXPECT_EQ(o.text, c.text) << c.input;
  }
}

TEST(Cxfe1Entry, Names) { check_table(cxfe1_names); }
TEST(Cxfe1Entry, Types) { check_table(cxfe1_types); }
TEST(Cxfe1Entry, More) { check_table(cxfe1_more); }

// The fallback succeeds with result 0 and yields the name without its first three characters:
// "__1cDfoo" becomes "cDfoo" and "__1!" becomes "!".
TEST(Cxfe1Entry, RejectedNamesFallBackToCfront) {
  for (const char* name : {"__1cDfoo", "__1cBA7_", "__1!", "__1x", "__1c0Z_", "__1cDfoo6F5_v_"}) {
    Outcome o = run(cplus_demangle, name);
    EXPECT_EQ(o.result, 0) << name;
    EXPECT_EQ(o.text, name + 3) << name;
  }
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Names the scheme reads but that exceed one of its fixed limits.
std::vector<std::string> too_large() {
  // The order matters to the Threads test, which takes the first entry. Every name is longer than
  // the ten characters that the cut-off check below copies.
  return {
      "__1cDfoo6F" + repeat("pi", 600) + "_v_",                  // types
      "__1cBA3" + repeat("cBB_", 600) + "__",                    // names
      "__1c" + repeat("BA", 130) + "_",                          // components
      "__1cBQbaaaaaaA_",                                         // escape over 32 bits
      "__1cBQhaaaaaA_",                                          // escape at 0x80000000 and up
      "__1cDfoo6F" + repeat("p", 600) + "i_v_",                  // nesting
      "__1cbdpG" + std::string(20000, 'x') + "_",                // text length
  };
}

// A name over a limit comes back unchanged with result 1, unlike a rejected name, which loses its
// prefix. Stderr must stay empty, so the limit is handled without the fatal message of the default
// hook. The first buffer has room for the name and its terminator. With only ten bytes the result
// is still 1, not -1, and the first ten characters are delivered.
TEST(Cxfe1Entry, TooLargeNamesAreCopiedWithoutFallback) {
  for (const std::string& name : too_large()) {
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      testing::internal::CaptureStderr();
      Outcome o = run(e, name, static_cast<int>(name.size()) + 1);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(o.result, 1) << name.substr(0, 40);
      EXPECT_EQ(o.text, name) << name.substr(0, 40);
      Outcome cut = run(e, name, 10);
      EXPECT_EQ(cut.result, 1);
      EXPECT_EQ(cut.text, name.substr(0, 10));
    }
  }
  // Just inside the limits.
  EXPECT_EQ(run(cplus_demangle, "__1c" + repeat("BA", 128) + "_").result, 0);
  EXPECT_EQ(run(cplus_demangle, "__1cDfoo6F" + repeat("pi", 511) + "_v_").result, 0);
}

TEST(Cxfe1Entry, LongTextOutgrowsTheResultBuffer) {
  std::string letters;
  for (int i = 0; i < 300; i++) letters += static_cast<char>('a' + i % 26);
  Outcome o = run(cplus_demangle, "__1clO" + letters + "_");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.text, letters);
  // 300 letters need 301 bytes with the terminator, so the result is -1 although every letter was
  // delivered.
  o = run(cplus_demangle, "__1clO" + letters + "_", 300);
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(o.text, letters);
}

TEST(Cxfe1Entry, BufferContract) {
  // "void foo(int)" is 13 characters.
  struct Row {
    int len;
    int result;
    std::string text;
  };
  // A length of 13 holds all the characters but not the terminator, so it still counts as too
  // short. At 14 both fit and the result becomes 0.
  for (const Row& r : {Row{5, -1, "void "}, {13, -1, "void foo(int)"}, {14, 0, "void foo(int)"}}) {
    Outcome o = run(cplus_demangle, "__1cDfoo6Fi_v_", r.len);
    EXPECT_EQ(o.result, r.result) << r.len;
    EXPECT_EQ(o.text, r.text) << r.len;
  }
  // Zeros pad a shorter text up to len.
  std::vector<char> buf(32, '#');
  EXPECT_EQ(cplus_demangle("__1cDfoo_", buf.data(), 20), 0);
  // "foo" takes indexes 0 to 2 and zeros fill 3 to 19. The '#' at index 20 shows that nothing is
  // written past the given length.
  for (int i = 3; i < 20; i++) EXPECT_EQ(buf[i], '\0') << i;
  EXPECT_EQ(buf[20], '#');
}

// The count 3 covers a, an escaped NUL and b. The b after the NUL does not show up in the caller's
// text.
TEST(Cxfe1Entry, EscapedNulEndsTheText) {
  Outcome o = run(cplus_demangle, "__1cDaQAb_");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.text, "a");
}

TEST(Cxfe1Entry, Threads) {
  std::vector<std::string> names;
  for (const auto* t : {&cxfe1_names, &cxfe1_types, &cxfe1_more})
    for (const Cx_case& c : *t) names.push_back(c.input);
  // Adds a name that exceeds the type limit, so the abandoned path also runs on several threads at
  // once.
  names.push_back(too_large()[0]);
  expect_threads_agree(names, 10);
}

// A caller that builds the object itself with the default hook gets the process ended.
TEST(Cxfe1EntryDeathTest, DefaultHookEndsTheProcess) {
  // The threadsafe style runs the test binary again for the child process instead of only forking,
  // which matters when other tests start threads. googletest also runs suites whose names end in
  // DeathTest first, so the suffix should stay.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        __cxfe1_lib_demangler d(__dem_default_fatal_func);
        __lcstring_n<200> out;
        d.full_demangle(("__1cDfoo6F" + repeat("pi", 600) + "_v_").c_str(), out);
      },
      testing::ExitedWithCode(1), "^demangle fatal internal error: maximum number of types exceeded\n$");
  // A null hook must end the process in the same way as the default one. The pattern is anchored
  // at both ends, so the message has to be the only output on stderr.
  EXPECT_EXIT(
      {
        __cxfe1_lib_demangler d(nullptr);
        __lcstring_n<200> out;
        d.full_demangle("__1cBQhaaaaaA_", out);
      },
      testing::ExitedWithCode(1), "^demangle fatal internal error: ISO 10646 character out of range\n$");
}

}  // namespace
