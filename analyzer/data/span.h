// A file extent: 32-bit offset and length; working-set extents use the third word.
#ifndef FORGEBAY_AN_SPAN_H
#define FORGEBAY_AN_SPAN_H

#include <cstdint>

struct Span {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t extra = 0;
};

// The end of a span, or false when offset + length passes 32 bits.
inline bool span_end(const Span& s, std::uint32_t* end) {
  std::uint64_t e = std::uint64_t(s.offset) + s.length;
  if (e > 0xffffffffu) return false;
  *end = static_cast<std::uint32_t>(e);
  return true;
}

#endif
