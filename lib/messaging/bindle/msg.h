// One message: an 8-byte header (major and minor version, body length) and a body of aligned,
// big-endian fields. MsgSnd builds an outgoing message, MsgRcv reads an incoming one.
#ifndef BINDLE_MSG_H
#define BINDLE_MSG_H

#include "msg_bytes.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

class Auth;
class Port;

// The side a message is sent from (a messenger): its minor version and its credential.
class MsgSource {
public:
    virtual ~MsgSource() = default;
    virtual uint16_t minor_version() const = 0;
    // The credential to put into each message, or nullptr for none.
    virtual Auth *credential() = 0;
};

class Msg {
public:
    enum : uint16_t { VMAJOR = 1 };
    enum Flag : uint16_t { REPLY_REQUIRED = 1, RESPONSE = 2, ERROR = 4 };
    static constexpr size_t header_size = 8;

    virtual ~Msg() = default;
    virtual uint32_t size() const = 0;
    static uint16_t vminor() { return 0; }

    uint16_t header_vmajor() const { return vmajor_; }
    uint16_t header_vminor() const { return vminor_; }
    uint32_t length() const { return length_; }
    bool erroneous() const { return error_; }
    // The message name, or nullptr before one is known.
    const char *name() const;
    const unsigned char *body() const { return buf_.data(); }
    // The body as lines of hexadecimal and characters, in LogBindleMsgBytes.
    void dump() const;

protected:
    uint16_t flag_bits() const;
    void fail();

    uint16_t vmajor_ = 0xffff;
    uint16_t vminor_ = 0xffff;
    uint32_t length_ = 0;
    MsgBytes buf_;
    size_t cursor_ = 0;
    bool error_ = false;
    bool too_short_ = false;
    std::optional<std::string> name_;
    uint32_t name_off_ = 0, flags_off_ = 0, version_off_ = 0;
};

class MsgSnd : public Msg {
public:
    MsgSnd(MsgSource *source, const char *name);
    explicit MsgSnd(const char *name) : MsgSnd(nullptr, name) {}

    uint32_t size() const override { return static_cast<uint32_t>(cursor_); }

    bool p_char(char v);
    bool p_uchar(unsigned char v);
    bool p_bool(int v);
    bool p_short(short v);
    bool p_ushort(unsigned short v);
    bool p_int(int v);
    bool p_uint(unsigned v);
    bool p_long(long v);
    bool p_ulong(unsigned long v);
    bool p_int_chop(long v) { return p_int(static_cast<int>(v)); }
    bool p_uint_chop(unsigned long v) { return p_uint(static_cast<unsigned>(v)); }
    bool p_float(float v);
    bool p_longlong(long long v);
    bool p_ulonglong(unsigned long long v);
    bool p_double(double v);
    bool p_zstr(const char *s);
    bool p_bytes(const void *bytes, uint32_t n);
    // The whole file and a NUL as one string field; false (message erroneous when the field is
    // left incomplete) on failure.
    bool p_zstr_from_file(const char *path);
    bool p_zstr_from_fd(int fd);
    // Appenders that return the offset of the value (of a string's characters).
    uint32_t p_short_at(short v);
    uint32_t p_int_at(int v);
    uint32_t p_zstr_at(const char *s);

    void reply_required();
    void response();
    void version(uint16_t v);
    void wrapup() { length_ = size(); }
    bool snd_via(Port *port);
    // Marks the message so that it is never sent.
    void spoil() { error_ = true; }

protected:
    MsgSnd(MsgSource *source, const char *name, uint16_t flags);

private:
    friend class MsgRcv;
    unsigned char *room(size_t align, size_t n);
    void put16(size_t align, uint16_t v);
    void put32(uint32_t v);
    void put64(uint64_t v);
};

class MsgSndError : public MsgSnd {
public:
    MsgSndError(MsgSource *source, const char *name) : MsgSnd(source, name, ERROR) {}
    explicit MsgSndError(const char *name) : MsgSndError(nullptr, name) {}
};

// A counted string: the length without the NUL and a heap copy.
class GStr {
public:
    GStr() = default;
    uint32_t length() const { return text_ ? static_cast<uint32_t>(text_->size()) : 0; }
    const char *str() const { return text_ ? text_->c_str() : nullptr; }
    void set(const char *s, size_t n);
    void clear() { text_.reset(); }

    static void *operator new(size_t);
    static void operator delete(void *);

private:
    std::optional<std::string> text_;
};

class MsgRcv : public Msg {
public:
    // Whether the N bytes at BYTES begin with a whole message (header and body).
    static bool frame_in(const unsigned char *bytes, size_t n);

    MsgRcv() = default;
    MsgRcv(const MsgRcv &) = default;
    MsgRcv &operator=(const MsgRcv &) = delete;

    uint32_t size() const override { return length_; }
    void reset();
    bool rcv_via(Port *port);
    void copy(MsgSnd &out);
    bool prepare();
    void become_rude_disconnect();

    bool is(const char *name) const;
    bool more() const { return cursor_ < length_; }
    bool overflow(size_t n) const { return buf_.empty() || remaining() < n; }
    bool underflow() const { return more() && !rest_ignored_; }

    bool reply_required() const { return flag_bits() & REPLY_REQUIRED; }
    bool response() const { return flag_bits() & RESPONSE; }
    bool error_flag() const { return flag_bits() & ERROR; }
    uint16_t version() const;

    bool reply_deferred() const { return reply_deferred_; }
    void reply_deferred(bool on) { reply_deferred_ = on; }
    bool rest_ignored() const { return rest_ignored_; }
    void ignore_rest() { rest_ignored_ = true; }
    // Marks the message erroneous (a field that cannot be decoded).
    void spoil() { error_ = true; }
    bool fabricated_disconnect() const { return fabricated_disconnect_; }
    bool local() const { return local_; }

    bool p_char(char &v);
    bool p_uchar(unsigned char &v);
    bool p_bool(bool &v);
    bool p_short(short &v);
    bool p_ushort(unsigned short &v);
    bool p_int(int &v);
    bool p_uint(unsigned &v);
    bool p_long(long &v);
    bool p_ulong(unsigned long &v);
    bool p_float(float &v);
    bool p_longlong(long long &v);
    bool p_ulonglong(unsigned long long &v);
    bool p_double(double &v);
    char p_char() { return or_zero<char>(&MsgRcv::p_char); }
    unsigned char p_uchar() { return or_zero<unsigned char>(&MsgRcv::p_uchar); }
    bool p_bool() { return or_zero<bool>(&MsgRcv::p_bool); }
    short p_short() { return or_zero<short>(&MsgRcv::p_short); }
    unsigned short p_ushort() { return or_zero<unsigned short>(&MsgRcv::p_ushort); }
    int p_int() { return or_zero<int>(&MsgRcv::p_int); }
    unsigned p_uint() { return or_zero<unsigned>(&MsgRcv::p_uint); }
    long p_long() { return or_zero<long>(&MsgRcv::p_long); }
    unsigned long p_ulong() { return or_zero<unsigned long>(&MsgRcv::p_ulong); }
    float p_float() { return or_zero<float>(&MsgRcv::p_float); }
    long long p_longlong() { return or_zero<long long>(&MsgRcv::p_longlong); }
    unsigned long long p_ulonglong() { return or_zero<unsigned long long>(&MsgRcv::p_ulonglong); }
    double p_double() { return or_zero<double>(&MsgRcv::p_double); }

    // Strings point into the message (NULL for a NULL string) and end at the field's end.
    bool p_zstr(const char *&s);
    const char *p_zstr() { return or_zero<const char *>(&MsgRcv::p_zstr); }
    bool p_zstrdup(std::optional<std::string> &s);
    std::optional<std::string> p_zstrdup();
    bool p_zstr(GStr *g);
    // Bytes point into the message; NULL for length 0.
    const unsigned char *p_bytes(int &n);
    bool p_bytes(int &n, const unsigned char *&bytes);

    uint32_t skip_short();
    uint32_t skip_int();
    uint32_t skip_zstr();

private:
    template <class T> T or_zero(bool (MsgRcv::*reader)(T &))
    {
        T v{};
        return (this->*reader)(v) ? v : T{};
    }
    size_t remaining() const { return cursor_ < length_ ? length_ - cursor_ : 0; }
    // Aligns the cursor and takes n bytes; returns their offset, or fails the message.
    bool take(size_t align, size_t n, size_t &at);
    bool string_field(const char *&s, size_t &n, size_t *chars_at = nullptr);
    uint16_t get16(size_t at) const;
    uint32_t get32(size_t at) const;
    uint64_t get64(size_t at) const;
    void become_local(MsgSnd &out);
    void clear_flags();

    std::list<std::string> unterminated_; // strings of fields without their NUL
    bool reply_deferred_ = false;
    bool rest_ignored_ = false;
    bool fabricated_disconnect_ = false;
    bool local_ = false;
};

#endif
