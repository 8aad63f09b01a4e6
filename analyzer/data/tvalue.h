// A tagged value of an overview, histogram, page or statistics item.
#ifndef FORGEBAY_AN_TVALUE_H
#define FORGEBAY_AN_TVALUE_H

#include <cstdint>

#include "timespec.h"

// The tag tells which union member is valid, so read it before the value. A fresh object is the
// double 0.0, and the of_ functions set tag and member together.
struct TValue {
  enum Tag { SHORT = 0, INT = 1, FLOAT = 2, DOUBLE = 3, TIME = 4, LABEL = 5 };

  static TValue of_short(std::int16_t v) { TValue t; t.tag = SHORT; t.s = v; return t; }
  static TValue of_int(std::int32_t v) { TValue t; t.tag = INT; t.i = v; return t; }
  static TValue of_double(double v) { TValue t; t.tag = DOUBLE; t.d = v; return t; }
  static TValue of_time(const Timespec& v) {
    TValue t;
    t.tag = TIME;
    t.t = {v.tv_sec, v.tv_nsec};
    return t;
  }
  // Keeps only the pointer; the text must outlive the value.
  static TValue of_label(const char* v) { TValue t; t.tag = LABEL; t.l = v; return t; }

  std::int32_t tag = DOUBLE;
  union {
    std::int16_t s;
    std::int32_t i;
    float f;
    double d = 0.0;
    struct { std::int32_t tv_sec, tv_nsec; } t;   // a Timespec
    const char* l;
  };
};

#endif
