/*
 * Checks the Snefru hash against a fixed digest and against the rhash program, and its text and
 * byte entry points against each other. The hash tests turn the four result words into hex text,
 * so a mismatch prints as a readable digest. The last test drives the 64-bit bit counter to its
 * limit and expects the process to exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sccs_fixture.h"
#include "snefru.h"

namespace {

std::string hex(const std::uint32_t w[4])
{
    // Four words of eight digits each and the NUL take 33 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", w[0], w[1], w[2], w[3]);
    return buf;
}

// The characters run from '!' to 'z', so the text has no NUL at which snefru would stop early.
std::string text_of(std::size_t len)
{
    std::string s;
    for (std::size_t i = 0; i < len; ++i)
        s += char('!' + (i * 7) % 90);
    return s;
}

}  // namespace

TEST(Snefru, EightPassesOfEmptyText)
{
    std::uint32_t w[4];
    snefru("", w, 8);
    EXPECT_EQ(hex(w), "8617f366566a011837f4fb4ba5bedea2");
}

// The 8-pass form is the standard Snefru-128: compare with rhash around the 48-byte chunks.
TEST(Snefru, EightPassesMatchRhash)
{
    fx::Scratch tmp;
    for (std::size_t len : {0, 1, 47, 48, 49, 96, 97, 1000}) {
        std::string text = text_of(len);
        fx::write_file(tmp / "in", text);
        fx::Result r = fx::run(tmp.dir, {"rhash", "--snefru128", "--printf=%{snefru128}", "in"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::uint32_t w[4];
        snefru(text.c_str(), w, 8);
        EXPECT_EQ(hex(w), r.out) << "length " << len;
        std::uint32_t b[4];
        snefru_bytes(text.data(), text.size(), b, 8);
        EXPECT_EQ(hex(b), hex(w));
    }
}

TEST(Snefru, PassCountChangesTheHash)
{
    std::uint32_t two[4], eight[4], dflt[4];
    snefru("abc", two, 2);
    snefru("abc", eight, 8);
    snefru("abc", dflt);
    EXPECT_NE(hex(two), hex(eight));
    EXPECT_EQ(hex(two), hex(dflt));
}

// The text form stops at a NUL byte.
TEST(Snefru, TextStopsAtNul)
{
    std::uint32_t a[4], b[4];
    const char data[] = "abc\0def";
    snefru(data, a, 2);
    snefru_bytes("abc", 3, b, 2);
    EXPECT_EQ(hex(a), hex(b));
    snefru_bytes(data, 7, b, 2);
    EXPECT_NE(hex(a), hex(b));
}

TEST(Snefru, BitCounterCountsEightPerByteAndStopsAtOverflow)
{
    std::uint64_t counter = 0;
    Increment64BitCounter(counter, 48);
    Increment64BitCounter(counter, 5);
    EXPECT_EQ(counter, 53u * 8);
    // One byte adds 8 and lands exactly on the largest value, which is still allowed; the next
    // byte would wrap past it.
    counter = ~std::uint64_t(0) - 8;
    Increment64BitCounter(counter, 1);
    EXPECT_EQ(counter, ~std::uint64_t(0));
    EXPECT_EXIT(Increment64BitCounter(counter, 1), testing::ExitedWithCode(1), "^64-bit counter overflowed\n$");
}
