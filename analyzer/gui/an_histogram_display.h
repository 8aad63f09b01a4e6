// The histogram (plain or cumulative): one bar per function, file or load object of the
// selected samples with its value and name, sorted by value or name, with long or short
// function names and the Find dialog's search.
#ifndef FORGEBAY_AN_HISTOGRAM_DISPLAY_H
#define FORGEBAY_AN_HISTOGRAM_DISPLAY_H

#include "hist_data.h"

#include "an_display.h"
#include "display_layout.h"

#include <string>

class Histogram_display : public Data_display {
 public:
  ~Histogram_display() override;
  int init(Analyzer_window* w, int display_type, int data_type) override;
  int recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage* stack,
                int unit_type) override;
  int print(const Print_params& params) override;
  int find(const char* text, int direction) override;
  int get_data_status() const override { return data ? data->status : Cacheable::VALID; }
  void repaint_proc(Widget, XtPointer, XtPointer call) override;
  void resize_proc(Widget, XtPointer, XtPointer) override;
  void ver_scrollbar_proc(Widget, XtPointer, XtPointer) override { repaint_all(); }
  void hor_scrollbar_proc(Widget, XtPointer, XtPointer) override { copy_view(); }
  void toggle_proc(Widget w, XtPointer, XtPointer call) override;
  void find_proc(Widget w, XtPointer, XtPointer) override;

  // For tests.
  int bar_width_pixels() const { return bar_width; }
  int row_height_pixels() const { return row_height; }
  int first_row() const { return view_start; }

 private:
  void fill_params();
  // Asks the data of the last recompute's arguments again.
  void request_data();
  void new_pixmap();
  void render_pixmap(int first_row);
  void draw_label(int x, int y);
  void draw_row(const Hist_data::Hist_item& item, int x, int y);
  void set_names(const Hist_data::Hist_item& item);
  void repaint_all();
  void copy_view();

  Hist_data* data = nullptr;
  int sort_by_value = 1, descending = 1, short_names = 0;
  int data_type = UCPUT, data_subtype = OFF, display_level = FUNCTION;
  std::unique_ptr<Sample_sel> sample_sel;
  Program_coverage* prog_cov = nullptr;
  Stack_coverage* stack_cov = nullptr;
  Hist_data::Hist_params params;
  GC text_gc = nullptr, line_gc = nullptr, shade_gc = nullptr;
  Pixmap pixmap = 0, shade_pixmap = 0;
  int pixmap_width = 0, pixmap_height = 0;
  int rows_visible = 1, row_height = 10, bar_width = 4;
  int view_start = 0, nitems = 0;
  std::string last_find;
};

#endif
