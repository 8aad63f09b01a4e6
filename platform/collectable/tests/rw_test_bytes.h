// Test helpers: hex fixtures, and objects encoded to and decoded from bytes in memory.
#pragma once
#include <cctype>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rwpersist.h"

using Bytes = std::vector<unsigned char>;

// "00 00 00 3a, 61 ..." -> bytes; anything but hex digits separates.
inline Bytes hex(const std::string &text)
{
    Bytes out;
    int nibbles = 0, value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<unsigned char>(value));
            nibbles = value = 0;
        }
    }
    if (nibbles)
        throw std::invalid_argument("odd hex: " + text);
    return out;
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The unit of a 32-bit value, most significant byte first.
inline Bytes unit(std::uint32_t v)
{
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// OBJ written by `xdr` as one message.
inline Bytes encode(RWCollectable *obj)
{
    std::vector<char> buf(1 << 16);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    if (!xdr(&xdrs, obj))
        throw std::runtime_error("encode failed");
    Bytes out(buf.begin(), buf.begin() + xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return out;
}

// One call of `xdr` decoding BYTES.
struct Decoded {
    bool ok;
    std::unique_ptr<RWCollectable> obj;
    std::size_t used;
};

inline Decoded decode(const Bytes &bytes)
{
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(const_cast<unsigned char *>(bytes.data())),
                  static_cast<u_int>(bytes.size()), XDR_DECODE);
    RWCollectable *obj = reinterpret_cast<RWCollectable *>(1);
    bool ok = xdr(&xdrs, obj);
    Decoded d{ok, std::unique_ptr<RWCollectable>(obj), xdr_getpos(&xdrs)};
    xdr_destroy(&xdrs);
    return d;
}

// The message of an exception out of `decode`, or "" when none was raised.
inline std::string decode_error(const Bytes &bytes)
{
    try {
        decode(bytes);
    } catch (const RWInternalErr &e) {
        return e.what();
    }
    return "";
}
