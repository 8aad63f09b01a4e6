// The base window's file list on a real display: which entries it shows, the state probes of
// its nodes and dropping a node.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrolledW.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "GwRectobj.h"
#include "rlFileList.h"
#include "rl_display.h"
#include "wsk_startup.h"
#include "wsk_test_dir.h"

extern const char revlens_version[] = "revlens test";

namespace {

// The text holds a single delta, 1.1 with serial 1 and no parent, whose body is one line. a.c and
// b.c get the same text, so a difference in their reported state has to come from the files around
// the s-file.
std::string sfile_text()
{
    return "\001h00000\n\001s 00001/00000/00000\n\001d D 1.1 20/01/01 00:00:00 alice 1 0\n\001c first\n\001e\n"
           "\001u\n\001U\n\001t\n\001T\n\001I 1\nbody\n\001E 1\n";
}

// One display for the process: the list's images are made once for it.
class FilelistTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        display_ = rl_open_display(app_);
    }
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs. That
        // is why shell_ starts as null and is tested there.
        ASSERT_TRUE(display_);
        ::setenv("HOME", home_.str().c_str(), 1);
        wsk_find_run_dir_init(RL_STAGED_PROGRAM);
        ::mkdir(dir_.path("SCCS").c_str(), 0755);
        ::mkdir(dir_.path("sub").c_str(), 0755);
        // The files set up the cases: a.c has an s-file alone and counts as checked in, b.c also
        // has a p-file and a clear file and counts as checked out, and c.c has no s-file and must
        // stay out of the list.
        std::ofstream(dir_.path("SCCS/s.a.c")) << sfile_text();
        std::ofstream(dir_.path("SCCS/s.b.c")) << sfile_text();
        std::ofstream(dir_.path("SCCS/p.b.c")) << "1.1 1.2 alice 20/02/02 10:00:00\n";
        std::ofstream(dir_.path("b.c")) << "body\n";
        std::ofstream(dir_.path("c.c")) << "not under SCCS\n";

        shell_ = XtVaAppCreateShell("revlens", "XRevlens", applicationShellWidgetClass, display_, XmNwidth, 400,
                                    XmNheight, 300, nullptr);
        Widget scroll = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, shell_, XmNscrollingPolicy,
                                                XmAUTOMATIC, nullptr);
        Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, scroll, XmNwidth, 380, XmNheight,
                                              280, nullptr);
        XtRealizeWidget(shell_);
        // Under the automatic scrolling policy the scrolled window makes its own scroll bars, so
        // the vertical one is fetched from it instead of being created.
        Widget vscroll = nullptr;
        XtVaGetValues(scroll, XmNverticalScrollBar, &vscroll, nullptr);
        list_ = std::make_unique<Filelist>(area, scroll, vscroll);
        scan_ = std::make_unique<Stfile>(dir_.str(), true);
        // The list gets a plain pointer while scan_ keeps ownership, so the scan has to live as
        // long as the list uses it.
        list_->load_dir_in_display(scan_.get());
    }
    void TearDown() override
    {
        // The list goes first, while the widgets it was built on and the scan it was loaded from
        // still exist.
        list_.reset();
        if (shell_)
            XtDestroyWidget(shell_);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &n : list_->nodes())
            out.push_back(n.name);
        return out;
    }
    // The node of NAME, found through a selection of it alone.
    Filenode *node(const std::string &name)
    {
        Filenode *found = nullptr;
        for (const auto &n : list_->nodes())
            if (n.name == name) {
                // The selection is read before it is cleared again, so one lookup leaves nothing
                // selected for the next. An unknown name never gets here and yields null.
                n.node->setSelected(1);
                const auto selected = list_->selected_nodes();
                found = selected.empty() ? nullptr : selected.front();
                n.node->setSelected(0);
            }
        return found;
    }

    static inline XtAppContext app_ = nullptr;
    static inline Display *display_ = nullptr;
    Wsk_test_dir home_{"revlens_home"}, dir_{"revlens_list"};
    Widget shell_ = nullptr;
    std::unique_ptr<Filelist> list_;
    std::unique_ptr<Stfile> scan_;
};

TEST_F(FilelistTest, ShowsDirectoriesAndFilesUnderSccsInNameOrder)
{
    // The comparison is exact, so it also proves that c.c and the SCCS directory itself are left
    // out.
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "a.c", "b.c", "sub"}));
}

TEST_F(FilelistTest, NodesProbeTheirStateNow)
{
    struct Case {
        const char *name;
        bool checked_out, checked_in;
    };
    // A directory is neither checked out nor checked in, so both probes have to say no for sub.
    const Case cases[] = {{"a.c", false, true}, {"b.c", true, false}, {"sub", false, false}};
    for (const auto &c : cases) {
        Filenode *n = node(c.name);
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_EQ(n->path(), dir_.path(c.name));
        EXPECT_EQ(n->is_checked_out(), c.checked_out) << c.name;
        EXPECT_EQ(n->is_checked_in(), c.checked_in) << c.name;
    }
    ::unlink(dir_.path("SCCS/p.b.c").c_str());  // checked in behind the list's back
    // The list is not reloaded after the p-file goes, so b.c can change its answer only if the
    // probe looks at the disk again.
    EXPECT_TRUE(node("b.c")->is_checked_in());
}

TEST_F(FilelistTest, RemoveFileDropsOnlyThatNode)
{
    // A path without a node leaves the four entries as they are.
    list_->remove_file(dir_.path("missing.c"));
    EXPECT_EQ(names().size(), 4u);
    list_->remove_file(dir_.path("a.c"));
    EXPECT_EQ(names(), (std::vector<std::string>{"..", "b.c", "sub"}));
    EXPECT_EQ(node("a.c"), nullptr);
}

}  // namespace
