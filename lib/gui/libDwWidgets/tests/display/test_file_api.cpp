// The file chooser's functions on a real widget over a fixture directory: reading, sorting,
// qualifying, filtering, the SCCS and file kinds, the selection and the name-field classes.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "File.h"
#include "FileModel.h"

namespace fs = std::filesystem;

namespace {
std::string line_text(Widget line)
{
    XmString s = nullptr;
    XtVaGetValues(line, XmNlabelString, &s, nullptr);
    char *t = nullptr;
    XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &t);
    std::string r = t ? t : "";
    XtFree(t);
    XmStringFree(s);
    return r;
}

class FileApi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "file_api";
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "FileApi", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                   nullptr, 0);
    }
    void SetUp() override
    {
        char pattern[] = "/tmp/file_api.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        fs::create_directories(dir_ + "/sub");
        for (const char *name : {"a.c", "b.h", ".hid"})
            std::ofstream(dir_ + "/" + name) << "x\n";
        Arg args[1];
        XtSetArg(args[0], const_cast<char *>("currentDirectory"), dir_.c_str());
        file_ = DwFileCreateFile(shell_, "file", args, 1);
    }
    void TearDown() override
    {
        XtDestroyWidget(file_);
        fs::remove_all(dir_);
    }
    std::vector<std::string> read(const std::string &dir, Boolean full)
    {
        char **names = nullptr;
        int count = -1;
        std::vector<std::string> r;
        if (DwFileReadDirectoryEntries(dir.c_str(), full, &names, &count) != 0) {
            EXPECT_EQ(names, nullptr);
            EXPECT_EQ(count, 0);
            return {"failed"};
        }
        r.assign(names, names + count);
        DwFileFreeNames(names, count);
        std::sort(r.begin(), r.end());
        return r;
    }
    static XtAppContext app_;
    static Widget shell_;
    std::string dir_;
    Widget file_ = nullptr;
};
XtAppContext FileApi::app_;
Widget FileApi::shell_;

TEST_F(FileApi, ReadDirectoryEntries)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(read(dir_, False), (V{".", "..", ".hid", "a.c", "b.h", "sub"}));
    EXPECT_EQ(read("'" + dir_ + "/sub'", True), (V{dir_ + "/sub/.", dir_ + "/sub/.."}));  // quoting removed
    EXPECT_EQ(read(dir_ + "/missing", False), V{"failed"});
    EXPECT_EQ(read("/", True).at(0), "/.");
}

TEST_F(FileApi, SortFiles)
{
    const char *names[] = {"b", "..", "a", "B", ".x"};
    std::vector<DwFileEntry> entries;
    for (const char *n : names)
        entries.push_back({0, const_cast<char *>(n), nullptr, DW_FILE_PLAIN});
    DwFileSortFiles(entries.data(), static_cast<int>(entries.size()));
    std::vector<std::string> sorted;
    for (const DwFileEntry &e : entries)
        sorted.push_back(e.name);
    EXPECT_EQ(sorted, (std::vector<std::string>{"..", ".x", "B", "a", "b"}));
}

TEST_F(FileApi, Qualify)
{
    const std::string cwd = fs::current_path();
    fs::current_path(dir_);
    ::setenv("FILE_API_DIR", dir_.c_str(), 1);
    struct Case {
        std::string directory, filter, wantDirectory, wantFilter;
    } cases[] = {{"sub", "*.c", dir_ + "/sub", "*.c"},
                 {"sub/../sub/./", "*", dir_ + "/sub", "*"},
                 {"", "*", dir_, "*"},
                 {"/tmp//x/", "${FILE_API_DIR}x", "/tmp/x", dir_ + "/x"},
                 {"'sub'", "*", dir_ + "/sub", "*"}};
    for (const Case &c : cases) {
        char *d = nullptr, *f = nullptr;
        EXPECT_EQ(DwFileQualify(c.directory.c_str(), c.filter.c_str(), &d, &f), 0) << c.directory;
        EXPECT_STREQ(d, c.wantDirectory.c_str()) << c.directory;
        EXPECT_STREQ(f, c.wantFilter.c_str()) << c.directory;
        XtFree(d);
        XtFree(f);
    }
    char *d = nullptr, *f = nullptr;
    EXPECT_EQ(DwFileQualify(("/" + std::string(1100, 'd')).c_str(), "*", &d, &f), -1);
    EXPECT_EQ(d, nullptr);
    XtFree(f);
    fs::current_path(cwd);
}

TEST_F(FileApi, Filters)
{
    EXPECT_FALSE(DwFileApplyFilter(file_, "*", ".hid"));
    XtVaSetValues(file_, "showHiddenFiles", True, nullptr);
    EXPECT_TRUE(DwFileApplyFilter(file_, "*", ".hid"));
    EXPECT_TRUE(DwFileApplyFilter(file_, "*.c *.h", "b.h"));
    EXPECT_FALSE(DwFileApplyUserFilter("*", ".hid"));
    EXPECT_TRUE(DwFileApplyUserFilter(".*", ".hid"));
    EXPECT_FALSE(DwFileApplyUserFilter("*.c", "b.h"));
}

TEST_F(FileApi, SccsAndFileKinds)
{
    const char *sccs[] = {"s.x.c", "p.x.c", "s.y.c", "p.z.c"};
    struct Case {
        const char *path;
        int kind, picture;  // picture: DwFileGetXpmData number, -1 none
    } cases[] = {{"/d/x.c", DW_FILE_CHECKED_OUT, 3}, {"/d/y.c", DW_FILE_SCCS, 4}, {"z.c", DW_FILE_BROKEN, -1},
                 {"/d/a.c", DW_FILE_PLAIN, 0}};
    for (const Case &c : cases) {
        char **picture = nullptr;
        unsigned char kind = 0;
        EXPECT_EQ(DwFileGetSCCSInfo(file_, c.path, const_cast<char **>(sccs), 4, &picture, &kind), c.kind);
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(picture, DwFileGetXpmData(file_, c.picture)) << c.path;
    }

    struct Info {
        std::string path;
        int result, kind, picture;
    } infos[] = {{dir_ + "/sub", 0, DW_FILE_DIRECTORY, 1},
                 {dir_ + "/sub/..", 0, DW_FILE_DIRECTORY, 2},
                 {dir_ + "/a.c", 0, DW_FILE_PLAIN, 0},
                 {"/dev/null", -1, DW_FILE_BROKEN, -1},
                 {dir_ + "/missing", ENOENT, 0, -1}};
    for (const Info &i : infos) {
        char **picture = nullptr;
        unsigned char kind = 0;
        EXPECT_EQ(DwFileGetFileInfo(file_, i.path.c_str(), &picture, &kind), i.result) << i.path;
        EXPECT_EQ(kind, i.kind) << i.path;
        EXPECT_EQ(picture, DwFileGetXpmData(file_, i.picture)) << i.path;
    }
}

TEST_F(FileApi, SelectedFilesAndClearing)
{
    DwFileEntry given[] = {{1, const_cast<char *>("a.c"), DwFileGetXpmData(file_, 0), DW_FILE_PLAIN},
                           {0, const_cast<char *>("b.h"), DwFileGetXpmData(file_, 0), DW_FILE_PLAIN},
                           {1, const_cast<char *>("sub"), DwFileGetXpmData(file_, 1), DW_FILE_DIRECTORY}};
    DwFileDisplayFiles(file_, dir_.c_str(), given, 3);
    ASSERT_EQ(DwFileGetNumSelectedFiles(file_), 2);
    DwFileEntry *selected = DwFileGetSelectedFiles(file_);
    EXPECT_STREQ(selected[0].name, "a.c");
    EXPECT_STREQ(selected[1].name, "sub");
    EXPECT_EQ(selected[1].kind, DW_FILE_DIRECTORY);
    DwFileFreeEntries(selected, 2);
    XmTextFieldSetString(DwFileGetChild(file_, DW_FILE_TEXT), const_cast<char *>("a.c sub"));
    DwFileClearSelection(file_);
    EXPECT_EQ(DwFileGetNumSelectedFiles(file_), 0);
    char *text = DwFileGetString(file_);
    EXPECT_STREQ(text, "");
    XtFree(text);
}

TEST_F(FileApi, UpdateSyntax)
{
    ::unsetenv("FILE_API_NOSUCH");
    struct Case {
        const char *text;
        int syntax;
    } cases[] = {{"*.c", DW_SYNTAX_PATTERN}, {"sub", DW_SYNTAX_DIRECTORY}, {"..", DW_SYNTAX_DIRECTORY},
                 {"new.c", DW_SYNTAX_NAME},  {"", DW_SYNTAX_NAME},         {"$FILE_API_NOSUCH/x", DW_SYNTAX_UNSET_VARIABLE}};
    for (const Case &c : cases)
        EXPECT_EQ(UpdateSyntax(file_, c.text), c.syntax) << c.text;
    EXPECT_EQ(line_text(DwFileGetChild(file_, DW_FILE_MESSAGE)), "Unknown environment variable used.");
}
}
