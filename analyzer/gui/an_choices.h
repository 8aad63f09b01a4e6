// The tables behind the Data, Display and Unit choices of a main window, and the choice rules
// that do not need the widgets.
#ifndef FORGEBAY_AN_CHOICES_H
#define FORGEBAY_AN_CHOICES_H

#include <vector>

enum Data_choice {
  DATA_PROCESS_TIMES, DATA_USER_TIME, DATA_SYSTEM_WAIT, DATA_SYSTEM_TIME, DATA_TEXT_FAULT,
  DATA_DATA_FAULT, DATA_SIZES, DATA_ADDRESS_SPACE, DATA_STATISTICS, DATA_NONE
};
enum Display_type {
  DISPLAY_OVERVIEW, DISPLAY_HISTOGRAM, DISPLAY_CUMULATIVE, DISPLAY_ADDRESS_SPACE,
  DISPLAY_STATISTICS, DISPLAY_NONE
};
enum Unit_type { UNIT_PAGE, UNIT_SEGMENT, UNIT_FUNCTION, UNIT_FILE, UNIT_LOAD_OBJECT, UNIT_NONE };

struct Display_entry {
  Display_type display;
  std::vector<Unit_type> units;  // empty: the display has no unit
};

// The displays a Data row allows, in menu order (empty for the row without displays).
const std::vector<Display_entry>& data_displays(int data_type);
// The display kept when switching to DATA_TYPE while CURRENT is shown: CURRENT when the row
// allows it, else the row's first; Cumulative needs an experiment of version 3 or more.
Display_type choose_display(int data_type, int current, int version);
// The unit kept for ENTRY while CURRENT is chosen: CURRENT when listed, else the first unit;
// UNIT_NONE for a display without units.
Unit_type choose_unit(const Display_entry& entry, int current);
// The entry of DISPLAY in DATA_TYPE's list, or null.
const Display_entry* find_display(int data_type, int display);

#endif
