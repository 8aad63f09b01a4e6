// The editor link against the stand-in server scribed (stage/lib), started through the staged
// service manager in a socket directory of the test: every request as scribed logs it, the
// answers it gives, its notices, and the link without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EditorLink.h"
#include "bindle.h"
#include "ToolButton.h"
#include "notifier.h"
#include "surrogate_sm.h"
#include "wsk_test_dir.h"

namespace {

std::string tmpdir()
{
    // An empty TMPDIR counts as unset, so both cases end in /tmp.
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// Records the server's notices.
class Recording : public Bs_editorcontrol {
public:
    // A std::string must not be built from a null pointer, so each notice writes a null file name
    // as "<null>" before it joins the text.
    void fileLoaded(const char *f) override { seen.push_back(std::string("loaded ") + (f ? f : "<null>")); }
    void fileSaved(const char *f) override { seen.push_back(std::string("saved ") + (f ? f : "<null>")); }
    void fileModified(const char *f) override { seen.push_back(std::string("modified ") + (f ? f : "<null>")); }
    void fileDeleted(const char *f) override { seen.push_back(std::string("deleted ") + (f ? f : "<null>")); }
    void fileDestroyed(const char *f) override { seen.push_back(std::string("destroyed ") + (f ? f : "<null>")); }
    void rude_disconnect() override { seen.push_back("rude disconnect"); }
    std::vector<std::string> seen;
};

// Each test gets its own log, command and answer files in dir_, while the socket directory is
// shared through sockets_. SetUp starts the link against a server configured by environment
// variables, and the tests compare what the link returned with what scribed logged.
class EditorLink : public ::testing::Test {
protected:
    // The library keeps its socket directory for the process: one for every test.
    static void SetUpTestSuite()
    {
        // The base has to be in the environment before the first startup of the suite. The object
        // is held by a plain pointer, so that TearDownTestSuite decides when it goes, after the
        // last test.
        sockets_ = new Wsk_test_dir("editor_link_base", tmpdir());
        setenv("TLBINDLE_BASE", sockets_->path("base").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete sockets_;
        sockets_ = nullptr;
        unsetenv("TLBINDLE_BASE");
    }
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but gtest still runs TearDown, which therefore
        // has to cope with a link that never started.
        const char *stage = std::getenv("FORGEBAY_STAGE");
        ASSERT_NE(stage, nullptr);
        lib_ = std::string(stage) + "/lib";
        // These variables are set before startup because a process takes its environment when it
        // is started; a change made afterwards would not reach a server already running.
        setenv("_TLBINDLE_SM_PATH", lib_.c_str(), 1);
        setenv("SCRIBED_LOG", dir_.path("scribed.log").c_str(), 1);
        setenv("SCRIBED_COMMANDS", dir_.path("commands").c_str(), 1);
        // One request name and its integer answer per line. The temporary stream is closed at the
        // end of this statement, so the whole file is on disk before the server can read it.
        // Requests not listed here, such as ESmarkTypeToIx, are expected to yield -1 or false in
        // the tests.
        std::ofstream(dir_.path("answers")) << "ESfileInEditor 1\nESsaveFile 7\nESreloadFile 3\n"
                                               "ESisToolRegistered 1\nESnewEditorMarker 9\n"
                                               "ESsaveAllFilesSync 1\nESsaveAllIfSafe 1\nESgetActiveWindow 5\n";
        setenv("SCRIBED_ANSWERS", dir_.path("answers").c_str(), 1);
        Bindle::bindle.set_warning_cb([](const char *text, void *) { std::fprintf(stderr, "warning: %s\n", text); },
                                      nullptr);
        std::string error;
        ASSERT_EQ(link_.startup(&notifier_, nullptr, lib_.c_str(), &error, nullptr), Bs_editorcontrol::started)
            << error;
    }

    void TearDown() override
    {
        // The link goes first, so that it does not take the kill below for a lost server. The pid
        // comes from the log in dir_, which still exists because members are destroyed only after
        // TearDown. The check for a positive pid matters: kill with 0 would signal the test's own
        // process group.
        link_.shutDown();
        if (const int pid = scribedPid(); pid > 0)
            kill(pid, SIGKILL);
        struct Halter : SurrogateSM {
            Halter() : SurrogateSM(nullptr, 0) {}
        } sm;
        // The next test uses the same socket directory. A manager left running would keep the
        // environment it was started with, including paths into this test's directory.
        if (sm.connect())
            sm.synchronous_halt();
        for (const char *name : {"_TLBINDLE_SM_PATH", "SCRIBED_LOG", "SCRIBED_COMMANDS", "SCRIBED_ANSWERS"})
            unsetenv(name);
    }

    // The request lines of the log (no start-up lines, none of what scribed sent).
    std::vector<std::string> requests() const
    {
        std::ifstream in(dir_.path("scribed.log"));
        std::vector<std::string> lines;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix "ES". It drops the pid line and everything else that is not a request.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ES", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::string log() const
    {
        std::ifstream in(dir_.path("scribed.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int scribedPid() const
    {
        // The log has to begin with "pid" and a number, as in "pid 4711". A missing or empty log,
        // or another first word, gives 0, which callers take as no server.
        std::ifstream in(dir_.path("scribed.log"));
        std::string word;
        int pid = 0;
        return in >> word >> pid && word == "pid" ? pid : 0;
    }

    // Dispatches the link's input until DONE, at most 20 s.
    bool pumpUntil(const std::function<bool()> &done)
    {
        // The condition is tested before each dispatch, so one that already holds returns at once
        // without handling input. The short sleep keeps the loop from spinning while nothing
        // arrives.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            bool fallout = false;
            notifier_.dispatch(&fallout);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static Wsk_test_dir *sockets_;
    // Members are destroyed in reverse order: link_ goes before notifier_, whose address it was
    // given at startup, and dir_ outlives both.
    Wsk_test_dir dir_{"editor_link", tmpdir()};
    std::string lib_;
    NotifierPoll notifier_;
    Recording link_;
};

Wsk_test_dir *EditorLink::sockets_ = nullptr;

// Turns the readable rows of the request table into log lines. No expected field may itself
// contain a bar, since each one becomes a tab.
std::string tabbed(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c == '|')
            c = '\t';
    return out;
}

// Calls the requests one after another, collects the line expected for each, and then compares the
// whole set with the log. Return values are checked inside the calls, against the answers file
// written in SetUp.
TEST_F(EditorLink, EveryRequestIsItsMessageWithTypedFields)
{
    // The second button sets its fields explicitly, while the first keeps the defaults for all but
    // label, verb and link. The expected line thus shows both: 0, empty help and 1 for One, then
    // -1, "help" and 0 for Two.
    ToolButton second;
    second.label = "Two";
    second.verb = "x.two";
    second.flag = 0xff;
    second.helpText = "help";
    second.sensitive = 0;
    ToolButton first;
    first.label = "One";
    first.verb = "x.one";
    first.next = &second;
    // The values cover the range of the types: a negative x, and a height of 60000, which fits an
    // unsigned short but would turn negative in a signed one.
    XRectangle place{-3, 4, 500, 60000};
    struct Row {
        std::function<void()> call;
        const char *line;  // "|" stands for a tab
    };
    // Each button takes seven fields and "<null>" ends the list, also when it is empty. Byte
    // arguments appear signed in the log: 200 becomes 200 - 256 = -56, 0x80 becomes -128 and the
    // flag 0xff becomes -1. A row with a null line must send nothing.
    const Row rows[] = {
        {[&] { link_.onEditorStart("a", nullptr); }, "ESonEditorStart|a|<null>"},
        {[&] { link_.addFile("/w/f.c"); }, "ESaddFile|/w/f.c"},
        {[&] { link_.addMenuBarItem({"Tools", &first, 3}); },
         "ESaddMenuBarItem|Tools|3|One|x.one|0||1|||Two|x.two|-1|help|0|||<null>"},
        {[&] { link_.addMenuBarItem({"Empty", nullptr, 0}); }, "ESaddMenuBarItem|Empty|0|<null>"},
        {[&] { link_.showOptions(); }, "ESshowOptions"},
        {[&] { link_.loadFile("f.c"); }, "ESloadFile|f.c"},
        {[&] { link_.resetEditorView("f.c"); }, "ESresetEditorView|f.c"},
        {[&] { EXPECT_TRUE(link_.fileInEditor("f.c")); }, "ESfileInEditor|f.c"},
        {[&] { link_.saveAllFiles(); }, "ESsaveAllFiles"},
        {[&] { EXPECT_TRUE(link_.saveAllFilesSync()); }, "ESsaveAllFilesSync"},
        {[&] { EXPECT_FALSE(link_.saveAllWrappedEditorFilesSync()); }, "ESsaveAllWrappedEditorFilesSync"},
        {[&] { EXPECT_EQ(link_.saveFile("f.c"), 7); }, "ESsaveFile|f.c"},
        {[&] { EXPECT_EQ(link_.reloadFile("f.c", 200), 3); }, "ESreloadFile|f.c|-56"},
        {[&] { link_.minimizeWindows(); }, "ESminimizeWindows"},
        {[&] { link_.maximizeWindows(); }, "ESmaximizeWindows"},
        {[&] { link_.gotoLineno("f.c", 12, 1); }, "ESgotoLineno|f.c|12|1"},
        {[&] { EXPECT_EQ(link_.newEditorMarker(4), 9); }, "ESnewEditorMarker|4"},
        {[&] { link_.deleteEditorMarker(9); }, "ESdeleteEditorMarker|9"},
        {[&] { link_.editorMarkerSetLocation(9, "f.c", 3, 4, 1, 0x80); },
         "ESeditorMarkerSetLocation|9|f.c|3|4|1|-128"},
        {[&] { link_.editorMarkerDeleteMark(9); }, "ESeditorMarkerDeleteMark|9"},
        {[&] { EXPECT_TRUE(link_.isToolRegistered("build")); }, "ESisToolRegistered|build"},
        {[&] { link_.getSelectionLineno(nullptr); }, "ESgetSelectionLineno|0"},
        {[&] { link_.postNotification("note", 5, nullptr); }, "ESpostNotification|note|5|0"},
        {[&] { link_.browseMode(1); }, "ESbrowseMode|1"},
        {[&] { link_.setActiveWindow(&place); }, "ESsetActiveWindow|-3|4|500|60000"},
        {[&] { link_.setActiveWindow(nullptr); }, nullptr},
        {[&] {
             // The rectangle starts with ones, so the zeros below prove that the reply was stored
             // in it and not just that the return value 5 came through.
             XRectangle r{1, 1, 1, 1};
             EXPECT_EQ(link_.getActiveWindow(&r), 5);
             EXPECT_EQ(r.x, 0);
             EXPECT_EQ(r.width, 0);
         },
         "ESgetActiveWindow"},
        {[&] { EXPECT_TRUE(link_.saveAllIfSafe({"Save", "Cancel"}, [](int) {})); }, "ESsaveAllIfSafe|2|Save|Cancel"},
        {[&] { EXPECT_TRUE(link_.hasUnsavedEdits({}, [](int) {}) == false); }, "EShasUnsavedEdits|0"},
    };
    std::vector<std::string> want;
    for (const Row &r : rows) {
        r.call();
        if (r.line)
            want.push_back(tabbed(r.line));
    }
    // No answer is set for this request, and the result is -1. It is still sent, so its line is
    // expected as well.
    EXPECT_EQ(link_.markTypeToIx("none"), -1);
    want.push_back("ESmarkTypeToIx\tnone");
    // The start-up's sensitivity first; no buttons were given.
    want.push_back("ESsensitivity\t2\tbuild.build\t1\tbuild.build-file\t1");
    // The server answers a request at once and handles one-way messages when it is idle: the
    // log has them all, in an order of its own.
    std::vector<std::string> got;
    // Waits for the number of lines, not for their content. If a message is missing, the loop ends
    // after 20 s and the comparison fails with the full log as its text.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((got = requests()).size() < want.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Sorting both sides removes the order but keeps duplicates, so a request sent twice still
    // makes the comparison fail.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << log();
}

TEST_F(EditorLink, NoticesOfTheServerAndItsEnd)
{
    // The notices to send are in place before SIGUSR1 makes the server act on them.
    std::ofstream(dir_.path("commands")) << "ESfileLoaded /w/a.c\nESfileSaved /w/b.c\nESfileModified /w/c.c\n"
                                            "ESfileDeleted /w/d.c\nESfileDestroyed /w/e.c\n";
    ASSERT_TRUE(link_.isToolRegistered("build"));  // the server has its client
    ASSERT_EQ(kill(scribedPid(), SIGUSR1), 0);
    ASSERT_TRUE(pumpUntil([&] { return link_.seen.size() == 5; }));
    EXPECT_EQ(link_.seen, (std::vector<std::string>{"loaded /w/a.c", "saved /w/b.c", "modified /w/c.c",
                                                    "deleted /w/d.c", "destroyed /w/e.c"}));
    // Cleared so that the next entry can come only from the kill; the test then expects exactly
    // one notice for the lost server.
    link_.seen.clear();
    ASSERT_EQ(kill(scribedPid(), SIGKILL), 0);
    ASSERT_TRUE(pumpUntil([&] { return !link_.seen.empty(); }));
    EXPECT_EQ(link_.seen, std::vector<std::string>{"rude disconnect"});
    // Requests with answers now give their defaults.
    EXPECT_EQ(link_.saveFile("f.c"), 2);
    // The default 2 differs from the 3 in the answers file, so an answer from the server could not
    // pass for it.
    EXPECT_EQ(link_.reloadFile("f.c", 0), 2);
    EXPECT_EQ(link_.newEditorMarker(0), -1);
    // Without a server addMark still returns an object to dereference, and the id -1 marks it as
    // unknown to the editor.
    EXPECT_EQ(link_.addMark("f.c", 1, 1, 0, "t")->markId, -1);
    EXPECT_FALSE(link_.fileInEditor("f.c"));
    EXPECT_FALSE(link_.saveAllIfSafe({}, [](int) {}));
}

TEST(EditorLinkUnstarted, AnswersWithoutAServer)
{
    Bs_editorcontrol link;
    // The starting values differ from all the expected ones. Width and height are unsigned shorts,
    // so 0xffff is the same bit pattern as the -1 in x and y. A null rectangle is accepted too.
    XRectangle r{1, 2, 3, 4};
    EXPECT_EQ(link.getActiveWindow(&r), 0);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.width, 0xffff);
    EXPECT_EQ(r.height, 0xffff);
    EXPECT_EQ(link.getActiveWindow(nullptr), 0);
    // Startup without a library directory reports no_directory, and the object stays usable for
    // the calls that follow.
    EXPECT_EQ(link.startup(nullptr, nullptr, nullptr, nullptr, nullptr), Bs_editorcontrol::no_directory);
    // After shutDown requests do nothing and give their defaults.
    link.shutDown();
    EXPECT_EQ(link.saveFile("f.c"), 2);
    EXPECT_EQ(link.markTypeToIx("error"), -1);
    link.saveAllFiles();
}

}  // namespace
