// Global-name prefix: ".XA", five characters of the host's address, five of the time, three of
// a mixture with the process id, and ".".
#include "gen_prefix.h"

#include <ctime>
#include <netdb.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "err.h"

namespace {
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_$";

// COUNT characters of 6 bits of VALUE each, least significant first.
std::string coded(std::uint32_t value, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i, value >>= 6)
        out += alphabet[value & 63];
    return out;
}

// The first address of host NODE as stored (network order read as a little-endian word); 0
// when the resolver does not know it.
std::uint32_t host_address(const char *node)
{
    const hostent *host = gethostbyname(node);
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0])
        return 0;
    unsigned char b[4];
    std::memcpy(b, host->h_addr_list[0], 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
}

const char *generate_prefix()
{
    static std::string prefix;
    if (!prefix.empty())
        return prefix.c_str();
    auto t = static_cast<std::uint32_t>(std::time(nullptr));
    auto p = static_cast<std::uint32_t>(getpid());
    utsname name{};
    if (uname(&name) == -1)
        ac_cerror("uname(&name) != -1");
    std::uint32_t a = host_address(name.nodename);
    std::uint32_t mixture = (a >> 30) | ((t >> 30) << 2) | ((p & 0x3FFF) << 4);
    prefix = ".XA" + coded(a, 5) + coded(t, 5) + coded(mixture, 3) + ".";
    return prefix.c_str();
}
