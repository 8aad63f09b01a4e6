/*
 * Ties the segment list and its four buttons to the window's coverage object. Clicks, All and None
 * record a selection there, Apply puts it into effect and redraws, and Reset drops it and restores
 * the list from the segments' included flags. List and coverage are separate records of the
 * choice, so each handler has to keep them in step.
 */
#include "coverage.h"
#include "experiment.h"

#include "an_segments.h"

#include <Xm/List.h>
#include <Xm/Xm.h>

#include "an_window.h"

namespace {

Analyzer_window* window_of(XtPointer client) { return static_cast<Analyzer_window*>(client); }

// The list's selection without its callbacks: positions from 1.
void select_positions(Widget list, const Program_coverage& coverage, bool all) {
  XmListDeselectAllItems(list);
  const Vector<Segment>& segments = coverage.segments;
  for (int i = 0; i < segments.size(); ++i)
    if (all || segments.fetch(i)->included) XmListSelectPos(list, i + 1, False);
}

void cov_list_notify(Widget list, XtPointer client, XtPointer call) {
  auto* cb = static_cast<XmListCallbackStruct*>(call);
  Analyzer_window* w = window_of(client);
  if (!cb || !w->coverage) return;
  const int p = cb->item_position;
  // List positions count from 1 and coverage entries from 0, so position 1 is entry 0. The list is
  // asked for the item's state after the click.
  w->coverage->select_entry(XmListPosSelected(list, p) ? 1 : 0, p - 1, -1, -1);
}

void cov_apply_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  // Without a new selection nothing is applied, which spares a redraw.
  if (!w->coverage || !w->coverage->new_selection()) return;
  w->coverage->apply_selection();
  redraw_analyzer_win(w);
}

void cov_reset_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  if (!w->coverage) return;
  // Done before the redraw, which shows the included flags.
  w->coverage->clear_selection();
  redraw_cov_win(w, w->coverage);
}

void cov_all_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  if (!w->coverage) return;
  // Entry -1 stands for all segments. The list is updated separately because selecting its
  // positions runs no callbacks.
  w->coverage->select_entry(1, -1, -1, -1);
  select_positions(w->cov_list, *w->coverage, true);
}

void cov_none_notify(Widget, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  if (!w->coverage) return;
  w->coverage->select_entry(0, -1, -1, -1);
  XmListDeselectAllItems(w->cov_list);
}

}  // namespace

void init_segment_handlers(Analyzer_window* w) {
  XtAddCallback(w->cov_list, XmNmultipleSelectionCallback, cov_list_notify, w);
  const std::pair<const char*, XtCallbackProc> buttons[] = {{"*cov_ok_btn", cov_apply_notify},
                                                            {"*cov_reset_btn", cov_reset_notify},
                                                            {"*cov_all_btn", cov_all_notify},
                                                            {"*cov_none_btn", cov_none_notify}};
  // A button missing from the form is skipped.
  for (auto [name, proc] : buttons)
    if (Widget b = XtNameToWidget(w->cov_form, name)) XtAddCallback(b, XmNactivateCallback, proc, w);
}

void redraw_cov_win(Analyzer_window* w, const Program_coverage* coverage) {
  select_positions(w->cov_list, *coverage, false);
}

void redraw_analyzer_win(Analyzer_window* w) {
  // Marked as changed before the samples are displayed again.
  w->coverage->changed = 1;
  w->sample_selection.display_selection();
  for (const auto& other : base_window->other_windows) {
    // A window without coverage takes the same object, not a copy, so later selections are shared.
    if (!other->coverage) other->coverage = w->coverage;
    other->coverage->changed = 1;
    other->sample_selection.display_selection();
  }
}
