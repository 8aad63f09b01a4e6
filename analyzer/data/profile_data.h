// The profile of one sample: one bucket per function, module or segment with the ticks and
// times of one metric that fall on it.
#ifndef FORGEBAY_AN_PROFILE_DATA_H
#define FORGEBAY_AN_PROFILE_DATA_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cache.h"
#include "histable.h"
#include "timespec.h"

class Hist_data;
class ProfilePacket;
class Sample;

// Histogram data types and subtypes.
enum Data_type {
  UCPUT = 0, SCPUT = 1, IO = 2, DTPF = 3, TXPF = 4, PFAULT = 5, SCPUTSC = 6, FWTFT = 7,
  SIZES = 8, STP = 9
};
enum Data_subtype { OFF = 0, ON = 1 };

class Profile_data : public Cacheable {
 public:
  struct Pbucket {
    std::uint32_t exclusive_ticks = 0;
    double exclusive_time = 0.0;
    std::uint32_t cumulative_ticks = 0;
    double cumulative_time = 0.0;
    Histable* object = nullptr;
  };

  // data_type must be one of UCPUT to PFAULT.
  Profile_data(Sample* sample, int data_type, int level, int subtype, Hist_data* hist);

  bool is_equal(const Cacheable& other) const override;
  void compute() override;
  void destroy() override { buckets.clear(); }

  // Adds the packet's ticks of the data type to obj's bucket.
  void increment_ticks(const ProfilePacket& packet, Histable* obj, bool cumulative);
  // The packet's ticks that count towards the data type.
  std::uint32_t ticks_of(const ProfilePacket& packet) const;

  Timespec start_time, end_time;
  Sample* sample;
  std::int32_t data_type, level, subtype;
  std::vector<std::unique_ptr<Pbucket>> buckets;
  Hist_data* hist;

 private:
  static std::int32_t generation_;
};

#endif
