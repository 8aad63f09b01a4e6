/*
 * Computes a sample's elapsed time, with none for reversed end points.
 */
#include "sample.h"

std::optional<Timespec> Sample::duration() const {
  if (tstodouble(start_time) > tstodouble(end_time)) return std::nullopt;
  Timespec d;
  tssub(d, end_time, start_time);
  return d;
}
