// A session file of tool parameters: "version=1.0", then one "<tool>.<parameter>=<value>" line
// each, for the tools of the registry. Also the text forms of rectangles and points.
#pragma once
#include <X11/Xlib.h>
#include <cstdio>
#include <string>

class Session {
public:
    // The file NAME in DIRECTORY (none: the home directory).
    Session(const char *name, const char *directory);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();

    // Hands every line to the registered tool it names; nothing without a "version=N.N" line.
    void loadSession();
    // Writes every registered tool's parameters. The old file is kept as "<path>.bak" while
    // writing and put back when any write or the close fails; false then.
    bool saveSession();
    void saveParameter(const char *tool, const char *parameter, const char *value);
    void saveInteger(const char *tool, const char *parameter, int value);
    const std::string &path() const { return path_; }

private:
    void write(const std::string &text);

    std::FILE *file_ = nullptr;
    bool failed_ = false;
    std::string path_;
};

// "{x,y,width,height}": 0, or -1 unless all four numbers are read. A width or height below 0
// or above 30000 becomes 0.
int parseRectangle(const char *text, XRectangle *rectangle);
std::string formatRectangle(const XRectangle &rectangle);
// "{x,y}": 0, or -1 unless both numbers are read.
int parsePoint(const char *text, XPoint *point);
std::string formatPoint(const XPoint &point);
