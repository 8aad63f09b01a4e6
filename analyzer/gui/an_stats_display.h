// The statistics display: the execution statistics of the selected samples as lines of label,
// separator and value in a scrollable pixmap.
#ifndef FORGEBAY_AN_STATS_DISPLAY_H
#define FORGEBAY_AN_STATS_DISPLAY_H

#include "an_display.h"
#include "display_layout.h"

#include <string>
#include <vector>

struct Analyzer_window;

class Stats_display : public Data_display {
 public:
  static constexpr const char* separator = ":  ";
  static constexpr int sep_cwidth = 3;  // the separator's length
  ~Stats_display() override;
  int init(Analyzer_window* w, int display_type, int data_type) override;
  int recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage* stack,
                int unit_type) override;
  int print(const Print_params& params) override;
  void repaint_proc(Widget, XtPointer, XtPointer call) override;
  void resize_proc(Widget, XtPointer, XtPointer) override { repaint_all(); }
  void ver_scrollbar_proc(Widget, XtPointer, XtPointer) override { copy_view(); }
  void hor_scrollbar_proc(Widget, XtPointer, XtPointer) override { copy_view(); }

  const Stats_layout& layout() const { return lay_info; }
  // Where every separator starts: the left margin plus the widest label.
  int separator_x() const { return separator_x_; }
  int lines() const { return lines_; }

 private:
  struct Item {
    std::string label, value;
    int label_width = 0, value_width = 0;
  };
  // 0, or 4 when a statistic is damaged.
  int get_items(Stats_data* data, std::vector<Item>& items, int& widest_label, int& widest_value);
  void make_pixmap(const std::vector<Item>& items, int widest_label, int widest_value);
  void repaint_all();
  void copy_view();

  Stats_layout lay_info;
  GC text_gc = nullptr;
  Pixmap pixmap = 0;
  int pixmap_width = 0, pixmap_height = 0;
  int separator_x_ = 0, lines_ = 0;
  std::unique_ptr<Sample_sel> sample_sel;
};

#endif
