/*
 * Adds, subtracts and compares times held as seconds and nanoseconds, and offers helpers that
 * raise or lower a value in place. Sums and differences are worked out in 64 bits and then
 * narrowed, so extreme values wrap instead of overflowing a signed integer. The ordering helpers
 * rest on tscmp, which looks at nanoseconds only when the seconds are equal.
 */
#include "timespec.h"

namespace {

constexpr std::int64_t nano = 1000000000;

// Sums and differences of file values are formed in 64 bits and kept modulo 2^32.
std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

void tsadd(Timespec& a, const Timespec& b) {
  std::int64_t sec = std::int64_t(a.tv_sec) + b.tv_sec;
  std::int64_t nsec = std::int64_t(a.tv_nsec) + b.tv_nsec;
  // One carry is enough while both parts are below a full second: {1, 700000000} plus {0,
  // 600000000} gives {2, 300000000}.
  if (nsec >= nano) {
    nsec -= nano;
    sec += 1;
  }
  a.tv_sec = wrap32(sec);
  a.tv_nsec = wrap32(nsec);
}

void tssub(Timespec& r, const Timespec& a, const Timespec& b) {
  std::int64_t asec = a.tv_sec, bsec = b.tv_sec;
  std::int64_t ansec = a.tv_nsec, bnsec = b.tv_nsec;
  Timespec out;
  if (ansec >= bnsec) {
    if (asec < bsec) {
      r = Timespec{-1, 0};
      return;
    }
    out.tv_nsec = wrap32(ansec - bnsec);
    out.tv_sec = wrap32(asec - bsec);
  } else {
    // A second must be borrowed, so equal seconds already mean a negative result. {2, 0} minus {1,
    // 500000000} passes and gives {0, 500000000}.
    if (bsec > asec - 1) {
      r = Timespec{-1, 0};
      return;
    }
    out.tv_nsec = wrap32(ansec - bnsec + nano);
    out.tv_sec = wrap32(asec - bsec - 1);
  }
  r = out;
}

int tscmp(const Timespec& a, const Timespec& b) {
  if (a.tv_sec != b.tv_sec) return a.tv_sec < b.tv_sec ? -1 : 1;
  if (a.tv_nsec != b.tv_nsec) return a.tv_nsec < b.tv_nsec ? -1 : 1;
  return 0;
}

int ts_max(Timespec& a, const Timespec& b) {
  if (tscmp(b, a) > 0) a = b;
  return tsiszero(b) ? 0 : 1;
}

int ts_min(Timespec& a, const Timespec& b) {
  // A zero b is earlier than a positive a and replaces it, even though the result is then 0.
  if (tscmp(b, a) < 0) a = b;
  return tsiszero(b) ? 0 : 1;
}

int tsiszero(const Timespec& a) { return a.tv_sec == 0 && a.tv_nsec == 0; }

double tstodouble(const Timespec& a) { return a.tv_sec + a.tv_nsec / 1e9; }

void int_max(int* a, int b) {
  if (b > *a) *a = b;
}
void int_min(int* a, int b) {
  if (b < *a) *a = b;
}
void long_max(std::uint32_t* a, std::uint32_t b) {
  if (b > *a) *a = b;
}
void long_min(std::uint32_t* a, std::uint32_t b) {
  if (b < *a) *a = b;
}
void ullong_max(std::uint64_t* a, std::uint64_t b) {
  if (b > *a) *a = b;
}
