// Running commands: wait decoding, the shell with escaping, execv children, PATH search and
// environment entries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cmdname.h"
#include "wsk_exec.h"
#include "wsk_test_dir.h"

extern char **environ;

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// The temporary stream is closed at the end of its statement, before chmod. That matters for
// scripts, since Linux refuses to execute a file still open for writing. The explicit chmod makes
// the mode independent of the umask.
void write_file(const std::string &path, const std::string &text, mode_t mode)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// Turns a null result into text, so a comparison with an expected message fails readably instead
// of dereferencing null.
std::string message_of(const Wsk_errp &e) { return e ? e->message() : "(none)"; }

// Runs each test with a fresh directory as the working directory, so relative names such as "out"
// or "d1" stay inside it. Both the working directory and the command name belong to the whole
// process and are put back in TearDown, which runs before tmp_ is destroyed.
class ExecTest : public testing::Test {
protected:
    void SetUp() override
    {
        wsk_set_full_cmdname("/x/prog");
        // The string is allocated with malloc, hence the free() in TearDown.
        old_cwd = get_current_dir_name();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(old_cwd), 0);
        std::free(old_cwd);
        wsk_set_full_cmdname(nullptr);
    }
    // Must stay declared before dir, which is initialized from it.
    Wsk_test_dir tmp_{"libutil_exec"};
    std::string dir = tmp_.str();
    char *old_cwd = nullptr;
};
}

struct ShWaitCase {
    // Raw wait status: the exit code sits in the second byte, a killing signal in the low seven
    // bits, and 0x80 marks a core dump.
    int status;
    int code;  // 0: no error
    int rc;
    const char *text;
};

TEST_F(ExecTest, ShellStatusDecoding)
{
    // A shell reports a command killed by signal N as exit code 128 + N, so exit code 137 is
    // decoded as signal 9 of the command. A signal in the low bits means that the shell itself
    // died. For both kinds of kill the out-integer is 0, so only the error code tells them from
    // success.
    const ShWaitCase cases[] = {
        {0, 0, 0, nullptr},
        {3 << 8, WSK_E_COMMAND_FAILED, 3, "prog: Command \"c\"\nexited with status 3  (Error 2012)\n"},
        {(128 + 9) << 8, WSK_E_COMMAND_KILLED, 0, "prog: Command \"c\"\nkilled by signal 9  (Error 2011)\n"},
        {127 << 8, WSK_E_SHELL_NOT_RUN, 127,
         "prog: Command \"c\"\nfailed, could not execute the shell, /bin/sh  (Error 2010)\n"},
        {9, WSK_E_SHELL_KILLED, 0, "prog: Command \"c\"\nfailed, /bin/sh killed by signal 9  (Error 2009)\n"},
        {9 | 0x80, WSK_E_SHELL_KILLED, 0, "prog: Command \"c\"\nfailed, /bin/sh killed by signal 9  (Error 2009)\n"},
    };
    for (const auto &c : cases) {
        // No case expects -1, so an out-integer left unwritten is noticed.
        int rc = -1;
        auto e = wsk_decode_sh_wait(c.status, "c", &rc);
        EXPECT_EQ(rc, c.rc) << c.status;
        if (!c.code) {
            EXPECT_EQ(e, nullptr) << c.status;
            continue;
        }
        ASSERT_NE(e, nullptr) << c.status;
        EXPECT_EQ(e->code(), c.code);
        EXPECT_STREQ(e->message(), c.text);
    }
    EXPECT_EQ(wsk_decode_sh_wait(3 << 8, "c", nullptr)->code(), WSK_E_COMMAND_FAILED);  // no out-integer
}

TEST_F(ExecTest, ExecvStatusDecoding)
{
    char a0[] = "/bin/tool", a1[] = "-x";
    char *argv[] = {a0, a1, nullptr};
    int rc = -1;
    EXPECT_EQ(wsk_decode_wait(0, "/bin/tool", argv, &rc), nullptr);
    EXPECT_EQ(rc, 0);
    // Without a shell, 127 stands for a failed execv in the child. The parent sees only the
    // status, so this text carries no system error.
    auto e = wsk_decode_wait(127 << 8, "/bin/tool", argv, &rc);
    EXPECT_EQ(message_of(e), "prog: Execv of \"/bin/tool\" failed  (Error 1028)\n");
    EXPECT_EQ(rc, 127);
    e = wsk_decode_wait(4 << 8, "/bin/tool", argv, &rc);
    EXPECT_EQ(message_of(e), "prog: Command \"/bin/tool -x\"\nexited with status 4  (Error 2012)\n");
    EXPECT_EQ(rc, 4);
    // rc still holds 4 from the call before, so the 0 below proves that it is written for a signal
    // too.
    e = wsk_decode_wait(SIGKILL, "/bin/tool", argv, &rc);
    EXPECT_EQ(message_of(e), "prog: Command \"/bin/tool -x\"\nkilled by signal 9  (Error 2011)\n");
    EXPECT_EQ(rc, 0);
}

TEST_F(ExecTest, ArgumentListIsCutAfterTheLastWholeArgument)
{
    std::string hundred(100, 'a');
    std::vector<std::string> words(10, hundred);
    words.push_back("z");
    // Holds pointers into the strings of words, so words must not grow or change once this is
    // filled.
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Nine words of 100 and their blanks make 908; the tenth would pass 924.
    std::string expect;
    for (int i = 0; i < 9; ++i)
        expect += (i ? " " : "") + hundred;
    // The cut comes at the first argument that does not fit: "z" would still fit after the ninth
    // word but is dropped as well. The " ..." is not counted in the 924.
    EXPECT_EQ(wsk_arglist_text(argv.data()), expect + " ...");

    // Exactly 924 characters still fit.
    std::string w1(461, 'b'), w2(462, 'c');
    // 461 + 1 blank + 462 = 924; the pair below has one character more and loses its second word.
    char *fit[] = {w1.data(), w2.data(), nullptr};
    EXPECT_EQ(wsk_arglist_text(fit).size(), 924u);
    std::string w3(463, 'c');
    char *over[] = {w1.data(), w3.data(), nullptr};
    EXPECT_EQ(wsk_arglist_text(over), w1 + " ...");
}

TEST_F(ExecTest, ShellRunsAndDecodes)
{
    int rc = -1;
    EXPECT_EQ(wsk_system_no_quoting("true"), nullptr);
    auto e = wsk_system_with_rc_no_quoting("exit 3", &rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_COMMAND_FAILED);
    EXPECT_EQ(rc, 3);
    // The single quotes keep $$ for the inner shell, which kills itself while the outer one
    // survives to report 137. Without them the outer shell would put in its own process number.
    e = wsk_system_with_rc_no_quoting("sh -c 'kill -9 $$'", &rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_COMMAND_KILLED);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(std::strstr(e->message(), "killed by signal 9"), nullptr);
    // Here $$ is the shell started by the library, so the signal arrives in the wait status
    // directly.
    e = wsk_system_with_rc_no_quoting("kill -9 $$", &rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_SHELL_KILLED);
}

TEST_F(ExecTest, PipeStatusDecodes)
{
    FILE *p = wsk_popen("echo out; exit 3", "r");
    ASSERT_NE(p, nullptr);
    char line[16] = "";
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    EXPECT_STREQ(line, "out\n");
    int rc = -1;
    // The command text is given again because the message quotes it.
    auto e = wsk_pclose_with_rc(p, "echo out; exit 3", &rc);
    EXPECT_EQ(message_of(e), "prog: Command \"echo out; exit 3\"\nexited with status 3  (Error 2012)\n");
    EXPECT_EQ(rc, 3);
    p = wsk_popen("true", "r");
    EXPECT_EQ(wsk_pclose(p, "true"), nullptr);
}

TEST_F(ExecTest, QuotedLineKeepsMetacharactersLiteral)
{
    std::string out = dir + "/args";
    // Writes each argument in brackets on its own line, which shows where the shell split the line
    // and whether it expanded anything.
    write_file(dir + "/show", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + out + "\n", 0755);
    // Blanks still separate the arguments; only the metacharacters are escaped. The script must
    // therefore receive five arguments.
    ASSERT_EQ(wsk_system((dir + "/show a;b >c $HOME `x` *").c_str()), nullptr);
    std::ifstream in(out);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "[a;b]\n[>c]\n[$HOME]\n[`x`]\n[*]\n");
    // An unescaped ">c" would have created this file in the working directory.
    EXPECT_NE(access("c", F_OK), 0);

    // The escaped line is the one shown in messages.
    auto e = wsk_system("exit;3");
    // Escaped, "exit;3" is one command name which the shell cannot find. Unescaped, the shell
    // would leave at exit with status 0 and there would be no error.
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::strstr(e->message(), "Command \"exit\\;3\""), nullptr);
}

struct QuoteCase {
    const char *in, *out;
};

TEST(QuoteStr, EscapesShellMetacharacters)
{
    // Blank, tab, newline, "!" and "~" pass unchanged, so a whole command line can be quoted
    // without joining its words. Compare shell_escape below, which makes one word of its input.
    const QuoteCase cases[] = {
        {"plain text", "plain text"},
        {"a;b>c", "a\\;b\\>c"},
        {"\"#$&'()*;<>?[\\]^`{|}", "\\\"\\#\\$\\&\\'\\(\\)\\*\\;\\<\\>\\?\\[\\\\\\]\\^\\`\\{\\|\\}"},
        {"tab\there!\n~", "tab\there!\n~"},
        {"", ""},
    };
    for (const auto &c : cases) {
        // An escaped character takes two bytes, so the caller's buffer needs up to twice the input
        // length plus the final zero. The 20 metacharacters above become 40.
        char buf[128];
        EXPECT_STREQ(wsk_quote_str(c.in, buf), c.out) << c.in;
        EXPECT_EQ(wsk_quote_str(c.in), c.out);
    }
}

// What "/bin/sh -c" prints for printf '%s\n' WORD.
std::string shell_printf(const std::string &word)
{
    // The word goes in as it is: any quoting must already have been done by the caller.
    std::string cmd = "printf '%s\\n' " + word;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return "(no shell)";
    std::string got;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        got.append(buf, n);
    // A failing shell leaves a mark in the text, so that output which happens to match cannot hide
    // it.
    if (pclose(p) != 0)
        got += "(failed)";
    return got;
}

TEST(ShellEscape, EveryWordReachesTheShellWhole)
{
    // A newline goes into single quotes because the shell removes a backslash followed by a
    // newline. "#" is escaped only at the start of a word, where it would begin a comment. An
    // empty word needs '' or it would vanish from the command line.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain/path_1.c", "plain/path_1.c"},
        {"/a b/c's", "/a\\ b/c\\'s"},
        {"&;`'\"!", "\\&\\;\\`\\'\\\"\\!"},
        {"|*?~<>^", "\\|\\*\\?\\~\\<\\>\\^"},
        {"()[]{}", "\\(\\)\\[\\]\\{\\}"},
        {"$HOME\\x", "\\$HOME\\\\x"},
        {"a b\tc", "a\\ b\\\tc"},
        {"a\nb", "a'\n'b"},
        {"#x", "\\#x"},
        {"a#b", "a#b"},
        {"", "''"},
        {std::string(5000, 'x'), std::string(5000, 'x')},
    };
    std::string long_word;  // every character class, far past any path length
    while (long_word.size() < 5000)
        long_word += "/dir &;`'\"!|*?~<>^()[]{}$\\ \t#\n";
    std::vector<std::string> words{long_word};
    for (const auto &c : cases) {
        EXPECT_EQ(shell_escape(c.in), c.out) << c.in;
        words.push_back(c.in);
    }
    // Sends each word through a real shell, so the escaping is judged by its effect and not just
    // by its spelling.
    for (const auto &w : words)
        EXPECT_EQ(shell_printf(shell_escape(w)), w + "\n") << w.substr(0, 40);
    // An empty word stays a word of its own.
    EXPECT_EQ(shell_printf(shell_escape("") + " next"), "\nnext\n");
}

TEST_F(ExecTest, ExecuteCmdRunsAndReportsMissingProgram)
{
    char a0[] = "sh", a1[] = "-c", a2[] = "exit 5";
    char *argv[] = {a0, a1, a2, nullptr};
    int rc = -1;
    // The program to run is the path, while the message is built from argv, hence "sh" and not
    // "/bin/sh" in the text.
    auto e = wsk_execute_cmd_with_rc("/bin/sh", argv, &rc);
    EXPECT_EQ(message_of(e), "prog: Command \"sh -c exit 5\"\nexited with status 5  (Error 2012)\n");
    EXPECT_EQ(rc, 5);

    char b0[] = "true";
    char *ok[] = {b0, nullptr};
    EXPECT_EQ(wsk_execute_cmd("/bin/true", ok), nullptr);

    char m0[] = "missing";
    char *missing[] = {m0, nullptr};
    // Only the child knows why execv failed, so it prints the system error itself on the inherited
    // stderr. The parent learns just the 127 and returns an error object of its own.
    CaptureStderr();
    e = wsk_execute_cmd_with_rc("/nonexistent/missing", missing, &rc);
    std::string child_text = GetCapturedStderr();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code(), WSK_E_EXECV);
    EXPECT_EQ(rc, 127);
    EXPECT_EQ(child_text,
              "prog: Execv of \"/nonexistent/missing\" failed  (Error 1028) - No such file or directory  "
              "(System error 2)\n");
}

TEST_F(ExecTest, BackgroundChildKeepsRunning)
{
    char a0[] = "sh", a1[] = "-c", a2[] = "exit 7";
    char *argv[] = {a0, a1, a2, nullptr};
    pid_t pid = -1;
    // Returns without waiting; the caller owns the child and has to collect it with waitpid.
    ASSERT_EQ(wsk_execute_cmd_bg("/bin/sh", argv, &pid), nullptr);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(ExecTest, BufferedOutputIsNotRepeatedByTheChild)
{
    std::string out = dir + "/out";
    char a0[] = "missing";
    char *missing[] = {a0, nullptr};
    // Earlier output must leave before descriptor 1 is switched, or it would land in the file.
    fflush(stdout);
    int saved = dup(1);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    std::fputs("pending", stdout);  // buffered: stdout is a file now
    CaptureStderr();
    // The forked child gets a copy of the unflushed buffer. If it flushed that copy after the
    // failed execv, "pending" would be in the file twice.
    auto e = wsk_execute_cmd("/nonexistent/missing", missing);
    // Ends the capture; the child's message is not of interest here.
    GetCapturedStderr();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::ifstream in(out);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "pending");
}

TEST_F(ExecTest, FindCmdInPath)
{
    mkdir("d1", 0755);
    mkdir("d1/tool", 0755);  // a directory of that name
    mkdir("d2", 0755);
    write_file("d2/tool", "#!/bin/sh\n", 0644);  // not executable
    mkdir("d3", 0755);
    write_file("d3/tool", "#!/bin/sh\n", 0755);
    // The search has to pass a directory named "tool", an empty entry and a file without execute
    // permission before it reaches d3.
    std::string path = dir + "/d1::" + dir + "/d2:" + dir + "/d3";
    const char *old = std::getenv("PATH");
    // Copied because the pointer from getenv need not survive the setenv below.
    std::string saved = old ? old : "";
    setenv("PATH", path.c_str(), 1);

    char out[1024];
    EXPECT_EQ(wsk_find_cmd_in_path("tool", out), nullptr);
    EXPECT_EQ(std::string(out), dir + "/d3/tool");
    // No search and no check for existence: such a name is copied out unchanged.
    EXPECT_EQ(wsk_find_cmd_in_path("../any/thing", out), nullptr);  // a name with "/" as it is
    EXPECT_STREQ(out, "../any/thing");

    auto e = wsk_find_cmd_in_path("nothere", out);
    EXPECT_EQ(message_of(e), "prog: Could not find the \"nothere\" command in PATH \"" + path + "\"  (Error 2028)\n");
    // A failed search empties the buffer, so the result of an earlier call cannot be taken for a
    // new one.
    EXPECT_STREQ(out, "");
    unsetenv("PATH");
    e = wsk_find_cmd_in_path("tool", out);
    EXPECT_EQ(message_of(e), "prog: Could not find the \"tool\" command in PATH \"(null)\"  (Error 2028)\n");
    setenv("PATH", saved.c_str(), 1);
}

TEST(Environment, SetAndUnset)
{
    unsetenv("FB_TEST_VAR");
    // Kept to tell by address whether the library replaced the whole array or only one entry.
    char **before = environ;
    char *entry = wsk_setenv("FB_TEST_VAR", "one");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry, "FB_TEST_VAR=one");
    EXPECT_NE(environ, before);  // a new array for a new name
    EXPECT_STREQ(std::getenv("FB_TEST_VAR"), "one");
    char **with = environ;
    EXPECT_STREQ(wsk_setenv("FB_TEST_VAR", "two"), "FB_TEST_VAR=two");
    EXPECT_EQ(environ, with);  // replaced in place
    EXPECT_STREQ(entry, "FB_TEST_VAR=one");  // the old string stays valid
    EXPECT_STREQ(std::getenv("FB_TEST_VAR"), "two");
    // A null value sets the variable to empty; it does not remove it.
    EXPECT_STREQ(wsk_setenv("FB_TEST_VAR", nullptr), "FB_TEST_VAR=");
    EXPECT_STREQ(std::getenv("FB_TEST_VAR"), "");
    // A name that is empty or contains "=" is refused with null.
    EXPECT_EQ(wsk_setenv("BAD=NAME", "x"), nullptr);
    EXPECT_EQ(wsk_setenv("", "x"), nullptr);

    // A prefix of the name is another variable.
    wsk_setenv("FB_TEST_VA", "short");
    wsk_unsetenv("FB_TEST_VAR");
    EXPECT_EQ(std::getenv("FB_TEST_VAR"), nullptr);
    EXPECT_STREQ(std::getenv("FB_TEST_VA"), "short");
    char **now = environ;
    wsk_unsetenv("FB_TEST_VAR");  // absent: nothing changes
    EXPECT_EQ(environ, now);
    wsk_unsetenv("FB_TEST_VA");
}

TEST_F(ExecTest, CommandObjectRunsTheShell)
{
    WskCommand cmd("echo hi > out; exit 4");
    // Starts the shell and returns at once; waiting is left to the caller.
    pid_t pid = cmd.invoke();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    std::ifstream in("out");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "hi");

    std::string longline = "echo " + std::string(2000, 'x') + " > long";
    WskCommand big(longline.c_str());  // not cut at 1024 bytes
    pid = big.invoke();
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream lin("long");
    std::getline(lin, line);
    EXPECT_EQ(line.size(), 2000u);

    CaptureStderr();
    // The argument is a format whose %s receives the command line. The output carries neither the
    // command name nor a code.
    cmd.WskCommand::error("cannot run \"%s\"\n");
    EXPECT_EQ(GetCapturedStderr(), "cannot run \"echo hi > out; exit 4\"\n");
}
