// One sample: the interval between two sample points of the recorded run.
#ifndef FORGEBAY_AN_SAMPLE_H
#define FORGEBAY_AN_SAMPLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "span.h"
#include "timespec.h"

class Experiment;
class Segment;
class Text_space;

// The collection parameters in force. Profile modes: 1 none, 2 PC profiling, 4 stack.
struct Coll_params {
  std::int32_t word0 = 0;
  std::int32_t profile_mode = 0;
  std::int32_t working_set_mode = 0;
  std::int32_t word3 = 0;
  std::int32_t sample_mode = 0;
  double profile_timer = 0.0;
  double sample_interval = 0.0;
};

// A segment as present in a sample.
struct Seg_instance {
  std::uint32_t size = 0;   // the low word of the segment's size
  std::uint64_t base = 0;
  Segment* segment = nullptr;
};

class Sample {
 public:
  // The extents of the sample's records.
  enum Extent {
    USAGE_END = 0,      // overview file: the usage at the sample's end
    USAGE_START = 1,    // and at its start
    PROFILE = 4,        // profile packets
    WORKING_SET = 6,    // working-set data; the extra word is the name-offset table
    EXTENT_COUNT = 7
  };

  Sample(Experiment* experiment, std::int32_t number) : number(number), experiment(experiment) {}

  Coll_params get_params() const { return params; }
  // end_time - start_time; none when the sample starts after it ends (damaged journal).
  std::optional<Timespec> duration() const;

  std::int32_t number;
  std::vector<Seg_instance> seg_instances;
  Experiment* experiment;
  std::string name;
  Timespec start_time, end_time;
  Coll_params params;
  Text_space* text_space = nullptr;
  std::array<Span, EXTENT_COUNT> extents{};
};

#endif
