/*
 * Prints process times by state, as a share of the total, for the whole selection and then either
 * for each sample or with the collection parameters. get_data accepts the data only when both they
 * and their totals are valid. data_dump prints the totals through overview_item_dump and uses the
 * same function for the single samples, with value_dump formatting each label and time.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "analyzer_cat.h"
#include "internat.h"
#include "pf_displays.h"

namespace {

const char* report_text(int number) { return an_text(an_set_reports, number); }

constexpr int most_states = 10;
constexpr int skipped_state = Ovw_data::SLEEP;

}  // namespace

pf_print_overview::pf_print_overview(Experiment* experiment, const Sample_sel* sel,
                                     const Program_coverage* coverage, int level,
                                     bool properties, Ovw_data* data)
    : pf_print_common_display(experiment, sel, coverage),
      level_(level),
      properties_(properties),
      data_(data) {}

int pf_print_overview::get_data() {
  // Only data fetched here are released with the report.
  if (data_.empty()) data_.fetched(experiment->get_ovw_data(*sample_sel, level_));
  if (check_complete(*data_.get())) return 1;
  // A damaged sample spoils the summaries.
  if (data_.get()->get_totals().status != Cacheable::VALID) status = 1;
  return status;
}

void pf_print_overview::print_status() {
  if (status == 1) put(report_text(RPT_NO_OVERVIEW));
}

// Called twice per state, first with the label's tag and then with the value's. INT prints whole
// seconds and drops the fraction, TIME keeps two decimals, and LABEL ignores the time. Any other
// tag ends the whole process, so both tags must be one of these three.
void pf_print_overview::value_dump(int number, const char* label, const Timespec& time,
                                   int tag) {
  switch (tag) {
    case TValue::INT: print(" %d", time.tv_sec); break;
    case TValue::TIME: print(" %.2f", tstodouble(time)); break;
    case TValue::LABEL: print("%30s:", an_text(an_set_reports, number, label)); break;
    default:
      std::fputs("Unknown value type", stderr);
      std::exit(1);
  }
}

void pf_print_overview::overview_item_dump(const Ovw_data::Ovw_item& item,
                                           const Ovw_data::Ovw_item& labels,
                                           bool sample_header) {
  if (sample_header) {
    print("%30s %.2f\n", report_text(RPT_SAMPLE_START), tstodouble(item.start));
    print("%30s %.2f\n", report_text(RPT_SAMPLE_END), tstodouble(item.end));
    print("%30s %.2f\n\n", report_text(RPT_SAMPLE_DURATION), tstodouble(item.duration));
    print("%30s\n", report_text(RPT_SAMPLE_PROCESS_TIMES));
  }
  // Bounds the index into values and the label arrays, whatever count the item carries.
  const int n = std::clamp(item.state_count, 0, most_states);
  double total = 0.0;
  // The total takes in slot 0 and the skipped state, which get no line of their own, so the
  // printed shares may add up to less than 100%. With 2 s in slot 0, 5 s in the skipped state and
  // 3 s in one printed state, that state is measured against 10 s and not against 3 s.
  for (int s = 0; s <= n; s++) total += tstodouble(item.values[static_cast<std::size_t>(s)]);
  for (int s = 1; s <= n; s++) {
    if (s == skipped_state) continue;
    const auto k = static_cast<std::size_t>(s);
    value_dump(labels.label_numbers[k], labels.label_texts[k], {}, labels.tag);
    value_dump(0, nullptr, item.values[k], item.tag);
    print(" (%.1f%%)", percent_of(tstodouble(item.values[k]), total));
    put("\n");
  }
}

void pf_print_overview::data_dump() {
  if (status == 1) return;
  Ovw_data& data = *data_.get();
  const Ovw_data::Ovw_item totals = data.get_totals();
  // Repeats the test of get_data for callers that gave the data and print without fetching.
  if (totals.status != Cacheable::VALID) {
    put(report_text(RPT_NO_OVERVIEW));
    return;
  }
  const Ovw_data::Ovw_item labels = data.get_labels();
  put("\n");
  if (properties_)
    put(report_text(RPT_SAMPLE_PROPERTIES));
  else
    print("\n%30s\n\n", report_text(RPT_AVERAGES));
  print("%30s %.2f\n", report_text(RPT_START_TIME), tstodouble(data.get_minimums().start));
  print("%30s %.2f\n", report_text(RPT_END_TIME), tstodouble(data.get_maximums().end));
  // Taken from the totals, not computed from the start and end printed above.
  print("%30s %.2f\n", report_text(RPT_DURATION), tstodouble(totals.duration));
  put("\n");
  print("%30s\n", report_text(RPT_PROCESS_TIMES));
  overview_item_dump(totals, labels, false);

  if (properties_) {
    print("\n%30s\n\n", report_text(RPT_PARAMETERS));
    put(report_text(RPT_OVERVIEW_DATA));
    const Coll_params p = sample_sel->get_params();
    // Mode 1 prints no profiling line; in other modes bit 4 chooses the stack text over the PC
    // text.
    if (p.profile_mode != 1) {
      put(report_text(p.profile_mode & 4 ? RPT_STACK_PROFILING : RPT_PC_PROFILING));
      // A timer of -1.0 means there is no resolution to print, so only the line is ended.
      // Otherwise it is scaled by 1000, 0.5 printing as 500, and clamped because converting a
      // double outside the range of int is undefined.
      if (p.profile_timer != -1.0)
        print(an_text(an_set_reports_more, RPT_RESOLUTION),
              static_cast<int>(std::clamp(p.profile_timer * 1000, double(INT_MIN),
                                          double(INT_MAX))));
      else
        put("\n");
    }
    if (p.working_set_mode != 1) put(report_text(RPT_WORKING_SET_DATA));
    return;
  }
  print("\n\n%30s\n\n", report_text(RPT_INDIVIDUAL_SAMPLES));
  for (int i = 0; i < data.size(); i++) {
    const Ovw_data::Ovw_item item = data.fetch(i);
    // Sample numbers are stored from 0 and shown from 1.
    print("%30s %d\n\n", report_text(RPT_SAMPLE_NUMBER), item.number + 1);
    overview_item_dump(item, labels, true);
    put("\n");
  }
}
