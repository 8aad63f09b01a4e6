// The bytes of a message. Unlike a vector, growing leaves the new bytes unset: whoever grows the
// buffer writes every byte it keeps (a body read from the port, a field and its padding).
#ifndef BINDLE_MSG_BYTES_H
#define BINDLE_MSG_BYTES_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

class MsgBytes {
public:
    MsgBytes() = default;
    MsgBytes(const MsgBytes &other) { assign(other.data(), other.size()); }
    MsgBytes(MsgBytes &&other) noexcept { swap(other); }
    MsgBytes &operator=(const MsgBytes &other)
    {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    MsgBytes &operator=(MsgBytes &&other) noexcept
    {
        MsgBytes gone(std::move(other));
        swap(gone);
        return *this;
    }

    unsigned char *data() { return bytes_.get(); }
    const unsigned char *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    unsigned char &operator[](size_t i) { return bytes_[i]; }
    unsigned char operator[](size_t i) const { return bytes_[i]; }

    // Room for N bytes, exactly.
    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        std::unique_ptr<unsigned char[]> grown(new unsigned char[n]);
        if (size_)
            std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = n;
    }
    // The size becomes N; the room at least doubles when it grows.
    void resize(size_t n)
    {
        if (n > capacity_)
            reserve(std::max(n, 2 * capacity_));
        size_ = n;
    }
    void assign(const unsigned char *bytes, size_t n)
    {
        size_ = 0;
        reserve(n);
        if (n)
            std::memcpy(bytes_.get(), bytes, n);
        size_ = n;
    }
    // Empty, the room given back.
    void release()
    {
        bytes_.reset();
        size_ = capacity_ = 0;
    }
    void swap(MsgBytes &other) noexcept
    {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

#endif
