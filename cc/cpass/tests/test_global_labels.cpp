// Compiler labels made global under globalize mode 3, which no option selects: the unit is
// compiled in a child with the mode set, quarn in process writing the assembly text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "code.h"
#include "driver.h"
#include "options.h"
#include "sym.h"
#include "tables_support.h"

namespace {
const char *const PREFIX = ".XAabcdeABCDE012.";

std::string read(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The assembly text of SOURCE compiled under globalize MODE with the prefix above.
std::string assembly(const std::string &source, int mode)
{
    char dir[] = "/tmp/global_labels_XXXXXX";
    if (!mkdtemp(dir))
        return "mkdtemp failed";
    std::string d = dir;
    std::ofstream(d + "/t.c") << source;
    std::string unit = d + "/t.c", text = d + "/t.s";
    auto compile = [&] {
        if (chdir(dir) != 0)
            std::exit(3);
        globalize_flag = mode;
        da_glob_prefix = PREFIX;
        std::vector<std::string> args = {"cpass", "-Xa", "-y", "-asmx", "-y", "/bin/false", "-y", "-S", "-y",
                                         text, unit};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        std::exit(cpass_main(static_cast<int>(argv.size()), argv.data()));
    };
    EXPECT_EXIT(compile(), testing::ExitedWithCode(0), "");
    std::string out = read(text);
    std::remove(text.c_str());
    std::remove(unit.c_str());
    rmdir(dir);
    return out;
}

const char *const UNIT = R"(char *outer = "file";
char *f(int i)
{
    static int calls = 2;
    calls += i;
    {
        static int deep;
        deep += calls;
    }
    return calls > 3 ? "in f" : outer;
}
)";

// A pattern that matches NAME literally.
std::string literally(const std::string &name)
{
    std::string out;
    for (char c : name)
        out += c == '.' || c == '$' ? std::string("\\") + c : std::string(1, c);
    return out;
}

TEST(GlobalLabels, ModeThreeGivesCompilerLabelsTheGlobalPrefix)
{
    std::string text = assembly(UNIT, 3);
    std::string in_f = literally(std::string(PREFIX).replace(2, 1, "B") + "f.");
    std::string at_file = literally(PREFIX);
    // a literal inside the function: the function form, defined global, referenced by the code
    EXPECT_THAT(text, testing::ContainsRegex("\t\\.globl\t" + in_f + "\\.L[0-9]+\n"));
    EXPECT_THAT(text, testing::ContainsRegex("\tlea\t" + in_f + "\\.L[0-9]+, "));
    // the literal of the file-scope initialiser: the file form
    EXPECT_THAT(text, testing::ContainsRegex("\t\\.globl\t" + at_file + "\\.L[0-9]+\n"));
    EXPECT_THAT(text, testing::ContainsRegex("\t\\.4byte\t" + at_file + "\\.L[0-9]+\n"));
    // the block static becomes a global object of the function form
    EXPECT_THAT(text, testing::ContainsRegex("\t\\.globl\t" + in_f + "calls\n"));
    // and so does one of a nested block without an initialiser
    EXPECT_THAT(text, testing::ContainsRegex("\t\\.globl\t" + in_f + "deep\n"));
}

TEST(GlobalLabels, OtherModesKeepLocalLabels)
{
    for (int mode : {0, 2}) {
        std::string text = assembly(UNIT, mode);
        EXPECT_THAT(text, testing::ContainsRegex("\n\\.L[0-9]+:\n")) << mode;
        EXPECT_THAT(text, testing::Not(testing::HasSubstr(std::string(PREFIX) + ".L"))) << mode;
    }
}

TEST(GlobalLabels, MakeinglNamesByScope)
{
    init_tables();
    da_glob_prefix = PREFIX;
    globalize_flag = 3;
    EXPECT_STREQ(makeingl(".L7"), ".XAabcdeABCDE012..L7");
    globalize_flag = 2;
    EXPECT_STREQ(makeingl(".L7"), ".L7");
    globalize_flag = 0;
    da_glob_prefix = nullptr;
}
}
