/*
 * Keeps the parameters of the registered tools in a text file. Loading splits each line and hands
 * it to the tool it names. Saving opens the file and calls each tool, which writes back through
 * saveParameter or saveInteger, so those two have an effect only while saveSession runs. A write
 * error is held in failed_ until the end, when the old file is put back.
 */
#include "Session.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "ShellUtil.h"
#include "Tool.h"

namespace {
constexpr int max_extent = 30000;

unsigned short extent(int value) { return value < 0 || value > max_extent ? 0 : static_cast<unsigned short>(value); }
}

Session::Session(const char *name, const char *directory)
{
    const std::string joined = std::string(directory ? directory : "~/") + "/" + name;
    char *normal = normalizePath(joined.c_str());
    path_ = normal;
    std::free(normal);
}

Session::~Session()
{
    if (file_)
        std::fclose(file_);
}

void Session::loadSession()
{
    std::ifstream in(path_);
    std::string line;
    int major = 0, minor = 0;
    if (!std::getline(in, line) || std::sscanf(line.c_str(), "version=%d.%d", &major, &minor) != 2)
        return;
    while (std::getline(in, line)) {
        // The first dot ends the tool and the first equal sign after it ends the parameter:
        // "make.a.b=c=d" gives tool "make", parameter "a.b" and value "c=d". Lines without both
        // signs are skipped, as are unknown tools.
        const std::size_t dot = line.find('.');
        const std::size_t equal = dot == std::string::npos ? dot : line.find('=', dot + 1);
        if (equal == std::string::npos)
            continue;
        const std::string tool = line.substr(0, dot);
        if (Tool *registered = findLocalRegisteredTool(tool.c_str()))
            registered->loadSessionParameter(line.substr(dot + 1, equal - dot - 1).c_str(),
                                             line.substr(equal + 1).c_str());
    }
}

bool Session::saveSession()
{
    const std::string backup = path_ + ".bak";
    // True only when a backup was really made, which decides below between putting it back and
    // just removing the new file.
    const bool saved = access(path_.c_str(), F_OK) == 0 && std::rename(path_.c_str(), backup.c_str()) == 0;
    file_ = std::fopen(path_.c_str(), "w");
    failed_ = !file_;
    if (file_) {
        write("version=1.0\n");
        for (const ToolEntry &entry : getLocalTools())
            entry.tool->saveSession(*this);
        // Output is buffered, so a full disk may show only at the close.
        if (std::fclose(file_) != 0)
            failed_ = true;
        // Keeps the destructor from closing the file again.
        file_ = nullptr;
    }
    if (failed_) {
        // The old session comes back whole; a part of the new one is worth nothing.
        if (saved)
            std::rename(backup.c_str(), path_.c_str());
        else
            unlink(path_.c_str());
        return false;
    }
    if (saved)
        unlink(backup.c_str());
    return true;
}

void Session::write(const std::string &text)
{
    // After the first short write nothing more is written.
    if (file_ && !failed_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        failed_ = true;
}

void Session::saveParameter(const char *tool, const char *parameter, const char *value)
{
    write(std::string(tool) + "." + parameter + "=" + value + "\n");
}

void Session::saveInteger(const char *tool, const char *parameter, int value)
{
    saveParameter(tool, parameter, std::to_string(value).c_str());
}

int parseRectangle(const char *text, XRectangle *rectangle)
{
    int x, y, width, height;
    // The rectangle is left untouched on failure. "{10,20,40000,300}" is accepted and gives width
    // 0 and height 300.
    if (std::sscanf(text, "{%d,%d,%d,%d}", &x, &y, &width, &height) != 4)
        return -1;
    *rectangle = {static_cast<short>(x), static_cast<short>(y), extent(width), extent(height)};
    return 0;
}

std::string formatRectangle(const XRectangle &rectangle)
{
    // The sizes pass the same limit as in parseRectangle, so what is written reads back equal.
    return "{" + std::to_string(rectangle.x) + "," + std::to_string(rectangle.y) + "," +
           std::to_string(extent(rectangle.width)) + "," + std::to_string(extent(rectangle.height)) + "}";
}

int parsePoint(const char *text, XPoint *point)
{
    int x, y;
    if (std::sscanf(text, "{%d,%d}", &x, &y) != 2)
        return -1;
    *point = {static_cast<short>(x), static_cast<short>(y)};
    return 0;
}

std::string formatPoint(const XPoint &point)
{
    return "{" + std::to_string(point.x) + "," + std::to_string(point.y) + "}";
}
