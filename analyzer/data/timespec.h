// Times as the experiment records them: signed 32-bit seconds and nanoseconds.
#ifndef FORGEBAY_AN_TIMESPEC_H
#define FORGEBAY_AN_TIMESPEC_H

#include <cstdint>

struct Timespec {
  std::int32_t tv_sec = 0;
  std::int32_t tv_nsec = 0;
};

// a := a + b, carrying once into the seconds.
void tsadd(Timespec& a, const Timespec& b);
// r := a - b; a negative difference is the marker {-1, 0}.
void tssub(Timespec& r, const Timespec& a, const Timespec& b);
// Negative, zero or positive as a is before, equal to or after b.
int tscmp(const Timespec& a, const Timespec& b);
// a := b when b is after a; 1 when b is not zero.
int ts_max(Timespec& a, const Timespec& b);
// a := b when b is before a (the earlier of the two); 1 when b is not zero.
int ts_min(Timespec& a, const Timespec& b);
int tsiszero(const Timespec& a);
double tstodouble(const Timespec& a);

void int_max(int* a, int b);
void int_min(int* a, int b);
void long_max(std::uint32_t* a, std::uint32_t b);
void long_min(std::uint32_t* a, std::uint32_t b);
void ullong_max(std::uint64_t* a, std::uint64_t b);

#endif
