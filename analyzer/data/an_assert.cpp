/*
 * Reports a failed check on stderr, with the directories cut from the file name, and aborts.
 */
#include "an_assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void an_assert_fail(const char* condition, const char* file, int line) {
  const char* base = std::strrchr(file, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition,
               base ? base + 1 : file, line);
  std::abort();
}
