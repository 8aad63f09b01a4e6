/*
 * Draws a scrollable bar chart of experiment data into an off-screen pixmap and copies the visible
 * part to the drawing area. init sets up graphics contexts, widgets and options; recompute then
 * stores the selection, asks the experiment for data, sizes the pixmap and draws. Vertical
 * scrolling redraws the pixmap from another row, while horizontal scrolling only shifts the copy.
 * Rows count from 0 for the unit label, so item i is row i + 1, and view_start holds the top row.
 * A result has to be handed back with done() before another is requested.
 */
#include "experiment.h"
#include "hist_data.h"
#include "histable.h"
#include "pf_displays.h"
#include "sample_sel.h"

#include "an_histogram_display.h"

#include <Xm/DrawingA.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "an_messages.h"
#include "an_startup.h"
#include "an_window.h"
#include "analyzer_cat.h"

namespace {

// The data menu's rows as histogram data types.
int data_type_map(int data_choice) {
  switch (data_choice) {
    case DATA_SYSTEM_WAIT: return IO;
    case DATA_SYSTEM_TIME: return SCPUT;
    case DATA_TEXT_FAULT: return TXPF;
    case DATA_DATA_FAULT: return DTPF;
    case DATA_SIZES: return SIZES;
    default: return UCPUT;
  }
}

// The unit menu's entries as histogram levels.
int unit_type_map(int unit) {
  switch (unit) {
    case UNIT_PAGE: return OTHER;
    case UNIT_SEGMENT:
    case UNIT_LOAD_OBJECT: return SEGMENT;
    case UNIT_FILE: return MODULE;
    default: return FUNCTION;
  }
}

const unsigned char shade_bits[] = {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55};

// The width of a value as the histogram shows it, in the window's font.
unsigned max_value_length(TValue value, void* font) {
  // FONT is an XFontSet when have_font_set is true and an XFontStruct otherwise, so the flag
  // decides the cast.
  char text[256];
  if (value.tag == TValue::INT)
    std::snprintf(text, sizeof text, "%8d", value.i);
  else if (value.tag == TValue::DOUBLE)
    std::snprintf(text, sizeof text, "%8.4f", value.d);
  else
    std::snprintf(text, sizeof text, "%s", value.tag == TValue::LABEL && value.l ? value.l : "");
  const int n = int(std::strlen(text));
  if (have_font_set) return unsigned(XmbTextEscapement(static_cast<XFontSet>(font), text, n));
  return font ? unsigned(XTextWidth(static_cast<XFontStruct*>(font), text, n)) : 0;
}

double number(const TValue& v) { return v.tag == TValue::INT ? double(v.i) : v.d; }

}  // namespace

Histogram_display::~Histogram_display() {
  if (awp && awp->find_form) XtUnmanageChild(awp->find_form);
  if (data) data->done();
  for (Pixmap p : {pixmap, shade_pixmap})
    if (p) XFreePixmap(display, p);
  for (GC gc : {text_gc, line_gc, shade_gc})
    if (gc) XFreeGC(display, gc);
}

void Histogram_display::fill_params() {
  params.subtype = data_subtype;
  params.sort_by_value = sort_by_value;
  params.descending = descending;
  params.short_names = short_names;
  params.data_type = data_type;
}

int Histogram_display::init(Analyzer_window* w, int display_type, int data_choice) {
  if (!open_in(w)) return 3;
  data_type = data_type_map(data_choice);
  data_subtype = display_type == DISPLAY_CUMULATIVE ? ON : OFF;
  const Window root = RootWindowOfScreen(XtScreen(w->draw_area1));
  shade_pixmap = XCreatePixmapFromBitmapData(
      display, root, reinterpret_cast<char*>(const_cast<unsigned char*>(shade_bits)), 8, 8,
      foreground, background, depth);
  XGCValues v;
  v.foreground = foreground;
  v.background = background;
  v.font = font_info->fid;
  v.line_width = 1;
  v.fill_style = FillTiled;
  v.tile = shade_pixmap;
  // text_gc also serves XCopyArea; with graphics exposures on, the copies would send extra events
  // back.
  v.graphics_exposures = False;
  text_gc = XCreateGC(display, root, GCForeground | GCBackground | GCFont | GCGraphicsExposures, &v);
  line_gc = XCreateGC(display, root, GCForeground | GCBackground | GCLineWidth, &v);
  shade_gc = XCreateGC(display, root, GCForeground | GCBackground | GCFillStyle | GCTile, &v);

  // One step is one row vertically but ten pixels horizontally, because the copy multiplies the
  // bar's value by 10.
  attach_view(w, false, 1, 1);
  Dimension form_width = 0;
  XtVaGetValues(w->anal_form, XmNwidth, &form_width, nullptr);
  bar_width = hist_bar_width(form_width);
  enable({w->find_btn});
  for (Widget b : {w->find_apply_btn, w->find_reset_btn})
    attach(b, XmNactivateCallback, ::find_proc);
  for (Widget t : {w->values_tgl, w->names_tgl, w->long_tgl, w->short_tgl})
    attach(t, XmNvalueChangedCallback, ::toggle_proc);
  enable({w->sort_by_cbtn, w->hist_names_cbtn});
  short_names = XmToggleButtonGetState(w->long_tgl) ? 0 : 1;
  sort_by_value = descending = XmToggleButtonGetState(w->values_tgl) ? 1 : 0;
  fill_params();
  return 0;
}

// Needs sample_sel set and any earlier result given back, since data is simply overwritten. params
// must be current as well, as its address is passed on.
void Histogram_display::request_data() {
  data = experiment->get_hist_data(*sample_sel, prog_cov, stack_cov, display_level, &params,
                                   max_value_length, font_set);
  nitems = data->size();
}

int Histogram_display::recompute(const Sample_sel* sel, Program_coverage* cov,
                                 Stack_coverage* stack, int unit_type) {
  display_level = unit_type_map(unit_type);
  row_height = hist_row_height(display_level, font_info->ascent);
  // A result of a cache that an applied coverage discarded stays alive until given back.
  if (data) data->done();
  data = nullptr;
  if (cov) cov->changed = 0;
  // Toggles and printing use the selection after this call returns, so a copy is kept; the
  // coverages stay plain pointers and must outlive their use here.
  sample_sel = sel->copy();
  prog_cov = cov;
  stack_cov = stack;
  fill_params();
  request_data();
  // Made even for a failed result, so that the branch below has a blank pixmap to show.
  new_pixmap();
  if (data->status == Cacheable::VALID) {
    XtSetSensitive(awp->hist_names_cbtn, experiment->language == 4 && display_level == FUNCTION);
    // A shorter result pulls the old position back: from row 30 with 12 items it becomes 13,
    // render_pixmap starts at 12 and sets the bar, and repaint_all takes over the 12.
    view_start = std::min(view_start, nitems + 1);
    render_pixmap(view_start);
    repaint_all();
    return RC_DRAWN;
  }
  if (pixmap) {
    Data_display::clear_pixmap(display, pixmap, text_gc, background, foreground, pixmap_width,
                               pixmap_height);
    copy_view();
  }
  if (data->status == Cacheable::DAMAGED) return RC_CORRUPT;
  if (data->status == Cacheable::NO_SYMBOLS) return RC_SYMBOLS_CORRUPT;
  return RC_NOT_AVAILABLE;
}

void Histogram_display::new_pixmap() {
  if (pixmap) XFreePixmap(display, pixmap);
  pixmap = 0;
  int w = 0, h = 0;
  Widget work = nullptr;
  XtVaGetValues(awp->scroll_win, XmNworkWindow, &work, nullptr);
  widget_size(work ? work : awp->draw_area1, w, h);
  const bool valid = data && data->status == Cacheable::VALID;
  // Leaves space for the last row, which render_pixmap may begin inside the view and finish below
  // it.
  pixmap_height = font_info->descent + 10 + row_height + h;
  // draw_row uses 20 + bar_width + 15 + value width + 10 + name width, that is 45 besides the
  // measured parts, so 115 leaves 70 pixels spare.
  pixmap_width = std::max(
      valid ? data->max_value() + bar_width + 115 + data->max_name() : 0, w);
  pixmap_width = std::max(pixmap_width, 1);
  rows_visible = hist_rows_visible(h, row_height);
  // Motif stops the value at maximum minus slider size: 40 items with 10 rows visible give 50 -
  // 10, so row 40, the last item, can reach the top. The value goes back to 0, so callers must
  // know their position beforehand.
  XtVaSetValues(awp->scrollbar_ver, XmNvalue, 0, XmNminimum, 0, XmNmaximum, nitems + rows_visible,
                XmNsliderSize, rows_visible, XmNpageIncrement, std::max(rows_visible - 1, 1),
                nullptr);
  // Units of ten pixels: a pixmap 800 wide in an area 400 wide gives a maximum of 81 and a slider
  // of 41, so the furthest value, 40, shows pixels 400 to 799.
  const int hmax = pixmap_width / 10 + 1;
  XtVaSetValues(awp->scrollbar_hor, XmNvalue, 0, XmNminimum, 0, XmNmaximum, hmax, XmNsliderSize,
                std::min(w / 10 + 1, hmax), nullptr);
  pixmap = XCreatePixmap(display, RootWindowOfScreen(XtScreen(awp->draw_area1)), pixmap_width,
                         pixmap_height, depth);
}

void Histogram_display::render_pixmap(int first) {
  Data_display::clear_pixmap(display, pixmap, text_gc, background, foreground, pixmap_width,
                             pixmap_height);
  if (nitems == 0) return;
  int area_w = 0, area_h = 0;
  widget_size(awp->draw_area1, area_w, area_h);
  const int ascent = font_info->ascent;
  const int start = std::min(first, nitems);
  int y = 20;
  // The label is a row of its own only when the view starts at row 0; otherwise it is drawn above
  // the first item. With ascent 10 and row_height 12 the first item's baseline is 52 from row 0
  // and 47 from row 1.
  for (int r = start; r <= nitems + 1; ++r) {
    if (r == 0) {
      draw_label(bar_width + 35, y);
      y += ascent + 5 + 5;
    } else if (r == nitems + 1) {
      y += 5;
    } else {
      if (r == start) {
        draw_label(bar_width + 35, y);
        y += row_height + ascent + 5;
      } else {
        y += row_height;
      }
      draw_row(data->fetch(r - 1), 20, y);
      if (y >= area_h) break;
      y += 5;
    }
  }
  // Setting the resource calls no value-changed callback, so this does not re-enter the drawing.
  XtVaSetValues(awp->scrollbar_ver, XmNvalue, start, nullptr);
}

void Histogram_display::draw_label(int x, int y) {
  const char* unit = an_text(an_set_histogram, data_type == SIZES ? HIST_BYTES : HIST_SECONDS);
  draw_text(display, pixmap, text_gc, x, y + font_info->ascent, unit);
}

// The name form is switched in the Function object itself, so this has to run before get_name is
// read.
void Histogram_display::set_names(const Hist_data::Hist_item& item) {
  if (display_level != FUNCTION || !item.obj || item.obj->get_type() != FUNCTION) return;
  auto* f = static_cast<Function*>(item.obj);
  if (short_names)
    f->convert_to_short_name();
  else
    f->convert_to_long_name();
}

void Histogram_display::draw_row(const Hist_data::Hist_item& item, int x, int y) {
  const double value = number(item.value);
  const int len = hist_bar_length(bar_width, value, number(data->get_maximums().value));
  // Bars end at a common right edge and grow leftwards: with x 20 and bar_width 100, right is 120,
  // and a length of 40 starts at 80.
  const int right = x + bar_width, left = right - len;
  if (value > 0) {
    XDrawRectangle(display, pixmap, text_gc, left, y - row_height, len, row_height - 1);
    XDrawLine(display, pixmap, line_gc, right - 1, y - row_height + 2, right - 1, y - 1);
    XDrawLine(display, pixmap, line_gc, left + 2, y - 2, right, y - 2);
    // Xlib takes unsigned sizes, so a negative width would turn into a huge one.
    if (len - 4 > 0)
      XFillRectangle(display, pixmap, shade_gc, left + 3, y - row_height + 3, len - 4,
                     row_height - 5);
  }
  // Reaches half a row past the bar both ways so that the axis pieces of neighbouring rows meet.
  XDrawLine(display, pixmap, line_gc, right, y - row_height - row_height / 2, right,
            y + font_info->descent + row_height / 2);
  char text[256];
  if (data_type == SIZES)
    std::snprintf(text, sizeof text, "%-8lu", static_cast<unsigned long>(item.value.i));
  else
    std::snprintf(text, sizeof text, "%-8.4f", value);
  draw_text(display, pixmap, text_gc, right + 15, y, text);
  set_names(item);
  if (item.obj)
    draw_text(display, pixmap, text_gc, right + 15 + data->max_value() + 10, y,
              item.obj->get_name());
}

void Histogram_display::copy_view() {
  if (!pixmap || !XtIsRealized(awp->draw_area1)) return;
  int w = 0, h = 0;
  widget_size(awp->draw_area1, w, h);
  XClearWindow(display, XtWindow(awp->draw_area1));
  XCopyArea(display, pixmap, XtWindow(awp->draw_area1), text_gc,
            10 * scroll_value(awp->scrollbar_hor), 0, w, h, 0, 0);
}

void Histogram_display::repaint_all() {
  if (!pixmap || !data || data->status != Cacheable::VALID) return;
  const int v = scroll_value(awp->scrollbar_ver);
  if (v < rows_visible + nitems && v != view_start) {
    view_start = v;
    render_pixmap(v);
  }
  copy_view();
}

void Histogram_display::repaint_proc(Widget area, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!pixmap) return;
  if (!cb || !cb->event || cb->event->type != Expose) {
    repaint_all();
    return;
  }
  if (data && data->status == Cacheable::VALID) {
    const int v = scroll_value(awp->scrollbar_ver);
    if (v < rows_visible + nitems && v != view_start) {
      view_start = v;
      render_pixmap(v);
    }
  }
  // Only the exposed rectangle is copied: damage at x 30 with the bar at 4 comes from pixmap x 70.
  const XExposeEvent& e = cb->event->xexpose;
  XCopyArea(display, pixmap, XtWindow(area), text_gc, e.x + 10 * scroll_value(awp->scrollbar_hor),
            e.y, e.width, e.height, e.x, e.y);
}

void Histogram_display::resize_proc(Widget, XtPointer, XtPointer) {
  if (!data || data->status != Cacheable::VALID) return;
  // This resets the bar to 0; render_pixmap then puts it back to view_start, without which
  // repaint_all would jump to the top.
  new_pixmap();
  render_pixmap(view_start);
  repaint_all();
}

void Histogram_display::toggle_proc(Widget t, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmToggleButtonCallbackStruct*>(call);
  // A radio group also reports the button going off; ignoring that handles a change once.
  if (!cb || !cb->set) return;
  const int old_sort = sort_by_value, old_names = short_names;
  const int scrolled = scroll_value(awp->scrollbar_ver);
  const bool sort_toggle = t == awp->values_tgl || t == awp->names_tgl;
  if (t == awp->values_tgl) sort_by_value = descending = 1;
  if (t == awp->names_tgl) sort_by_value = descending = 0;
  if (t == awp->long_tgl) short_names = 0;
  if (t == awp->short_tgl) short_names = 1;
  fill_params();
  if (old_sort == sort_by_value && old_names == short_names) {
    display_msg(awp->anal_footer,
                sort_toggle ? (sort_by_value ? MSG_SORTED_BY_VALUE : MSG_SORTED_BY_NAME)
                            : (short_names ? MSG_SHORT_NAMES : MSG_LONG_NAMES));
    return;
  }
  display_msg(awp->anal_footer, MSG_CLEAR);
  // Before the first recompute there is no selection to ask with; the new options are kept for it.
  if (!sample_sel) return;
  if (data) data->done();
  request_data();
  if (data->status != Cacheable::VALID) return;
  new_pixmap();
  // A new order makes the old position meaningless, so the view goes to the top; a change of name
  // form keeps it.
  view_start = old_sort != sort_by_value ? 0 : scrolled;
  render_pixmap(view_start);
  repaint_all();
}

void Histogram_display::find_proc(Widget b, XtPointer, XtPointer) {
  if (b == awp->find_reset_btn) {
    XmTextFieldSetString(awp->find_ss_text, const_cast<char*>(last_find.c_str()));
    return;
  }
  char* typed = XmTextFieldGetString(awp->find_ss_text);
  const std::string text = typed ? typed : "";
  XtFree(typed);
  if (text.empty()) {
    display_msg(awp->find_footer, MSG_NO_SEARCH_STRING);
    return;
  }
  const int direction = XmToggleButtonGetState(awp->find_forward_tgl) ? 0 : 1;
  if (find(text.c_str(), direction)) {
    char message[512];
    std::snprintf(message, sizeof message, an_text(an_set_histogram, HIST_NOT_FOUND),
                  text.c_str());
    display_str(awp->find_footer, message);
    return;
  }
  display_msg(awp->find_footer, MSG_CLEAR);
  // Stored only after a hit, so Reset restores the last string that was found.
  last_find = text;
}

int Histogram_display::find(const char* text, int direction) {
  if (!data || data->status != Cacheable::VALID) return 1;
  const int v = scroll_value(awp->scrollbar_ver);
  // With row 5 on top, item 4 is first in view, so a forward search starts at item 5 and a
  // backward one at 3; near the top the backward one starts at 0.
  const int start = direction == 0 ? v : (v <= 1 ? 0 : v - 2);
  const int k = data->search(text, start, direction);
  if (k < 0) return 1;
  view_start = k + 1;
  render_pixmap(view_start);
  copy_view();
  return 0;
}

int Histogram_display::print(const Print_params& print_params) {
  if (!data || !sample_sel) return 1;
  // draw_row converts only the rows it draws, so the whole list is converted before printing.
  for (int i = 0; i < data->size(); ++i) set_names(data->fetch(i));
  pf_print_histogram report(experiment, sample_sel.get(), nullptr, nullptr, display_level,
                            &params, data);
  return pf_print(report, print_params, false);
}
