// The program's segments in ascending base-address order, and its modules; maps an address
// of a sample to the function, module or segment that holds it.
#ifndef FORGEBAY_AN_TEXT_SPACE_H
#define FORGEBAY_AN_TEXT_SPACE_H

#include <cstdint>
#include <cstdio>

#include "histable.h"
#include "vector.h"

class Sample;

class Text_space {
 public:
  // Inserts after the last segment whose base is not greater; keeps `position` on its segment.
  void insert_segment(Segment* s);

  // The object of that type holding address a in the sample, or null. For SEGMENT, key is
  // the end of a page map (0 for a plain address look-up).
  Histable* get_histable_obj(Experiment* exp, std::uint64_t a, Histable_type type,
                             std::uint64_t key, const Sample* sample) const;
  // The segment of a page map [a, key) named name in the sample, for the page data; index is
  // the previous sample's number (-1 for the first). *damaged is set when the map contradicts
  // the segment's recorded presence.
  Segment* get_histable_obj(Experiment* exp, std::uint64_t a, Histable_type type,
                            std::uint64_t key, const Sample* sample, int index, const char* name,
                            bool* damaged) const;
  // A listing of the segments and their functions, for diagnosis.
  void dump(std::FILE* f) const;

  Vector<Segment> segments;
  Vector<Module>* modules = nullptr;   // the experiment's module list
  std::int32_t position = 0;

 private:
  Histable* code_object(std::uint64_t a, Histable_type type, const Sample* sample) const;
  Segment* segment_of(Experiment* exp, std::uint64_t a, std::uint64_t key,
                      const Sample* sample) const;
};

#endif
