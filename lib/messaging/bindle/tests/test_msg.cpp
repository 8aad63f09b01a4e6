/*
 * Fixes the byte layout of bindle messages and the way they are read back, including broken and
 * foreign input. Outgoing messages are turned into bytes and compared as hex; incoming ones are
 * read from a BufferPort, which holds prepared bytes, records what was sent and remembers the
 * largest single read. Received messages start with the credential, so the tests call skip_int()
 * before they read arguments. Values must then be read in the order they were appended, as the
 * body carries no type marks for them.
 */
#include "bindle_log.h"
#include "bindle_seeds.h"
#include "bindle_test_util.h"
#include "buffer_port.h"
#include "msg.h"
#include "netaddr.h"

#include <fstream>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The body bytes after the fields every message "T" without credential starts with.
std::string args_of(MsgSnd &m)
{
    std::string wire = wire_bytes(m);
    // The 16 holds only for a one-letter name: 4 for its length, 2 for "T" and its NUL, 4 for
    // flags and version, 2 padding, 4 for the empty credential. A longer name moves the arguments.
    return wire.substr(Msg::header_size + 16);
}

TEST(MsgWire, HelloOfAProxyWithoutCredential)
{
    // The header gives major version 1, minor version 0 and the body length 0x28 = 40: name 4 + 6,
    // flags and version 4, padding 2, credential 4, two characters, padding 2 and four ints of 4.
    EXPECT_EQ(to_hex(bindle_hello_bytes()),
              to_hex(from_hex("0001 0000 00000028"
                              "00000006 48454c4c4f00 0001 0000 0000 00000000"
                              "53 49 0000 00000001 00000001 00000001 00000001")));
}

struct FieldCase {
    const char *what;
    std::function<bool(MsgSnd &)> append;
    const char *hex;
};

TEST(MsgWire, FieldEncodings)
{
    // Padding is counted from the start of the body, and the arguments start at 16, so an int
    // after one char gets three zero bytes. Eight-byte values are aligned to 4 only: the double
    // after an int follows it directly. Bytes within a word go high to low, but the low word of a
    // 64-bit value goes first. A string's length includes its NUL, which keeps a null string (0)
    // apart from an empty one (1).
    const FieldCase cases[] = {
        {"2^32+2 as longlong, low word first", [](MsgSnd &m) { return m.p_longlong((1LL << 32) + 2); },
         "00000002 00000001"},
        {"bool 256 keeps the low byte", [](MsgSnd &m) { return m.p_bool(256); }, "00000000"},
        {"int after char is aligned", [](MsgSnd &m) { return m.p_char('A') && m.p_int(5); }, "41 000000 00000005"},
        {"char after int is not", [](MsgSnd &m) { return m.p_int(5) && m.p_char('A'); }, "00000005 41"},
        {"NULL string", [](MsgSnd &m) { return m.p_zstr(nullptr); }, "00000000"},
        {"empty string", [](MsgSnd &m) { return m.p_zstr(""); }, "00000001 00"},
        {"short after char", [](MsgSnd &m) { return m.p_char('A') && m.p_short(-2); }, "41 00 fffe"},
        {"double after int, low word first", [](MsgSnd &m) { return m.p_int(1) && m.p_double(1.0); },
         "00000001 00000000 00000000 3ff00000"},
        {"bytes", [](MsgSnd &m) { return m.p_bytes("\x01\x02", 2); }, "00000002 0102"},
        {"address", [](MsgSnd &m) { NetAddr a; a.parse("UN:/a"); a.encode(m); return true; },
         "00000001 00000006 554e3a2f6100 0000 00000000"},
    };
    for (const FieldCase &c : cases) {
        MsgSnd m("T");
        EXPECT_TRUE(c.append(m)) << c.what;
        EXPECT_EQ(to_hex(args_of(m)), to_hex(from_hex(c.hex))) << c.what;
    }
}

// The offset-returning appenders: aligned like their plain forms, the offset of the value (of a
// string's characters) from the body start.
TEST(MsgWire, AppendersThatReturnTheOffset)
{
    // With a char at 16, a short lands at 18 and an int at 20. The string has its length word at
    // 20, so its characters start at 24. A null string has no characters, and the offset is that
    // of its length word, 16.
    const struct {
        const char *what;
        std::function<uint32_t(MsgSnd &)> append;
        uint32_t offset;
        const char *hex;
    } cases[] = {
        {"int after char", [](MsgSnd &m) { m.p_char('A'); return m.p_int_at(-7); }, 20, "41 000000 fffffff9"},
        {"short after char", [](MsgSnd &m) { m.p_char('A'); return m.p_short_at(3); }, 18, "41 00 0003"},
        {"string after char", [](MsgSnd &m) { m.p_char('A'); return m.p_zstr_at("ab"); }, 24, "41 000000 00000003 616200"},
        {"NULL string: its length word", [](MsgSnd &m) { return m.p_zstr_at(nullptr); }, 16, "00000000"},
    };
    for (const auto &c : cases) {
        MsgSnd m("T");
        EXPECT_EQ(c.append(m), c.offset) << c.what;
        EXPECT_EQ(to_hex(args_of(m)), to_hex(from_hex(c.hex))) << c.what;
    }
}

TEST(MsgWire, MissingFileAppendsTheEmptyString)
{
    MsgSnd m("T");
    // The call fails but still appends a field, so the fields after it keep their places for the
    // reader.
    EXPECT_FALSE(m.p_zstr_from_file("/nonexistent/file"));
    EXPECT_EQ(to_hex(args_of(m)), "00 00 00 01 00");
}

TEST(MsgWire, FileContentsAsOneString)
{
    char path[] = "/tmp/bindle_msg_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);
    MsgSnd m("T");
    EXPECT_TRUE(m.p_zstr_from_file(path));
    // Removed before the check, so that a failing comparison leaves no file behind.
    unlink(path);
    EXPECT_EQ(to_hex(args_of(m)), "00 00 00 04 61 62 63 00");
}

// A message sent and received back through a buffer port.
MsgRcv round_trip(MsgSnd &m)
{
    BufferPort port(wire_bytes(m));
    MsgRcv r;
    EXPECT_TRUE(r.rcv_via(&port));
    return r;
}

TEST(MsgRead, ValuesComeBack)
{
    MsgSnd m("T");
    m.reply_required();
    m.p_int(256);
    m.p_zstr(nullptr);
    m.p_zstr("");
    m.p_longlong(-5);
    m.p_float(2.5f);
    m.p_zstr("text");
    // Zero bytes are sent as a length word alone and read back as a null pointer with n set to 0.
    // Null is therefore no sign of a failed read; erroneous() tells the two apart.
    m.p_bytes("", 0);
    MsgRcv r = round_trip(m);
    EXPECT_TRUE(r.is("T"));
    EXPECT_TRUE(r.reply_required());
    EXPECT_FALSE(r.response());
    r.skip_int(); // credential
    bool b = true;
    EXPECT_TRUE(r.p_bool(b));
    EXPECT_FALSE(b) << "only the low byte of 256 counts";
    EXPECT_EQ(r.p_zstr(), nullptr);
    EXPECT_STREQ(r.p_zstr(), "");
    EXPECT_EQ(r.p_longlong(), -5);
    EXPECT_EQ(r.p_float(), 2.5f);
    GStr g;
    EXPECT_TRUE(r.p_zstr(&g));
    EXPECT_STREQ(g.str(), "text");
    EXPECT_EQ(g.length(), 4u);
    int n = -1;
    EXPECT_EQ(r.p_bytes(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(r.more());
    EXPECT_FALSE(r.erroneous());
}

TEST(MsgRead, ForeignMajorVersionIsALocalMismatch)
{
    // A body of four bytes under major version 2, followed by a normal message. The receiver
    // cannot interpret the foreign body but must still skip it by its length, or the next header
    // would be read from the wrong place.
    BufferPort port(bindle_header(2, 0, 4) + "xxxx" + bindle_hello_bytes());
    MsgRcv r;
    ASSERT_TRUE(r.rcv_via(&port));
    EXPECT_TRUE(r.is("VMAJOR_MISMATCH"));
    EXPECT_TRUE(r.error_flag());
    EXPECT_TRUE(r.local());
    r.skip_int();
    // The local version comes first, the foreign one second.
    EXPECT_EQ(r.p_int(), 1);
    EXPECT_EQ(r.p_int(), 2);
    MsgRcv next;
    ASSERT_TRUE(next.rcv_via(&port));
    EXPECT_TRUE(next.is("HELLO")) << "the foreign body was consumed";
}

TEST(MsgRead, BrokenBodiesAreRudeDisconnects)
{
    // Each entry breaks another promise of the length field: no body at all, 100 bytes announced
    // and 10 present, a name of 8 bytes in a body with 2 left for it, almost 4 GiB announced and 3
    // bytes present, and 5 bytes of an 8-byte header.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"length 0", bindle_header(1, 0, 0) + bindle_hello_bytes()},
        {"short body", bindle_header(1, 0, 100) + std::string(10, '\0')},
        {"too short for its name", bindle_header(1, 0, 6) + from_hex("00000008 4142")},
        {"huge length and a close", bindle_header(1, 0, 0xffffffffu) + "abc"},
        {"header cut", bindle_header(1, 0, 40).substr(0, 5)},
    };
    for (const auto &c : cases) {
        BufferPort port(c.bytes);
        MsgRcv r;
        // Receiving still returns true: the failure is delivered as a made-up message, so it takes
        // the same path as the others.
        ASSERT_TRUE(r.rcv_via(&port)) << c.what;
        EXPECT_TRUE(r.is("RUDE_DISCONNECT")) << c.what;
        EXPECT_TRUE(r.fabricated_disconnect()) << c.what;
        EXPECT_TRUE(port.disconnected()) << c.what;
        EXPECT_LE(port.largest_read(), size_t{64 * 1024}) << c.what << ": nothing allocated ahead of the bytes";
    }
}

// A body that is all there is read in one piece into its own buffer; for one that stops short
// no more than twice what came is asked for.
TEST(MsgRead, BodiesAreReadAsFarAsTheyArrived)
{
    for (size_t payload : {size_t{64 * 1024}, size_t{1 << 20}}) {
        std::string data(payload, '\0');
        for (size_t i = 0; i < payload; ++i)
            data[i] = static_cast<char>(i * 7 + i / 251);
        MsgSnd m("BIG");
        m.p_bytes(data.data(), static_cast<uint32_t>(payload));
        std::string wire = wire_bytes(m);
        // Only the header of a second message follows; reading past the first body would use up
        // some of it.
        BufferPort port(wire + wire.substr(0, Msg::header_size));
        MsgRcv r;
        ASSERT_TRUE(r.rcv_via(&port)) << payload;
        ASSERT_TRUE(r.is("BIG")) << payload;
        EXPECT_EQ(port.largest_read(), wire.size() - Msg::header_size) << payload << ": one read of the body";
        r.skip_int();
        int n = 0;
        const unsigned char *bytes = r.p_bytes(n);
        ASSERT_EQ(n, static_cast<int>(payload));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes), payload), data);
        EXPECT_EQ(port.receivable(), Msg::header_size) << "the next message stays unread";

        // The same body under a length of almost 4 GiB: the data runs out, and the buffer may have
        // grown only with what really came.
        BufferPort cut(bindle_header(1, 0, 0xffffffffu) + wire.substr(Msg::header_size));
        ASSERT_TRUE(r.rcv_via(&cut));
        EXPECT_TRUE(r.fabricated_disconnect()) << payload;
        EXPECT_LE(cut.largest_read(), 2 * wire.size()) << payload << ": nothing allocated far ahead of the bytes";
    }
}

TEST(MsgRead, ShortFieldFailsAndWarnsOncePerMessage)
{
    WarningRecorder rec;
    MsgSnd m("X");
    // A short leaves two bytes where an int needs four. The failed read changes neither v nor the
    // cursor, so the short can still be read afterwards; the second failure returns 0 and adds no
    // warning.
    m.p_short(5);
    MsgRcv r = round_trip(m);
    r.skip_int();
    int v = 7;
    EXPECT_FALSE(r.p_int(v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(r.erroneous());
    EXPECT_EQ(r.p_int(), 0);
    EXPECT_EQ(r.p_short(), 5) << "the cursor stays after a failed read";
    ASSERT_EQ(rec.warnings().size(), 1u);
    EXPECT_NE(rec.warnings()[0].find("warning: Msg::fail(): message 'X' too short"), std::string::npos)
        << rec.warnings()[0];
}

TEST(MsgRead, StringWithoutNulEndsAtTheFieldsEnd)
{
    MsgSnd m("S");
    // The 3 serves as the length word of a string whose three characters are added by hand without
    // a NUL. The reader has to end the string itself.
    m.p_int(3);
    std::string wire = wire_bytes(m) + "abc";
    // Byte 7 is the lowest byte of the body length in the header: 16 + 4 = 20 becomes 23, with no
    // carry into byte 6.
    wire[7] = static_cast<char>(wire[7] + 3); // body length covers the three bytes
    BufferPort port(wire);
    MsgRcv r;
    ASSERT_TRUE(r.rcv_via(&port));
    r.skip_int();
    const char *s = nullptr;
    EXPECT_TRUE(r.p_zstr(s));
    EXPECT_STREQ(s, "abc");
    EXPECT_FALSE(r.more());
}

TEST(MsgRead, NullNameReadsEmpty)
{
    MsgSnd m(nullptr);
    MsgRcv r = round_trip(m);
    EXPECT_STREQ(r.name(), "");
}

TEST(MsgSend, ErroneousAndPortlessMessagesAreDropped)
{
    WarningRecorder rec;
    MsgSnd spoiled("A");
    spoiled.spoil();
    BufferPort port;
    EXPECT_FALSE(spoiled.snd_via(&port));
    MsgSnd m("B");
    EXPECT_FALSE(m.snd_via(nullptr));
    // Not even a header may go out for a dropped message, since the receiver would then wait for
    // its body.
    EXPECT_TRUE(port.sent().empty());
    ASSERT_EQ(rec.warnings().size(), 2u);
    EXPECT_NE(rec.warnings()[0].find("MsgSnd::snd_via(): msg 'A' erroneous -- dropped"), std::string::npos);
    EXPECT_NE(rec.warnings()[1].find("MsgSnd::snd_via(): no port -- msg 'B' dropped"), std::string::npos);
}

TEST(MsgLocal, CopyOfAnOutgoingMessage)
{
    MsgSndError m("ERROR");
    m.p_zstr("why");
    MsgRcv r;
    r.copy(m);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.local());
    EXPECT_TRUE(r.error_flag());
    r.skip_int();
    EXPECT_STREQ(r.p_zstr(), "why");
    // The copy needs a body of its own, because the source is reset before the copy is looked at.
    MsgRcv deep(r);
    r.reset();
    EXPECT_TRUE(deep.is("ERROR"));
}

TEST(MsgLocal, BodyDumpInTheTraceLog)
{
    char path[] = "/tmp/bindle_dump_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    log_start(path, nullptr);
    log_enable("LogBindleMsgBytes", 0, 0);
    MsgSnd m("AB");
    MsgRcv r;
    r.copy(m);
    r.dump();
    log_disable("LogBindleMsgBytes");
    // The log is closed before the file is read, so that both lines are complete.
    log_finish();
    std::ifstream in(path);
    std::string hex, chars, more;
    std::getline(in, hex);
    std::getline(in, chars);
    EXPECT_FALSE(std::getline(in, more)) << more;
    unlink(path);
    EXPECT_EQ(hex, "LogBindleMsgBytes00000003414200000000000000000000");
    // Each byte takes two columns, which puts a character under its hex digits: 4 length bytes
    // give 8 blanks, then "A B ", and the remaining 10 bytes give 20 blanks.
    EXPECT_EQ(chars, "LogBindleMsgBytes" + std::string(8, ' ') + "A B " + std::string(20, ' '));
}

} // namespace
