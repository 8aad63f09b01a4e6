// An insert-only index from texts to values: open addressing over a power-of-two table that
// keeps each text's hash beside it, so a probe reads one slot and compares the text only on a
// hash match. clear() empties it by a new generation, keeping and not touching its storage.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

template <typename Value>
class Text_index {
public:
    // The value of TEXT, or null.
    Value *find(std::string_view text)
    {
        if (slots_.empty())
            return nullptr;
        std::uint64_t hash = hash_of(text);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &s = slots_[i];
            if (s.generation != generation_)
                return nullptr;
            if (s.hash == hash && s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0)
                return &s.value;
        }
    }
    // Adds TEXT, which is not in the index and whose bytes stay where they are, with VALUE.
    void insert(std::string_view text, Value value)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        place({hash_of(text), text.data(), static_cast<std::uint32_t>(text.size()), generation_, value});
        ++count_;
    }
    void clear()
    {
        count_ = 0;
        if (++generation_ == 0) {  // wrapped: no slot may look current
            std::fill(slots_.begin(), slots_.end(), Slot{});
            generation_ = 1;
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        const char *text = nullptr;
        std::uint32_t length = 0;
        std::uint32_t generation = 0;
        Value value{};
    };
    static std::uint64_t hash_of(std::string_view text)
    {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : text)
            h = (h ^ c) * 1099511628211ull;
        return h;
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
    std::size_t count_ = 0;
    std::uint32_t generation_ = 1;
};
