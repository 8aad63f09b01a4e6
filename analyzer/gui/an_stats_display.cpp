/*
 * Draws the execution statistics once into an off-screen pixmap and serves the window from it.
 * recompute fetches the statistics for a sample set, get_items turns them into measured text,
 * make_pixmap draws the lines, and repaint_all fits the scroll bars and copies the visible part.
 * Scrolling and exposure afterwards just copy from the pixmap, with the scroll bar values as
 * offset, while resizing goes through repaint_all. init has to succeed first, since it provides
 * the layout and the graphics context that drawing needs.
 */
#include "experiment.h"
#include "pf_displays.h"
#include "sample_sel.h"
#include "stats_data.h"

#include "an_stats_display.h"

#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "an_window.h"
#include "analyzer_cat.h"
#include "internat.h"

namespace {

// A statistic's value as text: numbers through internat_format, labels as they are.
std::string value_text(const TValue& t) {
  // Labels skip the number formatter; a null label becomes an empty string.
  if (t.tag == TValue::LABEL) return t.l ? t.l : "";
  Internat_value v;
  v.tag = t.tag;
  switch (t.tag) {
    case TValue::SHORT: v.s = t.s; break;
    case TValue::INT: v.i = t.i; break;
    case TValue::FLOAT: v.f = t.f; break;
    case TValue::DOUBLE: v.d = t.d; break;
    default: return "";
  }
  char* text = internat_format(&v);
  // The text is copied into the result before the formatter's buffer is released.
  std::string result = text ? text : "";
  internat_free(text);
  return result;
}

}  // namespace

Stats_display::~Stats_display() {
  if (pixmap) XFreePixmap(display, pixmap);
  if (text_gc) XFreeGC(display, text_gc);
}

int Stats_display::init(Analyzer_window* w, int, int) {
  // show_display words the status 3 as a lack of resources.
  if (!open_in(w)) return 3;
  lay_info = Stats_layout(font_info->max_bounds.width, font_info->ascent, font_info->descent,
                      XTextWidth(font_info, separator, sep_cwidth));
  XGCValues values;
  values.foreground = foreground;
  values.background = background;
  values.font = font_info->fid;
  // Otherwise each XCopyArea with this context would send GraphicsExpose or NoExpose events back
  // to the program.
  values.graphics_exposures = False;
  text_gc = XCreateGC(display, RootWindowOfScreen(XtScreen(w->draw_area1)),
                      GCForeground | GCBackground | GCFont | GCGraphicsExposures, &values);
  attach_view(w, false, lay_info.line_height, lay_info.char_width);
  return 0;
}

int Stats_display::recompute(const Sample_sel* sel, Program_coverage*, Stack_coverage*, int) {
  // An own copy is needed because Sample_selection replaces its set at the next display, while
  // print still uses this one later.
  sample_sel = sel->copy();
  Stats_data* data = experiment->get_stats_data(*sample_sel, Stats_data::DEFAULT);
  if (data->status != Cacheable::VALID) {
    const int status = data->status;
    // Each way out after the fetch calls done once. On this one the old pixmap stays, as nothing
    // has been drawn yet.
    data->done();
    return status == Cacheable::DAMAGED ? RC_CORRUPT : RC_NOT_AVAILABLE;
  }
  std::vector<Item> items;
  int widest_label = 0, widest_value = 0;
  const int result = get_items(data, items, widest_label, widest_value);
  // The items hold their own strings, so the data can be given back before the drawing.
  data->done();
  if (result) return result;
  make_pixmap(items, widest_label, widest_value);
  repaint_all();
  return RC_DRAWN;
}

int Stats_display::get_items(Stats_data* data, std::vector<Item>& items, int& widest_label,
                             int& widest_value) {
  widest_label = widest_value = 0;
  for (int i = 0; i < data->size(); ++i) {
    const Stats_data::Stats_item s = data->fetch(i);
    // A single damaged statistic rejects the whole list; recompute then returns without drawing
    // the lines gathered so far.
    if (s.status != Cacheable::VALID) return RC_CORRUPT;
    Item item;
    item.label = an_text(an_set_reports, s.number, s.text);
    item.value = value_text(s.value);
    item.label_width = text_width(font_info, item.label);
    item.value_width = text_width(font_info, item.value);
    widest_label = std::max(widest_label, item.label_width);
    widest_value = std::max(widest_value, item.value_width);
    items.push_back(std::move(item));
  }
  return 0;
}

void Stats_display::make_pixmap(const std::vector<Item>& items, int widest_label,
                                int widest_value) {
  // With a line height of 15, a top margin of 5 and 3 items the pixmap is 50 high.
  pixmap_height = lay_info.line_height * int(items.size()) + lay_info.top_margin;
  pixmap_width = lay_info.pixmap_width(widest_label, widest_value);
  if (pixmap) XFreePixmap(display, pixmap);
  // X refuses a pixmap with a zero side, hence the lower limit of 1.
  pixmap = XCreatePixmap(display, RootWindowOfScreen(XtScreen(awp->draw_area1)),
                         std::max(pixmap_width, 1), std::max(pixmap_height, 1), depth);
  clear_pixmap(display, pixmap, text_gc, background, foreground, std::max(pixmap_width, 1),
               std::max(pixmap_height, 1));
  // Labels are right-aligned against the separators: with a left margin of 10 and a widest label
  // of 100, separators start at 110 and a label 60 wide starts at 50.
  const int x = separator_x_ = lay_info.left_margin + widest_label;
  lines_ = int(items.size());
  // Text is placed by its baseline, so the first line sits one ascent below the margin.
  int y = lay_info.top_margin + font_info->ascent;
  for (const Item& item : items) {
    draw_text(display, pixmap, text_gc, x - item.label_width, y, item.label);
    draw_text(display, pixmap, text_gc, x, y, separator);
    draw_text(display, pixmap, text_gc, x + lay_info.sep_width, y, item.value);
    y += lay_info.line_height;
  }
}

void Stats_display::repaint_all() {
  if (!pixmap) return;
  int width = 0, height = 0;
  widget_size(awp->draw_area1, width, height);
  width = std::max(width, 1);
  height = std::max(height, 1);
  const int v = scroll_value(awp->scrollbar_ver), hv = scroll_value(awp->scrollbar_hor);
  // The slider covers one window's worth, so the highest legal value is the maximum minus the
  // slider size. With a maximum of 600 and a height of 200, an old value of 500 is pulled back to
  // 400.
  const int vmax = round_up_to(pixmap_height, height), hmax = round_up_to(pixmap_width, width);
  XtVaSetValues(awp->scrollbar_ver, XmNminimum, 0, XmNmaximum, vmax, XmNsliderSize, height,
                XmNvalue, std::min(v, vmax - height), XmNpageIncrement,
                lay_info.page_increment(height), nullptr);
  XtVaSetValues(awp->scrollbar_hor, XmNminimum, 0, XmNmaximum, hmax, XmNsliderSize, width,
                XmNvalue, std::min(hv, hmax - width), nullptr);
  copy_view();
}

void Stats_display::copy_view() {
  // An unrealized widget has no X window to draw in.
  if (!pixmap || !XtIsRealized(awp->draw_area1)) return;
  int w = 0, h = 0;
  widget_size(awp->draw_area1, w, h);
  const int v = scroll_value(awp->scrollbar_ver), hv = scroll_value(awp->scrollbar_hor);
  XClearWindow(display, XtWindow(awp->draw_area1));
  XCopyArea(display, pixmap, XtWindow(awp->draw_area1), text_gc, hv, v, w, h, 0, 0);
}

void Stats_display::repaint_proc(Widget, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!pixmap || !cb || !cb->event || cb->event->type != Expose) {
    copy_view();
    return;
  }
  const XExposeEvent& e = cb->event->xexpose;
  // Window positions are shifted by the scroll values: an exposed row 20 with the bar at 100 comes
  // from pixmap row 120. Calls without an Expose event redraw the whole view instead.
  const int v = scroll_value(awp->scrollbar_ver), hv = scroll_value(awp->scrollbar_hor);
  XCopyArea(display, pixmap, XtWindow(awp->draw_area1), text_gc, e.x + hv, e.y + v, e.width,
            e.height, e.x, e.y);
}

// The display keeps no statistics: the report asks for them itself.
int Stats_display::print(const Print_params& params) {
  pf_print_statistics report(experiment, sample_sel.get(), nullptr);
  return pf_print(report, params, true);
}
