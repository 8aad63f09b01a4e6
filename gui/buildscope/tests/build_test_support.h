// Helpers of the build tests: a scratch directory, files in it, a shell line's output.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

// A fresh directory under TMPDIR, removed with its contents at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        const char *tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/bsbuild.XXXXXX";
        path = mkdtemp(templ.data());
    }
    ~ScratchDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string &name, const std::string &text = "") const
    {
        std::string p = path + "/" + name;
        std::ofstream(p) << text;
        return p;
    }
    bool exists(const std::string &name) const
    {
        struct stat st;
        return stat((path + "/" + name).c_str(), &st) == 0;
    }
    std::string read(const std::string &name) const
    {
        std::ifstream in(path + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path;
};

// LINE run by "sh -c" with its output and errors; STATUS gets the wait status.
inline std::string runShell(const std::string &line, int &status)
{
    std::string quoted = "'";
    for (char c : line)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    FILE *p = popen(("sh -c " + quoted + "' 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    status = pclose(p);
    return out;
}
