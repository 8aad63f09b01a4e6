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
    Value *find(const Key &key)
    {
        Entry *e = find_entry(key);
        return e ? &e->value : nullptr;
    }
    // The key put in that equals KEY, or null; valid as the value's pointer is.
    const Key *find_key(const Key &key)
    {
        const Entry *e = find_entry(key);
        return e ? &e->key : nullptr;
    }
    // Adds KEY, which is not in the index and whatever it points to stays, with VALUE.
    void insert(const Key &key, Value value)
    {
        if ((entries_.size() + 1) * 2 > slots_.size())
            grow();
        place({static_cast<std::uint32_t>(Hash()(key)), generation_, static_cast<std::uint32_t>(entries_.size())});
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
    Entry *find_entry(const Key &key)
    {
        if (slots_.empty())
            return nullptr;
        auto hash = static_cast<std::uint32_t>(Hash()(key));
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

struct Text_hash {
    std::uint64_t operator()(std::string_view text) const
    {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : text)
            h = (h ^ c) * 1099511628211ull;
        return h;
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
