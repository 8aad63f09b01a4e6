// SmIDs: the identity of a delta independent of its s-file, SID and serial, a 128-bit
// 2-pass Snefru hash of its statistics, date-time, user and comment lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "wsk_err.h"

class Wsk_delta;

class Wsk_smid {
public:
    Wsk_smid() = default;
    Wsk_smid(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
        : words{w0, w1, w2, w3} {}

    // Pooled storage (blocks of 400 records).
    static void *operator new(std::size_t size);
    static void operator delete(void *p);

    Wsk_smid *copy() const { return new Wsk_smid(*this); }
    // "SmID: %lx %lx %lx %lx\n" on standard output.
    void print() const;
    // "%lx %lx %lx %lx" to STREAM; a failed write is an error naming FILENAME.
    Wsk_errp print(FILE *stream, const char *filename) const;
    // "%lx %lx %lx %lx" into BUF (at least 36 bytes).
    void print(char *buf) const;
    std::string text() const;
    // Four words "%lx %lx %lx %lx"; true when all four were read.
    bool scan(FILE *stream);
    bool scan(const char *text);
    bool compare(const Wsk_smid &other) const;
    bool operator==(const Wsk_smid &o) const { return compare(o); }
    bool operator!=(const Wsk_smid &o) const { return !compare(o); }

    std::uint32_t words[4] = {0, 0, 0, 0};
};

// The text that is hashed for DELTA: statistics, "\n", date-time, "\n", user, "\n", then
// every comment line followed by "\n".
std::string wsk_smid_text(const Wsk_delta &delta);
// The SmID of DELTA.
Wsk_smid wsk_smid_of(const Wsk_delta &delta);
// A new pooled SmID of DELTA.
Wsk_smid *wsk_smid_from_delta(const Wsk_delta *delta);
void wsk_smid_delete_heap();

bool wsk_smid_equal(const Wsk_smid *a, const Wsk_smid *b);
// Sum of the four words, wrapping at 32 bits.
std::uint32_t wsk_smid_hash(const Wsk_smid *smid);
// 0 when equal, else the first differing words' difference (A's minus B's) as a wrapped
// signed 32-bit value.
int wsk_smid_cmp(const Wsk_smid *a, const Wsk_smid *b);
