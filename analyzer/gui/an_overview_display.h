// The overview: one column of process-state blocks per sample with the time line under it,
// and the Averages column of the selected samples in the left area; clicks choose samples.
#ifndef FORGEBAY_AN_OVERVIEW_DISPLAY_H
#define FORGEBAY_AN_OVERVIEW_DISPLAY_H

#include "sample_data.h"

#include "an_display.h"

#include <array>
#include <vector>

#include "ovw_layout.h"

class Overview_display : public Data_display {
 public:
  enum { PIXMAP_HEIGHT = 369, COLUMN_Y = 15, START_WIDTH = 39, END_WIDTH = 34 };
  ~Overview_display() override;
  int init(Analyzer_window* w, int display_type, int data_type) override;
  int recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage* stack,
                int unit_type) override;
  int print(const Print_params& params) override;
  void event_proc(Widget, XtPointer, XtPointer call) override;
  void repaint_proc(Widget w, XtPointer, XtPointer call) override;
  void resize_proc(Widget, XtPointer, XtPointer) override;
  void ver_scrollbar_proc(Widget, XtPointer, XtPointer) override { copy_view(); }
  void hor_scrollbar_proc(Widget, XtPointer, XtPointer) override;
  void all_none_proc(Widget w, XtPointer, XtPointer) override;
  void toggle_proc(Widget w, XtPointer, XtPointer call) override;
  // Show Details: the sample details dialog, filled when samples are selected.
  void props_notify_proc(Widget, XtPointer, XtPointer) override;

  // For tests: the hit boxes of the last rendering and the gap between columns.
  const std::vector<Ovw_selectable>& selectables() const { return selectables_; }
  int gap_width() const { return gap; }

 private:
  int get_view_start();
  void new_pixmap();
  void new_pixmap2();
  // 0, or 4 when an item of the data is damaged.
  int render_pixmap(int start);
  void render_pixmap2();
  void fill_in_sample_props();
  void clear_pixmap(Pixmap pm, int width, int height);
  void repaint_all();
  void copy_view();
  void draw_column(Pixmap pm, const Ovw_data::Ovw_item& item, const Ovw_data::Ovw_item& maxima,
                   int x, int y, int width, const char* label,
                   const Ovw_data::Ovw_item* labels, bool percentages, bool selected,
                   Ovw_selectable* box);
  void draw_timeline(Pixmap pm, int x, int y, int position, int width, double time);
  int text_width(const char* text) const;
  void draw_text(Pixmap pm, int x, int y, const char* text);
  void fail_rendering();

  Ovw_data* data = nullptr;
  Ovw_data* sel_data = nullptr;
  std::array<bool, OVW_STATES> show_state{};
  int level = 0;
  std::vector<Ovw_selectable> selectables_;
  std::unique_ptr<Sample_sel> all_sel, cur_sel;
  int ascent = 0;
  GC text_gc = nullptr, line_gc = nullptr;
  std::array<Pixmap, OVW_STATES> patterns{};
  Pixmap start_icon = 0;
  Pixmap pixmap = 0, pixmap2 = 0;
  int pixmap_width = 0, pixmap_height = PIXMAP_HEIGHT;
  int pixmap2_width = 0, pixmap2_height = PIXMAP_HEIGHT;
  int view_start = 0;
  int proportional = 0;
  int label_height = 0;
  int gap = 6;
};

#endif
