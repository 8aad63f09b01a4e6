/*
 * Prints the execution statistics as one labelled line per item, from data given by the caller or
 * fetched by get_data. When those are not complete, print_status prints its text and data_dump
 * nothing.
 */
#include "analyzer_cat.h"
#include "pf_displays.h"

pf_print_statistics::pf_print_statistics(Experiment* experiment, const Sample_sel* sel,
                                         Stats_data* data)
    : pf_print_common_display(experiment, sel, nullptr), data_(data) {}

int pf_print_statistics::get_data() {
  if (data_.empty()) data_.fetched(experiment->get_stats_data(*sample_sel, kind_));
  return check_complete(*data_.get());
}

void pf_print_statistics::print_status() {
  if (status == 1) put(an_text(an_set_reports, RPT_NO_STATISTICS));
}

void pf_print_statistics::data_dump() {
  if (status == 1) return;
  const Stats_data& data = *data_.get();
  put("\n");
  for (int i = 0; i < data.size(); i++) {
    Stats_data::Stats_item item = data.fetch(i);
    print("\t%50s: ", an_text(an_set_reports, item.number, item.text));
    // Integers print whole and doubles with three decimals; a value with another tag leaves only
    // its label.
    if (item.value.tag == TValue::INT)
      print("%d", item.value.i);
    else if (item.value.tag == TValue::DOUBLE)
      print("%.3f", item.value.d);
    put("\n");
  }
  put("\n");
}
