/*
 * Builds a Motif question dialog with the caller's own buttons and hands the number of the one
 * pressed to an answer function. The constructor shows nothing; show maps the dialog and may run
 * an event loop until the caller's integer changes, which the answer has to bring about. hide only
 * unmaps the shell, so the window can be shown again, and the destructor destroys the widgets. A
 * modal window sets the not-allowed cursor on the registered shells, and hide takes it off.
 */
#include "QuestionWindow.h"

#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <cstdarg>
#include <string>

#include "ShellUtil.h"

namespace {
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s ? s : "")); }
}

QuestionWindow::QuestionWindow(Widget parent, const char *title, const char *question, void *data,
                               QuestionAnswer answer, ...)
    : data_(data), answer_(answer)
{
    dialog = XmCreateQuestionDialog(parent, const_cast<char *>("questionDialog"), nullptr, 0);
    if (question)
        setQuestion(question);
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON})
        XtUnmanageChild(XmMessageBoxGetChild(dialog, child));
    va_list labels;
    va_start(labels, answer);
    // The labels must end with a null pointer, or this loop reads past the arguments.
    while (const char *name = va_arg(labels, const char *)) {
        XmString s = xm(name);
        const std::string widgetName = "QuestionWindowButton" + std::to_string(buttons_.size());
        Widget b = XtVaCreateManagedWidget(widgetName.c_str(), xmPushButtonWidgetClass, dialog, XmNlabelString, s,
                                           XmNuserData, static_cast<XtPointer>(this), nullptr);
        XmStringFree(s);
        // The size before push_back is this button's number, from 0. It fills the client data, so
        // the window itself travels in XmNuserData.
        XtAddCallback(b, XmNactivateCallback, onButton, reinterpret_cast<XtPointer>(buttons_.size()));
        buttons_.push_back(b);
    }
    va_end(labels);
    Widget shell = XtParent(dialog);
    // Leaves a window-manager close to onClose alone; Motif would otherwise act on the shell
    // itself.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    if (title)
        XtVaSetValues(shell, XmNtitle, title, nullptr);
    XmAddWMProtocolCallback(shell, XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            onClose, this);
}

QuestionWindow::~QuestionWindow()
{
    if (shown_ && modal_)
        hide();
    // A pending timer holds this object's pointer.
    if (raiseTimer_)
        XtRemoveTimeOut(raiseTimer_);
    XtDestroyWidget(XtParent(dialog));
}

void QuestionWindow::show(unsigned char style, int *wait)
{
    XtVaSetValues(dialog, XmNdialogStyle, style, nullptr);
    XtManageChild(dialog);
    // After a hide the dialog is still managed, so XtManageChild does nothing and the shell must
    // be mapped here.
    XMapWindow(XtDisplay(dialog), XtWindow(XtParent(dialog)));
    shown_ = true;
    if (style) {
        modal_ = true;
        forAllShells(setNoNoCursor);
    }
    if (!wait)
        return;
    const int entry = *wait;
    XtAppContext app = XtWidgetToApplicationContext(dialog);
    // The loop uses only locals and *wait, so the answer may delete this window. If *wait starts
    // at 0, storing 1 ends the loop.
    while (*wait == entry) {
        XEvent event;
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
    }
}

void QuestionWindow::hide()
{
    shown_ = false;
    if (modal_)
        forAllShells(unsetNoNoCursor);
    Widget shell = XtParent(dialog);
    if (XtIsRealized(shell))
        XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

void QuestionWindow::setQuestion(const char *text)
{
    XmString s = xm(text);
    XtVaSetValues(dialog, XmNmessageString, s, nullptr);
    XmStringFree(s);
}

void QuestionWindow::front()
{
    Widget shell = XtParent(dialog);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void QuestionWindow::forceToFront(int ms)
{
    raiseInterval_ = ms;
    // One timer at most is pending. An interval of 0 lets it fire once more and then ends the
    // cycle.
    if (ms > 0 && !raiseTimer_)
        raiseTimer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(dialog), static_cast<unsigned long>(ms), raise, this);
}

void QuestionWindow::raise(XtPointer client, XtIntervalId *)
{
    auto *self = static_cast<QuestionWindow *>(client);
    // This timer is spent; with its id left set, forceToFront would not arm the next one.
    self->raiseTimer_ = 0;
    self->front();
    self->forceToFront(self->raiseInterval_);
}

void QuestionWindow::onButton(Widget b, XtPointer client, XtPointer)
{
    XtPointer self = nullptr;
    XtVaGetValues(b, XmNuserData, &self, nullptr);
    auto *w = static_cast<QuestionWindow *>(self);
    if (w->answer_)
        w->answer_(w, w->data_, static_cast<int>(reinterpret_cast<std::size_t>(client)));
}

void QuestionWindow::onClose(Widget, XtPointer client, XtPointer)
{
    auto *w = static_cast<QuestionWindow *>(client);
    // With three buttons, numbered 0 to 2, a close answers 3.
    if (w->answer_)
        w->answer_(w, w->data_, static_cast<int>(w->buttons_.size()));
}
