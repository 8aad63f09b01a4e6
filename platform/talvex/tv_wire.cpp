/*
 * Encodes and decodes frame bodies, moves whole frames over a descriptor, and decides whether a
 * message matches a pattern. Writer and Reader must name the same fields in the same order, as the
 * format carries no field names. Reader keeps a failure flag that stays set, so callers may read a
 * whole structure and test ok() once at the end. read_frame and write_all deal with partial
 * transfers and interrupted calls.
 */
#include "tv_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tvw {

namespace {
// An empty list means no restriction.
template <class T>
bool listed(const std::vector<T> &list, const T &v)
{
    return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
}

// The type must agree even when any value will do; kind and value are compared only for a definite
// value.
bool arg_matches(const Arg &want, const Arg &have)
{
    if (want.type != have.type)
        return false;
    if (want.any)
        return true;
    if (want.kind != have.kind)
        return false;
    return want.kind == Kind::integer ? want.ival == have.ival : want.value == have.value;
}
}  // namespace

bool matches(const Pattern &p, const Msg &m, const std::vector<std::string> &sessions_joined)
{
    if (!listed(p.classes, m.cls) || !listed(p.states, m.state) || !listed(p.scopes, m.scope) || !listed(p.ops, m.op))
        return false;
    if (!p.sessions.empty() && !listed(p.sessions, m.session))
        return false;
    // A message that names a session reaches only receivers that joined it; one without a session
    // passes.
    if (!m.session.empty() && !listed(sessions_joined, m.session))
        return false;
    // The pattern's arguments are compared with the leading ones of the message: a pattern with
    // one argument can match a message with three, not the reverse.
    if (p.args.size() > m.args.size())
        return false;
    for (std::size_t i = 0; i < p.args.size(); ++i)
        if (!arg_matches(p.args[i], m.args[i]))
            return false;
    return true;
}

Writer::Writer(Frame f)
{
    u8(std::uint8_t(f));
}

void Writer::u32(std::uint32_t v)
{
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        body_ += char((v >> shift) & 0xff);
}

void Writer::str(const std::string &s)
{
    u32(std::uint32_t(s.size()));
    body_ += s;
}

void Writer::arg(const Arg &a)
{
    u8(std::uint8_t(a.mode));
    str(a.type);
    u8(std::uint8_t(a.kind));
    u8(a.any);
    // The kind written above tells the reader which of the two forms follows.
    if (a.kind == Kind::integer)
        u32(std::uint32_t(a.ival));
    else
        str(a.value);
}

void Writer::msg(const Msg &m)
{
    u32(m.id);
    str(m.sender);
    u32(std::uint32_t(m.sender_pid));
    for (int v : {m.cls, m.address, m.scope, m.state})
        u8(std::uint8_t(v));
    u32(std::uint32_t(m.status));
    str(m.handler);
    str(m.session);
    str(m.op);
    u32(std::uint32_t(m.args.size()));
    for (const Arg &a : m.args)
        arg(a);
}

void Writer::pattern(const Pattern &p)
{
    u32(p.id);
    u8(std::uint8_t(p.category));
    for (const auto *list : {&p.scopes, &p.states, &p.classes}) {
        u32(std::uint32_t(list->size()));
        for (int v : *list)
            u8(std::uint8_t(v));
    }
    for (const auto *list : {&p.sessions, &p.ops}) {
        u32(std::uint32_t(list->size()));
        for (const std::string &s : *list)
            str(s);
    }
    u32(std::uint32_t(p.args.size()));
    for (const Arg &a : p.args)
        arg(a);
}

// The length does not count its own four bytes. A join frame for "ab" has a body of 1 + 4 + 2 = 7
// bytes and 11 in all.
std::string Writer::frame() const
{
    std::string out;
    std::uint32_t n = std::uint32_t(body_.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((n >> shift) & 0xff);
    return out + body_;
}

// Once it fails it keeps failing. pos_ moves only after a successful check, so it never passes the
// size and the subtraction cannot wrap.
bool Reader::need(std::size_t n)
{
    if (!ok_ || body_.size() - pos_ < n)
        ok_ = false;
    return ok_;
}

Frame Reader::frame()
{
    return Frame(u8());
}

std::uint8_t Reader::u8()
{
    // Yields 0 when the body is exhausted, which is no Frame value, so an empty body is not taken
    // for a known frame.
    return need(1) ? std::uint8_t(body_[pos_++]) : 0;
}

std::uint32_t Reader::u32()
{
    if (!need(4))
        return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | std::uint8_t(body_[pos_++]);
    return v;
}

std::string Reader::str()
{
    std::uint32_t n = u32();
    // The announced length is checked against the remaining bytes before anything is copied.
    if (!need(n))
        return {};
    std::string s = body_.substr(pos_, n);
    pos_ += n;
    return s;
}

std::uint32_t Reader::count(std::size_t min_size)
{
    std::uint32_t n = u32();
    // Dividing avoids the overflow that multiplying n could cause. With 40 bytes left and items of
    // at least 11, 3 passes and 4 fails.
    if (ok_ && n > (body_.size() - pos_) / min_size)
        ok_ = false;
    return ok_ ? n : 0;
}

Arg Reader::arg()
{
    Arg a;
    a.mode = u8();
    a.type = str();
    std::uint8_t kind = u8();
    a.any = u8() != 0;
    // Rejects kinds and modes outside the known ranges; the reads below then return empty values.
    if (kind > std::uint8_t(Kind::bytes) || a.mode < 1 || a.mode > 3)
        ok_ = false;
    a.kind = Kind(kind);
    if (a.kind == Kind::integer)
        a.ival = std::int32_t(u32());
    else
        a.value = str();
    return a;
}

Msg Reader::msg()
{
    Msg m;
    m.id = u32();
    m.sender = str();
    m.sender_pid = std::int32_t(u32());
    m.cls = u8();
    m.address = u8();
    m.scope = u8();
    m.state = u8();
    m.status = std::int32_t(u32());
    m.handler = str();
    m.session = str();
    m.op = str();
    // The smallest argument takes 11 bytes: mode 1, type length 4, kind 1, any 1, and 4 for an
    // integer or the length of an empty value.
    std::uint32_t n = count(11);
    for (std::uint32_t i = 0; ok_ && i < n; ++i)
        m.args.push_back(arg());
    return m;
}

Pattern Reader::pattern()
{
    Pattern p;
    p.id = u32();
    p.category = u8();
    for (auto *list : {&p.scopes, &p.states, &p.classes}) {
        std::uint32_t n = count(1);
        for (std::uint32_t i = 0; ok_ && i < n; ++i)
            list->push_back(u8());
    }
    for (auto *list : {&p.sessions, &p.ops}) {
        // Even an empty string takes the four bytes of its length.
        std::uint32_t n = count(4);
        for (std::uint32_t i = 0; ok_ && i < n; ++i)
            list->push_back(str());
    }
    std::uint32_t n = count(11);
    for (std::uint32_t i = 0; ok_ && i < n; ++i)
        p.args.push_back(arg());
    return p;
}

namespace {
// A stream may return fewer bytes than asked for, so it loops until n have arrived. End of stream
// midway counts as failure.
bool read_exact(int fd, char *buf, std::size_t n)
{
    while (n > 0) {
        ssize_t got = read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buf += got;
        n -= std::size_t(got);
    }
    return true;
}
}  // namespace

bool read_frame(int fd, std::string &body)
{
    unsigned char head[4];
    if (!read_exact(fd, reinterpret_cast<char *>(head), 4))
        return false;
    // Big-endian, as Writer::frame writes it: 00 00 01 02 is 258.
    std::uint32_t n = std::uint32_t(head[0]) << 24 | std::uint32_t(head[1]) << 16 | std::uint32_t(head[2]) << 8 | head[3];
    // Checked before the buffer is allocated. Zero is refused because a body has at least the byte
    // naming its frame.
    if (n == 0 || n > max_frame)
        return false;
    body.assign(n, '\0');
    return read_exact(fd, body.data(), n);
}

bool write_all(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // May accept only part of the data, so the next round continues at done. MSG_NOSIGNAL
        // turns a closed peer into an error return.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace tvw
