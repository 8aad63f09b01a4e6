// A child in a process group of its own whose standard output and standard error go, on one
// pipe, to an output window through an Xt input source; the window also gets the end, after
// what was left on the pipe.
#pragma once
#include <X11/Intrinsic.h>

#include "ExecuteCommand.h"
#include "IOWindow.h"

class ExecuteInteractiveCommand : public ExecuteCommand {
public:
    ExecuteInteractiveCommand() = default;
    ~ExecuteInteractiveCommand() override;

    // WINDOW gets the output and the end; INTERACTIVE non-zero also gives the child a
    // standard-input pipe, whose write end goes to the window.
    void registerIOWindow(IOWindow *window, int interactive);
    // Removes the input source on the output pipe, if any.
    void removeHandler();
    virtual void setSignal(char c);

protected:
    bool beforeFork() override;
    void afterForkParent(int pid) override;
    void afterForkFailed() override;
    void afterForkChild() override;
    void childExit(int status) override;

    int inputPipe_[2] = {-1, -1};
    int outputPipe_[2] = {-1, -1};
    IOWindow *window_ = nullptr;
    XtInputId inputId_ = 0;
    bool exitHandled_ = false;  // set by an executor after an end it must not report twice
    char signal_ = 0;
    int interactive_ = 0;

private:
    static void outputReady(XtPointer self, int *fd, XtInputId *id);
    void closePipes();
};
