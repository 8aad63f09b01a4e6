// The -fsr word and its exclusivity with the word options, which lasts for the process: this
// binary parses no word option outside the children of its death tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"

namespace {
void parse(const std::vector<std::string> &args)
{
    yResetOptions();
    yParseOptions(args);
}
}

TEST(Options, FsrWord)
{
    const struct { const char *arg; unsigned fsr; } cases[] = {{"-fsr=1f", 0x1f}, {"-fsr=", 0}, {"-fsr=A0", 0xa0}};
    for (const auto &c : cases)
        EXPECT_EXIT((parse({c.arg}), std::exit(yFsr == c.fsr ? 0 : 2)), testing::ExitedWithCode(0), "") << c.arg;
    const struct { std::vector<std::string> first, then; const char *line; } conflicts[] = {
        {{"-fsr=1"}, {"-fns"}, "-fns illegal in the presence of -fsr"},
        {{"-fsr=1"}, {"-fround=tozero"}, "-fround illegal in the presence of -fsr"},
        {{"-ftrap=common"}, {"-fsr=1"}, "-fsr illegal in the presence of -fround, -ftrap, or -fns"},
    };
    for (const auto &c : conflicts)
        EXPECT_EXIT((parse(c.first), parse(c.then)), testing::ExitedWithCode(1), "^" + std::string(c.line) + "\n$");
}

