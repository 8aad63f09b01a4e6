// Numbers as text for the displays and reports: tagged values, percentages and the rounding
// of lengths computed from values.
#ifndef FORGEBAY_AN_INTERNAT_H
#define FORGEBAY_AN_INTERNAT_H

#include <cstdint>

// A value with its tag: 0 a 16-bit integer, 1 an int, 2 a float, 3 a double.
struct Internat_value {
  enum Tag { SHORT = 0, INT = 1, FLOAT = 2, DOUBLE = 3 };
  std::int32_t tag = INT;
  union {
    std::int16_t s;
    std::int32_t i = 0;
    float f;
    double d;
  };
};

// The value as a newly allocated text ("%d", "%d", "%g", "%lg" by tag, no locale grouping),
// or null for a null pointer or an unknown tag. Free it with internat_free.
char* internat_format(const Internat_value* value);
// A newly allocated copy of text (null for null).
char* internat_translate(const char* text);
void internat_free(char* text);

// part / whole × 100, or 0 when whole is 0.
double percent_of(double part, double whole);
// x to the nearest integer, halves going up: the floor below a fraction of 0.5, else the
// ceiling.
double round_half_up(double x);

#endif
