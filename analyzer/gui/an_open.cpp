// The reader's headers come before the X headers, whose macros clash with their names.
#include "coverage.h"
#include "delete_experiment.h"
#include "experiment.h"
#include "text_space.h"
#include "an_open.h"

#include <Xm/List.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "File.h"
#include "an_display.h"
#include "an_messages.h"
#include "an_segments.h"
#include "an_window.h"
#include "analyzer_cat.h"

namespace {

// Open status 8: the journal could not be read.
constexpr int OPEN_LOAD_FAILED = 8;

// The result points into path and is not a copy: "runs/test.1.er" gives "test.1.er", and a name
// without a slash comes back whole.
const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void fill_coverage(Analyzer_window* w) {
  XmListDeleteAllItems(w->cov_list);
  // The window owns the coverage through owned_coverage; w->coverage is a plain pointer to the
  // same object and has to be set again whenever that object is replaced.
  w->owned_coverage = std::make_unique<Program_coverage>(w->experiment);
  w->coverage = w->owned_coverage.get();
  if (Text_space* ts = w->experiment->get_text_space()) w->coverage->segments = ts->segments.copy();
  const Vector<Segment>& segments = w->coverage->segments;
  for (int i = 0; i < segments.size(); ++i) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(segments.fetch(i)->get_name()));
    // Position 0 appends, so the list keeps the order of the segments: segment i sits in list row
    // i + 1, since Motif counts rows from 1.
    XmListAddItemUnselected(w->cov_list, s, 0);
    XmStringFree(s);
  }
  redraw_cov_win(w, w->coverage);
}

// The first chosen name of a chooser's callback, or null.
const char* chosen_name(XtPointer call) {
  auto* r = static_cast<DwFileCallbackStruct*>(call);
  // No callback data, no values and an empty first name all count as nothing chosen. The name
  // still belongs to the callback structure, so it is used only while the callback runs.
  return r && r->numValues > 0 && r->values[0] && *r->values[0] ? r->values[0] : nullptr;
}

}  // namespace

// The experiment is opened and read in a local object first. The window is touched only after both
// steps succeed, so either early return drops the new object and keeps the old experiment on show.
int open_experiment(const char* name, Analyzer_window* w) {
  auto exp = std::make_unique<Experiment>();
  set_busy_cursor(nullptr, 1);
  if (int status = exp->open(name)) {
    set_busy_cursor(nullptr, 0);
    return status;
  }
  // Statuses from open are passed on as they are, while any failure of process is reported as the
  // single status 8.
  if (exp->process(-1)) {
    set_busy_cursor(nullptr, 0);
    return OPEN_LOAD_FAILED;
  }
  char title[2048];
  std::snprintf(title, sizeof title, "%s - %s", an_text(an_set_actions, ACT_ANALYZER),
                base_name(name));
  XtVaSetValues(w->anal_shell, XmNtitle, title, nullptr);
  set_sensitive({w->export_btn, w->print_btn, w->print_sum_btn, w->create_mf_btn, w->filter_btn,
                 w->new_win_btn, w->data_menu, w->display_setting},
                true);
  w->unit_type = UNIT_NONE;
  // The last argument, False, keeps the toggles' value-changed callbacks from running while the
  // units are reset.
  for (Widget t : w->unit_toggles) XmToggleButtonSetState(t, False, False);
  set_samples_row_sensitive(w, true);
  close_further_windows();
  // The old display and coverage were built on the old experiment, so they go before the
  // assignment below destroys it.
  w->current_display.reset();
  w->owned_coverage.reset();
  w->owned_experiment = std::move(exp);
  w->experiment = w->owned_experiment.get();
  fill_coverage(w);
  w->sample_selection.init_sel({1, w->experiment->size()});
  // The selection counts samples from 1. Choosing the display comes last because it needs the new
  // experiment, coverage and selection in place.
  data_menu_select(w, DATA_PROCESS_TIMES);
  set_busy_cursor(nullptr, 0);
  return 0;
}

// Status 0 leaves the label untouched. Status 8 and any unknown value take the default branch, and
// the status is returned so that a caller can show and test it in one expression.
int check_return_status(Widget label, int status) {
  switch (status) {
    case 0:
      break;
    case Experiment::OPEN_NO_FILE:
      display_msg(label, MSG_NO_EXPERIMENT);
      break;
    case Experiment::OPEN_NOT_EXPERIMENT:
      display_msg(label, MSG_NOT_AN_EXPERIMENT);
      break;
    case Experiment::OPEN_BAD_VERSION: {
      // The built-in text: the number it is formatted with is this program's.
      char text[128];
      std::snprintf(text, sizeof text, an_default(an_set_status, MSG_BAD_VERSION),
                    Experiment::newest_version);
      display_str(label, text);
      break;
    }
    case Experiment::OPEN_REVERSE_BYTE_ORDER:
      display_msg(label, MSG_REVERSE_BYTE_ORDER);
      break;
    case Experiment::OPEN_INCOMPLETE:
      display_msg(label, MSG_INCOMPLETE_POINTER_FILE);
      break;
    case Experiment::OPEN_NO_DIRECTORY:
      display_msg(label, MSG_NO_EXPERIMENT_DIRECTORY);
      break;
    case Experiment::OPEN_NO_JOURNAL:
      display_msg(label, MSG_NO_JOURNAL);
      break;
    default:
      display_msg(label, MSG_LOAD_FAILED);
      break;
  }
  return status;
}

void activate_file_chooser(Analyzer_window* w) {
  DwFileReset(w->load_fsel);
  XtManageChild(w->load_fsel);
}

void load_notify(Widget, XtPointer window, XtPointer) {
  activate_file_chooser(static_cast<Analyzer_window*>(window));
}

void delete_notify(Widget, XtPointer window, XtPointer) {
  auto* w = static_cast<Analyzer_window*>(window);
  DwFileReset(w->delete_fsel);
  XtManageChild(w->delete_fsel);
}

// Tries to open the chosen experiment. The chooser closes only on success; after a failure it
// stays up with the message in it, so another name can be picked.
void virtual_chooser_callback(Widget chooser, XtPointer window, XtPointer call) {
  auto* w = static_cast<Analyzer_window*>(window);
  display_str(chooser, nullptr);
  const char* name = chosen_name(call);
  if (!name) {
    display_str(chooser, an_default(an_set_status, MSG_NO_EXPERIMENT));
    return;
  }
  set_busy_cursor(nullptr, 1);
  const int status = open_experiment(name, w);
  set_busy_cursor(nullptr, 0);
  if (check_return_status(chooser, status) == 0) {
    XtUnmanageChild(chooser);
    display_str(chooser, nullptr);
  }
}

void delete_exp_callback(Widget chooser, XtPointer window, XtPointer call) {
  auto* w = static_cast<Analyzer_window*>(window);
  display_str(chooser, nullptr);
  const char* name = chosen_name(call);
  if (!name) {
    display_str(chooser, an_default(an_set_status, MSG_NO_EXPERIMENT));
    return;
  }
  // On success the chooser is reset and closed; otherwise it stays open and shows why.
  const Delete_message m = delete_experiment(name, w->experiment);
  if (m.deleted) {
    DwFileReset(chooser);
    XtUnmanageChild(chooser);
    display_msg(chooser, MSG_CLEAR);
    return;
  }
  // A system error brings its own complete text. Other messages are looked up by set and number,
  // with the text they carry as the default.
  display_str(chooser, m.set == Delete_message::SYSTEM_ERROR ? m.text.c_str()
                                                             : an_text(m.set, m.number, m.text.c_str()));
}
