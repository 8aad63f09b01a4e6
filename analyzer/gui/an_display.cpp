#include "an_display.h"

#include "an_choices.h"

int Data_display::init(Analyzer_window*, int display_type, int data_type) {
  display_type_ = display_type;
  data_type_ = data_type;
  return 0;
}

std::unique_ptr<Data_display> display_create(int display_type) {
  if (display_type < DISPLAY_OVERVIEW || display_type >= DISPLAY_NONE) return nullptr;
  return std::make_unique<Data_display>();
}
