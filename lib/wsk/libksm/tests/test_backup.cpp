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
