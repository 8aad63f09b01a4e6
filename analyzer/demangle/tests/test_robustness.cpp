// Deterministic robustness: random names, every prefix of every table input and single-byte
// changes. The result is -1, 0 or 1, nothing is written past len, a result of 0 leaves a
// terminator within len, and the process goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demangle.h"
#include "table_inputs.h"

namespace {

// Runs one name through both entry points at five buffer sizes, which makes 10 calls a name, and
// adds up calls and failures over a whole test.
struct Checker {
  long calls = 0;
  long failures = 0;

  void check(const std::string& name) {
    for (int len : {1, 6, 13, 40, 512}) {
      for (auto entry : {cplus_demangle, cplus_demangle_noret}) {
        // The 32 bytes past len hold a marker and must still hold it after the call.
        std::vector<char> buf(static_cast<size_t>(len) + 32, '\x5a');
        int r = entry(name.c_str(), buf.data(), len);
        calls++;
        bool ok = r == -1 || r == 0 || r == 1;
        for (size_t i = static_cast<size_t>(len); i < buf.size(); i++) ok = ok && buf[i] == '\x5a';
        // A terminator is required only for a result of 0; with -1 or 1 the text may fill the
        // buffer to its end.
        if (r == 0) ok = ok && std::memchr(buf.data(), 0, static_cast<size_t>(len)) != nullptr;
        // The counter is raised for each failure, but only the first 20 are printed, so a broad
        // break doesn't flood the log.
        if (!ok && failures++ < 20) ADD_FAILURE() << "len " << len << " result " << r << " for \""
                                                  << name << "\"";
      }
    }
  }
};

// Bytes that matter to the schemes, and a few that do not.
const std::string alphabet =
    "_0123456789ABCDEFGHIKLMNOPQRSTUVWXYZabcdefghiklmnopqrstuvwxyz$._\x7f\x80\xff";

TEST(DemangleRobustness, PrefixesAndSingleByteChanges) {
  Checker c;
  std::set<std::string> seen;
  for (const std::string& in : table_inputs()) {
    // Starts at 1, so the empty name is not tried. The set skips prefixes that several inputs
    // share.
    for (size_t n = 1; n <= in.size(); n++)
      if (seen.insert(in.substr(0, n)).second) c.check(in.substr(0, n));
    for (size_t i = 0; i < in.size(); i++) {
      for (char b : alphabet) {
        std::string s = in;
        s[i] = b;
        // When b equals the byte already there, s is the input itself, which the prefix loop has
        // put in the set, so it is not checked twice.
        if (seen.insert(s).second) c.check(s);
      }
      std::string cut = in;
      cut.erase(i, 1);
      if (!cut.empty() && seen.insert(cut).second) c.check(cut);
    }
  }
  EXPECT_EQ(c.failures, 0);
  // Guards against a test that passes because it had no inputs: at 10 calls a name, this needs
  // more than 1000 distinct names.
  EXPECT_GT(c.calls, 10000);
}

TEST(DemangleRobustness, RandomNames) {
  Checker c;
  // A fixed seed, so a failing name turns up again on the next run with the same library.
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<int> length(1, 60);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
  // Leaves out 0, which would end the C string early.
  std::uniform_int_distribution<int> any(1, 255);
  const char* prefixes[] = {"", "__0", "$p", "__1", "f__F", "__", "__0F", "__0o", "A__pt__"};
  // The bounds are the first and last index of prefixes, and must change with that array.
  std::uniform_int_distribution<int> prefix(0, 8);
  for (int k = 0; k < 3000; k++) {
    std::string s = prefixes[prefix(rng)];
    int n = length(rng);
    // One name in four is made of any non-zero bytes, the others of the alphabet.
    bool raw = k % 4 == 0;
    for (int i = 0; i < n; i++) s += static_cast<char>(raw ? any(rng) : alphabet[pick(rng)]);
    c.check(s);
  }
  EXPECT_EQ(c.failures, 0);
}

// "__1" and random tails of the cxfe1 scheme's characters, and tails that reach its limits.
TEST(DemangleRobustness, Cxfe1Tails) {
  Checker c;
  std::mt19937 rng(1226);
  const std::string cx1 =
      "_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$!.\x80";
  const char* starts[] = {"", "c", "cBA", "cDfoo6F", "cBA3", "cBA2", "n", "C"};
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(cx1.size()) - 1);
  // The indexes of the eight starts; a longer array needs a higher bound.
  std::uniform_int_distribution<int> start(0, 7);
  for (int k = 0; k < 4000; k++) {
    std::string s = std::string("__1") + starts[start(rng)];
    int n = length(rng);
    for (int i = 0; i < n; i++) s += cx1[static_cast<size_t>(pick(rng))];
    c.check(s);
  }
  std::uniform_int_distribution<int> unit(0, 5);
  const char* units[] = {"pi", "cBB_", "BA", "p", "cBA3", "QbaaaaaaA"};
  for (int k = 0; k < 60; k++) {
    std::string s = "__1cDfoo6F";
    // One unit is drawn per name and repeated 700 times, so cBA3 adds 2800 characters.
    std::string u = units[unit(rng)];
    for (int i = 0; i < 700; i++) s += u;
    c.check(s);
  }
  EXPECT_EQ(c.failures, 0);
  // Nothing is skipped as seen here: 4060 names at 10 calls each make 40600.
  EXPECT_GT(c.calls, 40000);
}

}  // namespace
