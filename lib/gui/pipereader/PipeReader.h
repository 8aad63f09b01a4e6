// One command run as a child whose standard output and standard error, merged on one pipe,
// are handed over line by line; the end of the run is reported once, after both the end of
// output and the reaping of the child.
//
// The child runs in a process group of its own under the user's file-creation mask. PipeReader
// reads the pipe to its end inside exec and then waits for its child; MotifPipeReader reads it
// from the Xt loop. Subclasses override the hooks; an override of readPipe, closedPipeHandler
// or childExitHandler calls the base's.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

enum PipeReaderStatus {
    PIPE_READER_NOTHING = 0,
    PIPE_READER_PIPE_FAILED = 1,
    PIPE_READER_FORK_FAILED = 2,
    PIPE_READER_EXEC_FAILED = 3,  // raised in the child
    PIPE_READER_READ_FAILED = 4,
    PIPE_READER_EXITED_NORMALLY = 5,
    PIPE_READER_EXITED_ABNORMALLY = 6,
    PIPE_READER_ABORTED = 7,
    PIPE_READER_KILLED = 8,
};

class PipeReader;

// The registry of running readers. addPipeReader has READER hear of its child's end (null for a
// null reader); deletePipeReader takes READER off, its child still reaped without it: READER,
// or null when it was not registered.
PipeReader *addPipeReader(PipeReader *reader);
PipeReader *deletePipeReader(PipeReader *reader);

class PipeReader {
public:
    // COMMAND runs as "sh" "-c" COMMAND, sh looked up on PATH.
    explicit PipeReader(const char *command, void *userData = nullptr);
    // ARGV[0], looked up on PATH, runs with ARGV and no shell; SHOWN stands for it in messages.
    PipeReader(std::vector<std::string> argv, std::string shown, void *userData = nullptr);
    virtual ~PipeReader();
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    // Starts the child: 0 when it runs, 1 when pipe failed, 2 when the fork failed (both
    // reported through errorHandler).
    virtual int exec();
    // SIGTERM to the child's process group, unless the child has been reaped; once more when
    // the child has ended, before it is reaped.
    virtual void killChild();

    const std::string &command() const { return shown_; }
    pid_t pid() const { return pid_; }
    int exitCode() const { return exitCode_; }
    int waitStatus() const { return waitStatus_; }
    void *userData() const { return userData_; }

protected:
    virtual void preExec();
    virtual void postExec();
    // One read, then the bytes, a failure or the end of output.
    virtual void readPipe();
    // One read of at most sizeof buffer_ bytes into buffer_: what read returned.
    virtual int readBuffer();
    // Cuts BYTES into lines; only a newline ends a line.
    virtual void processInputBuffer(const char *bytes, int count);
    // A whole line; LENGTH counts its newline (none on a last line without one). The byte at
    // TEXT[LENGTH] is a writable NUL.
    virtual void processLine(char *text, int length);
    // The end of output (after the last line).
    virtual void closedPipeHandler();
    // The child has been reaped (waitStatus, exitCode).
    virtual void childExitHandler();
    // The report: a failure to start, or the one end of a run.
    virtual void errorHandler(PipeReaderStatus status);
    // Stops reading: the read end is closed.
    virtual void stopReading();

    // The format of STATUS's text: the utility library's catalogue.
    virtual const char *statusFormat(PipeReaderStatus status) const;
    // STATUS's text filled with the prefix, the command, the process id, exit code or signal.
    std::string statusMessage(PipeReaderStatus status) const;
    // Runs when the child is reaped, also after the reader is gone.
    void onReap(std::function<void()> hook) { reapHook_ = std::move(hook); }

    int readFd() const { return readFd_; }
    bool running() const { return pid_ > 0 && !childExited_; }

    const char *prefix_;
    char buffer_[1024];

private:
    friend PipeReader *addPipeReader(PipeReader *reader);
    friend PipeReader *deletePipeReader(PipeReader *reader);

    [[noreturn]] void runChild(const std::vector<char *> &argv);
    void childReaped(int status);
    void endIfDone();

    std::vector<std::string> argv_;
    std::string shown_;
    void *userData_;
    int readFd_ = -1;
    int writeFd_ = -1;
    pid_t pid_ = 0;
    std::string line_;
    bool childExited_ = false;
    bool pipeClosed_ = false;
    bool readFailed_ = false;
    bool killedByUser_ = false;
    bool reported_ = false;
    bool registered_ = false;
    int exitCode_ = 0;
    int waitStatus_ = 0;
    std::function<void()> reapHook_;
};
