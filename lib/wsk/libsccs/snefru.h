// The Snefru hash with 128-bit output (4 words), 48-byte message chunks and a choice of
// passes: 2 passes (boxes 0-3) give the SmID of a delta, 8 passes the standard Snefru-128.
#pragma once
#include <cstddef>
#include <cstdint>

extern const std::uint32_t standardSBoxes[16][256];

// Adds the bits of a chunk of LEN bytes to COUNTER; an overflow prints "64-bit counter
// overflowed" on standard error and exits 1.
void Increment64BitCounter(std::uint64_t &counter, std::size_t len);

// Hashes TEXT, read as a NUL-terminated string, into OUT[0..3] (first word first).
void snefru(const char *text, std::uint32_t out[4], int passes = 2);
// Same for LEN bytes of DATA (NUL bytes included); the result equals snefru() for texts
// without NUL.
void snefru_bytes(const void *data, std::size_t len, std::uint32_t out[4], int passes = 2);
