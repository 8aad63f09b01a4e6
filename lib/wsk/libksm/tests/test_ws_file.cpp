// File views: derived names, what lies on disk, checked-out states, root SmIDs; the
// transaction's file of two views.
#include <sys/stat.h>

#include "../../libsccs/tests/sccs_fixture.h"
#include "ksm_fixture.h"
#include "wsk_sfile.h"
#include "wsk_sdata.h"
#include "wsk_trans_file.h"
#include "wsk_ws_file.h"

namespace {

// Gives each test a workspace "w" without any s-files, and an open handle from which the file
// views are made.
class WsFileTest : public KsmTest {
protected:
    // Runs once before the first test of the suite, in time for the first lookup.
    static void SetUpTestSuite()
    {
        // The SCCS get program is looked up once per process, along PATH.
        std::string path = fx::sccs_dir() + ":/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        setenv("KEYSTOW_PATH_ONLY", "1", 1);
    }
    void SetUp() override
    {
        KsmTest::SetUp();
        root_ = make_ws("w");
        Wsk_errp err;
        ws_ = std::make_unique<Wsk_workspace>(root_.c_str(), &err);
        ASSERT_FALSE(err);
    }
    // Calls one of the name methods through a member pointer, so the layout test can treat them
    // all alike. They write into the caller's buffer, and the result is copied into a string
    // before that buffer goes.
    std::string name(char *(Wsk_ws_file::*fn)(char *) const, const Wsk_ws_file &v)
    {
        char buf[WSK_PATH_MAX];
        return (v.*fn)(buf);
    }
    std::string root_;
    std::unique_ptr<Wsk_workspace> ws_;
};

}  // namespace

TEST_F(WsFileTest, NamesFollowTheWorkspaceLayout)
{
    // A null sccs puts the s. and p. files beside the clear file's place. A pre directory goes in
    // front of the clear name only, so "a/b.c" keeps a/s.b.c while its clear file moves under
    // ../Shared_Source/working.
    struct Case {
        const char *name, *sccs, *pre;
        const char *rel_s, *rel_p, *rel_clr;
    } cases[] = {
        {"file.c", "SCCS", nullptr, "SCCS/s.file.c", "SCCS/p.file.c", "file.c"},
        {"a/b.c", "SCCS", nullptr, "a/SCCS/s.b.c", "a/SCCS/p.b.c", "a/b.c"},
        {"a/b/c.h", "SCCS", nullptr, "a/b/SCCS/s.c.h", "a/b/SCCS/p.c.h", "a/b/c.h"},
        {"file.c", nullptr, nullptr, "s.file.c", "p.file.c", "file.c"},
        {"a/b.c", nullptr, "../Shared_Source/working", "a/s.b.c", "a/p.b.c", "../Shared_Source/working/a/b.c"},
    };
    for (const Case &c : cases) {
        // Both settings belong to the workspace and are shared by its views, so each case sets
        // both, null included, before it makes a view.
        ws_->set_sccs_dir(c.sccs);
        ws_->set_pre_dir(c.pre);
        Wsk_ws_file v(ws_.get(), c.name);
        EXPECT_EQ(name(&Wsk_ws_file::get_rel_sdotname, v), c.rel_s) << c.name;
        // An absolute name is the root, a slash and the relative name, joined as text; a ".." from
        // the pre directory stays in it.
        EXPECT_EQ(name(&Wsk_ws_file::get_abs_sdotname, v), root_ + "/" + c.rel_s) << c.name;
        EXPECT_EQ(name(&Wsk_ws_file::get_rel_pdotname, v), c.rel_p) << c.name;
        EXPECT_EQ(name(&Wsk_ws_file::get_abs_pdotname, v), root_ + "/" + c.rel_p) << c.name;
        EXPECT_EQ(name(&Wsk_ws_file::get_rel_clrname, v), c.rel_clr) << c.name;
        EXPECT_EQ(name(&Wsk_ws_file::get_abs_clrname, v), root_ + "/" + c.rel_clr) << c.name;
        // The canonical name ignores both directory settings.
        EXPECT_EQ(name(&Wsk_ws_file::get_rel_canname, v), c.name);
        EXPECT_EQ(name(&Wsk_ws_file::get_abs_canname, v), root_ + "/" + c.name);
    }
}

TEST_F(WsFileTest, FillinKinds)
{
    mkdirs("w/SCCS");
    fx::cssc_history(p("w/SCCS"), "ctl.c", {"x\n"});
    write_file(p("w/plain.c"), "p\n");
    mkdirs("w/adir");
    ASSERT_EQ(symlink("plain.c", p("w/alink").c_str()), 0);
    // A file exists as a view only through its s-file, so plain.c has a kind but exists stays 0.
    // Directories and links exist by themselves, and the link is reported as a link even though it
    // points to a file.
    struct Case {
        const char *name;
        int exists, kind;
    } cases[] = {
        {"ctl.c", 1, Wsk_filetype::file1}, {"plain.c", 0, Wsk_filetype::file2}, {"adir", 1, Wsk_filetype::directory},
        {"alink", 1, Wsk_filetype::symlink}, {"missing.c", 0, Wsk_filetype::unknown},
    };
    for (const Case &c : cases) {
        Wsk_ws_file v(ws_.get(), c.name);
        v.fillin();
        EXPECT_EQ(int(v.exists), c.exists) << c.name;
        EXPECT_EQ(v.filetype()->kind(), c.kind) << c.name;
    }
    Wsk_ws_file sfile(ws_.get(), "ctl.c"), dir(ws_.get(), "adir"), plain(ws_.get(), "plain.c");
    sfile.fillin();
    dir.fillin();
    plain.fillin();
    // Both views exist and are of different kinds, which is the combination that is refused.
    EXPECT_EQ(sfile.compatible_filetypes(&dir), 0);
    EXPECT_EQ(sfile.compatible_filetypes(&plain), 1);  // the plain file does not exist as a view
    EXPECT_EQ(sfile.compatible_filetypes(&sfile), 1);
}

TEST_F(WsFileTest, CheckedOutStates)
{
    mkdirs("w/SCCS");
    // The %M% keyword becomes the file's name when the text is expanded, so the expanded and the
    // raw text differ and the read-only cases below can tell them apart.
    const std::string text = "id %M%\nline\n";
    fx::cssc_history(p("w/SCCS"), "f.c", {text});
    Wsk_ws_file v(ws_.get(), "f.c");
    // The same view is asked again after each change on disk, so an answer must not stick from the
    // time before.
    auto state = [&] {
        v.determine_checked_out();
        return v.checked_out;
    };
    EXPECT_EQ(state(), 0);

    ASSERT_EQ(fx::sccs(p("w"), "get", {"-e", "SCCS/s.f.c"}).status, 0);
    EXPECT_EQ(state(), 1);  // writable, unchanged, ours
    std::string pfile = fx::read_file(p("w/SCCS/p.f.c"));
    // A p-file line holds the old SID, the new SID, the user and the date. For "1.1 1.2 me 98/..."
    // the second blank is at 7, so this keeps the 8 characters "1.1 1.2 ", and the next line keeps
    // everything from the blank after "me".
    std::string user = pfile.substr(0, pfile.find(' ', pfile.find(' ') + 1) + 1);
    std::string rest = pfile.substr(pfile.find(' ', user.size()));
    write_file(p("w/SCCS/p.f.c"), user + "someoneelse" + rest);
    EXPECT_EQ(state(), 2);  // held by another user
    // The true p-file goes back first, so that the changed text is the only reason for the next 2.
    write_file(p("w/SCCS/p.f.c"), pfile);
    write_file(p("w/f.c"), text + "more\n", 0644);
    EXPECT_EQ(state(), 2);  // changed
    unlink(p("w/f.c").c_str());
    EXPECT_EQ(state(), 1);  // no clear file
    // The p-file is still there; what changes is that the clear file is now read-only. "id %M%"
    // expands to "id f.c", so this is just what a plain get would give.
    write_file(p("w/f.c"), "id f.c\nline\n", 0444);
    EXPECT_EQ(state(), 3);  // read-only, the expanded text
    // Read-only again, but with a text that the s-file does not produce.
    write_file(p("w/f.c"), "id f.c\nother\n", 0444);
    EXPECT_EQ(state(), 4);
    write_file(p("w/f.c"), text, 0444);
    EXPECT_EQ(state(), 4);  // unexpanded is not the expanded text
}

TEST_F(WsFileTest, FastOpenRelativeToTheRootOrAbsolute)
{
    mkdirs("w/SCCS");
    fx::cssc_history(p("w/SCCS"), "f.c", {"x\n"});
    Wsk_ws_file v(ws_.get(), "f.c"), missing(ws_.get(), "nope.c");
    int root = open(root_.c_str(), O_RDONLY);
    ASSERT_GE(root, 0);
    // With a descriptor of the root the s-file is opened relative to it; -1 stands for no
    // directory, and the absolute name is used.
    for (int dir_fd : {root, -1}) {
        int fd = -1;
        ASSERT_FALSE(v.fast_sfile_open(dir_fd, &fd));
        EXPECT_GE(fd, 0);
        // The open descriptor belongs to the caller.
        close(fd);
    }
    int fd = 0;
    Wsk_errp e = missing.fast_sfile_open(-1, &fd);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_OPEN_READ);
    // The error names the absolute s-file path, though the view was made with a relative name.
    EXPECT_NE(std::string(e->message()).find(root_ + "/SCCS/s.nope.c"), std::string::npos);
    close(root);
}

TEST_F(WsFileTest, SmidListCopyCompareAndPrint)
{
    mkdirs("w/SCCS");
    fx::cssc_history(p("w/SCCS"), "f.c", {"x\n", "y\n"});
    Wsk_ws_file v(ws_.get(), "f.c");
    v.make_smidlist({});
    EXPECT_EQ(v.smidlist(), nullptr);  // an empty delta list keeps the old list
    ASSERT_FALSE(v.read_smidlist());
    ASSERT_NE(v.smidlist(), nullptr);
    // The file has two deltas, but the list holds only SmIDs of roots, so the count is 1.
    ASSERT_EQ(v.smidlist()->count(), 1);
    std::unique_ptr<Wsk_sfile> sf;
    ASSERT_FALSE(build_tree_of_roots(p("w/SCCS/s.f.c").c_str(), nullptr, &sf));
    EXPECT_EQ(*Wsk_smidlist::item(v.smidlist()->first()), wsk_smid_of(*sf->delta_tree->root_delta()));
    // The same empty call as above, now with a list in place: it must neither clear nor replace
    // it.
    v.make_smidlist({});
    EXPECT_EQ(v.smidlist()->count(), 1);

    v.fillin();
    auto c = v.copy();
    EXPECT_EQ(c->compare(&v), 1);
    EXPECT_EQ(c->smidlist()->count(), 1);
    // The copy has a list of its own, so the two views do not share one.
    EXPECT_NE(c->smidlist(), v.smidlist());
    Wsk_errp err;
    Wsk_workspace other(make_ws("w2").c_str(), &err);
    Wsk_ws_file elsewhere(&other, "f.c");
    elsewhere.set_filetype(v.filetype());
    // The same relative name and file type in another workspace is still a different file.
    EXPECT_EQ(elsewhere.compare(&v), 0);

    testing::internal::CaptureStdout();
    // This view was never filled in, so the output shows the values a new view starts with.
    Wsk_ws_file(ws_.get(), "f.c").print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Wsk_ws_file:\n\tname = f.c\n\tws = " + root_ +
                  "\n\texists = 0\n\tfiletype = unknown\n\tchecked_out = 0\n\tunresolved = 0\n\tnh_incomplete = 0\n");
}

namespace {
// These stand at namespace scope so that the hooks below can use them without capturing anything.
int nh_messages = 0;
bool preview_on = false;
}

TEST_F(WsFileTest, UpdateNameHistoryRecordsTheCanonicalName)
{
    mkdirs("w/src/SCCS");
    fx::cssc_history(p("w/src/SCCS"), "f.c", {"x\n", "y\n"});
    const std::string sfile = p("w/src/SCCS/s.f.c");
    // Reads the history from the s-file on each call, so it shows what is on disk and not what a
    // view remembers.
    auto history = [&] {
        Wsk_name_history nh(sfile.c_str());
        std::vector<std::string> lines;
        EXPECT_FALSE(nh.get_name_history(lines));
        return lines;
    };
    ASSERT_TRUE(history().empty());

    Wsk_ws_file_trans_hooks hooks;
    hooks.preview = [](Wsk_transaction *) { return preview_on; };
    hooks.update_nh_msg = [](Wsk_transaction *, const Wsk_ws_file *) { ++nh_messages; };
    wsk_ws_file_set_trans_hooks(hooks);
    // No transaction object exists behind this pointer, so neither a hook nor the code under test
    // may look inside it.
    auto *t = reinterpret_cast<Wsk_transaction *>(this);  // only handed back to the hooks

    Wsk_ws_file v(ws_.get(), "src/f.c");
    preview_on = true;
    ASSERT_FALSE(v.update_name_history(t));
    // The message hook runs in a preview too, so the count rises although the file stays as it
    // was.
    EXPECT_EQ(nh_messages, 1);
    EXPECT_TRUE(history().empty());  // a preview only prints

    preview_on = false;
    ASSERT_FALSE(v.update_name_history(t));
    EXPECT_EQ(nh_messages, 2);
    std::vector<std::string> lines = history();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("src/f.c"), std::string::npos) << lines[0];
    // The rewritten s-file must still pass val, checksum included, and give its newest text; the
    // lock file must be gone as well.
    EXPECT_EQ(fx::sccs(p("w"), "val", {"src/SCCS/s.f.c"}).status, 0);
    EXPECT_EQ(fx::sccs(p("w"), "get", {"-p", "-s", "src/SCCS/s.f.c"}).out, "y\n");
    EXPECT_NE(access(p("w/src/SCCS/z.f.c").c_str(), F_OK), 0);

    // A plain directory standing in for a workspace is left alone.
    ws_->set_not_real(true);
    Wsk_ws_file moved(ws_.get(), "src/g.c");
    std::string before = fx::read_file(sfile);
    ASSERT_FALSE(moved.update_name_history(t));
    EXPECT_EQ(nh_messages, 2);
    EXPECT_EQ(fx::read_file(sfile), before);
    // The hooks are set by a free function and not on a view, so they are cleared here to keep
    // them out of later tests.
    wsk_ws_file_set_trans_hooks(Wsk_ws_file_trans_hooks());
}

TEST_F(WsFileTest, TransactionFileComparesAndPrintsItsViewsAndBits)
{
    // Builds a transaction file whose from and to views are separate objects with the same name.
    auto file = [&](const char *name) {
        return std::make_unique<Wsk_file>(std::make_unique<Wsk_ws_file>(ws_.get(), name),
                                          std::make_unique<Wsk_ws_file>(ws_.get(), name));
    };
    auto a = file("f.c");
    EXPECT_EQ(a->compare(file("f.c").get()), 1);
    EXPECT_EQ(a->compare(file("g.c").get()), 0);
    // Each difference is put on a new file, so an unequal result can come only from the one field
    // that was set.
    auto b = file("f.c");
    b->contents_state = Wsk_file::update;
    EXPECT_EQ(a->compare(b.get()), 0);
    b = file("f.c");
    b->cross_type = true;
    EXPECT_EQ(a->compare(b.get()), 0);
    b = file("f.c");
    b->backed_up = b->rename_candidate = true;  // bits the comparison leaves out
    EXPECT_EQ(a->compare(b.get()), 1);
    // A transaction file may lack its from view. It must then differ from a file with both views,
    // yet still equal itself.
    Wsk_file one_sided(nullptr, std::make_unique<Wsk_ws_file>(ws_.get(), "f.c"));
    EXPECT_EQ(a->compare(&one_sided), 0);
    EXPECT_EQ(one_sided.compare(&one_sided), 1);

    testing::internal::CaptureStdout();
    Wsk_ws_file(ws_.get(), "f.c").print();
    // The view's own output is captured first and used as a building block, so the expected text
    // below does not repeat its format.
    const std::string view = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    b->pre_rename_name = "old.c";
    b->print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "From: " + view + "To: " + view +
                  "Cross_type 0\nNo common ancestor 0\nRename candidate 1\n(This file is) backed up 1\n"
                  "Pre-rename name of to-file: old.c\n");
    testing::internal::CaptureStdout();
    // The absent side is left out entirely, label included, and a rename name that was never set
    // prints as (null).
    one_sided.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "To: " + view +
                  "Cross_type 0\nNo common ancestor 0\nRename candidate 0\n(This file is) backed up 0\n"
                  "Pre-rename name of to-file: (null)\n");
}
