// What an output window offers to an interactive command: its process group, its output and
// its end.
#pragma once

class IOWindow {
public:
    virtual ~IOWindow() = default;
    // The child's process group and the descriptor of its standard input (-1 when none).
    virtual void registerProcessGroup(int processGroup, int inputFd) = 0;
    // Reads from FD; true while more output may follow.
    virtual bool processOutput(int fd) = 0;
    virtual void childExit(int status) = 0;
};
