/*
 * Writes a record's raw bytes with one write call and turns a short write into -1.
 */
#include "bindable.h"

#include <unistd.h>

ssize_t Bindable::write_buffer(int fd, const void* buffer, std::size_t n) {
  ssize_t w = ::write(fd, buffer, n);
  if (w <= 0) return w;
  return static_cast<std::size_t>(w) == n ? w : -1;
}
