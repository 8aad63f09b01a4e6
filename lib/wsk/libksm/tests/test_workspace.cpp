// The workspace handle: names, the containing and default workspace, existence, the empty
// root, paths inside the workspace, the creator, the default file-list program, the name-table
// factories and the backup area.
#include <pwd.h>
#include <sys/stat.h>

#include <cstdlib>

#include "ksm_fixture.h"
#include "wsk_backuparea.h"
#include "wsk_nametable.h"
#include "wsk_path.h"

namespace {
// Runs each test with KEYSTOW_WS unset, so that the caller's environment cannot choose the default
// workspace, and puts the variable back afterwards.
class WorkspaceTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        const char *v = std::getenv("KEYSTOW_WS");
        had_ws_ = v != nullptr;
        if (v)
            old_ws_ = v;
        unsetenv("KEYSTOW_WS");
    }
    // Undoes the set-up in reverse: the variable first, the base class last.
    void TearDown() override
    {
        if (had_ws_)
            setenv("KEYSTOW_WS", old_ws_.c_str(), 1);
        else
            unsetenv("KEYSTOW_WS");
        KsmTest::TearDown();
    }
    // Returns the workspace found for the path, or an empty string. The buffer starts as "junk",
    // so a search that finds nothing must clear it actively; one that left it untouched would fail
    // the comparison.
    std::string containing(const std::string &path) const
    {
        char out[WSK_PATH_MAX] = "junk";
        wsk_find_containing_ws(out, path.c_str());
        return out;
    }
    // Tells a variable that was unset from one that was set but empty, which old_ws_ alone cannot
    // do.
    bool had_ws_ = false;
    std::string old_ws_;
};
}

TEST_F(WorkspaceTest, NamesOfAnExistingWorkspace)
{
    make_ws("ws");
    make_ws("ws/sub/deeper");
    ASSERT_EQ(symlink(p("ws").c_str(), p("link").c_str()), 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Four spellings of one directory must give one name: relative, with a dot, through a symbolic
    // link, and with "..". The last needs ws/sub to exist, which the nested workspace above
    // provides.
    for (const char *given : {"ws", "./ws", "link", "ws/sub/.."}) {
        Wsk_errp err;
        Wsk_workspace w(given, &err);
        EXPECT_EQ(text_of(err), "") << given;
        EXPECT_STREQ(w.wsname(), p("ws").c_str()) << given;
        EXPECT_STREQ(w.absname(), p("ws").c_str()) << given;
        EXPECT_STREQ(w.metadata_dir(), "Keystow_wsdata");
        ASSERT_NE(w.netpath(), nullptr) << given;
        EXPECT_NE(w.netname(), nullptr) << given;
        // The network path only has to contain the local path; its exact form is left open.
        EXPECT_TRUE(std::string(w.netpath()).find(p("ws")) != std::string::npos) << w.netpath();
    }
    // The current directory is where it was.
    char cwd[WSK_PATH_MAX];
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), dir_.c_str());

    // Equality goes by the resolved name, so the link equals its target, while a workspace nested
    // inside another is a different one.
    Wsk_workspace a(p("ws").c_str()), b(p("link").c_str()), c(p("ws/sub/deeper").c_str());
    EXPECT_EQ(a.compare(&b), 1);
    EXPECT_EQ(a.compare(&a), 1);
    EXPECT_EQ(a.compare(&c), 0);
    EXPECT_TRUE(a.exists());
    // A plain directory inside a workspace is not a workspace itself.
    EXPECT_FALSE(Wsk_workspace(p("ws/sub").c_str()).exists());
    char buf[WSK_PATH_MAX];
    EXPECT_EQ(text_of(a.get_full_metadata_dir(buf)), "");
    EXPECT_EQ(std::string(buf), p("ws/Keystow_wsdata"));

    // The copy must carry the settings as well as the names, and it still compares equal to its
    // source.
    auto copy = a.copy();
    EXPECT_STREQ(copy->wsname(), a.wsname());
    EXPECT_STREQ(copy->netname(), a.netname());
    EXPECT_STREQ(copy->sccs_dir(), "SCCS");
    EXPECT_STREQ(copy->def_flp_simplename(), "def.dir.flp");
    EXPECT_EQ(copy->pre_dir(), nullptr);
    EXPECT_EQ(copy->compare(&a), 1);
}

TEST_F(WorkspaceTest, NamesOfAMissingDirectory)
{
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Wsk_errp err;
    // A missing directory is no error here. There is nothing to resolve, so wsname stays as given,
    // and absname is built by putting the current directory in front.
    Wsk_workspace w("not/yet", &err);
    EXPECT_EQ(text_of(err), "");
    EXPECT_STREQ(w.wsname(), "not/yet");
    EXPECT_STREQ(w.absname(), p("not/yet").c_str());
    EXPECT_STREQ(w.get_absname(), p("not/yet").c_str());
    EXPECT_FALSE(w.exists());

    Wsk_workspace given(p("x").c_str(), nullptr);
    // The second argument sets absname on its own, without regard to the first.
    EXPECT_EQ(text_of(given.set_name(p("x").c_str(), "/logical/x")), "");
    EXPECT_STREQ(given.absname(), "/logical/x");
    EXPECT_STREQ(given.get_absname(), p("x").c_str());  // wsname is absolute and comes first

    // With no name at all, asking for the metadata directory is an error, and the message shows
    // the name as empty.
    Wsk_workspace none;
    char buf[WSK_PATH_MAX];
    Wsk_errp e = none.get_full_metadata_dir(buf);
    EXPECT_EQ(code_of(e), 2078);
    EXPECT_EQ(text_of(e), "Cannot access workspace \"\"");
    EXPECT_FALSE(none.exists());
}

TEST_F(WorkspaceTest, ContainingWorkspace)
{
    // The outer workspace encloses the inner one, so the cases can show that the nearest one
    // upwards wins.
    make_ws("outer/mid/inner");
    make_ws("outer");
    mkdirs("outer/mid/inner/src/deep");
    mkdirs("plain/dir");
    // The search starts at the path itself: outer/mid/inner gives inner, outer/mid gives outer.
    // The last components need not exist, and ".." is applied before the search, so
    // outer/mid/inner/../x counts as outer/mid/x. When nothing is found the result is empty.
    struct Case {
        std::string path, expected;
    } cases[] = {
        {p("outer/mid/inner/src/deep/file.c"), p("outer/mid/inner")},
        {p("outer/mid/inner"), p("outer/mid/inner")},
        {p("outer/mid"), p("outer")},
        {p("outer/mid/file"), p("outer")},
        {p("outer/mid/inner/../x"), p("outer")},
        {p("plain/dir"), ""},
        {p("nothing/here"), ""},
        {"/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(containing(c.path), c.expected) << c.path;

    // Relative paths start from the current directory, inner/src: ".." is the inner workspace
    // itself, and "../.." is outer/mid, whose nearest workspace is outer.
    ASSERT_EQ(chdir(p("outer/mid/inner/src").c_str()), 0);
    EXPECT_EQ(containing("deep"), p("outer/mid/inner"));
    EXPECT_EQ(containing("."), p("outer/mid/inner"));
    EXPECT_EQ(containing(".."), p("outer/mid/inner"));
    EXPECT_EQ(containing("../.."), p("outer"));
}

TEST_F(WorkspaceTest, DefaultWorkspace)
{
    make_ws("ws");
    mkdirs("ws/src");
    mkdirs("outside");
    std::unique_ptr<Wsk_workspace> w;

    // No name, no variable and a directory outside any workspace: each source fails, so the call
    // reports 2001 and leaves w null.
    ASSERT_EQ(chdir(p("outside").c_str()), 0);
    Wsk_errp err = wsk_determine_default_ws(nullptr, w);
    EXPECT_EQ(code_of(err), 2001);
    EXPECT_EQ(text_of(err), "Must specify a workspace either with the -w option,\nvia the KEYSTOW_WS environment "
                            "variable,\nor via the current working directory");
    EXPECT_EQ(w, nullptr);

    // The current directory is still outside, so only the variable can supply this answer.
    setenv("KEYSTOW_WS", p("ws").c_str(), 1);
    EXPECT_EQ(text_of(wsk_determine_default_ws(nullptr, w)), "");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->wsname(), p("ws").c_str());

    // An empty variable and an empty name both count as not given, which leaves the current
    // directory, ws/src, to decide.
    setenv("KEYSTOW_WS", "", 1);
    ASSERT_EQ(chdir(p("ws/src").c_str()), 0);
    EXPECT_EQ(text_of(wsk_determine_default_ws("", w)), "");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->wsname(), p("ws").c_str());

    // A name wins, and need not be a workspace.
    EXPECT_EQ(text_of(wsk_determine_default_ws(p("outside").c_str(), w)), "");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->wsname(), p("outside").c_str());
    EXPECT_FALSE(w->exists());
}

// There are three outcomes: a workspace is silent, a plain directory prints a warning and is
// marked as not real but gives no error, and a missing path is an error that sets no mark.
TEST_F(WorkspaceTest, NotRealWarning)
{
    make_ws("ws");
    mkdirs("plain");
    {
        Wsk_workspace w(p("ws").c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(text_of(w.not_real_warning()), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(w.is_not_real());
    }
    {
        Wsk_workspace w(p("plain").c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(text_of(w.not_real_warning()), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"" + p("plain") + "\" is not a workspace  (Warning 2610)\n");
        EXPECT_TRUE(w.is_not_real());
    }
    {
        Wsk_workspace w(p("gone").c_str());
        Wsk_errp e = w.not_real_warning();
        EXPECT_EQ(code_of(e), 2041);
        EXPECT_EQ(text_of(e), "\"" + p("gone") + "\" is not a workspace or a directory");
        EXPECT_FALSE(w.is_not_real());
    }
}

TEST_F(WorkspaceTest, RootIsEmpty)
{
    struct Case {
        const char *name;
        // A root counts as empty while it holds no directory besides the metadata and no s. file.
        // Other plain files do not matter, nor does a link, even one to a directory.
        const char *setup;  // shell commands run in the root
        bool empty;
    } cases[] = {
        {"metadata only", "true", true},
        {"plain files", "touch Makefile README", true},
        {"a directory", "mkdir src", false},
        {"an SCCS directory", "mkdir SCCS", false},
        {"an s. file", "touch s.main.c", false},
        {"a link to a directory", "ln -s /tmp dirlink", true},
    };
    for (const auto &c : cases) {
        std::string root = make_ws(c.name);
        // The case names contain blanks and serve as directory names, hence the quotes around the
        // root.
        ASSERT_EQ(std::system(("cd '" + root + "' && " + c.setup).c_str()), 0) << c.name;
        Wsk_workspace w(root.c_str());
        EXPECT_EQ(w.root_is_empty(), c.empty) << c.name;
        // Remembered.
        mkdirs(std::string(c.name) + "/later");
        EXPECT_EQ(w.root_is_empty(), c.empty) << c.name;
    }
    Wsk_workspace missing(p("missing").c_str());
    EXPECT_TRUE(missing.root_is_empty());
}

TEST_F(WorkspaceTest, PathsInsideTheWorkspace)
{
    make_ws("ws");
    Wsk_workspace w(p("ws").c_str());
    // A match must end at a whole path component: ws2/a starts with the letters of ws but lies
    // outside it, and so does w. The root itself is given as ".".
    struct Case {
        std::string path;
        bool under;
        const char *rel;
    } cases[] = {
        {p("ws"), true, "."},
        {p("ws/a/b.c"), true, "a/b.c"},
        {p("ws2/a"), false, ""},
        {p("w"), false, ""},
        {"relative/x", false, ""},
    };
    for (const auto &c : cases) {
        char rel[WSK_PATH_MAX] = "";
        EXPECT_EQ(w.is_under_ws(c.path.c_str(), rel), c.under) << c.path;
        if (c.under) {
            EXPECT_STREQ(rel, c.rel) << c.path;
        }
    }
    // The table keeps only a pointer to this text, so the string needs a name that outlives the
    // table.
    const std::string abs_dir = p("ws/src");
    // The directory is relative to the workspace and may end in a slash, while the path may be
    // relative or absolute. An absolute directory does not match a relative path. The directory
    // counts as under itself, but srcx is not under src.
    struct DirCase {
        const char *dir;
        std::string path;
        bool under;
    } dirs[] = {
        {".", "any/thing", true},
        {"src", "src/a.c", true},
        {"src/", "src/a.c", true},
        {"src", "src", true},
        {"src", "srcx/a.c", false},
        {"src/lib", "src/a.c", false},
        {"src", p("ws/src/a.c"), true},
        {"src", p("other/src/a.c"), false},
        {abs_dir.c_str(), "src/a.c", false},
    };
    for (const auto &c : dirs)
        EXPECT_EQ(w.is_under_dir(c.dir, c.path.c_str()), c.under) << c.dir << " " << c.path;
}

TEST_F(WorkspaceTest, Creator)
{
    std::string root = make_ws("ws");
    Wsk_workspace w(root.c_str());
    struct stat st;
    ASSERT_EQ(stat(root.c_str(), &st), 0);
    // The creator is expected to be the owner of the root directory, so the test looks up the same
    // user itself.
    struct passwd *pw = getpwuid(st.st_uid);
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(w.get_creator(), nullptr);
    EXPECT_STREQ(w.get_creator(), pw->pw_name);

    // Only the superuser can give a directory away, so this part is skipped for others. It relies
    // on user id 54321 having no account, in which case there is no name and the result is null.
    if (geteuid() == 0) {
        std::string other = make_ws("orphan");
        ASSERT_EQ(chown(other.c_str(), 54321, 54321), 0);
        Wsk_workspace o(other.c_str());
        EXPECT_EQ(o.get_creator(), nullptr);
    }
}

TEST_F(WorkspaceTest, DefaultFileListProgram)
{
    make_ws("ws");
    mkdirs("bin");
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("KEYSTOW_PATH_ONLY", "1", 1);
    // PATH now holds nothing but an empty directory, so the lookup has to fail at first.
    setenv("PATH", p("bin").c_str(), 1);
    Wsk_workspace w(p("ws").c_str());
    EXPECT_STREQ(w.get_def_flp(), "def.dir.flp");  // not found: the simple name
    // The program must be there and executable before the options are set; the lookup then gives
    // its full path instead of the simple name.
    write_file(p("bin/nqr.dir.flp"), "#!/bin/sh\n", 0755);
    w.set_nqr_options();
    EXPECT_EQ(std::string(w.get_def_flp()), p("bin/nqr.dir.flp"));
    w.set_def_flp(nullptr);
    EXPECT_EQ(w.get_def_flp(), nullptr);
    // No ASSERT stands above, so a failed check does not leave the test early and PATH is put back
    // for the tests that follow.
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("KEYSTOW_PATH_ONLY");
}

TEST_F(WorkspaceTest, NameTableFactoriesAndTheBackupArea)
{
    make_ws("ws");
    Wsk_workspace w(p("ws").c_str());
    std::unique_ptr<Wsk_md_nametable> table;
    std::unique_ptr<Wsk_md_nt_editlog> log;
    ASSERT_EQ(w.get_md_nametable(table), nullptr);
    ASSERT_EQ(w.get_md_nt_editlog(log), nullptr);
    EXPECT_EQ(std::string(table->path()), p("ws/Keystow_wsdata/nametable"));
    EXPECT_EQ(std::string(log->path()), p("ws/Keystow_wsdata/nametable_editlog"));
    // The table refers to the very workspace object that made it, not to a copy.
    EXPECT_EQ(table->workspace(), &w);

    Wsk_workspace nameless;  // no absolute name: error 2078
    Wsk_errp err = nameless.get_md_nametable(table);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_UNUSABLE_NAME);
    ASSERT_NE(nameless.get_md_nt_editlog(log), nullptr);

    // The area counts as write-locked, so a transaction takes no lock in it.
    mkdirs("ws/Keystow_wsdata/backup/files/Keystow_wsdata");
    Wsk_backuparea area(p("ws/Keystow_wsdata/backup/files").c_str(), &err);
    ASSERT_EQ(err, nullptr);
    EXPECT_TRUE(area.is_writelocked());
    EXPECT_FALSE(w.is_writelocked());
    // The area acts as a workspace rooted at backup/files, so the metadata directory name appears
    // a second time in the path.
    ASSERT_EQ(area.get_md_nametable(table), nullptr);
    EXPECT_EQ(std::string(table->path()), p("ws/Keystow_wsdata/backup/files/Keystow_wsdata/nametable"));
}
