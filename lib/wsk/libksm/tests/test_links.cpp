// Parent and children links: parsing of their lines, the older-environment parent, the
// nesting test, re-pointing with its undo, and printing.
#include <cstdlib>

#include "ksm_fixture.h"
#include "wsk_links.h"
#include "wsk_path.h"

namespace {
// Fixture for the link tests. PATH is narrowed to an empty directory, so the look-up program is
// found only where a test writes one there.
class LinksTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        // An unset PATH is kept as an empty string, since a std::string must not be built from a
        // null pointer.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        mkdirs("bin");
        setenv("PATH", p("bin").c_str(), 1);  // no ypmatch unless a test puts one there
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so without this later tests would run with
        // the cut-down PATH.
        setenv("PATH", old_path_.c_str(), 1);
        KsmTest::TearDown();
    }
    // REL's parent file and its line in the parent's children file.
    void link(Wsk_workspace &child, Wsk_workspace &parent)
    {
        // An ASSERT that fails here returns from this helper alone; the calling test carries on.
        ASSERT_EQ(text_of(child.set_parent(&parent)), "");
        ASSERT_EQ(text_of(parent.add_child(&child)), "");
    }
    // The whole file is returned, version line included, so comparisons also catch doubled, stray
    // or reordered lines.
    std::string children_of(const std::string &rel) const { return read_file(md(rel, "children")); }
    std::string parent_of(const std::string &rel) const { return read_file(md(rel, "parent")); }
    // Expected form of an entry: the workspace's netname and a newline. Tests build it from the
    // object because it holds the name of the machine they run on.
    static std::string line(const Wsk_workspace &w) { return std::string(w.netname()) + "\n"; }
    std::string old_path_;
};
}

// First parses single lines straight into a workspace, then takes the same forms through the
// parent and children files.
TEST_F(LinksTest, ParsingLines)
{
    // These must exist before the table runs: a line with blanks is taken whole only if it names a
    // workspace. "ws b" exists and is kept whole; "ws c" does not, so its line is cut at the blank
    // and gives "ws".
    make_ws("ws");
    make_ws("ws b");
    make_ws("ws\tt");
    // Using this machine's own name makes host:path a local path, in contrast to the
    // nohost.invalid entry.
    const std::string host = wsk_hostname();
    // An empty netname here means that the value is checked merely for not being null; an empty
    // netpath means that it is not checked.
    struct Case {
        std::string line, wsname, netname, netpath;
        bool has_abs;
    } cases[] = {
        {"nohost.invalid:/export/ws more words", "nohost.invalid:/export/ws", "nohost.invalid:/export/ws",
         "nohost.invalid:/export/ws", false},
        {host + ":" + p("ws"), p("ws"), "", host + ":" + p("ws"), true},
        {"  \t" + p("ws") + "  trailing", p("ws"), "", "", true},
        {p("not/there"), p("not/there"), "", "", true},
        // A root with blanks or tabs in its name is the whole line when it is a workspace.
        {host + ":" + p("ws b"), p("ws b"), "", host + ":" + p("ws b"), true},
        {" " + p("ws b") + " \t", p("ws b"), "", "", true},
        {host + ":" + p("ws\tt"), p("ws\tt"), "", host + ":" + p("ws\tt"), true},
        {p("ws c"), p("ws"), "", "", true},
    };
    for (const auto &c : cases) {
        // A fresh object for each line, so that no name set by an earlier case can satisfy a later
        // one.
        Wsk_workspace w;
        EXPECT_EQ(text_of(parse_parent_child_line(&w, c.line.c_str())), "") << c.line;
        EXPECT_STREQ(w.wsname(), c.wsname.c_str()) << c.line;
        if (!c.netname.empty()) {
            EXPECT_STREQ(w.netname(), c.netname.c_str()) << c.line;
        } else {
            EXPECT_NE(w.netname(), nullptr) << c.line;
        }
        if (!c.netpath.empty()) {
            EXPECT_STREQ(w.netpath(), c.netpath.c_str()) << c.line;
        }
        // An absolute name tells that the path is on this machine, not that it exists: "not/there"
        // has one, the nohost.invalid entry has none.
        EXPECT_EQ(w.absname() != nullptr, c.has_abs) << c.line;
        EXPECT_STREQ(w.metadata_dir(), "Keystow_wsdata") << c.line;
    }

    // Through the files: only the parent file's first entry counts.
    std::string root = p("ws");
    // The comment line is passed over and the words after the path are dropped, which leaves
    // nohost.invalid:/export/ws as the first entry.
    write_file(md("ws", "parent"), "VERSION 1\n# comment\nnohost.invalid:/export/ws more words\n/second\n");
    Wsk_workspace w(root.c_str());
    std::unique_ptr<Wsk_workspace> parent;
    EXPECT_EQ(text_of(w.get_parent(parent)), "");
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->wsname(), "nohost.invalid:/export/ws");
    EXPECT_STREQ(parent->netname(), "nohost.invalid:/export/ws");

    // The blank line makes no entry and the note after /two is cut off, so four lines after the
    // version give two children from three non-blank candidates at most.
    write_file(md("ws", "children"), "VERSION 1\n/one\n\n/two # note\n");
    Wsk_list_ptr<Wsk_wslist> kids;
    EXPECT_EQ(text_of(w.get_children(kids)), "");
    // Fatal on purpose: the lines below dereference the first and last elements, which an empty
    // list would not have.
    ASSERT_EQ(kids->count(), 2);
    EXPECT_STREQ(Wsk_wslist::item(kids->first())->wsname(), "/one");
    EXPECT_STREQ(Wsk_wslist::item(kids->last())->wsname(), "/two");

    // Reading errors pass through.
    write_file(md("ws", "children"), "VERSION 1\n/one\\\n");
    // The backslash asks for a continuation line that the file does not have, so the reader
    // reports an error.
    EXPECT_EQ(code_of(w.get_children(kids)), 2027);

    // A workspace that does not exist has no links.
    Wsk_workspace none(p("none").c_str());
    // The pointer still holds the parent read above, so finding it null afterwards shows that
    // get_parent clears it.
    EXPECT_EQ(text_of(none.get_parent(parent)), "");
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(text_of(none.get_children(kids)), "");
    // Children differ from the parent here: the caller gets an empty list, not a null pointer.
    ASSERT_NE(kids, nullptr);
    EXPECT_TRUE(kids->empty());
}

// Follows one child through both parent files: the nqrparent file alone, then both together, then
// their removal one at a time.
TEST_F(LinksTest, OlderEnvironmentParent)
{
    make_ws("child");
    write_file(md("child", "nqrparent"), "VERSION 1\n*abc\n");
    Wsk_workspace w(p("child").c_str());
    std::unique_ptr<Wsk_workspace> parent;
    EXPECT_EQ(text_of(w.get_parent(parent)), "");
    ASSERT_NE(parent, nullptr);
    // The star is dropped and the rest put into the path, so "*abc" gives /nqr/br.abc/vcs, while
    // the netname keeps the entry as written.
    EXPECT_STREQ(parent->wsname(), "/nqr/br.abc/vcs");
    EXPECT_STREQ(parent->netname(), "*abc");
    EXPECT_STREQ(parent->pre_dir(), "../Shared_Source/working");
    EXPECT_EQ(parent->sccs_dir(), nullptr);
    EXPECT_STREQ(parent->def_flp_simplename(), "nqr.dir.flp");

    // ypmatch missing: the plain name.
    testing::internal::CaptureStdout();
    // The argument is the depth, at two blanks a level: 0 prints flush left and 2 prints four
    // blanks.
    parent->print_wsname(0);
    parent->print_wsname(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/nqr/br.abc/vcs\n    /nqr/br.abc/vcs\n");

    // The wsk parent ignores the nqrparent file.
    EXPECT_EQ(text_of(w.get_wsk_parent(parent)), "");
    // The call succeeds and resets the pointer, although the nqrparent file is still there and the
    // pointer held a parent before.
    EXPECT_EQ(parent, nullptr);

    // An ordinary parent file comes first.
    make_ws("real");
    Wsk_workspace real(p("real").c_str());
    // This adds a parent file beside the nqrparent file and leaves the latter in place, so that
    // the order of reading can be seen.
    ASSERT_EQ(text_of(w.set_parent(&real)), "");
    EXPECT_EQ(text_of(w.get_parent(parent)), "");
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->wsname(), p("real").c_str());

    // remove_parent takes the parent file, then the nqrparent file.
    EXPECT_EQ(text_of(w.remove_parent()), "");
    // One call removes one file. The nqrparent file must outlast the first call and go with the
    // second.
    EXPECT_FALSE(exists(md("child", "parent")));
    EXPECT_TRUE(exists(md("child", "nqrparent")));
    EXPECT_EQ(text_of(w.remove_parent()), "");
    EXPECT_FALSE(exists(md("child", "nqrparent")));

    // A workspace of the older environment records its parent in the nqrparent file.
    write_file(md("child", "nqrparent"), "VERSION 1\n*xyz\n");
    // Both files were removed above and only nqrparent was written again, so the parent found here
    // must come from it.
    Wsk_ws_nqrparent old(p("child").c_str());
    EXPECT_EQ(text_of(old.get_parent(parent)), "");
    ASSERT_NE(parent, nullptr);
    EXPECT_STREQ(parent->netname(), "*xyz");
}

// A small script stands in for ypmatch and shows which arguments it was given.
TEST_F(LinksTest, BranchLookUpRunsWithAnArgumentVector)
{
    // Its answer is four words: the key, br-key, host-map and the argument count. The second and
    // third are what the printed name is made of, joined by @.
    write_file(p("bin/ypmatch"), "#!/bin/sh\necho \"$1\" \"br-$1\" \"host-$2\" \"$#\"\n", 0755);
    std::unique_ptr<Wsk_workspace> w_out_;
    ASSERT_EQ(text_of(wsk_build_ws_for_env("*a;b$x", w_out_)), "");
    testing::internal::CaptureStdout();
    w_out_->print_wsname(1);
    // The ; and $x come back unchanged. Had a shell read the name, it would have split it at the ;
    // and expanded $x.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  NQR environment br-a;b$x@host-nqr.branch.byid\n");

    // No usable answer: the plain name.
    write_file(p("bin/ypmatch"), "#!/bin/sh\nexit 1\n", 0755);
    testing::internal::CaptureStdout();
    // The same object now prints the plain name, so the answer is looked up at each print and not
    // kept from the first.
    w_out_->print_wsname(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/nqr/br.a;b$x/vcs\n");
}

// Nesting is refused whichever of the two is the outer one, and is judged by path components, not
// by the text of the path.
TEST_F(LinksTest, SetParentNesting)
{
    // The message names inner and outer by position in the tree, not by role, so both refused rows
    // expect the same pair. The ab rows guard against a bare prefix test, since "ab" begins with
    // "a".
    struct Case {
        const char *parent, *child;
        int code;
        const char *inner, *outer;
    } cases[] = {
        {"a", "a/b", 2063, "a/b", "a"},
        {"a/b", "a", 2063, "a/b", "a"},
        {"ab", "a", 0, "", ""},
        {"a", "ab", 0, "", ""},
        {"x/y", "a", 0, "", ""},
    };
    for (const auto &c : cases) {
        // Removing the top directories takes a/b and x/y with them, so no parent file from one
        // case can be seen by the next.
        for (const char *d : {"a", "ab", "x"})
            remove_all(d);
        make_ws(c.parent);
        make_ws(c.child);
        Wsk_workspace parent(p(c.parent).c_str()), child(p(c.child).c_str());
        Wsk_errp err = child.set_parent(&parent);
        EXPECT_EQ(code_of(err), c.code) << c.parent << " of " << c.child;
        if (c.code) {
            EXPECT_EQ(text_of(err), "workspace \"" + p(c.inner) + "\" is nested within \"" + p(c.outer) + "\"");
            // The refusal comes before anything is written.
            EXPECT_FALSE(exists(md(c.child, "parent")));
        } else {
            EXPECT_EQ(parent_of(c.child), "VERSION 1\n" + line(parent));
        }
    }
}

TEST_F(LinksTest, SetParentAndAddChild)
{
    make_ws("p");
    mkdirs("plain");
    // Neither of these is a workspace: "missing" has no directory at all and "plain" has one
    // without metadata.
    Wsk_workspace parent(p("p").c_str()), missing(p("missing").c_str()), plain(p("plain").c_str());

    Wsk_errp err = missing.set_parent(&parent);
    EXPECT_EQ(code_of(err), 2016);
    EXPECT_EQ(text_of(err), "Workspace \"" + p("missing") + "\" does not exist");
    err = missing.add_child(&parent);
    EXPECT_EQ(code_of(err), 2016);

    // A plain directory accepted with a warning takes no links.
    testing::internal::CaptureStdout();
    // This call is what makes the later ones on this object succeed quietly; the warning it prints
    // is captured and dropped to keep it out of the test output.
    ASSERT_EQ(text_of(plain.not_real_warning()), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text_of(parent.add_child(&plain)), "");
    EXPECT_FALSE(exists(md("p", "children")));
    EXPECT_EQ(text_of(plain.set_parent(&parent)), "");
    EXPECT_EQ(text_of(plain.add_child(&parent)), "");
    // Not even the metadata directory is made by the calls that were accepted without effect.
    EXPECT_FALSE(exists(p("plain/Keystow_wsdata")));

    make_ws("c1");
    make_ws("c2");
    Wsk_workspace c1(p("c1").c_str()), c2(p("c2").c_str());
    link(c1, parent);
    link(c2, parent);
    EXPECT_EQ(text_of(parent.add_child(&c1)), "");  // present: no second line
    // Entries stand in the order they were added, and the repeated add leaves the file as it was.
    EXPECT_EQ(children_of("p"), "VERSION 1\n" + line(c1) + line(c2));
    EXPECT_EQ(mode_of(md("p", "children")), 0644);
    EXPECT_EQ(mode_of(md("c1", "parent")), 0644);

    // remove_child finds a child recorded as host:path from the plain path form.
    Wsk_workspace plain_form(p("c1").c_str());
    // The netname is now a plain path and no longer equals the recorded text, so removal has to
    // recognise the workspace and not just compare lines.
    plain_form.set_netname(p("c1").c_str());
    EXPECT_EQ(text_of(parent.remove_child(&plain_form)), "");
    EXPECT_EQ(children_of("p"), "VERSION 1\n" + line(c2));
    EXPECT_EQ(text_of(parent.remove_child(&c1)), "");  // absent: nothing
    EXPECT_EQ(children_of("p"), "VERSION 1\n" + line(c2));

    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(parent.print_children(false, 1)), "");
    EXPECT_EQ(text_of(c2.print_parent(false, 0)), "");
    // Only c2 is left as a child, indented for depth 1. Names on this machine are printed as paths
    // without the host.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  " + p("c2") + "\n" + p("p") + "\n");
}

// Builds top, mid and leaf as a chain and then closes it into a ring, so that unbounded recursion
// would show.
TEST_F(LinksTest, PrintingRecursively)
{
    make_ws("top");
    make_ws("mid");
    make_ws("leaf");
    Wsk_workspace top(p("top").c_str()), mid(p("mid").c_str()), leaf(p("leaf").c_str());
    link(mid, top);
    link(leaf, mid);
    // A loop of links is followed once round, back to where it started.
    ASSERT_EQ(text_of(top.set_parent(&leaf)), "");
    ASSERT_EQ(text_of(leaf.add_child(&top)), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(text_of(top.print_children(true, 0)), "");
    EXPECT_EQ(text_of(leaf.print_parent(true, 0)), "");
    // Downwards from top: mid at depth 0, leaf at 1, top at 2, then it stops. Upwards from leaf:
    // mid, top, leaf in the same way. The starting workspace is printed once more but not entered
    // again.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              p("mid") + "\n  " + p("leaf") + "\n    " + p("top") + "\n" + p("mid") + "\n  " + p("top") +
                  "\n    " + p("leaf") + "\n");
}

namespace {
// Starts each test with child linked to old in both directions, and with new already listing
// another child.
class ReparentTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        make_ws("old");
        make_ws("new");
        make_ws("child");
        old_ = std::make_unique<Wsk_workspace>(p("old").c_str());
        new_ = std::make_unique<Wsk_workspace>(p("new").c_str());
        child_ = std::make_unique<Wsk_workspace>(p("child").c_str());
        link(*child_, *old_);
        // The foreign entry shows that adding or undoing a link leaves the other children of the
        // new parent alone.
        write_file(md("new", "children"), "VERSION 1\n/elsewhere\n");
    }
    std::unique_ptr<Wsk_workspace> old_, new_, child_;
};
}

TEST_F(ReparentTest, ToANewParent)
{
    EXPECT_EQ(text_of(child_->reparent(new_.get(), false)), "");
    // Removing the last child keeps the file with its version line; the file itself is not
    // deleted.
    EXPECT_EQ(children_of("old"), "VERSION 1\n");
    EXPECT_EQ(children_of("new"), "VERSION 1\n/elsewhere\n" + line(*child_));
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*new_));
}

// A null parent means detaching: the child's parent file goes, while the old parent's children
// file merely loses its line.
TEST_F(ReparentTest, ToNoParent)
{
    EXPECT_EQ(text_of(child_->reparent(nullptr, false)), "");
    EXPECT_FALSE(exists(md("child", "parent")));
    EXPECT_EQ(children_of("old"), "VERSION 1\n");
    EXPECT_EQ(children_of("new"), "VERSION 1\n/elsewhere\n");
}

TEST_F(ReparentTest, RefusalsChangeNothing)
{
    // A second object for the same directory, so the test for "itself" has to compare workspaces
    // and not pointers.
    Wsk_workspace same(p("child").c_str());
    Wsk_errp err = child_->reparent(&same, false);
    EXPECT_EQ(code_of(err), 2018);
    EXPECT_EQ(text_of(err), "Can't reparent a workspace to itself");

    make_ws("child/inner");
    Wsk_workspace inner(p("child/inner").c_str());
    err = child_->reparent(&inner, false);
    EXPECT_EQ(code_of(err), 2063);
    EXPECT_EQ(text_of(err), "Can't reparent nested workspace.\nWorkspace \"" + p("child/inner") +
                                "\" is nested within \"" + p("child") + "\"");
    // Both refusals were decided before any link was touched, so the two sides still agree.
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*old_));
    EXPECT_EQ(children_of("old"), "VERSION 1\n" + line(*child_));
}

TEST_F(ReparentTest, FailedAddRestoresTheOldParent)
{
    // The new parent's children file cannot be written: it is a directory.
    ::unlink(md("new", "children").c_str());
    // A directory under the file's name makes every attempt to write it fail; the unlink above
    // frees the name first.
    mkdirs("new/Keystow_wsdata/children");
    Wsk_errp err = child_->reparent(new_.get(), false);
    // Just the presence of an error is checked, as its code is not what matters here.
    EXPECT_NE(code_of(err), 0);
    EXPECT_EQ(children_of("old"), "VERSION 1\n" + line(*child_));
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*old_));
    // The undo must also leave the old parent's children file unlocked, or the next change to it
    // would have to wait.
    EXPECT_FALSE(exists(md("old", "children.lock")));
}

TEST_F(ReparentTest, ForcePastADamagedOldParent)
{
    // The old parent's children file cannot be written (a directory, so that root too fails).
    ::unlink(md("old", "children").c_str());
    mkdirs("old/Keystow_wsdata/children");
    // Without force, a failure at the old parent ends the move before the child or the new parent
    // is changed.
    Wsk_errp err = child_->reparent(new_.get(), false);
    EXPECT_NE(code_of(err), 0);
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*old_));
    EXPECT_EQ(children_of("new"), "VERSION 1\n/elsewhere\n");

    // With force the old parent's failure is passed over and the other two files are updated as in
    // a normal move.
    EXPECT_EQ(text_of(child_->reparent(new_.get(), true)), "");
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*new_));
    EXPECT_EQ(children_of("new"), "VERSION 1\n/elsewhere\n" + line(*child_));
}

TEST_F(ReparentTest, OldParentGoneOrUnreadable)
{
    // A parent that no longer exists counts as none.
    remove_all("old");
    EXPECT_EQ(text_of(child_->reparent(new_.get(), false)), "");
    EXPECT_EQ(parent_of("child"), "VERSION 1\n" + line(*new_));

    // A parent file that cannot be read stops it, unless forced.
    write_file(md("child", "parent"), "VERSION 9\n/x\n");
    // Version 9 is newer than the code reads, so the old parent is unknown and the parent file
    // must stay.
    Wsk_errp err = child_->reparent(nullptr, false);
    EXPECT_EQ(code_of(err), 2046);
    EXPECT_TRUE(exists(md("child", "parent")));
    EXPECT_EQ(text_of(child_->reparent(nullptr, true)), "");
    EXPECT_FALSE(exists(md("child", "parent")));
    // The entry in new remains after the forced detach: the unreadable parent file could not tell
    // whose children file to clean.
    EXPECT_EQ(children_of("new"), "VERSION 1\n/elsewhere\n" + line(*child_));
}
