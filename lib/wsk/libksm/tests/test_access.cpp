// Access control: the decision table, netgroups through a stand-in membership source, the
// file format (parsing, rewriting, version conversion), the default file and the checks.
#include <pwd.h>

#include <cstring>
#include <set>

#include "ksm_fixture.h"
#include "libksm_cat.h"
#include "wsk_access.h"

namespace {
// The domain that fake_domain reports and fake_innetgr compares with; a test changes it to alter
// the membership of "hosts".
std::string test_domain;

// Membership without a real netgroup database: "devs" looks only at the user, "hosts" only at the
// host and domain, and other groups have no members.
int fake_innetgr(const char *group, const char *host, const char *user, const char *domain)
{
    static const std::set<std::string> devs = {"user3", "user4"};
    if (!std::strcmp(group, "devs"))
        return user && devs.count(user);
    if (!std::strcmp(group, "hosts"))
        return host && !std::strcmp(host, "thishost") && domain && test_domain == domain;
    return 0;
}
std::string fake_host() { return "thishost"; }
std::string fake_domain() { return test_domain; }

class AccessTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        // Static, so that the table outlives SetUp and is still valid while the test body runs.
        static const Wsk_netgroup_ops ops = {fake_innetgr, fake_host, fake_domain};
        wsk_acl_set_netgroup_ops(&ops);
        // The variable is global, so a value left by an earlier test has to go.
        test_domain.clear();
        root_ = make_ws("ws");
        file_ = md("ws", "access_control");
        struct stat st;
        ::stat(root_.c_str(), &st);
        // The creator is whoever owns the root directory, looked up by uid, not the login name of
        // the user running the test.
        struct passwd *pw = getpwuid(st.st_uid);
        creator_ = pw ? pw->pw_name : "";
    }
    void TearDown() override
    {
        wsk_acl_set_netgroup_ops(nullptr);
        KsmTest::TearDown();
    }
    int granted(const char *op, const char *user)
    {
        Wsk_workspace w(root_.c_str());
        // Starts outside 0 and 1, so an answer that was not written shows up as a mismatch.
        int g = -1;
        Wsk_errp e = w.access_granted(op, user, &g);
        EXPECT_EQ(text_of(e), "") << op << " " << user;
        return g;
    }
    std::string root_, file_, creator_;
};
}

// One row: the file's content, the question asked of it and the expected answer, 1 for granted and
// 0 for refused.
struct AccessCase {
    const char *file;  // null: no file
    const char *op;
    const char *user;  // "CREATOR": the owner of the root
    int granted;
    const char *domain = "";
};

TEST_F(AccessTest, DecisionTable)
{
    // The first matching name decides: "-user3:@devs" refuses user3 and grants user4, while
    // "@devs:-user3" grants user3 through the group. A lone "-" matches nobody but does not end
    // the list, so "-:user1" still grants user1. An operation missing from the file falls back to
    // its default: workspace-delete is then for the creator only, ferryin-from for everyone. With
    // no file, or one of comments only, everyone is granted.
    const AccessCase cases[] = {
        {nullptr, "ferryin-to", "anyone", 1},
        {nullptr, "workspace-delete", "anyone", 1},
        {"VERSION 2\n# only comments\n\n   \n", "workspace-move", "anyone", 1},
        {"VERSION 2\nferryin-to\n", "ferryin-to", "anyone", 1},
        {"VERSION 2\nferryin-to\n", "workspace-delete", "anyone", 0},
        {"VERSION 2\nferryin-to\n", "workspace-delete", "CREATOR", 1},
        {"VERSION 2\nferryin-to\n", "workspace-reparent", "anyone", 0},
        {"VERSION 2\nferryin-to\n", "ferryin-from", "anyone", 1},
        {"VERSION 2\nferryin-to\n", "workspace-reparent-to", "anyone", 1},
        {"VERSION 2\nundo -\n", "undo", "anyone", 0},
        {"VERSION 2\nundo -\n", "undo", "CREATOR", 0},
        {"VERSION 2\nundo user1:user2\n", "undo", "user1", 1},
        {"VERSION 2\nundo user1:user2\n", "undo", "user2", 1},
        {"VERSION 2\nundo user1:user2\n", "undo", "user3", 0},
        {"VERSION 2\nundo  user1,, user2 \t:user5\n", "undo", "user5", 1},
        {"VERSION 2\nundo user1\\\n:user6\n", "undo", "user6", 1},
        {"VERSION 2\nundo -user3:@devs\n", "undo", "user3", 0},
        {"VERSION 2\nundo -user3:@devs\n", "undo", "user4", 1},
        {"VERSION 2\nundo -user3:@devs\n", "undo", "user5", 0},
        {"VERSION 2\nundo @devs:-user3\n", "undo", "user3", 1},
        {"VERSION 2\nundo user1:-user1\n", "undo", "user1", 1},
        {"VERSION 2\nundo -user1:user1\n", "undo", "user1", 0},
        {"VERSION 2\nundo -:user1\n", "undo", "user1", 1},
        {"VERSION 2\nundo -:user1\n", "undo", "user2", 0},
        {"VERSION 2\nundo -@devs:user4:user5\n", "undo", "user4", 0},
        {"VERSION 2\nundo -@devs:user4:user5\n", "undo", "user5", 1},
        {"VERSION 2\nundo @hosts\n", "undo", "anyone", 1, "dom"},
        {"VERSION 2\nundo @hosts\n", "undo", "anyone", 0, ""},
        {"VERSION 2\nundo @nosuch\n", "undo", "anyone", 0, "dom"},
        {"VERSION 2\nundo user1 # comment user2\n", "undo", "user2", 0},
        {"VERSION 2\ncustom-op nobody\nundo\n", "custom-op", "anyone", 0},
        {"VERSION 1\nundo user1\n", "undo", "user1", 1},
    };
    // The old file is removed first, so that a row with a null file really runs without one.
    for (const auto &c : cases) {
        ::unlink(file_.c_str());
        if (c.file)
            write_file(file_, c.file);
        test_domain = c.domain;
        // strcmp gives 0 only for the placeholder, which is then replaced by the name of the
        // root's owner.
        std::string user = std::strcmp(c.user, "CREATOR") ? c.user : creator_;
        EXPECT_EQ(granted(c.op, user.c_str()), c.granted) << (c.file ? c.file : "(no file)") << c.op << " " << user;
    }

    // An operation with neither an entry nor a built-in default.
    write_file(file_, "VERSION 2\nundo\n");
    Wsk_workspace w(root_.c_str());
    // The -1 must turn into 0 below: a failed look-up also leaves a refusal behind, for callers
    // that look only at the answer.
    int g = -1;
    Wsk_errp e = w.access_granted("bogus", "user1", &g);
    EXPECT_EQ(code_of(e), 2034);
    EXPECT_EQ(text_of(e), "Internal error: access control operation \"bogus\" does not have a built-in default");
    EXPECT_EQ(g, 0);

    // A plain directory accepted with the warning grants everything.
    mkdirs("plain");
    Wsk_workspace plain(p("plain").c_str());
    // Accepting the directory prints a warning, captured here to keep it out of the test's output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(text_of(plain.not_real_warning()), "");
    testing::internal::GetCapturedStdout();
    // The same unknown operation that gave error 2034 in a real workspace is granted here without
    // an error.
    EXPECT_EQ(text_of(plain.access_granted("bogus", "user1", &g)), "");
    EXPECT_EQ(g, 1);

    // Errors of reading pass through.
    write_file(file_, "VERSION 3\n");
    // The object w was made while the file still said version 2, so this error shows that the file
    // is read again at each check.
    EXPECT_EQ(code_of(w.access_granted("undo", "user1", &g)), 2046);
}

TEST_F(AccessTest, VersionOneFileBecomesVersionTwo)
{
    // Mode 0640 differs from the 0644 that write_file gives by default, so the check below proves
    // that the conversion keeps the mode.
    write_file(file_, "VERSION 1\n# c\nundo user1\n", 0640);
    Wsk_workspace w(root_.c_str());
    Wsk_list_ptr<Wsk_accesslist> list;
    EXPECT_EQ(text_of(w.get_accesslist(list)), "");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1);
    // Merely reading the list has rewritten the file; only the version digit differs.
    EXPECT_EQ(read_file(file_), "VERSION 2\n# c\nundo user1\n");
    EXPECT_EQ(mode_of(file_), 0640);

    // Padding keeps a longer version line's length.
    write_file(file_, "VERSION 1  \nundo\n");
    EXPECT_EQ(text_of(w.get_accesslist(list)), "");
    EXPECT_EQ(read_file(file_), "VERSION 2  \nundo\n");

    // Other old versions are not known.
    write_file(file_, "VERSION 0\nundo\n");
    Wsk_errp e = w.get_accesslist(list);
    EXPECT_EQ(code_of(e), 2047);
    // The list still held the entries of the previous call, so null shows that a failed read
    // empties it.
    EXPECT_EQ(list, nullptr);
}

// Reads a file with irregular separators and comments, writes the entries back and compares the
// bytes.
TEST_F(AccessTest, RewriteKeepsComments)
{
    write_file(file_,
               "VERSION 2\n# about undo\n\nundo a,b  c # trailing\n# for move\nworkspace-move\nlong-operation-name-of-26 x\n"
               "# after the last entry\n");
    Wsk_workspace w(root_.c_str());
    Wsk_list_ptr<Wsk_accesslist> list;
    ASSERT_EQ(text_of(w.get_accesslist(list)), "");
    ASSERT_EQ(list->count(), 3);
    std::unique_ptr<Wsk_md_access> md;
    ASSERT_EQ(text_of(w.get_md_access(md)), "");
    EXPECT_EQ(text_of(md->put_contents(list.get())), "");
    // The trailing comment moves to a line above its entry, and "a,b  c" is joined with colons.
    // The comment after the last entry belongs to no entry, so it is not written back.
    EXPECT_EQ(read_file(file_), "VERSION 2\n# about undo\n\n# trailing\nundo\t\t\ta:b:c\n# for move\n"
                                "workspace-move\t\t\nlong-operation-name-of-26 x\n");
    // No temporary file may be left beside the access file after the rewrite.
    EXPECT_FALSE(exists(file_ + ".tmp"));

    // Read back, the same entries.
    Wsk_list_ptr<Wsk_accesslist> again;
    ASSERT_EQ(text_of(w.get_accesslist(again)), "");
    // A result of 1 means that the lists are equal.
    EXPECT_EQ(list->compare(again.get()), 1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(w.print_accesslist()), "");
    // Names are padded to 26 columns and followed by three blanks: "undo" gets 22 of padding,
    // "workspace-move" 12 and the 25-character name 1.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "undo   " + std::string(22, ' ') + "a:b:c\n"
                                                      "workspace-move   " + std::string(12, ' ') + "\n"
                                                      "long-operation-name-of-26   " + std::string(1, ' ') + "x\n");
    // This directory was never made, so there is no access file to print.
    Wsk_workspace none(p("none").c_str());
    Wsk_errp e = none.print_accesslist();
    EXPECT_EQ(code_of(e), 2035);
    EXPECT_EQ(text_of(e), "Access control file does not exist");
}

// Checks the layout of single entries without reading or writing a file.
TEST_F(AccessTest, EntryFormat)
{
    Wsk_md_access md(nullptr, p("ws/Keystow_wsdata").c_str());
    Wsk_strlist vals;
    vals.add_copy("u1");
    vals.add_copy("@g");
    // Values start at column 24: a name of up to 7 characters gets three tabs, 8 to 15 two, 16 to
    // 23 one. The 23- and 24-character names stand on either side of the limit; from 24 on, a
    // single space separates name and values.
    struct Case {
        const char *op;
        bool values;
        const char *text;
    } cases[] = {
        {"ferryin-to", true, "ferryin-to\t\tu1:@g\n"},
        {"undo", false, "undo\t\t\t\n"},
        {"workspace-reparent-to", true, "workspace-reparent-to\tu1:@g\n"},
        {"exactly-twenty-three-ch", true, "exactly-twenty-three-ch\tu1:@g\n"},
        {"exactly-twenty-four-char", true, "exactly-twenty-four-char u1:@g\n"},
    };
    for (const auto &c : cases) {
        // The value list is a local object shared by several entries, so an entry must not free
        // it.
        Wsk_access a(nullptr, c.op, c.values ? &vals : nullptr);
        EXPECT_EQ(md.format_entry(&a), c.text) << c.op;
        EXPECT_EQ(md.format_comment(&a), "") << c.op;
    }
    Wsk_strlist blank_cmts;
    blank_cmts.add_copy("");
    blank_cmts.add_copy("");
    Wsk_access a(&blank_cmts, "undo", nullptr);
    EXPECT_EQ(md.format_comment(&a), "");
    vals.clear();
    blank_cmts.clear();
}

// Checks the generated file byte for byte, then that reading it and writing it back changes
// nothing.
TEST_F(AccessTest, DefaultFile)
{
    Wsk_workspace w(root_.c_str());
    std::unique_ptr<Wsk_md_access> md;
    ASSERT_EQ(text_of(w.get_md_access(md)), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(md->create_default_file()), "");
    // The owner has a name here, so no warning is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string c = creator_;
    // Four operations are limited to the creator: ferryin-to and the delete, move and reparent of
    // the workspace. The other five have no names after them and are open to everyone.
    std::string expected = std::string("VERSION 2\n") + libksm_text(KSM_ACCESS_FILE_HEADER) +
                           libksm_text(KSM_ACCESS_FILE_OPERATIONS) + "ferryin-from\t\t\nferryin-to\t\t" + c +
                           "\nferryout-from\t\t\nferryout-to\t\t\n"
                           "undo\t\t\t\nworkspace-delete\t" +
                           c + "\nworkspace-move\t\t" + c + "\nworkspace-reparent\t" + c +
                           "\nworkspace-reparent-to\t\n";
    EXPECT_EQ(read_file(file_), expected);
    // The expected text was built from the same messages as the file, so the wording is also
    // checked against literals. rfind from position 0 tests only the start of the file.
    EXPECT_EQ(read_file(file_).rfind("VERSION 2\n#\n# A workspace's access control file.\n# The format is:\n", 0), 0u);
    EXPECT_NE(read_file(file_).find("th workspace reparent\n#\t\t\t\tcommand\n#\n\nferryin-from"), std::string::npos);
    // The fixture's process mask is 0, so this is the very mode the library asked for.
    EXPECT_EQ(mode_of(file_), 0644);

    // Read back: the header comments belong to the first entry and are written back above it.
    Wsk_list_ptr<Wsk_accesslist> list;
    ASSERT_EQ(text_of(w.get_accesslist(list)), "");
    // One entry for each of the nine operations; the header comments do not count.
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(text_of(md->put_contents(list.get())), "");
    EXPECT_EQ(read_file(file_), expected);
    // The creator's name in the file lets that user delete, while the entry without names admits
    // anyone.
    EXPECT_EQ(granted("workspace-delete", c.c_str()), 1);
    EXPECT_EQ(granted("workspace-delete", "someone-else"), 0);
    EXPECT_EQ(granted("ferryin-from", "someone-else"), 1);
}

TEST_F(AccessTest, DefaultFileForAnUnknownOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to give the root directory to a uid without a name";
    // The test relies on uid 54321 having no entry in the user database.
    ASSERT_EQ(chown(root_.c_str(), 54321, 54321), 0);
    Wsk_workspace w(root_.c_str());
    std::unique_ptr<Wsk_md_access> md;
    ASSERT_EQ(text_of(w.get_md_access(md)), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(md->create_default_file()), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown owner of the workspace directory;\n           default access control values have been set "
              "to '-'  (Warning 2065)\n");
    std::string text = read_file(file_);
    // "-" stands where the creator's name would be, while operations open to everyone stay open.
    EXPECT_NE(text.find("\nferryin-to\t\t-\nferryout-from\t\t\n"), std::string::npos);
    EXPECT_NE(text.find("\nworkspace-reparent\t-\nworkspace-reparent-to\t\n"), std::string::npos);
    // With "-" as the only name, nobody matches, so the operation is closed to all.
    EXPECT_EQ(granted("ferryin-to", "anyone"), 0);

    // The warning is given once per file made.
    ::unlink(file_.c_str());
    chown(root_.c_str(), 0, 0);
    // A new workspace object, made after the root was given back to uid 0; md now comes from it,
    // and the second file is made without a warning.
    Wsk_workspace w2(root_.c_str());
    ASSERT_EQ(text_of(w2.get_md_access(md)), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(md->create_default_file()), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Runs the checks for the current user, and compares both the refusal as an error and its form as
// a printed warning.
TEST_F(AccessTest, Checks)
{
    char login[WSK_PATH_MAX];
    ASSERT_EQ(text_of(wsk_get_user(login, nullptr)), "");
    Wsk_workspace w(root_.c_str());
    // The entry for ferryin-to names someone else, so the current user is refused although that
    // user made the root: an entry replaces the creator default. The ferryout-to operation has no
    // entry and is open by default.
    write_file(file_, std::string("VERSION 2\nferryin-to somebody-else\nundo ") + login + "\n");
    EXPECT_EQ(text_of(wsk_check_access("undo", &w)), "");
    EXPECT_EQ(text_of(wsk_check_access("ferryout-to", &w)), "");
    Wsk_errp e = wsk_check_access("ferryin-to", &w);
    EXPECT_EQ(code_of(e), 2065);
    EXPECT_EQ(text_of(e), std::string("User ") + login + " does not have access to ferryin to workspace \"" + root_ + "\"");

    testing::internal::CaptureStdout();
    // The warning form prints the refusal on standard output and returns success, so the command
    // can go on; for undo, which is granted, it prints nothing.
    EXPECT_EQ(text_of(wsk_check_access_warning("ferryin-to", &w)), "");
    EXPECT_EQ(text_of(wsk_check_access_warning("undo", &w)), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("User ") + login +
                                                          " does not have access to ferryin to workspace \"" + root_ +
                                                          "\"  (Warning 2065)\n");

    // How each operation is worded in the refusal; ferryin-to is missing because it was checked
    // above.
    struct Case {
        const char *op, *text;
    } refusals[] = {
        {"ferryin-from", "ferryin from workspace"},
        {"ferryout-from", "ferryout from workspace"},
        {"ferryout-to", "ferryout to workspace"},
        {"undo", "undo workspace"},
        {"workspace-delete", "delete workspace"},
        {"workspace-move", "move workspace"},
        {"workspace-reparent", "change the parent of workspace"},
        {"workspace-reparent-to", "change the parent to workspace"},
    };
    // "-" shuts out everyone, the creator included, so each check below must fail whoever runs the
    // test.
    write_file(file_, "VERSION 2\nferryin-from -\nferryout-from -\nferryout-to -\nundo -\nworkspace-delete -\n"
                      "workspace-move -\nworkspace-reparent -\nworkspace-reparent-to -\n");
    for (const auto &c : refusals) {
        Wsk_errp err = wsk_check_access(c.op, &w);
        EXPECT_EQ(code_of(err), 2065) << c.op;
        EXPECT_EQ(text_of(err), std::string("User ") + login + " does not have access to " + c.text + " \"" + root_ + "\"")
            << c.op;
    }
    // An unknown operation gives its own error, not the refusal 2065.
    EXPECT_EQ(code_of(wsk_check_access("bogus", &w)), 2034);
}
