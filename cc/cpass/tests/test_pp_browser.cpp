// Browser data of the line tokenizer: line-id records of the blocks read, and the kinds of
// number and character constants.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cb_enter.h"
#include "driver.h"
#include "mpass/buf.h"
#include "mpass/mpass.h"
#include "mpass/token.h"

namespace {
const bool set_up = (cpass_diag_setup(), true);

// Packs a record as the tests expect it: the byte sum in the low 19 bits, the length from bit 20
// up, and bit 19 left clear. For "ab" that is 195 + 2 * 2^20 = 2097347.
std::uint32_t id(std::uint32_t sum, std::uint32_t length) { return (sum & 0x7FFFF) | (length << 20); }
}

// A backslash before a newline doesn't join lines here: "c\" has its own record, backslash
// included. Newlines count in neither sum nor length, so an empty line gives 0.
TEST(LineIds, OneRecordPerPhysicalLine)
{
    bf_lineid carry;
    EXPECT_EQ(bf_line_ids("ab\n\nc\\\nd\n", 9, carry),
              (std::vector<std::uint32_t>{id('a' + 'b', 2), id(0, 0), id('c' + '\\', 2), id('d', 1)}));
    EXPECT_EQ(carry.length, 0u);
    EXPECT_TRUE(bf_line_ids(nullptr, 0, carry).empty());
}

// The unfinished "ab" waits in carry until the next read brings "c" and the newline, so both reads
// must use the same object.
TEST(LineIds, LineOverTwoReadsIsCarried)
{
    bf_lineid carry;
    EXPECT_EQ(bf_line_ids("x\nab", 4, carry), (std::vector<std::uint32_t>{id('x', 1)}));
    EXPECT_EQ(bf_line_ids("c\nd", 3, carry), (std::vector<std::uint32_t>{id('a' + 'b' + 'c', 3)}));
    // The end of the file closes the open line.
    EXPECT_EQ(bf_line_ids(nullptr, 0, carry), (std::vector<std::uint32_t>{id('d', 1)}));
}

TEST(LineIds, SumAndLengthAreCutToTheirWidths)
{
    std::string line(5000, '\xff');
    line += '\n';
    bf_lineid carry;
    std::vector<std::uint32_t> ids = bf_line_ids(line.data(), line.size(), carry);
    ASSERT_EQ(ids.size(), 1u);
    // The bytes count as unsigned 255, not -1. The sum 1275000 is cut to 226424 and the length
    // 5000 to 904.
    EXPECT_EQ(ids[0], ((255u * 5000u) & 0x7FFFF) | ((5000u & 0xFFF) << 20));
    EXPECT_EQ(ids[0] & 0x80000, 0u);
}

struct KindCase {
    unsigned short kind;
    const char *text;
    int code;
};

class ConstantKind : public testing::TestWithParam<KindCase> {};

TEST_P(ConstantKind, Code)
{
    const KindCase &c = GetParam();
    EXPECT_EQ(bf_constant_kind(c.kind, c.text, std::string(c.text).size()), c.code) << c.text;
}

// A leading 0 makes an integer octal, so a lone "0" has the code of "017". Suffixes change the
// code of a floating constant but not of an integer. Tokens that are no valid number or character
// constant give 0.
INSTANTIATE_TEST_SUITE_P(Constants, ConstantKind, testing::Values(
    KindCase{tk_int, "12", 218}, KindCase{tk_int, "12uL", 218}, KindCase{tk_int, "0x1f", 224},
    KindCase{tk_int, "0X1F", 224}, KindCase{tk_int, "017", 230}, KindCase{tk_int, "0", 230},
    KindCase{tk_float, "1.5f", 236}, KindCase{tk_float, "1.5F", 236}, KindCase{tk_float, "1.5", 237},
    KindCase{tk_float, "1e3L", 238}, KindCase{tk_char, "'a'", 239}, KindCase{tk_char, "L'a'", 240},
    KindCase{tk_string, "\"s\"", 0}, KindCase{tk_invalid, "1.2.3", 0}, KindCase{tk_id, "x", 0}));

TEST(Browser, ConstantTokensAreMarkedEntered)
{
    ASSERT_TRUE(set_up);
    // Must be a writable array, as mkstemp replaces the X's in place.
    char path[] = "/tmp/pp_browser_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string src = "x = 1 + 'c' + y;\n";
    ASSERT_EQ(write(fd, src.data(), src.size()), static_cast<ssize_t>(src.size()));
    close(fd);
    cb_flag = 1;
    pp_init("cpass", nullptr);
    pp_opt('X', "a");
    pp_opt(-1, path);
    pp_opt(-1, nullptr);
    std::vector<std::string> entered;
    // Lists are read until a null one. The names x and y and the operators must come through
    // without bit 4.
    while (tk_token *list = lx_gettokens())
        for (tk_token *t = list; t; t = t->next)
            if (t->browser & 4)
                entered.emplace_back(t->text, static_cast<std::size_t>(t->length));
    // Cleared before the comparison, so the flag is off for other tests whatever the result.
    cb_flag = 0;
    unlink(path);
    EXPECT_EQ(entered, (std::vector<std::string>{"1", "'c'"}));
}
