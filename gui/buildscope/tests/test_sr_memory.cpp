// The pattern engine when memory runs out: it says so on standard output and exits 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "failing_new.h"
#include "sr.h"

namespace {
bool fail_copies = false;  // strndup
}  // namespace

// The engine's register copies come from here while the test says memory has run out.
extern "C" char *strndup(const char *text, std::size_t length)
{
    if (fail_copies)
        return nullptr;
    std::size_t n = 0;
    while (n < length && text[n])
        ++n;
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

namespace {
std::string output_file() { return testing::TempDir() + "sr_memory_out"; }

std::string read_output()
{
    std::ifstream in(output_file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void to_file() { ASSERT_NE(std::freopen(output_file().c_str(), "w", stdout), nullptr); }

TEST(PatternEngineMemory, CompileWithoutMemory)
{
    EXPECT_EXIT(
        {
            to_file();
            failing_new::fails = [](std::size_t) { return true; };
            sr_compile("a(b|c)*");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_output(), "internal error: no memory in parsing\n");
}

TEST(PatternEngineMemory, RegisterWithoutMemory)
{
    sr_pattern *p = sr_compile("(b+)$x");
    ASSERT_NE(p, nullptr);
    EXPECT_EXIT(
        {
            to_file();
            const char *start = nullptr;
            fail_copies = true;
            sr_search(p, "abbc", &start);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_output(), "internal error: out of memory\n\n");
    sr_free_re(p);
}
}  // namespace
