/*
 * Carries toolkit callbacks to the display object of a window and does the work its displays
 * share: opening, wiring widgets, drawing text and tearing down. A widget's XmNuserData names its
 * display, a free wrapper looks that up, and the virtual method of the same name runs. What attach
 * and enable do is recorded so that the destructor can undo it. display_create only constructs, so
 * init must follow before a display is used.
 */
#include "an_display.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "an_choices.h"
#include "an_histogram_display.h"
#include "an_overview_display.h"
#include "an_page_display.h"
#include "an_startup.h"
#include "an_stats_display.h"
#include "an_window.h"

namespace {

// The widget must carry a display already: attach and attach_view store a Data_display pointer,
// and the cast back relies on exactly that type.
Data_display* display_of(Widget w) {
  XtPointer data = nullptr;
  XtVaGetValues(w, XmNuserData, &data, nullptr);
  return static_cast<Data_display*>(data);
}

}  // namespace

// Inside the class the bare name finds the member, so code there writes ::repaint_proc to pass the
// free function.
#define AN_WRAPPER(name)                                      \
  void name(Widget w, XtPointer client, XtPointer call) {     \
    display_of(w)->name(w, client, call);                     \
  }
AN_WRAPPER(event_proc)
AN_WRAPPER(repaint_proc)
AN_WRAPPER(resize_proc)
AN_WRAPPER(ver_scrollbar_proc)
AN_WRAPPER(hor_scrollbar_proc)
AN_WRAPPER(props_notify_proc)
AN_WRAPPER(all_none_proc)
AN_WRAPPER(toggle_proc)
AN_WRAPPER(find_proc)
#undef AN_WRAPPER

// The window destroys its display before its widgets.
Data_display::~Data_display() {
  // Xt removes a callback only when procedure and client data both match, so this nullptr has to
  // equal the one attach passed.
  for (const Attached& a : attached_) XtRemoveCallback(a.widget, a.list, a.wrapper, nullptr);
  for (Widget w : enabled_) XtSetSensitive(w, False);
  if (font_info) XFreeFont(display, font_info);
}

bool Data_display::open_in(Analyzer_window* w) {
  awp = w;
  experiment = w->experiment;
  display = XtDisplay(w->anal_shell);
  XtVaGetValues(w->draw_area1, XmNdepth, &depth, XmNbackground, &background, XmNforeground,
                &foreground, nullptr);
  // On failure font_info stays null, which the destructor tests before freeing.
  font_info = XLoadQueryFont(display, "fixed");
  return font_info != nullptr;
}

void Data_display::attach(Widget widget, const char* list, XtCallbackProc wrapper) {
  XtVaSetValues(widget, XmNuserData, this, nullptr);
  XtAddCallback(widget, list, wrapper, nullptr);
  // Only the pointer to the list name is kept, so the name must outlive the display, as the XmN
  // constants do.
  attached_.push_back({widget, list, wrapper});
}

void Data_display::enable(std::initializer_list<Widget> widgets) {
  for (Widget w : widgets) {
    XtSetSensitive(w, True);
    enabled_.push_back(w);
  }
}

void Data_display::lay_out_areas(Analyzer_window* w, bool with_area2) {
  Widget frame = XtParent(w->draw_area2);
  if (with_area2) {
    XtManageChild(frame);
    XtManageChild(w->draw_area2);
    XtSetSensitive(w->draw_area2, True);
    XtVaSetValues(w->scroll_win, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, frame,
                  nullptr);
  } else {
    XtUnmanageChild(w->draw_area2);
    XtUnmanageChild(frame);
    XtSetSensitive(w->draw_area2, False);
    XtVaSetValues(w->scroll_win, XmNleftAttachment, XmATTACH_FORM, nullptr);
  }
}

void Data_display::attach_view(Analyzer_window* w, bool with_area2, int ver_increment,
                               int hor_increment) {
  lay_out_areas(w, with_area2);
  for (Widget area : {w->draw_area1, w->draw_area2}) {
    if (area == w->draw_area2 && !with_area2) continue;
    attach(area, XmNexposeCallback, ::repaint_proc);
    attach(area, XmNresizeCallback, ::resize_proc);
  }
  XtVaSetValues(w->scroll_win, XmNuserData, this, nullptr);
  XtVaSetValues(w->scrollbar_ver, XmNincrement, ver_increment, XmNvalue, 0, nullptr);
  XtVaSetValues(w->scrollbar_hor, XmNincrement, hor_increment, XmNvalue, 0, nullptr);
  // The drag list fires while the slider is moving and the value-changed list when it settles; one
  // wrapper serves both.
  for (const char* list : {XmNvalueChangedCallback, XmNdragCallback}) {
    attach(w->scrollbar_ver, list, ::ver_scrollbar_proc);
    attach(w->scrollbar_hor, list, ::hor_scrollbar_proc);
  }
}

int Data_display::text_width(XFontStruct* font, const std::string& text) {
  if (have_font_set)
    return XmbTextEscapement(static_cast<XFontSet>(font_set), text.c_str(), int(text.size()));
  return XTextWidth(font, text.c_str(), int(text.size()));
}

void Data_display::draw_text(Display* d, Drawable to, GC gc, int x, int y,
                             const std::string& text) {
  if (have_font_set)
    XmbDrawString(d, to, static_cast<XFontSet>(font_set), gc, x, y, text.c_str(),
                  int(text.size()));
  else
    XDrawString(d, to, gc, x, y, text.c_str(), int(text.size()));
}

void Data_display::clear_pixmap(Display* d, Drawable pm, GC gc, Pixel background,
                                Pixel foreground, int width, int height) {
  // XFillRectangle with a solid fill paints in the GC's foreground, so that colour is switched for
  // the fill.
  XSetForeground(d, gc, background);
  XFillRectangle(d, pm, gc, 0, 0, width, height);
  XSetForeground(d, gc, foreground);
}

void Data_display::widget_size(Widget w, int& width, int& height) {
  // XtVaGetValues writes through the pointer in the resource's own type, so a Dimension is needed
  // before widening to int.
  Dimension wd = 0, ht = 0;
  XtVaGetValues(w, XmNwidth, &wd, XmNheight, &ht, nullptr);
  width = wd;
  height = ht;
}

int Data_display::scroll_value(Widget scrollbar) {
  int v = 0;
  XtVaGetValues(scrollbar, XmNvalue, &v, nullptr);
  return v;
}

std::unique_ptr<Data_display> display_create(int display_type) {
  switch (display_type) {
    case DISPLAY_STATISTICS:
      return std::make_unique<Stats_display>();
    case DISPLAY_OVERVIEW:
      return std::make_unique<Overview_display>();
    // Both types share a class; init receives the type again and tells them apart.
    case DISPLAY_HISTOGRAM:
    case DISPLAY_CUMULATIVE:
      return std::make_unique<Histogram_display>();
    case DISPLAY_ADDRESS_SPACE:
      return Page_display::create();
    default:
      return nullptr;
  }
}
