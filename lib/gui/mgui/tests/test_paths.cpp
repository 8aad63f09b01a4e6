// Path names of the GUI library, the chooser's reading of typed names and the workspace bound.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

#include "FileChooser.h"
#include "mgui_paths.h"
#include "wsk_test_dir.h"

namespace {
// The function edits its argument in place, so the literal is copied into a writable buffer first.
std::string stripped(const char *path)
{
    char buf[WSK_PATH_MAX];
    std::strcpy(buf, path);
    strip_trailing_dot_dot(buf);
    return buf;
}
}

TEST(Paths, StripTrailingDotDot)
{
    // The final ".." goes together with the component before it, and the result never drops below
    // "/". "a/.." has no slash ahead of its component and stays whole, as does "b..", which is a
    // name and not a parent step.
    const std::pair<const char *, const char *> cases[] = {
        {"/..", "/"}, {"x/a/..", "x"}, {"/a/..", "/"}, {"/w/x/a/..", "/w/x"}, {"a/..", "a/.."}, {"/a/b", "/a/b"},
        {"/a/b..", "/a/b.."},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(stripped(in), out) << in;
}

TEST(Paths, NamesAndParts)
{
    char buf[WSK_PATH_MAX];
    EXPECT_STREQ(make_clear_name("/ws/src/SCCS/s.main.c", buf), "/ws/src/main.c");
    EXPECT_STREQ(expand_filename("/", buf), "/");
    EXPECT_STREQ(extract_basename("/a/b.c", buf), "b.c");
    EXPECT_STREQ(extract_basename("b.c", buf), "b.c");
    EXPECT_EQ(extract_basename(nullptr, buf), nullptr);
    EXPECT_STREQ(extract_dirname("/a/b", buf), "/a");
    EXPECT_STREQ(extract_dirname("/b", buf), "/");
    // A name without a slash is its own dirname here; it does not become ".".
    EXPECT_STREQ(extract_dirname("b", buf), "b");

    // For a name directly under the root the directory part is empty, where extract_dirname gives
    // "/". A name without a slash leaves the directory buffer unwritten, so a caller has to fill
    // it beforehand if it reads it afterwards.
    char dir[WSK_PATH_MAX] = "untouched", name[WSK_PATH_MAX];
    get_name_parts("/x", dir, name);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "x");
    std::strcpy(dir, "untouched");
    get_name_parts("plain", dir, name);
    EXPECT_STREQ(dir, "untouched");
    EXPECT_STREQ(name, "plain");
}

TEST(Paths, FileExists)
{
    Wsk_test_dir t("mgui_paths");
    std::string d = t.str() + "/d";
    ::mkdir(d.c_str(), 0755);
    std::ofstream(t.str() + "/f") << "x";
    struct Case {
        std::string in, after;
        bool exists;
        int is_dir;
    } cases[] = {
        {d + "/", d, true, 1}, {"/", "/", true, 1}, {t.str() + "/f", t.str() + "/f", true, 0},
        {t.str() + "/missing", t.str() + "/missing", false, 0}, {"", "", false, 0},
    };
    for (const Case &c : cases) {
        char buf[WSK_PATH_MAX];
        // The trailing slash is removed in the caller's buffer, so each case works on its own
        // copy. The root keeps its slash.
        std::strcpy(buf, c.in.c_str());
        // 7 is neither of the expected answers, so a call that forgot to set the flag would show
        // up. The flag is written even for a missing or an empty name, as 0.
        int is_dir = 7;
        EXPECT_EQ(file_exists(buf, &is_dir), c.exists) << c.in;
        EXPECT_EQ(buf, c.after) << c.in;
        EXPECT_EQ(is_dir, c.is_dir) << c.in;
    }
}

TEST(Paths, RelativeNamesOfRecords)
{
    FMFile f("/a/b/c");
    // The old content shows that a failed call empties the string as well as returning null.
    std::string out = "junk";
    EXPECT_STREQ(f.makeRelativeName("/a", out), "b/c");
    EXPECT_EQ(f.makeRelativeName("/x", out), nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(f.dirName, "/a/b");
    EXPECT_EQ(f.baseName, "c");
    // Built from the history file's path, the record keeps both names: fullName is the working
    // file outside SCCS, while sfileDir and sfileBase still point at the s. file.
    FMSFile s("/ws/src/SCCS/s.main.c");
    EXPECT_EQ(s.fullName, "/ws/src/main.c");
    EXPECT_EQ(s.sfileDir, "/ws/src/SCCS");
    EXPECT_EQ(s.sfileBase, "s.main.c");
    EXPECT_EQ(s.checkedIn, 1);
}

TEST(Paths, ExpandKeepsAFinalDotOrDotDot)
{
    Wsk_test_dir t("mgui_expand");
    // Nothing here creates x, and the final ".." is still kept as text instead of being folded
    // into the parent directory.
    EXPECT_EQ(FMExpandFilename(t.str() + "/x/.."), t.str() + "/x/..");
    EXPECT_EQ(FMExpandFilename(t.str() + "/."), t.str() + "/.");
}

TEST(Paths, DateAndTimeOfAOneBasedMonth)
{
    // The expected text is the C locale's, so the test does not depend on the environment's date
    // format.
    setlocale(LC_TIME, "C");
    struct tm t {};
    t.tm_year = 98;
    // The standard struct tm counts months from 0 to 11, so 12 lies outside its range. This
    // function takes 1 to 12, and December has to print as 12.
    t.tm_mon = 12;  // December, counted from 1
    t.tm_mday = 16;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    char date[20], time[20];
    format_date_time(&t, date, time);
    EXPECT_STREQ(date, "12/16/98");
    EXPECT_STREQ(time, "09:05:07");
    EXPECT_EQ(t.tm_mon, 12);  // the caller's time is left alone
}

TEST(ChooserNames, TypedNames)
{
    const std::string dir = "/ws/src";
    struct Case {
        const char *field;
        Chooser_name::Kind kind;
        const char *name;
    } cases[] = {
        {"", Chooser_name::none, ""},         {" ", Chooser_name::none, ""},
        {" src", Chooser_name::path, "/ws/src/src"}, {"a/../b", Chooser_name::path, "/ws/src/b"},
        {"/abs/x", Chooser_name::path, "/abs/x"},    {"  two", Chooser_name::path, "/ws/src/ two"},
    };
    // Exactly one leading blank is dropped, so " src" names src, while "  two" keeps its second
    // blank as part of the name. A relative name is put under dir and its inner ".." is resolved;
    // an absolute one ignores dir.
    for (const Case &c : cases) {
        Chooser_name n = chooser_typed_name(c.field, dir);
        EXPECT_EQ(n.kind, c.kind) << '"' << c.field << '"';
        EXPECT_EQ(n.name, c.name) << '"' << c.field << '"';
    }
    // An overlong name is reported as invalid instead of being cut to a shorter path.
    EXPECT_EQ(chooser_typed_name(std::string(2000, 'a'), dir).kind, Chooser_name::invalid);
    Chooser_name home = chooser_typed_name("~/x", dir);
    EXPECT_EQ(home.kind, Chooser_name::path);
    // The home directory differs between users, so only the leading slash and the typed tail can
    // be checked.
    EXPECT_EQ(home.name.front(), '/');
    EXPECT_EQ(home.name.substr(home.name.size() - 2), "/x");
}

TEST(ChooserNames, AccessibleDir)
{
    Wsk_test_dir t("mgui_access");
    // Null means the directory can be used; otherwise the result is a message naming only the last
    // component.
    EXPECT_EQ(accessible_dir(t.str().c_str()), nullptr);
    EXPECT_STREQ(accessible_dir((t.str() + "/x").c_str()), "x doesn't exist");
}

TEST(ChooserNames, WorkspaceBound)
{
    struct Case {
        const char *root, *dir;
        bool inside;
    } cases[] = {
        {"/tmp/ws", "/tmp/ws", true},   {"/tmp/ws", "/tmp/ws/src", true}, {"/tmp/ws", "/tmp/ws2/x", false},
        {"/tmp/ws", "/tmp", false},     {"/", "/anything", true},
    };
    // The bound is compared by whole components: /tmp/ws2/x shares the characters of /tmp/ws but
    // lies outside it. The root "/" contains every absolute path.
    for (const Case &c : cases)
        EXPECT_EQ(dir_in_workspace(c.root, c.dir), c.inside) << c.root << " " << c.dir;
    // fileUnderPath accepts the very pair that dir_in_workspace refuses above, so the two are not
    // interchangeable.
    EXPECT_TRUE(WSSfileChooser::fileUnderPath("/tmp/ws", "/tmp/ws2/x"));
}
