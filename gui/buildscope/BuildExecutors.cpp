// Before any X header: Xlib's Status macro clashes with the decoder's.
#include "wsk_jobmsg_decode.h"

#include "BuildExecutors.h"

#include <cerrno>
#include <cstdio>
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

// The vector and the line are members, so a beforeFork() hook can still swap the line through
// setShellLine() after spawnvp has been given argv_. The fourth element stays null and ends the
// vector.
int BuildExecutor::spawnShell(const std::string &line)
{
    argv_[0] = const_cast<char *>("sh");
    argv_[1] = const_cast<char *>("-c");
    setShellLine(line);
    return spawnvp("sh", argv_);
}

void BuildExecutor::showStopped()
{
    // Zero makes childExit() set exitHandled_. The call that follows is virtual, so a hivebuild
    // command also drains and releases its message pipe here.
    setSignal(0);
    childExit(16);
}

void BuildExecutor::setShellLine(const std::string &line)
{
    line_ = line;
    // argv_[2] points into line_, whose buffer may move on assignment, so the two must change
    // together.
    argv_[2] = line_.data();
}

void BuildExecutor::afterForkChild()
{
    ExecuteInteractiveCommand::afterForkChild();
    // Runs in the child, so the GUI's own environment stays as it is. putenv keeps the pointer
    // instead of copying, which a string literal allows.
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
    // stdout is buffered when it is a pipe; without the flush the message could be lost if the
    // child ends without the usual exit handling.
    fflush(stdout);
}

XtIntervalId BuildChartDriver::addTimeOut(unsigned long ms, XtTimerCallbackProc proc, XtPointer data)
{
    return XtAppAddTimeOut(childNotifierAppContext(), ms, proc, data);
}

void BuildChartDriver::removeTimeOut(XtIntervalId id) { XtRemoveTimeOut(id); }

void Bs_exec_hivebuild_cmd::setChartDriver(BuildChartDriver *driver) { chartDriver = driver; }

// Covers a command destroyed in the middle of a build: the input source and timer hold a pointer
// to this object and must be gone before it is.
Bs_exec_hivebuild_cmd::~Bs_exec_hivebuild_cmd()
{
    releaseMessages();
    afterForkFailed();
}

// The message pipe is made before the command line, because the line carries the number of its
// write end. Each failure closes what was opened and leaves errno for the caller, saved around
// calls that could change it.
bool Bs_exec_hivebuild_cmd::beforeFork()
{
    setSignal(1);
    exitHandled_ = false;
    if (childCalls().makePipe(messagePipe_) != 0) {
        const int saved = errno;
        std::fputs(gettext("popen failed\n"), stderr);
        errno = saved;
        return false;
    }
    if (!ExecuteInteractiveCommand::beforeFork()) {
        const int saved = errno;
        std::fputs(gettext("popen failed\n"), stderr);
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
    // While the parent held a write end of its own, reading would never reach the end of the pipe.
    closeDescriptor(messagePipe_[1]);
    // The output pipe, its input source and the process group (no input pipe: -1).
    BuildExecutor::afterForkParent(pid);
    // Another program writes the pipe: a message cut in two must never block the loop.
    fcntl(messagePipe_[0], F_SETFL, fcntl(messagePipe_[0], F_GETFL) | O_NONBLOCK);
    // Nothing from an earlier build may carry over: leftover bytes would be decoded as the start
    // of the first new message.
    pending_.clear();
    decoding_ = true;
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

// The drain ends on an empty pipe as well as on a closed one, so a process that still holds the
// write end can't keep the GUI waiting. After showStopped() the pipe is already released, and the
// child's real end finds nothing to read.
void Bs_exec_hivebuild_cmd::childExit(int status)
{
    // What the pipe still holds comes before the end of the build.
    while (!released_ && messageInputId_ && readMessages() == PipeRead::more) {
    }
    BuildExecutor::childExit(status);
    releaseMessages();
}

void Bs_exec_hivebuild_cmd::releaseMessages()
{
    // Makes a second call harmless, since the end of the build, a stop and the destructor all come
    // here. The flag starts true, so a command that never forked has nothing to release.
    if (released_)
        return;
    released_ = true;
    if (messageInputId_)
        XtRemoveInput(messageInputId_);
    messageInputId_ = 0;
    closeDescriptor(messagePipe_[0]);
    pending_.clear();
    if (timerId_ && chartDriver)
        chartDriver->removeTimeOut(timerId_);
    timerId_ = 0;
}

void Bs_exec_hivebuild_cmd::armTimer()
{
    // Seconds become milliseconds, so 5 gives 5000. The interval is asked for at every arming, so
    // a changed chart option takes effect after the next tick.
    updateInterval_ = static_cast<unsigned long>(chartDriver->updateIntervalSeconds()) * 1000;
    timerId_ = chartDriver->addTimeOut(updateInterval_, timerTick, this);
}

void Bs_exec_hivebuild_cmd::messageReady(XtPointer self, int *, XtInputId *)
{
    auto command = static_cast<Bs_exec_hivebuild_cmd *>(self);
    if (command->readMessages() == PipeRead::ended) {
        // A pipe at its end stays readable for good, so the source is removed; otherwise the loop
        // would call this without pause.
        XtRemoveInput(command->messageInputId_);
        command->messageInputId_ = 0;
    }
}

Bs_exec_hivebuild_cmd::PipeRead Bs_exec_hivebuild_cmd::readMessages()
{
    char buf[65536];
    ssize_t got;
    do
        got = read(messagePipe_[0], buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        // At the end a cut message stays undecoded.
        return got < 0 && errno == EAGAIN ? PipeRead::empty : PipeRead::ended;
    // Once decoding has ended the pipe is only drained, so that the child never blocks.
    if (decoding_ && chartDriver) {
        pending_.append(buf, static_cast<size_t>(got));
        decodePending();
    }
    return PipeRead::more;
}

void Bs_exec_hivebuild_cmd::decodePending()
{
    // Takes whole messages off the front and keeps the rest. With 100 bytes pending and two
    // messages of 40, the offset goes to 40, then 80; the third is incomplete, and the last 20
    // bytes wait for the next read.
    size_t at = 0;
    while (at < pending_.size()) {
        Wsk_jobmsg_decoded message = wsk_jobmsg_decode(pending_.data() + at, pending_.size() - at);
        if (message.status == Wsk_jobmsg_decoded::INCOMPLETE)
            break;
        if (message.status == Wsk_jobmsg_decoded::BAD) {
            // Messages are found only by the length of the one before, so after bad bytes there is
            // no known place to start again.
            decoding_ = false;
            pending_.clear();
            return;
        }
        at += message.used;
        chartDriver->handleMessage(std::move(message.object));
    }
    pending_.erase(0, at);
}

void Bs_exec_hivebuild_cmd::timerTick(XtPointer self, XtIntervalId *)
{
    auto command = static_cast<Bs_exec_hivebuild_cmd *>(self);
    // An Xt time-out fires once, so the id is spent by now and must not be removed later;
    // armTimer() sets the next one.
    command->timerId_ = 0;
    if (!chartDriver)
        return;
    chartDriver->chartTick();
    command->armTimer();
}
