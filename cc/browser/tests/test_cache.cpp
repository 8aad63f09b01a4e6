// Cache routines: hash strings, source type names, the database table's delete, the kelvo
// directory names, the subdirectory names, the init file, the finder and the markers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "wsk_test_dir.h"
#include "cb_cache.h"
#include "cb_enter.h"
#include "cb_write.h"

// Runs the cache routines against real files in temporary directories, using the writer only for
// its hash strings. Tests that touch files first change into a fresh directory, because the paths
// in the current directory's cache are relative. The process keeps its directory table and the
// init data between tests, so the later tests use scratch_dir to start afresh. Checks that end the
// process, or depend on a switch that is read once, run in a child; the expected messages begin
// with the program name set here.
const char *cb_program_name = "test";
// The writer calls this for the main source file; these tests write no record, so it has nothing
// to do.
int cb_callback_write_stab(const char *) { return 0; }

TEST(BrowserCache, StringToHashInvertsHashToString)
{
    // 0x3F is the largest value of one digit and gives "00000-"; 0x3FFFFFFF fills the lower five
    // digits and gives "0-----".
    for (std::uint32_t hash : {0u, 1u, 0x3Fu, 0x12345678u, 0x3FFFFFFFu}) {
        std::string name = "dir.v/a.c." + cb_hash2string(hash) + ".bd";
        EXPECT_EQ(cb_string2hash(name.c_str()), hash) << name;
    }
    EXPECT_EQ(cb_string2hash("a.bd"), 0u);
    EXPECT_EQ(cb_string2hash("a.1+2.bd"), 1u);  // stops at a character outside the alphabet
}

TEST(BrowserCache, SourceTypeNames)
{
    // Type 4 is the one cb_file_delete leaves in a deleted entry, and numbers outside the known
    // types must still give a printable text.
    const std::pair<int, const char *> cases[] = {
        {2, "Root"}, {3, "Header"}, {4, "Bogus"}, {5, "Multiple"}, {0, "<bad>"}, {6, "<bad>"}};
    for (const auto &c : cases)
        EXPECT_STREQ(cb_source_type2string(c.first), c.second) << c.first;
}

TEST(BrowserCache, KelvoDirnameFailsWhenTheNameDoesNotFit)
{
    // The expected names are the defaults, so settings from the caller's environment must not
    // interfere.
    unsetenv("KELVO_CACHE_NAME");
    unsetenv("KELVO_CONFIG_NAME");
    char buffer[32];
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/p/Kelvo_cache");
    EXPECT_EQ(kelvo_get_dirname("", 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Kelvo_config");
    // "/p/Kelvo_cache" has 14 characters, so a buffer of 14 has no room for the terminator and 15
    // is the smallest that works.
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, 14), -1);
    EXPECT_EQ(kelvo_get_dirname("/p", 1, buffer, 15), 0);
    // 1 selects the cache and 0 the configuration; another kind fails even with enough room.
    EXPECT_EQ(kelvo_get_dirname("/p", 2, buffer, sizeof buffer), -1);
}

TEST(BrowserCache, DeleteRenamesTheDatabaseToPD)
{
    Wsk_test_dir dir("cbcache", testing::TempDir());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    cb_directory *cwd = cb_directory_cwd();
    cb_db_file *entry = cb_file_create("/src/a.c", nullptr, 0x1234, cwd, 1);
    EXPECT_EQ(entry->path, "Kelvo_cache/xr_NewRoot/a.c." + cb_hash2string(0x1234) + ".bd");
    // The source directory differs, but the entry is found by the cache file's base name and hash,
    // so both calls give the same one.
    EXPECT_EQ(cb_file_create("/other/a.c", nullptr, 0x1234, cwd, 1), entry);
    // Creating the entry leaves the disk alone, so the directory has to exist before the file can
    // be opened.
    ASSERT_EQ(kelvo_create_dir(".", 1, "xr_NewRoot"), 0);
    std::FILE *f = std::fopen(entry->path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    cb_file_delete(entry);
    // The last three characters, ".bd", are replaced, so the hash stays in the new name.
    std::string pd = entry->path.substr(0, entry->path.size() - 3) + ".PD";
    struct stat st {};
    EXPECT_EQ(stat(pd.c_str(), &st), 0);
    EXPECT_NE(stat(entry->path.c_str(), &st), 0);
    EXPECT_EQ(entry->source_type, 4);
    // A deleted entry is not handed out again; the same name gets a new one.
    EXPECT_NE(cb_file_create("/src/a.c", nullptr, 0x1234, cwd, 1), entry);
    // Leaves the directory before its owner removes it.
    ASSERT_EQ(chdir("/"), 0);
}

// The child exits with 0 only when the file is still there and the entry has not become type 4; 2
// means that the setup failed.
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

namespace {
// A fresh directory made the current one, removed at the end.
struct scratch_dir {
    // Declared before path, which is initialised from it. Being a member, it is destroyed after
    // the destructor's body has left the directory.
    Wsk_test_dir dir{"cbcache", testing::TempDir()};
    std::string path = dir.str();
    scratch_dir()
    {
        EXPECT_EQ(chdir(path.c_str()), 0);
        // The known current directory is read anew and the directory table emptied, or entries of
        // an earlier test would still be found.
        cb_get_cwd(true);
        cb_directory_flush();
    }
    ~scratch_dir() { EXPECT_EQ(chdir("/"), 0); }
    // ASSERT_TRUE returns from this function only, so after a failed open the test itself goes on.
    void write(const std::string &name, const std::string &text) const
    {
        std::filesystem::create_directories(std::filesystem::path(path + "/" + name).parent_path());
        std::FILE *f = std::fopen((path + "/" + name).c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    bool has(const std::string &name) const { return std::filesystem::exists(path + "/" + name); }
};

// In search order, so that a comparison also checks where an entry was inserted.
std::vector<std::string> import_names(const cb_init &init)
{
    std::vector<std::string> names;
    for (const cb_import_entry &e : init.imports)
        names.emplace_back(e.dir->name);
    return names;
}
}

// The init file's entries, the defaults after them, the translations that apply and when the
// file is read again.
TEST(BrowserCache, InitFileEntriesDefaultsAndRereading)
{
    scratch_dir d;
    std::filesystem::create_directories(d.path + "/proj");
    // The third import is the first again, written as an absolute path with a trailing slash;
    // "missing" names a directory that does not exist.
    d.write("Kelvo_config/xr_init", "import proj\nimport missing\nimport " + d.path + "/proj/\n"
                                    "export inc into proj\nautomount-prefix /a/ /b/\nreplacepath /c/ /d/\n"
                                    "cleanup-delay 3\n");
    cb_directory *cwd = cb_directory_cwd();
    cb_init_read(cwd);
    ASSERT_TRUE(cwd->init);
    const cb_init &init = *cwd->init;
    EXPECT_STREQ(init.file, "./Kelvo_config/xr_init");
    // The missing directory is dropped, the repeated one merged, and the current directory follows
    // as the default.
    EXPECT_EQ(import_names(init), (std::vector<std::string>{d.path + "/proj", "."}));
    ASSERT_EQ(init.exports.size(), 2u);
    EXPECT_EQ(init.exports[0].prefix, d.path + "/inc");
    EXPECT_STREQ(init.exports[0].dir->name, (d.path + "/proj").c_str());
    // The default export comes after the listed one, so its prefix "/" gets only the paths that
    // "inc" did not take.
    EXPECT_EQ(init.exports[1].prefix, "/");
    EXPECT_EQ(init.exports[1].dir, cwd);
    EXPECT_EQ(init.translations.size(), 2u);  // no /tmp_mnt/ default after an automount-prefix
    EXPECT_EQ(init.cleanup_delay, 3);

    std::string out;
    EXPECT_EQ(cb_init_translate_prefix("/a/x", &out), 0);  // none apply after a read
    cb_set_prefix_trans_type(CB_TRANS_AUTOMOUNT);
    EXPECT_EQ(cb_init_translate_prefix("/a/x", &out), 1);
    EXPECT_EQ(out, "/b/x");
    // Without a place for the result the answer is 0, even though the prefix applies.
    EXPECT_EQ(cb_init_translate_prefix("/a/x", nullptr), 0);
    // Each kind of translation works only while its type is selected, so the replacepath entry is
    // passed over here.
    EXPECT_EQ(cb_init_translate_prefix("/c/y", &out), 0);
    cb_set_prefix_trans_type(CB_TRANS_REPLACEPATH);
    EXPECT_EQ(cb_init_translate_prefix("/c/y", &out), 1);
    EXPECT_EQ(out, "/d/y");

    // Read once per generation, and again only when the file's time has changed.
    const cb_init *first = cwd->init.get();
    d.write("Kelvo_config/xr_init", "cleanup-delay 5\n");
    // Two writes in quick succession could carry the same time, so a clearly different one is set.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "Kelvo_config/xr_init", times, 0), 0);
    cb_init_read(cwd);
    // The file has changed, but within the same generation the object is kept without another
    // look.
    EXPECT_EQ(cwd->init.get(), first);
    cb_init_resynch();
    cb_init_read(cwd);
    ASSERT_NE(cwd->init.get(), first);
    EXPECT_EQ(cwd->init->cleanup_delay, 5);
    EXPECT_EQ(cwd->init->translations.size(), 1u);  // the /tmp_mnt/ default
    const cb_init *second = cwd->init.get();
    cb_init_resynch();
    cb_init_read(cwd);
    // A new generation alone does not replace the data; with the file's time unchanged the same
    // object stays.
    EXPECT_EQ(cwd->init.get(), second);
}

// The finder scans each listed directory's subdirectories once, reads the tools' flag files,
// and adds the split parent of an imported cache after it.
TEST(BrowserCache, FindFileScansOnceAndFollowsASplitCache)
{
    scratch_dir d;
    const std::string a = d.path + "/a";
    // The files are empty because the finder goes by their names alone.
    d.write("a/Kelvo_cache/xr_Refd/x.h.000001.bd", "");
    d.write("a/Kelvo_cache/xr_Refd/.Split.Happened", "");
    d.write("a/Kelvo_cache/xr_NewRoot/.No.GC.Root", "");
    d.write("a/Kelvo_cache/xr_NewRoot/m.c.000003.bd", "");
    d.write("a/Kelvo_cache/Kelvo_cache/xr_Refd/y.h.000002.bd", "");
    d.write("Kelvo_config/xr_init", "import a\n");
    cb_directory *cwd = cb_directory_cwd();
    cb_init_read(cwd);
    cb_init *init = cwd->init.get();
    cb_directory *dir_a = cb_directory_create(a.c_str());

    // The file lies only in the split cache below the import, and with the last argument false the
    // search does not reach it.
    EXPECT_EQ(cb_directory_find_file(init, "y.h.000002.bd", false, false, true, false), nullptr);
    EXPECT_EQ(cb_directory_find_file(init, "m.c.000003.bd", true, false, false, true)->dir, dir_a);
    EXPECT_EQ(dir_a->flags & CB_DIR_ROOTS_SCANNED, 0u);  // only when both kinds were asked
    const cb_found_file *y = cb_directory_find_file(init, "y.h.000002.bd", false, false, true, true);
    ASSERT_TRUE(y);
    EXPECT_STREQ(y->dir->name, (a + "/Kelvo_cache").c_str());
    EXPECT_EQ(y->subdir, 3);
    // The search itself added the split cache, directly after its import and before the default.
    EXPECT_EQ(import_names(*init), (std::vector<std::string>{a, a + "/Kelvo_cache", "."}));
    EXPECT_EQ(init->imports[0].flags, 0x40u);
    EXPECT_EQ(init->imports[1].flags, 0x80u);
    EXPECT_EQ(dir_a->flags & (CB_DIR_SPLIT | CB_DIR_ROOT_MARKED | CB_DIR_REFD_SCANNED),
              CB_DIR_SPLIT | CB_DIR_ROOT_MARKED | CB_DIR_REFD_SCANNED);
    const cb_found_file *x = cb_directory_find_file(init, "x.h.000001.bd", false, false, true, true);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->dir, dir_a);
    // Found names stay found, also after the file has gone.
    std::filesystem::remove(a + "/Kelvo_cache/xr_Refd/x.h.000001.bd");
    EXPECT_EQ(cb_directory_find_file(init, "x.h.000001.bd", false, false, true, true), x);
}

// Markers: once per directory and kind, the subdirectory of a cache made when missing, never in the
// current directory; kelvo_fopen makes the directories only for writing.
TEST(BrowserCache, MarkersAndKelvoFopen)
{
    scratch_dir d;
    std::filesystem::create_directories(d.path + "/p/Kelvo_cache");
    cb_directory *p = cb_directory_create("p");
    // The marker of kind 1 goes into xr_OldRoot, although files of that kind are stored in
    // xr_NewRoot.
    cb_directory_mark({p, 1});
    cb_directory_mark({p, 3});
    EXPECT_TRUE(d.has("p/Kelvo_cache/xr_OldRoot/.No.GC.Root"));
    EXPECT_TRUE(d.has("p/Kelvo_cache/xr_Refd/.No.GC.Refd"));
    // Removed by hand so that a second writing would show; marking with kind 4 must not bring it
    // back.
    std::filesystem::remove(d.path + "/p/Kelvo_cache/xr_OldRoot/.No.GC.Root");
    cb_directory_mark({p, 4});
    EXPECT_FALSE(d.has("p/Kelvo_cache/xr_OldRoot/.No.GC.Root"));
    cb_directory_mark({cb_directory_cwd(), 3});
    EXPECT_FALSE(d.has("Kelvo_cache"));

    // Opening for reading must fail without leaving a directory behind.
    EXPECT_EQ(kelvo_fopen("q", 1, "sub/f", "r"), nullptr);
    EXPECT_FALSE(d.has("q"));
    std::FILE *f = kelvo_fopen("q", 1, "sub/f", "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_TRUE(d.has("q/Kelvo_cache/sub/f"));
    // The warning file belongs to the cache directory; the configuration directory below gets
    // none.
    EXPECT_TRUE(d.has("q/Kelvo_cache/@_WARNING"));
    std::fclose(kelvo_fopen("q", 0, "c", "w"));
    EXPECT_TRUE(d.has("q/Kelvo_config/c"));
    EXPECT_FALSE(d.has("q/Kelvo_config/@_WARNING"));

    setenv("KELVO_DEBUG", "2", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kelvo_create_dir("r", 1, "xr_Refd"), 0);
    // The directories exist by now, so this call succeeds and adds no line to the expected output.
    EXPECT_EQ(kelvo_create_dir("r", 1, "xr_Refd"), 0);
    unsetenv("KELVO_DEBUG");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Created: r/Kelvo_cache/\nCreated: r/Kelvo_cache/xr_Refd\n");
}

TEST(BrowserCacheDeathTest, FindDirPathNeedsInit)
{
    // Holds only as long as nothing in this process has called cb_find_dir_init.
    EXPECT_DEATH(cb_find_dir_path("..", "xrcleanup"), "test: Internal error: .*cb_find_dir_init\\(\\) was not called\\.");
}
