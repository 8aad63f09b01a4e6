// The program's segments in ascending base-address order, and its modules.
#ifndef FORGEBAY_AN_TEXT_SPACE_H
#define FORGEBAY_AN_TEXT_SPACE_H

#include <cstdint>

#include "histable.h"
#include "vector.h"

class Text_space {
 public:
  // Inserts after the last segment whose base is not greater; keeps `position` on its segment.
  void insert_segment(Segment* s);

  Vector<Segment> segments;
  Vector<Module>* modules = nullptr;   // the experiment's module list
  std::int32_t position = 0;
};

#endif
