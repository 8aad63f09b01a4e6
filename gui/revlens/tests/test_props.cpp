// The properties file: reading its keys, the editor fallbacks and storing.
#include <gtest/gtest.h>

#include <X11/Xresource.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "props.h"
#include "wsk_test_dir.h"

namespace {
class PropsTest : public ::testing::Test {
protected:
    Wsk_test_dir home{"revlens_props"};
    // HOME has to point to the fresh directory before a RevlensProps is made, as the path of the
    // properties file comes from it. The editor variables are cleared because values from the
    // caller's environment would change which editor is chosen.
    void SetUp() override
    {
        setenv("HOME", home.c_str(), 1);
        unsetenv("REVLENS_EDITOR_CMD");
        unsetenv("EDITOR");
    }
    void rc(const std::string &text) { std::ofstream(home.path(".revlensrc")) << text; }
    std::string stored(const char *name)
    {
        XrmDatabase db = XrmGetFileDatabase(home.path(".revlensrc").c_str());
        char *type = nullptr;
        XrmValue v{};
        std::string out = db && XrmGetResource(db, name, name, &type, &v) ? std::string(v.addr) : "<none>";
        if (db)
            XrmDestroyDatabase(db);
        return out;
    }
};
}  // namespace

TEST_F(PropsTest, Defaults)
{
    RevlensProps p;
    // No properties file exists at this point, so these are the built-in values.
    EXPECT_EQ(p.path(), home.path(".revlensrc"));
    EXPECT_EQ(p.list_method, List_method::all);
    EXPECT_EQ(p.dbl_click, Dbl_click::history);
    EXPECT_EQ(p.confirm_co, 1);
    EXPECT_EQ(p.history_per_sid_info, 1);
    EXPECT_EQ(p.history_show_rmdel, 0);
    EXPECT_EQ(p.history_show_closure, 1);
    EXPECT_EQ(p.history_command, "sccs prt");
    EXPECT_EQ(p.editor, Editor::padwrite);
    EXPECT_EQ(p.editor_cmd, "padwrite");
}

TEST_F(PropsTest, ReadingTheFile)
{
    // A null editor_env means that EDITOR is unset. The flag cases show that a word the reader
    // does not recognise leaves the default: "true" keeps history_show_rmdel at 0, and "False"
    // with a trailing blank keeps history_show_closure at 1.
    struct Case {
        const char *name, *file, *editor_env;
        int rmdel, closure;
        const char *history, *editor_cmd;
        Editor editor;
    } cases[] = {
        {"flags and words", "revlens.history_show_rmdel: True\nrevlens.history_show_closure: False\n"
                            "revlens.list_method: List only files which are checked in\n",
         nullptr, 1, 0, "sccs prt", "padwrite", Editor::padwrite},
        {"lower case and trailing blank not recognised",
         "revlens.history_show_rmdel: true\nrevlens.history_show_closure: False \n", nullptr, 0, 1, "sccs prt",
         "padwrite", Editor::padwrite},
        {"history command without the per-SID key", "revlens.history_command: prs -a\n", nullptr, 0, 1,
         "sccs prt", "padwrite", Editor::padwrite},
        {"history command with the per-SID key",
         "revlens.history_per_sid_info: False\nrevlens.history_command: prs -a\n", nullptr, 0, 1, "prs -a",
         "padwrite", Editor::padwrite},
        {"other without a command falls to EDITOR vi", "revlens.editor: other\n", "vi", 0, 1, "sccs prt",
         "termpane vi", Editor::vi},
        {"EDITOR must match exactly", "", "/usr/bin/vi", 0, 1, "sccs prt", "padwrite", Editor::padwrite},
        {"other with its command", "revlens.editor: other\nrevlens.editor_cmd: xed -w\n", "vi", 0, 1,
         "sccs prt", "xed -w", Editor::other},
        {"emacs", "revlens.editor: emacs\n", nullptr, 0, 1, "sccs prt", "emacs", Editor::emacs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rc(c.file);
        // Set or cleared for every case, as a value left by the case before would decide the
        // editor of the next.
        if (c.editor_env)
            setenv("EDITOR", c.editor_env, 1);
        else
            unsetenv("EDITOR");
        RevlensProps p;
        EXPECT_EQ(p.history_show_rmdel, c.rmdel);
        EXPECT_EQ(p.history_show_closure, c.closure);
        EXPECT_EQ(p.history_command, c.history);
        EXPECT_EQ(p.editor_cmd, c.editor_cmd);
        EXPECT_EQ(p.editor, c.editor);
    }
    rc("revlens.list_method: List only files which are checked in\n");
    EXPECT_EQ(RevlensProps().list_method, List_method::checked_in);
    // The command variable beats the built-in default when the file names no editor. EDITOR is
    // unset here, because the last case of the table cleared it.
    setenv("REVLENS_EDITOR_CMD", "myed", 1);
    rc("");
    RevlensProps env_editor;
    EXPECT_EQ(env_editor.editor, Editor::other);
    EXPECT_EQ(env_editor.editor_cmd, "myed");
}

TEST_F(PropsTest, Storing)
{
    // Starts with a custom history command in force. Turning the per-SID flag back on makes the
    // store drop that key, so a fresh read returns to the default command.
    rc("revlens.history_per_sid_info: False\nrevlens.history_command: prs -a\n");
    RevlensProps p;
    p.history_per_sid_info = 1;
    p.editor = Editor::other;
    p.editor_cmd = "";
    std::string message;
    ASSERT_TRUE(p.store_defaults(message));
    EXPECT_EQ(message, "Revlens props saved to " + home.path(".revlensrc"));
    EXPECT_EQ(stored("revlens.list_method"), "List All Files Under SCCS Control");
    EXPECT_EQ(stored("revlens.history_per_sid_info"), "True");
    EXPECT_EQ(stored("revlens.history_command"), "<none>");
    EXPECT_EQ(stored("revlens.editor"), "other");
    // The empty command is stored as a key with no text, not left out like history_command.
    EXPECT_EQ(stored("revlens.editor_cmd"), "");
    EXPECT_EQ(RevlensProps().history_command, "sccs prt");

    // A new file under umask 022 is 0644.
    std::remove(home.path(".revlensrc").c_str());
    // The old file was removed because an existing one could keep its mode. A creation mode of
    // 0666 without the bits of 022 gives 0644.
    mode_t old = umask(022);
    ASSERT_TRUE(RevlensProps().store_defaults(message));
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(home.path(".revlensrc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Root writes any file: as root, the store runs in a child switched to nobody.
TEST_F(PropsTest, ReadOnlyFileIsNotWritten)
{
    rc("revlens.confirm_co: False\n");
    // The file refuses writing but stays readable, and the directory is opened to others so that
    // the child can still reach the file after giving up root.
    chmod(home.path(".revlensrc").c_str(), 0444);
    chmod(home.c_str(), 0755);
    const std::string expected =
        "Unable to write into file " + home.path(".revlensrc") + ".\nPlease check permission bits of this file.";
    // Both the failed return and the exact message count, so a refusal for some other reason does
    // not pass.
    auto refused = [&] {
        RevlensProps p;
        std::string message;
        return !p.store_defaults(message) && message == expected;
    };
    if (geteuid() == 0) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The group has to change first, because a process that has given up root may no longer
        // change it. The verdict travels back as the exit status, since a failed expectation in
        // the child would not reach the parent.
        if (pid == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && refused() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        EXPECT_TRUE(refused());
    }
    // The file was written with confirm_co alone, and a store would have added list_method, so its
    // absence shows that nothing was written.
    EXPECT_EQ(stored("revlens.list_method"), "<none>");
}
