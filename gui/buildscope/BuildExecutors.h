// The executors of build requests: "sh -c" with the request's line as a child in its own
// process group, output and errors on one pipe, QDEV_EXPAND_ERRORS=HTML in its environment.
// Bs_exec_other_cmd runs plain make; Bs_exec_hivebuild_cmd runs hivebuild with a message pipe
// (its write end given with -O) read without blocking and decoded in the loop, and a chart timer.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

#include "ExecuteInteractiveCommand.h"

class Bs_build_target;
class RWCollectable;

class BuildExecutor : public ExecuteInteractiveCommand {
public:
    // Starts "sh" "-c" LINE: the pid, or -1 (errno set).
    int spawnShell(const std::string &line);
    // The user's stop, after the group was killed: the end is handled at once for the pseudo
    // status 16; the real end of the killed child then shows and releases nothing.
    void showStopped();

protected:
    // The line that the shell gets; before the fork a hook may still replace it.
    void setShellLine(const std::string &line);
    void afterForkChild() override;
    void childExit(int status) override;

private:
    std::string line_;
    char *argv_[4] = {};
};

class Bs_exec_other_cmd : public BuildExecutor {
protected:
    void failedExec(const char *path, char *const argv[]) override;
};

// What a hivebuild build needs of the build window: its job messages, the chart's clock and
// the time-outs that drive it.
class BuildChartDriver {
public:
    virtual ~BuildChartDriver() = default;
    virtual bool hivebuildPresent() = 0;
    // The chart options' update interval, in seconds.
    virtual int updateIntervalSeconds() = 0;
    // One decoded message, in the order of the pipe.
    virtual void handleMessage(std::unique_ptr<RWCollectable> message) = 0;
    // One tick of the chart clock while the build runs.
    virtual void chartTick() = 0;
    virtual XtIntervalId addTimeOut(unsigned long ms, XtTimerCallbackProc proc, XtPointer data);
    virtual void removeTimeOut(XtIntervalId id);
};

class Bs_exec_hivebuild_cmd : public BuildExecutor {
public:
    explicit Bs_exec_hivebuild_cmd(Bs_build_target &request) : request_(request) {}
    ~Bs_exec_hivebuild_cmd() override;
    // The driver of every hivebuild build (none: messages are read and dropped, no timer).
    static void setChartDriver(BuildChartDriver *driver);

protected:
    bool beforeFork() override;
    void afterForkParent(int pid) override;
    void afterForkFailed() override;
    void afterForkChild() override;
    void childExit(int status) override;

private:
    static void messageReady(XtPointer self, int *fd, XtInputId *id);
    static void timerTick(XtPointer self, XtIntervalId *id);
    enum class PipeRead { more, empty, ended };
    // One read of the pipe; every whole message read so far is handled.
    PipeRead readMessages();
    void decodePending();
    void armTimer();
    void releaseMessages();

    Bs_build_target &request_;
    int messagePipe_[2] = {-1, -1};
    unsigned long updateInterval_ = 0;
    XtIntervalId timerId_ = 0;
    std::string pending_;   // bytes read and not yet decoded: the start of a message
    bool decoding_ = false; // cleared for the rest of the build by bytes that are no message
    XtInputId messageInputId_ = 0;
    bool released_ = true;
};
