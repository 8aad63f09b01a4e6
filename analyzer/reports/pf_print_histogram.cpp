/*
 * Prints the profile histogram: the included text segments, the display parameters in words, then
 * one line per item with its value and the object's name. The constructor turns the parameters
 * into texts once, get_data fetches the data unless the caller gave some, and data_dump scales the
 * bars against the maximum held in the data. A report whose status is 1 prints only the text from
 * print_status.
 */
#include <algorithm>
#include <cstring>

#include "analyzer_cat.h"
#include "internat.h"
#include "pf_displays.h"

namespace {

const char* report_text(int number) { return an_text(an_set_reports, number); }

// An unknown kind gives an empty string, so the data line is still printed, without a name.
const char* data_kind_text(int kind) {
  switch (kind) {
    case -1: return report_text(RPT_DATA_BOGUS);
    case UCPUT: return report_text(RPT_DATA_USER);
    case SCPUT: return report_text(RPT_DATA_SYSTEM);
    case IO: return report_text(RPT_DATA_SYSTEM_WAIT);
    case DTPF: return report_text(RPT_DATA_DATA_FAULT);
    case TXPF: return report_text(RPT_DATA_TEXT_FAULT);
    case SIZES: return report_text(RPT_DATA_SIZES);
    default: return "";
  }
}

// A histogram value as a real: sizes are byte counts, times seconds.
double real_value(const TValue& v) {
  switch (v.tag) {
    case TValue::SHORT: return v.s;
    // Read as unsigned so that byte counts of 2 GB and more stay positive: a stored -1 counts as
    // 4294967295.
    case TValue::INT: return static_cast<std::uint32_t>(v.i);
    case TValue::FLOAT: return v.f;
    case TValue::DOUBLE: return v.d;
    default: return 0.0;
  }
}

}  // namespace

// The params pointer is dereferenced here and must not be null; the copy lets the caller's
// structure go away afterwards. The texts are built from the arguments, not from level_ and
// hist_params_, because texts_ is declared before them and so is initialized first.
pf_print_histogram::pf_print_histogram(Experiment* experiment, const Sample_sel* sel,
                                       const Program_coverage* coverage, Stack_coverage* stack,
                                       int level, const Hist_data::Hist_params* params,
                                       Hist_data* data)
    : pf_print_common_display(experiment, sel, coverage),
      texts_(params2strings(level, *params)),
      stack_(stack),
      level_(level),
      hist_params_(*params),
      data_(data) {}

// Values outside the expected ones still get a text: a level other than FUNCTION or MODULE reads
// as segments, any nonzero sort_by_value as sorting by value, and any short_names other than 1 as
// long names.
pf_print_histogram::Texts pf_print_histogram::params2strings(int level,
                                                             const Hist_data::Hist_params& p) {
  Texts t;
  t.unit = report_text(level == FUNCTION ? RPT_UNIT_FUNCTIONS
                       : level == MODULE ? RPT_UNIT_MODULES
                                         : RPT_UNIT_SEGMENTS);
  t.cumulative = report_text(p.subtype == ON ? RPT_CUMULATIVE_ON : RPT_CUMULATIVE_OFF);
  t.sort_key = report_text(p.sort_by_value == 0 ? RPT_SORT_NAME : RPT_SORT_VALUE);
  t.sort_order = report_text(p.descending == 0 ? RPT_ORDER_ASCENDING : RPT_ORDER_DESCENDING);
  t.name_form = report_text(p.short_names == 1 ? RPT_NAMES_SHORT : RPT_NAMES_LONG);
  t.data_kind = data_kind_text(p.data_type);
  return t;
}

// The bar is flush right, padded with blanks on the left, so the closing "|" stays in one column.
// A value of 5 against a maximum of 10 gives 15 blanks and 15 "#". A zero maximum gives an empty
// bar instead of a division by zero, and the clamp keeps both string lengths from going negative
// when a value lies outside 0 to the maximum.
std::string pf_print_histogram::draw_histogram(double value, double maximum) {
  constexpr int columns = 30;
  int n = 0;
  if (maximum != 0.0)
    n = static_cast<int>(std::clamp(round_half_up(value / maximum * columns), 0.0,
                                    static_cast<double>(columns)));
  return std::string(static_cast<std::size_t>(columns - n), ' ') +
         std::string(static_cast<std::size_t>(n), '#') + "|";
}

int pf_print_histogram::get_data() {
  // Data given to the constructor are used as they are; fetched data are released by data_ when
  // the report is destroyed.
  if (data_.empty())
    data_.fetched(experiment->get_hist_data(*sample_sel, coverage, stack_, level_, &hist_params_,
                                            [](TValue, void*) { return 0u; }, nullptr));
  return check_complete(*data_.get());
}

void pf_print_histogram::print_status() {
  if (status == 1) put(report_text(RPT_NO_PROFILE));
}

void pf_print_histogram::data_dump() {
  if (status == 1) return;
  put(report_text(RPT_SEGMENT_COVERAGE));
  bool first = true;
  if (Text_space* space = experiment->get_text_space())
    for (const Segment* s : space->segments) {
      // Only text segments in the current selection are listed.
      if (s->kind != Segment::TEXT || !s->included) continue;
      print(first ? "\t%s\n" : "\t\t\t%s\n", s->get_name());
      first = false;
    }
  put("\n");
  print(report_text(RPT_DATA), texts_.data_kind.c_str());
  put(report_text(RPT_DISPLAY));
  print(report_text(RPT_UNIT), texts_.unit.c_str());
  print(report_text(RPT_CUMULATIVE), texts_.cumulative.c_str());
  print(report_text(RPT_SORT_BY), texts_.sort_key.c_str());
  print(report_text(RPT_NAMES), texts_.name_form.c_str());

  const Hist_data& data = *data_.get();
  const double maximum = real_value(data.get_maximums().value);
  put(report_text(hist_params_.data_type == SIZES ? RPT_BYTES : RPT_SECONDS));
  // Reached when the caller gave data and get_data was not run, since status is then still 0
  // whatever state the data are in.
  if (data.get_status() != Cacheable::VALID) {
    print(report_text(RPT_HIST_FAILED), data.get_status());
    return;
  }
  for (int i = 0; i < data.size(); i++) {
    const Hist_data::Hist_item& item = data.fetch(i);
    const TValue& v = item.value;
    switch (v.tag) {
      case TValue::SHORT: print("%-d\t:", v.s); break;
      case TValue::INT:
        put(draw_histogram(real_value(v), maximum).c_str());
        // The same unsigned reading as in real_value, so number and bar agree.
        print(" %-8lu", static_cast<unsigned long>(static_cast<std::uint32_t>(v.i)));
        break;
      case TValue::FLOAT: print("%-f\t:", static_cast<double>(v.f)); break;
      case TValue::DOUBLE:
        put(draw_histogram(v.d, maximum).c_str());
        print(" %-8.4f", v.d);
        break;
      case TValue::TIME: {
        std::int32_t words[2];
        // The two 32-bit words are copied out of the bytes of the double, as reading them through
        // a cast pointer would break the aliasing rules.
        std::memcpy(words, &v.d, sizeof words);
        print("%d. %d:", words[0], words[1]);
        break;
      }
      case TValue::LABEL: print("%s\t:", v.l ? v.l : ""); break;
      // Other tags print no value, but the object's name still follows.
      default: break;
    }
    print("  %s\n", item.obj ? item.obj->get_name() : "");
  }
}
