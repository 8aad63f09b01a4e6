// Checks of the analyzer's internal invariants: active in every build, they name the broken
// condition, the source module and the line, then stop the program.
#ifndef FORGEBAY_AN_ASSERT_H
#define FORGEBAY_AN_ASSERT_H

[[noreturn]] void an_assert_fail(const char* condition, const char* file, int line);

#define AN_ASSERT(cond) ((cond) ? (void)0 : an_assert_fail(#cond, __FILE__, __LINE__))

#endif
