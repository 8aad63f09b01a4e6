#include "text_space.h"

void Text_space::insert_segment(Segment* s) {
  int at = segments.size();
  while (at > 0 && segments[at - 1]->base_address > s->base_address) at--;
  bool was_empty = segments.size() == 0;
  segments.insert(at, s);
  // The segment inserted after stands at at - 1; none, or one before the position, moves it.
  if (!was_empty && (at == 0 || at - 1 < position)) position++;
}
