/*
 * Runs a command as a child process, cuts its merged output into lines and reports how the run
 * ended. exec creates the pipe, forks, registers the child with the child watch and hands over to
 * postExec, which here reads until the output ends. The end of the output and the reaping of the
 * child can come in either order; both lead to endIfDone, which reports when the second has
 * happened. The child watch calls back into the reader, so a reader has to be taken off before it
 * is destroyed.
 */
#include "PipeReader.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_calls.h"
#include "child_watch.h"
#include "libutil_cat.h"
#include "pipereader_msgs.h"
#include "wsk_exec.h"

namespace {
std::string formatted(const char *format, ...)
{
    va_list ap, again;
    va_start(ap, format);
    // The measuring pass uses up ap, so the second pass needs its own copy. A format error or an
    // empty result gives an empty string.
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), n + 1, format, again);
    va_end(again);
    return text;
}
}

PipeReader::PipeReader(const char *command, void *userData)
    : PipeReader({"sh", "-c", command}, command, userData)
{
}

PipeReader::PipeReader(std::vector<std::string> argv, std::string shown, void *userData)
    : prefix_(libutil_text(UTIL_PIPE_READER_PREFIX)), buffer_(), argv_(std::move(argv)),
      shown_(std::move(shown)), userData_(userData)
{
}

PipeReader *addPipeReader(PipeReader *reader)
{
    if (!reader)
        return nullptr;
    // The callback keeps a plain pointer to the reader; deletePipeReader, also called by the
    // destructor, has to take it back while the child is still running.
    childWatch(reader->pid_, [reader](pid_t, int status) { reader->childReaped(status); });
    reader->registered_ = true;
    return reader;
}

// The child is still reaped, and the reap hook still runs.
PipeReader *deletePipeReader(PipeReader *reader)
{
    if (!reader || !reader->registered_ || !reader->running())
        return nullptr;
    // The new callback owns the hook and nothing else of the reader, so it can run after the
    // reader's memory is gone.
    childWatch(reader->pid_, [hook = std::move(reader->reapHook_)](pid_t, int) {
        if (hook)
            hook();
    });
    reader->registered_ = false;
    return reader;
}

PipeReader::~PipeReader()
{
    // The child outlives its reader.
    deletePipeReader(this);
    closeDescriptor(readFd_);
    closeDescriptor(writeFd_);
}

int PipeReader::exec()
{
    preExec();
    int fds[2];
    if (childCalls().makePipe(fds) != 0) {
        errorHandler(PIPE_READER_PIPE_FAILED);
        return 1;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // Installed before the fork, so that a child that ends at once is noticed.
    if (!childWatchHold()) {
        closeDescriptor(readFd_);
        closeDescriptor(writeFd_);
        errorHandler(PIPE_READER_PIPE_FAILED);
        return 1;
    }
    // The pointers refer to the strings in argv_, which must stay unchanged until the child has
    // executed. Building the list before the fork spares the child any allocation.
    std::vector<char *> argv;
    for (auto &a : argv_)
        argv.push_back(a.data());
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid;
    {
        Wsk_child_umask_scope mask;
        pid = childCalls().fork();
        if (pid == 0)
            runChild(argv);  // under the mask: it never returns
    }
    if (pid < 0) {
        closeDescriptor(readFd_);
        closeDescriptor(writeFd_);
        childWatchRelease();
        errorHandler(PIPE_READER_FORK_FAILED);
        return 2;
    }
    // addPipeReader watches pid_, so it has to be set first. The hold is released only after the
    // watch exists; otherwise a child that ended at once could be reaped with nobody to tell.
    pid_ = pid;
    // Also here: killChild may run before the child has set its group.
    setpgid(pid, pid);
    addPipeReader(this);
    childWatchRelease();
    // While the parent keeps its write end open, read never sees the end of the output, so this
    // must precede postExec.
    closeDescriptor(writeFd_);
    postExec();
    return 0;
}

void PipeReader::runChild(const std::vector<char *> &argv)
{
    setpgid(0, 0);
    close(readFd_);
    dupOnto(writeFd_, STDOUT_FILENO);
    dupOnto(writeFd_, STDERR_FILENO);
    // If the parent ran with standard output or error closed, the pipe may itself have received
    // number 1 or 2 and must then stay open.
    if (writeFd_ > STDERR_FILENO)
        close(writeFd_);
    execvp(argv[0], argv.data());
    // Standard error is the pipe by now, so the message reaches the parent as output. The _exit
    // below serves an override that returns; it skips the exit handlers and stdio buffers copied
    // from the parent.
    errorHandler(PIPE_READER_EXEC_FAILED);
    _exit(1);
}

void PipeReader::preExec() {}

// Reads to the end of output; the child is reaped when it ends (so that killChild's second
// signal reaches its group while the output is still open), at the latest after the output.
void PipeReader::postExec()
{
    // The loop follows the output, not the child: a background process that inherited the pipe can
    // keep it open after the child has ended. Once the child is reaped, poll is no longer needed
    // and a blocking read is enough.
    while (!pipeClosed_ && !readFailed_) {
        if (running()) {
            pollfd fds[] = {{readFd_, POLLIN, 0}, {childWatchNoticeFd(), POLLIN, 0}};
            // A signal, such as the one for the child's end, can interrupt poll; the loop simply
            // tries again.
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                childWatchReap();
            if (!fds[0].revents)
                continue;
        }
        readPipe();
    }
    // The child may close its output and go on running, so the wait is still needed for the end
    // report.
    if (running())
        childWatchWait(pid_);
}

void PipeReader::readPipe()
{
    if (pipeClosed_ || readFailed_)
        return;
    int n = readBuffer();
    if (n > 0) {
        processInputBuffer(buffer_, n);
    } else if (n < 0) {
        // An interrupted read or one without data is no failure; the state stays as it is for the
        // next call.
        if (errno == EINTR || errno == EAGAIN)
            return;
        readFailed_ = true;
        stopReading();
        endIfDone();
    } else {
        pipeClosed_ = true;
        // A last line without a newline is still waiting in line_. It is delivered before
        // closedPipeHandler, so the end report cannot overtake it.
        if (!line_.empty()) {
            processLine(line_.data(), static_cast<int>(line_.size()));
            line_.clear();
        }
        closedPipeHandler();
    }
}

int PipeReader::readBuffer() { return static_cast<int>(read(readFd_, buffer_, sizeof buffer_)); }

void PipeReader::processInputBuffer(const char *bytes, int count)
{
    const char *end = bytes + count;
    while (bytes < end) {
        auto newline = static_cast<const char *>(std::memchr(bytes, '\n', end - bytes));
        if (!newline) {
            // The unfinished rest waits for the next read: "ab\ncd" followed by "e\n" delivers
            // "ab\n" and then "cde\n".
            line_.append(bytes, end);
            return;
        }
        line_.append(bytes, newline + 1);
        bytes = newline + 1;
        processLine(line_.data(), static_cast<int>(line_.size()));
        line_.clear();
    }
}

void PipeReader::processLine(char *text, int length)
{
    if (length > 0 && text[length - 1] == '\n')
        --length;
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
}

void PipeReader::closedPipeHandler()
{
    stopReading();
    endIfDone();
}

void PipeReader::childExitHandler() { endIfDone(); }

void PipeReader::stopReading() { closeDescriptor(readFd_); }

void PipeReader::childReaped(int status)
{
    // The state is complete before the hook and the handler run, because endIfDone tests
    // childExited_ and reads the status. With registered_ cleared, the destructor no longer sets
    // up a watch for a process that is gone.
    registered_ = false;
    childExited_ = true;
    waitStatus_ = status;
    // A child ended by a signal has no exit code and gets 0 here; endIfDone therefore checks for
    // the signal before it looks at the code.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    if (reapHook_)
        reapHook_();
    childExitHandler();
}

// One report per run, once the output has ended (or failed) and the child has been reaped.
void PipeReader::endIfDone()
{
    if (reported_ || !childExited_ || !(pipeClosed_ || readFailed_))
        return;
    reported_ = true;
    PipeReaderStatus status;
    // The order of the tests decides the report. A read failure outranks everything, and a run
    // stopped by killChild counts as aborted however the child ended, even if it caught SIGTERM
    // and exited with 3.
    if (readFailed_)
        status = PIPE_READER_READ_FAILED;
    else if (killedByUser_)
        status = PIPE_READER_ABORTED;
    else if (WIFSIGNALED(waitStatus_))
        status = PIPE_READER_KILLED;
    else if (exitCode_ != 0)
        status = PIPE_READER_EXITED_ABNORMALLY;
    else
        status = PIPE_READER_EXITED_NORMALLY;
    errorHandler(status);
}

void PipeReader::killChild()
{
    // With pid_ still 0 the kill below would hit the caller's own process group, and after the
    // reaping the number may belong to another process.
    if (!running())
        return;
    killedByUser_ = true;
    // The negative number addresses the whole group, so the commands started by the shell get the
    // signal as well.
    kill(-pid_, SIGTERM);
    childWatchSignalGroupAtEnd(pid_, SIGTERM);
}

const char *PipeReader::statusFormat(PipeReaderStatus status) const
{
    return libutil_text(pipeReaderTextNumber(status));
}

std::string PipeReader::statusMessage(PipeReaderStatus status) const
{
    const char *format = statusFormat(status);
    // Each case passes a different list of arguments, so a catalogue text or translation must keep
    // the placeholders of its status in type and order.
    switch (status) {
    case PIPE_READER_EXEC_FAILED:
        return formatted(format, prefix_, shown_.c_str());
    case PIPE_READER_EXITED_NORMALLY:
    case PIPE_READER_ABORTED:
        return formatted(format, prefix_, static_cast<int>(pid_));
    case PIPE_READER_EXITED_ABNORMALLY:
        return formatted(format, prefix_, static_cast<int>(pid_), exitCode_);
    case PIPE_READER_KILLED:
        // The low seven bits of the wait status hold the signal; the next bit marks a core dump.
        // For example, 139 & 0x7f is 11.
        return formatted(format, prefix_, static_cast<int>(pid_), waitStatus_ & 0x7f);
    default:
        return formatted(format, prefix_);
    }
}

void PipeReader::errorHandler(PipeReaderStatus status)
{
    if (status == PIPE_READER_NOTHING || status > PIPE_READER_KILLED)
        return;
    std::fputs(statusMessage(status).c_str(), stderr);
    // This ends the calling process, so the status may be raised only in the forked child.
    if (status == PIPE_READER_EXEC_FAILED)
        _exit(1);
}
