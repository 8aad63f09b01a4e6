// The writer's runtime: pools, arrays and their sort, hash tables, paths, bit masks, texts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>

#include "cb_enter.h"
#include "cb_support.h"
#include "cb_text.h"

// Checks the low-level routines one at a time, mostly against exact results, since callers depend
// on details such as sort direction, bucket order and message wording. Endings that stop the
// process run as death tests in a child, so hooks, signal handlers and errno set there do not
// reach the other tests. The working directory and the umask do belong to the whole test process,
// so tests that change them put them back at their end.
const char *cb_program_name = "test";
int cb_callback_write_stab(const char *) { return 0; }

TEST(BrowserSupport, PoolRoundsToEightAndKeepsBlockForBigRequests)
{
    // Blocks hold 64 bytes. The 5-byte request takes 8, which puts b at a + 8, and the 3-byte
    // request also takes 8.
    cb_pool_ptr pool = cb_heap_init(64);
    char *a = static_cast<char *>(cb_get_memory(5, pool.get()));
    char *b = static_cast<char *>(cb_get_memory(3, pool.get()));
    EXPECT_EQ(b - a, 8);
    // This request does not fit a 64-byte block. It must be met elsewhere without giving up the
    // current block, or c would not follow b directly.
    cb_get_memory(1000, pool.get());
    char *c = static_cast<char *>(cb_get_memory(8, pool.get()));
    EXPECT_EQ(c - b, 8);
}

namespace {
std::vector<std::uint32_t> items(const cb_array *a) { return {a->items, a->items + a->count}; }
int equal_words(std::uint32_t x, std::uint32_t y) { return x == y; }
// Drops the low byte, so 0x101 and 0x102 compare equal and the sort cases can show what happens to
// ties.
int by_high_byte(std::uint32_t x, std::uint32_t y, void *) { return array_int_compare(x >> 8, y >> 8, nullptr); }
}

TEST(BrowserSupport, ArraySortOrders)
{
    // array_sort puts the largest first and array_reverse_sort the smallest. Ties tell them apart
    // further: 0x101, 0x102 keep their order in the reverse sort and are swapped in the plain one.
    // Without a comparison function the words count as signed, so 0x80000000 comes before 1 in
    // ascending order.
    struct Case {
        std::vector<std::uint32_t> in;
        bool reverse;
        cb_compare compare;
        std::vector<std::uint32_t> out;
    } cases[] = {
        {{3, 1, 2}, false, nullptr, {3, 2, 1}},
        {{3, 1, 2}, true, nullptr, {1, 2, 3}},
        {{0x101, 0x102, 0x003}, false, by_high_byte, {0x102, 0x101, 0x003}},
        {{0x101, 0x102, 0x003}, true, by_high_byte, {0x003, 0x101, 0x102}},
        {{0x80000000u, 1}, true, nullptr, {0x80000000u, 1}},
    };
    for (const Case &c : cases) {
        cb_array *a = array_create(nullptr);
        for (std::uint32_t w : c.in)
            array_append(a, w);
        (c.reverse ? array_reverse_sort : array_sort)(a, c.compare, nullptr);
        EXPECT_EQ(items(a), c.out);
    }
}

TEST(BrowserSupport, ArrayUniqueAndBounds)
{
    cb_array *a = array_create(0);
    // Equal words stand next to each other here, and one of each run is kept.
    for (std::uint32_t w : {1, 1, 2, 2, 2, 3})
        array_append(a, w);
    array_unique(a, equal_words);
    EXPECT_EQ(items(a), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(array_fetch(a, 2), 3u);
    // Index 3 was filled before the duplicates went. The bounds follow the count, now 3, so the
    // valid range is 0 to 2.
    EXPECT_DEATH(array_fetch(a, 3), "Array package: Bounds error \\(3 not in \\[0:2\\]\\)\\.");
    EXPECT_DEATH(array_store(a, -1, 0), "Bounds error");
}

TEST(BrowserSupport, StringHash)
{
    // The first four characters carry the weights 1, 64, 1024 and 1. For "ab" that is 97 + 64 * 98
    // = 6369.
    EXPECT_EQ(hsh_string_hash("ab"), 6369u);
    EXPECT_EQ(hsh_string_hash("a"), 97u);
    EXPECT_EQ(hsh_string_hash(""), 0u);
    EXPECT_EQ(hsh_string_hash("abcd"), 97u + 64 * 98 + 1024 * 99 + 100);
}

TEST(BrowserSupport, HashTableGrowsAtTwelfthKeyAndSplitsLazily)
{
    // Keys that differ by 16 share a bucket while there are 16 of them, so 0 and 16 start out
    // together in bucket 0 and part when there are 32.
    static const std::uint32_t keys[] = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6};
    // A key is a number dressed as a pointer and is its own hash, so its bucket can be read off
    // its value. Key 0 is therefore a null pointer and still a valid key.
    auto ident = [](const void *k) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(k)); };
    auto same = [](const void *a, const void *b) { return a == b; };
    cb_hash t(10, same, ident);
    EXPECT_EQ(t.bucket_count(), 16u);
    auto key = [](std::uint32_t k) { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(k)); };
    // A null result means the key was new. Eleven keys fit without growth; the twelfth doubles the
    // buckets.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(t.insert(key(keys[i]), key(keys[i] + 100)), nullptr);
    EXPECT_EQ(t.bucket_count(), 16u);
    t.insert(key(keys[11]), nullptr);  // 21 lands in bucket 21 once 32 buckets exist
    EXPECT_EQ(t.bucket_count(), 32u);
    // Visits the buckets in rising order and, within one, the latest key first, which is why 16
    // comes before 0.
    auto order = [&] {
        std::vector<std::uint32_t> o;
        t.iterate([&](const void *k, void *) { o.push_back(ident(k)); });
        return o;
    };
    // Bucket 5 was split for 21; bucket 4 still holds 20 until it is looked up.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{16, 0, 17, 1, 18, 2, 19, 3, 20, 4, 5, 21}));
    // Looking up 20 splits bucket 4 on the way: 4 stays and 20 moves to bucket 20, just before 21
    // in the next listing.
    EXPECT_EQ(t.lookup(key(20)), key(120));
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{16, 0, 17, 1, 18, 2, 19, 3, 4, 5, 20, 21}));
    // Inserting a key that is present returns the value already held, 101 for key 1.
    EXPECT_EQ(t.insert(key(1), nullptr), key(101));
    EXPECT_EQ(t.lookup(key(99)), nullptr);
}

TEST(BrowserSupport, AbsolutePath)
{
    std::string here = cb_get_cwd(true);
    std::string out;
    ASSERT_EQ(chdir("/"), 0);
    cb_get_cwd(true);
    // In an absolute path the doubled slash and the "." go, but ".." stays as written.
    cb_make_absolute_path("/a/b/../x//./y", 0, out);
    EXPECT_EQ(out, "/a/b/../x/y");
    // A leading ".." takes a component off the working directory: /usr/lib with ../x//./y loses
    // lib and gives /usr/x/y. Going above the root stops at "/".
    struct Case {
        const char *cwd, *path, *want;
    } cases[] = {{"/usr/lib", "../x//./y", "/usr/x/y"}, {"/usr/lib", ".", "/usr/lib"},
                 {"/usr/lib", "./././z", "/usr/lib/z"}, {"/usr", "../..", "/"}};
    for (const Case &c : cases) {
        ASSERT_EQ(chdir(c.cwd), 0);
        cb_get_cwd(true);
        cb_make_absolute_path(c.path, 0, out);
        EXPECT_EQ(out, c.want) << c.path;
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
    cb_get_cwd(true);
}

TEST(BrowserSupport, BitMasksReadAsBigEndianMembers)
{
    for (int i = 0; i < 32; ++i) {
        unsigned char bytes[4];
        // Copying the bytes shows the mask as it lies in memory. On a little-endian machine BIT[0]
        // is 0x01000000, whose last byte is 1, so read as big-endian it is 1 << 0.
        std::memcpy(bytes, &BIT[i], 4);
        std::uint32_t big = (std::uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
        EXPECT_EQ(big, 1u << i);
    }
}

TEST(BrowserSupport, TagLookupAndTexts)
{
    // Ties the bare tag numbers used by the writer's tests, such as 158, to their names.
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("cb_c_ref_var_read"), 158);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("cb_c_def_global_func_w_body"), 163);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("cb_ansi_c_ref_widecharacter"), 240);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("cb_ansi_c_ansi_c_fill_50"), 250);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("CB_CURRENT_LANGUAGE"), -1);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("CB_CURRENT_MAJOR_VERSION"), 1);
    EXPECT_EQ(cb_lang_ansi_c.tag_lookup("CB_CURRENT_MINOR_VERSION"), 1);
    EXPECT_STREQ(cb_ex_string(CB_NO_PLACE_TO_WRITE), "No place to write %s found.");
    EXPECT_STREQ(cb_ex_string(0), "");
    // Index 0 is valid though its text is empty, while an index past the table ends the process
    // instead of returning a pointer.
    EXPECT_DEATH(cb_ex_string(866), "test: Internal error: .*cb_ex_string\\(866\\) index out of range\\.");
}

TEST(BrowserSupport, RelativePath)
{
    std::string here = cb_get_cwd(true);
    // The common leading components are dropped and one ".." stands for each component left in the
    // working directory. From /usr/lib to /usr/include/x.h they share /usr, lib becomes "..", and
    // the result is ../include/x.h. A path that is already relative comes back as it is.
    struct Case {
        const char *cwd, *path, *want;
    } cases[] = {{"/usr/lib", "/usr/lib", "."},      {"/usr/lib", "/usr", ".."},
                 {"/usr/lib", "/", "../.."},         {"/usr/lib", "/usr/include/x.h", "../include/x.h"},
                 {"/usr", "/usr/lib/x", "lib/x"},    {"/usr/lib", "x/y", "x/y"}};
    std::string out;
    for (const Case &c : cases) {
        ASSERT_EQ(chdir(c.cwd), 0);
        cb_make_relative_path(c.path, out);
        EXPECT_EQ(out, c.want) << c.cwd << " " << c.path;
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
    cb_get_cwd(true);
}

TEST(BrowserSupport, CreateDirFollowsLinks)
{
    std::string root = testing::TempDir() + "cb_create_dir." + std::to_string(getpid());
    ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
    // The links form a chain, a to b to c, and c does not exist yet, so asking for a must create
    // c.
    ASSERT_EQ(symlink("b", (root + "/a").c_str()), 0);       // relative text: beside the link
    ASSERT_EQ(symlink((root + "/c").c_str(), (root + "/b").c_str()), 0);  // absolute text
    ASSERT_EQ(symlink("loop", (root + "/loop").c_str()), 0);
    // A fixed mask makes the expected mode 0755 independent of the environment.
    mode_t mask = umask(022);
    cb_create_dir((root + "/a").c_str());
    cb_create_dir((root + "/loop").c_str());  // gives up, no hang
    cb_create_dir((root + "/none/x").c_str());  // no parent: silent
    umask(mask);
    struct stat st {};
    // lstat does not follow links, so this proves that c itself became a directory.
    ASSERT_EQ(lstat((root + "/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_NE(lstat((root + "/none").c_str(), &st), 0);
}

TEST(BrowserSupport, LineHashTextListAndBitDump)
{
    // Characters are summed up to the line end: "ab\ncd" counts 97 + 98 and ignores the rest. They
    // are added as signed values, so the byte 0xff contributes -1.
    EXPECT_EQ(cb_line_hash_value("ab\ncd"), 97u + 98u);
    EXPECT_EQ(cb_line_hash_value("\xff"), static_cast<std::uint32_t>(-1));
    EXPECT_EQ(cb_line_hash_value(""), 0u);
    EXPECT_EQ(cb_gettext_list("Header-Symtab-xyz"), "Header-Symtab-xyz");
    EXPECT_EQ(cb_gettext_list(""), "");
    // Bits 0 and 2 of the first word print at positions 0 and 2. Bit 1 of the second word is
    // position 33, the last of the 34 printed.
    std::uint32_t bits[2] = {BIT[0] | BIT[2], BIT[1]};
    testing::internal::CaptureStdout();
    bit_dump(bits, 34);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "***BIT_VECTOR: 1010000000000000000000000000000001\n");
}

TEST(BrowserSupport, NoticesAndQueries)
{
    testing::internal::CaptureStderr();
    // The text must not be used as a format: "% d" inside it would be read as a conversion.
    EXPECT_EQ(cb_notice("100% done"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "test: message: 100% done\n");
    EXPECT_EQ(qr_starting_update() + qr_ending_update() + qr_state_file_locked(), 0);
    EXPECT_EXIT(qr_message_no_database(), testing::ExitedWithCode(1),
                "^test: Fatal error: No XrefBrowser database in this directory\n$");
}

namespace {
// The plain clean-up hook takes no argument, so the path has to reach it through a variable at
// namespace level.
std::string marker_path;
void remove_marker() { unlink(marker_path.c_str()); }
void remove_marker_first(void *) { std::fputs("argument hook\n", stderr); }
}

// A fault after the signals are set up runs both clean-up hooks (the argument one first), so
// a file being written is removed, and ends as an internal error.
TEST(BrowserSupport, SignalEndsAsInternalErrorAfterCleanup)
{
    // Built before the death test, so the child that creates the file and the parent that looks
    // for it use the same name.
    marker_path = testing::TempDir() + "cb_half_written." + std::to_string(getpid());
    auto fault = [] {
        int fd = open(marker_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        close(fd);
        // Registered first, yet the argument hook registered after it is the one that runs first.
        cb_cleanup(remove_marker);
        cb_cleanup_intern(remove_marker_first, nullptr);
        cb_initialize_signals();
        std::raise(SIGBUS);
    };
    EXPECT_DEATH(fault(), "argument hook\ntest: Internal error: SIGSEGV or SIGBUS detected\\.\nDatabases written on "
                          "machines of different byte order must not be mixed\\.\nDumping core file at ");
    EXPECT_NE(access(marker_path.c_str(), F_OK), 0);
}

TEST(BrowserSupport, IoFailureEndings)
{
    // errno decides the ending. A full disk, an exceeded quota and a file too large are the user's
    // to solve and exit with status 1; other values abort as an internal error. The number 4095
    // has no text, so its place in the message stays empty.
    auto fail = [](int err) {
        errno = err;
        cb_io_failed("fwrite failed.");
    };
    EXPECT_EXIT(fail(ENOSPC), testing::ExitedWithCode(1), "^test: Fatal error: fwrite failed\\.\n$");
    EXPECT_EXIT(fail(EDQUOT), testing::ExitedWithCode(1), "^test: Fatal error: fwrite failed\\.\n$");
    EXPECT_EXIT(fail(EFBIG), testing::ExitedWithCode(1), "^test: Fatal error: fwrite failed\\.\n$");
    EXPECT_EXIT(fail(EIO), testing::KilledBySignal(SIGABRT),
                "test: Internal error: \\(errno=5\\) .*: fwrite failed\\.\n");
    EXPECT_EXIT(fail(4095), testing::KilledBySignal(SIGABRT),
                "test: Internal error: \\(errno=4095\\) : fwrite failed\\.\n");
}

// Inside a memory scope a request the heap cannot meet is the writer's fatal error, after the
// clean-up hooks; scopes nest, and outside them the program's own handling is back.
TEST(BrowserSupport, MemoryThatCannotBeHadInTheWriter)
{
    // With a 64-bit size_t this is 9223372036854775807, the number in the expected message and
    // more than a heap can supply.
    const std::size_t too_much = std::numeric_limits<std::size_t>::max() / 2;
    auto request = [&] {
        cb_cleanup_intern(remove_marker_first, nullptr);
        // The inner scope ends before the request is made, so the outer one's handling must
        // survive that.
        cb_memory_scope outer;
        { cb_memory_scope inner; }
        // The volatile pointer keeps the compiler from removing the paired new and delete, which
        // it may otherwise do.
        void *volatile p = ::operator new(too_much);
        ::operator delete(p);
    };
    EXPECT_EXIT(request(), testing::ExitedWithCode(1),
                "^test: Fatal error: Request for 9223372036854775807 bytes of memory failed\\. Check your swap "
                "space allocation\\.\nargument hook\n$");
    { cb_memory_scope scope; }
    // Runs after a scope has closed in this process, so the ordinary std::bad_alloc must be thrown
    // again.
    auto outside = [&] {
        void *volatile p = ::operator new(too_much);
        ::operator delete(p);
    };
    EXPECT_THROW(outside(), std::bad_alloc);
}

// The skip window of a shadowed write, and a shadow without a path.
TEST(BrowserSupport, ShadowSkipWindowAndNullPath)
{
    std::string bd = testing::TempDir() + "cb_shadow." + std::to_string(getpid()) + ".bd";
    {
        // The shadow is the file beside the database with .dm added to its name; its content is
        // what the writes are compared with.
        std::FILE *dm = std::fopen((bd + ".dm").c_str(), "wb");
        ASSERT_NE(dm, nullptr);
        std::fputs("abcdef", dm);
        std::fclose(dm);
    }
    int fd = open(bd.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    // Leaves the file position at 2, where the checks below start comparing.
    ASSERT_EQ(write(fd, "ab", 2), 2);
    cb_shadow shadow;
    cb_init_shadow(shadow, bd.c_str());
    EXPECT_EQ(shadow.size, 6);
    testing::internal::CaptureStderr();
    // Position 2 of the shadow reads "cdef". The X against c lies in the skipped window, d and f
    // agree, and the X against e is reported at file position 2 + 2 = 4.
    cb_check_shadow(fd, "XdXf", 4, shadow, 0, 1);  // byte 0 of the write is skipped, byte 2 differs
    // The bytes c to f agree and use up the 6 bytes of the shadow, so the report names file
    // position 6 and buffer position 4.
    cb_check_shadow(fd, "cdefgh", 6, shadow, 0, 0);  // from position 2: past the end at byte 4
    cb_check_shadow(fd, "zz", 2, shadow, 0, 0);      // no more checks after the end
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bd diff: 4=file_position, 2=buff_position \n"
              "bd diff: 6=file_position, 4=buff_position until end of file\n");
    cb_finalize_shadow(shadow);
    EXPECT_EQ(shadow.stream, nullptr);
    close(fd);
    unlink(bd.c_str());
    unlink((bd + ".dm").c_str());

    cb_shadow none;
    testing::internal::CaptureStderr();
    cb_init_shadow(none, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bd_shadow: NULL file and directory\n");
    // Finalizing must also work on a shadow that was given no path.
    cb_finalize_shadow(none);
}
