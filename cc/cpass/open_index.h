// Insert-only indexes: open addressing over a power-of-two table of small slots that keep each
// key's hash, so a probe reads one slot and compares keys only on a hash match. clear() empties
// an index by a new generation, keeping and not touching its storage.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

template <typename Key, typename Value, typename Hash, typename Equal>
class Open_index {
public:
    // The value of KEY, or null; the pointer is valid until the next insert.
    Value *find(const Key &key) { return find(key, hash_of(key)); }
    // The same with KEY's hash given (`hash_of`), kept for the insert that follows a miss.
    Value *find(const Key &key, std::uint32_t hash)
    {
        Entry *e = find_entry(key, hash);
        return e ? &e->value : nullptr;
    }
    static std::uint32_t hash_of(const Key &key) { return static_cast<std::uint32_t>(Hash()(key)); }
    // The key put in that equals KEY, or null; valid as the value's pointer is.
    const Key *find_key(const Key &key)
    {
        const Entry *e = find_entry(key, hash_of(key));
        return e ? &e->key : nullptr;
    }
    // Adds KEY, which is not in the index and whatever it points to stays, with VALUE.
    void insert(const Key &key, Value value) { insert(key, value, hash_of(key)); }
    // The same with KEY's hash given.
    void insert(const Key &key, Value value, std::uint32_t hash)
    {
        if ((entries_.size() + 1) * 2 > slots_.size())
            grow();
        place({hash, generation_, static_cast<std::uint32_t>(entries_.size())});
        entries_.push_back({key, value});
    }
    void clear()
    {
        entries_.clear();
        if (++generation_ == 0) {  // wrapped: no slot may look current
            std::fill(slots_.begin(), slots_.end(), Slot{});
            generation_ = 1;
        }
    }

private:
    // The table holds small slots; the keys and values are in ENTRIES in the order put in.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t generation = 0;
        std::uint32_t entry = 0;
    };
    struct Entry {
        Key key;
        Value value;
    };
    Entry *find_entry(const Key &key, std::uint32_t hash)
    {
        if (slots_.empty())
            return nullptr;
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &s = slots_[i];
            if (s.generation != generation_)
                return nullptr;
            if (s.hash == hash && Equal()(entries_[s.entry].key, key))
                return &entries_[s.entry];
        }
    }
    void place(const Slot &slot)
    {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].generation == generation_)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot &s : old)
            if (s.generation == generation_)
                place(s);
    }
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::uint32_t generation_ = 1;
};

// Eight bytes at a time, the last word read where the text ends (overlapping the one before);
// the final mixing brings every byte into the low bits the table uses.
struct Text_hash {
    static std::uint64_t word(const char *p)
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint64_t half(const char *p)
    {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint64_t mix(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }
    std::uint64_t operator()(std::string_view text) const
    {
        const char *p = text.data();
        std::size_t n = text.size();
        std::uint64_t h = 0x9e3779b97f4a7c15ull * (n + 1);
        std::uint64_t last;
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8)
                h = mix(h ^ word(p + i)) * 0xc4ceb9fe1a85ec53ull;
            last = word(p + n - 8);
        } else if (n >= 4) {
            last = half(p) | half(p + n - 4) << 32;
        } else {
            last = n ? static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
                           static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16
                     : 0;
        }
        return mix(mix(h ^ last) * 0xc4ceb9fe1a85ec53ull);
    }
};
struct Text_equal {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }
};
// Texts by their bytes and length; the bytes of a text put in stay where they are.
template <typename Value>
using Text_index = Open_index<std::string_view, Value, Text_hash, Text_equal>;
