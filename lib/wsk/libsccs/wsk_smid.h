// SmIDs: the identity of a delta independent of its s-file, SID and serial, a 128-bit
// 2-pass Snefru hash of its statistics, date-time, user and comment lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include <memory>
#include <vector>

#include "wsk_err.h"
#include "wsk_hash.h"
#include "wsk_heap.h"

class Wsk_delta;

// Pooled in blocks of 400 records.
class Wsk_smid : public Wsk_pooled<Wsk_smid, 400> {
public:
    Wsk_smid() = default;
    Wsk_smid(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3)
        : words{w0, w1, w2, w3} {}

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
// The stopwatch of the SmID computation, "    To compute SmIDs:" (KEYSTOW_TIMING); it times
// the thread that made it (the transaction's), never the reading threads.
void wsk_smid_init_timing();
void wsk_smid_print_timing();
void wsk_smid_delete_heap();

bool wsk_smid_equal(const Wsk_smid *a, const Wsk_smid *b);
// Sum of the four words, wrapping at 32 bits.
std::uint32_t wsk_smid_hash(const Wsk_smid *smid);
// 0 when equal, else the first differing words' difference (A's minus B's) as a wrapped
// signed 32-bit value.
int wsk_smid_cmp(const Wsk_smid *a, const Wsk_smid *b);

// Per-SmID record of the rename code: the first name seen on each of two sides, two more
// words, further names per side (made when a second, different name comes) and three flags.
// Names are not owned. Pooled in blocks of 400 records.
class Wsk_smidinfo : public Wsk_pooled<Wsk_smidinfo, 400> {
public:
    // Records NAME for SIDE (0 or 1): the first name, or a further different one.
    void add_name(int side, const char *name);
    // A new record with the same words, new lists of the same name pointers, same flags.
    Wsk_smidinfo *copy() const;

    const char *first_name[2] = {nullptr, nullptr};
    std::intptr_t word[2] = {0, 0};
    std::unique_ptr<std::vector<const char *>> more_names[2];
    bool flag[3] = {false, false, false};
};
void wsk_smidinfo_delete_heap();

// Tables keyed by SmIDs (keys not owned; size hint 50, null default).
class Wsk_smid_hash_base : public Wsk_hash {
public:
    Wsk_smid_hash_base() : Wsk_hash(nullptr, 50) {}
    int keys_equal(const void *a, const void *b) const override;
    int key_hash(const void *key) const override;
    void key_delete(void *) const override {}
};

class Wsk_smid_int_hash : public Wsk_smid_hash_base {
public:
    ~Wsk_smid_int_hash() override { delete_hash(); }
    void value_delete(void *) const override {}
    int lookup(const Wsk_smid *key) const { return wsk_value_int(Wsk_hash::lookup(key)); }
    int insert(Wsk_smid *key, int value) { return Wsk_hash::insert(key, wsk_int_value(value)); }
};

// Values are strings the table does not free.
class Wsk_smid_str_hash : public Wsk_smid_hash_base {
public:
    ~Wsk_smid_str_hash() override { delete_hash(); }
    void value_delete(void *) const override {}
    const char *lookup(const Wsk_smid *key) const
    {
        return static_cast<const char *>(Wsk_hash::lookup(key));
    }
    int insert(Wsk_smid *key, char *value) { return Wsk_hash::insert(key, value); }
};

// Values are records the table destroys.
class Wsk_smid_smidinfo_hash : public Wsk_smid_hash_base {
public:
    ~Wsk_smid_smidinfo_hash() override { delete_hash(); }
    void value_delete(void *value) const override { delete static_cast<Wsk_smidinfo *>(value); }
    Wsk_smidinfo *lookup(const Wsk_smid *key) const
    {
        return static_cast<Wsk_smidinfo *>(Wsk_hash::lookup(key));
    }
    int insert(Wsk_smid *key, Wsk_smidinfo *value) { return Wsk_hash::insert(key, value); }
};
