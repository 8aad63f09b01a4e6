// The display a window shows: the base every display derives from, the wrappers through which
// toolkit callbacks reach the display named by the firing widget's user data, and the table
// that makes a display of each type.
#ifndef FORGEBAY_AN_DISPLAY_H
#define FORGEBAY_AN_DISPLAY_H

#include "experiment.h"
#include "pf_displays.h"

#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

struct Analyzer_window;

// Results of recompute.
enum Recompute_result { RC_DRAWN = 0, RC_NOT_AVAILABLE = 2, RC_CORRUPT = 4, RC_SYMBOLS_CORRUPT = 5 };

class Data_display {
 public:
  Data_display() = default;
  // Takes every wrapper it attached off its callback list and greys the items it enabled.
  virtual ~Data_display();
  Data_display(const Data_display&) = delete;
  Data_display& operator=(const Data_display&) = delete;

  // 0 when ready.
  virtual int init(Analyzer_window* w, int display_type, int data_type) = 0;
  virtual int recompute(const Sample_sel* sel, Program_coverage* cov, Stack_coverage* stack,
                        int unit_type) = 0;
  // 0 when the report was printed, else 1.
  virtual int print(const Print_params& params) = 0;
  // 1 when nothing matched, else 0.
  virtual int find(const char*, int) { return 0; }
  // The status of the data the last recompute asked for.
  virtual int get_data_status() const { return Cacheable::VALID; }

  virtual void event_proc(Widget, XtPointer, XtPointer) {}
  virtual void repaint_proc(Widget, XtPointer, XtPointer) = 0;
  virtual void resize_proc(Widget, XtPointer, XtPointer) = 0;
  virtual void ver_scrollbar_proc(Widget, XtPointer, XtPointer) = 0;
  virtual void hor_scrollbar_proc(Widget, XtPointer, XtPointer) = 0;
  virtual void all_none_proc(Widget, XtPointer, XtPointer) {}
  virtual void toggle_proc(Widget, XtPointer, XtPointer) {}
  virtual void props_notify_proc(Widget, XtPointer, XtPointer) {}
  virtual void find_proc(Widget, XtPointer, XtPointer) {}

 protected:
  // Makes this display the widget's user data and adds WRAPPER to its callback list LIST.
  void attach(Widget widget, const char* list, XtCallbackProc wrapper);
  // Makes the widgets sensitive; the destructor greys them again.
  void enable(std::initializer_list<Widget> widgets);
  // Unmanages draw_area2 and attaches scroll_win to the form (the histogram and statistics),
  // or manages it and attaches scroll_win to it (the overview).
  static void lay_out_areas(Analyzer_window* w, bool with_area2);
  // Lays out the areas, attaches the expose and resize wrappers to the drawing areas shown and
  // the scroll wrappers to both bars, which start at 0 with the given increments.
  void attach_view(Analyzer_window* w, bool with_area2, int ver_increment, int hor_increment);
  // Text in the window's font set when it has one, else in FONT through GC.
  static int text_width(XFontStruct* font, const std::string& text);
  static void draw_text(Display* d, Drawable to, GC gc, int x, int y, const std::string& text);
  // Fills with the background, then gives GC its foreground back.
  static void clear_pixmap(Display* d, Drawable pm, GC gc, Pixel background, Pixel foreground,
                           int width, int height);
  // The drawable's size through X (a pixmap has no widget).
  static void widget_size(Widget w, int& width, int& height);
  static int scroll_value(Widget scrollbar);
  // Takes the window, its experiment, the drawing area's depth and colours and the "fixed"
  // font; false when the font cannot be loaded.
  bool open_in(Analyzer_window* w);

  Analyzer_window* awp = nullptr;
  Experiment* experiment = nullptr;
  Display* display = nullptr;
  int depth = 0;
  Pixel background = 0, foreground = 0;
  XFontStruct* font_info = nullptr;

 private:
  struct Attached {
    Widget widget;
    const char* list;
    XtCallbackProc wrapper;
  };
  std::vector<Attached> attached_;
  std::vector<Widget> enabled_;
};

// The wrappers.
void event_proc(Widget w, XtPointer client, XtPointer call);
void repaint_proc(Widget w, XtPointer client, XtPointer call);
void resize_proc(Widget w, XtPointer client, XtPointer call);
void ver_scrollbar_proc(Widget w, XtPointer client, XtPointer call);
void hor_scrollbar_proc(Widget w, XtPointer client, XtPointer call);
void props_notify_proc(Widget w, XtPointer client, XtPointer call);
void all_none_proc(Widget w, XtPointer client, XtPointer call);
void toggle_proc(Widget w, XtPointer client, XtPointer call);
void find_proc(Widget w, XtPointer client, XtPointer call);

// The display object of DISPLAY_TYPE (0 to 4); null for none.
std::unique_ptr<Data_display> display_create(int display_type);

#endif
