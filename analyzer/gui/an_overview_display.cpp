/*
 * Draws one column of stacked process states per sample above a time line, and beside it one
 * column that sums up the selected samples. init makes the X resources and attaches the callbacks;
 * recompute then fetches the data and draws into two off-screen pixmaps, which the expose, scroll
 * and resize callbacks copy to the window. view_start holds the position last drawn from, so a
 * scroll renders again only when that position changes. Positions run from 0, the start marker,
 * through samples 1 to n, to n + 1, the end marker.
 */
#include "experiment.h"
#include "pf_displays.h"
#include "sample_data.h"
#include "sample_sel.h"
#include "timespec.h"

#include "an_overview_display.h"

#include <Xm/DrawingA.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <optional>
#include <cfloat>
#include <cstdio>

#include "an_messages.h"
#include "an_window.h"
#include "analyzer_cat.h"
#include "internat.h"

namespace {

// One 8 by 8 pattern per process state 1 to 10, rows least significant bit leftmost.
const unsigned char state_patterns[OVW_STATES][8] = {
    {},
    {0xfe, 0xff, 0xef, 0xff, 0xfe, 0xff, 0xef, 0xff},
    {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff},
    {0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77},
    {0x55, 0xee, 0x55, 0xbb, 0x55, 0xee, 0x55, 0xbb},
    {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},
    {0xaa, 0x11, 0xaa, 0x44, 0xaa, 0x11, 0xaa, 0x44},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00},
};

// The start marker's clock face, 19 by 19.
const unsigned char start_bits[] = {
    0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x08, 0x1f, 0x00, 0xdc, 0x7f, 0x00, 0xf8, 0xe0, 0x01,
    0x30, 0x95, 0x01, 0x58, 0x40, 0x03, 0x98, 0x00, 0x03, 0x2f, 0x81, 0x06, 0x0f, 0x02, 0x06,
    0x2c, 0x8c, 0x06, 0x0c, 0x0c, 0x06, 0x2c, 0x80, 0x06, 0x18, 0x00, 0x03, 0x58, 0x40, 0x03,
    0x30, 0x95, 0x01, 0xf0, 0xe0, 0x01, 0xc0, 0x7f, 0x00, 0x00, 0x1f, 0x00};

// Process-state labels of set 10 and their defaults, states 1 to 10.
const std::pair<int, const char*> state_labels[OVW_STATES] = {
    {101, "Leftover"}, {102, "User"},       {103, "System"},      {104, "Trap"},
    {105, "Text Fault"}, {106, "Data Fault"}, {107, "System Wait"}, {109, "User Lock"},
    {110, "Sleep"},    {111, "Idle"},       {112, "Suspend"}};

// Its width is reserved for every percentage, so that the state names after them start in one
// line.
const char* const widest_percent = "100%";

double seconds(const Timespec& t) { return tstodouble(t); }

}  // namespace

// The dialog is only taken down, not destroyed, and done gives the data back instead of deleting
// it. Pixmaps and GCs are freed one by one, with null checks for those that were never made.
Overview_display::~Overview_display() {
  if (awp) {
    if (awp->sp_dialog) XtUnmanageChild(awp->sp_dialog);
  }
  if (data) data->done();
  if (sel_data) sel_data->done();
  for (Pixmap p : patterns)
    if (p) XFreePixmap(display, p);
  for (Pixmap p : {start_icon, pixmap, pixmap2})
    if (p) XFreePixmap(display, p);
  for (GC gc : {text_gc, line_gc})
    if (gc) XFreeGC(display, gc);
}

int Overview_display::text_width(const char* text) const {
  return Data_display::text_width(font_info, text);
}

void Overview_display::draw_text(Pixmap pm, int x, int y, const char* text) {
  Data_display::draw_text(display, pm, text_gc, x, y, text);
}

// Returns 3 when the display cannot be opened in the window, before any pixmap or GC is made, and
// 0 on success. Nothing is drawn until recompute has run.
int Overview_display::init(Analyzer_window* w, int, int) {
  if (!open_in(w)) return 3;
  ascent = font_info->ascent;
  label_height = ascent + 6;
  show_state.fill(true);
  show_state[Ovw_data::USER_LOCK] = false;

  // This selection covers the whole experiment and counts samples from 0, unlike the window's
  // sample_selection, which counts from 1.
  all_sel = std::make_unique<Sample_sel>(experiment);
  if (experiment->size() > 0) {
    const Range all{0, experiment->size() - 1};
    all_sel->include_range(&all);
  }
  const Window root = RootWindowOfScreen(XtScreen(w->draw_area1));
  XGCValues values;
  values.foreground = foreground;
  values.background = background;
  values.fill_style = FillSolid;
  values.font = font_info->fid;
  values.line_width = 1;
  // text_gc also serves the copies from pixmap to window. With graphics exposures on, each copy
  // would send extra events back to the program.
  values.graphics_exposures = False;
  text_gc = XCreateGC(display, root,
                      GCForeground | GCBackground | GCFillStyle | GCFont | GCGraphicsExposures,
                      &values);
  line_gc = XCreateGC(display, root,
                      GCForeground | GCBackground | GCLineWidth | GCGraphicsExposures, &values);
  // State 0 gets no pattern, as the loop starts at 1.
  for (int k = 1; k < OVW_STATES; ++k)
    patterns[k] = XCreatePixmapFromBitmapData(
        display, root, reinterpret_cast<char*>(const_cast<unsigned char*>(state_patterns[k])),
        8, 8, foreground, background, depth);
  start_icon = XCreatePixmapFromBitmapData(
      display, root, reinterpret_cast<char*>(const_cast<unsigned char*>(start_bits)), 19, 19,
      foreground, background, depth);

  attach_view(w, true, 10, 1);
  attach(w->details_btn, XmNactivateCallback, ::props_notify_proc);
  attach(w->draw_area1, XmNinputCallback, ::event_proc);
  enable({w->details_btn});
  for (Widget b : {w->select_all_btn, w->select_none_btn})
    attach(b, XmNactivateCallback, ::all_none_proc);
  for (Widget t : {w->fixed_tgl, w->proportional_tgl})
    attach(t, XmNvalueChangedCallback, ::toggle_proc);
  enable({w->column_width_cbtn});
  // Greyed again with the display; recompute decides their state.
  enable({w->select_all_btn, w->select_none_btn});
  proportional = XmToggleButtonGetState(w->fixed_tgl) ? 0 : 1;
  return 0;
}

// Fetches the data twice: data covers all samples and feeds the columns, while sel_data covers
// only the selection and feeds the summary column and the dialog. The selection is copied because
// later callbacks and print still use it. Data that is not valid ends the call before any drawing.
int Overview_display::recompute(const Sample_sel* sel, Program_coverage*, Stack_coverage*, int) {
  cur_sel = sel->copy();
  if (data) data->done();
  data = experiment->get_ovw_data(*all_sel, level);
  if (data->status != Cacheable::VALID) return RC_NOT_AVAILABLE;
  if (sel_data) sel_data->done();
  sel_data = experiment->get_ovw_data(*cur_sel, level);
  if (sel_data->status != Cacheable::VALID) return RC_NOT_AVAILABLE;

  int widest = 0;
  for (int k = 1; k < OVW_STATES; ++k)
    widest = std::max(widest, text_width(an_text(an_set_reports, state_labels[k].first,
                                                 state_labels[k].second)));
  // The 58 pixels are the margin of 15 before the column, its width of 25, the 3 before the
  // percentage and 15 left over at the right. The widget is widened before new_pixmap2 measures
  // it.
  const int left_width = widest + text_width(widest_percent) + 58;
  Dimension area2_width = 0;
  XtVaGetValues(awp->draw_area2, XmNwidth, &area2_width, nullptr);
  if (area2_width < left_width) XtVaSetValues(awp->draw_area2, XmNwidth, left_width, nullptr);
  new_pixmap();
  new_pixmap2();

  const int n = data->size();
  // The gap between columns is sized by the end time of the last sample, as its label is normally
  // the longest on the time line. It must be known before render_pixmap places the columns.
  char end[32];
  std::snprintf(end, sizeof end, "%d", n > 0 ? int(seconds(data->fetch(n - 1).end)) : 0);
  gap = ovw_gap(text_width(end));

  if (render_pixmap(get_view_start())) return RC_CORRUPT;
  render_pixmap2();
  repaint_all();

  const Sample_selection& chosen = awp->sample_selection;
  if (chosen.get_nrange() > 0) fill_in_sample_props();
  XtSetSensitive(awp->details_btn, chosen.get_nrange() > 0);
  // Select All is useful only while some sample is unselected, and Select None only while one is
  // selected. An experiment without samples greys both.
  const int selected = selected_count(chosen.get_ranges());
  XtSetSensitive(awp->select_all_btn, selected < experiment->size());
  XtSetSensitive(awp->select_none_btn, selected > 0);
  return RC_DRAWN;
}

namespace {

void set_field(Widget dialog, const char* name, const char* text) {
  XmTextFieldSetString(XtNameToWidget(dialog, name), const_cast<char*>(text));
}

void set_label(Widget dialog, const char* name, const std::string& text) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
  XtVaSetValues(XtNameToWidget(dialog, name), XmNlabelString, s, nullptr);
  XmStringFree(s);
}

// The process-state fields by state number; Idle is state 9 and Suspend state 10, as the
// legend and the reports name them.
const std::pair<const char*, int> state_fields[] = {
    {"*sp_user_text", 1}, {"*sp_sys_text", 2},   {"*sp_trap_text", 3}, {"*sp_tf_text", 4},
    {"*sp_df_text", 5},   {"*sp_io_text", 6},    {"*sp_lw_text", 7},   {"*sp_sleep_text", 8},
    {"*sp_idle_text", 9}, {"*sp_susp_text", 10}};

}  // namespace

// The dialog comes up even with nothing selected, but then it is insensitive and its percentage is
// set to 0.
void Overview_display::props_notify_proc(Widget, XtPointer, XtPointer) {
  Widget dialog = awp->sp_dialog;
  XtManageChild(dialog);
  const bool any = awp->sample_selection.get_nrange() > 0;
  if (any)
    fill_in_sample_props();
  else
    set_label(dialog, "*sp_perc_label", "(0%)");
  XtSetSensitive(dialog, any);
}

void Overview_display::fill_in_sample_props() {
  Widget dialog = awp->sp_dialog;
  const Ovw_data::Ovw_item totals = sel_data->get_totals();
  const Ovw_data::Ovw_item maxima = sel_data->get_maximums();
  const Ovw_data::Ovw_item minima = sel_data->get_minimums();
  set_field(dialog, "*sp_samples_text", awp->sample_selection.get_selstr().c_str());
  std::optional<Timespec> selected = cur_sel->selected_time();
  char text[256];
  std::snprintf(text, sizeof text, "(%d%%)",
                int(percent_of(selected ? seconds(*selected) : 0,
                               seconds(experiment->total_sample_time()))));
  set_label(dialog, "*sp_perc_label", text);
  // The start shown is the earliest start and the end is the latest end in the selection, so with
  // unselected samples between them the two can span more than the duration shown.
  for (auto [name, t] : {std::pair{"*sp_st_text", minima.start}, {"*sp_et_text", maxima.end},
                         {"*sp_dur_text", totals.duration}}) {
    std::snprintf(text, sizeof text, "%.2f", seconds(t));
    set_field(dialog, name, text);
  }
  for (auto [name, state] : state_fields) {
    const double v = seconds(totals.values[state]);
    std::snprintf(text, sizeof text, "%.2f (%.1f%%)", v, percent_of(v, seconds(totals.total)));
    set_field(dialog, name, text);
  }
  const Coll_params params = cur_sel->get_params();
  std::string profiling;
  // Mode 1 means no profiling. In any other mode the bit of value 4 picks the stack text over the
  // PC text, and a timer of -1 leaves the resolution out.
  if (params.profile_mode == 1) {
    profiling = an_text(an_set_overview, OVW_NO_PROFILING);
  } else {
    profiling = an_text(an_set_overview,
                        params.profile_mode & 4 ? OVW_STACK_PROFILING : OVW_PC_PROFILING);
    if (params.profile_timer != -1) {
      std::snprintf(text, sizeof text, an_text(an_set_overview, OVW_RESOLUTION),
                    int(params.profile_timer * 1000));
      profiling += text;
    }
  }
  set_label(dialog, "*sp_sp_label", profiling);
  set_label(dialog, "*sp_wsd_label",
            params.working_set_mode == 1 ? "" : an_text(an_set_overview, OVW_WORKING_SET));
}

// Returns the scroll position, pulled back to the end marker when the data has become shorter.
// With 5 samples the largest position is 6, so a value of 9 becomes 6. The maximum of 7 with a
// slider of 1 makes 6 the last value the scroll bar accepts.
int Overview_display::get_view_start() {
  const int n = data ? data->size() : 0;
  int v = scroll_value(awp->scrollbar_hor);
  if (v > n + 1) {
    v = n + 1;
    XtVaSetValues(awp->scrollbar_hor, XmNminimum, 0, XmNmaximum, n + 2, XmNvalue, n + 1,
                  XmNsliderSize, 1, nullptr);
  }
  return v;
}

void Overview_display::new_pixmap() {
  int w = 0, h = 0;
  widget_size(awp->draw_area1, w, h);
  // The extra 600 pixels take the part of the last column that runs past the right edge of the
  // area.
  pixmap_width = w + 600;
  Pixmap p = XCreatePixmap(display, RootWindowOfScreen(XtScreen(awp->draw_area1)), pixmap_width,
                           pixmap_height, depth);
  if (pixmap) XFreePixmap(display, pixmap);
  pixmap = p;
}

void Overview_display::new_pixmap2() {
  int w = 0, h = 0;
  widget_size(awp->draw_area2, w, h);
  // X refuses a pixmap of width 0, which a widget without a size yet would ask for.
  pixmap2_width = std::max(w, 1);
  Pixmap p = XCreatePixmap(display, RootWindowOfScreen(XtScreen(awp->draw_area2)), pixmap2_width,
                           pixmap2_height, depth);
  if (pixmap2) XFreePixmap(display, pixmap2);
  pixmap2 = p;
}

void Overview_display::clear_pixmap(Pixmap pm, int width, int height) {
  Data_display::clear_pixmap(display, pm, text_gc, background, foreground, width, height);
}

// Both pixmaps are cleared, so that no columns of an earlier rendering stay beside the error
// message.
void Overview_display::fail_rendering() {
  display_msg(awp->anal_footer, MSG_OVERVIEW_CORRUPT);
  clear_pixmap(pixmap, pixmap_width, pixmap_height);
  clear_pixmap(pixmap2, pixmap2_width, pixmap2_height);
}

// Draws from position start until the area is full and rebuilds selectables_ on the way, so that
// clicks match what is drawn. Returns 0, or RC_CORRUPT after fail_rendering when the data is not
// valid. Setting view_start is left to the callers.
int Overview_display::render_pixmap(int start) {
  clear_pixmap(pixmap, pixmap_width, pixmap_height);
  selectables_.clear();
  const int n = data->size();
  int area_width = 0, area_height = 0;
  widget_size(awp->draw_area1, area_width, area_height);
  const int line_y = label_height + 285;

  // Columns scale from the shortest sample that lasted at all.
  double shortest = 0;
  for (int i = 0; i < n; ++i) {
    const double d = seconds(data->fetch(i).duration);
    if (d > 0 && (shortest == 0 || d < shortest)) shortest = d;
  }
  const Ovw_data::Ovw_item maxima = data->get_maximums();
  const Ovw_data::Ovw_item minima = data->get_minimums();
  int x = 0, i = start;
  while (i <= n + 1) {
    if (i == 0) {
      double start_time = 0;
      if (n > 0) {
        const Ovw_data::Ovw_item first = data->fetch(0);
        if (first.status != Cacheable::VALID) {
          fail_rendering();
          return RC_CORRUPT;
        }
        start_time = seconds(first.start);
      }
      draw_timeline(pixmap, x, line_y, 0, 0, start_time);
      x += START_WIDTH;
      ++i;
    } else if (i == n + 1) {
      // The end marker prints no time, so DBL_MAX is never turned into text.
      draw_timeline(pixmap, x, line_y, n + 1, END_WIDTH, DBL_MAX);
      x += END_WIDTH;
      // i ends one past the last position that fits. The end marker counts only if it stops short
      // of the right edge.
      if (x < area_width) ++i;
      break;
    } else {
      const Ovw_data::Ovw_item item = data->fetch(i - 1);
      if (item.status != Cacheable::VALID || maxima.status != Cacheable::VALID ||
          minima.status != Cacheable::VALID) {
        fail_rendering();
        return RC_CORRUPT;
      }
      // Two gaps are taken off the area width that is passed as the room for one column.
      const int w = ovw_column_width(proportional, seconds(item.duration), shortest,
                                     area_width - 2 * gap);
      char label[32];
      std::snprintf(label, sizeof label, "%d", item.number + 1);
      Ovw_selectable box;
      // The box keeps the sample's index from 0, while is_selected and the label count from 1.
      box.sample = i - 1;
      draw_column(pixmap, item, maxima, x + gap, COLUMN_Y, w, label, nullptr, false,
                  awp->sample_selection.is_selected(i), &box);
      selectables_.push_back(box);
      draw_timeline(pixmap, x, line_y, i, w, seconds(item.end));
      x += gap + w;
      // A column that reaches the right edge is drawn but not counted as shown, so scrolling by a
      // page brings it back in full.
      if (x >= area_width) break;
      ++i;
    }
  }
  // The slider is as long as the number of positions shown. From start 4, with 4 to 6 fitting and
  // 7 crossing the edge, i stops at 7 and the slider is 3. The limit of n + 2 - start keeps value
  // plus slider within the maximum, as Motif requires.
  const int shown = std::max(i - start, 1);
  const int h = std::max(area_height, 1);
  // The maximum is the pixmap height rounded up to whole area heights: a height of 400 in an area
  // of 150 gives 2 * 150 + 150 = 450. An area at least as tall as the pixmap leaves nothing to
  // scroll.
  XtVaSetValues(awp->scrollbar_ver, XmNminimum, 0, XmNmaximum, ((pixmap_height - 1) / h) * h + h,
                XmNsliderSize, h, nullptr);
  XtVaSetValues(awp->scrollbar_hor, XmNminimum, 0, XmNmaximum, n + 2, XmNsliderSize,
                std::min(shown, n + 2 - start), XmNvalue, start, nullptr);
  return 0;
}

// Draws the summary of the selection. The area grows first if the heading would not fit, and a
// selection with no time in it leaves the pixmap blank.
void Overview_display::render_pixmap2() {
  const char* averages = an_text(an_set_overview, OVW_AVERAGES);
  const int needed = text_width(averages) + 30;
  if (pixmap2_width < needed) {
    XtVaSetValues(awp->draw_area2, XmNwidth, needed, nullptr);
    new_pixmap2();
    pixmap2_width = std::max(pixmap2_width, needed);
  }
  clear_pixmap(pixmap2, pixmap2_width, pixmap2_height);
  const Ovw_data::Ovw_item totals = sel_data->get_totals();
  const Ovw_data::Ovw_item maxima = sel_data->get_maximums();
  const Ovw_data::Ovw_item labels = sel_data->get_labels();
  if (seconds(totals.total) > 0)
    draw_column(pixmap2, totals, maxima, 15, COLUMN_Y, 25, averages, &labels, true, false,
                nullptr);
}

void Overview_display::copy_view() {
  // An unrealized widget has no window to copy to.
  if (!pixmap || !XtIsRealized(awp->draw_area1)) return;
  int w = 0, h = 0;
  widget_size(awp->draw_area1, w, h);
  XCopyArea(display, pixmap, XtWindow(awp->draw_area1), text_gc, 0,
            scroll_value(awp->scrollbar_ver), w, h, 0, 0);
}

// Brings both areas up to date and renders the columns again only if the scroll value differs from
// view_start. Setting view_start to -1 beforehand forces that rendering, since the scroll bar's
// minimum is 0.
void Overview_display::repaint_all() {
  if (!pixmap) return;
  const int v = scroll_value(awp->scrollbar_hor);
  if (v != view_start) {
    view_start = v;
    if (render_pixmap(v)) return;
  }
  copy_view();
  if (pixmap2 && XtIsRealized(awp->draw_area2)) {
    int w = 0, h = 0;
    widget_size(awp->draw_area2, w, h);
    XCopyArea(display, pixmap2, XtWindow(awp->draw_area2), text_gc, 0, 0, w, h, 0, 0);
  }
}

// Serves both areas. An expose event copies only the exposed rectangle; a call without one copies
// the whole view of the sample area. Only the sample area scrolls, so its source rectangle is
// shifted down by the vertical scroll value.
void Overview_display::repaint_proc(Widget area, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  const bool exposed = cb && cb->event && cb->event->type == Expose;
  const XExposeEvent e = exposed ? cb->event->xexpose : XExposeEvent{};
  if (area == awp->draw_area2) {
    if (pixmap2 && exposed)
      XCopyArea(display, pixmap2, XtWindow(area), text_gc, e.x, e.y, e.width, e.height, e.x,
                e.y);
    return;
  }
  if (!pixmap) return;
  const int v = get_view_start();
  if (v != view_start) {
    view_start = v;
    if (render_pixmap(v)) return;
  }
  if (exposed)
    XCopyArea(display, pixmap, XtWindow(area), text_gc, e.x,
              e.y + scroll_value(awp->scrollbar_ver), e.width, e.height, e.x, e.y);
  else
    copy_view();
}

void Overview_display::hor_scrollbar_proc(Widget, XtPointer, XtPointer) {
  if (!pixmap) return;
  const int v = get_view_start();
  if (v != view_start) {
    view_start = v;
    if (render_pixmap(v)) return;
  }
  copy_view();
}

void Overview_display::resize_proc(Widget, XtPointer, XtPointer) {
  if (!pixmap || !pixmap2) return;
  // The fresh pixmap has undefined contents, so it is rendered before anything is copied from it,
  // even though the position is unchanged.
  new_pixmap();
  if (render_pixmap(view_start)) return;
  repaint_all();
}

void Overview_display::toggle_proc(Widget t, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmToggleButtonCallbackStruct*>(call);
  // In a pair of radio toggles the one switched off reports a change too; only the one switched on
  // is acted on.
  if (!cb || !cb->set) return;
  const int chosen = t == awp->proportional_tgl ? 1 : 0;
  if (chosen == proportional) return;
  proportional = chosen;
  // The scroll position stays the same when the widths change, so this value makes repaint_all
  // render again.
  view_start = -1;
  repaint_all();
}

void Overview_display::all_none_proc(Widget b, XtPointer, XtPointer) {
  const std::string text =
      b == awp->select_all_btn ? "1-" + std::to_string(experiment->size()) : std::string();
  awp->sample_selection.load_sel(text, awp->anal_footer);
  awp->saved_selection.reset();
}

void Overview_display::event_proc(Widget, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!cb || !cb->event ||
      (cb->event->type != ButtonPress && cb->event->type != ButtonRelease))
    return;
  const XButtonEvent& e = cb->event->xbutton;
  // The state holds the buttons that were down just before the event. A plain press therefore has
  // no mask set and is ignored, and the click takes effect on release.
  if (!(e.state & (Button1Mask | Button2Mask))) return;
  // Boxes are in pixmap coordinates; the view starts at the vertical scroll value.
  const int k = ovw_hit(selectables_, e.x, e.y + scroll_value(awp->scrollbar_ver));
  if (k >= 0) {
    Sample_selection& sel = awp->sample_selection;
    sel.footer = awp->anal_footer;
    // Button 1 replaces the selection with the sample that was hit, and button 2 adds or removes
    // it. k counts from 0 and the selection from 1, hence k + 1.
    if (e.state & Button1Mask) {
      sel.init_sel({k + 1, k + 1});
      sel.display_selection();
    } else {
      sel.toggle({k + 1, k + 1});
    }
    awp->saved_selection.reset();
    if (awp->sp_dialog) XtSetSensitive(awp->sp_dialog, sel.get_nrange() > 0);
  }
  if (!data || !pixmap) return;
  // A click that hits no column still gets here and redraws the view. Rendering is needed after a
  // hit because the selected look is part of the pixmap.
  view_start = get_view_start();
  if (render_pixmap(view_start) == 0) {
    render_pixmap2();
    repaint_all();
  }
}

// Prints from sel_data and cur_sel, so the report covers the samples of the last recompute.
int Overview_display::print(const Print_params& params) {
  pf_print_overview report(experiment, cur_sel.get(), nullptr, level, false, sel_data);
  return pf_print(report, params, false);
}

// Draws one column: its label, an open outline, a block per state and, where the layout asks for
// it, a block for the rest. box, if given, receives the area that answers to clicks; percentages
// adds figures and names at the right.
void Overview_display::draw_column(Pixmap pm, const Ovw_data::Ovw_item& item,
                                   const Ovw_data::Ovw_item& maxima, int x, int y, int width,
                                   const char* label, const Ovw_data::Ovw_item* labels,
                                   bool percentages, bool selected, Ovw_selectable* box) {
  // A selected column looks raised: two bars are filled at its right and bottom edges, then the
  // column moves 3 pixels left and up. With x 100 and width 25 the right bar covers 122 to 125,
  // the column ends at 122, and 3 pixels of the bar stay visible.
  if (selected) {
    const int top = y + ascent + 10, bottom = y + ascent + 260;
    XFillRectangle(display, pm, line_gc, x + width - 3, top, 4, bottom - top + 1);
    XFillRectangle(display, pm, line_gc, x, y + ascent + 257, width + 1, 4);
    x -= 3;
    y -= 3;
  }
  // These are worked out again because y may have moved.
  const int top = y + ascent + 10, bottom = y + ascent + 260;
  if (box) {
    box->x = x;
    box->y = y;
    // The visible part of the bars belongs to the clickable area, which also takes in the label
    // above the column.
    box->width = width + (selected ? 3 : 0);
    box->height = bottom - y + (selected ? 3 : 0);
  }
  if (label) draw_text(pm, x + 3, y + ascent + 5, label);
  // The outline is open at the bottom; the lowest block or the block for the rest closes it.
  XPoint outline[] = {{short(x), short(bottom)},
                      {short(x), short(top)},
                      {short(x + width), short(top)},
                      {short(x + width), short(bottom)}};
  XDrawLines(display, pm, line_gc, outline, 4, CoordModeOrigin);

  std::array<double, OVW_STATES> values{};
  std::array<bool, OVW_STATES> in_data{};
  for (int k = 0; k < OVW_STATES; ++k) {
    values[k] = seconds(item.values[k]);
    // A state counts as present when its maximum is not zero, so that depends on the whole set of
    // samples and not just on this column.
    in_data[k] = seconds(maxima.values[k]) != 0;
  }
  const Ovw_column column = ovw_column_layout(values, show_state, in_data, label_height, top);
  const int text_x = x + width + 3 + text_width(widest_percent);
  char percent[16];
  for (const Ovw_block& b : column.blocks) {
    const int yb = b.top + b.height;
    XDrawLine(display, pm, line_gc, x, yb, x + width, yb);
    // The second line at the bottom and the one at the right thicken those edges of the block.
    XDrawLine(display, pm, line_gc, x + 2, yb - 1, x + width, yb - 1);
    XDrawLine(display, pm, line_gc, x + width - 1, b.top + 2, x + width - 1, yb);
    // The pattern is inset, and XFillRectangle takes unsigned sizes: without this test a width of
    // 3 would give -1 and wrap to a huge number.
    if (width > 4 && b.height > 4) {
      XGCValues v;
      v.foreground = foreground;
      v.background = background;
      v.fill_style = FillTiled;
      v.tile = patterns[b.state];
      v.graphics_exposures = False;
      // The tile differs from block to block, so each gets its own GC, freed straight after use.
      GC tile = XCreateGC(display, pm,
                          GCForeground | GCBackground | GCFillStyle | GCTile | GCGraphicsExposures,
                          &v);
      XFillRectangle(display, pm, tile, x + 3, b.top + 3, width - 4, b.height - 4);
      XFreeGC(display, tile);
    }
    if (percentages) {
      std::snprintf(percent, sizeof percent, "%d%%", b.percent);
      draw_text(pm, x + width + 3, yb - 3, percent);
      const auto& dflt = state_labels[b.state];
      // The number comes from labels when they are given, else from state_labels. A missing text
      // falls back to the built-in name even when labels are given.
      draw_text(pm, text_x, yb - 3,
                an_text(an_set_reports, labels ? labels->label_numbers[b.state] : dflt.first,
                        labels && labels->label_texts[b.state] ? labels->label_texts[b.state]
                                                               : dflt.second));
    }
  }
  if (!column.other) return;
  XDrawLine(display, pm, line_gc, x + width, bottom, x, bottom);
  XDrawLine(display, pm, line_gc, x + width, bottom - 1, x + 1, bottom - 1);
  // The right edge starts just under the last block, but never below the bottom of the column.
  XDrawLine(display, pm, line_gc, x + width - 1, std::min(column.blocks_end + 2, bottom),
            x + width - 1, bottom);
  // The text is left out when the block for the rest is lower than a line of text, where it would
  // run into the label above.
  if (percentages && column.other_height >= label_height) {
    std::snprintf(percent, sizeof percent, "%d%%", column.other_percent);
    draw_text(pm, x + width + 3, bottom - 3, percent);
    draw_text(pm, text_x, bottom - 3, an_text(an_set_overview, OVW_OTHER));
  }
}

// Draws the piece of the time line that belongs to one position: the clock and a double line for
// 0, an arrow for n + 1, and otherwise a dashed line with a tick and the sample's end time.
void Overview_display::draw_timeline(Pixmap pm, int x, int y, int position, int width,
                                     double time) {
  // The clock starts at label_height + 285 and is 19 high, so the top of the text, one ascent
  // above this baseline, lies 3 pixels below it.
  const int text_y = ascent + 307 + label_height;
  const int n = data ? data->size() : 0;
  auto dashed_line = [&](int x1, int y1, int x2, int y2) {
    XGCValues v;
    v.foreground = foreground;
    v.background = background;
    v.line_style = LineOnOffDash;
    v.dashes = 1;
    v.graphics_exposures = False;
    GC gc = XCreateGC(display, pm,
                      GCForeground | GCBackground | GCLineStyle | GCGraphicsExposures, &v);
    // One pixel is drawn and two are skipped. A GC value can hold only one length for both, so the
    // pair is set separately.
    const char dashes[] = {1, 2};
    XSetDashes(display, gc, 0, dashes, 2);
    XDrawLine(display, pm, gc, x1, y1, x2, y2);
    XFreeGC(display, gc);
  };
  auto centred_time = [&](int centre) {
    char text[64];
    // Times are rounded to whole seconds: 12.6 is shown as 13.
    std::snprintf(text, sizeof text, "%-1.0f", time);
    draw_text(pm, centre - text_width(text) / 2, text_y, text);
  };
  if (position == 0) {
    XCopyArea(display, start_icon, pm, text_gc, 0, 0, 19, 19, x + 18, y);
    XDrawLine(display, pm, line_gc, x + 39, y, x + 39, y + 18);
    XDrawLine(display, pm, line_gc, x + 40, y, x + 40, y + 18);
    centred_time(x + 40);
  } else if (position == n + 1) {
    dashed_line(x + 1, y + 10, x + 14, y + 10);
    // The arrowhead is drawn three times, each one pixel further right, to make it thick.
    for (int shift = 0; shift < 3; ++shift) {
      XPoint head[] = {{short(x + 6 + shift), short(y + 5)},
                       {short(x + 11 + shift), short(y + 10)},
                       {short(x + 6 + shift), short(y + 15)}};
      XDrawLines(display, pm, line_gc, head, 3, CoordModeOrigin);
    }
  } else {
    // The dashes run from the middle of the gap before the column to just before the tick. With x
    // 100, gap 40 and width 60 the column covers 140 to 200, the dashes 122 to 202, and the tick
    // stands at 203 with the time centred under it.
    const int half = gap / 2;
    dashed_line(x + half + 2, y + 10, x + half + 2 + width + half, y + 10);
    const int tick = x + 2 * half + width + 3;
    XDrawLine(display, pm, line_gc, tick, y, tick, y + 18);
    centred_time(tick);
  }
}
