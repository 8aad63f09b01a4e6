// The s-file reader on hand-written s-files (one delta line per entry, newest first) and on
// s-files made by the SCCS tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "sfile.h"
#include "wsk_test_dir.h"

namespace {
// One delta line of an s-file. parent is the serial of the delta it was made from, and 0 marks the
// first delta, which has none. The pointers are not owned, so the strings must outlive the D.
struct D {
    const char *type, *sid, *date;
    int serial, parent;
};

// An s-file text from deltas (newest first), extra header lines and the flags.
std::string sfile_text(const std::vector<D> &deltas, const std::string &flags = "")
{
    // Control lines start with the byte 1. An octal escape ends after three digits, so the key
    // letter can follow directly; a hex escape would swallow letters such as d or c. The sum is a
    // fixed 00000, and the reader accepts it.
    std::string s = "\001h00000\n";
    for (const auto &d : deltas) {
        s += "\001s 00001/00000/00000\n";
        s += std::string("\001d ") + d.type + " " + d.sid + " " + d.date + " alice " + std::to_string(d.serial) +
             " " + std::to_string(d.parent) + "\n";
        s += "\001c comment of " + std::string(d.sid) + "\n\001e\n";
    }
    // Flags stand between the users section and the descriptive text, so FLAGS must be whole lines
    // with their newlines. The body belongs to serial 1 alone, as these tests look at the header.
    return s + "\001u\n\001U\n" + flags + "\001t\n\001T\n\001I 1\nbody\n\001E 1\n";
}

class SfileTest : public ::testing::Test {
protected:
    Wsk_test_dir dir{"revlens_sfile"};
    // The clear file's name is what Sfile is given, and the s-file under SCCS is found from it.
    // The clear file itself need not exist.
    std::string clear() const { return dir.path("f.c"); }
    void write(const std::string &name, const std::string &text)
    {
        mkdir(dir.path("SCCS").c_str(), 0755);
        std::ofstream(dir.path("SCCS/" + name)) << text;
    }
    // Each call overwrites s.f.c, so one test can read several texts in turn. A p.f.c written
    // earlier stays in place and is read along with it.
    Sfile read(const std::string &text)
    {
        write("s.f.c", text);
        return Sfile(clear(), Sfile::read_history);
    }
    void sccs(const std::string &command)
    {
        const char *bin = std::getenv("FORGEBAY_SCCS_DIR");
        ASSERT_NE(bin, nullptr);
        std::string line = "cd " + dir.str() + " && TZ=UTC " + bin + "/" + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
};

}  // namespace

TEST_F(SfileTest, TreeDefaultSidLeafAndLookups)
{
    // 1.1 - 1.2 - 1.3 (removed) with branches 1.2.1.1 and 1.2.2.1 off 1.2.
    const std::vector<D> deltas = {
        {"R", "1.3", "20/01/05 00:00:00", 5, 2},     {"D", "1.2.2.1", "20/01/04 00:00:00", 4, 2},
        {"D", "1.2.1.1", "20/01/03 00:00:00", 3, 2}, {"D", "1.2", "20/01/02 00:00:00", 2, 1},
        {"D", "1.1", "20/01/01 00:00:00", 1, 0},
    };
    // The newest delta, 1.3 with serial 5, is removed, so without a flag the default falls to
    // serial 4, 1.2.2.1. With "d 1.3" the default SID stays as written, but the leaf steps back to
    // 1.2. With "d 1.2.1" the three-part SID names a branch, and its newest delta is 1.2.1.1.
    struct Case {
        const char *name, *flags, *default_sid, *leaf;
    } cases[] = {
        {"newest non-removed without flag d", "", "1.2.2.1", "1.2.2.1"},
        {"trunk default takes the newest trunk delta, skipping removed ones", "\001f d 1.3\n", "1.3", "1.2"},
        {"branch default takes the newest delta of that branch", "\001f d 1.2.1\n", "1.2.1", "1.2.1.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sfile f = read(sfile_text(deltas, c.flags));
        ASSERT_TRUE(f.under_sccs()) << f.error();
        EXPECT_EQ(f.tree()->default_sid(), c.default_sid);
        ASSERT_NE(f.tree()->leaf(), nullptr);
        EXPECT_EQ(f.tree()->leaf()->sid, c.leaf);
    }
    Sfile f = read(sfile_text(deltas));
    // A removed delta is not found by its SID, yet it keeps its place in the tree and shows up
    // below as a child of 1.2.
    EXPECT_EQ(f.find_delta_w_sid("1.3"), nullptr);
    Delta *d12 = f.find_delta_w_sid("1.2");
    ASSERT_NE(d12, nullptr);
    // Trunk successor first, then the branches by number.
    std::vector<std::string> children;
    for (Delta *c = d12->child; c; c = c->sibling)
        children.push_back(c->sid);
    EXPECT_EQ(children, (std::vector<std::string>{"1.3", "1.2.1.1", "1.2.2.1"}));
    EXPECT_EQ(f.tree()->get_common_ancestor("1.2.1.1", "1.2.2.1"), "1.2");
    // An unknown SID gives an empty string instead of an error.
    EXPECT_EQ(f.tree()->get_common_ancestor("1.2.1.1", "nonesuch"), "");
    // Comment lines and stats keep their newline but lose the control byte, the key letter and the
    // blank after it.
    EXPECT_EQ(d12->comments, (std::vector<std::string>{"comment of 1.2\n"}));
    EXPECT_EQ(d12->stats, "00001/00000/00000\n");
}

TEST_F(SfileTest, DatesYearsAndOrder)
{
    // Two-digit years from 69 to 99 belong to the 1900s and those from 00 to 68 to the 2000s, so
    // 69 and 68 here lie 99 years apart.
    Sfile f = read(sfile_text({{"D", "1.3", "68/01/01 00:00:00", 3, 2},
                               {"D", "1.2", "99/01/01 00:00:00", 2, 1},
                               {"D", "1.1", "69/05/06 07:08:09", 1, 0}}));
    ASSERT_TRUE(f.under_sccs()) << f.error();
    // entry takes the serial of a delta, not its position in the file, which lists the newest
    // first.
    const std::tm &t2 = f.tree()->entry(1).time;
    EXPECT_EQ(t2.tm_year + 1900, 1969);
    // The month is kept as written, so May is 5 and not the 4 that struct tm normally holds.
    // Passing this value to mktime or strftime unchanged would shift it by a month.
    EXPECT_EQ(t2.tm_mon, 5);
    EXPECT_EQ(t2.tm_sec, 9);
    EXPECT_EQ(f.tree()->entry(3).time.tm_year + 1900, 2068);
    // Here 1.2 is dated before its parent 1.1. The reader moves the child to one second after the
    // parent: 10:00:30 on 1 June becomes 10:00:31.
    Sfile g = read(sfile_text({{"D", "1.2", "20/01/01 00:00:00", 2, 1}, {"D", "1.1", "20/06/01 10:00:30", 1, 0}}));
    const std::tm &moved = g.tree()->entry(2).time;
    EXPECT_EQ(moved.tm_mon, 6);
    EXPECT_EQ(moved.tm_hour, 10);
    EXPECT_EQ(moved.tm_sec, 31);
}

TEST_F(SfileTest, NthFromLatest)
{
    std::vector<D> deltas;
    std::vector<std::string> sids;
    // All SIDs are stored before any c_str() is taken. Pushing to the vector while building the
    // deltas could move the strings and leave the pointers in D dangling.
    for (int s = 12; s >= 1; --s)
        sids.push_back("1." + std::to_string(s));
    // sids is newest first as well, so serial s is at index 12 - s: serial 12 takes index 0,
    // "1.12". Each parent is the serial before, down to 0 for 1.1.
    for (int s = 12; s >= 1; --s)
        deltas.push_back({"D", sids[12 - s].c_str(), "20/01/01 00:00:00", s, s - 1});
    Sfile f = read(sfile_text(deltas));
    ASSERT_TRUE(f.under_sccs()) << f.error();
    // Counting starts at 1 for the latest delta, so 3 gives 1.10. A count beyond the history stops
    // at the oldest delta.
    EXPECT_EQ(f.tree()->get_nth_from_latest(1)->sid, "1.12");
    EXPECT_EQ(f.tree()->get_nth_from_latest(3)->sid, "1.10");
    EXPECT_EQ(f.tree()->get_nth_from_latest(300)->sid, "1.1");
}

TEST_F(SfileTest, PfileMarksTheCheckedOutDelta)
{
    // The p-file has to be there before read, because Sfile loads it on construction. Its first
    // SID is the delta that was checked out and its second the one to come, which has no delta
    // line yet.
    write("p.f.c", "1.2 1.3 alice 20/02/02 10:00:00 -i1\n");
    Sfile f = read(sfile_text({{"D", "1.2", "20/01/02 00:00:00", 2, 1}, {"D", "1.1", "20/01/01 00:00:00", 1, 0}}));
    ASSERT_TRUE(f.pfile_present());
    EXPECT_TRUE(f.find_delta_w_sid("1.2")->checked_out);
    EXPECT_FALSE(f.find_delta_w_sid("1.1")->checked_out);
    ASSERT_NE(f.checked_out_sid(), nullptr);
    EXPECT_EQ(*f.checked_out_sid(), "1.2");
    EXPECT_TRUE(f.is_next_delta("1.3"));
    EXPECT_FALSE(f.is_next_delta("1.2"));
    // Given a Delta, the lookup goes by the parent SID; given a string, it goes by the SID to
    // come. Both calls reach the same entry.
    EXPECT_EQ(f.get_pfile(*f.find_delta_w_sid("1.2"))->user, "alice");
    EXPECT_EQ(f.get_pfile("1.3")->time, "10:00:00");
    // State-only mode reads the p-file but no tree.
    Sfile state(clear(), Sfile::state_only);
    EXPECT_TRUE(state.under_sccs());
    EXPECT_TRUE(state.pfile_present());
    EXPECT_EQ(state.tree(), nullptr);
}

TEST_F(SfileTest, DescriptiveTextKeepsItsLines)
{
    std::string text = sfile_text({{"D", "1.1", "20/01/01 00:00:00", 1, 0}});
    // The six bytes replaced are the empty t and T section. The new text has a blank line and
    // leading blanks, both of which have to survive.
    text.replace(text.find("\001t\n\001T\n"), 6, "\001t\nfirst line\n\n  third\n\001T\n");
    EXPECT_EQ(read(text).desc_text(), "first line\n\n  third\n");
    EXPECT_EQ(read(sfile_text({{"D", "1.1", "20/01/01 00:00:00", 1, 0}})).desc_text(), "");
}

TEST(Pfile, LinesSplitIntoTheirFiveWords)
{
    // The include and exclude options after the fifth word must not end up in any of the five
    // fields.
    const Pfile full = Pfile::read_pfile_contents("1.3 1.4 bob 20/02/02 10:00:00 -i2 -x1");
    EXPECT_EQ(full.parent_sid, "1.3");
    EXPECT_EQ(full.next_delta(), "1.4");
    EXPECT_EQ(full.user, "bob");
    EXPECT_EQ(full.date, "20/02/02");
    EXPECT_EQ(full.time, "10:00:00");
    // Words that are not there leave their fields empty, and the line is still accepted.
    const Pfile short_line = Pfile::read_pfile_contents("1.3 1.4");
    EXPECT_EQ(short_line.user, "");
    EXPECT_EQ(short_line.time, "");
    const std::vector<Pfile> entries{Pfile::read_pfile_contents("1.2 1.3 a x y"),
                                     Pfile::read_pfile_contents("1.2 1.2.1.1 b x y"),
                                     Pfile::read_pfile_contents("1.1 1.3 c x y")};
    // The match is on the SID to come, from the given index onward. Entries 0 and 2 both have 1.3,
    // so starting at 1 finds the later one. A start equal to the size finds nothing.
    EXPECT_EQ(Pfile::get_match(entries, 0, "1.3"), &entries[0]);
    EXPECT_EQ(Pfile::get_match(entries, 1, "1.3"), &entries[2]);
    EXPECT_EQ(Pfile::get_match(entries, 0, "1.9"), nullptr);
    EXPECT_EQ(Pfile::get_match(entries, 3, "1.3"), nullptr);
}

TEST(Delta, DeltaInfoFromTheFieldsOfItsLine)
{
    Delta d;
    // The fields come without the key: type, SID, date, time, user, serial, parent serial. Type R
    // marks a removed delta, and date and time are joined again with a blank.
    d.get_delta_info({"R", "1.2.1.3", "69/12/31", "23:59:58", "carol", "7", "4"}, "00002/00001/00010\n");
    EXPECT_TRUE(d.removed);
    EXPECT_EQ(d.sid, "1.2.1.3");
    EXPECT_EQ(d.date, "69/12/31 23:59:58");
    EXPECT_EQ(d.time.tm_year, 69);
    // The month is one-based here too, so December is 12, while tm_year counts from 1900 as usual.
    EXPECT_EQ(d.time.tm_mon, 12);
    EXPECT_EQ(d.time.tm_sec, 58);
    EXPECT_EQ(d.user, "carol");
    EXPECT_EQ(d.serial, 7);
    EXPECT_EQ(d.parent_serial, 4);
    EXPECT_EQ(d.stats, "00002/00001/00010\n");
}

TEST_F(SfileTest, MalformedFilesFailTheRead)
{
    const std::string one = "\001d D 1.1 20/01/01 00:00:00 alice 1 0\n";
    // The limit lies between these two: 99 comment lines are accepted and the hundredth fails the
    // read.
    std::string ninety_nine, hundred;
    for (int i = 0; i < 99; ++i)
        ninety_nine += "\001c line\n";
    hundred = ninety_nine + "\001c line\n";
    std::string many_ints = "\001i";
    for (int i = 1; i <= 100; ++i)
        many_ints += " " + std::to_string(i);
    // Each row holds a name, the file text and the exact error. Line numbers count from 1: the
    // header is 1, the delta 2 and the comments 3 onward, so the hundredth comment is at 102.
    // Serials must fall from line to line, so 2 after 1 is out of order. Quoted lines keep their
    // control byte and newline, which is why some messages break before the closing quote.
    const std::string cases[][3] = {
        {"serials out of order", "\001h1\n" + one + "\001d D 1.2 20/01/01 00:00:00 alice 2 1\n\001u\n",
         "Delta serial number 2 out of order in file \"" + clear() + "\""},
        {"parent outside the table", "\001h1\n\001d D 1.2 20/01/01 00:00:00 alice 2 7\n\001u\n",
         "Delta serial number 7 out of order in file \"" + clear() + "\""},
        {"no deltas", "\001h1\n\001u\n\001U\n", "File \"" + clear() + "\" has no sids\n"},
        {"unknown key letter", "\001h1\n" + one + "\001z\n", clear() + " at 3: unknown key letter '\001z\n'\n"},
        {"bad date", "\001h1\n\001d D 1.1 2020-01-01 00:00:00 alice 1 0\n\001u\n", "revlens: Internal error: strptime\n"},
        {"100 comment lines", "\001h1\n" + one + hundred + "\001e\n\001u\n",
         clear() + " at 102: too many lines of comments\n"},
        {"end of file in a comment", "\001h1\n" + one + "\001c x\n", clear() + " at 3: bad format, hit eof\n"},
        {"short delta line", "\001h1\n\001d D 1.1 20/01/01\n\001u\n",
         clear() + " at 2: bad delta line '\001d D 1.1 20/01/01\n'\n"},
        {"100 included serials", "\001h1\n" + one + many_ints + "\n\001u\n",
         clear() + " at 3: too many entries in include/exclude\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        Sfile f = read(c[1]);
        EXPECT_FALSE(f.under_sccs());
        // A failed read leaves no partial tree behind, so callers can rely on a null tree together
        // with the error text.
        EXPECT_EQ(f.tree(), nullptr);
        EXPECT_EQ(f.error(), c[2]);
    }
    Sfile ok = read("\001h1\n" + one + ninety_nine + "\001e\n\001u\n\001U\n");
    ASSERT_TRUE(ok.under_sccs()) << ok.error();
    EXPECT_EQ(ok.tree()->entry(1).comments.size(), 99u);
    // A stray line after the users section ends the reading; the file is still under SCCS.
    Sfile stray = read("\001h1\n" + one + "\001u\n\001U\nstray\n");
    ASSERT_TRUE(stray.under_sccs());
    EXPECT_EQ(stray.tree()->leaf()->sid, "1.1");
    // A first line that is no control line: nothing under SCCS.
    EXPECT_FALSE(read("plain text\n").under_sccs());
}

TEST_F(SfileTest, FilesOfTheSccsTools)
{
    mkdir(dir.path("SCCS").c_str(), 0755);
    std::ofstream(dir.path("f.c")) << "one\n";
    sccs("admin -if.c SCCS/s.f.c");
    // The writable source would stop the first get -e from writing the clear file.
    std::remove(dir.path("f.c").c_str());
    const std::string long_comment(1100, 'x');
    for (int i = 0; i < 3; ++i) {
        sccs("get -e SCCS/s.f.c");
        std::ofstream(dir.path("f.c"), std::ios::app) << "more\n";
        // The first pass makes 1.2, so that delta gets the long comment. The reader must return
        // its 1100 characters as one line, neither cut nor split.
        sccs("delta '-y" + (i == 0 ? long_comment : "plain") + "' SCCS/s.f.c");
    }
    Sfile f(clear(), Sfile::read_history);
    ASSERT_TRUE(f.under_sccs()) << f.error();
    // admin made one delta and the loop three more, 1.2 to 1.4.
    EXPECT_EQ(f.tree()->Tree_size(), 4);
    EXPECT_EQ(f.tree()->default_sid(), "1.4");
    EXPECT_EQ(f.tree()->leaf()->sid, "1.4");
    EXPECT_EQ(f.find_delta_w_sid("1.2")->comments, (std::vector<std::string>{long_comment + "\n"}));
    EXPECT_EQ(f.find_delta_w_sid("1.1")->parent_serial, 0);
    EXPECT_FALSE(f.pfile_present());
    sccs("get -e SCCS/s.f.c");
    // f was read before this checkout and does not see it, so the p-file is picked up by a new
    // object.
    Sfile out(clear(), Sfile::read_history);
    EXPECT_TRUE(out.find_delta_w_sid("1.4")->checked_out);
    EXPECT_TRUE(out.is_next_delta("1.5"));
}

// The result has no surrounding quotes. The caller puts it between single quotes, where the
// apostrophe ends the string, is added escaped, and opens it again.
TEST(EscapeComment, QuotesForTheShell) { EXPECT_EQ(escape_comment("it's"), "it'\\''s"); }
