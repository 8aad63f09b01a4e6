/*
 * Exercises the checker that accepts or refuses a whole s-file text. The main test makes one
 * replacement at a time in a small good history, puts the checksum right again with stamped(), and
 * asks accepted() for the verdict. Others break the checksum or the end of the text, sum it with
 * signed and unsigned bytes, and pass a history made by the SCCS commands through both the
 * in-memory check and the one that takes a path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sccs_fixture.h"
#include "wsk_sfile_check.h"

namespace {

// TEXT with its checksum line made right, so that the check looks past it: the sum of the
// bytes after it, taken unsigned or (SIGNED_BYTES) signed.
std::string stamped(std::string text, bool signed_bytes = false)
{
    // The sum is kept modulo 65536, so it has at most five digits and the padding length below
    // can't go negative.
    unsigned short sum = 0;
    for (std::size_t i = text.find('\n') + 1; i < text.size(); ++i)
        sum = static_cast<unsigned short>(sum + (signed_bytes ? static_cast<signed char>(text[i])
                                                              : static_cast<unsigned char>(text[i])));
    std::string digits = std::to_string(sum);
    // The text must start with the control byte, h and five digits: offset 2 is the first digit. A
    // sum of 1234 is written as 01234.
    text.replace(2, 5, std::string(5 - digits.size(), '0') + digits);
    return text;
}

// Its checksum is still 00000, so it has to go through stamped() before a check can pass. The
// cases below replace the first match of a piece of this text; a new line that holds such a piece
// earlier on would move the change elsewhere.
const std::string two_deltas = fx::ctl("^Ah00000\n"
                                       "^As 00001/00000/00001\n"
                                       "^Ad D 1.2 96/02/29 10:00:00 ann 2 1\n"
                                       "^Ac second\n"
                                       "^Ae\n"
                                       "^As 00001/00000/00000\n"
                                       "^Ad D 1.1 96/02/28 09:00:00 ann 1 0\n"
                                       "^Ac first\n"
                                       "^Ae\n"
                                       "^Au\n"
                                       "bob\n"
                                       "^AU\n"
                                       "^Af q \n"
                                       "^At\n"
                                       "notes\n"
                                       "^AT\n"
                                       "^AI 1\n"
                                       "one\n"
                                       "^AI 2\n"
                                       "two\n"
                                       "^AE 2\n"
                                       "^AE 1\n");

// Also makes sure that a refusal names the file it was given. EXPECT is used because the ASSERT
// macros work only in functions returning void.
bool accepted(const std::string &text)
{
    Wsk_errp e = wsk_sfile_check_text("s.f.c", text);
    if (e) {
        EXPECT_NE(std::string(e->message()).find("s.f.c"), std::string::npos);
    }
    return !e;
}

TEST(SfileCheck, EachFaultOfTheTableTheSectionsOrTheBodyIsRefused)
{
    // If the unchanged text were refused, the refusals below would prove nothing.
    ASSERT_TRUE(accepted(stamped(two_deltas)));
    // from and to are in ^A notation. Cases with ok true lie next to refused ones and mark the
    // limit of a rule: a SID may have two or four parts but not three, and one blank may follow
    // the last field but not another number. 1996 is a leap year and 1997 is not, so 96/02/29
    // stands in the good text and 97/02/29 is refused.
    struct Case {
        const char *what, *from, *to;
        bool ok;
    } cases[] = {
        {"four-part SID", "1.2 96", "1.1.1.1 96", true},
        {"three-part SID", "1.2 96", "1.2.1 96", false},
        {"SID part 0", "1.2 96", "1.0 96", false},
        {"SID part of five digits", "1.2 96", "1.10000 96", false},
        {"empty SID part", "1.2 96", "1..2 96", false},
        {"removed delta", "^Ad D 1.2", "^Ad R 1.2", true},
        {"delta type", "^Ad D 1.2", "^Ad X 1.2", false},
        {"29 February of a year that has none", "96/02/29", "97/02/29", false},
        {"month 13", "96/02/28", "96/13/28", false},
        {"hour 24", "10:00:00", "24:00:00", false},
        {"time without seconds", "10:00:00 ann", "10:00 ann", false},
        {"blank after the last field", "ann 2 1\n", "ann 2 1 \n", true},
        {"field too many", "ann 2 1\n", "ann 2 1 0\n", false},
        {"two blanks", "ann 2 1", "ann  2 1", false},
        {"no user", "ann 2 1", " 2 1", false},
        {"serial of ten digits", "ann 2 1", "ann 1000000002 1", false},
        {"serial twice", "ann 2 1", "ann 1 0", false},
        {"predecessor not older", "ann 2 1", "ann 2 2", false},
        {"line counts too short", "^As 00001/00000/00001", "^As 0001/00000/00001", false},
        {"letter in the line counts", "^As 00001/00000/00001", "^As 00001/0000x/00001", false},
        {"no ^Ae", "^Ac second\n^Ae\n", "^Ac second\n", false},
        {"control line among the users", "bob\n", "bob\n^Abob\n", false},
        {"lone ^A in the descriptive text", "notes\n", "notes\n^A\n", false},
        {"block of an unknown delta", "^AI 2\n", "^AI 3\n", false},
        {"block opened twice", "^AI 2\ntwo\n", "^AI 2\n^AI 2\ntwo\n", false},
        {"end without a start", "^AE 2\n^AE 1\n", "^AE 2\n^AE 2\n^AE 1\n", false},
        {"block left open", "^AE 2\n^AE 1\n", "^AE 2\n", false},
        {"text outside every block", "^AE 1\n", "^AE 1\nafter\n", false},
        {"unknown body control", "^AE 2\n", "^AX 2\n", false},
        {"body control without a blank", "^AE 2\n", "^AE2\n", false},
        {"empty text line", "two\n", "\n", true},
    };
    for (const Case &c : cases) {
        std::string from = fx::ctl(c.from), text = two_deltas;
        std::size_t at = text.find(from);
        // Stops the test if the piece to replace is no longer in two_deltas; replace() at npos
        // would throw.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, from.size(), fx::ctl(c.to));
        // The text is stamped after the change, since otherwise the stale checksum alone would get
        // it refused, whatever the case is about.
        EXPECT_EQ(accepted(stamped(text)), c.ok) << c.what;
    }
}

TEST(SfileCheck, TheChecksumAndTheLastLineEnd)
{
    const std::string good = stamped(two_deltas);
    std::string wrong_sum = good;
    // Index 6 is the last of the five digits. Turning 9 into 0 keeps it a digit, so the line stays
    // well formed and only the value is wrong.
    wrong_sum[6] = wrong_sum[6] == '9' ? '0' : char(wrong_sum[6] + 1);
    EXPECT_FALSE(accepted(wrong_sum));
    // Stamped again after the last line end is cut off, so the missing line end is the only fault
    // left.
    EXPECT_FALSE(accepted(stamped(good.substr(0, good.size() - 1))));  // cut short
    EXPECT_FALSE(accepted(""));
    // A long descriptive text of bytes with the top bit set, summed either way; one off is wrong.
    std::string wide = two_deltas;
    std::string bytes;
    // One byte in seven is a lower-case letter; the other 60000 run from 0xff down to 0xc3, so no
    // line end or control byte gets in. A byte with the top bit set counts 256 less when signed,
    // which makes the two sums differ by 60000 * 256 modulo 65536, or 24576.
    for (int i = 0; i < 70000; ++i)
        bytes += char(i % 7 ? 0xff - i % 61 : 'a' + i % 26);
    wide.insert(wide.find("notes\n"), bytes + "\n");
    for (bool signed_bytes : {false, true}) {
        const std::string text = stamped(wide, signed_bytes);
        EXPECT_TRUE(accepted(text)) << signed_bytes;
        std::string off = text;
        off[6] = off[6] == '9' ? '0' : char(off[6] + 1);
        EXPECT_FALSE(accepted(off)) << signed_bytes;
    }
    // The checksum has four digits instead of five.
    EXPECT_FALSE(accepted(fx::ctl("^Ah0000\n")));
}

TEST(SfileCheck, CsscFilesWithABranchFlagsAndUsersPass)
{
    fx::Scratch tmp;
    std::string s = fx::cssc_history(tmp.dir, "f.c", {"a\nb\n", "a\nc\nb\n"}, {"first", "two words"});
    ASSERT_EQ(fx::sccs(tmp.dir, "admin", {"-fb", s}).status, 0);
    // The history holds 1.1 and 1.2, so editing 1.1 with -b leads to a branch delta, 1.1.1.1.
    ASSERT_EQ(fx::sccs(tmp.dir, "get", {"-e", "-r1.1", "-b", s}).status, 0);
    fx::write_file(tmp / "f.c", "z\na\n");
    ASSERT_EQ(fx::sccs(tmp.dir, "delta", {"-ybranch", s}).status, 0);
    // This sets a q flag without a value and puts alice in the user list, so the sections after
    // the delta table are not empty.
    ASSERT_EQ(fx::sccs(tmp.dir, "admin", {"-fq", "-aalice", s}).status, 0);
    const std::string text = fx::read_file(s);
    // Proves that the history really holds a branch before its acceptance is taken to mean
    // something.
    ASSERT_NE(text.find(fx::ctl("^Ad D 1.1.1.1 ")), std::string::npos);
    EXPECT_TRUE(accepted(text));
    // The same history, this time read by the checker from its path; null means that it passed.
    EXPECT_EQ(wsk_sfile_check_whole(s.c_str()), nullptr);
}

}  // namespace
