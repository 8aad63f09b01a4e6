// The common base of the record layouts, and the field codec that decodes a raw record into
// its neutral fields (`bind`) and writes them back in the raw form (`writeTo`). Raw fields are
// in the host's byte order and read with memcpy; records start at multiples of 4.
#ifndef FORGEBAY_AN_BINDABLE_H
#define FORGEBAY_AN_BINDABLE_H

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

class Bindable {
 public:
  virtual ~Bindable() = default;
  // The neutral fields in the raw form: the byte count, -1 when fewer bytes were written, the
  // write's own result when nothing was written.
  virtual ssize_t writeTo(int fd) const = 0;

  std::int32_t bound = 0;
  std::uint32_t length = 0;   // of the raw record

 protected:
  // A record may be decoded from p when p is present, aligned and avail holds need bytes.
  static bool usable(const void* p, std::uint64_t avail, std::uint64_t need) {
    return p && reinterpret_cast<std::uintptr_t>(p) % 4 == 0 && need <= avail;
  }
  static ssize_t write_buffer(int fd, const void* buffer, std::size_t n);
};

// Reads a raw field of n bytes into a neutral field: a shorter signed field is widened with
// its sign, a shorter unsigned one with zeros, a longer one keeps its low bits.
struct Raw_reader {
  const unsigned char* p;
  template <class T>
  void field(std::size_t off, std::size_t n, T& v) const {
    std::uint64_t x = 0;
    if (n == 1) {
      x = p[off];
    } else if (n == 2) {
      std::uint16_t u;
      std::memcpy(&u, p + off, 2);
      x = u;
    } else if (n == 4) {
      std::uint32_t u;
      std::memcpy(&u, p + off, 4);
      x = std::is_signed<T>::value && sizeof(T) > 4
              ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(u)))
              : u;
    } else {
      std::memcpy(&x, p + off, 8);
    }
    v = static_cast<T>(x);
  }
};

// Writes a neutral field as a raw field of n bytes: signed values sign-extended, unsigned ones
// with zeros, narrower fields take the low bits.
struct Raw_writer {
  unsigned char* p;
  template <class T>
  void field(std::size_t off, std::size_t n, const T& v) const {
    std::uint64_t x = std::is_signed<T>::value
                          ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                          : static_cast<std::uint64_t>(v);
    if (n == 1) {
      p[off] = static_cast<unsigned char>(x);
    } else if (n == 2) {
      std::uint16_t u = static_cast<std::uint16_t>(x);
      std::memcpy(p + off, &u, 2);
    } else if (n == 4) {
      std::uint32_t u = static_cast<std::uint32_t>(x);
      std::memcpy(p + off, &u, 4);
    } else {
      std::memcpy(p + off, &x, 8);
    }
  }
};

// A layout of fixed record length Len for the kind Base. D supplies
//   template <class IO, class S> static void fields(IO&, S&)
// and may hide after_bind (adjusts the neutral fields, gets the raw record) and before_write
// (adds constant raw bytes).
template <class D, class Base, std::uint32_t Len>
class Fixed_layout : public Base {
 public:
  static constexpr std::uint32_t record_length = Len;
  Fixed_layout() { this->length = Len; }

  std::unique_ptr<Base> newInstance() const override { return std::make_unique<D>(); }

  Base* bind(const void* p, std::uint64_t avail) override {
    this->bound = 0;
    if (!Bindable::usable(p, avail, Len)) return nullptr;
    D& self = static_cast<D&>(*this);
    D::fields(Raw_reader{static_cast<const unsigned char*>(p)}, self);
    self.after_bind(static_cast<const unsigned char*>(p));
    this->bound = 1;
    return this;
  }

  ssize_t writeTo(int fd) const override {
    unsigned char buffer[Len] = {};
    const D& self = static_cast<const D&>(*this);
    D::fields(Raw_writer{buffer}, self);
    self.before_write(buffer);
    return Bindable::write_buffer(fd, buffer, Len);
  }

  void after_bind(const unsigned char*) {}
  void before_write(unsigned char*) const {}
};

#endif
