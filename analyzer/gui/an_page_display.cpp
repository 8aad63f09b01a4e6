/*
 * Draws a map of memory pages as rows of tiles in an off-screen pixmap, with a second pixmap for
 * the legend, and copies both to the window's drawing areas. init must succeed first, since it
 * makes the graphics contexts, patterns and tiles that the drawing methods use. recompute then
 * fetches the page data, lays it out in rows_ and renders it. The map pixmap holds just the rows
 * in view, so a vertical scroll renders again when the bar differs from rendered_scroll, while a
 * horizontal scroll only copies. Button events change pressed or selected, redraw the map and, on
 * release, fill the properties dialog.
 */
#include "coverage.h"
#include "experiment.h"
#include "page_data.h"
#include "pf_displays.h"
#include "sample_sel.h"

#include "an_page_display.h"

#include <Xm/DrawingA.h>
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <array>
#include <string>

#include "an_choices.h"
#include "an_messages.h"
#include "an_window.h"
#include "analyzer_cat.h"

using namespace page_map;

namespace {

using Pattern = std::array<unsigned char, 8>;

const Pattern region_bits = {0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77};
// The fault-frequency levels' patterns, densest first; the working set's modified, referenced
// and unreferenced levels take three of them.
const Pattern fault_frequency_bits[] = {{0xfe, 0xff, 0xef, 0xff, 0xfe, 0xff, 0xef, 0xff},
                                        {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff},
                                        {0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77},
                                        {0x55, 0xee, 0x55, 0xbb, 0x55, 0xee, 0x55, 0xbb},
                                        {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},
                                        {0xaa, 0x11, 0xaa, 0x44, 0xaa, 0x11, 0xaa, 0x44},
                                        {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88},
                                        {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
                                        {0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0x00}};
// Row numbers in fault_frequency_bits, one for each working-set level, so each must stay within
// that table.
const int working_set_patterns[] = {1, 4, 7};

constexpr int tile_end = TILE - 1;   // the far border of a tile
// The fill of a state tile starts at 3 and is 19 wide, so it ends at 21, and a line here covers
// its last column and row.
constexpr int shadow_line = 21;

Widget psp_child(const Analyzer_window* w, const char* name) {
  return XtNameToWidget(w->psp_dialog, name);
}

void set_label(Widget w, const std::string& text) {
  // The widget keeps its own copy of the compound string, so this one is freed here.
  XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

}  // namespace

std::unique_ptr<Data_display> Page_display::create() { return std::make_unique<Page_display>(); }

Page_display::~Page_display() {
  // The window outlives the display, so its button, dialog and footer are put back to their idle
  // state, but only if the display has a window.
  if (awp) {
    XtSetSensitive(awp->details_btn, False);
    XtUnmanageChild(awp->psp_dialog);
    display_msg(awp->anal_footer, MSG_CLEAR);
  }
  // The page data is handed back through done() and not deleted here; recompute does the same
  // before it fetches new data.
  if (data) data->done();
  // These vectors hold server handles, so copying them copies no pixmaps. Handles still 0 are
  // skipped below, which lets a display be destroyed before init has made everything.
  std::vector<Pixmap> pixmaps = {map, legend, region_pattern};
  for (const auto& tiles : {level_patterns, shadow_tiles, state_tiles})
    pixmaps.insert(pixmaps.end(), tiles.begin(), tiles.end());
  for (const auto& entry : outline_tiles) pixmaps.push_back(entry.second);
  for (Pixmap p : pixmaps)
    if (p) XFreePixmap(display, p);
  for (GC gc : {text_gc, line_gc, dashed_gc, fill_gc})
    if (gc) XFreeGC(display, gc);
}

int Page_display::init(Analyzer_window* w, int, int) {
  // Failing here leaves no pixmap or graphics context made; the destructor copes with the null
  // handles.
  if (!open_in(w)) return 3;
  // The Address Space entry gives the working set; the fault-frequency kind is not chosen.
  kind = Page_data::WORKING_SET;
  levels = kind == Page_data::FREQUENCY ? 9 : 3;
  font_height = font_info->ascent + font_info->descent;
  page_size = experiment->pagesize;
  address_width = experiment->hex_field_width;
  // With an unusable page size columns stays 0, and recompute later reports RC_CORRUPT without
  // asking for any page data.
  if (usable_page_size(page_size)) {
    col_table = init_col_table(Page_grid(page_size));
    columns = int(col_table.size());
  }
  const std::string zeros = label_zeros(address_width);
  label_width = XTextWidth(font_info, zeros.c_str(), int(zeros.size()));

  const Window root = RootWindowOfScreen(XtScreen(w->draw_area1));
  // One set of values serves four contexts; the mask given to each XCreateGC decides which fields
  // it takes. The dash style therefore reaches dashed_gc alone, and the tiled fill reaches fill_gc
  // alone.
  XGCValues v;
  v.foreground = foreground;
  v.background = background;
  v.font = font_info->fid;
  v.line_width = 1;
  v.line_style = LineDoubleDash;
  v.fill_style = FillTiled;
  // Keeps the many XCopyArea calls from queueing a GraphicsExpose or NoExpose event each time.
  v.graphics_exposures = False;
  const unsigned long common = GCForeground | GCBackground | GCGraphicsExposures;
  text_gc = XCreateGC(display, root, common | GCFont, &v);
  line_gc = XCreateGC(display, root, common | GCLineWidth, &v);
  dashed_gc = XCreateGC(display, root, common | GCLineWidth | GCLineStyle, &v);
  fill_gc = XCreateGC(display, root, common | GCFillStyle, &v);

  attach_view(w, true, 1, 25);
  attach(w->draw_area1, XmNinputCallback, ::event_proc);
  attach(w->details_btn, XmNactivateCallback, ::props_notify_proc);
  XtSetSensitive(w->details_btn, False);
  // The order matters from here: new_pixmap needs columns, label_width and text_gc, and
  // draw_page_pixmaps fills tiles that new_page_pixmaps has to create first.
  new_pixmap();
  new_page_pixmaps();
  draw_page_pixmaps();
  new_legend_pixmap();
  return 0;
}

Pixmap Page_display::new_tile() {
  Pixmap t = XCreatePixmap(display, RootWindowOfScreen(XtScreen(awp->draw_area1)), TILE, TILE,
                           depth);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
  clear_pixmap(display, t, text_gc, background, foreground, TILE, TILE);
  return t;
}

// The patterns and the blank shadow and state tiles; outline tiles are made as they are used.
void Page_display::new_page_pixmaps() {
  const Window root = RootWindowOfScreen(XtScreen(awp->draw_area1));
  // The bitmaps are expanded to the full depth of the window because a fill tile must have the
  // same depth as the drawable it is used on.
  auto pattern = [&](const Pattern& bits) {
    return XCreatePixmapFromBitmapData(
        display, root, reinterpret_cast<char*>(const_cast<unsigned char*>(bits.data())), 8, 8,
        foreground, background, depth);
  };
  region_pattern = pattern(region_bits);
  // A frequency level uses the pattern row of its own number, while a working-set level goes
  // through working_set_patterns, so level 1 there uses row 4.
  for (int k = 0; k < levels; ++k)
    level_patterns.push_back(pattern(
        fault_frequency_bits[kind == Page_data::FREQUENCY ? k : working_set_patterns[k]]));
  // Pushed in enum order so that a shadow value serves directly as the index of its tile; this
  // needs SHADOW_BOTTOM_START to be 0.
  for (int s = SHADOW_BOTTOM_START; s <= SHADOW_THROUGH; ++s) shadow_tiles.push_back(new_tile());
  for (int k = 0; k < levels; ++k) state_tiles.push_back(new_tile());
}

void Page_display::draw_page_pixmaps() {
  for (int s = SHADOW_BOTTOM_START; s <= SHADOW_THROUGH; ++s)
    for (const Bar& b : shadow_bars(s))
      XFillRectangle(display, shadow_tiles[std::size_t(s)], text_gc, b.x, b.y, unsigned(b.width),
                     unsigned(b.height));
  for (int k = 0; k < levels; ++k) {
    const Pixmap t = state_tile(k);
    // fill_gc is shared by the state and outline tiles, so its tile has to be set anew before each
    // fill.
    XSetTile(display, fill_gc, level_patterns[std::size_t(k)]);
    XFillRectangle(display, t, fill_gc, 3, 3, 19, 19);
    // XDrawRectangle covers one pixel more than the width and height given, so tile_end reaches
    // exactly the last pixel of the tile.
    XDrawRectangle(display, t, line_gc, 0, 0, tile_end, tile_end);
    XDrawLine(display, t, line_gc, shadow_line, 2, shadow_line, shadow_line);
    XDrawLine(display, t, line_gc, 2, shadow_line, shadow_line, shadow_line);
  }
}

Pixmap Page_display::outline_tile(const Outline& o) {
  // Tiles are cached by outline code, so two outlines that should look different must never share
  // a code.
  auto found = outline_tiles.find(o.code());
  if (found != outline_tiles.end()) return found->second;
  Pixmap t = new_tile();
  // On a side with an edge the fill stops 3 pixels short of the border; on a side without one it
  // runs right to the border.
  const int x0 = o.left ? 3 : 0, y0 = o.top ? 3 : 0;
  const int x1 = o.right ? tile_end - 3 : tile_end, y1 = o.bottom ? tile_end - 3 : tile_end;
  XSetTile(display, fill_gc, region_pattern);
  XFillRectangle(display, t, fill_gc, x0, y0, unsigned(x1 - x0 + 1), unsigned(y1 - y0 + 1));
  auto edge = [&](Edge e, int xa, int ya, int xb, int yb) {
    if (e != EDGE_NONE) XDrawLine(display, t, e == EDGE_DASHED ? dashed_gc : line_gc, xa, ya, xb, yb);
  };
  edge(o.top, 0, 0, tile_end, 0);
  edge(o.bottom, 0, tile_end, tile_end, tile_end);
  edge(o.left, 0, 0, 0, tile_end);
  edge(o.right, tile_end, 0, tile_end, tile_end);
  // The region's own shadow line inside its outer right and bottom edges.
  if (o.right)
    XDrawLine(display, t, line_gc, shadow_line, o.top ? 2 : 0, shadow_line,
              o.bottom ? shadow_line : tile_end);
  // The line starts at 2 when the tile has a left edge and at 0 otherwise, so that it runs on from
  // the tile to the left.
  if (o.bottom)
    XDrawLine(display, t, line_gc, o.left ? 2 : 0, shadow_line, o.right ? shadow_line : tile_end,
              shadow_line);
  outline_tiles.emplace(o.code(), t);
  return t;
}

void Page_display::new_pixmap() {
  const Window root = RootWindowOfScreen(XtScreen(awp->draw_area1));
  int width = 0, height = 0;
  widget_size(awp->draw_area1, width, height);
  // The map is at least as wide as the window, so a copy fills it, and at least 1 pixel wide
  // because X refuses empty pixmaps.
  map_width = std::max(TILE * columns + label_width + 35, std::max(width, 1));
  map_height = std::max(height, 1);
  // One tile height is left out of the count: a height of 6 * TILE gives 5 rows. A very low window
  // still counts one row.
  visible_rows = std::max(map_height / TILE - 1, 1);
  if (map) XFreePixmap(display, map);
  map = XCreatePixmap(display, root, unsigned(map_width), unsigned(map_height), unsigned(depth));
  clear_pixmap(display, map, text_gc, background, foreground, map_width, map_height);
  // The new pixmap is blank. The vertical bar has a minimum of 0, so -1 matches no scroll value
  // and makes the next repaint render.
  rendered_scroll = -1;
}

void Page_display::new_legend_pixmap() {
  const Window root = RootWindowOfScreen(XtScreen(awp->draw_area2));
  int legend_height = 0;
  // Just the width follows the widget; the legend's height is fixed at LEGEND_HEIGHT, and the
  // measured one goes unused.
  widget_size(awp->draw_area2, legend_width, legend_height);
  legend_width = std::max(legend_width, 1);
  if (legend) XFreePixmap(display, legend);
  legend = XCreatePixmap(display, root, unsigned(legend_width), LEGEND_HEIGHT, unsigned(depth));
  clear_pixmap(display, legend, text_gc, background, foreground, legend_width, LEGEND_HEIGHT);
}

int Page_display::recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage*,
                            int unit_type) {
  // Any unit type other than UNIT_SEGMENT shows pages.
  unit = unit_type == UNIT_SEGMENT ? UNIT_SEGMENTS : UNIT_PAGES;
  // Both selections index the segments of rows_, which is replaced below, so they must not survive
  // into the new layout.
  selected = pressed = Selection{};
  XtSetSensitive(psp_child(awp, "psp_form"), False);
  if (data) data->done();
  data = nullptr;
  rows_ = Seg_rows{};
  sample_sel = sel->copy();
  new_pixmap();
  new_legend_pixmap();
  // The bars go back to the origin before render_pixmap(0), which computes their ranges again for
  // the new rows.
  for (Widget bar : {awp->scrollbar_ver, awp->scrollbar_hor})
    XtVaSetValues(bar, XmNvalue, 0, nullptr);
  XtSetSensitive(awp->details_btn, False);

  int result = RC_DRAWN;
  // The page size is checked first because Page_grid and the column table depend on it. After
  // that, each data status other than VALID maps to a result code, and rows_ stays empty for all
  // of them.
  if (!usable_page_size(page_size)) {
    result = RC_CORRUPT;
  } else {
    data = experiment->get_page_data(*sample_sel, cov, kind);
    if (data->status == Cacheable::DAMAGED)
      result = RC_CORRUPT;
    else if (data->status == Cacheable::NO_SYMBOLS)
      result = RC_SYMBOLS_CORRUPT;
    else if (data->status != Cacheable::VALID)
      result = RC_NOT_AVAILABLE;
  }
  if (result == RC_DRAWN) {
    std::vector<Seg_item> items;
    std::int32_t most_faults = 0;
    for (int i = 0; i < data->size(); ++i) {
      // Items are collected in data order; the index kept in each SegDisplay is later used to
      // fetch the same item from data.
      const Page_data::Pg_item item = data->fetch(i);
      items.push_back({item.base, item.size()});
      most_faults = std::max(most_faults, item.max_frequency);
    }
    // Rounded up so that the levels span the highest count: 7 faults over 3 levels give (7 + 2) /
    // 3 = 3 faults per level. The lower bound of 1 keeps state_level from dividing by zero when
    // there are no faults.
    range_width = std::max(1, (most_faults + levels - 1) / levels);
    rows_ = get_segments(items, Page_grid(page_size));
    render_legend();
  }
  // Rendered on failure too: with rows_ empty this leaves a blank map in place of the previous
  // picture.
  render_pixmap(0);
  repaint_all();
  if (result != RC_DRAWN) return result;
  // An empty sample selection is no error, but Show Details stays disabled. Only with samples
  // selected does a map without segments count as not available.
  if (awp->sample_selection.get_nrange() == 0) return RC_DRAWN;
  if (rows_.segments.empty()) return RC_NOT_AVAILABLE;
  XtSetSensitive(awp->details_btn, True);
  return RC_DRAWN;
}

std::vector<std::string> Page_display::legend_texts() const {
  std::vector<std::string> texts;
  // Working-set labels are taken in reverse, label 2 for row 0 down to label 0 for row 2, which
  // relies on there being exactly 3 levels.
  for (int k = 0; k < levels; ++k)
    texts.push_back(kind == Page_data::FREQUENCY
                        ? fault_range_text(an_text(an_set_pages, PG_FAULT_RANGE), k, range_width)
                        : Page_data::get_label(2 - k));
  return texts;
}

void Page_display::render_legend() {
  clear_pixmap(display, legend, text_gc, background, foreground, legend_width, LEGEND_HEIGHT);
  if (rows_.segments.empty()) return;
  const int title_y = font_height + 15;
  draw_text(display, legend, text_gc, 8, title_y,
            an_text(an_set_pages, kind == Page_data::FREQUENCY ? PG_FAULT_RANGES : PG_LEGEND));
  const std::vector<std::string> texts = legend_texts();
  for (int k = 0; k < levels; ++k)
    draw_legend_page(k, title_y + 5 + LEGEND_STEP * k, texts[std::size_t(k)]);
}

// Legend row K: its state tile with TOP at its top, and its text beside it.
void Page_display::draw_legend_page(int k, int top, const std::string& text) {
  XCopyArea(display, state_tile(k), legend, text_gc, 0, 0, TILE, TILE, 8, top);
  draw_text(display, legend, text_gc, 36, top + font_height / 2 + 11, text);
}

Map_geometry Page_display::geometry() const {
  // The result points into rows_.gap_rows, so it must not be kept across a recompute; callers
  // build it afresh when they need it.
  return {label_width, font_height, columns, &rows_.gap_rows};
}

// Tile rows count from 1, with row 0 meaning no tile to event_proc, so scroll values 0 and 1 both
// start the view at row 1.
int Page_display::view_start() const { return std::max(scroll_value(awp->scrollbar_ver), 1); }

// The column headings, each centred over its column.
void Page_display::columns_init() {
  for (int c = 0; c < columns; ++c) {
    const std::string heading = column_heading(col_table[std::size_t(c)]);
    const int x = label_width + 31 + PITCH * c - text_width(font_info, heading) / 2;
    draw_text(display, map, text_gc, x, font_info->ascent + 15, heading);
  }
}

void Page_display::render_pixmap(int scroll) {
  clear_pixmap(display, map, text_gc, background, foreground, map_width, map_height);
  const int view = std::max(scroll, 1);
  if (!rows_.segments.empty()) {
    columns_init();
    // At scroll 0 the view is moved up to row 1 and one extra row is drawn. With 5 visible rows,
    // scroll 0 draws rows 1 to 7 and scroll 3 draws rows 3 to 8.
    const int last = view + visible_rows + (scroll == 0 ? 1 : 0);
    // The chosen segment comes last, so that nothing covers its lifted tiles.
    const bool held = pressed.segment >= 0;
    // A held button takes precedence over an earlier selection, so at most one segment is drawn
    // last.
    const int chosen = held ? pressed.segment : selected.segment;
    for (int i = 0; i < int(rows_.segments.size()); ++i)
      if (i != chosen) draw_segment(i, view, last, MODE_NORMAL, view);
    if (chosen >= 0) draw_segment(chosen, view, last, held ? MODE_PRESSED : MODE_NORMAL, view);
  }
  set_scrollbars(view);
  // Read back from the bar, since set_scrollbars may have clamped or moved the value. Storing the
  // argument instead could make later repaints see a difference and render again for nothing.
  rendered_scroll = scroll_value(awp->scrollbar_ver);
}

int Page_display::state_level(const Page_data::Pg_item& item, int page) const {
  const TValue v = item.value(page);
  // The clamp catches the top of the range: with 3 faults per level and 3 levels, 9 faults give 9
  // / 3 = 3, which is lowered to level 2.
  if (kind == Page_data::FREQUENCY) return std::clamp(v.i / range_width, 0, levels - 1);
  return working_set_level(v.s);
}

// The label of display row ROW of S, whose tiles start at TOP.
void Page_display::draw_row_address(const SegDisplay& s, int row, int top) {
  draw_text(display, map, text_gc, 15, top + font_height / 2 + 11,
            render_row_address(s.get_row_address(row), address_width));
}

void Page_display::draw_segment(int own, int first_row, int last_row, Mode mode, int view) {
  const SegDisplay& s = rows_.segments[std::size_t(own)];
  // OWN counts the segments laid out in rows_, whereas the page data is addressed by s.index; the
  // two must not be mixed up.
  const Page_data::Pg_item item = data->fetch(s.index);
  const Selection& sel = mode == MODE_PRESSED ? pressed : selected;
  const Map_geometry g = geometry();
  // Draws only the rows that the segment and the requested range have in common; if they do not
  // meet, the loop does not run.
  for (int r = std::max(first_row, s.start_row); r <= std::min(last_row, s.end_row); ++r) {
    const int top = g.tile_y(r, view);
    draw_row_address(s, r, top);
    for (int c = 0; c < columns; ++c) {
      const int k = get_page_index(s, r, c, columns);
      // A negative index means that the segment has no page in this cell, which is then left to
      // whatever else is drawn there.
      if (k < 0) continue;
      draw_page(view, {r, c},
                get_page_design(s, own, k, columns, unit, mode, sel, state_level(item, k)));
    }
  }
}

void Page_display::draw_page(int view, Cell cell, const Tile_design& design) {
  const Map_geometry g = geometry();
  const int x = g.tile_x(cell.column), y = g.tile_y(cell.row, view);
  // A design with a state level of 0 or more uses the ready-made state tile; a negative one asks
  // for an outline tile.
  const Pixmap tile =
      design.state_level >= 0 ? state_tile(design.state_level) : outline_tile(design.outline);
  if (!design.lifted) {
    XCopyArea(display, tile, map, text_gc, 0, 0, TILE, TILE, x, y);
    return;
  }
  // Raised above its shadow.
  if (design.shadow != NO_SHADOW)
    XCopyArea(display, shadow_tiles[std::size_t(design.shadow)], map, text_gc, 0, 0, TILE, TILE,
              x, y);
  // Copied after the shadow and shifted up and left by LIFT, so it overlaps neighbouring cells.
  // That is why render_pixmap leaves the chosen segment until last.
  XCopyArea(display, tile, map, text_gc, 0, 0, TILE, TILE, x - LIFT, y - LIFT);
}

void Page_display::set_scrollbars(int view) {
  const int vmax = rows_.display_rows + 2;
  // Motif wants the value to be no more than the maximum less the slider size. With 10 display
  // rows and 6 visible, the maximum is 12, the slider 6 and the highest value 6.
  const int slider = std::clamp(visible_rows, 1, vmax);
  XtVaSetValues(awp->scrollbar_ver, XmNminimum, 0, XmNmaximum, vmax, XmNsliderSize, slider,
                XmNvalue, std::clamp(view, 0, vmax - slider), nullptr);
  int width = 0, height = 0;
  widget_size(awp->draw_area1, width, height);
  const int hslider = std::clamp(width, 1, map_width);
  XtVaSetValues(awp->scrollbar_hor, XmNminimum, 0, XmNmaximum, map_width, XmNsliderSize, hslider,
                XmNvalue, std::clamp(scroll_value(awp->scrollbar_hor), 0, map_width - hslider),
                nullptr);
}

void Page_display::copy_map() {
  // An unrealized widget has no window yet, so there is nothing to copy to.
  if (!map || !XtIsRealized(awp->draw_area1)) return;
  int width = 0, height = 0;
  widget_size(awp->draw_area1, width, height);
  XClearWindow(display, XtWindow(awp->draw_area1));
  // The source is shifted horizontally only: the pixmap spans the full map width, but its top row
  // is already the first row in view.
  XCopyArea(display, map, XtWindow(awp->draw_area1), text_gc, scroll_value(awp->scrollbar_hor), 0,
            unsigned(width), unsigned(height), 0, 0);
}

void Page_display::copy_legend() {
  if (!legend || !XtIsRealized(awp->draw_area2)) return;
  XClearWindow(display, XtWindow(awp->draw_area2));
  XCopyArea(display, legend, XtWindow(awp->draw_area2), text_gc, 0, 0, unsigned(legend_width),
            LEGEND_HEIGHT, 0, 0);
}

void Page_display::repaint_all() {
  if (!map) return;
  if (scroll_value(awp->scrollbar_ver) != rendered_scroll)
    render_pixmap(scroll_value(awp->scrollbar_ver));
  copy_map();
  copy_legend();
}

void Page_display::repaint_proc(Widget area, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!map || !legend) return;
  // Without an Expose event there is no damaged rectangle to go by, so everything is repainted.
  if (!cb || !cb->event || cb->event->type != Expose) {
    repaint_all();
    return;
  }
  const XExposeEvent& e = cb->event->xexpose;
  if (area == awp->draw_area2) {
    XCopyArea(display, legend, XtWindow(area), text_gc, e.x, e.y, unsigned(e.width),
              unsigned(e.height), e.x, e.y);
    return;
  }
  if (scroll_value(awp->scrollbar_ver) != rendered_scroll)
    render_pixmap(scroll_value(awp->scrollbar_ver));
  // The exposed rectangle is in window coordinates; the horizontal scroll is added to find the
  // same place in the wider pixmap.
  XCopyArea(display, map, XtWindow(area), text_gc, e.x + scroll_value(awp->scrollbar_hor), e.y,
            unsigned(e.width), unsigned(e.height), e.x, e.y);
}

void Page_display::resize_proc(Widget, XtPointer, XtPointer) {
  if (!map || !legend) return;
  // Must be read before new_pixmap, which resets rendered_scroll to -1; otherwise a resize would
  // jump back to the top.
  const int scroll = std::max(rendered_scroll, 0);
  new_pixmap();
  new_legend_pixmap();
  if (ready()) render_legend();
  render_pixmap(scroll);
  repaint_all();
}

int Page_display::segment_at(Cell cell, int* page) const {
  // Searches in layout order and stops at the first segment that has a page in the cell. PAGE is
  // written only on a hit, so callers set it beforehand.
  for (int i = 0; i < int(rows_.segments.size()); ++i) {
    const int k = get_page_index(rows_.segments[std::size_t(i)], cell.row, cell.column, columns);
    if (k >= 0) {
      *page = k;
      return i;
    }
  }
  return -1;
}

void Page_display::event_proc(Widget, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!cb || !cb->event || !ready()) return;
  const XEvent& e = *cb->event;
  if ((e.type != ButtonPress && e.type != ButtonRelease) || e.xbutton.button != Button1) return;
  const bool press = e.type == ButtonPress;
  // Whatever was lifted comes down.
  selected = pressed = Selection{};
  // Only x needs the scroll offset added; the vertical position is resolved through view_start, as
  // the pixmap begins at the first row in view.
  const Cell cell = geometry().xy2rowcol(e.xbutton.x + scroll_value(awp->scrollbar_hor), e.xbutton.y,
                                   view_start(), visible_rows);
  const bool hit = cell.row != 0;
  // A press on a tile stops here without touching the dialog, which is updated on release. A press
  // that misses goes on to clear the lifted tiles and the dialog.
  if (press && hit) {
    draw_mouse_down(cell);
    return;
  }
  if (hit) {
    int page = -1;
    const int segment = segment_at(cell, &page);
    // The cell under the pointer at release is what counts, not the one pressed. In the segment
    // unit the page stays -1, meaning the whole segment.
    if (segment >= 0) selected = {segment, unit == UNIT_PAGES ? page : -1};
  }
  render_pixmap(scroll_value(awp->scrollbar_ver));
  copy_map();
  update_props();
}

// Button 1 went down on CELL: the segment holding it is pressed (in the page unit, with that
// page) and drawn lifted in mode 0.
void Page_display::draw_mouse_down(Cell cell) {
  int page = -1;
  const int segment = segment_at(cell, &page);
  if (segment >= 0) pressed = {segment, unit == UNIT_PAGES ? page : -1};
  render_pixmap(scroll_value(awp->scrollbar_ver));
  copy_map();
}

void Page_display::props_notify_proc(Widget, XtPointer, XtPointer) {
  // Managed first because update_props returns at once while the dialog's shell is not mapped.
  XtManageChild(awp->psp_dialog);
  update_props();
}

void Page_display::update_props() {
  if (!IsWidgetMapped(awp->psp_shell)) return;
  Widget form = psp_child(awp, "psp_form");
  // The list is emptied before the checks below, so names from an earlier selection never remain
  // beside a new or missing one.
  XmListDeleteAllItems(psp_child(awp, "*psp_list"));
  if (selected.segment < 0 || !ready()) {
    XtSetSensitive(form, False);
    return;
  }
  XtSetSensitive(form, True);
  const SegDisplay& s = rows_.segments[std::size_t(selected.segment)];
  Segment* segment = data->fetch(s.index).segment;
  Widget address = psp_child(awp, "*psp_adr_txt"), size = psp_child(awp, "*psp_size_txt"),
         name = psp_child(awp, "*psp_name_slbl");
  const bool pages = unit == UNIT_PAGES;
  XtVaSetValues(awp->psp_shell, XmNtitle,
                an_text(an_set_pages, pages ? PG_PAGE_PROPERTIES : PG_SEGMENT_PROPERTIES),
                nullptr);
  if (pages) {
    set_label(size, std::to_string(page_size));
    if (selected.page < 0) {
      display_str(name, "");
      return;
    }
    // Both factors are widened before multiplying, so a high page number cannot overflow int. Page
    // 3 with 4096-byte pages lies 12288 bytes above the base.
    set_label(address, address_text(s.base + std::uint64_t(selected.page) *
                                                 std::uint64_t(page_size),
                                    address_width));
  } else {
    set_label(address, address_text(s.base, address_width));
    set_label(size, fill_two_unsigned(an_text(an_set_pages, PG_SEGMENT_SIZE), segment->size_min,
                                      segment->size_max));
  }
  display_str(name, segment->get_name());
  insert_functions(segment, pages ? selected.page : -1);
}

void Page_display::insert_functions(Segment* segment, int page) {
  // Symbols of a text segment are read when its functions are first needed. A nonzero result is a
  // failure: the message stays in the footer and the list stays empty.
  if (segment->kind == Segment::TEXT && !segment->symbols_read) {
    display_msg(awp->anal_footer, MSG_READING_SYMBOLS);
    if (segment->read_symbols()) {
      display_msg(awp->anal_footer, MSG_SYMBOLS_CORRUPT);
      return;
    }
  }
  display_msg(awp->anal_footer, MSG_CLEAR);
  // Starts from all functions of the segment and narrows to those of the page if one is given.
  // With no functions LAST is -1, so nothing is added.
  int first = 0, last = segment->functions.size() - 1;
  if (page >= 0) segment->get_function_range(page, &first, &last);
  std::vector<XmString> names;
  for (int f = std::max(first, 0); f <= last; ++f)
    names.push_back(XmStringCreateLocalized(const_cast<char*>(segment->functions[f]->get_name())));
  // Position 0 appends at the end of the list. The list copies the items, so the strings are freed
  // straight afterwards.
  XmListAddItemsUnselected(psp_child(awp, "*psp_list"), names.data(), int(names.size()), 0);
  for (XmString s : names) XmStringFree(s);
}

int Page_display::print(const Print_params& params) {
  // The report is built from the data on display, in the unit shown, so printing is refused with 1
  // until recompute has obtained valid data.
  if (!ready() || !sample_sel) return 1;
  pf_print_pages report(experiment, sample_sel.get(), nullptr,
                        unit == UNIT_PAGES ? pf_print_args::PAGE : pf_print_args::SEGMENT, false,
                        data);
  return pf_print(report, params, false);
}
