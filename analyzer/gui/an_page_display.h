// The Address Space display: every page of the working set a tile in rows of 64 KB, by page
// state (page unit) or as outlined segment regions (segment unit), with a legend; button 1
// lifts the page or segment under it and fills the Page Properties dialog.
#ifndef FORGEBAY_AN_PAGE_DISPLAY_H
#define FORGEBAY_AN_PAGE_DISPLAY_H

#include "page_data.h"

#include "an_display.h"
#include "page_layout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Page_display : public Data_display {
 public:
  // Where one kept segment of the page data lies on the map.
  using SegDisplay = page_map::SegDisplay;
  // A new display, set up by init.
  static std::unique_ptr<Data_display> create();
  ~Page_display() override;
  int init(Analyzer_window* w, int display_type, int data_type) override;
  int recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage* stack,
                int unit_type) override;
  int print(const Print_params& params) override;
  int get_data_status() const override { return data ? data->status : Cacheable::VALID; }
  void event_proc(Widget, XtPointer, XtPointer call) override;
  void repaint_proc(Widget w, XtPointer, XtPointer call) override;
  void resize_proc(Widget, XtPointer, XtPointer) override;
  void ver_scrollbar_proc(Widget, XtPointer, XtPointer) override { repaint_all(); }
  void hor_scrollbar_proc(Widget, XtPointer, XtPointer) override { copy_map(); }
  // Show Details: the Page Properties dialog for what is selected.
  void props_notify_proc(Widget, XtPointer, XtPointer) override;

  // For tests: where the tiles are and what is chosen.
  const page_map::Seg_rows& rows() const { return rows_; }
  page_map::Map_geometry geometry() const;
  int view_start() const;
  int selected_segment() const { return selected.segment; }
  int selected_page() const { return selected.page; }

 private:
  bool ready() const { return data && data->status == Cacheable::VALID; }
  void new_page_pixmaps();
  void draw_page_pixmaps();
  Pixmap new_tile();
  Pixmap outline_tile(const page_map::Outline& o);
  Pixmap state_tile(int level) const { return state_tiles.at(std::size_t(level)); }
  void new_pixmap();
  void new_legend_pixmap();
  void columns_init();
  void render_pixmap(int scroll);
  void render_legend();
  void draw_legend_page(int k, int top, const std::string& text);
  std::vector<std::string> legend_texts() const;
  // The legend level page k of the item shows.
  int state_level(const Page_data::Pg_item& item, int k) const;
  void draw_row_address(const page_map::SegDisplay& s, int row, int top);
  void draw_segment(int own, int first_row, int last_row, page_map::Mode mode, int view);
  void draw_page(int view, page_map::Cell cell, const page_map::Tile_design& design);
  void set_scrollbars(int view);
  void repaint_all();
  void copy_map();
  void copy_legend();
  // The segment containing the tile, or −1.
  int segment_at(page_map::Cell cell, int* page) const;
  void draw_mouse_down(page_map::Cell cell);
  void update_props();
  void insert_functions(Segment* segment, int page);

  Page_data::Pd_type kind = Page_data::WORKING_SET;
  Page_data* data = nullptr;
  std::unique_ptr<Sample_sel> sample_sel;
  int page_size = 0;
  page_map::Seg_rows rows_;
  page_map::Unit unit = page_map::UNIT_PAGES;
  page_map::Selection selected;   // released on
  page_map::Selection pressed;    // button held on

  GC text_gc = nullptr, line_gc = nullptr, dashed_gc = nullptr, fill_gc = nullptr;
  Pixmap region_pattern = 0;
  std::vector<Pixmap> level_patterns;
  std::vector<Pixmap> shadow_tiles, state_tiles;
  std::map<int, Pixmap> outline_tiles;   // made on first use, by outline code
  Pixmap map = 0, legend = 0;
  int map_width = 0, map_height = 0, legend_width = 0;
  int rendered_scroll = -1;
  int visible_rows = 1;
  int label_width = 0, font_height = 0, columns = 0, levels = 3;
  std::vector<int> col_table;   // entry c: the second-lowest address byte of column c
  int range_width = 1;   // faults per legend level
  int address_width = 8;
};

#endif
