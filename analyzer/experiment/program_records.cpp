/*
 * Picks the record layout that fits an experiment's version, with one chooser for each kind of
 * record, and rewrites the shortest function record in its wider form.
 */
#include "program_records.h"

std::unique_ptr<ProfilePacket> ProfilePacket::choose(int version) {
  // Version 7 collectors wrote 64-bit records of every kind but the profile packets.
  if (version == 6) return std::make_unique<ProfilePacket_64>();
  return std::make_unique<ProfilePacket_32>();
}

std::unique_ptr<SegmentPacket> SegmentPacket::choose(int version) {
  if (version >= 6) return std::make_unique<SegmentPacket_64>();
  return std::make_unique<SegmentPacket_32>();
}

std::unique_ptr<ModulePacket> ModulePacket::choose(int version) {
  if (version >= 6) return std::make_unique<ModulePacket_64>();
  return std::make_unique<ModulePacket_32>();
}

std::unique_ptr<FunctionPacket> FunctionPacket::choose(int version) {
  if (version >= 6) return std::make_unique<FunctionPacket_64>();
  if (version >= 3) return std::make_unique<FunctionPacket_32>();
  return std::make_unique<FunctionPacket_prior3>();
}

ssize_t FunctionPacket_prior3::writeTo(int fd) const {
  FunctionPacket_32 wide;
  // The base assignment also copies length and the version-3 word, so both are set after it; set
  // earlier, they would be overwritten with this record's values.
  static_cast<FunctionPacket&>(wide) = *this;
  wide.length = FunctionPacket_32::record_length;
  wide.version3_word = 0xffffffffu;
  return wide.writeTo(fd);
}
