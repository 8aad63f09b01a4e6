// Loading tool boxes from fixture directories, and the tools that come out of them.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TgiToolbox.h"
#include "wsk_test_dir.h"

namespace {

// A file counts only with this version line: in the "no version" case below, a.Tgi adds no tool
// while b.Tgi beside it does.
const char head[] = "tgToolBox.configVersion: 2.0\n";

// Gives a tool the two entries it needs to be free of error. For "a" they are "tgToolBox.a.label:
// a label" and "tgToolBox.a.command: /bin/a". The extra text is appended unchanged, so it must
// hold full resource names and its own newlines.
std::string tool(const std::string &name, const std::string &extra = "")
{
    return "tgToolBox." + name + ".label: " + name + " label\n" + "tgToolBox." + name + ".command: /bin/" + name +
           "\n" + extra;
}

struct Fixture {
    Wsk_test_dir dir{"tgi"};
    // The temporary stream closes at the end of the statement, so a load that follows sees the
    // complete file.
    void file(const std::string &name, const std::string &text) { std::ofstream(dir.path(name)) << text; }
};

// A tool in error gets a "!" after its name, so one comparison checks the order, the names and the
// error flags together.
std::vector<std::string> names(const TGI_Toolbox &tb)
{
    std::vector<std::string> out;
    for (const auto &t : tb.tools())
        out.push_back(t->name + (t->error ? "!" : ""));
    return out;
}

std::vector<std::string> groups(const TGI_Toolbox &tb)
{
    std::vector<std::string> out;
    for (const auto &g : tb.groups())
        out.push_back(g->name);
    return out;
}

}  // namespace

TEST(Toolbox, LoadCodes)
{
    struct Case {
        const char *what;
        std::map<std::string, std::string> files;  // name -> text; "" name: the directory is a file
        int code;
        std::vector<std::string> tools;
    };
    // Code 16 means that no file name ended in .Tgi. Once there is such a file the load answers 0,
    // even when it yields no tools. A tool without a label or a command stays in the list with its
    // error flag set and does not hold up the tools after it.
    const std::vector<Case> cases = {
        {"no toolbox file", {{"a.txt", std::string(head) + "tgToolBox.tools: a\n" + tool("a")}}, 16, {}},
        {"a Tgi file of another extension", {{"a.Tgix", std::string(head) + "tgToolBox.tools: a\n" + tool("a")}}, 16, {}},
        {"version with blanks", {{"a.Tgi", "tgToolBox.configVersion: 2.0 \ntgToolBox.tools: a\n" + tool("a")}}, 0, {"a"}},
        {"no version", {{"a.Tgi", "tgToolBox.tools: a\n" + tool("a")}, {"b.Tgi", std::string(head) + "tgToolBox.tools: b\n" + tool("b")}}, 0, {"b"}},
        {"neither tools nor groups", {{"a.Tgi", std::string(head) + tool("a")}}, 0, {}},
        {"blank label", {{"a.Tgi", std::string(head) + "tgToolBox.tools: a\ntgToolBox.a.label:   \ntgToolBox.a.command: x\n"}}, 0, {"a!"}},
        {"no command", {{"a.Tgi", std::string(head) + "tgToolBox.tools: a b\ntgToolBox.a.label: A\n" + tool("b")}}, 0, {"a!", "b"}},
        {"tools in key order", {{"a.Tgi", std::string(head) + "tgToolBox.tools:  c\t a  \n" + tool("a") + tool("c")}}, 0, {"c", "a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        for (const auto &[name, text] : c.files)
            fx.file(name, text);
        TGI_Toolbox tb;
        EXPECT_EQ(tb.loadToolBox(fx.dir.c_str()), c.code);
        EXPECT_EQ(names(tb), c.tools);
        // A tool box whose load failed reports an empty directory, not the one that was tried.
        EXPECT_EQ(tb.directory(), c.code ? "" : fx.dir.str());
    }
}

TEST(Toolbox, DirectoryCodes)
{
    Fixture fx;
    fx.file("plain", "x");
    TGI_Toolbox tb;
    // A null name has a code of its own, while a plain file and a missing path share code 1. The
    // same object then loads successfully, so earlier failures leave nothing behind that blocks
    // it.
    EXPECT_EQ(tb.loadToolBox(nullptr), 17);
    EXPECT_EQ(tb.loadToolBox(fx.dir.path("plain").c_str()), 1);
    EXPECT_EQ(tb.loadToolBox(fx.dir.path("absent").c_str()), 1);
    // A trailing slash is taken off the directory kept.
    fx.file("a.Tgi", std::string(head) + "tgToolBox.tools: a\n" + tool("a"));
    EXPECT_EQ(tb.loadToolBox((fx.dir.str() + "/").c_str()), 0);
    EXPECT_EQ(tb.directory(), fx.dir.str());
}

TEST(Toolbox, AtMost512FilesInListingOrder)
{
    Fixture fx;
    // One file more than the limit, each with a single tool named after the file, so the tool
    // names show which files were read.
    for (int i = 0; i < 513; ++i) {
        std::string n = "t" + std::to_string(i);
        fx.file(n + ".Tgi", std::string(head) + "tgToolBox.tools: " + n + "\n" + tool(n));
    }
    // readdir promises no sorted order, so the expected names come from listing the same unchanged
    // directory. Cutting four characters takes off ".Tgi".
    std::vector<std::string> listed;
    std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(fx.dir.c_str()), closedir);
    while (dirent *e = readdir(d.get()))
        if (e->d_name[0] != '.')
            listed.push_back(std::string(e->d_name).substr(0, std::strlen(e->d_name) - 4));
    TGI_Toolbox tb;
    ASSERT_EQ(tb.loadToolBox(fx.dir.c_str()), 0);
    // The 513th name in listing order is the one that must be missing.
    listed.resize(512);
    EXPECT_EQ(names(tb), listed);
}

TEST(Toolbox, WildcardsGroupsAndDefaults)
{
    Fixture fx;
    // The loose binding in tgToolBox*vendor reaches both tools without a vendor line for either.
    // The truth words are spelled in mixed case on purpose, and "maybe" has to count as false.
    fx.file("one.Tgi", std::string(head) + "tgToolBox.tools: a b\ntgToolBox.groups: g1 g2\ntgToolBox*vendor: V\n" +
                           tool("a", "tgToolBox.a.openSupport: YES\ntgToolBox.a.newSupport: On\n") +
                           tool("b", "tgToolBox.b.openSupport: maybe\n"));
    fx.file("two.Tgi", std::string(head) + "tgToolBox.groups: g3\n");
    TGI_Toolbox tb;
    ASSERT_EQ(tb.loadToolBox(fx.dir.c_str()), 0);
    for (const auto &t : tb.tools())
        EXPECT_EQ(t->vendor, "V");
    // A blank version or vendor matches whatever the tool has, here vendor V. Null works the same
    // way for b below.
    TGI_Tool *a = tb.findTool("a", "", "");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->openSupport && a->newSupport);
    EXPECT_FALSE(tb.findTool("b", nullptr, nullptr)->openSupport);
    // The fixture sets none of these four fields, so the values are the loader's defaults.
    EXPECT_EQ(a->version, "1.0");
    EXPECT_EQ(a->helpString, "No help specified for this tool");
    EXPECT_EQ(a->fileArgFormat, "%s");
    EXPECT_EQ(a->filesListLabel, "Files:");
    // Groups of two files in reverse reading order.
    std::vector<std::string> read;
    std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(fx.dir.c_str()), closedir);
    while (dirent *e = readdir(d.get()))
        if (e->d_name[0] != '.')
            read.push_back(e->d_name);
    // With one.Tgi read first the groups arrive as g1, g2, g3 and are listed as g3, g2, g1. With
    // two.Tgi first they arrive as g3, g1, g2 and are listed as g2, g1, g3.
    std::vector<std::string> want = read[0] == "one.Tgi" ? std::vector<std::string>{"g3", "g2", "g1"}
                                                         : std::vector<std::string>{"g2", "g1", "g3"};
    EXPECT_EQ(groups(tb), want);
    EXPECT_NE(tb.findGroup("g2"), nullptr);
    // Unlike a blank version or vendor, a blank group name matches nothing.
    EXPECT_EQ(tb.findGroup(""), nullptr);
}

TEST(Toolbox, FindAndRemove)
{
    Fixture fx;
    fx.file("a.Tgi", std::string(head) + "tgToolBox.tools: x y x2\n" +
                         "tgToolBox.x.label: X\n" +  // no command: in error
                         tool("y", "tgToolBox.y.version: 2\n") +
                         "tgToolBox.x2.label: X2\ntgToolBox.x2.command: /bin/x\n");
    TGI_Toolbox tb;
    ASSERT_EQ(tb.loadToolBox(fx.dir.c_str()), 0);
    // A tool in error cannot be found by name although it keeps its place in tools(), which the
    // next check uses to reach it.
    EXPECT_EQ(tb.findTool("x", "", ""), nullptr);
    EXPECT_EQ(tb.tools().front()->launchNew(nullptr, 0, nullptr), 10);
    // The version asked for must be the tool's own: y has 2, so 1.0 finds nothing. "No Vendor"
    // matches because that is the default for a tool without a vendor line.
    EXPECT_EQ(tb.findTool("y", "1.0", nullptr), nullptr);
    EXPECT_NE(tb.findTool("y", "2", "No Vendor"), nullptr);
    EXPECT_EQ(tb.removeTool("nope", nullptr, nullptr), 18);
    EXPECT_EQ(tb.removeTool("y", "", ""), 0);
    EXPECT_EQ(names(tb), (std::vector<std::string>{"x!", "x2"}));
    // The next pointers follow the list: once y is gone, x points straight to x2, and x2 ends the
    // chain with null.
    EXPECT_EQ(tb.tools().front()->next, tb.tools().back().get());
    EXPECT_EQ(tb.tools().back()->next, nullptr);
}

TEST(Toolbox, Validation)
{
    struct Case {
        const char *what;
        std::string extra;
        int code;
    };
    // With open support the format needs a %s and may not hold another conversion such as %d.
    // Without open support the format is not checked, so a lone %d passes.
    const std::vector<Case> cases = {
        {"open support without %s", "openSupport: on\nfileArgFormat: -f\n", 15},
        {"open support with %s and %d", "openSupport: on\nfileArgFormat: %s %d\n", 15},
        {"open support with -f %s", "openSupport: on\nfileArgFormat: -f %s\n", 0},
        {"a format without open support", "fileArgFormat: %d\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tb_tool_struct r;
        r.configVersion = "2.0";
        r.name = "t";
        r.label = "T";
        r.command = "/bin/true";
        std::istringstream in(c.extra);
        for (std::string line; std::getline(in, line);) {
            // key is declared first because value starts one character past it, after the colon.
            // The line "openSupport: on" gives the key openSupport and, once trimmed, the value
            // "on".
            std::string key = line.substr(0, line.find(':')), value = Tgi_NewStrNoWhite(line.c_str() + key.size() + 1);
            if (key == "openSupport")
                r.openSupport = Tgi_string_to_bool(value.c_str());
            else
                r.fileArgFormat = value;
        }
        TGI_Tool t;
        EXPECT_EQ(t.putData(r), c.code);
        EXPECT_EQ(t.error, c.code != 0);
    }
    // Neither a label nor a command is set, and the single code that comes back is 13.
    tb_tool_struct blank_label;
    blank_label.configVersion = "2.0";
    blank_label.name = "t";
    TGI_Tool unlabelled;
    EXPECT_EQ(unlabelled.putData(blank_label), 13);
    TGI_Tool t;
    // Nothing is set in this record, not even the version. After the refused putData both kinds of
    // launch answer 10.
    tb_tool_struct bad;
    EXPECT_EQ(t.putData(bad), 6);
    EXPECT_EQ(t.launchOpen("f", nullptr, 0, nullptr), 10);
    EXPECT_EQ(t.launchNew(nullptr, 0, nullptr), 10);
}

TEST(Toolbox, PrintMembers)
{
    tb_tool_struct r;
    r.configVersion = "2.0";
    r.name = "t";
    r.label = "T";
    r.command = "/bin/true -x";
    r.openSupport = 1;
    r.fileArgFormat = "-f %s";
    TGI_Tool t;
    ASSERT_EQ(t.putData(r), 0);
    testing::internal::CaptureStdout();
    t.printMembers();
    std::string out = testing::internal::GetCapturedStdout();
    // The address after "this = " differs from run to run, so only the text before it is compared
    // exactly. putData fills in no defaults: version and helpString print empty here, while a
    // loaded tool would have "1.0" and a help text.
    EXPECT_EQ(out.substr(0, out.rfind("this = ")),
              "\n\nerror = 0 \nname = t \ngroup =  \nlabel = T \nversion =  \nvendor =  \niconFile =  \n"
              "command = /bin/true -x \ntvVersion =  \nhelpString =  \nnewSupport = 0 \nopenSupport = 1 \n"
              "fileArgFormat = -f %s \nfileType =  \nfileFilter =  \naddObjectLabel =  \nopenObjectLabel =  \n"
              "deleteObjectsLabel =  \nremoveFromMenuLabel =  \nfilesListLabel =  \n");
    EXPECT_EQ(out.substr(out.rfind("this = ")).find(",  next = 0 \n") != std::string::npos, true);
}

TEST(Toolbox, Words)
{
    // Blanks inside the text are kept; those at both ends go, and a text of blanks alone becomes
    // empty.
    EXPECT_EQ(Tgi_NewStrNoWhite("  a b \t\n"), "a b");
    EXPECT_EQ(Tgi_NewStrNoWhite(" \t "), "");
    for (const char *yes : {"true", "YES", "On"})
        EXPECT_EQ(Tgi_string_to_bool(yes), 1) << yes;
    // Only words count as true, so the digit 1 is false as well.
    for (const char *no : {"false", "maybe", "", "1"})
        EXPECT_EQ(Tgi_string_to_bool(no), 0) << no;
}
