// The include search with its caches (counted opens and listings over a tree in memory), and in
// compile mode: the stabs hooks, the makestate list and the callback of #line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codegen/sd.h"
#include "driver.h"
#include "driver.h"
#include "makestate.h"
#include "mpass/incsearch.h"
#include "mpass/mpass.h"
#include "mpass/token.h"
#include "stabdebug.h"

namespace {
const bool set_up = (cpass_diag_setup(), true);

// A tree in memory: directory -> entries; a file exists when its directory lists it.
struct Tree {
    std::map<std::string, std::set<std::string>> dirs;
    std::vector<std::string> opens;
    std::vector<std::string> listings;
    std::string last;

    // Splits at the last slash and records just that directory: b/sys/t.h creates b/sys with the
    // entry t.h but no b, so listing b still fails.
    void file(const std::string &path)
    {
        auto s = path.rfind('/');
        dirs[path.substr(0, s)].insert(path.substr(s + 1));
    }

    // The callbacks hold a pointer to this Tree, so it must not move and must outlive the searches
    // made through s.
    void attach(fl_search &s)
    {
        s.set_opener([this](const std::string &p) -> FILE * {
            // Failed attempts are logged too, so opens shows the exact order in which places were
            // tried.
            opens.push_back(p);
            auto sl = p.rfind('/');
            auto d = dirs.find(p.substr(0, sl));
            if (d == dirs.end() || !d->second.count(p.substr(sl + 1))) {
                errno = ENOENT;
                return nullptr;
            }
            // The search needs a real stream to return and the caller to close; the contents do
            // not matter here.
            return std::fopen("/dev/null", "r");
        });
        s.set_lister([this](const std::string &p, std::vector<std::string> &names) {
            listings.push_back(p);
            auto d = dirs.find(p);
            // False means the directory cannot be read, which the search treats differently from a
            // listing that lacks the name.
            if (d == dirs.end())
                return false;
            names.assign(d->second.begin(), d->second.end());
            return true;
        });
    }

    // The path found for NAME, "" when none.
    std::string find(fl_search &s, const std::string &name, bool quoted = false,
                     const std::string &cur = "f.c")
    {
        // opens starts afresh for each lookup, while listings keeps growing, so a test can repeat
        // a lookup and see that no directory was listed again.
        opens.clear();
        std::string path;
        int err = 0;
        FILE *f = s.find(name, quoted, cur, path, err);
        if (!f)
            return "";
        std::fclose(f);
        return path;
    }
};

using Paths = std::vector<std::string>;

struct Search : testing::Test {
    // Declared before s, so it is destroyed after it and the callbacks never outlast their Tree.
    Tree tree;
    fl_search s;
    void SetUp() override
    {
        // The callbacks go in before the directories are added. The tests create their files
        // later, which works because the directories are listed during a lookup.
        tree.attach(s);
        s.add_dir("a");
        s.add_dir("b");
    }
};
}

TEST_F(Search, FirstDirectoryWins)
{
    tree.file("a/x.h");
    tree.file("b/x.h");
    EXPECT_EQ(tree.find(s, "x.h"), "a/x.h");
    EXPECT_EQ(tree.opens, (Paths{"a/x.h"}));
}

TEST_F(Search, CachedNameOpensOnlyItsDirectory)
{
    tree.file("b/x.h");
    EXPECT_EQ(tree.find(s, "x.h"), "b/x.h");
    // The listings place x.h in b alone, so a/x.h is not even tried.
    EXPECT_EQ(tree.opens, (Paths{"b/x.h"}));
    // The listings are read once for the run.
    tree.find(s, "x.h");
    EXPECT_EQ(tree.listings, (Paths{"a", "b"}));
}

TEST_F(Search, NamesNotEndingInHAreTriedInOrder)
{
    tree.file("b/x.inc");
    EXPECT_EQ(tree.find(s, "x.inc"), "b/x.inc");
    // Unlike x.h in the test before, this name does not profit from the listings: a is tried and
    // fails before b.
    EXPECT_EQ(tree.opens, (Paths{"a/x.inc", "b/x.inc"}));
}

TEST_F(Search, UnknownNameEndsInTheStandardDirectory)
{
    tree.file("/usr/include/stdio.h");
    EXPECT_EQ(tree.find(s, "stdio.h"), "/usr/include/stdio.h");
    // Being in no listing does not rule a name out: a and b are still tried in order before the
    // standard directory.
    EXPECT_EQ(tree.opens, (Paths{"a/stdio.h", "b/stdio.h", "/usr/include/stdio.h"}));
    s.set_stddir("std");
    tree.file("std/z.h");
    EXPECT_EQ(tree.find(s, "z.h"), "std/z.h");
}

TEST_F(Search, OwnHeadersComeAfterTheIncludeDirectoriesBeforeTheStandardOne)
{
    s.set_own_dir("own");
    tree.file("own/stddef.h");
    tree.file("/usr/include/stddef.h");
    EXPECT_EQ(tree.find(s, "stddef.h"), "own/stddef.h");
    EXPECT_EQ(tree.opens, (Paths{"a/stddef.h", "b/stddef.h", "own/stddef.h"}));
    // These files appear after the directories were listed. limits.h is therefore in no listing,
    // is tried in order, and b comes before own.
    tree.file("b/limits.h");
    tree.file("own/limits.h");
    EXPECT_EQ(tree.find(s, "limits.h"), "b/limits.h");
    tree.file("/usr/include/stdio.h");
    EXPECT_EQ(tree.find(s, "stdio.h"), "/usr/include/stdio.h");
    // Both are left out of the -M1 dependency lines.
    EXPECT_TRUE(s.system_header("own/stddef.h"));
    EXPECT_TRUE(s.system_header("/usr/include/stdio.h"));
    // owner begins with the letters of own but is another directory, so the match must stop at a
    // whole path component.
    EXPECT_FALSE(s.system_header("owner/x.h"));
    EXPECT_FALSE(s.system_header("b/limits.h"));
}

TEST_F(Search, DirectoryPartIsListedOnce)
{
    tree.file("b/sys/t.h");
    EXPECT_EQ(tree.find(s, "sys/t.h"), "b/sys/t.h");
    EXPECT_EQ(tree.opens, (Paths{"b/sys/t.h"}));
    tree.find(s, "sys/t.h");
    // A name with a directory part needs the listings of a/sys and b/sys as well. The second
    // lookup adds none, so these are cached too.
    EXPECT_EQ(tree.listings, (Paths{"a", "b", "a/sys", "b/sys"}));
}

TEST_F(Search, QuotedNameBesideTheIncluder)
{
    tree.file("dir/x.h");
    tree.file("a/x.h");
    EXPECT_EQ(tree.find(s, "x.h", true, "dir/src.c"), "dir/x.h");
    EXPECT_EQ(tree.opens, (Paths{"dir/x.h"}));
    // An includer without a directory part does not lead to dir, so the lookup falls through to a.
    EXPECT_EQ(tree.find(s, "x.h", true, "src.c"), "a/x.h");
}

TEST_F(Search, QuotedNameAbsentFromTheListingIsNotOpenedThere)
{
    tree.file("dir/other.h");
    tree.file("b/x.h");
    EXPECT_EQ(tree.find(s, "x.h", true, "dir/src.c"), "b/x.h");
    // The listing of dir holds other.h alone, so dir/x.h is skipped without an open. The second
    // lookup below must reuse that listing.
    EXPECT_EQ(tree.opens, (Paths{"b/x.h"}));
    tree.find(s, "x.h", true, "dir/src.c");
    EXPECT_EQ(std::count(tree.listings.begin(), tree.listings.end(), "dir"), 1);
}

TEST_F(Search, QuotedNameInAnUnreadableDirectoryIsTried)
{
    tree.file("b/x.h");
    EXPECT_EQ(tree.find(s, "x.h", true, "nodir/src.c"), "b/x.h");
    // When the directory cannot be listed, absence of the name proves nothing, so the open is
    // attempted there before moving on to b.
    EXPECT_EQ(tree.opens, (Paths{"nodir/x.h", "b/x.h"}));
}

TEST_F(Search, QuotedNameWithADirectoryPart)
{
    tree.file("dir/sub/x.h");
    EXPECT_EQ(tree.find(s, "sub/x.h", true, "dir/src.c"), "dir/sub/x.h");
}

TEST_F(Search, AbsoluteNameIsOpenedUnchanged)
{
    tree.file("/abs/x.h");
    EXPECT_EQ(tree.find(s, "/abs/x.h"), "/abs/x.h");
    EXPECT_EQ(tree.opens, (Paths{"/abs/x.h"}));
}

TEST_F(Search, NotFoundReportsTheLastError)
{
    std::string path;
    int err = 0;
    // Calls the search directly because Tree::find drops the error code. The ENOENT comes from the
    // opener, which sets errno on each miss.
    EXPECT_EQ(s.find("no.h", false, "f.c", path, err), nullptr);
    EXPECT_EQ(err, ENOENT);
}

TEST(SearchAlone, WithoutDirectoriesNothingIsListed)
{
    Tree tree;
    fl_search s;
    tree.attach(s);
    tree.file("/usr/include/x.h");
    EXPECT_EQ(tree.find(s, "x.h"), "/usr/include/x.h");
    EXPECT_TRUE(tree.listings.empty());
}

namespace {
struct Callback {
    int code;
    std::string text;
};
std::vector<Callback> callbacks;

// Keeps the text of the first token alone; a null list is recorded as an empty string.
int record(int code, tk_token *t)
{
    callbacks.push_back({code, t ? std::string(t->text, static_cast<std::size_t>(t->length)) : ""});
    return 0;
}

struct Line {
    std::string text;
    long line;
    std::string file;
};
long inuse_after = 0;  // tokens not back in the pool after the last run

// Runs SOURCE (in a directory of its own, with the files FILES) in compile mode.
std::vector<Line> compile(const std::string &source, std::vector<const char *> opts,
                          const std::map<std::string, std::string> &files = {})
{
    // mkdtemp fills in the X, so this array is both template and result. The files are written
    // through absolute paths before the working directory changes.
    char dir[] = "/tmp/pp_include_XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    auto put = [&](const std::string &name, const std::string &text) {
        FILE *f = std::fopen((d + "/" + name).c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    put("f.c", source);
    for (const auto &f : files)
        put(f.first, f.second);
    // These recordings are global and survive a run, so they are emptied before the preprocessor
    // starts; otherwise a test would see entries of the one before.
    callbacks.clear();
    db_recording = true;
    db_calls().clear();
    nqr_makestate_files().clear();
    char old[4096];
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    // Running inside the directory lets the source be named plain f.c, and included files appear
    // as ./inc.h whatever the temporary name is.
    EXPECT_EQ(chdir(dir), 0);
    testing::internal::CaptureStderr();
    sdHandle = sdOpen(nullptr);  // the data of the unit (.file) is queued, then dropped
    pp_init("cpass", record);
    for (const char *o : opts)
        pp_opt(o[1], o[2] ? o + 2 : nullptr);
    pp_opt(-1, "f.c");
    pp_opt(-1, nullptr);
    std::vector<Line> lines;
    while (tk_token *list = lx_gettokens()) {
        std::string text;
        for (tk_token *t = list; t; t = t->next)
            text.append(t->text, static_cast<std::size_t>(t->length));
        // fl_curname() gives the file current at this moment, so it is read before the next list
        // is requested, which may enter or leave an include.
        lines.push_back({text, list->line, fl_curname()});
    }
    // Counted after the final null list, when the whole source has been read.
    inuse_after = tk_inuse();
    sdClose(sdHandle, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(chdir(old), 0);
    for (const auto &f : files)
        unlink((d + "/" + f.first).c_str());
    unlink((d + "/f.c").c_str());
    // rmdir removes nothing but an empty directory, so the files are unlinked first.
    rmdir(dir);
    return lines;
}
}

TEST(CompileMode, IncludeOpensAStabsBracketAndFeedsTheMakestateList)
{
    ASSERT_TRUE(set_up);
    // Set for this run and unset at the end, because the next test expects an empty list without
    // it.
    setenv("MORVANE_DEPENDENCIES", "deps prog.o", 1);
    auto lines = compile("#include \"inc.h\"\nb\n", {"-Xa"}, {{"inc.h", "i\n"}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].file, "./inc.h");
    EXPECT_EQ(lines[1].text, "b\n");
    EXPECT_EQ(lines[1].line, 2);
    EXPECT_EQ(db_calls(), (Paths{"db_start_inc ./inc.h", "db_end_inc"}));
    EXPECT_EQ(nqr_makestate_files(), (Paths{"./inc.h"}));
    unsetenv("MORVANE_DEPENDENCIES");
}

TEST(CompileMode, WithoutTheMakestateSettingNoFileIsRecorded)
{
    ASSERT_TRUE(set_up);
    compile("#include \"inc.h\"\nb\n", {"-Xa"}, {{"inc.h", "i\n"}});
    EXPECT_TRUE(nqr_makestate_files().empty());
}

TEST(CompileMode, LineDirectiveCallsBackWithTheName)
{
    auto lines = compile("a\n#line 10 \"a.c\"\nb\n#line 20\nc\n", {"-Xa"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].line, 10);
    EXPECT_EQ(lines[1].file, "a.c");
    EXPECT_EQ(lines[2].line, 20);
    // Two #line directives give one callback, because the second names no file. The text keeps its
    // quotes.
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].code, 2);
    EXPECT_EQ(callbacks[0].text, "\"a.c\"");
}

TEST(CompileMode, MarkersOfPreprocessedInputUnderXs)
{
    auto lines = compile("# 1 \"t.c\"\na\n# 1 \"t.h\" 1\nb\n# 3 \"t.c\" 2\nc\n", {"-Xs"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].file, "t.c");
    EXPECT_EQ(lines[1].file, "t.h");
    EXPECT_EQ(lines[1].line, 1);
    EXPECT_EQ(lines[2].line, 3);
    // The first marker has no flag and names the main file. A trailing 1 opens the bracket for t.h
    // and a trailing 2 closes it on the return to t.c.
    EXPECT_EQ(db_calls(), (Paths{"db_s_file t.c", "change_curfile t.c", "db_lineno 1",
                                 "db_start_inc t.h", "db_end_inc"}));
}

TEST(CompileMode, DirectivesReturnTheirTokens)
{
    // Mixes valid directives with malformed ones, since the error paths have to return their
    // tokens as well.
    const char *sources[] = {
        "#if 1 + 2 * (3 - 1) > 0 && defined X || #cpu(i386)\n#elif 1\n#else junk\n#endif junk\n",
        "#if (1\n#endif\n#if 1 2\n#endif\n#if \"s\"\n#endif\n#if #\n#endif\n#if #x(a\n#endif\n",
        "#if 0\n#if 1\n#elif 2\n#endif\n#foo\n#else\n#endif\n#ifdef X y\n#endif\n#ifndef 3\n#endif\n",
        "#else\n#elif\n#endif\n#if 1\n#else\n#else\n#elif 1\n#endif\n#if 1\n",
        "#assert a(b c) d\n#assert a(\n#assert\n#unassert a(b c) d\n#unassert a\n#unassert a(\n",
        "#include \"inc.h\" x\n#include <nothere.h>\n#include\n#include 5\n#include \"\"\n",
        "#define H <inc.h\n#include H\n#define E <>\n#include E\n#define N\n#include N\n#line N\n",
        "#line 10 \"a.c\" x\n#line 0\n#line x\n# 5 y z\n#line\n#line 99999\n",
    };
    // A directive that keeps tokens keeps more of them each time it is repeated.
    for (const char *src : sources) {
        for (const char *mode : {"-Xa", "-Xc"}) {
            compile(src, {mode}, {{"inc.h", "#if 1\ni\n"}});
            long once = inuse_after;
            // The doubled source is compared with a single pass and not with zero, so a fixed
            // number of tokens still held at the end does not fail the test.
            compile(std::string(src) + src, {mode}, {{"inc.h", "#if 1\ni\n"}});
            EXPECT_EQ(inuse_after, once) << mode << " " << src;
        }
    }
}
