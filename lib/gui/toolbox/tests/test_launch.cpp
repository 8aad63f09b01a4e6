// Starting tools: the argument vector, the search along PATH, the new session, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TgiToolbox.h"
#include "wsk_test_dir.h"

namespace {

// An argv-dumping program on PATH: each argument on a line of DUMP in brackets, after a line
// "pid sid".
class Launch : public testing::Test {
protected:
    void SetUp() override
    {
        // Fields 1 and 6 of /proc/PID/stat are the process id and the session id. The script puts
        // them before its arguments, echoes them and shifts them off ahead of the loop. Writing to
        // a .tmp name and renaming it means a dump under the final name is complete.
        write_program("dump", "#!/bin/sh\n{ set -- $(cut -d' ' -f1,6 /proc/$$/stat) \"$@\"; echo \"$1 $2\"; shift 2;"
                              " for a; do printf '[%s]\\n' \"$a\"; done; } >\"" + dump() + ".tmp\"; mv \"" + dump() +
                                  ".tmp\" \"" + dump() + "\"\n");
        old_path_ = std::getenv("PATH");
        // The fixture's bin directory goes in front, so dump is found there while the script still
        // reaches cut and mv further along.
        setenv("PATH", (dir_.path("bin") + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

    void write_program(const std::string &name, const std::string &text, mode_t mode = 0755)
    {
        mkdir(dir_.path("bin").c_str(), 0755);
        std::string path = dir_.path("bin/" + name);
        // The stream is a temporary that closes at the semicolon, so the whole text is written
        // before the mode is set and the program is started.
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
    }
    std::string dump() const { return dir_.path("dump.out"); }

    TGI_Tool tool(const std::string &command, bool open = false, const std::string &format = "%s")
    {
        tb_tool_struct r;
        r.configVersion = "2.0";
        r.name = "t";
        r.label = "T";
        r.command = command;
        r.openSupport = open;
        r.fileArgFormat = format;
        TGI_Tool t;
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a tool.
        EXPECT_EQ(t.putData(r), 0);
        return t;
    }

    // The dumped lines after the child has ended.
    std::vector<std::string> ran(pid_t pid)
    {
        int status = 0;
        // The script renames its dump before it ends, so the file can be read once waitpid has
        // returned.
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        std::ifstream in(dump());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Without this, a later case whose tool writes nothing would read these lines again.
        std::remove(dump().c_str());
        return lines;
    }

    Wsk_test_dir dir_{"tgilaunch"};
    std::string old_path_;
};

}  // namespace

TEST_F(Launch, ArgumentVectors)
{
    struct Case {
        const char *command;
        bool open;
        const char *format;
        std::vector<std::string> extra;
        std::vector<std::string> words;
    };
    // Runs of blanks separate command words, while an extra argument stays one word even if it is
    // empty or holds a blank. launchOpen adds the formatted file last and as one word: "-f %s"
    // with x gives [-f x].
    const std::vector<Case> cases = {
        {"dump  -a   b ", false, "%s", {}, {"[-a]", "[b]"}},
        {"dump", false, "%s", {"x y", ""}, {"[x y]", "[]"}},
        {"dump -q", true, "-f %s", {"e"}, {"[-q]", "[e]", "[-f x]"}},
        {"dump", true, "%s", {}, {"[x]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        TGI_Tool t = tool(c.command, c.open, c.format);
        std::vector<char *> extra;
        std::vector<std::string> copies = c.extra;
        // The launch calls take writable char pointers. They point into copies, which is not
        // resized afterwards and outlives the call.
        for (std::string &e : copies)
            extra.push_back(e.data());
        pid_t pid = -1;
        int code = c.open ? t.launchOpen("x", &pid, int(extra.size()), extra.data())
                          : t.launchNew(&pid, int(extra.size()), extra.data());
        ASSERT_EQ(code, 0);
        std::vector<std::string> lines = ran(pid);
        ASSERT_FALSE(lines.empty());
        // The child leads a session of its own.
        EXPECT_EQ(lines[0], std::to_string(pid) + " " + std::to_string(pid));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.words);
    }
}

TEST_F(Launch, WordLimit)
{
    // The name dump and 509 times w make 510 words. One extra gives 511, which still starts; two
    // give 512, which is refused with 20.
    std::string command = "dump";
    for (int i = 1; i < 510; ++i)
        command += " w";
    TGI_Tool t = tool(command);
    char one[] = "x";
    char *extra[] = {one, one};
    pid_t pid = -1;
    ASSERT_EQ(t.launchNew(&pid, 1, extra), 0);  // 511 words
    // One pid line and 510 arguments, since the program's own name is not dumped.
    EXPECT_EQ(ran(pid).size(), 511u);
    EXPECT_EQ(t.launchNew(&pid, 2, extra), 20);
    // The command now has 511 words by itself, so the file argument would be the 512th.
    TGI_Tool open = tool(command + " w", true);
    EXPECT_EQ(open.launchOpen("f", &pid, 0, nullptr), 20);
}

TEST_F(Launch, Failures)
{
    write_program("plain", "#!/bin/sh\n", 0644);
    // The file has its execute permission, so the failure comes only when the exec looks for the
    // interpreter.
    write_program("broken", "#!/nonexistent/interpreter\n");
    pid_t pid = -1;
    EXPECT_EQ(tool(dir_.path("bin/plain")).launchNew(&pid, 0, nullptr), 4);
    EXPECT_EQ(tool("nowhere-to-be-found").launchNew(&pid, 0, nullptr), 3);
    EXPECT_EQ(tool("dump").launchOpen("f", &pid, 0, nullptr), 11);
    // The exec fails in the child: the child says so, the parent answers 4.
    testing::internal::CaptureStdout();
    pid = -1;
    int code = tool(dir_.path("bin/broken")).launchNew(&pid, 0, nullptr);
    int status = 0;
    // The pid is handed out even though the launch fails, which lets the caller reap the child.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TGI_Tool::launch:  System call execvp failed\n");
    EXPECT_EQ(code, 4);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255);
}
