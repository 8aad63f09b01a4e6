// The build GUI's file chooser on an X server of the test's own: OK with one or more items,
// directories with and without search permission, the directory chooser, the path checks,
// the error that hides the chooser, and repeated shows.
#include "window_fixture.h"

#include <Xm/TextF.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorDialog.h"
#include "File.h"
#include "FileChooserWindow.h"
#include "ShellUtil.h"

namespace fs = std::filesystem;

namespace {
class FileChooser : public WindowTest {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/fcw.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // mkdtemp creates the directory with mode 0700. Opening it lets the tests that act as
        // another user still pass through it to "locked".
        fs::permissions(dir_, fs::perms(0755));
        fs::create_directories(dir_ + "/sub");
        fs::create_directories(dir_ + "/locked");
        for (const char *name : {"a.c", "b.h", "tool"})
            std::ofstream(dir_ + "/" + name) << "x\n";
        // The one file with execute permission; the executable chooser and validateExecutable tell
        // it from a.c and b.h by that.
        fs::permissions(dir_ + "/tool", fs::perms(0755));
        chooser_ = std::make_unique<FileChooserWindow>(top_);
        chooser_->setCurrentDirectory(dir_.c_str());
        // A null path is stored as "(none)", so an empty opened_ means that the callback did not
        // run at all, which several tests check.
        chooser_->setOpenCallback(
            [](FileChooserWindow *, void *data, char *path) {
                *static_cast<std::optional<std::string> *>(data) = path ? path : "(none)";
                // The callback owns the path; the string above has already copied it.
                std::free(path);
            },
            &opened_);
    }
    void TearDown() override
    {
        // The chooser goes before its directory and while its parent shell still exists; the short
        // run of the event loop then handles what its destruction left behind.
        chooser_.reset();
        run_until([] { return false; }, 50);
        fs::remove_all(dir_);
    }
    void type_and_ok(const char *text)
    {
        XmTextFieldSetString(DwFileGetChild(chooser_->dialog, DW_FILE_TEXT), const_cast<char *>(text));
        press(DwFileGetChild(chooser_->dialog, DW_FILE_OK_BUTTON));
    }
    std::string footer() { return text_of(DwFileGetChild(chooser_->dialog, DW_FILE_MESSAGE)); }
    std::string directory_line() { return text_of(DwFileGetChild(chooser_->dialog, DW_FILE_DIRECTORY_LINE)); }
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        DwFileEntry *entries = DwFileGetFiles(chooser_->dialog);
        const int n = DwFileGetNumFiles(chooser_->dialog);
        for (int i = 0; i < n; ++i)
            names.push_back(entries[i].name);
        // Releases the names along with the array, so they are copied into strings first.
        DwFileFreeEntries(entries, n);
        return names;
    }
    bool showing() { return isMapped(chooser_->shell); }

    std::string dir_;
    std::unique_ptr<FileChooserWindow> chooser_;
    std::optional<std::string> opened_;
};

TEST_F(FileChooser, OkTakesOneItemAndChangesIntoDirectories)
{
    chooser_->show();
    ASSERT_TRUE(run_until([&] { return showing(); }));
    // The blank separates two items; both exist, yet the entry is refused with a footer message
    // and the callback does not run.
    type_and_ok("a.c b.h");
    EXPECT_EQ(footer(), "Please enter one item at a time");
    EXPECT_FALSE(opened_);
    // A directory name is resolved against the current directory and entered instead of being
    // handed to the callback.
    type_and_ok("sub");
    EXPECT_EQ(directory_line(), dir_ + "/sub");
    EXPECT_FALSE(opened_);
    type_and_ok("");
    EXPECT_EQ(opened_, "(none)");
    // The file does not exist: OK passes on a new name, completed with the directory entered
    // above.
    type_and_ok("new.c");
    EXPECT_EQ(opened_, dir_ + "/sub/new.c");
}

TEST_F(FileChooser, ADirectoryWithoutSearchPermissionHidesTheChooserBehindAnError)
{
    chooser_->show();
    ASSERT_TRUE(run_until([&] { return showing(); }));
    // access() asks about the real user: as root, nobody for the press (the directory is
    // its owner's alone); else the owner may not search it either.
    const bool root = ::geteuid() == 0;
    // Root owns the directory when it made it, so 0700 shuts out the other user. For a normal user
    // 0600 takes away the owner's own search permission.
    fs::permissions(dir_ + "/locked", fs::perms(root ? 0700 : 0600));
    if (root) {
        // Only the real user changes, and -1 leaves the effective and saved ones alone. The
        // effective user stays root, which is what allows the way back below.
        ASSERT_EQ(::setresuid(65534, static_cast<uid_t>(-1), static_cast<uid_t>(-1)), 0);
    }
    type_and_ok("locked");
    if (root) {
        ASSERT_EQ(::setresuid(0, static_cast<uid_t>(-1), static_cast<uid_t>(-1)), 0);
    }
    EXPECT_FALSE(opened_);
    ASSERT_TRUE(run_until([&] { return !showing(); }));
    // The error is a popup child of the chooser's own shell, so it is looked up there by the name
    // that showError gives its shell.
    Widget error = XtNameToWidget(chooser_->shell, "shell");
    ASSERT_NE(error, nullptr);
    Widget box = XtNameToWidget(error, "showError");
    EXPECT_EQ(text_of(box, XmNmessageString), "Cannot change directory, permission denied");
    press(XtNameToWidget(box, "OK"));
    // Dismissing the error brings the chooser back, still on the directory it had before the
    // refused change.
    EXPECT_TRUE(run_until([&] { return showing(); }));
    EXPECT_EQ(directory_line(), dir_);
    fs::permissions(dir_ + "/locked", fs::perms(0755));
}

TEST_F(FileChooser, DirectoryChooser)
{
    chooser_->setChangeDirCallback(FCWDirectoryChooserChangeDir, nullptr);
    chooser_->show();
    ASSERT_TRUE(run_until([&] { return showing(); }));
    EXPECT_FALSE(XtIsManaged(DwFileGetChild(chooser_->dialog, DW_FILE_FILTER_LABEL)));
    EXPECT_FALSE(XtIsManaged(DwFileGetChild(chooser_->dialog, DW_FILE_FILTER_LINE)));
    // The files a.c, b.h and tool are left out; only directories and the parent entry remain.
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "locked", "sub"}));
    type_and_ok("sub");
    EXPECT_EQ(opened_, dir_ + "/sub");  // handed over, not entered
    // The callback is called directly with a heap copy of the path, which the test does not free
    // again.
    FCWDirectoryChooserChangeDir(chooser_.get(), nullptr, ::strdup((dir_ + "/missing").c_str()));
    EXPECT_EQ(footer(), "Directory does not exist.");
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "locked", "sub"}));
    // An unreadable directory (as root: for nobody, while the call runs) keeps the listing.
    const bool root = ::geteuid() == 0;
    fs::permissions(dir_ + "/locked", fs::perms(root ? 0700 : 0));
    if (root) {
        // Here the effective user is switched, since opening a directory checks that one while
        // access() checks the real one. The real user stays root, so seteuid(0) can undo it.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    FCWDirectoryChooserChangeDir(chooser_.get(), nullptr, ::strdup((dir_ + "/locked").c_str()));
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    // With mode 0 a normal user could not open the directory, and removing the tree in TearDown
    // would fail.
    fs::permissions(dir_ + "/locked", fs::perms(0755));
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "locked", "sub"}));
}

TEST_F(FileChooser, ExecutableChooserListsDirectoriesAndExecutables)
{
    chooser_->setChangeDirCallback(FCWExecutableChooserChangeDir, nullptr);
    chooser_->show();
    ASSERT_TRUE(run_until([&] { return showing(); }));
    // "tool" joins the directories, while a.c and b.h stay out for lack of execute permission.
    EXPECT_EQ(listed(), (std::vector<std::string>{"..", "locked", "sub", "tool"}));
}

TEST_F(FileChooser, PathChecks)
{
    const std::string file = dir_ + "/a.c", tool = dir_ + "/tool", sub = dir_ + "/sub";
    // Each row is one check, its path, the verdict and the footer it must leave. A directory given
    // as an executable is reported as "No such file or directory" although it exists.
    struct Case {
        bool (FileChooserWindow::*check)(const char *);
        const char *path;
        bool accepted;
        std::string footer;
    } cases[] = {{&FileChooserWindow::validateFile, nullptr, false, "Please enter a file"},
                 {&FileChooserWindow::validateFile, sub.c_str(), false, "Entry is not a file"},
                 {&FileChooserWindow::validateFile, file.c_str(), true, ""},
                 {&FileChooserWindow::validateDirectory, file.c_str(), false, "Entry is not a directory"},
                 {&FileChooserWindow::validateDirectory, sub.c_str(), true, ""},
                 {&FileChooserWindow::validateExecutable, nullptr, false, "Please enter an executable"},
                 {&FileChooserWindow::validateExecutable, sub.c_str(), false, "No such file or directory"},
                 {&FileChooserWindow::validateExecutable, file.c_str(), false, "Entry is not an executable"},
                 {&FileChooserWindow::validateExecutable, tool.c_str(), true, ""}};
    for (const Case &c : cases) {
        // An accepted path must leave the footer empty, so the message of the row before has to be
        // cleared first.
        chooser_->setFooter("");
        EXPECT_EQ((chooser_.get()->*c.check)(c.path), c.accepted) << (c.path ? c.path : "null");
        EXPECT_EQ(footer(), c.footer) << (c.path ? c.path : "null");
    }
}

TEST_F(FileChooser, CurrentDirectoryAndRepeatedShows)
{
    // Turns the heap string into a std::string and frees it, with "(null)" standing for a null
    // result.
    auto current = [&] {
        char *d = chooser_->getCurrentDirectory();
        std::string r = d ? d : "(null)";
        std::free(d);
        return r;
    };
    chooser_->setCurrentDirectory("/");
    EXPECT_EQ(current(), "/");
    // A slash at the end is dropped, but the root directory above keeps its only one.
    chooser_->setCurrentDirectory((dir_ + "/").c_str());
    EXPECT_EQ(current(), dir_);
    chooser_->setTitle("Pick");
    chooser_->show();
    ASSERT_TRUE(run_until([&] { return showing(); }));
    char *title = nullptr;
    XtVaGetValues(chooser_->shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Pick");
    // A marker for the second show: had that call set the chooser up again, the typed text could
    // have been lost.
    chooser_->setFileFieldText("kept", true);
    chooser_->show();  // already up: nothing happens
    char *text = DwFileGetString(chooser_->dialog);
    EXPECT_STREQ(text, "kept");
    XtFree(text);
    chooser_->hide();
    EXPECT_TRUE(run_until([&] { return !showing(); }));
}
}
