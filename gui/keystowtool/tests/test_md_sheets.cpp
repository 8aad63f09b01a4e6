// The Workspace Properties window's sheets without a display: list rows, the entry behind
// each row, freshness of a file as read, and the values the entry dialogs refuse.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ks_md_item.h"
#include "ks_md_sheets.h"
#include "wsk_path.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary root W holding an empty Keystow_wsdata directory, so a metadata
// file exists only if the test writes it. Tests create their sheets from ws_ and change the files
// behind the sheet's back through write().
class Sheets : public testing::Test {
protected:
    void SetUp() override
    {
        tmp_ = std::make_unique<Wsk_test_dir>("ks_sheets", ::testing::TempDir());
        root_ = tmp_->path("W");
        fs::create_directories(root_ + "/Keystow_wsdata");
        Wsk_errp err;
        ws_ = std::make_unique<Wsk_workspace>(root_.c_str(), &err);
        ASSERT_FALSE(err);
    }

    std::string md(const char *name) const { return root_ + "/Keystow_wsdata/" + name; }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next call looks at it. An existing file is truncated and rewritten in place,
    // which keeps its inode.
    void write(const char *name, const std::string &text) const { std::ofstream(md(name)) << text; }
    // A file that cannot be opened reads as an empty string, not as an error.
    std::string read(const char *name) const
    {
        std::ifstream in(md(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, so the workspace object goes before the temporary
    // directory it refers to.
    std::unique_ptr<Wsk_test_dir> tmp_;
    std::string root_;
    std::unique_ptr<Wsk_workspace> ws_;
};

// Pads to the 30-character first column of a row: "undo" gets 26 spaces. The text must not exceed
// 30 characters, because the unsigned subtraction would wrap and the string constructor would
// throw.
std::string padded(const std::string &text) { return text + std::string(30 - text.size(), ' '); }

TEST_F(Sheets, AccessRows)
{
    // At 32 characters this overflows the 30-character column, so its expected row has a single
    // space after the name and cannot be built with padded().
    const std::string long_op(32, 'x');
    // Values may be separated by colons, commas or spaces. The rows show them all the same way,
    // each followed by one space, so a row with values ends in a space and "workspace-move", which
    // has none, ends with its padding.
    write("access_control", "VERSION 2\nundo alice:-@grp,bob\nferryin-to alice - carol\nworkspace-move\n" + long_op +
                                " dave\n");
    Wsk_errp err;
    auto sheet = Wsk_gui_md_access::make(ws_.get(), nullptr, nullptr, &err);
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->get_file());
    const std::vector<std::string> rows = {padded("undo") + "alice -@grp bob ", padded("ferryin-to") + "alice - ",
                                           padded("workspace-move"), long_op + " dave "};
    EXPECT_EQ(sheet->rows(), rows);
    EXPECT_STREQ(sheet->entry_of_row(1)->operation(), "ferryin-to");
    EXPECT_EQ(sheet->entry_of_row(4), nullptr);

    Wsk_strlist values;
    values.add_copy("-daemon");
    // The result is the row of the changed entry, here 2, or -1 when no entry has that operation.
    EXPECT_EQ(sheet->replace_values("workspace-move", &values), 2);
    EXPECT_EQ(sheet->rows()[2], padded("workspace-move") + "-daemon ");
    EXPECT_EQ(sheet->replace_values("undo-not", &values), -1);

    // Rows and entries by operation.
    EXPECT_EQ(sheet->get_op(0), 4);
    // get_op maps a row to its operation number, not to the row itself: row 2 holds
    // workspace-move, which is operation 6.
    EXPECT_EQ(sheet->get_op(2), 6);
    EXPECT_EQ(sheet->get_op(3), Wsk_gui_md_access::no_op);  // not one of the nine
    EXPECT_EQ(sheet->get_op(4), Wsk_gui_md_access::no_op);  // past the end
    EXPECT_EQ(sheet->access_from_op_string("ferryin-to"), sheet->entry_of_row(1));
    // Unlike acl_op_to_op, which ignores case, this lookup fails on a difference in case alone.
    EXPECT_EQ(sheet->access_from_op_string("Ferryin-To"), nullptr);  // exact names only
}

TEST(SheetNames, OperationsAndEvents)
{
    // An op of 9, one past the last valid number 8, marks text that matches nothing. Case is
    // ignored, but a trailing space is not trimmed, and null is accepted as input.
    const struct {
        const char *text;
        int op;
    } cases[] = {{"Undo", 4},           {"undo", 4},  {"FERRYIN-FROM", 0}, {"workspace-reparent-to", 8},
                 {"workspace-reparent", 7}, {"undo ", 9}, {"", 9},             {nullptr, 9}};
    for (const auto &c : cases) {
        EXPECT_EQ(Wsk_gui_md_access::acl_op_to_op(c.text), c.op) << (c.text ? c.text : "(null)");
        // Event slots share the numbering of the operations but report no match as -1, so the
        // table's 9 is translated here.
        EXPECT_EQ(Wsk_gui_md_notify::slot_num_from_events_str(c.text), c.op == 9 ? -1 : c.op);
    }
    for (int op = 0; op < 9; ++op)
        EXPECT_EQ(Wsk_gui_md_access::acl_op_to_op(Wsk_gui_md_access::op_to_acl_op(op)), op);
    EXPECT_STREQ(Wsk_gui_md_access::op_to_acl_op(6), "workspace-move");
    EXPECT_EQ(Wsk_gui_md_access::op_to_acl_op(9), nullptr);
}

TEST(EntryItems, StringListHelpers)
{
    using L = std::vector<std::string>;
    // Inserting before uses index pos and inserting after uses pos + 1, so {"a", "b"} with "after
    // 0" gives a, x, b. An empty list takes the string whatever the position. Otherwise a position
    // that is not an existing element leaves the list alone, even where the computed index would
    // be usable: "before 2" does not append and "after -1" does not prepend.
    const struct {
        L list;
        Gui_scrolling_list_pos where;
        int pos;
        L expected;
    } cases[] = {
        {{}, GUI_BEFORE_SELECTION, 0, {"x"}},          {{}, GUI_AFTER_SELECTION, 5, {"x"}},
        {{"a", "b"}, GUI_BEFORE_SELECTION, 0, {"x", "a", "b"}}, {{"a", "b"}, GUI_AFTER_SELECTION, 1, {"a", "b", "x"}},
        {{"a", "b"}, GUI_AFTER_SELECTION, 0, {"a", "x", "b"}},  {{"a", "b"}, GUI_BEFORE_SELECTION, 2, {"a", "b"}},
        {{"a", "b"}, GUI_AFTER_SELECTION, -1, {"a", "b"}},
    };
    for (const auto &c : cases) {
        L list = c.list;
        Wsk_gui_md_item::string_insert_near_selection(list, "x", c.where, c.pos);
        EXPECT_EQ(list, c.expected) << c.pos;
    }
    L list = {"a", "b", "c"};
    Wsk_gui_md_item::string_delete_selection(list, 1);
    EXPECT_EQ(list, (L{"a", "c"}));
    Wsk_gui_md_item::string_delete_selection(list, 2);  // past the end
    EXPECT_EQ(list, (L{"a", "c"}));
    Wsk_gui_md_item::string_delete_all(list);
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(Wsk_gui_md_ac_item::other_domain("ann@site"));
    EXPECT_FALSE(Wsk_gui_md_ac_item::other_domain("ann"));
}

TEST_F(Sheets, ApplyWritesOnlyWhatWasRead)
{
    write("access_control", "VERSION 2\nundo alice\n");
    Wsk_errp err;
    auto sheet = Wsk_gui_md_access::make(ws_.get(), nullptr, nullptr, &err);
    ASSERT_FALSE(sheet->get_file());
    // Starts as true so that the check below proves set_defaults stores false itself.
    bool changed = true;
    ASSERT_FALSE(sheet->set_defaults(&changed));
    EXPECT_FALSE(changed);

    // Edits that stat tells apart however close in time: the size, the time within the
    // second, the inode with size and times kept.
    struct stat before;
    ASSERT_EQ(stat(md("access_control").c_str(), &before), 0);
    for (const char *edit : {"VERSION 2\nundo alice bob\n", "VERSION 2\nundo carol\n", "inode"}) {
        if (std::string(edit) == "inode") {
            // Reading again makes the file as it now stands the sheet's reference. Without this,
            // the edit of the previous round would still count as a change and this round would
            // prove nothing.
            ASSERT_FALSE(sheet->get_file());
            const std::string text = read("access_control");
            struct stat st;
            ASSERT_EQ(stat(md("access_control").c_str(), &st), 0);
            // Writing under a second name while the first file still exists guarantees a different
            // inode. The times are copied after the write, which would otherwise update them, and
            // the rename then carries inode, size and times over to the real name.
            std::ofstream(md("access_control.new")) << text;
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, md("access_control.new").c_str(), times, 0), 0);
            fs::rename(md("access_control.new"), md("access_control"));
        } else {
            ASSERT_FALSE(sheet->get_file());
            write("access_control", edit);
            // The write has just set the modification time to now, so it is put back to the
            // recorded second, one nanosecond on. Whole seconds alone would then not show the
            // edit. A value of 999999999 goes to 0, since utimensat rejects 1000000000.
            const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec, before.st_mtim.tv_nsec + 1 < 1000000000
                                                                                  ? before.st_mtim.tv_nsec + 1
                                                                                  : 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, md("access_control").c_str(), times, 0), 0);
        }
        const std::string hand = read("access_control");
        ASSERT_FALSE(sheet->set_defaults(&changed));
        EXPECT_TRUE(changed) << edit;
        // On a detected change set_defaults returns no error but leaves the file as edited, so the
        // caller has to look at the flag to learn that nothing was saved.
        EXPECT_EQ(read("access_control"), hand) << edit;
    }
}

TEST_F(Sheets, MissingFileStaysUnchangedUntilItAppears)
{
    Wsk_errp err;
    auto sheet = Wsk_gui_md_access::make(ws_.get(), nullptr, nullptr, &err);
    EXPECT_FALSE(sheet->metadata_is_valid());  // never read
    ASSERT_FALSE(sheet->get_file());
    EXPECT_TRUE(sheet->rows().empty());
    // Absence is recorded as a state of its own: after get_file a missing file counts as current,
    // whereas before it nothing did.
    EXPECT_TRUE(sheet->metadata_is_valid());   // missing then and now
    EXPECT_FALSE(fs::exists(md("access_control")));
    // Asking whether a missing file could be written must not leave one behind, as that would make
    // the sheet stale.
    EXPECT_TRUE(ks_md_writable(md("access_control")));
    EXPECT_FALSE(fs::exists(md("access_control")));
    write("access_control", "VERSION 2\nundo alice\n");
    EXPECT_FALSE(sheet->metadata_is_valid());
}

TEST_F(Sheets, EntryAddedWhileTheFileIsMissingIsKept)
{
    Wsk_errp err;
    auto sheet = Wsk_gui_md_notify::make(ws_.get(), nullptr, nullptr, &err);
    ASSERT_FALSE(sheet->get_file());
    auto entry = std::make_unique<Wsk_notify>();
    entry->set_emailaddr("a@x");
    entry->add_event("undo");
    sheet->create_entry(std::move(entry));
    bool reread = true;
    // The file is still missing, as at the first call, so nothing is read and the entry held only
    // in memory survives.
    ASSERT_FALSE(sheet->get_file(&reread));
    EXPECT_FALSE(reread);
    ASSERT_EQ(sheet->rows().size(), 1u);
    bool changed = true;
    ASSERT_FALSE(sheet->set_defaults(&changed));
    EXPECT_FALSE(changed);
    // Saving creates the file when it was missing both at the read and now.
    EXPECT_NE(read("notification").find("a@x"), std::string::npos);
}

TEST_F(Sheets, FailedReadRecordsNoTime)
{
    // A directory in place of the file cannot be read: every get_file tries again.
    fs::create_directories(md("notification"));
    Wsk_errp err;
    auto sheet = Wsk_gui_md_notify::make(ws_.get(), nullptr, nullptr, &err);
    // Opening a directory as a file's contents fails even for root, which removing permission bits
    // would not ensure.
    EXPECT_TRUE(sheet->get_file());
    EXPECT_FALSE(sheet->metadata_is_valid());
    bool reread = false;
    EXPECT_TRUE(sheet->get_file(&reread));
    // The failed attempt left nothing to compare with, so the second call reads again and says so,
    // although the directory itself has not changed.
    EXPECT_TRUE(reread);
}

TEST_F(Sheets, NotifyRowsFollowTheEntries)
{
    write("notification", "VERSION 1\na@x ferryin-to\nb@x undo ferryin-to\nc@x undo\n");
    Wsk_errp err;
    auto sheet = Wsk_gui_md_notify::make(ws_.get(), nullptr, nullptr, &err);
    bool reread = true;
    ASSERT_FALSE(sheet->get_file(&reread));
    // The first successful read is not reported as a re-read.
    EXPECT_FALSE(reread);
    ASSERT_EQ(sheet->rows().size(), 3u);
    EXPECT_EQ(sheet->rows()[1], padded("b@x") + "undo ferryin-to ");
    Wsk_notify long_address, no_address;
    // 26 letters plus "@x.y" make exactly 30 characters, so the column has no room for padding and
    // the row must still put one space before the events.
    const std::string address = std::string(26, 'l') + "@x.y";
    long_address.set_emailaddr(address.c_str());
    long_address.add_event("undo");
    EXPECT_EQ(Wsk_gui_md_notify::build_line(long_address), address + " undo ");
    no_address.add_event("undo");
    // Without an address the whole line is empty, even though the entry has an event.
    EXPECT_EQ(Wsk_gui_md_notify::build_line(no_address), "");

    // Prepended from outside: a re-read, and the rows follow.
    write("notification", "VERSION 1\nz@x undo\na@x ferryin-to\nb@x undo ferryin-to\nc@x undo\n");
    ASSERT_FALSE(sheet->get_file(&reread));
    EXPECT_TRUE(reread);
    // The new first line shifts the others down by one, so b@x moves from row 1 to row 2 and
    // entry_of_row has to follow.
    EXPECT_STREQ(sheet->entry_of_row(2)->address(), "b@x");
    sheet->delete_notify(2);
    ASSERT_EQ(sheet->rows().size(), 3u);
    for (int row = 0; row < 3; ++row)
        EXPECT_STRNE(sheet->entry_of_row(row)->address(), "b@x");

    // A replaced entry keeps its row; a created one is appended without comments and becomes
    // the current entry.
    auto same = std::make_unique<Wsk_notify>();
    same->set_emailaddr("a@x");
    same->add_event("undo");
    sheet->replace_entry(1, std::move(same));
    ASSERT_EQ(sheet->rows().size(), 3u);
    EXPECT_EQ(sheet->rows()[1], padded("a@x") + "undo ");
    auto other = std::make_unique<Wsk_notify>();
    Wsk_strlist comments;
    comments.add_copy("# old");
    other->set_cmtlist(&comments);
    other->set_emailaddr("d@x");
    other->add_event("undo");
    sheet->create_entry(std::move(other));
    ASSERT_EQ(sheet->rows().size(), 4u);
    EXPECT_EQ(sheet->rows()[3], padded("d@x") + "undo ");
    // The "# old" comment set on the entry above is dropped by create_entry.
    EXPECT_EQ(sheet->entry_of_row(3)->comments(), nullptr);
    ASSERT_TRUE(sheet->current_entry);
    EXPECT_STREQ(sheet->current_entry->address(), "d@x");
}

TEST(SheetValues, RefusedNamesAndAddresses)
{
    // Commas and colons separate values in an access line, so a name may not contain them while an
    // address may. Blanks, tabs and empty text are refused for both. A leading "#" or "-" is
    // refused only in an address; as a name "-oQ/tmp" passes.
    const struct {
        const char *text;
        bool name_ok, address_ok;
    } cases[] = {
        {"alice", true, true},   {"", false, false},         {"a,b", false, true},      {"a:b", false, true},
        {"a b", false, false},   {"a\tb", false, false},     {"-@grp,alice", false, false},
        {"#x", true, false},     {"-oQ/tmp", true, false},   {"ann@site", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ks_access_name_ok(c.text), c.name_ok) << c.text;
        EXPECT_EQ(ks_mail_address_ok(c.text), c.address_ok) << c.text;
    }
}

TEST(SheetLocks, RowsAndRunningCommands)
{
    Wsk_cmdlock lock("write mystery 4242 otherhost alice 1000", nullptr);
    // A command name that is not recognised is shown as "unknown", while the other fields appear
    // as given. The first column is 7 wide: "write" gets two spaces and "read" three.
    EXPECT_EQ(Wsk_gui_md_locks::build_line(lock),
              "write  unknown                 4242   otherhost       alice                   1000");
    Wsk_cmdlock read_lock("read ws_rewind 7 h u 5", nullptr);
    EXPECT_EQ(Wsk_gui_md_locks::build_line(read_lock).substr(0, 20), "read   ws_rewind    ");

    // A lock from another host is reported as not running, since a process number means something
    // only on its own machine.
    EXPECT_FALSE(ks_lock_command_running(lock));  // another host
    Wsk_cmdlock mine(("read ferryin " + std::to_string(getpid()) + " " + wsk_hostname() + " u 5").c_str(), nullptr);
    EXPECT_TRUE(ks_lock_command_running(mine));
    // The child leaves through _exit so that it runs none of the test program's exit handlers and
    // does not flush its copied output buffers.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    // Reaping the child frees its process number. Until then it would remain as a zombie, which
    // still counts as an existing process to a signal probe.
    waitpid(gone, nullptr, 0);
    Wsk_cmdlock dead(("read ferryin " + std::to_string(gone) + " " + wsk_hostname() + " u 5").c_str(), nullptr);
    EXPECT_FALSE(ks_lock_command_running(dead));
}

}  // namespace
