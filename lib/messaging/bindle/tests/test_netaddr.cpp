/*
 * Fixes the text form of bindle addresses, a two-letter tag and a colon followed by port and host
 * or by a path, and how it is taken apart, built and compared. A refused text leaves the address
 * as it was.
 */
#include "netaddr.h"

#include <gtest/gtest.h>

namespace {

TEST(NetAddr, ParseForms)
{
    // The second colon of an "IN" address is required even without a host: "IN:5000:" is accepted
    // with a null host, "IN:5000" is refused.
    const struct {
        const char *text;
        bool accepted;
        NetType type;
        const char *host;
        int port;
        const char *path;
    } cases[] = {
        {"IN:5000:10.1.2.3", true, NetType_INET, "10.1.2.3", 5000, nullptr},
        {"IN:5000:", true, NetType_INET, nullptr, 5000, nullptr},
        {"IN:5000", false, NetType_NONE, nullptr, 0, nullptr},
        {"UN:/a/b", true, NetType_UNIX, nullptr, 0, "/a/b"},
        {"UN:", true, NetType_UNIX, nullptr, 0, nullptr},
        {"NO:", true, NetType_NONE, nullptr, 0, nullptr},
        {"XX:1", false, NetType_NONE, nullptr, 0, nullptr},
        {"UN", false, NetType_NONE, nullptr, 0, nullptr},
        {"", false, NetType_NONE, nullptr, 0, nullptr},
    };
    for (const auto &c : cases) {
        NetAddr a;
        EXPECT_EQ(a.parse(c.text), c.accepted) << c.text;
        EXPECT_EQ(a.type(), c.type) << c.text;
        EXPECT_STREQ(a.host(), c.host) << c.text;
        EXPECT_EQ(a.port(), c.port) << c.text;
        EXPECT_STREQ(a.full_path(), c.path) << c.text;
        if (!c.accepted) {
            EXPECT_STREQ(a.str(), "NO:") << c.text << ": a refused text leaves the address";
        }
    }
}

TEST(NetAddr, UnixParts)
{
    NetAddr a;
    ASSERT_TRUE(a.parse("UN:/a/b"));
    EXPECT_STREQ(a.tail(), "b");
    EXPECT_STREQ(a.base(), "/a");
    NetAddr top;
    ASSERT_TRUE(top.parse("UN:/s"));
    // The base is empty and not "/", so base, slash and tail again give the full path "/s".
    EXPECT_STREQ(top.base(), "");
}

TEST(NetAddr, Equality)
{
    NetAddr no;
    ASSERT_TRUE(no.parse("NO:"));
    EXPECT_EQ(no.type(), NetType_NONE);
    EXPECT_EQ(no.str(), nullptr);
    // Equal types do not make equal addresses: both are NetType_NONE, but one has no text.
    EXPECT_NE(no, NetAddr::none) << "the none address has the text \"NO:\"";
    EXPECT_EQ(NetAddr(), NetAddr::none);
    NetAddr a, b;
    a.parse("UN:/a/b");
    b.parse("UN:/a/c");
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    NetAddr copy = a;
    EXPECT_EQ(copy, a);
}

TEST(NetAddr, Variants)
{
    EXPECT_STREQ(NetAddrUnix("/d", "f").str(), "UN:/d/f");
    // The directory must be absolute and the file name free of slashes; otherwise the result has
    // the same text as NetAddrUnix::any.
    EXPECT_STREQ(NetAddrUnix("d", "f").str(), "UN:");
    EXPECT_STREQ(NetAddrUnix("/d", "x/f").str(), "UN:");
    EXPECT_STREQ(NetAddrInet(nullptr, 7).str(), "IN:7:");
    EXPECT_STREQ(NetAddrInet("127.0.0.1", 7).str(), "IN:7:127.0.0.1");
    EXPECT_STREQ(NetAddrInet::any.str(), "IN:0:");
    EXPECT_STREQ(NetAddrUnix::any.str(), "UN:");
}

} // namespace
