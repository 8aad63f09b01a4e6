// Scanning a directory into its entries and the registry of loaded directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "rlLoadedDirs.h"
#include "wsk_test_dir.h"

namespace {

namespace fs = std::filesystem;

class LoadedDirs : public ::testing::Test {
protected:
    void SetUp() override { init_loaded_dirs(); }
    void TearDown() override { destroy_loaded_dirs(); }
    // D: SCCS/s.a.c without a.c, b.c checked out, c.c without an s-file, a subdirectory sub.
    std::string make_d(const std::string &name)
    {
        const std::string d = tmp.path(name);
        fs::create_directories(d + "/SCCS");
        fs::create_directories(d + "/sub");
        for (const char *f : {"SCCS/s.a.c", "SCCS/s.b.c", "SCCS/p.b.c", "b.c", "c.c"})
            std::ofstream(d + "/" + f) << "x\n";
        return d;
    }
    Wsk_test_dir tmp{"revlens_dirs"};
};

TEST_F(LoadedDirs, ScanListsSccsFilesFirstAndTheirStates)
{
    const std::string d = make_d("d");
    Stfile dir(d + "/", true);  // one trailing slash is dropped for the scan
    ASSERT_TRUE(dir.exists && dir.is_dir);
    ASSERT_GE(dir.entries.size(), 2u);
    std::map<std::string, Entry_state> states;
    int b_seen = 0;
    for (const auto &e : dir.entries) {
        const std::string name = fs::path(e->path).filename();
        states[name] = entry_state(*e);
        b_seen += name == "b.c";
    }
    EXPECT_EQ(b_seen, 1);  // a clear file with an s-file is listed once
    EXPECT_EQ(states.count("."), 0u);
    EXPECT_EQ(states[".."], Entry_state::directory);
    EXPECT_EQ(states["sub"], Entry_state::directory);
    EXPECT_EQ(states["SCCS"], Entry_state::directory);
    EXPECT_EQ(states["a.c"], Entry_state::checked_in);  // known from its s-file alone
    EXPECT_EQ(states["b.c"], Entry_state::checked_out);
    EXPECT_EQ(states["c.c"], Entry_state::not_under_sccs);
    const std::string first_two = fs::path(dir.entries[0]->path).filename().string() +
                                  fs::path(dir.entries[1]->path).filename().string();
    EXPECT_TRUE(first_two == "a.cb.c" || first_two == "b.ca.c") << first_two;  // the s-files' order
}

TEST_F(LoadedDirs, RegistryKeepsTheOlderEntryAndFindsFiles)
{
    const std::string a = make_d("a"), b = make_d("b");
    Loaded_dirs &dirs = get_loaded_dirs();
    dirs.add_dir(std::make_unique<Stfile>(a, true));
    Stfile *first_a = dirs.find_dir(a);
    dirs.add_dir(std::make_unique<Stfile>(b, true));
    EXPECT_EQ(dirs.last_dir()->path, b);
    dirs.add_dir(std::make_unique<Stfile>(a, true));  // already there: moved to the end, kept
    EXPECT_EQ(dirs.count(), 2);
    EXPECT_EQ(dirs.last_dir(), first_a);
    Stfile *bc = dirs.find_file(b + "/b.c");
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(entry_state(*bc), Entry_state::checked_out);
    EXPECT_EQ(dirs.find_file(b + "/none.c"), nullptr);
    std::unique_ptr<Stfile> taken = dirs.unlink_dir(a);  // out of the registry, kept
    EXPECT_EQ(taken.get(), first_a);
    EXPECT_EQ(dirs.count(), 1);
    EXPECT_EQ(dirs.unlink_dir(a), nullptr);
    dirs.add_dir(std::move(taken));
    dirs.free_dir(a);
    EXPECT_EQ(dirs.count(), 1);
    EXPECT_EQ(dirs.find_dir(a), nullptr);
    dirs.remove_dir(b);
    EXPECT_EQ(dirs.count(), 0);
    EXPECT_EQ(dirs.last_dir(), nullptr);
}

}  // namespace
