/*
 * Decides which display and unit stay selected when the data type changes. The rules look rows up
 * through data_displays, and keep the current choice if the row lists it, else take the first
 * entry.
 */
#include "an_choices.h"

#include <algorithm>

namespace {

const std::vector<Unit_type> unit_fms = {UNIT_FUNCTION, UNIT_FILE, UNIT_LOAD_OBJECT};
const std::vector<Unit_type> working_set_fms = {UNIT_PAGE, UNIT_SEGMENT};

const std::vector<Display_entry> time_displays = {{DISPLAY_HISTOGRAM, unit_fms},
                                                  {DISPLAY_CUMULATIVE, unit_fms}};

// Indexed by Data_choice, so the rows must keep the enum's order; the empty last row is DATA_NONE.
const std::vector<std::vector<Display_entry>> data_list = {
    {{DISPLAY_OVERVIEW, {}}},
    time_displays,
    time_displays,
    time_displays,
    time_displays,
    time_displays,
    {{DISPLAY_HISTOGRAM, unit_fms}},
    {{DISPLAY_ADDRESS_SPACE, working_set_fms}},
    {{DISPLAY_STATISTICS, {}}},
    {},
};

// Cumulative data first appear in experiments of this version.
constexpr int cumulative_version = 3;

}  // namespace

const std::vector<Display_entry>& data_displays(int data_type) {
  // Out-of-range types, such as -1, use the DATA_NONE row.
  return data_list.at(data_type >= 0 && data_type < DATA_NONE ? data_type : DATA_NONE);
}

const Display_entry* find_display(int data_type, int display) {
  for (const Display_entry& e : data_displays(data_type))
    if (e.display == display) return &e;
  return nullptr;
}

Display_type choose_display(int data_type, int current, int version) {
  const auto& list = data_displays(data_type);
  if (list.empty()) return DISPLAY_NONE;
  Display_type chosen = find_display(data_type, current) ? Display_type(current) : list[0].display;
  // Cumulative with version 2 falls back to Histogram, the first entry of the time rows.
  if (chosen == DISPLAY_CUMULATIVE && version < cumulative_version) chosen = list[0].display;
  return chosen;
}

Unit_type choose_unit(const Display_entry& entry, int current) {
  if (entry.units.empty()) return UNIT_NONE;
  // UNIT_PAGE is not in unit_fms, so it becomes UNIT_FUNCTION.
  auto found = std::find(entry.units.begin(), entry.units.end(), current);
  return found != entry.units.end() ? *found : entry.units[0];
}
