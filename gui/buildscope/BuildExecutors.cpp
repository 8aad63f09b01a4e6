#include "BuildExecutors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <unistd.h>

#include "BuildRequest.h"
#include "ChildNotifiers.h"
#include "child_calls.h"

namespace {
BuildChartDriver *chartDriver = nullptr;
}

int BuildExecutor::spawnShell(const std::string &line)
{
    argv_[0] = const_cast<char *>("sh");
    argv_[1] = const_cast<char *>("-c");
    setShellLine(line);
    return spawnvp("sh", argv_);
}

void BuildExecutor::showStopped()
{
    setSignal(0);
    childExit(16);
}

void BuildExecutor::setShellLine(const std::string &line)
{
    line_ = line;
    argv_[2] = line_.data();
}

void BuildExecutor::afterForkChild()
{
    ExecuteInteractiveCommand::afterForkChild();
    putenv(const_cast<char *>("QDEV_EXPAND_ERRORS=HTML"));
}

void BuildExecutor::childExit(int status)
{
    ExecuteInteractiveCommand::childExit(status);
    if (signal_ == 0)
        exitHandled_ = true;
}

void Bs_exec_other_cmd::failedExec(const char *path, char *const[])
{
    printf(dgettext("buildscope", "Couldn't execute command '%s': %s\n"), path, strerror(errno));
    fflush(stdout);
}

XtIntervalId BuildChartDriver::addTimeOut(unsigned long ms, XtTimerCallbackProc proc, XtPointer data)
{
    return XtAppAddTimeOut(childNotifierAppContext(), ms, proc, data);
}

void BuildChartDriver::removeTimeOut(XtIntervalId id) { XtRemoveTimeOut(id); }

void Bs_exec_hivebuild_cmd::setChartDriver(BuildChartDriver *driver) { chartDriver = driver; }

Bs_exec_hivebuild_cmd::~Bs_exec_hivebuild_cmd()
{
    releaseMessages();
    afterForkFailed();
}

bool Bs_exec_hivebuild_cmd::beforeFork()
{
    setSignal(1);
    exitHandled_ = false;
    if (childCalls().makePipe(messagePipe_) != 0)
        return false;
    if (!ExecuteInteractiveCommand::beforeFork()) {
        int saved = errno;
        afterForkFailed();
        errno = saved;
        return false;
    }
    // Without the program there is nothing to run: a start that fails, not an empty line.
    if (request_.generate_command_line(messagePipe_[1])) {
        afterForkFailed();
        errno = ENOENT;
        return false;
    }
    setShellLine(request_.commandLine());
    return true;
}

void Bs_exec_hivebuild_cmd::afterForkFailed()
{
    ExecuteInteractiveCommand::afterForkFailed();
    closeDescriptor(messagePipe_[0]);
    closeDescriptor(messagePipe_[1]);
}

void Bs_exec_hivebuild_cmd::afterForkParent(int pid)
{
    closeDescriptor(messagePipe_[1]);
    // The output pipe, its input source and the process group (no input pipe: -1).
    BuildExecutor::afterForkParent(pid);
    messageFile_ = fdopen(messagePipe_[0], "r");
    xdrstdio_create(&xdr_, messageFile_, XDR_DECODE);
    released_ = false;
    if (XtAppContext app = childNotifierAppContext())
        messageInputId_ =
            XtAppAddInput(app, messagePipe_[0], reinterpret_cast<XtPointer>(XtInputReadMask), messageReady, this);
    if (chartDriver && chartDriver->hivebuildPresent())
        armTimer();
}

void Bs_exec_hivebuild_cmd::afterForkChild()
{
    BuildExecutor::afterForkChild();
    close(messagePipe_[0]);
    // The -O descriptor stays open in make.
    fcntl(messagePipe_[1], F_SETFD, 0);
}

void Bs_exec_hivebuild_cmd::childExit(int status)
{
    BuildExecutor::childExit(status);
    releaseMessages();
}

void Bs_exec_hivebuild_cmd::releaseMessages()
{
    if (released_)
        return;
    released_ = true;
    xdr_destroy(&xdr_);
    if (messageInputId_)
        XtRemoveInput(messageInputId_);
    messageInputId_ = 0;
    fclose(messageFile_);  // closes the read end
    messageFile_ = nullptr;
    messagePipe_[0] = -1;
    if (timerId_ && chartDriver)
        chartDriver->removeTimeOut(timerId_);
    timerId_ = 0;
}

void Bs_exec_hivebuild_cmd::armTimer()
{
    updateInterval_ = static_cast<unsigned long>(chartDriver->updateIntervalSeconds()) * 1000;
    timerId_ = chartDriver->addTimeOut(updateInterval_, timerTick, this);
}

void Bs_exec_hivebuild_cmd::messageReady(XtPointer self, int *, XtInputId *)
{
    auto command = static_cast<Bs_exec_hivebuild_cmd *>(self);
    if (chartDriver) {
        chartDriver->readMessage(&command->xdr_);
        if (feof(command->messageFile_) || ferror(command->messageFile_)) {
            XtRemoveInput(command->messageInputId_);
            command->messageInputId_ = 0;
        }
        return;
    }
    // Nobody reads the messages: drain them so that the source does not spin.
    char buf[4096];
    if (read(command->messagePipe_[0], buf, sizeof buf) <= 0) {
        XtRemoveInput(command->messageInputId_);
        command->messageInputId_ = 0;
    }
}

void Bs_exec_hivebuild_cmd::timerTick(XtPointer self, XtIntervalId *)
{
    auto command = static_cast<Bs_exec_hivebuild_cmd *>(self);
    command->timerId_ = 0;
    if (!chartDriver)
        return;
    chartDriver->chartTick();
    command->armTimer();
}
