// Build requests: the shell line of plain make and hivebuild, what GNU make gets from it, the
// choice of executor, labels and keys, and the option string of hivebuild both ways.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "BuildRequest.h"
#include "build_test_support.h"
#include "wsk_startup.h"

namespace {
// The environment list is left empty. The command defaults to "make", so a test that wants none
// given must pass std::nullopt, and that selects hivebuild.
Bs_build_target request(const std::string &dir, const std::string &makefile, const std::string &target,
                        const Bs_macro_list &macros = {}, const std::optional<std::string> &options = {},
                        const std::optional<std::string> &command = std::string("make"))
{
    return Bs_build_target(dir, makefile, target, macros, {}, options, command);
}
}

TEST(BuildRequest, CommandLines)
{
    // "<Default>" and an empty name both leave out -f or the target. Directory and makefile are
    // escaped with backslashes and macros are put in single quotes, so it's becomes 'it'\''s'.
    // Options and command are shell text and pass as typed, down to the two blanks in "-k  -s".
    const struct {
        std::string dir, makefile, target;
        Bs_macro_list macros;
        std::optional<std::string> options, command;
        std::string line;
    } cases[] = {
        {"/w", "<Default>", "<Default>", {}, {}, "make", "cd /w &&\nmake"},
        {"/w", "Mk", "all", {"CC=gcc", "X=it's"}, {}, "make", "cd /w &&\nmake -f Mk 'CC=gcc' 'X=it'\\''s' all"},
        {"/w", "", "", {}, {}, "make", "cd /w &&\nmake"},
        {"/w x", "my mk", "a;b", {}, "-k  -s", "gmake -r", "cd /w\\ x &&\ngmake -r -f my\\ mk -k  -s a\\;b"},
        {"", "<Default>", "x y", {}, {}, "make", "cd . &&\nmake x y"},
        {"/w", "<Default>", "<Default>", {}, "-k", "/opt/bin/hivebuild", "cd /w &&\n/opt/bin/hivebuild -O 7 -k"},
        {"/w", "<Default>", "all", {}, "-j$N", "$MAKE 2>&1 | tee log", "cd /w &&\n$MAKE 2>&1 | tee log -j$N all"},
    };
    for (const auto &c : cases) {
        Bs_build_target r(c.dir, c.makefile, c.target, c.macros, {}, c.options, c.command);
        // A hivebuild line exists only after generate_command_line(), whose argument 7 appears as
        // "-O 7"; a false result means no error. Plain make has its line from construction on.
        if (r.runsHivebuild()) {
            EXPECT_FALSE(r.generate_command_line(7));
        }
        EXPECT_EQ(r.commandLine(), c.line) << c.dir << " " << c.target;
    }
}

// What the shell and GNU make do with the lines: words stay words, a failed cd runs nothing.
TEST(BuildRequest, LinesRunThroughTheShellWithGnuMake)
{
    ScratchDir work;
    // The big target writes its macro with make's own file function, so the long value is not
    // passed through a second shell.
    work.file("Mk", "all:\n\t@echo \"CC=$(CC)\"\n\t@echo \"X=$(X)\"\n"
                    "big:\n\t$(file >big.out,$(BIG))\n"
                    "clean:\n\ttouch cleaned\n");
    int status;
    Bs_build_target macros = request(work.path, "Mk", "all", {"CC=gcc", "X=it's"});
    EXPECT_EQ(runShell(macros.commandLine(), status), "CC=gcc\nX=it's\n");
    EXPECT_EQ(status, 0);

    // The semicolon reaches make as part of a word while the blank still separates targets, so
    // make looks for 'x;touch' and fails there.
    Bs_build_target injected = request(work.path, "Mk", "x;touch pwned");
    std::string out = runShell(injected.commandLine(), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("No rule to make target 'x;touch'"), std::string::npos) << out;
    EXPECT_FALSE(work.exists("pwned"));

    // The substitution must stay text for the shell; only the missing file is checked, not the
    // status.
    Bs_build_target subst = request(work.path, "Mk", "$(touch pwned2)");
    runShell(subst.commandLine(), status);
    EXPECT_FALSE(work.exists("pwned2"));

    // The shell runs in the GUI's own directory: a missing build directory must not clean it.
    ScratchDir gui;
    gui.file("Makefile", "clean:\n\ttouch cleaned\n");
    Bs_build_target missing = request(work.path + "/gone", "<Default>", "clean");
    // The line is wrapped in single quotes here, which works only while it contains none itself.
    // The cd fails, so the && keeps make from running clean in the GUI's directory.
    runShell("cd " + gui.path + " && sh -c '" + missing.commandLine() + "'", status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(gui.exists("cleaned"));

    // The user's command is shell text: a pipe, a redirection and a variable work in a
    // directory whose name has a blank and a quote.
    ScratchDir odd;
    const std::string dir = odd.path + "/it's here";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // The doubled dollars are make's escape: the recipe's shell gets $(basename "$PWD").
    std::ofstream(dir + "/Makefile") << "all:\n\t@echo built in \"$$(basename \"$$PWD\")\"\n";
    setenv("BS_TEST_MAKE", "make", 1);
    // The shell expands the variable, which it inherits from this process. The log lands in the
    // build directory because the cd comes before the pipe.
    Bs_build_target piped = request(dir, "<Default>", "<Default>", {}, {}, "$BS_TEST_MAKE -s 2>&1 | tee log");
    EXPECT_EQ(runShell(piped.commandLine(), status), "built in it's here\n");
    unsetenv("BS_TEST_MAKE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(odd.read("it's here/log"), "built in it's here\n");

    std::string big(2000, 'b');
    // Swaps one character for a quote, so the length stays 2000 and the quoting is tested in the
    // middle of a long value.
    big.replace(1000, 1, "'");
    Bs_build_target large = request(work.path, "Mk", "big", {"BIG=" + big});
    runShell(large.commandLine(), status);
    EXPECT_EQ(status, 0);
    // The added newline comes from make, whose file function ends the text with one.
    EXPECT_EQ(work.read("big.out"), big + "\n");
}

TEST(BuildRequest, ChoiceOfMakeLabelAndKey)
{
    // With a directory in front, hivebuild2 counts as hivebuild; the bare word does not. A
    // missing, empty or blank command falls back to "hivebuild".
    const struct {
        std::optional<std::string> command;
        bool hivebuild;
        std::string kept;
    } choices[] = {
        {"/usr/local/bin/hivebuild2", true, "/usr/local/bin/hivebuild2"},
        {"hivebuild2", false, "hivebuild2"},
        {std::nullopt, true, "hivebuild"},
        {"hivebuild", true, "hivebuild"},
        {"/usr/bin/make", false, "/usr/bin/make"},
        {"", true, "hivebuild"},
        {"  ", true, "hivebuild"},
    };
    for (const auto &c : choices) {
        Bs_build_target r = request("/w", "<Default>", "<Default>", {}, {}, c.command);
        EXPECT_EQ(r.runsHivebuild(), c.hivebuild) << c.kept;
        EXPECT_EQ(r.command(), c.kept);
    }
    EXPECT_EQ(request("/w", "", "").label(), "<Default> target in /w:<Default> makefile");
    EXPECT_EQ(request("", "Mk", "all").label(), "all in .:Mk");

    // The key is directory, makefile and target. These two differ in macros, options and command
    // and still compare equal.
    Bs_build_target a = request("/w", "Mk", "all", {"A=1"}, " -k", "make");
    Bs_build_target b = request("/w", "Mk", "all", {}, {}, std::nullopt);
    EXPECT_TRUE(a.compare(b));
    EXPECT_FALSE(a.compare(request("/w", "Mk", "install")));
    EXPECT_FALSE(a.compare(request("/v", "Mk", "all")));
    EXPECT_FALSE(a.compare(request("/w", "Mk2", "all")));

    // Replaces all that is outside the key: std::nullopt clears the old " -k", and the new command
    // switches the request from make to hivebuild.
    a.verify_nonkey_items({"B=2"}, {{"E", "1"}}, std::nullopt, std::string("/opt/hivebuild"));
    EXPECT_EQ(a.macros(), Bs_macro_list{"B=2"});
    EXPECT_FALSE(a.options());
    EXPECT_TRUE(a.runsHivebuild());
}

TEST(BuildRequest, HivebuildNotFoundKeepsTheLine)
{
    wsk_find_run_dir_init(program_invocation_name);
    const char *saved = getenv("PATH");
    // Copied before setenv(), which may invalidate the pointer that getenv() returned.
    std::string path = saved ? saved : "";
    setenv("PATH", "/nonexistent", 1);
    Bs_build_target r = request("/w", "<Default>", "<Default>", {}, {}, std::string("hivebuild"));
    Wsk_errp err = r.generate_command_line(5);
    // PATH is put back before the assertion, so a failure here does not leave later tests without
    // it.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code(), WSK_E_NO_EXECUTABLE);
    EXPECT_EQ(r.commandLine(), "");
}

TEST(BuildOptions, OptionStringsBothWays)
{
    Build_options jobs;
    jobs.jobs = 4;
    EXPECT_EQ(jobs.get_options_string("hivebuild"), " -j  4");
    jobs.mode = Build_options::parallel;
    EXPECT_EQ(jobs.get_options_string("hivebuild"), " -j  4 -m parallel");
    EXPECT_EQ(jobs.get_options_string(""), " -j  4 -m parallel");
    // The mode is written for a bare or empty command name but left out for this full path, though
    // jobs.mode is still parallel.
    EXPECT_EQ(jobs.get_options_string("/opt/bin/hivebuild"), " -j  4");

    Build_options serial;
    serial.mode = Build_options::serial;
    EXPECT_EQ(serial.get_options_string("hivebuild"), " -m serial ");

    Build_options home;
    // This is the default file with the home directory spelled out, so it is recognised and no -c
    // is written.
    home.rcFile = std::string(getenv("HOME")) + "/.hivebuildrc";
    EXPECT_EQ(home.get_options_string("hivebuild"), "");
    home.rcFile = "/etc/rc";
    home.outputDirectory = "/out";
    home.group = "g1";
    // Index 0 is written as -d and 13 as -t, ahead of the options that take a value.
    home.flags[0] = home.flags[13] = 1;
    EXPECT_EQ(home.get_options_string("make"), " -d -t -c /etc/rc -o /out -g g1");

    // -dd is a flag of its own, not -d twice, and "p" is enough for parallel. With no -c given,
    // rcFile keeps its default with the tilde unexpanded.
    Build_options parsed = Build_options::parse(" -dd -k -j  4 -m p");
    EXPECT_EQ(parsed.flags[1], 1);  // -dd
    EXPECT_EQ(parsed.flags[0], 0);  // not -d
    EXPECT_EQ(parsed.flags[6], 1);  // -k
    EXPECT_EQ(parsed.jobs, 4);
    EXPECT_EQ(parsed.mode, Build_options::parallel);
    EXPECT_EQ(parsed.rcFile, "~/.hivebuildrc");

    // Reads back what was written above. The unknown -x ends the parsing, so the mode before it
    // counts and the -k after it does not.
    Build_options back = Build_options::parse(home.get_options_string("make") + " -m serial -x -k");
    EXPECT_EQ(back.rcFile, "/etc/rc");
    EXPECT_EQ(back.outputDirectory, "/out");
    EXPECT_EQ(back.group, "g1");
    EXPECT_EQ(back.mode, Build_options::serial);
    EXPECT_EQ(back.flags[6], 0);  // after the unknown -x
    EXPECT_EQ(Build_options::parse("").mode, Build_options::distributed);
}
