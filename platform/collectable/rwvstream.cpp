/*
 * Carries integers, raw bytes and texts over an XDR stream, with texts built from the other two.
 * The first XDR call that fails marks the stream as ended, and later reads and writes return false
 * without touching the XDR stream.
 */
#include "rwvstream.h"

#include <algorithm>

namespace {

// Texts are read in pieces of this size, so that a length is never trusted ahead of the bytes.
constexpr std::size_t text_chunk = 4096;

// Works in 64 bits because 0xFFFFFFFF + 3 would wrap to 2 in 32 bits and round down to 0.
std::uint64_t padded(std::uint32_t n) { return (std::uint64_t{n} + 3) & ~std::uint64_t{3}; }

}  // namespace

bool RWvistream::getString(std::string &text)
{
    std::uint32_t length = 0, count = 0;
    if (!get(length) || !get(count))
        return false;
    // For lengths 2 and 5, 8 bytes are read and 2 kept; reading the rest leaves the stream at the
    // next unit.
    const std::uint64_t kept = std::min(length, count);
    const std::uint64_t total = padded(count);
    std::string result;
    char chunk[text_chunk];
    for (std::uint64_t done = 0; done < total;) {
        // Each piece is a multiple of four, so XDR expects no padding between pieces.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(text_chunk, total - done));
        if (!getOpaque(chunk, n))
            return false;
        if (done < kept)
            result.append(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(n, kept - done)));
        done += n;
    }
    // Assigned last, so a failed read leaves the caller's text as it was.
    text = std::move(result);
    return true;
}

bool RWvostream::putString(const std::string &text)
{
    if (text.size() > UINT32_MAX - 3) {
        setFail();
        return false;
    }
    auto length = static_cast<std::uint32_t>(text.size());
    return put(length) && put(length) && putOpaque(text.data(), text.size());
}

bool RWXDRistream::get(std::int32_t &v) { return read_unit<int>(xdr_int, v); }

bool RWXDRistream::get(std::uint32_t &v) { return read_unit<u_int>(xdr_u_int, v); }

bool RWXDRistream::getOpaque(char *buf, std::size_t n)
{
    if (!good())
        return false;
    if (n > UINT32_MAX - 3 || !xdr_opaque(xdrs_, buf, static_cast<u_int>(n))) {
        setEof();
        return false;
    }
    return true;
}

bool RWXDRostream::put(std::int32_t v) { return write_unit<int>(xdr_int, v); }

bool RWXDRostream::put(std::uint32_t v) { return write_unit<u_int>(xdr_u_int, v); }

bool RWXDRostream::putOpaque(const char *buf, std::size_t n)
{
    if (good() && (n > UINT32_MAX - 3 || !xdr_opaque(xdrs_, const_cast<char *>(buf), static_cast<u_int>(n))))
        setEof();
    return good();
}
