/*
 * Shows a working message and drives its own end from an Xt timer. start builds and maps the
 * dialog and arms the timer; poll leads to intervalCheck, which adds up the time and then either
 * arms the next timer or calls stop, one of the hooks done, timeOut or cancel, and delete. Close
 * removes the widgets but leaves the timer running, so the object polls on without a shell. The
 * Stop button just sets a flag, which the next poll sees through interruptTest.
 */
#include "WorkInProgressDialog.h"

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <libintl.h>

#include "ShellUtil.h"

namespace {
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s ? s : "")); }
constexpr long input_events = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
}

WorkInProgressDialog::WorkInProgressDialog(Widget parent, const char *message)
    : message_(message ? message : ""), parent_(parent)
{
}

WorkInProgressDialog::~WorkInProgressDialog()
{
    // A timer left armed would call poll with a deleted object.
    removeTimer();
    hide();
}

void WorkInProgressDialog::start(Widget parent)
{
    parent_ = parent;
    start();
}

void WorkInProgressDialog::start()
{
    // The shell is not mapped when managed, so that the window can be realized and given its
    // attributes before XMapWindow shows it. XmDO_NOTHING leaves the window manager's close to
    // onClose.
    shell = XtVaCreatePopupShell("wip dialog shell", xmDialogShellWidgetClass, parent_, XmNmappedWhenManaged, False,
                                 XmNmwmDecorations, MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU,
                                 XmNallowShellResize, True, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False),
                            onClose, this);
    XmString text = xm(message_.c_str()), title = xm(gettext("Forgebay: Message")), close = xm(gettext("Close"));
    // The OK button serves as Close and the Cancel button as Stop. With XmNautoUnmanage on, Motif
    // would take the box down at a press of Stop, before the poll that handles it.
    box = XtVaCreateWidget("wip dialog", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_WORKING,
                           XmNmessageString, text, XmNdialogTitle, title, XmNdialogStyle,
                           modal ? XmDIALOG_PRIMARY_APPLICATION_MODAL : XmDIALOG_MODELESS, XmNallowOverlap, False,
                           XmNresizePolicy, XmRESIZE_GROW, XmNokLabelString, close, XmNautoUnmanage, False, nullptr);
    XmStringFree(text);
    XmStringFree(title);
    XmStringFree(close);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, onClose, this);
    if (stopEnabled) {
        XmString stopLabel = xm(gettext("Stop"));
        XtVaSetValues(box, XmNcancelLabelString, stopLabel, nullptr);
        XmStringFree(stopLabel);
        XtAddCallback(box, XmNcancelCallback, onStop, this);
    } else {
        XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    }
    XtManageChild(box);
    if (centerOnScreen)
        centerDialogOnScreen(box);
    XtRealizeWidget(shell);
    XSetWindowAttributes a{};
    a.backing_store = WhenMapped;
    XChangeWindowAttributes(XtDisplay(box), XtWindow(box), CWBackingStore, &a);
    // hide undoes this under the same test, so modal must not change while the dialog is up.
    if (modal)
        forAllShells(setNoNoCursor);
    XMapWindow(XtDisplay(shell), XtWindow(shell));
    timer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(shell), static_cast<unsigned long>(interval), poll, this);
    ForceWindowUpdate(box);
}

void WorkInProgressDialog::removeTimer()
{
    if (timer_)
        XtRemoveTimeOut(timer_);
    timer_ = 0;
}

void WorkInProgressDialog::discardInput()
{
    XEvent event;
    while (XCheckMaskEvent(XtDisplay(shell), input_events, &event)) {
    }
}

void WorkInProgressDialog::stop()
{
    if (shell) {
        elapsed = 0;
        stopped = false;
        // Throws away keys and clicks that piled up meanwhile; it needs the shell's display and so
        // comes before hide.
        discardInput();
        removeTimer();
        hide();
    } else {
        removeTimer();
    }
}

// May be called repeatedly: without a shell it does nothing. The box goes as the shell's child.
void WorkInProgressDialog::hide()
{
    if (!shell)
        return;
    if (modal)
        forAllShells(unsetNoNoCursor);
    XtDestroyWidget(shell);
    shell = box = nullptr;
}

bool WorkInProgressDialog::interruptTest()
{
    if (!shell)
        return stopped;
    flush();
    // Kept in a local because a Close dispatched in the loop sets shell to null.
    Display *display = XtDisplay(shell);
    XEvent event;
    // Input whose widget lies inside the shell is dispatched; other key and pointer events are
    // taken off the queue and dropped.
    while (XCheckMaskEvent(display, input_events, &event)) {
        Widget target = XtWindowToWidget(display, event.xany.window);
        for (Widget w = target; w; w = XtParent(w))
            if (w == shell) {
                XtDispatchEvent(&event);
                break;
            }
    }
    return stopped;
}

// May delete the object, so a caller must not touch it afterwards.
void WorkInProgressDialog::intervalCheck()
{
    if (!timer_)
        return;  // not started, or ended
    // Xt has already dropped a timeout that fired; one still pending, on a direct call, must be
    // removed or a second poll would follow.
    if (!firing_)
        XtRemoveTimeOut(timer_);
    timer_ = 0;
    firing_ = false;
    elapsed += interval;
    const bool withinLimit = timeLimit < 0 || elapsed < timeLimit;
    // Finishing counts before Stop and the limit, but work that ends past the limit reports
    // timeOut instead of done.
    if (isFinished()) {
        stop();
        withinLimit ? done() : timeOut();
        delete this;
        return;
    }
    if (interruptTest()) {
        stop();
        cancel();
        delete this;
    } else if (withinLimit) {
        // Uses the parent's context, since Close may have destroyed the shell.
        timer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(parent_), static_cast<unsigned long>(interval), poll, this);
    } else {
        stop();
        timeOut();
        delete this;
    }
}

void WorkInProgressDialog::poll(XtPointer client, XtIntervalId *)
{
    auto *self = static_cast<WorkInProgressDialog *>(client);
    self->firing_ = true;
    self->intervalCheck();
}

void WorkInProgressDialog::onClose(Widget, XtPointer client, XtPointer)
{
    auto *self = static_cast<WorkInProgressDialog *>(client);
    self->hide();
    self->closed();
}

void WorkInProgressDialog::onStop(Widget, XtPointer client, XtPointer) { static_cast<WorkInProgressDialog *>(client)->stopped = true; }

void WorkInProgressDialog::setMessage(const char *text) { message_ = text ? text : ""; }

// The text is kept even without a box, and start then shows it.
void WorkInProgressDialog::updateMessage(const char *text)
{
    setMessage(text);
    if (box) {
        XmString s = xm(message_.c_str());
        XtVaSetValues(box, XmNmessageString, s, nullptr);
        XmStringFree(s);
    }
}

void WorkInProgressDialog::flush()
{
    if (!parent_)
        return;
    XFlush(XtDisplay(parent_));
    XmUpdateDisplay(parent_);
}
