// The metadata file base: reading with comments and continuations, the version line, the
// four ways of writing, the modes of the files written, and the file lock's holder rules.
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ksm_fixture.h"
#include "wsk_metadata.h"
#include "wsk_exec.h"
#include "wsk_hash.h"
#include "wsk_path.h"

namespace {
// A file kind that records each entry with its comments: "<line>[<c1>|<c2>...]", and writes
// entries back as "<text>\n" with their comments as "<comment>\n".
class Probe_md : public Wsk_metadata {
public:
    // No workspace is given, since the file is found from the directory alone. The version can be
    // chosen by the caller.
    Probe_md(const std::string &dir, int version = 1) : Wsk_metadata(nullptr, dir.c_str(), "probe", version) {}
    // Shows in the entry's own text what the reader passed in. "x #c" arrives as the line "x "
    // with the comment "#c" and is recorded as "x [#c]", so the blank before the comment is seen
    // to stay.
    Wsk_errp parse(const char *line, void **entry, Wsk_strlist *comments) override
    {
        std::string s = std::string(line) + "[";
        for (Wsk_listelem *e = comments->first(); e != comments->end(); e = e->next)
            s += std::string(e != comments->first() ? "|" : "") + Wsk_strlist::text(e);
        *entry = wsk_strdup((s + "]").c_str());
        // Null means success throughout this interface; the entry is a separate copy, so it
        // outlives the local string.
        return nullptr;
    }
    // A fixed text, so each place where it turns up in a file marks one call made for an entry.
    std::string format_comment(const void *) override { return "# kept\n"; }
    std::string format_entry(const void *entry) override { return std::string(static_cast<const char *>(entry)) + "\n"; }
};

// Flattens a list for comparison with one string; an empty list gives an empty string.
std::string joined(Wsk_strlist &list)
{
    std::string out;
    for (Wsk_listelem *e = list.first(); e != list.end(); e = e->next)
        out += std::string(out.empty() ? "" : ",") + Wsk_strlist::text(e);
    return out;
}

class MetadataTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        // WSK_METADATA_DIR has to be a string literal here, because it is joined to "/" at compile
        // time.
        md_dir_ = make_ws("ws") + "/" WSK_METADATA_DIR;
        file_ = md_dir_ + "/probe";
    }
    std::string md_dir_, file_;
};
}

// One row of the reading table. Entries are expected on failing rows too: what was read before the
// error stays in the list.
struct ReadCase {
    const char *name;
    const char *content;  // null: no file
    const char *entries;  // "line[comments]" joined by ","
    int code;
    const char *text;  // %P stands for the file's path
};

// Each row writes a file, reads it through Probe_md and checks the error, the entries, the closed
// stream and the untouched file.
TEST_F(MetadataTest, ReadingTable)
{
    std::string long_line(1500, 'a');
    // 1023 and 477 make up the 1500 characters. Each piece becomes an entry of its own, so nothing
    // is lost but the line is not put together again.
    std::string pieces = std::string(1023, 'a') + "[]," + std::string(477, 'a') + "[]";
    const ReadCase cases[] = {
        {"missing file", nullptr, "", 0, ""},
        {"empty file", "", "", 0, ""},
        {"version only", "VERSION 1\n", "", 0, ""},
        {"plain lines", "VERSION 1\nx\ny\n", "x[],y[]", 0, ""},
        {"continuation", "VERSION 1\na\\\nb\n", "ab[]", 0, ""},
        {"two continuations", "VERSION 1\na\\\nb\\\nc\nd\n", "abc[],d[]", 0, ""},
        {"trailing comment", "VERSION 1\nx #c\n", "x [#c]", 0, ""},
        {"comment lines and blanks", "VERSION 1\n#one\n\n  \t\ny\n", "y[#one||  \t]", 0, ""},
        {"comment only line with blanks before", "VERSION 1\n   #c\nz\n", "z[#c]", 0, ""},
        {"comments after the last entry", "VERSION 1\nx\n#end\n", "x[]", 0, ""},
        {"no newline at the end", "VERSION 1\nx", "x[]", 0, ""},
        {"backslash on the last line", "VERSION 1\nx\na\\\n", "x[]", WSK_E_CORRUPTED_METADATA,
         "Corrupted file - \"%P\", line 3"},
        {"backslash at the end of the file", "VERSION 1\nx\\", "", WSK_E_CORRUPTED_METADATA,
         "Corrupted file - \"%P\", line 2"},
        {"continued twice to the end", "VERSION 1\na\\\nb\\\n", "", WSK_E_CORRUPTED_METADATA,
         "Corrupted file - \"%P\", line 3"},
        {"newer version", "VERSION 3\nx\n", "", WSK_E_VERSION_MISMATCH,
         "Version mismatch between this binary and file\n\"%P\".\nThis binary is compatible with version 1, "
         "but the file is version 3.\nUpgrade to a release that is more recent than release 2.1."},
        {"VERSION alone", "VERSION\nx\n", "", WSK_E_NO_VERSION, "No version number in file \"%P\""},
        {"no VERSION word", "x\ny\n", "", WSK_E_NO_VERSION, "No version number in file \"%P\""},
        {"version 0", "VERSION 0\nx\n", "", WSK_E_CANNOT_CONVERT,
         "Do not know how to convert file \"%P\" from version 0 to 1"},
        {"no number reads as 0", "VERSION x\n", "", WSK_E_CANNOT_CONVERT,
         "Do not know how to convert file \"%P\" from version 0 to 1"},
    };
    for (const auto &c : cases) {
        ::unlink(file_.c_str());
        // The file was removed first, so a row with null content really runs without one.
        if (c.content)
            write_file(file_, c.content);
        Probe_md md(md_dir_);
        Wsk_strlist list;
        Wsk_errp err = md.get_contents(&list);
        std::string text = c.text;
        // Each search starts again from the beginning, so the path put in must not itself contain
        // %P.
        for (std::size_t at; (at = text.find("%P")) != std::string::npos;)
            text.replace(at, 2, file_);
        EXPECT_EQ(code_of(err), c.code) << c.name;
        EXPECT_EQ(text_of(err), text) << c.name;
        EXPECT_EQ(joined(list), c.entries) << c.name;
        // The stream has to be closed on the failing rows as well as on the good ones.
        EXPECT_EQ(md.stream(), nullptr) << c.name;
        EXPECT_EQ(read_file(file_), c.content ? c.content : "<missing>") << c.name << ": reading changed the file";
        list.clear();
    }

    // A physical line over 1,023 characters comes in pieces.
    write_file(file_, "VERSION 1\n" + long_line + "\n");
    Probe_md md(md_dir_);
    Wsk_strlist list;
    EXPECT_EQ(text_of(md.get_contents(&list)), "");
    EXPECT_EQ(joined(list), pieces);
    list.clear();
}

// Without a subclass an entry is the plain line, and comments and blank lines leave no trace in
// the list.
TEST_F(MetadataTest, BaseClassReadsStrings)
{
    write_file(file_, "VERSION 1\n# c\nalpha beta\n\ngamma\n");
    Wsk_metadata md(nullptr, md_dir_.c_str(), "probe", 1);
    Wsk_strlist list;
    EXPECT_EQ(text_of(md.get_contents(&list)), "");
    EXPECT_EQ(joined(list), "alpha beta,gamma");
    // The version is the one read from the file's first line.
    EXPECT_EQ(md.file_version(), 1);
    list.clear();
}

// Goes through the states the file can be in before an add: missing, holding the line already,
// lacking it, unterminated, empty and too new.
TEST_F(MetadataTest, AddLine)
{
    Probe_md md(md_dir_);
    // Missing file: created with the version line.
    EXPECT_EQ(text_of(md.add_line("one")), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\none\n");
    // Present line: byte for byte unchanged.
    write_file(file_, "VERSION 1\n# note\none\ntwo\n", 0640);
    struct stat before;
    ::stat(file_.c_str(), &before);
    EXPECT_EQ(text_of(md.add_line("two")), "");
    EXPECT_EQ(text_of(md.add_line("one")), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\n# note\none\ntwo\n");
    struct stat after;
    ::stat(file_.c_str(), &after);
    // Comparing inodes catches a rewrite that equal contents would hide: a new file renamed into
    // place would have another number.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // A new line goes at the end; a prefix of a line is a different line.
    EXPECT_EQ(text_of(md.add_line("tw")), "");
    // Whole lines are compared, so "tw" is added although "two" is there.
    EXPECT_EQ(read_file(file_), "VERSION 1\n# note\none\ntwo\ntw\n");
    EXPECT_EQ(mode_of(file_), 0640);
    // Null and empty lines do nothing.
    EXPECT_EQ(text_of(md.add_line(nullptr)), "");
    EXPECT_EQ(text_of(md.add_line("")), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\n# note\none\ntwo\ntw\n");
    // A last line without its newline keeps its own line.
    write_file(file_, "VERSION 1\nx");
    // Appending blindly would give "xy"; the missing newline has to be supplied first.
    EXPECT_EQ(text_of(md.add_line("y")), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\nx\ny\n");
    // An empty file gets the version line first.
    write_file(file_, "");
    EXPECT_EQ(text_of(md.add_line("z")), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\nz\n");
    // A newer file is refused and left alone.
    write_file(file_, "VERSION 2\nz\n");
    // 2046 is the version mismatch. The version is checked before writing, so the newer file keeps
    // its contents.
    EXPECT_EQ(code_of(md.add_line("w")), 2046);
    EXPECT_EQ(read_file(file_), "VERSION 2\nz\n");
    // The lock must be released after the refused add too, not just after the successful ones.
    EXPECT_FALSE(exists(file_ + ".lock"));
}

// Deletion replaces the file when the line is present and leaves it wholly alone when it is not.
TEST_F(MetadataTest, DeleteLine)
{
    Probe_md md(md_dir_);
    write_file(file_, "VERSION 1\na\nb\na\nc\na\n", 0640);
    // A start value that the call does not use, so that the 1 below must have been written by it.
    int found = -1;
    EXPECT_EQ(text_of(md.delete_line("a", &found)), "");
    // A flag and not a count: three "a" lines go and the value is still 1.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(read_file(file_), "VERSION 1\nb\nc\n");
    EXPECT_EQ(mode_of(file_), 0640);
    EXPECT_FALSE(exists(file_ + ".tmp"));

    // An absent line: the file is not touched, no temporary file stays.
    struct stat before, after;
    ::stat(file_.c_str(), &before);
    found = -1;
    EXPECT_EQ(text_of(md.delete_line("zz", &found)), "");
    EXPECT_EQ(found, 0);
    ::stat(file_.c_str(), &after);
    // The same inode shows that no copy was put in place of the file when nothing matched.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(read_file(file_), "VERSION 1\nb\nc\n");
    EXPECT_FALSE(exists(file_ + ".tmp"));

    // Null or empty: found stays as it was.
    found = 7;
    EXPECT_EQ(text_of(md.delete_line("", &found)), "");
    EXPECT_EQ(text_of(md.delete_line(nullptr, &found)), "");
    EXPECT_EQ(found, 7);

    // A missing file: nothing created, not found.
    ::unlink(file_.c_str());
    EXPECT_EQ(text_of(md.delete_line("b", &found)), "");
    // Unlike a null or empty line, a missing file does set the flag: it goes from 7 to 0.
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(exists(file_));

    // Comments and long lines survive whole.
    std::string long_line(2000, 'q');
    // 2000 characters is more than the 1,023 the reader takes at once, so the copy must not break
    // the line where the pieces meet.
    write_file(file_, "VERSION 1\n# c\n" + long_line + "\nb\n");
    EXPECT_EQ(text_of(md.delete_line("b", &found)), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\n# c\n" + long_line + "\n");
    EXPECT_FALSE(exists(file_ + ".lock"));
}

// Replaces the whole contents from a list, in contrast to the line-by-line changes above.
TEST_F(MetadataTest, PutContents)
{
    Probe_md md(md_dir_);
    Wsk_strlist list;
    list.add_copy("e1");
    list.add_copy("e2");
    // The file must exist.
    Wsk_errp err = md.put_contents(&list);
    // put_contents does not create the file, whereas add_line does.
    EXPECT_EQ(code_of(err), 2702);
    EXPECT_EQ(text_of(err), "stat of " + file_ + " failed");
    EXPECT_FALSE(exists(file_));

    write_file(file_, "VERSION 1\nold\n", 0640);
    // A temporary file left by an earlier run must neither stop the write nor pass its mode 0666
    // on to the result.
    write_file(file_ + ".tmp", "leftover", 0666);
    EXPECT_EQ(text_of(md.put_contents(&list)), "");
    // The old entry is gone, and the comment is written before each entry, not once for the file.
    EXPECT_EQ(read_file(file_), "VERSION 1\n# kept\ne1\n# kept\ne2\n");
    EXPECT_EQ(mode_of(file_), 0640);
    EXPECT_FALSE(exists(file_ + ".tmp"));
    EXPECT_FALSE(exists(file_ + ".lock"));
    // A null list is not an empty list: the contents stay as they are.
    EXPECT_EQ(text_of(md.put_contents(nullptr)), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\n# kept\ne1\n# kept\ne2\n");

    // The base class has no entry format of its own.
    Wsk_metadata base(nullptr, md_dir_.c_str(), "probe", 1);
    Wsk_strlist one;
    one.add_copy("x");
    EXPECT_EQ(text_of(base.put_contents(&one)), "");
    // The base class writes its placeholder texts without an error, so a subclass that is to be
    // written this way has to override both functions.
    EXPECT_EQ(read_file(file_), "VERSION 1\nObject-specific format_comment() function needs to be written\n"
                                "Object-specific format_entry() function needs to be written\n");
    list.clear();
    one.clear();
}

// Appending does not look for lines already present, so duplicates are kept, unlike with add_line.
TEST_F(MetadataTest, AppendVectors)
{
    Probe_md md(md_dir_);
    // The null in the middle tells the two calls apart. With a count of 4 it is skipped and "b" is
    // still written; without a count it ends the list after the second "a".
    const char *lines[] = {"a", "a", nullptr, "b"};
    EXPECT_EQ(text_of(md.append_sized_vector(lines, 4)), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\na\na\nb\n");
    EXPECT_EQ(text_of(md.append_vector(lines)), "");  // stops at the null
    EXPECT_EQ(read_file(file_), "VERSION 1\na\na\nb\na\na\n");
    EXPECT_EQ(text_of(md.append_sized_vector(lines, 0)), "");
    // The null comes first, so the list is empty and "x" is never reached.
    const char *none[] = {nullptr, "x"};
    EXPECT_EQ(text_of(md.append_vector(none)), "");
    EXPECT_EQ(read_file(file_), "VERSION 1\na\na\nb\na\na\n");

    write_file(file_, "");
    EXPECT_EQ(text_of(md.append_vector(lines)), "");
    // The earlier contents were wiped, so the version line has to be written again before the
    // entries.
    EXPECT_EQ(read_file(file_), "VERSION 1\na\na\n");

    write_file(file_, "VERSION 5\n");
    EXPECT_EQ(code_of(md.append_vector(lines)), 2046);
    EXPECT_EQ(read_file(file_), "VERSION 5\n");
}

TEST_F(MetadataTest, RemoveExistsRelname)
{
    Probe_md md(md_dir_);
    EXPECT_FALSE(md.exists());
    // Removing a file that is not there is no error.
    EXPECT_EQ(text_of(md.remove()), "");
    EXPECT_TRUE(ok_for_write(&md));
    // The check has an effect of its own: it creates the missing file with its version line.
    EXPECT_EQ(read_file(file_), "VERSION 1\n");
    EXPECT_TRUE(md.exists());
    EXPECT_EQ(text_of(md.remove()), "");
    EXPECT_FALSE(md.exists());

    auto w = ws("ws");
    // A workspace is passed here, unlike in Probe_md, because the relative name is counted from
    // its root.
    Wsk_metadata args(w.get(), md_dir_.c_str(), "args", 1);
    char buf[WSK_PATH_MAX];
    EXPECT_STREQ(args.get_relname(buf), "Keystow_wsdata/args");
    EXPECT_EQ(std::string(args.path()), md_dir_ + "/args");
}

// Under a saved user mask of 022 (process mask 0) every file made is 0644; rewrites keep the
// mode the file had.
TEST_F(MetadataTest, ModesOfFilesMade)
{
    // The closing null is needed by append_vector, which has no count.
    const char *lines[] = {"l", nullptr};
    // Each maker creates the file by another route, so that no route can skip the user's mask.
    const std::vector<std::pair<const char *, std::function<Wsk_errp(Probe_md &)>>> makers = {
        {"add_line", [](Probe_md &m) { return m.add_line("l"); }},
        {"append_vector", [&](Probe_md &m) { return m.append_vector(lines); }},
        {"open w", [](Probe_md &m) {
             // The result of the open is held over the close, so a failure still reaches the
             // caller.
             Wsk_errp e = m.open("w");
             m.close();
             return e;
         }},
        {"ok_for_write", [](Probe_md &m) { return ok_for_write(&m) ? nullptr : wsk_make_err(WSK_E_OPEN_WRITE, 0, "failed"); }},
    };
    for (const auto &[name, make] : makers) {
        ::unlink(file_.c_str());
        Probe_md md(md_dir_);
        EXPECT_EQ(text_of(make(md)), "") << name;
        // 0666 less the mask 022 gives 0644.
        EXPECT_EQ(mode_of(file_), 0644) << name;
    }
    // A program that kept the user's mask only for its children still gets it.
    ::unlink(file_.c_str());
    // With 077 the same creation gives 0600, as checked below.
    wsk_set_child_umask(077);
    {
        Probe_md md(md_dir_);
        EXPECT_EQ(text_of(md.add_line("l")), "");
    }
    // Set back at once, so that the files made later in this test and in others are not affected.
    wsk_set_child_umask(0);
    EXPECT_EQ(mode_of(file_), 0600);

    // 0664 and 0666 have write bits that the mask 022 would remove, so a rewrite that merely
    // created a new file would end at 0644 and fail.
    for (int mode : {0600, 0640, 0664, 0666}) {
        Probe_md md(md_dir_);
        write_file(file_, "VERSION 1\na\nb\n", static_cast<mode_t>(mode));
        int found = 0;
        EXPECT_EQ(text_of(md.delete_line("a", &found)), "");
        EXPECT_EQ(mode_of(file_), mode) << "delete_line";
        Wsk_strlist list;
        list.add_copy("c");
        // Works on the file that delete_line has just replaced, so the mode has to survive two
        // rewrites in a row.
        EXPECT_EQ(text_of(md.put_contents(&list)), "");
        EXPECT_EQ(mode_of(file_), mode) << "put_contents";
        list.clear();
    }
}

// --- locks ---

namespace {
// What a test wants done at a wait; it is given the number of the wait, counted from 1.
std::function<void(int)> on_wait;
int waits = 0;
// Stands in for the wait between two tries at a lock. It is a plain function, so its count and its
// hook have to be globals.
void counting_wait(const char *)
{
    ++waits;
    if (on_wait)
        on_wait(waits);
}

// Makes a lock look older. lutimes changes the link itself; utimes would follow it to a target
// that is holder text and not a file.
void backdate_link(const std::string &path, int seconds)
{
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= seconds;
    tv[1] = tv[0];
    ASSERT_EQ(lutimes(path.c_str(), tv), 0);
}

std::string link_target(const std::string &path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "<none>" : std::string(buf, static_cast<std::size_t>(n));
}

// Adds the counted wait to the metadata fixture. A lock is a symbolic link beside the file whose
// target text names the holder as host:process:more.
class LockTest : public MetadataTest {
protected:
    void SetUp() override
    {
        MetadataTest::SetUp();
        // These globals outlive a test, so each one starts them afresh.
        waits = 0;
        on_wait = nullptr;
        wsk_file_lock_set_wait(counting_wait);
        lock_ = file_ + ".lock";
        host_ = wsk_hostname();
    }
    void TearDown() override
    {
        wsk_file_lock_set_wait(nullptr);
        // The hooks capture locals of the test by reference, and those are gone once its body has
        // returned.
        on_wait = nullptr;
        MetadataTest::TearDown();
    }
    // The part of the holder text that can be foretold. The last colon keeps process 12 from
    // matching 123.
    std::string mine() const { return host_ + ":" + std::to_string(getpid()) + ":"; }
    std::string lock_, host_;
};
}

// Locks on one object are counted: the first makes the link, further ones raise the count, and the
// last unlock removes it.
TEST_F(LockTest, NestedLockMakesOneLink)
{
    Probe_md md(md_dir_);
    EXPECT_EQ(text_of(md.lock()), "");
    EXPECT_EQ(md.lock_count(), 1);
    std::string target = link_target(lock_);
    // rfind from position 0 tests whether the target begins with this text.
    EXPECT_EQ(target.rfind(mine(), 0), 0u) << target;
    EXPECT_EQ(text_of(md.lock()), "");
    EXPECT_EQ(md.lock_count(), 2);
    EXPECT_EQ(link_target(lock_), target);
    // Operations nest inside the caller's lock.
    EXPECT_EQ(text_of(md.add_line("x")), "");
    EXPECT_EQ(link_target(lock_), target);
    md.unlock();
    EXPECT_TRUE(exists(lock_));
    md.unlock();
    EXPECT_FALSE(exists(lock_));
    md.unlock();  // below zero: stays at zero
    EXPECT_EQ(md.lock_count(), 0);
    // The object never waited for its own lock, neither in the second lock nor in add_line.
    EXPECT_EQ(waits, 0);
}

// One lock found already in place: who holds it, how old it is, and how many waits are expected.
struct StaleCase {
    const char *name;
    std::string target;
    int age;
    int waits_before_release;  // 0: must be broken without waiting
};

// Each row plants a link and then locks. Stale links must be broken without a wait, and live ones
// left until the hook removes them.
TEST_F(LockTest, HolderRules)
{
    pid_t dead = fork();
    // _exit keeps the child from running the exit handlers and flushing the buffers it shares with
    // the test process.
    if (dead == 0)
        _exit(0);
    // The child has to be collected here, or its id would still belong to a process and the holder
    // would not count as gone.
    waitpid(dead, nullptr, 0);
    // The age limit lies above 10 and below 16 seconds, and serves where the holder cannot be
    // asked. For a holder on this host the process decides: a dead one, or this process when it
    // does not hold the lock, loses it even when fresh.
    const StaleCase cases[] = {
        {"other host, 16 seconds old", "elsewhere:1234:1", 16, 0},
        {"no recorded holder, 16 seconds old", file_, 16, 0},
        {"other host, 10 seconds old", "elsewhere:1234:1", 10, 3},
        {"no recorded holder, fresh", file_, 0, 2},
        {"this host, process gone, fresh", host_ + ":" + std::to_string(dead) + ":1", 0, 0},
        {"this host, own id but not held here", mine() + "999999", 0, 0},
    };
    for (const auto &c : cases) {
        waits = 0;
        ASSERT_EQ(symlink(c.target.c_str(), lock_.c_str()), 0) << c.name;
        if (c.age)
            backdate_link(lock_, c.age);
        // Frees the lock at the expected wait, so 3 means that three tries failed. With 0
        // expected, an unwanted first wait frees it as well, and the test ends with a wrong count
        // and does not hang.
        on_wait = [&](int n) {
            EXPECT_EQ(link_target(lock_), c.target) << c.name << ": broken while live";
            if (n >= c.waits_before_release)
                ::unlink(lock_.c_str());
        };
        Probe_md md(md_dir_);
        EXPECT_EQ(text_of(md.lock()), "") << c.name;
        EXPECT_EQ(waits, c.waits_before_release) << c.name;
        // The link is now this process's own, not the planted one.
        EXPECT_EQ(link_target(lock_).rfind(mine(), 0), 0u) << c.name;
        md.unlock();
        EXPECT_FALSE(exists(lock_)) << c.name;
    }
    // No probe files stay beside the lock.
    EXPECT_EQ(std::system(("test -z \"$(ls " + md_dir_ + " | grep lock.)\"").c_str()), 0);
}

// Age does not count against a holder on this host whose process is alive.
TEST_F(LockTest, LiveHolderOfThisHostIsNeverBroken)
{
    pid_t holder = fork();
    if (holder == 0) {
        pause();
        _exit(0);
    }
    std::string target = host_ + ":" + std::to_string(holder) + ":1";
    ASSERT_EQ(symlink(target.c_str(), lock_.c_str()), 0);
    backdate_link(lock_, 100);  // far past the age rule
    // The hook ends the holder at the third wait but leaves the link, so locking succeeds because
    // the process is gone. waitpid is needed for that, since an uncollected child keeps its id.
    on_wait = [&](int n) {
        EXPECT_EQ(link_target(lock_), target);
        if (n == 3) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    };
    Probe_md md(md_dir_);
    EXPECT_EQ(text_of(md.lock()), "");
    EXPECT_EQ(waits, 3);
    md.unlock();
    EXPECT_FALSE(exists(lock_));
}

// An unlock must look at the target before removing the link, for the lock may have passed to
// someone else.
TEST_F(LockTest, UnlockRemovesOnlyItsOwnLink)
{
    Probe_md md(md_dir_);
    ASSERT_EQ(text_of(md.lock()), "");
    // Someone broke our lock and took it.
    ::unlink(lock_.c_str());
    ASSERT_EQ(symlink("elsewhere:77:1", lock_.c_str()), 0);
    md.unlock();
    EXPECT_EQ(link_target(lock_), "elsewhere:77:1");
}

// The process id is alive and the lock is held through another object, so it is not broken at once
// like an id with no lock behind it; it goes when the link is old enough.
TEST_F(LockTest, AnotherObjectOfThisProcessWaitsForTheAgeRule)
{
    Probe_md first(md_dir_), second(md_dir_);
    ASSERT_EQ(text_of(first.lock()), "");
    std::string target = link_target(lock_);
    // Ages the link at the second wait, so the try after it takes the lock and exactly two waits
    // are counted.
    on_wait = [&](int n) {
        if (n == 2)
            backdate_link(lock_, 16);
    };
    EXPECT_EQ(text_of(second.lock()), "");
    EXPECT_EQ(waits, 2);
    // Both targets begin with the same host and process, so the rest of the text is what lets
    // first see that the link is not its own.
    EXPECT_NE(link_target(lock_), target);
    first.unlock();  // no longer its link
    EXPECT_TRUE(exists(lock_));
    second.unlock();
    EXPECT_FALSE(exists(lock_));
}

// A lock that cannot be made at all is reported at once, with the system's reason, and is not
// waited for.
TEST_F(LockTest, LockInAMissingDirectory)
{
    Probe_md md(p("nowhere"));
    Wsk_errp err = md.lock();
    EXPECT_EQ(code_of(err), 1014);
    EXPECT_EQ(text_of(err), "Couldn't create lock for file \"" + p("nowhere/probe") + "\"");
    // The null test keeps a wrongly successful lock from crashing here, so it shows as a failed
    // check.
    EXPECT_EQ(err ? err->system_error() : 0, ENOENT);
    // A failed lock leaves the count at zero, so no unlock is owed for it.
    EXPECT_EQ(md.lock_count(), 0);
    // add_line takes the lock before touching the file, so it fails with the same code.
    EXPECT_EQ(code_of(md.add_line("x")), 1014);
}
