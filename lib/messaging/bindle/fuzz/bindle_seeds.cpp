/*
 * Builds the byte strings the fuzzer starts from. Well-formed messages are written with MsgSnd and
 * turned into bytes by wire_bytes(), while those with a wrong length, version or ending are put
 * together by hand from bindle_header() and raw bytes. bindle_seeds() gathers them under names and
 * then adds shortened copies of each. The field order in the hand-built requests follows the
 * decoders, so a change to a decoder means a change here.
 */
#include "bindle_seeds.h"

#include "auth.h"
#include "buffer_port.h"
#include "exe_info.h"
#include "msg.h"
#include "netaddr.h"
#include "surrogate_info.h"

std::string bindle_header(uint16_t vmajor, uint16_t vminor, uint32_t length)
{
    // Shifting puts the high byte first on any host: version 1.0 with length 12 gives 00 01 00 00
    // 00 00 00 0c.
    const unsigned char h[8] = {static_cast<unsigned char>(vmajor >> 8), static_cast<unsigned char>(vmajor),
                                static_cast<unsigned char>(vminor >> 8), static_cast<unsigned char>(vminor),
                                static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    // The length 8 is passed explicitly because the header holds zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char *>(h), 8);
}

std::string bindle_hello_bytes()
{
    MsgSnd hello("HELLO");
    hello.reply_required();
    SurrogateInfo{true, 1}.encode(hello);
    hello.p_int(1);
    return wire_bytes(hello);
}

namespace {

// One message with a field of each kind. 200, 65000 and 4000000000 lie above the signed range of
// their widths, (1LL << 32) + 2 has something in both 32-bit halves (1 and 2), and a null string
// stands next to an empty one so that both encodings occur.
std::string every_field()
{
    MsgSnd m("FIELDS");
    m.p_char('c');
    m.p_int(-7);
    m.p_uchar(200);
    m.p_bool(1);
    m.p_short(-2);
    m.p_ushort(65000);
    m.p_uint(4000000000u);
    m.p_long(-9);
    m.p_ulong(9);
    m.p_float(1.5f);
    m.p_longlong((1LL << 32) + 2);
    m.p_ulonglong(~0ULL);
    m.p_double(-2.25);
    m.p_zstr(nullptr);
    m.p_zstr("");
    m.p_zstr("IN:5000:10.1.2.3");
    m.p_bytes("\x01\x02\x03", 3);
    NetAddr unix_addr;
    unix_addr.parse("UN:/a/b");
    unix_addr.encode(m);
    NetAddr::none.encode(m);
    return wire_bytes(m);
}

std::string error_reply()
{
    MsgSndError m("ERROR");
    m.response();
    m.p_zstr("no authorisation");
    return wire_bytes(m);
}

// A body whose string field (the name) does not end in NUL.
std::string unterminated_name()
{
    return bindle_header(1, 0, 12) + std::string("\0\0\0\x08NONUL!!!", 12);
}

// "X" with two bytes left where an int is expected.
std::string short_int()
{
    MsgSnd m("X");
    m.p_short(5);
    return wire_bytes(m);
}


// Hands a fixed credential to the MsgSnd built on it. It keeps only the pointer, so the credential
// must outlive it.
class Source : public MsgSource {
public:
    explicit Source(Auth *credential) : credential_(credential) {}
    uint16_t minor_version() const override { return 0; }
    Auth *credential() override { return credential_; }

private:
    Auth *credential_;
};

// Requests to a messenger: credentials of each style and host-table lines as texts.
std::string messenger_requests()
{
    AuthSys sys("trusted.example", 1000);
    AuthNULL none;
    std::string bytes;
    // The list type is spelled out because &sys and &none are pointers to different classes, from
    // which no common element type could be deduced.
    for (Auth *credential : std::initializer_list<Auth *>{&sys, &none}) {
        Source source(credential);
        // Five texts under each of two credentials make ten requests, joined into one seed that is
        // received as a stream.
        for (const char *text : {"+ +", "-trusted user", "+@group", "trusted", "  \thost\t-@ng"}) {
            MsgSnd raw(&source, "RAW_SYNC");
            raw.reply_required();
            raw.p_zstr(text);
            bytes += wire_bytes(raw);
        }
    }
    MsgSnd mismatch("VMAJOR_MISMATCH");
    mismatch.p_int(1);
    mismatch.p_int(2);
    bytes += wire_bytes(mismatch);
    MsgSnd unknown_style("RAW");
    unknown_style.p_int(7);
    return bytes + wire_bytes(unknown_style);
}

// A start request and a dump, and a request whose argument count is far beyond its body.
std::string service_manager_messages()
{
    ExeInfo info;
    info.service = "orx_scribed";
    info.set_executable("/lib/scribed");
    info.set_argv({"/lib/scribed", "orx_scribed"});
    info.add_env("HOME", "/home/u");
    MsgSnd start("SM_SVC_ADDRESS_OR_AUTO_START");
    info.encode(start);
    SmDump dump;
    // Each list gets one record with a single field set; the others keep their defaults, so null
    // strings are part of the dump.
    dump.clients.emplace_back().name = "client";
    dump.services.emplace_back().address = NetAddrUnix("/tmp", "s.socket");
    MsgSnd dumped("DUMP");
    dump.encode(dumped);
    // The fields follow the order of ExeInfo::decode(): service, executable, pid, qualifier,
    // flags, argument count. A count of 0xFFFFFFFF would need 17179869180 bytes at 4 each, so
    // read_count() refuses it before any argument is stored.
    MsgSnd giant("SM_SVC_ADDRESS_OR_AUTO_START");
    giant.p_zstr("svc");
    giant.p_zstr("/bin/x");
    giant.p_int(0);
    giant.p_zstr(nullptr);
    giant.p_uint(0);
    giant.p_uint(0xFFFFFFFFu);
    return wire_bytes(start) + wire_bytes(dumped) + wire_bytes(giant);
}

// Child announcements as texts: the new form, a bad address, a zero and an endless process id.
std::string child_announcements()
{
    std::string bytes;
    // look_at_text() reads the part after the blank with strtoul() in base 16. The twenty f digits
    // exceed the range of unsigned long, for which strtoul() returns ULONG_MAX.
    for (const char *text : {"UN:/tmp/b/bindle.12.3.socket 0000abcd", "XX:nothing 00000010", "UN:/x 00000000",
                             "UN:/x ffffffffffffffffffff", "IN:80:127.0.0.1 7"}) {
        MsgSnd raw("RAW");
        raw.p_zstr(text);
        bytes += wire_bytes(raw);
    }
    return bytes;
}

} // namespace

std::vector<BindleSeed> bindle_seeds()
{
    std::vector<BindleSeed> seeds = {
        {"hello", bindle_hello_bytes()},
        {"fields", every_field()},
        {"error", error_reply()},
        {"vmajor2", bindle_header(2, 0, 4) + std::string(4, 'x') + bindle_hello_bytes()},
        {"length0", bindle_header(1, 0, 0)},
        {"short_body", bindle_header(1, 0, 100) + std::string(10, '\0')},
        {"short_int", short_int()},
        {"unterminated", unterminated_name()},
        {"huge_length", bindle_header(1, 0, 0xffffffffu) + "abc"},
        {"two_messages", bindle_hello_bytes() + every_field()},
        {"messenger", messenger_requests()},
        {"service_manager", service_manager_messages()},
        {"child_announcements", child_announcements()},
    };
    // The count is fixed before the loop appends to the same vector; otherwise the shortened
    // copies would be shortened in turn without end.
    size_t whole = seeds.size();
    for (size_t i = 0; i < whole; ++i) {
        // A copy, not a reference: push_back() may move the vector's storage while b is still in
        // use.
        const BindleSeed whole_seed = seeds[i];
        const std::string &b = whole_seed.bytes;
        // The cuts fall inside the header, right after it, four bytes into the body, at half and
        // before the last byte. The 8-byte "length0" gets only the cuts 3, 4 and 7, as 8 and 12
        // are not below its size. For an empty seed size() - 1 wraps to the largest size_t, which
        // the test also drops.
        for (size_t cut : {size_t{3}, size_t{8}, size_t{12}, b.size() / 2, b.size() - 1})
            if (cut < b.size())
                seeds.push_back({whole_seed.name + "_cut" + std::to_string(cut), b.substr(0, cut)});
    }
    return seeds;
}
