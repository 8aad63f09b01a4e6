/*
 * Formats tagged numbers as newly allocated text, which the caller gives back through
 * internat_free, and computes percentages and rounding.
 */
#include "internat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A null value or an unknown tag gives null.
char* internat_format(const Internat_value* value) {
  if (!value) return nullptr;
  char buffer[256];
  switch (value->tag) {
    case Internat_value::SHORT: std::snprintf(buffer, sizeof buffer, "%d", value->s); break;
    case Internat_value::INT: std::snprintf(buffer, sizeof buffer, "%d", value->i); break;
    case Internat_value::FLOAT:
      std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value->f));
      break;
    case Internat_value::DOUBLE: std::snprintf(buffer, sizeof buffer, "%lg", value->d); break;
    default: return nullptr;
  }
  return internat_translate(buffer);
}

char* internat_translate(const char* text) { return text ? strdup(text) : nullptr; }

void internat_free(char* text) { std::free(text); }

double percent_of(double part, double whole) { return whole == 0.0 ? 0.0 : part * 100.0 / whole; }

// Halves go towards positive infinity: 2.5 becomes 3, and -2.5 becomes -2, as its floor is -3 and
// the difference is exactly 0.5.
double round_half_up(double x) {
  const double down = std::floor(x);
  return x - down < 0.5 ? down : std::ceil(x);
}
