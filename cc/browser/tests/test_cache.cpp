// Cache routines: hash strings, source type names, the database table's delete, the kelvo
// directory names and the subdirectory names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cb_cache.h"
#include "cb_enter.h"
#include "cb_write.h"

const char *cb_program_name = "test";
int cb_callback_write_stab(const char *) { return 0; }

TEST(BrowserCache, StringToHashInvertsHashToString)
{
    for (std::uint32_t hash : {0u, 1u, 0x3Fu, 0x12345678u, 0x3FFFFFFFu}) {
        std::string name = "dir.v/a.c." + cb_hash2string(hash) + ".bd";
        EXPECT_EQ(cb_string2hash(name.c_str()), hash) << name;
    }
    EXPECT_EQ(cb_string2hash("a.bd"), 0u);
    EXPECT_EQ(cb_string2hash("a.1+2.bd"), 1u);  // stops at a character outside the alphabet
}

TEST(BrowserCache, SourceTypeNames)
{
    const std::pair<int, const char *> cases[] = {
        {2, "Root"}, {3, "Header"}, {4, "Bogus"}, {5, "Multiple"}, {0, "<bad>"}, {6, "<bad>"}};
    for (const auto &c : cases)
        EXPECT_STREQ(cb_source_type2string(c.first), c.second) << c.first;
}

TEST(BrowserCache, KelvoDirnameFailsWhenTheNameDoesNotFit)
{
    unsetenv("KELVO_CACHE_NAME");
    unsetenv("KELVO_CONFIG_NAME");
    char buffer[32];
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/p/Kelvo_cache");
    EXPECT_EQ(kelvo_get_dirname("", 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Kelvo_config");
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, 14), -1);
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, 15), 0);
    EXPECT_EQ(kelvo_get_dirname("/p", 2, buffer, sizeof buffer), -1);
}

TEST(BrowserCache, DeleteRenamesTheDatabaseToPD)
{
    char dir[] = "/tmp/cbcacheXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    ASSERT_EQ(chdir(dir), 0);
    cb_directory *cwd = cb_directory_cwd();
    cb_db_file *entry = cb_file_create("/src/a.c", nullptr, 0x1234, cwd, 1);
    EXPECT_EQ(entry->path, "Kelvo_cache/xr_NewRoot/a.c." + cb_hash2string(0x1234) + ".bd");
    EXPECT_EQ(cb_file_create("/other/a.c", nullptr, 0x1234, cwd, 1), entry);
    ASSERT_EQ(kelvo_create_dir(".", 1, "xr_NewRoot"), 0);
    std::FILE *f = std::fopen(entry->path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    cb_file_delete(entry);
    std::string pd = entry->path.substr(0, entry->path.size() - 3) + ".PD";
    struct stat st {};
    EXPECT_EQ(stat(pd.c_str(), &st), 0);
    EXPECT_NE(stat(entry->path.c_str(), &st), 0);
    EXPECT_EQ(entry->source_type, 4);
    EXPECT_NE(cb_file_create("/src/a.c", nullptr, 0x1234, cwd, 1), entry);
    ASSERT_EQ(chdir("/"), 0);
    std::filesystem::remove_all(dir);
}

TEST(BrowserCacheDeathTest, DeleteKeepsTheFileUnderNoDelete)
{
    // The switch is read once per process, so this runs in a child.
    EXPECT_EXIT(
        {
            setenv("MORVANE_XR_NO_DELETE", "1", 1);
            char dir[] = "/tmp/cbcacheXXXXXX";
            if (!mkdtemp(dir) || chdir(dir) != 0)
                std::exit(2);
            cb_db_file *entry = cb_file_create("a.c", nullptr, 7, cb_directory_cwd(), 3);
            kelvo_create_dir(".", 1, "xr_Refd");
            std::fclose(std::fopen(entry->path.c_str(), "w"));
            cb_file_delete(entry);
            struct stat st {};
            bool kept = stat(entry->path.c_str(), &st) == 0 && entry->source_type != 4;
            if (chdir("/") == 0)
                std::filesystem::remove_all(dir);
            std::exit(kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BrowserCacheDeathTest, IllegalSubdirIdIsAnInternalError)
{
    EXPECT_STREQ(cb_get_sub_dir_string(3), "xr_Refd");
    EXPECT_DEATH(cb_get_sub_dir_string(5), "test: Internal error: .*Illegal subdir id 5\\.");
}
