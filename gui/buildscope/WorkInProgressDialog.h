// A "working" message with Close and Stop while time passes or work goes on. It polls on a
// timer and deletes itself when it ends: done (finished), timeOut (limit reached), cancel
// (Stop pressed); subclasses fill those hooks and isFinished. Made with new.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

class WorkInProgressDialog {
public:
    WorkInProgressDialog() = default;
    WorkInProgressDialog(Widget parent, const char *message);
    WorkInProgressDialog(const WorkInProgressDialog &) = delete;
    WorkInProgressDialog &operator=(const WorkInProgressDialog &) = delete;
    virtual ~WorkInProgressDialog();

    // One poll: the interval passes; the dialog may end and delete itself here.
    virtual void intervalCheck();
    virtual void start();
    virtual void start(Widget parent);
    virtual void stop();
    virtual void hide();
    virtual void updateDisplay() {}
    virtual void cancel() {}
    virtual bool isFinished() { return false; }
    virtual void done() {}
    virtual void timeOut() {}
    virtual void closed() {}
    // Lets pending input reach the dialog (its Stop button): the stopped flag.
    virtual bool interruptTest();

    void setMessage(const char *text);
    void updateMessage(const char *text);
    void flush();

    int timeLimit = -1;  // ms, -1: none
    int interval = 125;  // ms
    int elapsed = 0;
    bool stopEnabled = true;
    bool stopped = false;
    bool centerOnScreen = false;
    bool modal = true;
    Widget shell = nullptr, box = nullptr;

private:
    static void poll(XtPointer, XtIntervalId *);
    static void onClose(Widget, XtPointer, XtPointer);
    static void onStop(Widget, XtPointer, XtPointer);
    void removeTimer();
    void discardInput();

    std::string message_;
    Widget parent_ = nullptr;
    XtIntervalId timer_ = 0;
    bool firing_ = false;  // intervalCheck runs from the timer itself
};
