// The Delete and Move Confirmation dialogs: the list a run acts on, and the move dialog's footer.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "rlWsFiles.h"
#include "rl_display.h"

extern const char revlens_version[] = "revlens test";

namespace {
class WsfilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = rl_open_display(app_); }
    void SetUp() override
    {
        ASSERT_TRUE(display_);
        shell_ = XtVaAppCreateShell("revlens", "XRevlens", applicationShellWidgetClass, display_, XmNwidth, 200,
                                    XmNheight, 100, nullptr);
        XtRealizeWidget(shell_);
    }
    void TearDown() override
    {
        if (shell_)
            XtDestroyWidget(shell_);
    }
    static std::string footer_of(const RL_wsfiles_dialog &d)
    {
        XmString s = nullptr;
        XtVaGetValues(d.footer, XmNlabelString, &s, nullptr);
        char *text = s ? static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                             XmOUTPUT_ALL))
                       : nullptr;
        std::string out = text ? text : "";
        XtFree(text);
        XmStringFree(s);
        return out;
    }

    static inline XtAppContext app_ = nullptr;
    static inline Display *display_ = nullptr;
    Widget shell_ = nullptr;
};
}  // namespace

// OK with an empty destination asks for one; once the list is cleaned up, OK has nothing to run.
TEST_F(WsfilesTest, MoveCleanupDropsTheListAndBlanksTheFooter)
{
    RL_wsfiles_dialog d(shell_, RL_wsfiles_dialog::move);
    EXPECT_EQ(footer_of(d), "        ");
    d.show({"a b", "c"});
    d.ok();
    EXPECT_EQ(footer_of(d), "Enter path in the Destination field");
    mv_cleanup(d);
    EXPECT_EQ(footer_of(d), "        ");
    d.ok();
    EXPECT_EQ(footer_of(d), "        ");
}

TEST_F(WsfilesTest, DeleteCleanupDropsTheList)
{
    RL_wsfiles_dialog d(shell_, RL_wsfiles_dialog::remove);
    d.show({"a"});
    delete_cleanup(d);
    d.ok();  // nothing to run: no program is looked up, no window is needed
    SUCCEED();
}
