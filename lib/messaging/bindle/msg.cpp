/*
 * Builds message bodies field by field, frames them on a port and parses them again on the other
 * side. MsgSnd appends through room(), which aligns and grows the buffer, and snd_via() fixes the
 * length and sends. MsgRcv::rcv_via() reads header and body, then prepare() consumes name, flags
 * and version so that the typed readers go on from there, each through take(), the one bounds
 * check. Readers must ask for fields in the order and with the types they were written. Failures
 * stick in error_: a sender then refuses to send, a receiver reports the message as erroneous.
 */
#include "msg.h"

#include "auth.h"
#include "bindle_log.h"
#include "gerr.h"
#include "transport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t initial_capacity = 128;
// A body's buffer starts at this size at most, unless more has arrived.
constexpr size_t receive_piece = 64 * 1024;

size_t round8(size_t n) { return (n + 7) & ~size_t{7}; }

// The mask works only for powers of two: aligned(9, 4) is 12 & ~3 = 12, and aligned(12, 4) stays
// 12.
size_t aligned(size_t at, size_t align) { return (at + align - 1) & ~(align - 1); }

} // namespace

// ---- Msg

const char *Msg::name() const { return name_ ? name_->c_str() : nullptr; }

uint16_t Msg::flag_bits() const
{
    // With no body, or one too short to hold the flags, no flag counts as set.
    if (flags_off_ + 2 > buf_.size())
        return 0;
    return static_cast<uint16_t>(buf_[flags_off_] << 8 | buf_[flags_off_ + 1]);
}

void Msg::fail()
{
    error_ = true;
    // A message warns once, however many fields are read past its end; error_ is still set each
    // time, because prepare() clears it but leaves too_short_ alone.
    if (too_short_)
        return;
    too_short_ = true;
    const char *n = name();
    GErr::warn("Msg::fail(): message '%s' %s", n ? n : "<null>", "too short");
}

void Msg::dump() const
{
    if (!LogBindleMsgBytes)
        return;
    size_t n = std::min<size_t>(length_, buf_.size());
    for (size_t line = 0; line < n; line += 32) {
        std::string hex, chars;
        for (size_t i = line; i < std::min(n, line + 32); ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", buf_[i]);
            hex += two;
            int c = buf_[i];
            chars += std::isalnum(c) || std::ispunct(c) || c == ' ' ? static_cast<char>(c) : ' ';
            // The extra blank keeps each character above its own pair of hex digits' width, so the
            // two lines match column by column.
            chars += ' ';
        }
        BINDLE_TRACE(LogBindleMsgBytes, "%s", hex.c_str());
        BINDLE_TRACE(LogBindleMsgBytes, "%s", chars.c_str());
    }
}

// ---- MsgSnd

MsgSnd::MsgSnd(MsgSource *source, const char *name, uint16_t flags)
{
    vmajor_ = VMAJOR;
    vminor_ = source ? source->minor_version() : 0;
    buf_.resize(initial_capacity);
    // The offsets are kept so that flags and version can be patched later. For the name "PING":
    // length 5 at 0, characters at 4 to 8, flags aligned to 10, version at 12. prepare() reads the
    // same three fields in the same order, so a change here needs one there.
    name_off_ = p_zstr_at(name);
    if (name)
        name_ = name;
    flags_off_ = p_short_at(static_cast<short>(flags));
    version_off_ = p_short_at(0);
    // The credential follows the version directly, before any caller's field. Without one, a zero
    // int takes its place, so a receiver finds something to read there either way.
    Auth *credential = source ? source->credential() : nullptr;
    if (credential) {
        credential->pre_encode();
        credential->encode(*this);
    } else {
        p_int(0);
    }
}

MsgSnd::MsgSnd(MsgSource *source, const char *name) : MsgSnd(source, name, 0) {}

// Reserves n bytes at the next aligned offset and moves the cursor past them. The pointer holds
// only until the next call, which may move the buffer. buf_.size() is capacity; cursor_ is what
// has been written.
unsigned char *MsgSnd::room(size_t align, size_t n)
{
    if (align != 1 && align != 2 && align != 4 && align != 8)
        GErr::fatal("Msg::prim_align(%d)", static_cast<int>(align));
    size_t at = aligned(cursor_, align);
    // Growth adds padding and field to the old size. With 128 bytes and the cursor at 126, a
    // 4-byte int goes to 128 and the buffer becomes round8(128 + 2 + 4) = 136.
    if (buf_.size() < at + n)
        buf_.resize(round8(buf_.size() + (at - cursor_) + n));
    // Padding is sent as part of the body, so it is zeroed and not left with whatever the buffer
    // held.
    std::fill(buf_.data() + cursor_, buf_.data() + at, 0);
    cursor_ = at + n;
    return buf_.data() + at;
}

void MsgSnd::put16(size_t align, uint16_t v)
{
    uint16_t be = htons(v);
    std::memcpy(room(align, 2), &be, 2);
}

void MsgSnd::put32(uint32_t v)
{
    uint32_t be = htonl(v);
    std::memcpy(room(4, 4), &be, 4);
}

// Two big-endian words, the low-order word first.
void MsgSnd::put64(uint64_t v)
{
    // The value 1 goes out as 00 00 00 01 00 00 00 00: each word is big-endian, but the words are
    // swapped compared with a plain big-endian 64-bit number. get64() undoes exactly this.
    uint32_t words[2] = {htonl(static_cast<uint32_t>(v)), htonl(static_cast<uint32_t>(v >> 32))};
    std::memcpy(room(8, 8), words, 8);
}

bool MsgSnd::p_char(char v)
{
    *room(1, 1) = static_cast<unsigned char>(v);
    return true;
}

bool MsgSnd::p_uchar(unsigned char v)
{
    *room(1, 1) = v;
    return true;
}

bool MsgSnd::p_bool(int v)
{
    // A bool fills a whole 4-byte word, with its value in the last byte, the only one
    // MsgRcv::p_bool() looks at.
    put32(static_cast<unsigned char>(v));
    return true;
}

bool MsgSnd::p_short(short v)
{
    put16(2, static_cast<uint16_t>(v));
    return true;
}

bool MsgSnd::p_ushort(unsigned short v)
{
    put16(2, v);
    return true;
}

bool MsgSnd::p_int(int v)
{
    put32(static_cast<uint32_t>(v));
    return true;
}

bool MsgSnd::p_uint(unsigned v)
{
    put32(v);
    return true;
}

// A long travels as 4 bytes whatever its size on the host, so a value must fit in 32 bits to
// arrive unchanged.
bool MsgSnd::p_long(long v) { return p_int(static_cast<int>(v)); }

bool MsgSnd::p_ulong(unsigned long v) { return p_uint(static_cast<unsigned>(v)); }

bool MsgSnd::p_float(float v)
{
    uint32_t bits;
    // The bit pattern is copied, not converted to an integer, so the receiver restores the same
    // value, fraction included.
    std::memcpy(&bits, &v, 4);
    put32(bits);
    return true;
}

bool MsgSnd::p_longlong(long long v)
{
    put64(static_cast<uint64_t>(v));
    return true;
}

bool MsgSnd::p_ulonglong(unsigned long long v)
{
    put64(v);
    return true;
}

bool MsgSnd::p_double(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put64(bits);
    return true;
}

bool MsgSnd::p_zstr(const char *s)
{
    p_zstr_at(s);
    return true;
}

uint32_t MsgSnd::p_zstr_at(const char *s)
{
    // NULL is a bare length of 0, while "" is length 1 and a NUL, so the receiver can tell them
    // apart. For NULL the returned offset is that of the length word, as string_field() also
    // reports it.
    if (!s) {
        put32(0);
        return static_cast<uint32_t>(cursor_ - 4);
    }
    size_t n = std::strlen(s) + 1;
    put32(static_cast<uint32_t>(n));
    std::memcpy(room(1, n), s, n);
    return static_cast<uint32_t>(cursor_ - n);
}

uint32_t MsgSnd::p_short_at(short v)
{
    p_short(v);
    return static_cast<uint32_t>(cursor_ - 2);
}

uint32_t MsgSnd::p_int_at(int v)
{
    p_int(v);
    return static_cast<uint32_t>(cursor_ - 4);
}

bool MsgSnd::p_bytes(const void *bytes, uint32_t n)
{
    put32(n);
    // With n of 0 the pointer is not touched and may be null.
    if (n)
        std::memcpy(room(1, n), bytes, n);
    return true;
}

// Reads from the descriptor's current position and leaves it open. The size from fstat() is
// written as the length before the contents are read, so the read must deliver exactly that many
// bytes.
bool MsgSnd::p_zstr_from_fd(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Nothing has been written yet, so an empty string keeps the later fields in place and the
        // message can still be sent.
        p_zstr("");
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    put32(static_cast<uint32_t>(size + 1));
    size_t start = cursor_;
    unsigned char *dest = room(1, size + 1);
    ssize_t got = read(fd, dest, size);
    if (got < 0 || static_cast<size_t>(got) != size) {
        // The length word is already in the body without its characters, which would throw off
        // every later field; hence the message is spoiled as well as rewound.
        cursor_ = start;
        spoil();
        return false;
    }
    dest[size] = '\0';
    return true;
}

bool MsgSnd::p_zstr_from_file(const char *path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        p_zstr("");
        return false;
    }
    bool ok = p_zstr_from_fd(fd);
    close(fd);
    return ok;
}

void MsgSnd::reply_required()
{
    // Or-ing into the stored bits keeps those set earlier: an ERROR message (4) that also requires
    // a reply becomes 5.
    uint16_t flags = static_cast<uint16_t>(flag_bits() | REPLY_REQUIRED);
    buf_[flags_off_] = static_cast<unsigned char>(flags >> 8);
    buf_[flags_off_ + 1] = static_cast<unsigned char>(flags);
}

void MsgSnd::response()
{
    uint16_t flags = static_cast<uint16_t>(flag_bits() | RESPONSE);
    buf_[flags_off_] = static_cast<unsigned char>(flags >> 8);
    buf_[flags_off_ + 1] = static_cast<unsigned char>(flags);
}

// Overwrites the zero placeholder from the constructor. The bytes are copied as they stand, as
// MsgRcv::version() does when reading, so the two must change together.
void MsgSnd::version(uint16_t v) { std::memcpy(buf_.data() + version_off_, &v, 2); }

bool MsgSnd::snd_via(Port *port)
{
    const char *n = name() ? name() : "<null>";
    if (error_) {
        GErr::warn("MsgSnd::snd_via(): msg '%s' erroneous -- dropped", n);
        return false;
    }
    if (!port || port->disconnected()) {
        GErr::warn("MsgSnd::snd_via(): no port -- msg '%s' dropped", n);
        return false;
    }
    // The length must be fixed before dump() and the header use it. It comes from the cursor, so
    // the unused end of the buffer is not sent.
    wrapup();
    BINDLE_TRACE(LogBindle, "MsgSnd::snd_via(): msg %s[%d], port %s", n, static_cast<int>(length_), port->name());
    dump();
    unsigned char header[header_size];
    uint16_t major = htons(vmajor_), minor = htons(vminor_);
    uint32_t len = htonl(length_);
    std::memcpy(header, &major, 2);
    std::memcpy(header + 2, &minor, 2);
    std::memcpy(header + 4, &len, 4);
    return port->snd_parts(header, sizeof header, buf_.data(), length_);
}

// ---- GStr

void GStr::set(const char *s, size_t n) { text_ = std::string(s, n); }

// A GStr belongs in a local variable or a member; creating one with plain new ends in this panic.
void *GStr::operator new(size_t) { GErr::panic("GStr::operator new(): should not be called"); }

void GStr::operator delete(void *) { GErr::panic("Gstr::operator delete(): should not be called"); }

// ---- MsgRcv

void MsgRcv::clear_flags()
{
    reply_deferred_ = rest_ignored_ = fabricated_disconnect_ = local_ = false;
}

// Returns the object to its unset state, so it can take another message. Pointers obtained earlier
// from p_zstr() or p_bytes() must not be used afterwards.
void MsgRcv::reset()
{
    buf_.release();
    vmajor_ = vminor_ = 0xffff;
    length_ = 0;
    cursor_ = 0;
    error_ = too_short_ = false;
    name_.reset();
    name_off_ = flags_off_ = version_off_ = 0;
    unterminated_.clear();
    clear_flags();
}

void MsgRcv::become_local(MsgSnd &out)
{
    copy(out);
    prepare();
}

// Takes over the finished body of an outgoing message without a port. The name stays unknown and
// no field is consumed until prepare() runs.
void MsgRcv::copy(MsgSnd &out)
{
    reset();
    out.wrapup();
    vmajor_ = out.vmajor_;
    vminor_ = out.vminor_;
    length_ = out.length_;
    buf_.assign(out.buf_.data(), length_);
    // Must come after reset(), which clears this flag.
    local_ = true;
}

// Turns a lost connection into an ordinary message with a name, so a caller can handle it like any
// other. The flag is set last because become_local() resets it.
void MsgRcv::become_rude_disconnect()
{
    MsgSnd rude("RUDE_DISCONNECT");
    become_local(rude);
    fabricated_disconnect_ = true;
}

// Parses the leading fields and leaves the cursor at the credential, which is not read here.
// Returns false when the body ends before the version. It starts from offset 0 again, so it can be
// repeated.
bool MsgRcv::prepare()
{
    cursor_ = 0;
    error_ = false;
    size_t at;
    const char *text;
    size_t n;
    if (!string_field(text, n, &at))
        return false;
    // A NULL name becomes an empty one, so name() is not null after this point.
    name_ = text ? std::string(text, n) : std::string();
    name_off_ = static_cast<uint32_t>(at);
    if (!take(2, 2, at))
        return false;
    flags_off_ = static_cast<uint32_t>(at);
    if (!take(2, 2, at))
        return false;
    version_off_ = static_cast<uint32_t>(at);
    return true;
}

namespace {
uint32_t body_length(const unsigned char *header)
{
    // The top byte is widened first: as a promoted int, a value of 0x80 or more shifted by 24
    // would not fit.
    return static_cast<uint32_t>(header[4]) << 24 | header[5] << 16 | header[6] << 8 | header[7];
}
}  // namespace

bool MsgRcv::frame_in(const unsigned char *bytes, size_t n)
{
    // The size test comes first: it keeps body_length() inside the bytes and the subtraction from
    // wrapping. A body length of 20 needs n of at least 28.
    return n >= header_size && n - header_size >= body_length(bytes);
}

// False means that no message was produced: there was no usable port, or the header read failed
// with the port still connected. True means there is one to handle, though it may be a fabricated
// disconnect or version mismatch.
bool MsgRcv::rcv_via(Port *port)
{
    if (!port || port->disconnected()) {
        GErr::warn("MsgRcv::rcv_via(): no port -- msg not received");
        return false;
    }
    reset();
    unsigned char header[header_size];
    if (!port->rcv(header, sizeof header)) {
        BINDLE_TRACE(LogBindle, "MsgRcv::rcv_via(): port->rcv() returned false.");
        if (!port->disconnected())
            return false;
        become_rude_disconnect();
    } else {
        uint16_t major = static_cast<uint16_t>(header[0] << 8 | header[1]);
        uint16_t minor = static_cast<uint16_t>(header[2] << 8 | header[3]);
        uint32_t len = body_length(header);
        // The body grows only with bytes that have arrived, to twice what has (at least a
        // piece): a peer announcing more than it sends costs only what it sent, and a body that
        // is mostly there is read straight into a buffer of its own size.
        MsgBytes body;
        // An empty body counts as incomplete, since even the name's length word would be missing.
        bool complete = len > 0;
        while (complete && body.size() < len) {
            // For len 200000 with nothing waiting, the targets are 65536, 131072 and 200000. With
            // 120000 bytes already waiting, the first target doubles to 240000, is capped at
            // 200000, and one read suffices.
            size_t at = body.size();
            size_t target = std::min<size_t>(len, std::max(receive_piece, 2 * at));
            if (target < len)
                target = std::min<size_t>(len, std::max(target, 2 * (at + port->receivable())));
            body.reserve(target);  // exactly: the targets double already
            body.resize(target);
            complete = port->rcv(body.data() + at, target - at);
        }
        // Tested before completeness, so a peer with another major version is reported as such
        // even if its body was empty or cut short. The substitute message carries the expected
        // version, then the received one.
        if (major != VMAJOR) {
            BINDLE_TRACE(LogBindle, "MsgRcv::rcv_via(): expected vmajor of %d, got %d", VMAJOR, major);
            MsgSndError mismatch("VMAJOR_MISMATCH");
            mismatch.p_int(VMAJOR);
            mismatch.p_int(major);
            become_local(mismatch);
        } else if (!complete) {
            // After a partial body the start of the next message can't be found, so the port is
            // given up.
            port->mark_disconnected();
            become_rude_disconnect();
        } else {
            vmajor_ = major;
            vminor_ = minor;
            // prepare() and dump() depend on length_ and buf_, so both are set first.
            length_ = len;
            buf_ = std::move(body);
            dump();
            // The body arrived whole but is too short for its leading fields; the connection is
            // treated as lost.
            if (!prepare()) {
                port->mark_disconnected();
                become_rude_disconnect();
            }
        }
    }
    BINDLE_TRACE(LogBindle, "MsgRcv::rcv_via(): got %s[%d], port %s", name() ? name() : "<null>", static_cast<int>(length_),
                 port->name());
    return true;
}

bool MsgRcv::is(const char *n) const
{
    const char *mine = name();
    return mine && n && std::strcmp(mine, n) == 0;
}

uint16_t MsgRcv::version() const
{
    uint16_t v = 0;
    if (version_off_ + 2 <= buf_.size())
        std::memcpy(&v, buf_.data() + version_off_, 2);
    return v;
}

bool MsgRcv::take(size_t align, size_t n, size_t &at)
{
    // Clamping keeps the cursor within the body. With length and cursor at 14, a 4-byte read
    // aligns to 16, is cut back to 14, finds 0 bytes left and fails. A failed read takes nothing,
    // so a smaller field may still succeed later, but error_ stays set.
    cursor_ = std::min<size_t>(aligned(cursor_, align), length_);
    if (buf_.empty() || remaining() < n) {
        fail();
        return false;
    }
    at = cursor_;
    cursor_ += n;
    return true;
}

uint16_t MsgRcv::get16(size_t at) const { return static_cast<uint16_t>(buf_[at] << 8 | buf_[at + 1]); }

uint32_t MsgRcv::get32(size_t at) const
{
    return static_cast<uint32_t>(buf_[at]) << 24 | buf_[at + 1] << 16 | buf_[at + 2] << 8 | buf_[at + 3];
}

uint64_t MsgRcv::get64(size_t at) const { return get32(at) | static_cast<uint64_t>(get32(at + 4)) << 32; }

bool MsgRcv::p_char(char &v)
{
    size_t at;
    // The comma expression makes the result true whatever value was read, zero included. On
    // failure v keeps its old value; the other readers follow the same pattern.
    return take(1, 1, at) && (v = static_cast<char>(buf_[at]), true);
}

bool MsgRcv::p_uchar(unsigned char &v)
{
    size_t at;
    return take(1, 1, at) && (v = buf_[at], true);
}

bool MsgRcv::p_bool(bool &v)
{
    size_t at;
    return take(4, 4, at) && (v = buf_[at + 3] != 0, true);
}

bool MsgRcv::p_short(short &v)
{
    size_t at;
    return take(2, 2, at) && (v = static_cast<short>(get16(at)), true);
}

bool MsgRcv::p_ushort(unsigned short &v)
{
    size_t at;
    return take(2, 2, at) && (v = get16(at), true);
}

bool MsgRcv::p_int(int &v)
{
    size_t at;
    return take(4, 4, at) && (v = static_cast<int>(get32(at)), true);
}

bool MsgRcv::p_uint(unsigned &v)
{
    size_t at;
    return take(4, 4, at) && (v = get32(at), true);
}

bool MsgRcv::p_long(long &v)
{
    int i;
    // Widening from int keeps the sign, so -1 arrives as -1 even where long has 64 bits.
    return p_int(i) && (v = i, true);
}

bool MsgRcv::p_ulong(unsigned long &v)
{
    unsigned u;
    return p_uint(u) && (v = u, true);
}

bool MsgRcv::p_float(float &v)
{
    size_t at;
    if (!take(4, 4, at))
        return false;
    uint32_t bits = get32(at);
    std::memcpy(&v, &bits, 4);
    return true;
}

bool MsgRcv::p_longlong(long long &v)
{
    size_t at;
    return take(8, 8, at) && (v = static_cast<long long>(get64(at)), true);
}

bool MsgRcv::p_ulonglong(unsigned long long &v)
{
    size_t at;
    return take(8, 8, at) && (v = get64(at), true);
}

bool MsgRcv::p_double(double &v)
{
    size_t at;
    if (!take(8, 8, at))
        return false;
    uint64_t bits = get64(at);
    std::memcpy(&v, &bits, 8);
    return true;
}

// A string field: s NULL for a NULL string; n counts the bytes up to the NUL. A field without
// a NUL ends at the field's end: its bytes are copied and terminated beside the body.
bool MsgRcv::string_field(const char *&s, size_t &n, size_t *chars_at)
{
    size_t at, len_at;
    if (!take(4, 4, len_at))
        return false;
    uint32_t len = get32(len_at);
    // Points at the characters, or at the length word for a NULL string, and is set even if the
    // characters then turn out to be missing.
    if (chars_at)
        *chars_at = len_at + (len ? 4 : 0);
    if (len == 0) {
        s = nullptr;
        n = 0;
        return true;
    }
    if (!take(1, len, at))
        return false;
    const char *chars = reinterpret_cast<const char *>(buf_.data() + at);
    // The text stops at the first NUL, but take() has already passed the whole field: length 6
    // holding "ab", NUL, "cd", NUL yields "ab" with n 2, and the next read starts after all 6
    // bytes.
    if (const void *nul = std::memchr(chars, 0, len)) {
        s = chars;
        n = static_cast<size_t>(static_cast<const char *>(nul) - chars);
    } else {
        // A std::list never moves its elements, so pointers given out for earlier strings survive
        // further additions.
        unterminated_.emplace_back(chars, len);
        s = unterminated_.back().c_str();
        n = len;
    }
    return true;
}

bool MsgRcv::p_zstr(const char *&s)
{
    size_t n;
    return string_field(s, n);
}

bool MsgRcv::p_zstrdup(std::optional<std::string> &s)
{
    const char *chars;
    size_t n;
    if (!string_field(chars, n))
        return false;
    s = chars ? std::optional<std::string>(std::string(chars, n)) : std::nullopt;
    return true;
}

// Gives nullopt for a NULL string and for a failed read alike; erroneous() tells them apart.
std::optional<std::string> MsgRcv::p_zstrdup()
{
    std::optional<std::string> s;
    p_zstrdup(s);
    return s;
}

bool MsgRcv::p_zstr(GStr *g)
{
    const char *chars;
    size_t n;
    if (!string_field(chars, n))
        return false;
    if (chars)
        g->set(chars, n);
    else
        g->clear();
    return true;
}

bool MsgRcv::p_bytes(int &n, const unsigned char *&bytes)
{
    size_t len_at, at;
    if (!take(4, 4, len_at))
        return false;
    uint32_t len = get32(len_at);
    if (len == 0) {
        n = 0;
        bytes = nullptr;
        return true;
    }
    if (!take(1, len, at))
        return false;
    n = static_cast<int>(len);
    // No copy is made: the bytes belong to the message and go with its body.
    bytes = buf_.data() + at;
    return true;
}

const unsigned char *MsgRcv::p_bytes(int &n)
{
    const unsigned char *bytes = nullptr;
    // A failed read looks like an empty field here, n 0 and a null pointer, so check erroneous()
    // where the difference matters.
    if (!p_bytes(n, bytes))
        n = 0;
    return bytes;
}

uint32_t MsgRcv::skip_short()
{
    // Stays 0 on failure. After prepare() no field can start there, since the name's length word
    // does.
    size_t at = 0;
    take(2, 2, at);
    return static_cast<uint32_t>(at);
}

uint32_t MsgRcv::skip_int()
{
    size_t at = 0;
    take(4, 4, at);
    return static_cast<uint32_t>(at);
}

uint32_t MsgRcv::skip_zstr()
{
    const char *text;
    size_t n;
    // Preset with the same clamped position take() would use, because string_field() leaves it
    // alone when not even the length word can be read.
    size_t at = std::min<size_t>(aligned(cursor_, 4), length_);
    string_field(text, n, &at);
    return static_cast<uint32_t>(at);
}
