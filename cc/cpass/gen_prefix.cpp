// Global-name prefix: ".XA", five characters of the host's address, five of the time, three of
// a mixture with the process id, and ".".
#include "gen_prefix.h"

#include <arpa/inet.h>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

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

// The first IPv4 address of NODE in /etc/hosts as stored (network order read as a
// little-endian word); 0 when it is not listed. No resolver is asked, so a compile never waits.
std::uint32_t host_address(const char *node)
{
    std::ifstream hosts("/etc/hosts");
    std::string line;
    while (std::getline(hosts, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string address, name;
        fields >> address;
        in_addr a{};
        if (inet_pton(AF_INET, address.c_str(), &a) != 1)
            continue;
        while (fields >> name)
            if (name == node) {
                unsigned char b[4];
                std::memcpy(b, &a.s_addr, 4);
                return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
            }
    }
    return 0;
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
    std::uint32_t a = uname(&name) == -1 ? 0 : host_address(name.nodename);
    std::uint32_t mixture = (a >> 30) | ((t >> 30) << 2) | ((p & 0x3FFF) << 4);
    prefix = ".XA" + coded(a, 5) + coded(t, 5) + coded(mixture, 3) + ".";
    return prefix.c_str();
}
