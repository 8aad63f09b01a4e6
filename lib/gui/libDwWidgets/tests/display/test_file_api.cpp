// The file chooser's functions on a real widget over a fixture directory: reading, sorting,
// qualifying, filtering, the SCCS and file kinds, the selection and the name-field classes.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <Xm/TextF.h>
#include <cstring>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileP.h"
#include "FileModel.h"

namespace fs = std::filesystem;

namespace {
// The label read back is a copy, so both it and the text taken from it are freed here. A label
// that yields no text gives an empty string.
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
    // Opens the display once for the whole suite. The argument array is static so that it outlives
    // this call, and shell_ is shared by the tests, which build their own shell when they need a
    // realized one.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "file_api";
        static char *argv[] = {name, nullptr};
        shell_ = XtOpenApplication(&app_, "FileApi", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                   nullptr, 0);
    }
    // Each test gets a fresh directory with a.c, b.h, .hid and an empty sub. The files must exist
    // before the chooser is created, as it is pointed at that directory from the start.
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
    // Sorts the names because a directory is read in no fixed order. A failure comes back as the
    // single entry "failed"; count starts at -1 so that the check for 0 proves the function set
    // it.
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
    // With False the bare names come back, dot entries included; with True each carries its
    // directory. For the root this must give "/." and not "//.".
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
    // Plain byte order: the dot comes before letters and capitals before small letters, so "B"
    // stands ahead of "a".
    EXPECT_EQ(sorted, (std::vector<std::string>{"..", ".x", "B", "a", "b"}));
}

TEST_F(FileApi, Qualify)
{
    const std::string cwd = fs::current_path();
    // Relative directories are qualified against the working directory, so the test moves into the
    // fixture and goes back at the end.
    fs::current_path(dir_);
    ::setenv("FILE_API_DIR", dir_.c_str(), 1);
    // The cases cover a relative name, dot and dot-dot parts, an empty directory that means the
    // current one, doubled and trailing slashes, a variable in the filter, and quotes.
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
    // A path of 1101 characters is refused with -1 and no directory. The filter is freed whether
    // or not it was set, as XtFree accepts null.
    EXPECT_EQ(DwFileQualify(("/" + std::string(1100, 'd')).c_str(), "*", &d, &f), -1);
    EXPECT_EQ(d, nullptr);
    XtFree(f);
    fs::current_path(cwd);
}

TEST_F(FileApi, Filters)
{
    // A leading dot hides a name from "*" until showHiddenFiles is set. The user filter takes no
    // widget and so ignores that resource: there the pattern itself has to begin with the dot.
    // Patterns separated by a space match when one of them does.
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
    // The kind follows from the names beside the file: s. and p. together mean checked out, s.
    // alone under SCCS, p. alone broken, and neither a plain file. Only the last part of the path
    // is looked up in the list.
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

    // The parent entry has a picture of its own, 2 instead of 1. A device is neither file nor
    // directory and gives -1, while a missing path gives the errno value and leaves kind at 0.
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
    // The leading 1 or 0 marks an entry as selected, so two of the three count, a directory among
    // them.
    DwFileEntry given[] = {{1, const_cast<char *>("a.c"), DwFileGetXpmData(file_, 0), DW_FILE_PLAIN},
                           {0, const_cast<char *>("b.h"), DwFileGetXpmData(file_, 0), DW_FILE_PLAIN},
                           {1, const_cast<char *>("sub"), DwFileGetXpmData(file_, 1), DW_FILE_DIRECTORY}};
    DwFileDisplayFiles(file_, dir_.c_str(), given, 3);
    // An ASSERT, because the lines after it index two entries of the returned array.
    ASSERT_EQ(DwFileGetNumSelectedFiles(file_), 2);
    DwFileEntry *selected = DwFileGetSelectedFiles(file_);
    EXPECT_STREQ(selected[0].name, "a.c");
    EXPECT_STREQ(selected[1].name, "sub");
    EXPECT_EQ(selected[1].kind, DW_FILE_DIRECTORY);
    DwFileFreeEntries(selected, 2);
    // The name field is filled first to show that clearing empties it along with the selection.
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
    // The unset variable has to stay the last case, since the message checked after the loop is
    // the one that case leaves behind.
    struct Case {
        const char *text;
        int syntax;
    } cases[] = {{"*.c", DW_SYNTAX_PATTERN}, {"sub", DW_SYNTAX_DIRECTORY}, {"..", DW_SYNTAX_DIRECTORY},
                 {"new.c", DW_SYNTAX_NAME},  {"", DW_SYNTAX_NAME},         {"$FILE_API_NOSUCH/x", DW_SYNTAX_UNSET_VARIABLE}};
    for (const Case &c : cases)
        EXPECT_EQ(UpdateSyntax(file_, c.text), c.syntax) << c.text;
    EXPECT_EQ(line_text(DwFileGetChild(file_, DW_FILE_MESSAGE)), "Unknown environment variable used.");
}

// A subclass of the chooser named NAME whose size method is SIZE.
DwFileClassRec subclass_record(const char *name, DwFileSizeProc size)
{
    // Members not set below are zero, which marks the class as not yet initialized. The XtInherit
    // values are tokens that class initialization replaces with the superclass's methods.
    DwFileClassRec c{};
    CoreClassPart &core = c.core_class;
    core.superclass = dwFileWidgetClass;
    core.class_name = const_cast<String>(name);
    core.widget_size = sizeof(DwFileRec);
    core.realize = XtInheritRealize;
    core.compress_motion = core.compress_enterleave = True;
    core.compress_exposure = XtExposeCompressMaximal;
    core.resize = XtInheritResize;
    core.expose = XtInheritExpose;
    core.set_values_almost = XtInheritSetValuesAlmost;
    core.accept_focus = XtInheritAcceptFocus;
    core.version = XtVersion;
    core.tm_table = XtInheritTranslations;
    core.query_geometry = XtInheritQueryGeometry;
    core.display_accelerator = XtInheritDisplayAccelerator;
    c.composite_class = {XtInheritGeometryManager, XtInheritChangeManaged, XtInheritInsertChild,
                         XtInheritDeleteChild, nullptr};
    // Xt allocates each child's constraint record by this size, and the inherited chooser code
    // expects its own full record there.
    c.constraint_class.constraint_size = dwFileClassRec.constraint_class.constraint_size;
    c.manager_class.translations = XtInheritTranslations;
    c.manager_class.parent_process = XmInheritParentProcess;
    c.file_class.preferred_size = size;
    return c;
}

void fixed_size(Widget, Dimension *width, Dimension *height)
{
    *width = 321;
    *height = 234;
}

// Kept at namespace scope because Xt writes into a class record when it initializes the class, and
// widgets point to it for their whole life. _XtInherit is the token for a method to be inherited.
DwFileClassRec inheriting = subclass_record("FileInheriting", reinterpret_cast<DwFileSizeProc>(_XtInherit));
DwFileClassRec sized = subclass_record("FileSized", fixed_size);

// A subclass that leaves the size method to be inherited gets the chooser's size; one with a
// method of its own gets that one's.
TEST_F(FileApi, SubclassesInheritOrReplaceTheSizeMethod)
{
    Arg args[1];
    XtSetArg(args[0], const_cast<char *>("currentDirectory"), dir_.c_str());
    struct Case {
        DwFileClassRec *record;
        int width, height;  // 0: the chooser's own
    } cases[] = {{&inheriting, 0, 0}, {&sized, 321, 234}};
    for (const Case &c : cases) {
        Widget sub = XtCreateWidget("sub", reinterpret_cast<WidgetClass>(c.record), shell_, args, 1);
        EXPECT_EQ(XtWidth(sub), c.width ? c.width : XtWidth(file_)) << c.record->core_class.class_name;
        EXPECT_EQ(XtHeight(sub), c.height ? c.height : XtHeight(file_)) << c.record->core_class.class_name;
        XtWidgetGeometry mine{}, theirs{};
        // The preferred size is asked for as well, since it has to come from the same size method
        // as the initial one.
        XtQueryGeometry(sub, nullptr, &mine);
        XtQueryGeometry(file_, nullptr, &theirs);
        EXPECT_EQ(mine.width, c.width ? c.width : theirs.width) << c.record->core_class.class_name;
        EXPECT_EQ(mine.height, c.height ? c.height : theirs.height) << c.record->core_class.class_name;
        XtDestroyWidget(sub);
    }
}

// The creator's help texts are the chooser's own copies; label strings are read as copies.
TEST_F(FileApi, TextsAreCopied)
{
    char topic[] = "MyTopic";
    XtVaSetValues(file_, "helpTopic", topic, nullptr);
    std::strcpy(topic, "Changed");
    String got = nullptr;
    XtVaGetValues(file_, "helpTopic", &got, nullptr);
    EXPECT_STREQ(got, "MyTopic");
    // Each string read is the reader's to free: the chooser's own stays.
    for (int i = 0; i < 3; ++i) {
        // Reading three times would show a label that was handed out without copying: the first
        // free would spoil the later reads.
        XmString got_label = nullptr;
        XtVaGetValues(file_, XmNokLabelString, &got_label, nullptr);
        char *text = nullptr;
        ASSERT_TRUE(XmStringGetLtoR(got_label, XmFONTLIST_DEFAULT_TAG, &text));
        EXPECT_STREQ(text, "OK");
        XtFree(text);
        XmStringFree(got_label);
    }
    EXPECT_EQ(line_text(DwFileGetChild(file_, DW_FILE_OK_BUTTON)), "OK");
}

// Margins and spacings are given in the unit type; a new spacing makes the chooser taller.
TEST_F(FileApi, DimensionsFollowTheUnitTypeAndResize)
{
    const Dimension before = XtHeight(file_);
    XtVaSetValues(file_, XmNverticalSpacing, 18, nullptr);
    // A growth of 10 for each gap means the default spacing is 8 pixels, as 18 - 8 = 10.
    EXPECT_EQ(XtHeight(file_), before + 6 * 10);  // six spacings between the seven rows
    Arg args[3];
    XtSetArg(args[0], XmNunitType, Xm100TH_MILLIMETERS);
    XtSetArg(args[1], XmNmarginHeight, 1000);
    XtSetArg(args[2], const_cast<char *>("currentDirectory"), dir_.c_str());
    Widget mm = DwFileCreateFile(shell_, "mm", args, 3);
    Dimension margin = 0;
    XtVaGetValues(mm, XmNmarginHeight, &margin, nullptr);
    // The margin of 10 mm is held in whole pixels, so it does not come back exactly. At 100 dots
    // per inch one pixel is 25.4 units, and rounding can shift the value by up to 12.7.
    EXPECT_NEAR(margin, 1000, 20);
    const int pixels = XmConvertUnits(mm, XmVERTICAL, Xm100TH_MILLIMETERS, 1000, XmPIXELS);
    EXPECT_GE(XtY(DwFileGetChild(mm, DW_FILE_DIRECTORY_LABEL)), pixels);
    XtDestroyWidget(mm);
}

// Only the managed buttons share the row, and an unmanaged filter label takes its row away.
TEST_F(FileApi, UnmanagedButtonsAndFilterRow)
{
    // A shell of its own, so that it can be realized and the rows laid out without changing the
    // shared one.
    Widget top = XtAppCreateShell("rows", "FileApi", applicationShellWidgetClass, XtDisplay(shell_), nullptr, 0);
    Arg args[1];
    XtSetArg(args[0], const_cast<char *>("currentDirectory"), dir_.c_str());
    Widget f = DwFileCreateFile(top, "file", args, 1);
    XtManageChild(f);
    XtRealizeWidget(top);
    Widget grid = DwFileGetChild(f, DW_FILE_GRID);
    const Position gridY = XtY(grid);
    XtUnmanageChild(DwFileGetChild(f, DW_FILE_APPLY_BUTTON));
    XtUnmanageChild(DwFileGetChild(f, DW_FILE_HELP_BUTTON));
    XtUnmanageChild(DwFileGetChild(f, DW_FILE_FILTER_LABEL));
    Widget ok = DwFileGetChild(f, DW_FILE_OK_BUTTON);
    // With Apply and Help gone, the remaining three must stand where a row of exactly three
    // buttons would, in the order of the codes below.
    const std::vector<int> xs = DwFileButtonPositions(XtWidth(f), XtWidth(ok), 3);
    const int codes[] = {DW_FILE_OK_BUTTON, DW_FILE_UPDATE_BUTTON, DW_FILE_CANCEL_BUTTON};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(XtX(DwFileGetChild(f, codes[i])), xs[i]) << codes[i];
    EXPECT_LT(XtY(grid), gridY);
    XtDestroyWidget(top);
}

// The window-manager shell around a chooser gets 8/10 of its size as the minimum; a chooser in
// a dialog shell stands in the middle of the screen once realized.
TEST_F(FileApi, ShellsFollowTheChooser)
{
    int minWidth = 0, minHeight = 0;
    XtVaGetValues(shell_, XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    // Integer arithmetic, multiplied before dividing: a width of 333 gives 2664 / 10 = 266.
    EXPECT_EQ(minWidth, XtWidth(file_) * 8 / 10);
    EXPECT_EQ(minHeight, XtHeight(file_) * 8 / 10);
    Widget top = XtAppCreateShell("dialogs", "FileApi", applicationShellWidgetClass, XtDisplay(shell_), nullptr, 0);
    XtRealizeWidget(top);
    Arg args[1];
    XtSetArg(args[0], const_cast<char *>("currentDirectory"), dir_.c_str());
    Widget f = DwFileCreateFileDialog(top, "chooser", args, 1);
    Widget dialog = XtParent(f);
    EXPECT_STREQ(XtName(dialog), "chooser_popup");
    XtManageChild(f);
    Screen *screen = XtScreen(f);
    // Half of the space left over: on a screen 1280 wide, a chooser of 400 stands at x 440.
    EXPECT_EQ(XtX(dialog), (WidthOfScreen(screen) - XtWidth(f)) / 2);
    EXPECT_EQ(XtY(dialog), (HeightOfScreen(screen) - XtHeight(f)) / 2);
    XtDestroyWidget(f);
    EXPECT_TRUE(dialog->core.being_destroyed);  // the shell goes with the chooser
    XtDestroyWidget(top);
}
}

