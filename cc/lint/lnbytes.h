// Bounded reading of a lint file held in memory. Every read is checked against the end; a read
// past it throws Ln_bad, which the loader reports as a bad file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Ln_bad {
    const char *what;
};

class Ln_bytes {
public:
    Ln_bytes() = default;
    explicit Ln_bytes(const std::vector<std::uint8_t> *data, std::size_t at = 0) : d_(data), at_(at) {}

    std::size_t pos() const { return at_; }
    std::size_t size() const { return d_->size(); }
    std::size_t left() const { return at_ <= d_->size() ? d_->size() - at_ : 0; }
    void seek(std::size_t at)
    {
        if (at > d_->size())
            throw Ln_bad{"offset beyond the file"};
        at_ = at;
    }
    std::uint8_t byte() { need(1); return (*d_)[at_++]; }
    std::uint8_t peek() { need(1); return (*d_)[at_]; }
    std::uint16_t u16() { need(2); std::uint16_t v = static_cast<std::uint16_t>((*d_)[at_] | (*d_)[at_ + 1] << 8); at_ += 2; return v; }
    std::uint32_t u32()
    {
        need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | (*d_)[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return v;
    }
    // A number: one byte, or 254 + u16, or 255 + u32.
    std::uint32_t number()
    {
        std::uint8_t b = byte();
        return b < 254 ? b : b == 254 ? u16() : u32();
    }
    // A number that counts things of at least MIN_BYTES bytes each in the rest of the file.
    std::uint32_t count(std::size_t min_bytes)
    {
        std::uint32_t n = number();
        if (min_bytes && n > left() / min_bytes)
            throw Ln_bad{"count beyond the file"};
        return n;
    }
    std::string string()
    {
        std::uint32_t n = number();
        need(n);
        std::string s(reinterpret_cast<const char *>(d_->data() + at_), n);
        at_ += n;
        return s;
    }
    void bytes(void *out, std::size_t n)
    {
        need(n);
        std::copy(d_->data() + at_, d_->data() + at_ + n, static_cast<std::uint8_t *>(out));
        at_ += n;
    }

private:
    void need(std::size_t n) const
    {
        if (n > left())
            throw Ln_bad{"cut short"};
    }
    const std::vector<std::uint8_t> *d_ = nullptr;
    std::size_t at_ = 0;
};
