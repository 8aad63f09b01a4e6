// The file chooser's matching, filter, SCCS rule, name-field classes, Update split and button row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "FileModel.h"

// Checks the file chooser's pure functions, mostly with tables of inputs and expected answers run
// through a loop whose failure message names the case. The matcher comes first, then the filter
// that applies patterns and the hidden-file rule to a name. The name-field test reads the disk and
// the environment, so it builds its own directory, clears its variable first and deletes the
// directory at the end.
TEST(FileModel, Gmatch)
{
    struct Case {
        const char *pattern, *name;
        bool match;
    } cases[] = {{"*", "a.c", true},     {"?", "a", true},      {"?", "ab", false},  {"[abc]", "b", true},
                 {"[a-c]", "d", false},  {"[!a]", "b", true},   {"[!a]", "a", false}, {"\\*", "*", true},
                 {"\\*", "a", false},    {"*", ".hid", true}};
    for (const Case &c : cases)
        EXPECT_EQ(dw_gmatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileModel, Filter)
{
    // The matcher lets "*" match ".hid", so leaving dot names out is the filter's work. A pattern
    // that itself starts with a dot brings them back without the flag, while "." stays out even
    // with it.
    struct Case {
        const char *filter, *name;
        bool hidden, passes;
    } cases[] = {{"*", ".hid", false, false}, {"*", ".hid", true, true},  {".*", ".hid", false, true},
                 {"*", ".", true, false},      {"*.c *.h", "b.h", false, true}, {"*.c *.h", "a.c", false, true},
                 {"*.c *.h", "x.o", false, false}, {" *.c\t*.h ", "b.h", false, true}};
    for (const Case &c : cases)
        EXPECT_EQ(DwFilePasses(c.filter, c.name, c.hidden), c.passes) << c.filter << " " << c.name;
    EXPECT_EQ(DwFilePatterns("*.c\t*.h"), (std::vector<std::string>{"*.c", "*.h"}));
    // The space and newline split here, so the tab stays inside the first pattern. Blanks at the
    // ends don't count for this: " *.c\t*.h " above still splits at its tab.
    EXPECT_EQ(DwFilePatterns("a\tb c\nd"), (std::vector<std::string>{"a\tb", "c", "d"}));
}

TEST(FileModel, SccsKinds)
{
    // x.c has both an s. and a p. entry, y.c just the s. one, and z.c a p. entry with no s. beside
    // it, which is the broken state.
    const std::vector<std::string> sccs = {"s.x.c", "p.x.c", "s.y.c", "p.z.c"};
    EXPECT_EQ(DwFileSccsKind(sccs, "x.c"), DW_FILE_CHECKED_OUT);
    EXPECT_EQ(DwFileSccsKind(sccs, "y.c"), DW_FILE_SCCS);
    EXPECT_EQ(DwFileSccsKind(sccs, "a.c"), DW_FILE_PLAIN);
    EXPECT_EQ(DwFileSccsKind(sccs, "z.c"), DW_FILE_BROKEN);
}

TEST(FileModel, NameFieldClasses)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of one another's directory.
    const fs::path dir = fs::temp_directory_path() / ("filemodel." + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    ::unsetenv("NOSUCH");
    struct Case {
        const char *text;
        bool navigate;
        int syntax;
    } cases[] = {{"*.c", true, DW_SYNTAX_PATTERN},       {"sub", true, DW_SYNTAX_DIRECTORY},
                 {"..", true, DW_SYNTAX_DIRECTORY},      {"$NOSUCH/x", true, DW_SYNTAX_UNSET_VARIABLE},
                 {"file.c", true, DW_SYNTAX_NAME},       {"", true, DW_SYNTAX_NAME},
                 {"sub", false, DW_SYNTAX_NAME},         {"*/x", true, DW_SYNTAX_NAME},
                 {"*.h", false, DW_SYNTAX_PATTERN},      {"$NOSUCH/x", false, DW_SYNTAX_NAME}};
    for (const Case &c : cases)
        EXPECT_EQ(DwFileClassify(c.text, dir.string(), c.navigate), c.syntax) << c.text;
    fs::remove_all(dir);
}

TEST(FileModel, UpdateSplitAndButtons)
{
    struct Case {
        const char *text, *directory, *filter;
    } cases[] = {{"/tmp/d *.c", "/tmp/d", "*.c"}, {"/tmp/d/*.c", "/tmp/d", "*.c"}, {"*.h", "", "*.h"},
                 {"sub", "sub", ""}};
    for (const Case &c : cases) {
        DwFileUpdateSplit s = DwFileSplitUpdate(c.text);
        EXPECT_EQ(s.directory, c.directory) << c.text;
        EXPECT_EQ(s.filter, c.filter) << c.text;
    }
    // Five buttons of 40 leave 120 of 320, shared by six gaps of 20, so the starts lie 60 apart.
    EXPECT_EQ(DwFileButtonPositions(320, 40, 5), (std::vector<int>{20, 80, 140, 200, 260}));
    // When the buttons need 200 and have 100, the gap stops at 0 instead of going negative, and
    // the last ones start beyond the edge.
    EXPECT_EQ(DwFileButtonPositions(100, 40, 5), (std::vector<int>{0, 40, 80, 120, 160}));
}
