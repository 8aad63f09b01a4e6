// The list chooser, the question window, the work-in-progress dialog and the message area.
#include "window_fixture.h"

#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <string>
#include <utility>
#include <vector>

#include "ListChooserWindow.h"
#include "MessageArea.h"
#include "QuestionWindow.h"
#include "WorkInProgressDialog.h"

namespace {
using DialogKit = WindowTest;

TEST_F(DialogKit, ListChooserAnswers)
{
    // The callback appends here through its data pointer, so the vector shows both the answers and
    // their order.
    std::vector<std::pair<int, int>> answers;  // (button, item)
    ListChooserWindow chooser(top_, "Pick", "Items:", &answers,
                              [](ListChooserWindow *, void *data, int button, int item) {
                                  static_cast<std::vector<std::pair<int, int>> *>(data)->push_back({button, item});
                              },
                              "Delete", "Cancel", "Keep", nullptr);
    const char *items[] = {"one", "two", "three"};
    chooser.choices(3, items);
    chooser.showWindow();
    ASSERT_TRUE(run_until([&] { return XtIsRealized(chooser.shell); }));
    EXPECT_STREQ(XtName(chooser.getButton(2)), "listChooserButton2");
    // Three labels make buttons 0 to 2, so index 3 gives null.
    EXPECT_EQ(chooser.getButton(3), nullptr);
    // Motif counts list positions from 1, so this picks "two". True runs the selection callbacks
    // as a click would, and the item stays 2 in the three answers that follow.
    XmListSelectPos(chooser.list, 2, True);  // the user's choice
    close_by_window_manager(chooser.shell);
    ASSERT_TRUE(run_until([&] { return answers.size() == 1; }));
    // Closing the window answers with closeIndex. The first close, before this line, gave button
    // 1; the next one gives 2.
    chooser.closeIndex = 2;
    close_by_window_manager(chooser.shell);
    ASSERT_TRUE(run_until([&] { return answers.size() == 2; }));
    press(chooser.getButton(0));
    EXPECT_EQ(answers, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {0, 2}}));
    chooser.hide();
}

TEST_F(DialogKit, QuestionWindowCloseAnswersTheButtonCount)
{
    int answer = -1;
    QuestionWindow q(top_, "Unapplied", "Apply the edits?", &answer,
                     [](QuestionWindow *, void *data, int button) { *static_cast<int *>(data) = button; }, "Apply",
                     "Discard", nullptr);
    EXPECT_EQ(text_of(q.dialog, XmNmessageString), "Apply the edits?");
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(q.dialog, XmDIALOG_OK_BUTTON)));
    // The timer has to be set before show, which blocks until there is an answer. The close then
    // arrives from inside show's own event loop.
    XtAppAddTimeOut(app_, 50, [](XtPointer d, XtIntervalId *) {
        close_by_window_manager(XtParent(static_cast<QuestionWindow *>(d)->dialog));
    }, &q);
    q.show(XmDIALOG_FULL_APPLICATION_MODAL, &answer);  // returns once answered
    // The buttons are 0 and 1, so 2 can only mean that the window was closed without a choice.
    EXPECT_EQ(answer, 2);
    press(XtNameToWidget(q.dialog, "QuestionWindowButton1"));
    EXPECT_EQ(answer, 1);
    q.hide();
}

// Records how it ended.
struct Recorded : WorkInProgressDialog {
    Recorded(Widget parent, std::string *ending) : WorkInProgressDialog(parent, "Working..."), ending_(ending) {}
    // Appending keeps the reason recorded before, so "timeOut deleted" shows both the ending and
    // that the dialog was deleted after it. The string must outlive the dialog.
    ~Recorded() override { *ending_ += " deleted"; }
    void cancel() override { *ending_ = "cancel"; }
    void done() override { *ending_ = "done"; }
    void timeOut() override { *ending_ = "timeOut"; }
    std::string *ending_;
};

TEST_F(DialogKit, WorkInProgressEndsWithTimeOutOrCancel)
{
    std::string ending;
    auto *wip = new Recorded(top_, &ending);
    wip->timeLimit = 5000;
    wip->interval = 1000000;  // polled here, not by its timer
    wip->start();
    char *title = nullptr;
    XtVaGetValues(wip->shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Forgebay: Message");
    EXPECT_EQ(text_of(XmMessageBoxGetChild(wip->box, XmDIALOG_CANCEL_BUTTON)), "Stop");
    EXPECT_EQ(text_of(XmMessageBoxGetChild(wip->box, XmDIALOG_OK_BUTTON)), "Close");
    // Raised to a large value for start, the interval is now the step that each direct
    // intervalCheck call counts: 5000 / 125 = 40 polls reach the limit, without any waiting.
    wip->interval = 125;
    int polls = 0;
    // The loop must stop as soon as an ending is recorded, because the dialog is deleted by then
    // and wip dangles. The cap of 100 ends the test if the limit is not reached.
    while (ending.empty() && polls < 100) {
        wip->intervalCheck();
        ++polls;
    }
    EXPECT_EQ(polls, 40);
    EXPECT_EQ(ending, "timeOut deleted");

    ending.clear();
    wip = new Recorded(top_, &ending);
    wip->interval = 1000000;
    wip->start();
    wip->intervalCheck();
    EXPECT_EQ(ending, "");
    // The dialog has to survive the press, since intervalCheck is called on it next. That call
    // finishes the cancel and deletes it, so wip is not used afterwards.
    press(XmMessageBoxGetChild(wip->box, XmDIALOG_CANCEL_BUTTON));
    wip->intervalCheck();
    EXPECT_EQ(ending, "cancel deleted");
}

TEST_F(DialogKit, MessageAreaHelpTextsDoNotReplaceTheMessage)
{
    Widget label = XtVaCreateManagedWidget("footer", xmLabelWidgetClass, top_, nullptr);
    MessageArea area(label);
    EXPECT_EQ(text_of(label), "");
    area.postMessage("built %d targets", 3);
    area.postHelpMessage("Starts a build");
    EXPECT_EQ(text_of(label), "Starts a build");
    area.clearHelpMessage();
    EXPECT_EQ(text_of(label), "built 3 targets");
    // An alert is kept like an ordinary message: it replaces "built 3 targets" as the text that
    // comes back once the help is cleared.
    area.postAlertMessage("%s failed", "link");
    area.postHelpMessage("Stops it");
    area.clearHelpMessage();
    EXPECT_EQ(text_of(label), "link failed");
    // Of the 3000 characters 1023 remain, as many as a 1024-byte buffer holds beside its
    // terminator.
    area.postMessage("%s", std::string(3000, 'm').c_str());
    EXPECT_EQ(text_of(label), std::string(1023, 'm'));  // cut to fit
    XtDestroyWidget(label);
}
}
