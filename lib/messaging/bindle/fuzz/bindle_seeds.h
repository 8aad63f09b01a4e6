// Messages that start the fuzzer: the wire examples and receiving cases of the tests, and
// truncations of them.
#ifndef BINDLE_SEEDS_H
#define BINDLE_SEEDS_H

#include <cstdint>
#include <string>
#include <vector>

struct BindleSeed {
    std::string name;
    std::string bytes;
};

// A header: major and minor version and the body length, big-endian.
std::string bindle_header(uint16_t vmajor, uint16_t vminor, uint32_t length);
// The "HELLO" of a proxy without a credential (peer flag set, protocol version 1, requires 1).
std::string bindle_hello_bytes();
std::vector<BindleSeed> bindle_seeds();

// Feeds the bytes to MsgRcv::rcv_via message after message and reads every field of each.
void bindle_fuzz_one(const uint8_t *data, size_t size);

#endif
