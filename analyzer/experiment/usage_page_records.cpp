/*
 * Picks the usage, page header and page map layouts by version, where any version below 5 gets the
 * oldest, and marks usage records as they are written.
 */
#include "usage_page_records.h"

#include <cstring>

namespace {

// Sets bytes 4 to 7 to 1. The fields lists skip them, so binding does not read the mark.
void mark_usage(unsigned char* raw) {
  const std::uint32_t one = 1;
  std::memcpy(raw + 4, &one, 4);
}

}  // namespace

void PrUsage_32::before_write(unsigned char* raw) const { mark_usage(raw); }
void PrUsage_64::before_write(unsigned char* raw) const { mark_usage(raw); }

std::unique_ptr<PrUsage> PrUsage::choose(int version) {
  if (version >= 6) return std::make_unique<PrUsage_64>();
  return std::make_unique<PrUsage_32>();
}

std::unique_ptr<PageHdr> PageHdr::choose(int version) {
  if (version >= 6) return std::make_unique<PageHdr_64>();
  return std::make_unique<PageHdr_32>();
}

std::unique_ptr<PageMap> PageMap::choose(int version) {
  if (version >= 6) return std::make_unique<PageMap_5_7>();
  if (version == 5) return std::make_unique<PageMap_5_6>();
  return std::make_unique<PageMap_5_5>();
}
