// The record of what a transaction left (backup/left).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ksm_fixture.h"
#include "wsk_backup.h"

namespace {
class BackupTest : public KsmTest {};
}  // namespace

// Each path gets the state an lstat of it gives, in a directory read once for many paths as
// in one of a few, and in a directory that is not there.
TEST_F(BackupTest, LeftStatesAreThoseOfEachPath)
{
    make_ws("ws");
    std::filesystem::create_directories(md("ws", "backup"));
    std::filesystem::create_directories(p("ws/many/SCCS"));
    std::filesystem::create_directories(p("ws/few/SCCS"));
    std::vector<std::string> paths;
    for (const char *dir : {"many", "few"})
        for (int i = 0; i < (dir[0] == 'm' ? 30 : 3); ++i) {
            const std::string name = "f" + std::to_string(i) + ".c", rel = std::string(dir) + "/";
            write_file(p("ws/" + rel + "SCCS/s." + name), "s\n", 0444);
            if (i % 3 == 0)
                write_file(p("ws/" + rel + "SCCS/p." + name), "p\n");
            if (i % 4 == 0)
                write_file(p("ws/" + rel + name), "clear\n");
            if (i == 1)
                std::filesystem::create_directory(p("ws/" + rel + name));  // a directory in its place
            for (const std::string &path : {rel + "SCCS/s." + name, rel + "SCCS/p." + name, rel + name})
                paths.push_back(path);
        }
    paths.push_back("gone/SCCS/s.g.c");
    ASSERT_EQ(chdir(p("ws").c_str()), 0);
    auto w = ws("ws");
    ASSERT_EQ(wsk_record_left(w.get(), paths), nullptr);
    Wsk_left_states states;
    ASSERT_TRUE(wsk_read_left(w.get(), states));
    ASSERT_EQ(states.size(), paths.size());
    for (const std::string &path : paths)
        EXPECT_EQ(states[path], wsk_file_state(path.c_str())) << path;
    EXPECT_EQ(states["many/SCCS/p.f1.c"], "-");
    EXPECT_NE(states["many/SCCS/p.f3.c"], "-");
    EXPECT_EQ(states["gone/SCCS/s.g.c"], "-");
}

// A state rests on what the file holds: a copy under a new inode with new times is the same
// state, a changed byte of the same size is not; states of older areas compare as they were.
TEST_F(BackupTest, StatesRestOnContents)
{
    make_ws("ws");
    const std::string a = p("ws/a"), b = p("ws/b"), link = p("ws/l");
    write_file(a, std::string(70000, 'x') + "tail\n");
    const std::string recorded = wsk_file_state(a.c_str());
    std::filesystem::copy_file(a, b);
    ASSERT_EQ(std::filesystem::remove(a), true);
    std::filesystem::rename(b, a);
    EXPECT_TRUE(wsk_state_holds(recorded, a.c_str()));
    write_file(a, std::string(70000, 'x') + "tajl\n");
    EXPECT_FALSE(wsk_state_holds(recorded, a.c_str()));
    EXPECT_TRUE(wsk_state_holds("-", p("ws/none").c_str()));
    EXPECT_FALSE(wsk_state_holds("-", a.c_str()));

    std::filesystem::create_symlink("a", link);
    const std::string to_a = wsk_file_state(link.c_str());
    std::filesystem::remove(link);
    std::filesystem::create_symlink("b", link);
    EXPECT_FALSE(wsk_state_holds(to_a, link.c_str()));
    EXPECT_NE(wsk_file_state(p("ws").c_str()), wsk_file_state(a.c_str()));

    struct stat st;
    ASSERT_EQ(::lstat(a.c_str(), &st), 0);
    char old[128];
    std::snprintf(old, sizeof old, "%llu:%lld:%lld.%lld:%llu", static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long long>(st.st_mtim.tv_nsec), static_cast<unsigned long long>(st.st_mode));
    EXPECT_TRUE(wsk_state_holds(old, a.c_str()));
    EXPECT_FALSE(wsk_state_holds(std::string("1") + old, a.c_str()));
}

// A later record keeps the entries of an earlier one and replaces those of the paths it gives
// again; a directory's paths around those of its subdirectory come from one listing.
TEST_F(BackupTest, LeftRecordsAddToEarlierOnes)
{
    make_ws("ws");
    std::filesystem::create_directories(md("ws", "backup"));
    std::filesystem::create_directories(p("ws/d/sub"));
    std::vector<std::string> first, second;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "d/" + std::string(1, char('a' + i)) + ".c";
        if (i % 2 == 0)
            write_file(p("ws/" + name), "x\n");
        (i < 10 ? first : second).push_back(name);
    }
    for (int i = 0; i < 20; ++i)
        second.push_back("d/sub/f" + std::to_string(i) + ".c");
    first.push_back("d/u.c");  // given again, now there
    second.push_back("d/u.c");
    ASSERT_EQ(chdir(p("ws").c_str()), 0);
    auto w = ws("ws");
    ASSERT_EQ(wsk_record_left(w.get(), first), nullptr);
    write_file(p("ws/d/u.c"), "u\n");
    ASSERT_EQ(wsk_record_left(w.get(), second), nullptr);
    Wsk_left_states states;
    ASSERT_TRUE(wsk_read_left(w.get(), states));
    ASSERT_EQ(states.size(), 41u);
    for (const auto &[path, state] : states)
        EXPECT_EQ(state, wsk_file_state(path.c_str())) << path;
    EXPECT_EQ(states["d/b.c"], "-");
    EXPECT_EQ(states["d/t.c"], "-");
    EXPECT_NE(states["d/u.c"], "-");
}
