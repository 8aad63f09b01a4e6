// The writer's files: temporaries never reuse an existing name, facts need a current file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "cb_enter.h"

// Runs whole collections, from cb_enter_start2 through push and pop, and looks at the database
// files they leave in Kelvo_cache. Popping a file writes its database and reports the name through
// cb_callback_write_stab, which gathers the names in stabs for the tests to read. Each test that
// writes works in a temporary directory of its own.
const char *cb_program_name = "test";
namespace {
std::vector<std::string> stabs;
}
int cb_callback_write_stab(const char *database)
{
    stabs.emplace_back(database);
    return 0;
}

namespace {
void push(const char *name, int line)
{
    cb_enter_push_file2(name, line, 1, cb_aux_ansi_c[9], cb_aux_ansi_c[7], cb_aux_ansi_c[1], cb_aux_ansi_c[10],
                        cb_aux_ansi_c[6]);
}

std::string make_temp_dir()
{
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a literal.
    char templ[] = "/tmp/cb_writer_XXXXXX";
    return mkdtemp(templ);
}
}

TEST(BrowserWriterFiles, FactsWithoutCurrentFileAreIgnored)
{
    cb_enter_start2(0, &cb_lang_ansi_c);
    // Without a pushed file there is nowhere to put a fact. Calls that return a word give null,
    // and the others, including a pop, leave the state without a current file.
    EXPECT_EQ(cb_enter_symbol("x", 1, 158), nullptr);
    EXPECT_EQ(cb_enter_symbol_xref("x", 1, 158, "y", 158), nullptr);
    cb_enter_prototype("f()", 1);
    cb_enter_inactive_lines(1, 3);
    cb_enter_focus_item2("f", 1, 2, cb_aux_ansi_c[2], 163);
    cb_enter_pop_file();
    EXPECT_EQ(cb_enter_state.current_file, nullptr);
}

TEST(BrowserWriterFiles, TemporaryNamesThatExistAreSkipped)
{
    std::string dir = make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    cb_get_cwd(true);
    ASSERT_EQ(mkdir("Kelvo_cache", 0777), 0);
    ASSERT_EQ(mkdir("Kelvo_cache/xr_NewRoot", 0777), 0);
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    std::ofstream(dir + "/victim").close();
    for (int counter : {1, 2}) {
        char name[512];
        // Temporary names are made of the node name, the process id and a counter, the last two in
        // hexadecimal. The first two names are occupied by links, so the writer has to move on to
        // a later counter.
        std::snprintf(name, sizeof name, "Kelvo_cache/xr_NewRoot/%s.%x.%x.IP", u.nodename,
                      static_cast<unsigned>(getpid()), counter);
        ASSERT_EQ(symlink((dir + "/victim").c_str(), name), 0);
    }
    cb_enter_start2(0, &cb_lang_ansi_c);
    push("/p/m.c", 0);
    cb_enter_symbol("x", 1, 158);
    cb_enter_pop_file();
    ASSERT_EQ(stabs.size(), 1u);
    struct stat st{};
    EXPECT_EQ(stat(("Kelvo_cache/xr_NewRoot/" + stabs[0]).c_str(), &st), 0);
    EXPECT_GT(st.st_size, 464);
    ASSERT_EQ(stat("victim", &st), 0);
    // Opening one of the links for writing would have put data into victim; its size of 0 shows
    // that the names were skipped, not reused.
    EXPECT_EQ(st.st_size, 0);
    std::system(("rm -rf " + dir).c_str());
}

TEST(BrowserWriterFiles, NestedCollectionRestoresTheOuterOne)
{
    std::string dir = make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    cb_get_cwd(true);
    // The list is shared by the tests in this process, so names from an earlier one are dropped
    // before counting.
    stabs.clear();
    cb_enter_start2(0, &cb_lang_ansi_c);
    push("/p/outer.c", 0);
    cb_file_record *outer = cb_enter_state.current_file;
    // Starting again hands the outer collection to the caller and begins with no current file. The
    // returned state must go back through cb_enter_pop_state for the outer file to continue.
    std::unique_ptr<cb_state> saved = cb_enter_start2(0, &cb_lang_ansi_c);
    EXPECT_EQ(cb_enter_state.current_file, nullptr);
    push("/p/inner.c", 0);
    cb_enter_pop_file();
    cb_enter_pop_state(std::move(saved));
    EXPECT_EQ(cb_enter_state.current_file, outer);
    EXPECT_EQ(cb_flag, 1);
    cb_enter_pop_file();
    ASSERT_EQ(stabs.size(), 2u);
    // The inner file is popped first, so its name is reported first. rfind with position 0 tests
    // for a prefix.
    EXPECT_EQ(stabs[0].rfind("inner.c.", 0), 0u);
    EXPECT_EQ(stabs[1].rfind("outer.c.", 0), 0u);
    std::system(("rm -rf " + dir).c_str());
}
