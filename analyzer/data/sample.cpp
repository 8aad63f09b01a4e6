#include "sample.h"

Timespec Sample::duration() const {
  Timespec d;
  tssub(d, end_time, start_time);
  return d;
}
