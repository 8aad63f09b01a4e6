// The texts behind the target dialog: makefile macro lines, typed pair texts, the target
// listing of hivebuild -T and the session file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <libgen.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MakefileMacros.h"
#include "PairText.h"
#include "Session.h"
#include "TargetListing.h"
#include "Tool.h"
#include "build_test_support.h"
#include "wsk_startup.h"

namespace {

TEST(MakefileMacros, LinesAndTheirPairs)
{
    // The name is the word before the "=", wherever it stands, so even -DX in a recipe line
    // counts, and "CFLAGS +=" gives CFLAGS. The comment is cut off but the blank before it stays:
    // "-g -O ". A ":=" defines nothing by itself, an empty value gives no pair, and tabs within a
    // value become blanks.
    struct Case {
        const char *line;
        Bs_pair_list pairs;
    } cases[] = {
        {"CFLAGS += -g -O # c", {{"CFLAGS", "-g -O "}}},
        {"A = 'x y'", {{"A", "'x y'"}}},
        {"CC:=gcc", {}},
        {"x := CFLAGS = -g", {{"CFLAGS", "-g"}}},
        {"# X=1", {}},
        {"\tcc -DX=1 f.c", {{"-DX", "1 f.c"}}},
        {"V =\tone\ttwo", {{"V", "one two"}}},
        {"EMPTY =", {}},
        {"echo \"Q=in quotes\" after", {{"Q", "in quotes"}}},
        {"no definition here", {}},
    };
    for (const Case &c : cases) {
        Bs_pair_list got;
        checkForMacro(c.line, got);
        EXPECT_EQ(got, c.pairs) << c.line;
    }
}

TEST(MakefileMacros, FileWithContinuationsAndLongLines)
{
    ScratchDir work;
    const std::string long_value(3000, 'v');
    // A continuation loses its backslash and newline but keeps the blanks on both sides, so "a "
    // and "  b" join with three blanks between the letters. Blanks before a value are dropped,
    // which leaves just z for LAST. The last line has no newline and must still be read.
    const std::string path = work.file("Makefile", "FOO = a \\\n  b\nall:\n\t@echo $(FOO)\nLONG = " + long_value +
                                                       "\nLAST = \\\n" "  z");
    EXPECT_EQ(getMakefileMacros(path), (Bs_pair_list{{"FOO", "a   b"}, {"LONG", long_value}, {"LAST", "z"}}));
    EXPECT_TRUE(getMakefileMacros(work.path + "/missing").empty());
}

TEST(PairText, TypedTexts)
{
    EXPECT_EQ(splitPair("A=B=C"), (std::pair<std::string, std::string>{"A", "B=C"}));
    EXPECT_EQ(splitPair("NAME"), (std::pair<std::string, std::string>{"NAME", ""}));
    EXPECT_EQ(parseMultiplePairs("CFLAGS=-g\nDEBUG=1"), (Bs_pair_list{{"CFLAGS", "-g"}, {"DEBUG", "1"}}));
    // The first "=" splits a line, and a line without one is skipped as long as another line holds
    // a pair.
    EXPECT_EQ(parseMultiplePairs("A=B=C\nnot a pair\n"), (Bs_pair_list{{"A", "B=C"}}));
    // With no pair in the whole text the result is nullopt, not an empty list.
    EXPECT_EQ(parseMultiplePairs("just a name"), std::nullopt);
    EXPECT_EQ(trimmed("  PWD \t"), "PWD");
}

class TargetListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        wsk_find_run_dir_init(program_invocation_name);
        // A modifiable copy, because dirname may write into its argument.
        std::string stand_in = HIVEBUILD_STAND_IN;
        path_ = getenv("PATH");
        setenv("PATH", (std::string(dirname(stand_in.data())) + ":" + path_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", path_.c_str(), 1); }
    std::string path_;
    ScratchDir work;
};

// First: the program's search for hivebuild keeps what it once found.
TEST_F(TargetListing, WithoutHivebuild)
{
    // Only the empty scratch directory is searched. This works while no earlier test has found
    // hivebuild, so the test must stay the first of its suite.
    setenv("PATH", work.path.c_str(), 1);
    std::vector<std::string> targets;
    EXPECT_NE(bs_get_make_targets(work.path, "<Default>", targets), nullptr);
}

TEST_F(TargetListing, SortedWithDefaultAndRunsNothingElse)
{
    // Without quoting, the shell would end the cd at the semicolon and run c as a command of its
    // own.
    const std::string odd = work.path + "/a b;c";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    std::ofstream(odd + "/Makefile") << "x.o:\n\ttouch x.o\nclean:\n\trm -f x.o\nall: x.o\n";
    std::ofstream(odd + "/other.mk") << "only:\n\ttrue\n";
    std::vector<std::string> targets;
    ASSERT_EQ(bs_get_make_targets(odd, "<Default>", targets), nullptr);
    // The makefile names x.o, clean and all in that order; the list comes back sorted, with
    // <Default> put in front.
    EXPECT_EQ(targets, (std::vector<std::string>{"<Default>", "all", "clean", "x.o"}));
    // The same vector is passed again: a successful call replaces its contents.
    ASSERT_EQ(bs_get_make_targets(odd, "other.mk", targets), nullptr);
    EXPECT_EQ(targets, (std::vector<std::string>{"<Default>", "only"}));
    // Nothing ran in the parent directory, neither "c" nor a listing of it.
    EXPECT_FALSE(work.exists("c"));
    // Only the command text is built here, so neither path has to exist.
    EXPECT_EQ(bs_make_targets_command("/bin/hivebuild", "/d/a b;c", "m k"),
              "cd /d/a\\ b\\;c && /bin/hivebuild -T -f m\\ k");
}

TEST_F(TargetListing, MissingDirectoryListsNothing)
{
    std::ofstream(work.path + "/Makefile") << "here:\n\ttrue\n";
    // The working directory has a makefile of its own, so if hivebuild ran in spite of the failed
    // cd, the target "here" would be listed.
    ASSERT_EQ(chdir(work.path.c_str()), 0);
    std::vector<std::string> targets = {"kept"};
    Wsk_errp err = bs_get_make_targets(work.path + "/missing", "<Default>", targets);
    EXPECT_NE(err, nullptr);
    EXPECT_EQ(targets, std::vector<std::string>{"kept"});
    // Leave the scratch directory, so that later tests do not start in it.
    ASSERT_EQ(chdir("/"), 0);
}

// A tool that records what a session gives it and writes what it holds.
class RecordingTool : public Tool {
public:
    void performVerb(void *, const char *, FilePositions *) override {}
    void loadSessionParameter(const char *parameter, const char *value) override
    {
        loaded.emplace_back(parameter, value);
    }
    void saveSession(Session &session) override
    {
        // Each line is written as name.parameter=value, so name has to equal the registered name
        // for a later load to find the tool.
        for (const auto &[parameter, value] : saved)
            session.saveParameter(name.c_str(), parameter.c_str(), value.c_str());
    }
    std::string name = "build";
    Bs_pair_list loaded, saved;
};

class SessionFile : public ::testing::Test {
protected:
    void SetUp() override { toolRegister("build", &tool); }
    // The registry was given the address of the fixture's member, which has to be taken out before
    // the fixture is destroyed.
    void TearDown() override { toolDeregister("build", &tool); }
    RecordingTool tool;
    ScratchDir work;
};

TEST_F(SessionFile, LinesReachTheirTools)
{
    // The part before the dot picks the tool and the first "=" ends the parameter, so build.a=b=c
    // gives a the value "b=c". Lines for an unknown tool, or without a dot or "=", are skipped and
    // reading goes on. A missing or non-numeric version rejects the whole file.
    struct Case {
        const char *text;
        Bs_pair_list loaded;
    } cases[] = {
        {"version=1.0\nbuild.buildOutput={10,20,300,400}\n", {{"buildOutput", "{10,20,300,400}"}}},
        {"version=1.0\nother.x=1\nbuild.noequal\nnodot=1\nbuild.a=b=c\n", {{"a", "b=c"}}},
        {"version=one\nbuild.x=1\n", {}},
        {"build.x=1\n", {}},
    };
    for (const Case &c : cases) {
        work.file("session", c.text);
        tool.loaded.clear();
        Session(("session"), work.path.c_str()).loadSession();
        EXPECT_EQ(tool.loaded, c.loaded) << c.text;
    }
}

TEST_F(SessionFile, SaveWritesVersionFirstAndRemovesTheBackup)
{
    work.file("session", "old\n");
    tool.saved = {{"buildOutput", "{1,2,3,4}"}};
    Session session("session", work.path.c_str());
    EXPECT_EQ(session.path(), work.path + "/session");
    EXPECT_TRUE(session.saveSession());
    EXPECT_EQ(work.read("session"), "version=1.0\nbuild.buildOutput={1,2,3,4}\n");
    EXPECT_FALSE(work.exists("session.bak"));
}

TEST_F(SessionFile, FullDiskKeepsTheOldSession)
{
    work.file("session", "version=1.0\nbuild.kept=1\n");
    // 64 KiB is far above the 4096-byte limit set below, so the write must fail part of the way.
    tool.saved = {{"big", std::string(64 * 1024, 'x')}};
    // The limit is set in a child because an ordinary process cannot raise a lowered hard limit
    // again, and the later tests need to write.
    pid_t child = fork();
    if (child == 0) {
        // The signal's default action would kill the child; when it is ignored, the write fails
        // with an error that saveSession can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the exit handlers and static destructors the child
        // inherited from the test program. Status 3 means that saveSession returned false.
        _exit(Session("session", work.path.c_str()).saveSession() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(work.read("session"), "version=1.0\nbuild.kept=1\n");
    EXPECT_FALSE(work.exists("session.bak"));
}

TEST_F(SessionFile, HomeFileAndNewestToolFirst)
{
    const char *home = getenv("HOME");
    // Copied now, because the setenv below may invalidate the pointer from getenv.
    const std::string savedHome = home ? home : "";
    setenv("HOME", work.path.c_str(), 1);
    RecordingTool newer;
    newer.name = "newer";
    toolRegister("newer", &newer);
    newer.saved = {{"zoom", "2"}};
    tool.saved = {{"buildOutput", "{1,2,3,4}"}};
    // Without a directory the session goes to HOME.
    Session session("session", nullptr);
    EXPECT_EQ(session.path(), work.path + "/session");
    EXPECT_TRUE(session.saveSession());
    // SetUp registered build before newer was added, so newer comes first.
    EXPECT_EQ(work.read("session"), "version=1.0\nnewer.zoom=2\nbuild.buildOutput={1,2,3,4}\n");
    // newer is a local object and must leave the registry before the test returns.
    toolDeregister("newer", &newer);
    setenv("HOME", savedHome.c_str(), 1);
}

// A file that cannot be opened for writing (no descriptor left): the old session stays where
// it was, whole, and no backup is left behind.
TEST_F(SessionFile, UnopenableFileKeepsTheOldSession)
{
    const std::string old = "version=1.0\nbuild.kept=1\n";
    work.file("session", old);
    tool.saved = {{"new", "2"}};
    pid_t child = fork();
    if (child == 0) {
        rlimit limit{32, 32};
        setrlimit(RLIMIT_NOFILE, &limit);
        // Uses up the descriptors that the limit of 32 still allows and leaves them open, so the
        // open inside saveSession has none left.
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        _exit(Session("session", work.path.c_str()).saveSession() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(work.read("session"), old);
    EXPECT_FALSE(work.exists("session.bak"));
}

TEST(SessionFormats, RectanglesAndPoints)
{
    XRectangle r{};
    EXPECT_EQ(parseRectangle("{1,2,-5,40000}", &r), 0);
    // A width or height out of range becomes 0 while the rest is kept: here -5 and 40000, and
    // 30001 in the formatting below.
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(parseRectangle("{1,2,3}", &r), -1);
    EXPECT_EQ(formatRectangle({10, 20, 300, 400}), "{10,20,300,400}");
    EXPECT_EQ(formatRectangle({0, 0, 30001, 5}), "{0,0,0,5}");
    XPoint p{};
    EXPECT_EQ(parsePoint("{-3,7}", &p), 0);
    // Unlike a width, a point's negative coordinate is kept.
    EXPECT_EQ(formatPoint(p), "{-3,7}");
    EXPECT_EQ(parsePoint("{x}", &p), -1);
}

}  // namespace
