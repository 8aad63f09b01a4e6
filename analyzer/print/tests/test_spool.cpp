// The print dialog's work without X: default printer, spooler command, paper words and sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "PrintSpool.h"
#include "wsk_test_dir.h"

namespace {
// Null and "" are different cases: null removes the variable, "" leaves it set but empty, and the
// lookup must treat both as no printer.
struct Env {
    const char *name;
    const char *value;  // null: unset
};

// The changes last for the whole process, so each case of the table names both variables and
// inherits nothing from the one before.
void apply(const std::vector<Env> &env)
{
    for (const Env &e : env)
        e.value ? setenv(e.name, e.value, 1) : unsetenv(e.name);
}

TEST(PrintDefaultPrinter, Table)
{
    Wsk_test_dir dir;
    const std::string lp_default = dir.str() + "/default";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. Leading blanks and a second word check that just "lp1" is taken.
    std::ofstream(lp_default) << "  lp1 main\n";
    struct Case {
        std::vector<Env> env;
        std::string file;
        std::string expected;
    } cases[] = {
        {{{"LPDEST", ""}, {"PRINTER", "P"}}, "/nonexistent", "P"},
        {{{"LPDEST", "L"}, {"PRINTER", "P"}}, "/nonexistent", "L"},
        {{{"LPDEST", nullptr}, {"PRINTER", nullptr}}, "/nonexistent", ""},
        {{{"LPDEST", nullptr}, {"PRINTER", ""}}, lp_default, "lp1"},
    };
    for (const Case &c : cases) {
        apply(c.env);
        EXPECT_EQ(DwPrintDefaultPrinter(c.file.c_str()), c.expected) << c.file;
    }
}

// The file has to be executable to count as a command on PATH; its contents are never run here.
void tool(const std::string &dir, const char *name)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    chmod(path.c_str(), 0755);
}

TEST(PrintSpoolCommand, Table)
{
    // The first directory holds both tools, so its cases also prove that lp is preferred over lpr.
    Wsk_test_dir with_lp, with_lpr, empty;
    tool(with_lp.str(), "lp");
    tool(with_lp.str(), "lpr");
    tool(with_lpr.str(), "lpr");
    using V = std::vector<std::string>;
    struct Case {
        std::string path, printer;
        int copies;
        V argv;
    } cases[] = {
        {with_lp.str(), "P", 2, V{"lp", "-d", "P", "-n2", "f"}},
        {with_lp.str(), "a b;x", 1, V{"lp", "-d", "a b;x", "-n1", "f"}},
        {with_lp.str(), "P", 0, V{"lp", "-d", "P", "-n1", "f"}},
        {with_lp.str(), "", 3, V{"lp", "-n3", "f"}},
        {with_lpr.str(), "P", 2, V{"lpr", "-PP", "-#2", "f"}},
        {with_lpr.str(), "", -4, V{"lpr", "-#1", "f"}},
        {empty.str(), "P", 2, V{}},
    };
    // Copied into a string because the setenv() calls below can invalidate the pointer getenv()
    // returns.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case &c : cases) {
        // PATH is replaced, not extended, so a spooler installed on the host cannot affect the
        // result.
        setenv("PATH", c.path.c_str(), 1);
        const DwSpoolCommand cmd = DwPrintSpoolCommand(c.printer, c.copies, "f");
        EXPECT_EQ(cmd.argv, c.argv) << c.printer;
        // Program and arguments must be empty together, as in the case with no tool on PATH.
        EXPECT_EQ(cmd.program.empty(), c.argv.empty());
    }
    setenv("PATH", saved.c_str(), 1);
}

// Each text goes through both lookups, so a paper word must also give 0 as an orientation.
// "Landscape" and "Letter" show that only the listed spellings match.
TEST(PrintWords, Table)
{
    struct Case {
        const char *text;
        int size, orientation;
    } cases[] = {
        {" landscape ", 0, DW_LANDSCAPE}, {"PortraitOrientation", 0, DW_PORTRAIT}, {"Landscape", 0, 0},
        {"a4", DW_PAPER_A4, 0},           {"LEGAL", DW_PAPER_LEGAL, 0},            {"Letter", 0, 0},
        {"LetterPaperSize", DW_PAPER_LETTER, 0}, {"", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DwPrintPaperSizeOf(c.text), c.size) << c.text;
        EXPECT_EQ(DwPrintOrientationOf(c.text), c.orientation) << c.text;
    }
}

TEST(PrintPaperSize, Table)
{
    // Size 7 is unknown: it gets the letter dimensions but comes back unchanged.
    struct Case {
        unsigned char size, unit;
        float width, height;
    } cases[] = {{1, DW_CENTIMETERS, 21.0f, 29.7f}, {2, DW_INCHES, 8.5f, 11.0f}, {3, DW_INCHES, 8.5f, 14.0f},
                 {7, DW_INCHES, 8.5f, 11.0f}};
    for (const Case &c : cases) {
        // No case expects unit 9, so a call that failed to store the unit would be noticed.
        unsigned char unit = 9;
        float width = 0, height = 0;
        EXPECT_EQ(GetPaperSizeInUnits(c.size, &unit, &width, &height), c.size);
        EXPECT_EQ(unit, c.unit);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

TEST(PrintTempFile, PrivateUnderTmpdir)
{
    Wsk_test_dir dir;
    setenv("TMPDIR", dir.str().c_str(), 1);
    const std::string name = DwPrintTempFile("dwprint");
    // Unset before the first assertion, which may leave the test early, so later tests do not
    // inherit a directory of this one.
    unsetenv("TMPDIR");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the random suffix is left unchecked.
    ASSERT_EQ(name.rfind(dir.str() + "/dwprint.", 0), 0u) << name;
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
}
