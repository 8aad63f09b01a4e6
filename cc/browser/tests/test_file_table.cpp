// The database file table and the directory records' lists: entering records, extracting entries
// from .bd paths, the create-if-absent pair, moving entries, their order and the resynch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cb_cache.h"
#include "cb_write.h"

// Exercises the table of database file entries together with the directory records, telling
// entries apart by comparing pointers. An entry is keyed by base name, hash, directory and
// subdirectory number; cb_file_create hands back the entry already held under a key, so the tests
// also use it as their lookup. A lookup that finds nothing makes an entry, which matters when
// steps are reordered. Extraction, cb_file_create2 and moves are checked through that lookup. The
// lists in a directory record catch up with the table at cb_directory_resynch, not at the change
// itself.
const char *cb_program_name = "test";
int cb_callback_write_stab(const char *) { return 0; }

namespace {

// Spells the hash through cb_hash2string, so the expected names do not fix how a hash is written.
std::string bd(const std::string &base, std::uint32_t hash) { return base + "." + cb_hash2string(hash) + ".bd"; }

// Every test starts from an empty table.
class FileTable : public testing::Test {
protected:
    // The table and the directory lists outlive a single test, so entries left by one would be
    // found by the next. The flush empties the lists but keeps the records themselves; the resynch
    // test still reads its directories after a flush.
    void SetUp() override
    {
        cb_file_destroy();
        cb_directory_flush();
    }
};

// Keeps the list's order, so the comparisons below check the order of entries as well as their
// presence.
std::vector<std::string> bases(const std::vector<cb_db_file *> &list)
{
    std::vector<std::string> names;
    for (const cb_db_file *f : list)
        names.push_back(f->base);
    return names;
}

}  // namespace

TEST_F(FileTable, DirectoryEnterKeepsTheFirstRecordOfAName)
{
    cb_directory *made = cb_directory_create("/enter/one");
    auto again = std::make_unique<cb_directory>();
    again->name = "/enter/one";
    // The name is taken, so the caller gets the earlier record back and has given up its own,
    // ownership having moved into the call.
    EXPECT_EQ(cb_directory_enter(std::move(again)), made);

    auto fresh = std::make_unique<cb_directory>();
    std::string name = "/enter/two";
    // The record borrows the characters of a local string. Assigning a shorter text to that string
    // normally overwrites the same buffer, so a record that kept this pointer would afterwards
    // read "changed".
    fresh->name = name.c_str();
    cb_directory *entered = cb_directory_enter(std::move(fresh));
    name = "changed";
    EXPECT_STREQ(entered->name, "/enter/two");  // the name is interned
    EXPECT_EQ(cb_directory_create("/enter/two"), entered);
}

TEST_F(FileTable, ExtractTakesBaseHashAndSubdirectoryFromThePath)
{
    cb_directory *proj = cb_directory_create("/proj");
    struct Case {
        std::string path;
        const char *base;  // null: no entry
        std::uint32_t hash;
        const char *subdir;
    };
    // The first three paths are complete and the fourth starts at the subdirectory. The last four
    // must be refused: an unknown subdirectory, no subdirectory at all, a leaf without dots, and a
    // leaf with a base and .bd but no hash between them.
    const Case cases[] = {
        {"/proj/Kelvo_cache/xr_Refd/" + bd("stdio.h", 0x1234), "stdio.h", 0x1234, "xr_Refd"},
        {"/proj/Kelvo_cache/xr_NewRoot/" + bd("main.c", 77), "main.c", 77, "xr_NewRoot"},
        {"/proj/Kelvo_cache/xr_OldRoot/" + bd("old.c", 5), "old.c", 5, "xr_OldRoot"},
        {"xr_Locked/" + bd("lock.c", 9), "lock.c", 9, "xr_Locked"},
        {"/proj/Kelvo_cache/elsewhere/" + bd("a.c", 1), nullptr, 0, nullptr},
        {bd("a.c", 1), nullptr, 0, nullptr},
        {"/proj/Kelvo_cache/xr_Refd/nodots", nullptr, 0, nullptr},
        {"/proj/Kelvo_cache/xr_Refd/one.bd", nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        cb_db_file *f = cb_file_extract(c.path.c_str(), proj);
        if (!c.base) {
            EXPECT_EQ(f, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.path;
        EXPECT_EQ(f->base, c.base) << c.path;
        EXPECT_EQ(f->hash, c.hash) << c.path;
        EXPECT_STREQ(f->subdir, c.subdir) << c.path;
        EXPECT_EQ(f->dir, proj) << c.path;
        // The path is rebuilt from the directory record, not copied from the argument: the
        // relative xr_Locked case ends up under /proj/Kelvo_cache/ too.
        EXPECT_EQ(f->path, std::string("/proj/Kelvo_cache/") + c.subdir + "/" + bd(c.base, c.hash)) << c.path;
        EXPECT_EQ(cb_file_extract(c.path.c_str(), proj), f) << c.path << ": found again";
    }
}

TEST_F(FileTable, Create2MakesAnEntryOnlyForANewHashAndName)
{
    cb_directory *proj = cb_directory_create("/proj");
    cb_db_file *known = cb_file_create("/src/a.c", nullptr, 11, proj, 1);

    // (hash, name) known: the first entry, whatever the directory and subdirectory.
    EXPECT_EQ(cb_file_create2("/elsewhere/a.c", nullptr, 11, nullptr, 3), known);
    EXPECT_EQ(cb_file_create2("a.c", nullptr, 11, cb_directory_cwd(), 2), known);
    // An import name stands for the name.
    EXPECT_EQ(cb_file_create2("/src/other.c", "a.c", 11, proj, 1), known);

    // A new pair needs a directory to be placed in. Without one the answer is null, whereas a
    // known pair was found above even with a null directory.
    EXPECT_EQ(cb_file_create2("/src/b.c", nullptr, 11, nullptr, 1), nullptr);
    cb_db_file *made = cb_file_create2("/src/b.c", nullptr, 11, proj, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->path, "/proj/Kelvo_cache/xr_Refd/" + bd("b.c", 11));
    EXPECT_EQ(made->source, "/src/b.c");
    // Not in the table until entered.
    EXPECT_NE(cb_file_create("/src/b.c", nullptr, 11, proj, 3), made);

    // The cb_file_create just above entered a b.c entry of its own, so the table is emptied before
    // made itself can be entered.
    cb_file_destroy();
    made = cb_file_create2("/src/b.c", nullptr, 11, proj, 3);
    // The first entry is still outside the table, so the second call cannot find it and makes
    // another with the same key.
    cb_db_file *twin = cb_file_create2("/src/b.c", nullptr, 11, proj, 3);
    EXPECT_NE(twin, made);
    EXPECT_EQ(cb_file_create2_enter(made), made);
    EXPECT_EQ(cb_file_create("/src/b.c", nullptr, 11, proj, 3), made);
    // Once entered, the entry is found by hash and base name, with no directory given and another
    // subdirectory number.
    EXPECT_EQ(cb_file_create2("b.c", nullptr, 11, nullptr, 1), made);
    // A second entry of the same key stays out.
    EXPECT_EQ(cb_file_create2_enter(twin), made);
}

TEST_F(FileTable, MoveReKeysTheEntryAndRebuildsItsPath)
{
    cb_directory *proj = cb_directory_create("/proj");
    cb_directory *cwd = cb_directory_cwd();
    cb_db_file *f = cb_file_create("/src/m.c", nullptr, 42, proj, 1);
    cb_file_move(f, proj, 2);
    EXPECT_STREQ(f->subdir, "xr_OldRoot");
    EXPECT_EQ(f->path, "/proj/Kelvo_cache/xr_OldRoot/" + bd("m.c", 42));
    EXPECT_EQ(cb_file_create("/src/m.c", nullptr, 42, proj, 2), f);
    // The old key is vacant after the move, so this call makes a new entry under it instead of
    // finding f.
    EXPECT_NE(cb_file_create("/src/m.c", nullptr, 42, proj, 1), f);

    cb_file_move(f, cwd, 4);
    // The current directory adds no prefix, so the path starts at Kelvo_cache.
    EXPECT_EQ(f->path, "Kelvo_cache/xr_Locked/" + bd("m.c", 42));
    EXPECT_EQ(cb_file_create("m.c", nullptr, 42, cwd, 4), f);

    // Onto a taken key: the moved entry holds it.
    cb_db_file *there = cb_file_create("/src/n.c", nullptr, 43, proj, 3);
    cb_db_file *mover = cb_file_create("/src/n.c", nullptr, 43, proj, 1);
    cb_file_move(mover, proj, 3);
    EXPECT_EQ(cb_file_create("n.c", nullptr, 43, proj, 3), mover);
    EXPECT_NE(cb_file_create("n.c", nullptr, 43, proj, 3), there);
}

TEST_F(FileTable, CompareSortsLaterPathsFirst)
{
    cb_directory *proj = cb_directory_create("/proj");
    std::vector<cb_db_file *> list = {cb_file_create("b.c", nullptr, 1, proj, 1),
                                      cb_file_create("c.c", nullptr, 1, proj, 1),
                                      cb_file_create("a.c", nullptr, 1, proj, 1),
                                      cb_file_create("a.c", nullptr, 1, proj, 3)};
    std::sort(list.begin(), list.end(),
              [](const cb_db_file *a, const cb_db_file *b) { return cb_file_compare(*a, *b) < 0; });
    // The subdirectory stands before the base in the path, so the a.c in xr_Refd leads although
    // its base would sort last.
    EXPECT_EQ(list[0]->path, "/proj/Kelvo_cache/xr_Refd/" + bd("a.c", 1));
    EXPECT_EQ(bases(list), (std::vector<std::string>{"a.c", "c.c", "b.c", "a.c"}));
    // std::sort needs a comparison under which an element is not before itself; a result of 0
    // gives that.
    EXPECT_EQ(cb_file_compare(*list[1], *list[1]), 0);
}

TEST_F(FileTable, ResynchFillsEachDirectorysListsBySubdirectory)
{
    cb_directory *proj = cb_directory_create("/proj");
    cb_directory *other = cb_directory_create("/other");
    struct Entry {
        const char *name;
        cb_directory *dir;
        int subdir;
    };
    // Subdirectories 1 and 4 both go to roots, 2 goes to old_roots and 3 to refd. The two
    // directories share the table, so an entry must also reach the list of its own directory.
    const Entry entries[] = {
        {"new.c", proj, 1}, {"old.c", proj, 2}, {"inc.h", proj, 3}, {"locked.c", proj, 4},
        {"new2.c", proj, 1}, {"o.h", other, 3},  {"gone.h", proj, 3},
    };
    for (const Entry &e : entries)
        cb_file_create(e.name, nullptr, 3, e.dir, e.subdir);
    // The inner call finds the gone.h entered by the loop, because name, hash, directory and
    // subdirectory agree.
    cb_file_delete(cb_file_create("gone.h", nullptr, 3, proj, 3));
    cb_directory_resynch();
    // Entries come in the order they were created, with locked.c between the two from subdirectory
    // 1.
    EXPECT_EQ(bases(proj->roots), (std::vector<std::string>{"new.c", "locked.c", "new2.c"}));
    EXPECT_EQ(bases(proj->old_roots), std::vector<std::string>{"old.c"});
    EXPECT_EQ(bases(proj->refd), std::vector<std::string>{"inc.h"});
    EXPECT_EQ(bases(other->refd), std::vector<std::string>{"o.h"});
    EXPECT_TRUE(other->roots.empty());

    // Refilled, not added to.
    cb_file_move(cb_file_create("new2.c", nullptr, 3, proj, 1), other, 2);
    cb_directory_resynch();
    EXPECT_EQ(bases(proj->roots), (std::vector<std::string>{"new.c", "locked.c"}));
    EXPECT_EQ(bases(other->old_roots), std::vector<std::string>{"new2.c"});

    cb_directory_flush();
    EXPECT_TRUE(proj->roots.empty() && proj->old_roots.empty() && proj->refd.empty());
    EXPECT_TRUE(other->old_roots.empty() && other->refd.empty());
}
