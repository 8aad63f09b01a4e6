/*
 * Turns a window's sample ranges into what the window shows. Typed text and clicks change ranges_,
 * and both paths end in display_selection, which builds a fresh sample set from the ranges, hands
 * it to the window's current display and then brings the text field, arrows, print items, gauge
 * and footer into line with the outcome. result_message maps the recompute code to a catalogue
 * message. The owning window must be in ap before a selection is displayed, because its widgets,
 * experiment and coverage are read through it.
 */
#include "coverage.h"
#include "experiment.h"
#include "sample_sel.h"
#include "timespec.h"

#include "an_selection.h"

#include <Xm/Xm.h>
#include <Xm/TextF.h>

#include <cstdio>

#include "an_display.h"
#include "an_messages.h"
#include "an_window.h"
#include "analyzer_cat.h"
#include "internat.h"

namespace {

// The status message of a recompute result RESULT of the window's display.
int result_message(const Analyzer_window* w, int result) {
  switch (result) {
    case RC_NOT_AVAILABLE:
      switch (w->display_type) {
        case DISPLAY_OVERVIEW:
          return MSG_NO_OVERVIEW;
        case DISPLAY_HISTOGRAM:
        case DISPLAY_CUMULATIVE:
          // A cumulative histogram over samples without stack profiles says so too.
          if (w->display_type == DISPLAY_HISTOGRAM && w->data_type == DATA_SIZES)
            return MSG_NO_SIZES;
          // The display exists here: display_selection passes RC_DRAWN when there is none, and
          // that code falls to the outer default.
          return w->current_display->get_data_status() == Cacheable::NEED_STACK
                     ? MSG_NO_STACK_PROFILE
                     : MSG_NO_PROFILE;
        case DISPLAY_ADDRESS_SPACE:
          return MSG_NO_WORKING_SET;
        case DISPLAY_STATISTICS:
          return MSG_NO_STATISTICS;
        default:
          return MSG_UNKNOWN_DISPLAY;
      }
    case RC_CORRUPT:
      switch (w->display_type) {
        case DISPLAY_OVERVIEW:
          return MSG_OVERVIEW_CORRUPT;
        case DISPLAY_HISTOGRAM:
          return MSG_PROFILE_CORRUPT;
        case DISPLAY_CUMULATIVE:
          return MSG_PROFILE_CORRUPT2;
        case DISPLAY_ADDRESS_SPACE:
          return MSG_WORKING_SET_CORRUPT;
        default:
          return MSG_STATISTICS_CORRUPT;
      }
    case RC_SYMBOLS_CORRUPT:
      return MSG_SYMBOLS_CORRUPT;
    // Zero stands for nothing to report, so the caller leaves the footer text as it is.
    default:
      return 0;
  }
}

}  // namespace

Sample_selection::Sample_selection() = default;
Sample_selection::~Sample_selection() = default;

Sample_selection::Sample_selection(const Sample_selection& other) { *this = other; }

// Takes over the window and the ranges but not footer, update_window or the built sample set.
// After a copy the target must therefore get its footer and be displayed again before
// get_sample_sel matches the ranges.
Sample_selection& Sample_selection::operator=(const Sample_selection& other) {
  if (this != &other) {
    ap = other.ap;
    ranges_ = other.ranges_;
  }
  return *this;
}

// Does not display anything; the caller follows with display_selection.
void Sample_selection::init_sel(Sel_range r) {
  ranges_ = {r};
  footer = ap->anal_footer;
}

int Sample_selection::load_sel(const std::string& text, Widget line) {
  footer = line;
  return load_sel(text);
}

int Sample_selection::load_sel(const std::string& text) {
  const int size = ap && ap->experiment ? ap->experiment->size() : 0;
  switch (parse_selection(text, size, ranges_)) {
    case Sel_parse::UNRECOGNIZED:
      display_msg(footer, MSG_SAMPLE_UNRECOGNIZED);
      return 0;
    case Sel_parse::OUT_OF_BOUNDS: {
      char message[512];
      std::snprintf(message, sizeof message, "%s [1-%d]\n", an_text(an_set_status, MSG_RANGE),
                    size);
      display_str(footer, message);
      return 0;
    }
    case Sel_parse::OK:
      break;
  }
  display_selection();
  return 1;
}

void Sample_selection::toggle(Sel_range r) {
  toggle_range(ranges_, r);
  display_selection();
}

void Sample_selection::display_selection() {
  Analyzer_window* w = ap;
  // Replaces the previous set, so a pointer got earlier from get_sample_sel is dead after this
  // line.
  sample_sel_ = std::make_unique<Sample_sel>(w->experiment);
  if (update_window) {
    set_busy_cursor(nullptr, 1);
    display_msg(footer, MSG_CLEAR);
    XmTextFieldSetString(w->samples_text, const_cast<char*>(get_selstr().c_str()));
  }
  if (ranges_.empty()) display_msg(footer, MSG_NO_SAMPLE);
  for (const Sel_range& r : ranges_) {
    // Ranges count samples from 1 and the sample set from 0: the range 3 to 5 is included as 2 to
    // 4.
    const Range zero_based{r.first - 1, r.last - 1};
    sample_sel_->include_range(&zero_based);
  }
  if (!update_window) return;

  const int result = w->current_display
                         ? w->current_display->recompute(sample_sel_.get(), w->coverage, nullptr,
                                                         w->unit_type)
                         : RC_DRAWN;
  const int size = w->experiment->size();
  // With 10 samples and a selection ending at 10 the next arrow goes grey, and with one starting
  // at 1 the previous arrow does. sample_button_notify relies on this to stay within the
  // experiment.
  XtSetSensitive(w->next_sample_button, ranges_.empty() || ranges_.back().last < size);
  XtSetSensitive(w->prev_sample_button, ranges_.empty() || ranges_.front().first > 1);
  if (const int message = result_message(w, result)) display_msg(footer, message);
  if (!w->parent_window) {
    const bool printable = result == RC_DRAWN && !ranges_.empty();
    XtSetSensitive(w->print_btn, printable);
    if (!printable && w->print_form) XtUnmanageChild(w->print_form);
  }
  // A set whose sample starts after it ends, or an experiment without sampled time, shows 0%.
  std::optional<Timespec> selected = sample_sel_->selected_time();
  // The cast drops the fraction, so 33.9 percent is shown as 33.
  const int shown = int(percent_of(selected ? tstodouble(*selected) : 0,
                                   tstodouble(w->experiment->total_sample_time())));
  char gauge[256];
  std::snprintf(gauge, sizeof gauge, "(%d%s)", shown, an_text(an_set_shown, SHOWN_OF_TOTAL));
  XmString s = XmStringCreateLocalized(gauge);
  XtVaSetValues(w->gauge_label, XmNlabelString, s, nullptr);
  XmStringFree(s);
  set_busy_cursor(nullptr, 0);
}
