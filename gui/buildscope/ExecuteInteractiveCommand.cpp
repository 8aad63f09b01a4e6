/*
 * Connects a child to an output window. beforeFork makes the pipes, afterForkChild puts them on
 * the standard descriptors, and afterForkParent keeps the other ends and watches the output in the
 * Xt loop. outputReady passes output to the window until the window returns false, and childExit
 * drains what is left before it reports the end.
 */
#include "ExecuteInteractiveCommand.h"

#include <initializer_list>
#include <unistd.h>

#include "ChildNotifiers.h"
#include "child_calls.h"

ExecuteInteractiveCommand::~ExecuteInteractiveCommand()
{
    removeHandler();
    closePipes();
}

void ExecuteInteractiveCommand::registerIOWindow(IOWindow *window, int interactive)
{
    window_ = window;
    interactive_ = interactive;
}

void ExecuteInteractiveCommand::removeHandler()
{
    if (inputId_) {
        XtRemoveInput(inputId_);
        inputId_ = 0;
    }
}

void ExecuteInteractiveCommand::setSignal(char c) { signal_ = c; }

void ExecuteInteractiveCommand::closePipes()
{
    for (int *fd : {&outputPipe_[0], &outputPipe_[1], &inputPipe_[0], &inputPipe_[1]})
        closeDescriptor(*fd);
}

bool ExecuteInteractiveCommand::beforeFork()
{
    setSignal(1);
    exitHandled_ = false;
    if (childCalls().makePipe(outputPipe_) != 0)
        return false;
    if (interactive_ && childCalls().makePipe(inputPipe_) != 0) {
        closePipes();
        return false;
    }
    return true;
}

void ExecuteInteractiveCommand::afterForkFailed() { closePipes(); }

void ExecuteInteractiveCommand::afterForkParent(int pid)
{
    // Also here: the window may signal the group before the child has made it.
    setpgid(pid, pid);
    // With the parent's copy of the write end open, the output pipe would never come to
    // end-of-file.
    closeDescriptor(outputPipe_[1]);
    closeDescriptor(inputPipe_[0]);
    if (XtAppContext app = childNotifierAppContext())
        inputId_ = XtAppAddInput(app, outputPipe_[0], reinterpret_cast<XtPointer>(XtInputReadMask), outputReady, this);
    if (window_)
        window_->registerProcessGroup(pid, inputPipe_[1]);
}

void ExecuteInteractiveCommand::outputReady(XtPointer self, int *fd, XtInputId *)
{
    auto command = static_cast<ExecuteInteractiveCommand *>(self);
    // A pipe at end-of-file stays readable, so a source left in place would call here again and
    // again.
    if (!command->window_ || !command->window_->processOutput(*fd))
        command->removeHandler();
}

void ExecuteInteractiveCommand::afterForkChild()
{
    setpgid(0, 0);
    close(outputPipe_[0]);
    if (interactive_) {
        close(inputPipe_[1]);
        dupOnto(inputPipe_[0], STDIN_FILENO);
        // A pipe end that already is descriptor 0 must stay open, as it is the child's standard
        // input now.
        if (inputPipe_[0] != STDIN_FILENO)
            close(inputPipe_[0]);
    }
    dupOnto(outputPipe_[1], STDOUT_FILENO);
    dupOnto(outputPipe_[1], STDERR_FILENO);
    if (outputPipe_[1] > STDERR_FILENO)
        close(outputPipe_[1]);
}

void ExecuteInteractiveCommand::childExit(int status)
{
    if (exitHandled_)
        return;
    removeHandler();
    if (window_)
        while (window_->processOutput(outputPipe_[0])) {
        }
    // Closed before the window's report: if the window starts the next command from its childExit,
    // the new pipes go into these same fields, and a later close would destroy them.
    closePipes();
    if (window_)
        window_->childExit(status);
}
