// The displays of the analyzer started in process on t1: the display base's layout and
// wrappers, the sample selection's texts and messages, the overview's columns and clicks, the
// histogram's bars, toggles and Find, the statistics, the address-space map's tiles, clicks and
// properties, and each display's print against the report driver.
#include <gtest/gtest.h>

#include "coverage.h"
#include "experiment.h"
#include "exp_fixture.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "an_display.h"
#include "an_histogram_display.h"
#include "an_messages.h"
#include "an_open.h"
#include "an_overview_display.h"
#include "an_page_display.h"
#include "an_startup.h"
#include "an_stats_display.h"
#include "an_window.h"
#include "display_layout.h"
#include "internat.h"
#include "page_layout.h"
#include "wsk_test_dir.h"

namespace {

// Shared by the whole program. The fixture makes this directory its working directory, so
// experiment names such as "t1.er" can stay relative in the tests.
std::unique_ptr<Wsk_test_dir> dir;
// Null until the fixture has started the analyzer. It doubles as the "already started" mark, and
// settle() needs it set.
XtAppContext app = nullptr;

// Runs the toolkit's event loop until it is quiet. XtAppProcessEvent would block on an empty
// queue, so XtAppPending is asked first. The limit of 400 ends the loop even if handlers keep
// producing new events.
void settle() {
  for (int i = 0; i < 400 && XtAppPending(app); ++i) XtAppProcessEvent(app, XtIMAll);
  // The first loop may only have queued requests. XSync sends them and waits for the server, so
  // the exposures and resizes they cause are in the queue for the second loop. False keeps those
  // events; True would throw them away.
  XSync(XtDisplay(base_window->anal_shell), False);
  for (int i = 0; i < 400 && XtAppPending(app); ++i) XtAppProcessEvent(app, XtIMAll);
}

// XmTextFieldGetString hands out an allocated copy that the caller frees. A null result becomes an
// empty string, and XtFree accepts null.
std::string text_of(Widget w) {
  char* t = XmTextFieldGetString(w);
  std::string s = t ? t : "";
  XtFree(t);
  return s;
}

std::string footer() { return label_text(base_window->anal_footer); }

// Switches as a user would, through the data menu and then the display setting, and settles so
// that the new display is laid out and drawn before the caller looks at it.
void show(int data, int display) {
  data_menu_select(base_window, data);
  display_setting_select(base_window, display);
  settle();
}

// The drawing area's pixels.
struct Image {
  // Owned by this struct and freed in its destructor. A copy would free it a second time, so keep
  // an Image as a local and pass it by reference.
  XImage* image;
  explicit Image(Widget area) {
    // The image is a snapshot. Pending exposures have to be drawn before it is taken, and a test
    // that changes the display afterwards needs a new Image.
    settle();
    // XmNwidth and XmNheight are Dimension resources. XtVaGetValues writes through the pointer in
    // the resource's own size, so the variables must have exactly that type.
    Dimension w = 0, h = 0;
    XtVaGetValues(area, XmNwidth, &w, XmNheight, &h, nullptr);
    // XGetImage reads the window itself, so the area must be mapped and lie on the screen;
    // otherwise the server answers with an error.
    image = XGetImage(XtDisplay(area), XtWindow(area), 0, 0, w, h, AllPlanes, ZPixmap);
  }
  ~Image() { XDestroyImage(image); }
  unsigned long at(int x, int y) const { return XGetPixel(image, x, y); }
};

// Whether one of the display wrappers is on the widget's callback list.
bool has_wrapper(Widget w, const char* list_name) {
  XtCallbackList list = nullptr;
  XtVaGetValues(w, list_name, &list, nullptr);
  // The callbacks are compared by address, so others on the same list are ignored. A new wrapper
  // has to be added here, or the tests that expect none would pass with it still installed.
  const XtCallbackProc wrappers[] = {event_proc,        repaint_proc,      resize_proc,
                                     ver_scrollbar_proc, hor_scrollbar_proc, props_notify_proc,
                                     all_none_proc,     toggle_proc,       find_proc};
  // Xt ends a callback list with an entry whose callback is null. The list pointer itself stays
  // null for a widget without callbacks.
  for (int i = 0; list && list[i].callback; ++i)
    for (XtCallbackProc p : wrappers)
      if (list[i].callback == p) return true;
  return false;
}

// The tests tell ink from paper by comparing pixels with this value, so they do not depend on the
// colours in use.
Pixel foreground_of(Widget w) {
  Pixel p = 0;
  XtVaGetValues(w, XmNforeground, &p, nullptr);
  return p;
}

// The metrics of "fixed", the font the displays draw with.
struct Fixed_metrics {
  // The height is ascent plus descent. char_width is the width of "0", which stands for any
  // character because the font is monospaced.
  int ascent, height, char_width;
};
Fixed_metrics fixed_metrics() {
  Display* d = XtDisplay(base_window->anal_shell);
  XFontStruct* font = XLoadQueryFont(d, "fixed");
  const Fixed_metrics m{font->ascent, font->ascent + font->descent, XTextWidth(font, "0", 1)};
  XFreeFont(d, font);
  return m;
}

class Displays : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The analyzer is started once per process. When the suite is set up again, as under a
    // repeated run, the running window is kept.
    if (app) return;
    dir = std::make_unique<Wsk_test_dir>("an_displays");
    // Must come before the start: the analyzer gets "t1.er" as a relative name, and the report
    // driver run later inherits this directory too.
    ASSERT_EQ(chdir(dir->str().c_str()), 0);
    fixture::Experiment_files e = fixture::t1(4);
    // The name in the pointer file has to match the one given to write_experiment below. The other
    // helpers that write experiments keep the same pairing.
    e.pointer = fixture::pointer_file(4, "host", "t1.exp");
    fixture::write_experiment(dir->str(), e, "t1", "t1.exp");
    // The expected texts are the built-in English ones. A message catalogue or resource path from
    // the caller's environment could change them.
    unsetenv("NLSPATH");
    unsetenv("XFILESEARCHPATH");
    unsetenv("TGI_SERVER_PROCID");
    // Static, like words and argv below, because argv points into these strings and must stay
    // valid after this function returns. FORGEBAY_STAGE must be set, since a std::string cannot be
    // built from null.
    static std::string program = std::string(std::getenv("FORGEBAY_STAGE")) +
                                 "/forgebay/bin/analyzer";
    static std::vector<std::string> words = {program, "t1.er"};
    static std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // The argument vector ends with a null pointer, as main's does. The count passed below is that
    // of words, so the null is not counted.
    argv.push_back(nullptr);
    app = analyzer_start(int(words.size()), argv.data());
    settle();
  }
  // The tests share one window, so each starts from the overview with both samples selected. A
  // test that opens another experiment must open t1 again before it ends, because this does not.
  void SetUp() override {
    show(DATA_PROCESS_TIMES, DISPLAY_OVERVIEW);
    select("1-2");
  }
  // Loads the text as a sample selection, with the footer as the place for messages. Returns 1 for
  // an accepted text, the empty one included, and 0 for a refused one.
  static int select(const std::string& text) {
    const int r = base_window->sample_selection.load_sel(text, base_window->anal_footer);
    settle();
    return r;
  }
};

TEST(DisplayCreate, AddressSpaceMakesAPageDisplay) {
  EXPECT_NE(dynamic_cast<Page_display*>(Page_display::create().get()), nullptr);
  EXPECT_NE(dynamic_cast<Page_display*>(display_create(DISPLAY_ADDRESS_SPACE).get()), nullptr);
  // A number that names no display yields null and not some default display.
  EXPECT_EQ(display_create(5), nullptr);
}

TEST_F(Displays, BaseLaysOutTheAreasAndTakesItsWrappersAlong) {
  Analyzer_window* w = base_window;
  // Tells which layout is in force. The scrolled window hangs on a widget while the second drawing
  // area is shown, and on the form itself once that area is unmanaged and its room is free.
  auto attachment = [&] {
    // XmNleftAttachment is an unsigned char resource; a wider variable would be filled only in
    // part.
    unsigned char a = 0;
    XtVaGetValues(w->scroll_win, XmNleftAttachment, &a, nullptr);
    return a;
  };
  EXPECT_TRUE(XtIsManaged(w->draw_area2));
  EXPECT_EQ(attachment(), XmATTACH_WIDGET);
  EXPECT_TRUE(has_wrapper(w->draw_area1, XmNinputCallback));
  EXPECT_TRUE(XtIsSensitive(w->details_btn));

  show(DATA_USER_TIME, DISPLAY_HISTOGRAM);
  EXPECT_FALSE(XtIsManaged(w->draw_area2));
  EXPECT_EQ(attachment(), XmATTACH_FORM);
  // The overview's wrappers and items are gone; the histogram's are there.
  for (auto [widget, list] : {std::pair{w->draw_area1, XmNinputCallback},
                              {w->draw_area2, XmNexposeCallback},
                              {w->details_btn, XmNactivateCallback},
                              {w->select_all_btn, XmNactivateCallback},
                              {w->fixed_tgl, XmNvalueChangedCallback}})
    EXPECT_FALSE(has_wrapper(widget, list)) << XtName(widget) << list;
  for (Widget grey : {w->details_btn, w->column_width_cbtn, w->select_all_btn,
                      w->select_none_btn})
    EXPECT_FALSE(XtIsSensitive(grey)) << XtName(grey);
  EXPECT_TRUE(has_wrapper(w->find_apply_btn, XmNactivateCallback));
  EXPECT_TRUE(XtIsSensitive(w->find_btn));

  // The step from histogram to statistics shows that the wrappers installed a moment ago are
  // removed as well, not just those of the display the window started with.
  show(DATA_STATISTICS, DISPLAY_STATISTICS);
  for (auto [widget, list] : {std::pair{w->find_apply_btn, XmNactivateCallback},
                              {w->values_tgl, XmNvalueChangedCallback},
                              {w->long_tgl, XmNvalueChangedCallback}})
    EXPECT_FALSE(has_wrapper(widget, list)) << XtName(widget) << list;
  for (Widget grey : {w->find_btn, w->sort_by_cbtn, w->hist_names_cbtn})
    EXPECT_FALSE(XtIsSensitive(grey)) << XtName(grey);
  // One expose wrapper: the statistics' own.
  XtCallbackList list = nullptr;
  XtVaGetValues(w->draw_area1, XmNexposeCallback, &list, nullptr);
  int count = 0;
  // Adds one for each occurrence of the repaint wrapper. A display that left its own behind would
  // make this 2 and have the area painted twice per exposure.
  for (int i = 0; list && list[i].callback; ++i) count += list[i].callback == repaint_proc;
  EXPECT_EQ(count, 1);

  show(DATA_PROCESS_TIMES, DISPLAY_OVERVIEW);
  EXPECT_TRUE(XtIsManaged(w->draw_area2));
  EXPECT_EQ(attachment(), XmATTACH_WIDGET);
}

TEST_F(Displays, SelectionTextsAndMessages) {
  // The texts cover the four outcomes: accepted and normalised ("2,1" becomes "1-2"), unreadable,
  // readable but outside 1 to 2, and empty. A number too large to hold counts as unreadable, and a
  // lone comma as empty.
  struct Case {
    const char* text;
    int result;
    // Null here or in gauge means the value is not checked in that case.
    const char* shown;
    const char* message;
    const char* gauge;
  } cases[] = {
      {"2,1", 1, "1-2", "", "(100% of total data shown)"},
      {" 1 ", 1, "1", "", "(50% of total data shown)"},
      {"x", 0, nullptr, "Sample selection unrecognized. Please reenter.", nullptr},
      {"99999999999", 0, nullptr, "Sample selection unrecognized. Please reenter.", nullptr},
      {"1-3", 0, nullptr, "Range out of bounds. Please enter new range. [1-2]", nullptr},
      {"0", 0, nullptr, "Range out of bounds. Please enter new range. [1-2]", nullptr},
      {",", 1, "", "No Sample Selected", "(0% of total data shown)"},
      {"", 1, "", "No Sample Selected", "(0% of total data shown)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select(c.text), c.result) << c.text;
    EXPECT_EQ(footer(), c.message) << c.text;
    if (c.shown) {
      EXPECT_EQ(text_of(base_window->samples_text), c.shown) << c.text;
    }
    if (c.gauge) {
      EXPECT_EQ(label_text(base_window->gauge_label), c.gauge) << c.text;
    }
    // A refused text leaves no ranges at all. The selection from the case before is dropped, not
    // kept.
    if (!c.result) {
      EXPECT_EQ(base_window->sample_selection.get_nrange(), 0) << c.text;
    }
  }
  // An empty selection greys Print and hides its dialog.
  XtManageChild(base_window->print_form);
  select("");
  EXPECT_FALSE(XtIsSensitive(base_window->print_btn));
  EXPECT_FALSE(XtIsManaged(base_window->print_form));
  select("1");
  EXPECT_TRUE(XtIsSensitive(base_window->print_btn));
}

TEST_F(Displays, ArrowsStepAndGreyAtTheEnds) {
  // With nothing selected, the next arrow starts at the first sample and the previous arrow at the
  // last. That is also why both arrows stay usable for an empty selection at the end of this test.
  Analyzer_window* w = base_window;
  struct Case {
    const char* before;
    bool next;
    const char* after;
  } cases[] = {
      {"", true, "1"}, {"", false, "2"}, {"1", true, "2"}, {"2", false, "1"},
  };
  for (const Case& c : cases) {
    select(c.before);
    sample_button_notify(w, c.next);
    settle();
    EXPECT_EQ(text_of(w->samples_text), c.after) << c.before << c.next;
  }
  select("1");
  EXPECT_FALSE(XtIsSensitive(w->prev_sample_button));
  EXPECT_TRUE(XtIsSensitive(w->next_sample_button));
  select("2");
  EXPECT_TRUE(XtIsSensitive(w->prev_sample_button));
  EXPECT_FALSE(XtIsSensitive(w->next_sample_button));
  select("");
  EXPECT_TRUE(XtIsSensitive(w->prev_sample_button));
  EXPECT_TRUE(XtIsSensitive(w->next_sample_button));
}

TEST_F(Displays, OverviewColumnsAndClicks) {
  Analyzer_window* w = base_window;
  // Selecting just the second sample gives one flat and one raised column, so both forms are
  // measured in the same picture.
  select("2");
  auto* ovw = dynamic_cast<Overview_display*>(w->current_display.get());
  ASSERT_NE(ovw, nullptr);
  EXPECT_EQ(ovw->gap_width(), 6);
  // A copy of the boxes as they lie now. It goes stale as soon as the selection changes, because
  // raised columns move.
  const auto boxes = ovw->selectables();
  ASSERT_EQ(boxes.size(), 2u);
  const int ascent = fixed_metrics().ascent;
  // Column 1 after the start marker and a gap; column 2 raised 3 pixels over its shadow.
  EXPECT_EQ(boxes[0].x, 39 + 6);
  EXPECT_EQ(boxes[0].width, 25);
  EXPECT_EQ(boxes[0].y, 15);
  // The flat position would be 39 + 6 + 25 + 6 = 76. Raising takes 3 off both x and y, giving 73
  // and 12, and the box grows by the same 3 to a width of 28.
  EXPECT_EQ(boxes[1].x, 39 + 6 + 25 + 6 - 3);
  EXPECT_EQ(boxes[1].width, 28);
  EXPECT_EQ(boxes[1].y, 12);

  // Column 1's User block: 150 pixels of the pattern fe ff ef ff below the top line.
  const Image img(w->draw_area1);
  const Pixel fg = foreground_of(w->draw_area1);
  const int x = boxes[0].x, top = 15 + ascent + 10;
  const unsigned char rows[] = {0xfe, 0xff, 0xef, 0xff};
  // The loops start 3 pixels in and stop short of the last row and column, which keeps them off
  // the outline and compares the fill pattern alone.
  for (int py = top + 3; py < top + 150 - 1; ++py)
    for (int px = x + 3; px < x + 25 - 1; ++px) {
      // The lowest bit is the leftmost pixel. The remainders are taken from window coordinates and
      // not from the block's corner, so the pattern runs on a grid fixed to the window.
      const bool set = rows[py % 4] >> (px % 8) & 1;
      ASSERT_EQ(img.at(px, py) == fg, set) << px << "," << py;
    }
  // The block's bottom line at 150, the System block's at 200.
  EXPECT_EQ(img.at(x + 1, top + 150), fg);
  EXPECT_EQ(img.at(x + 1, top + 200), fg);
  EXPECT_NE(img.at(x + 1, top + 199), fg);
  // The shadow of the selected column 2: 4 pixels right of it.
  const int x2 = 39 + 6 + 25 + 6;
  EXPECT_EQ(img.at(x2 + 25, top + 100), fg);
  EXPECT_EQ(img.at(x2 + 24, top + 100), fg);

  // Button 1 on column 1 selects just it; button 2 on it takes it away.
  auto press = [&](int button_mask, const Ovw_selectable& b) {
    XEvent e{};
    e.type = ButtonRelease;
    e.xbutton.x = b.x + b.width / 2;
    e.xbutton.y = b.y + 100;
    e.xbutton.state = button_mask;
    XmDrawingAreaCallbackStruct cb{XmCR_INPUT, &e, XtWindow(w->draw_area1)};
    XtCallCallbacks(w->draw_area1, XmNinputCallback, &cb);
    settle();
  };
  press(Button1Mask, boxes[0]);
  EXPECT_EQ(text_of(w->samples_text), "1");
  EXPECT_TRUE(XtIsSensitive(w->select_all_btn));
  EXPECT_TRUE(XtIsSensitive(w->select_none_btn));
  // The boxes are fetched again because the last click raised column 1 and lowered column 2.
  press(Button2Mask, ovw->selectables()[0]);
  EXPECT_EQ(text_of(w->samples_text), "");
  EXPECT_EQ(footer(), "No Sample Selected");
  EXPECT_FALSE(XtIsSensitive(w->select_none_btn));
  // Button 2 works as a switch: on the selected column above it removed the sample, on this
  // unselected one it adds it.
  press(Button2Mask, ovw->selectables()[1]);
  EXPECT_EQ(text_of(w->samples_text), "2");

  // Select All, then a scroll value past the end.
  XtCallCallbacks(w->select_all_btn, XmNactivateCallback, nullptr);
  settle();
  EXPECT_EQ(text_of(w->samples_text), "1-2");
  EXPECT_FALSE(XtIsSensitive(w->select_all_btn));
  // The maximum is raised to 20 first so that the scroll bar accepts a value of 10, far more than
  // two samples need. The callback must then bring the bar back into range: maximum 4 and slider 1
  // leave 3 as the largest value.
  XtVaSetValues(w->scrollbar_hor, XmNmaximum, 20, XmNsliderSize, 1, XmNvalue, 10, nullptr);
  XtCallCallbacks(w->scrollbar_hor, XmNvalueChangedCallback, nullptr);
  int max = 0, value = 0, slider = 0;
  XtVaGetValues(w->scrollbar_hor, XmNmaximum, &max, XmNvalue, &value, XmNsliderSize, &slider,
                nullptr);
  EXPECT_EQ(max, 4);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(slider, 1);
  // At value 3 the view starts beyond the last column, so there is nothing left to click on.
  EXPECT_TRUE(ovw->selectables().empty());
}

TEST_F(Displays, HistogramBarsTogglesAndFind) {
  Analyzer_window* w = base_window;
  show(DATA_USER_TIME, DISPLAY_HISTOGRAM);
  auto* hist = dynamic_cast<Histogram_display*>(w->current_display.get());
  ASSERT_NE(hist, nullptr);
  Dimension form_width = 0;
  XtVaGetValues(w->anal_form, XmNwidth, &form_width, nullptr);
  EXPECT_EQ(hist->bar_width_pixels(), hist_bar_width(form_width));
  EXPECT_FALSE(XtIsSensitive(w->hist_names_cbtn));  // t1 is not a C++ program

  // Rows of main (0.05), foo (0.03) and bar (0): bars end at 20 + bar_width.
  {
    const Image img(w->draw_area1);
    const Pixel fg = foreground_of(w->draw_area1);
    // The x of the vertical axis. Bars are aligned to it and grow to the left, so a bar's length
    // is this value less its left end.
    const int right = 20 + hist->bar_width_pixels();
    // Walks from the left edge to the first foreground pixel. It stops at the axis, so a row
    // without a bar gives a length of 0.
    auto bar_left = [&](int y) {
      int x = 0;
      while (x < right && img.at(x, y) != fg) ++x;
      return x;
    };
    // The rows' bottom lines.
    const int ascent = fixed_metrics().ascent;
    const int rh = hist->row_height_pixels();
    // A row's bottom line lies one row height below its top, with 5 pixels between rows. The
    // checks go half a row up from that line, which hits the middle of the bar.
    const int main_y = 20 + ascent + 10 + rh, foo_y = main_y + 5 + rh;
    const int bar_width = hist->bar_width_pixels();
    EXPECT_EQ(right - bar_left(main_y - rh / 2), bar_width);
    // The largest value fills the full width and the others are scaled to it: 0.03 / 0.05 = 0.6,
    // so a full width of 200 pixels would give foo a bar of 120.
    EXPECT_EQ(right - bar_left(foo_y - rh / 2), int(round_half_up(bar_width * 0.6)));
    EXPECT_NE(img.at(right - 5, foo_y + 5 + rh - rh / 2), fg);  // bar: no bar
    EXPECT_EQ(img.at(right, foo_y + 5 + rh - rh / 2), fg);      // only the axis
  }

  // As a click does: a set toggle of the radio menu reports itself set again.
  auto toggle = [&](Widget t) {
    // XmToggleButtonSetState does not call the callbacks when the state stays the same. For a
    // toggle that is already set they are therefore called directly with a made-up call structure.
    if (XmToggleButtonGetState(t)) {
      XmToggleButtonCallbackStruct cb{XmCR_VALUE_CHANGED, nullptr, True};
      XtCallCallbacks(t, XmNvalueChangedCallback, &cb);
    } else {
      XmToggleButtonSetState(t, True, True);
    }
    settle();
  };
  toggle(w->names_tgl);
  EXPECT_EQ(footer(), "");
  toggle(w->names_tgl);
  EXPECT_EQ(footer(), "List already sorted by name");
  // Long names are what the display starts with, so even the first click is answered with a
  // message.
  toggle(w->long_tgl);
  EXPECT_EQ(footer(), "List already has long names");
  toggle(w->values_tgl);
  EXPECT_EQ(footer(), "");

  // Types the text into the Find dialog, presses Apply and returns the dialog's own message. An
  // empty result means the text was found.
  auto find = [&](const char* text) {
    XmTextFieldSetString(w->find_ss_text, const_cast<char*>(text));
    XtCallCallbacks(w->find_apply_btn, XmNactivateCallback, nullptr);
    settle();
    return label_text(w->find_footer);
  };
  EXPECT_EQ(find("fo"), "");
  EXPECT_EQ(hist->first_row(), 2);  // foo, the second item, is the first row shown
  EXPECT_EQ(find("zz"), "String <zz> not found.");
  // A failed search leaves the list where the last successful one put it.
  EXPECT_EQ(hist->first_row(), 2);
  EXPECT_EQ(find(""), "No string to search");
  // Reset brings back "fo", the last text that was found. Neither the later "zz" nor the empty
  // text replaced it.
  XtCallCallbacks(w->find_reset_btn, XmNactivateCallback, nullptr);
  EXPECT_EQ(text_of(w->find_ss_text), "fo");

  // A names switch keeps the scroll position; a sort switch goes back to the top.
  toggle(w->short_tgl);
  EXPECT_EQ(hist->first_row(), 2);
  toggle(w->names_tgl);
  EXPECT_EQ(hist->first_row(), 0);
  // Puts sorting and names back as they were at the start, since the window and its toggles are
  // shared with the tests that follow.
  toggle(w->values_tgl);
  toggle(w->long_tgl);
}

TEST_F(Displays, SegmentsDialogAppliesOnlyWhatChanged) {
  Analyzer_window* w = base_window;
  // The leading asterisk in the names makes XtNameToWidget search at any depth below the form, so
  // the tests do not depend on how the dialog is nested.
  auto press = [&](const char* name) {
    XtCallCallbacks(XtNameToWidget(w->cov_form, name), XmNactivateCallback, nullptr);
    settle();
  };
  auto selected = [&] {
    int n = 0;
    XtVaGetValues(w->cov_list, XmNselectedItemCount, &n, nullptr);
    return n;
  };
  // Two states are at work here: the list's highlighting is the pending choice, and the segment's
  // included flag is the applied one. OK copies the first to the second, Reset the second to the
  // first.
  Segment* segment = w->coverage->segments.fetch(0);
  ASSERT_TRUE(segment->included);
  ASSERT_EQ(selected(), 1);
  press("*cov_ok_btn");  // nothing pending: nothing happens
  EXPECT_EQ(w->coverage->changed, 0);
  press("*cov_none_btn");
  EXPECT_EQ(selected(), 0);
  press("*cov_reset_btn");
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(segment->included);
  // The same press as before, this time followed by OK, so the flag really changes. After OK no
  // new selection is reported as pending.
  press("*cov_none_btn");
  press("*cov_ok_btn");
  EXPECT_FALSE(segment->included);
  EXPECT_FALSE(w->coverage->new_selection());
  // Includes the segment again; otherwise the coverage would stay without it after this test.
  press("*cov_all_btn");
  EXPECT_EQ(selected(), 1);
  press("*cov_ok_btn");
  EXPECT_TRUE(segment->included);
}

// t1 stretched to SAMPLES samples of one second each.
void write_long_t1(const std::string& name, int samples) {
  fixture::Experiment_files e = fixture::t1(4);
  e.pointer = fixture::pointer_file(4, "host", name + ".exp");
  // t1's overview file consists of three records of equal length, so a third of it is the size of
  // one.
  const std::size_t usage = e.files["overview"].size() / 3;
  std::string& journal = e.files["journal"];
  // Cuts the journal from the line for the third record to its end. The loop and the closing lines
  // below write that part anew for the longer run.
  journal.erase(journal.find("overview " + std::to_string(2 * usage)));
  for (int k = 2; k <= samples; ++k) {
    e.files["overview"] += fixture::usage_record(4, {double(k), 0.5 * k, 0.25 * k, 0, 0});
    journal += "overview " + std::to_string(k * usage) + " " + std::to_string(usage) + "\n";
    // A sample_new line starts the next sample, so the last one gets none. For 8 samples the loop
    // writes them at 2.0 to 7.0, and the run then closes with sample_off and exit at 8.0.
    if (k < samples) journal += "sample_new " + std::to_string(k) + ".0 " + std::to_string(k) + "\n";
  }
  journal += "sample_off " + std::to_string(samples) + ".0\nexit " + std::to_string(samples) +
             ".0\n";
  fixture::write_experiment(dir->str(), e, name, name + ".exp");
}

// The arrows on an experiment of 8 samples: stepping back into a block restores it.
TEST_F(Displays, ArrowsRestoreTheBlockTheyLeft) {
  Analyzer_window* w = base_window;
  write_long_t1("t8", 8);
  ASSERT_EQ(open_experiment("t8.er", w), 0);
  settle();
  ASSERT_EQ(w->experiment->size(), 8);
  // Stepping forward from "3-5" goes to 6, just past the block, and backward to 2, just before it.
  // Returning restores the whole block even after two steps away: 6, 7, 6, then "3-5". With
  // several ranges, as in "1,3", the step goes from the outermost sample to 4.
  struct Case {
    const char* start;
    std::vector<bool> steps;  // true: next
    std::vector<const char*> shown;
  } cases[] = {
      {"3-5", {true, false}, {"6", "3-5"}},
      {"3-5", {false, true}, {"2", "3-5"}},
      {"3-5", {true, true, false, false}, {"6", "7", "6", "3-5"}},
      {"", {true}, {"1"}},
      {"", {false}, {"8"}},
      {"1,3", {true}, {"4"}},
  };
  for (const Case& c : cases) {
    select(c.start);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      sample_button_notify(w, c.steps[i]);
      settle();
      EXPECT_EQ(text_of(w->samples_text), c.shown[i]) << c.start << " step " << i;
    }
  }
  // A typed selection forgets the block.
  select("3-5");
  sample_button_notify(w, true);
  // Handles the text field as if the user had entered its present content, "6". The block is
  // forgotten by this, so the step back gives 5 and not "3-5".
  samples_notify_proc(w);
  sample_button_notify(w, false);
  EXPECT_EQ(text_of(w->samples_text), "5");
  // Two ranges: Select All and Select None both stay available.
  select("1-2,4");
  EXPECT_TRUE(XtIsSensitive(w->select_all_btn));
  EXPECT_TRUE(XtIsSensitive(w->select_none_btn));
  ASSERT_EQ(open_experiment("t1.er", w), 0);
  settle();
}

// Recompute results worded by display: t1 variants opened in turn.
TEST_F(Displays, FailedRecomputesAreWordedByDisplay) {
  Analyzer_window* w = base_window;
  // "pc" keeps profiling but without stacks, which the cumulative display needs. "unprofiled"
  // turns profiling off just before the second sample starts, so sample 2 alone has no data.
  // "plain" replaces a word by itself and is the control case that must give no message.
  struct Case {
    const char* name;
    const char* journal_from;  // replaced in t1's journal
    const char* journal_to;
    int data, display;
    const char* samples;
    const char* message;
  } cases[] = {
      {"pc", "profile_mode stack", "profile_mode pc_only", DATA_USER_TIME, DISPLAY_CUMULATIVE,
       "1-2", "Stack Profiling data not available for this experiment"},
      {"unprofiled", "sample_new 1.0 1", "profile_mode off\nsample_new 1.0 1", DATA_USER_TIME,
       DISPLAY_HISTOGRAM, "2", "Profiling data not available for this sample selection"},
      {"plain", "exit", "exit", DATA_USER_TIME, DISPLAY_CUMULATIVE, "1-2", ""},
  };
  for (const Case& c : cases) {
    fixture::Experiment_files e = fixture::t1(4);
    e.pointer = fixture::pointer_file(4, "host", std::string(c.name) + ".exp");
    std::string& journal = e.files["journal"];
    // Replaces the first occurrence. The text must be present in the journal, because
    // std::string::replace throws when find has returned npos.
    journal.replace(journal.find(c.journal_from), std::strlen(c.journal_from), c.journal_to);
    fixture::write_experiment(dir->str(), e, c.name, std::string(c.name) + ".exp");
    ASSERT_EQ(open_experiment((std::string(c.name) + ".er").c_str(), w), 0) << c.name;
    show(c.data, c.display);
    select(c.samples);
    EXPECT_EQ(footer(), c.message) << c.name;
    // Print is available exactly when there is no message: the expression is true for an empty
    // text.
    EXPECT_EQ(XtIsSensitive(w->print_btn), !*c.message) << c.name;
  }
  ASSERT_EQ(open_experiment("t1.er", w), 0);
  settle();
}

TEST_F(Displays, StatisticsLinesShareTheirSeparatorColumn) {
  Analyzer_window* w = base_window;
  show(DATA_STATISTICS, DISPLAY_STATISTICS);
  auto* stats = dynamic_cast<Stats_display*>(w->current_display.get());
  ASSERT_NE(stats, nullptr);
  const Stats_layout& lay = stats->layout();
  int width = 0, height = 0;
  Dimension wd = 0, ht = 0;
  XtVaGetValues(w->draw_area1, XmNwidth, &wd, XmNheight, &ht, nullptr);
  width = wd;
  height = ht;
  // Taller than the area: it scrolls by whole lines.
  ASSERT_GT(lay.line_height * stats->lines() + lay.top_margin, height);
  int increment = 0, page = 0;
  XtVaGetValues(w->scrollbar_ver, XmNincrement, &increment, XmNpageIncrement, &page, nullptr);
  EXPECT_EQ(increment, lay.line_height);
  // The page step is the height rounded down to whole lines: at a height of 300 and lines of 14,
  // 21 lines make 294.
  EXPECT_EQ(page, height / lay.line_height * lay.line_height);

  // Every shown line: the label ends at the separator's colon, two blanks follow it.
  const Image img(w->draw_area1);
  const Pixel fg = foreground_of(w->draw_area1);
  // Whether a foreground pixel lies in the rectangle, with x1 and y1 left out. It is cut to the
  // image because XGetPixel must not be asked for points outside it.
  auto inked = [&](int x0, int x1, int y0, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = x0; x < std::min(x1, width); ++x)
        if (img.at(x, y) == fg) return true;
    return false;
  };
  const int sep = stats->separator_x(), cw = lay.char_width;
  // Stops at the last line that fits completely, since a line cut off at the bottom might show no
  // ink in the tested band.
  for (int line = 0; (line + 1) * lay.line_height + lay.top_margin < height; ++line) {
    // The band is half a line high and reaches a third of a line below the line's nominal
    // position. It is narrow enough to keep the neighbouring lines' ink out.
    const int bottom = lay.top_margin + line * lay.line_height + lay.line_height / 3;
    const int top = bottom - lay.line_height / 2;
    // Three cells are tested around the separator's x: the label's last character just before it,
    // the colon in its own cell, and then two cells that must be empty.
    EXPECT_TRUE(inked(sep - cw, sep, top, bottom)) << line;
    EXPECT_TRUE(inked(sep, sep + cw, top, bottom)) << line;
    EXPECT_FALSE(inked(sep + cw, sep + 3 * cw, top, bottom)) << line;
  }
}

// Without a sample_off line the experiment has no sampled time: the gauge shows 0%.
TEST_F(Displays, GaugeWithoutSampledTime) {
  Analyzer_window* w = base_window;
  fixture::Experiment_files e = fixture::t1(4);
  e.pointer = fixture::pointer_file(4, "host", "open.exp");
  std::string& journal = e.files["journal"];
  // The erased length includes the time and the line end, so the following journal line stays
  // whole.
  journal.erase(journal.find("sample_off"), std::strlen("sample_off 2.0\n"));
  fixture::write_experiment(dir->str(), e, "open", "open.exp");
  ASSERT_EQ(open_experiment("open.er", w), 0);
  settle();
  EXPECT_EQ(label_text(w->gauge_label), "(0% of total data shown)");
  ASSERT_EQ(open_experiment("t1.er", w), 0);
  settle();
}

// A file that cannot be opened reads as empty, and two missing files would compare equal. The
// caller therefore asserts first that both the print and the driver succeeded.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A display's print and the report driver's output for the same data.
TEST_F(Displays, PrintsWriteWhatTheReportDriverWrites) {
  // The driver lies beside the stage directory, not in it, hence the step up.
  const std::string driver = std::string(std::getenv("FORGEBAY_STAGE")) +
                             "/../tests/drivers/pf_report_driver";
  struct Case {
    int data, display;
    const char* report;
    const char* options;
  } cases[] = {
      {DATA_PROCESS_TIMES, DISPLAY_OVERVIEW, "overview", ""},
      {DATA_USER_TIME, DISPLAY_HISTOGRAM, "histogram", "-l 0 -d 0 -v -o"},
      {DATA_STATISTICS, DISPLAY_STATISTICS, "statistics", ""},
      {DATA_ADDRESS_SPACE, DISPLAY_ADDRESS_SPACE, "pages", ""},
  };
  for (const Case& c : cases) {
    show(c.data, c.display);
    select("1");
    // Only the output name is set and the other parameters keep their defaults. The options in the
    // table make the driver produce the same form.
    Print_params params;
    params.name = dir->str() + "/" + c.report + ".shown";
    if (c.display == DISPLAY_STATISTICS) base_window->experiment->purge();
    ASSERT_EQ(base_window->current_display->print(params), 0) << c.report;
    const std::string expected = dir->str() + "/" + c.report + ".driver";
    // "-s 1-1" is the driver's way of writing the selection "1" made above. Its relative "t1.er"
    // is found because the child process inherits the working directory.
    const std::string command = driver + " t1.er " + c.report + " -s 1-1 " + c.options +
                                " -f " + expected;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(read_file(params.name), read_file(expected)) << c.report;
  }
}

}  // namespace

namespace {

std::string sp_field(const char* name) {
  return text_of(XtNameToWidget(base_window->sp_dialog, name));
}
std::string sp_label(const char* name) {
  return label_text(XtNameToWidget(base_window->sp_dialog, name));
}

TEST_F(Displays, SampleDetailsSummariseTheSelection) {
  Analyzer_window* w = base_window;
  XtCallCallbacks(w->details_btn, XmNactivateCallback, nullptr);
  settle();
  EXPECT_TRUE(XtIsManaged(w->sp_dialog));
  EXPECT_TRUE(XtIsSensitive(w->sp_dialog));
  EXPECT_EQ(sp_field("*sp_samples_text"), "1-2");
  EXPECT_EQ(sp_label("*sp_perc_label"), "(100%)");
  EXPECT_EQ(sp_field("*sp_st_text"), "0.00");
  EXPECT_EQ(sp_field("*sp_et_text"), "2.00");
  EXPECT_EQ(sp_field("*sp_dur_text"), "2.00");
  // The percentages are shares of the selection's duration: 1.00 of 2.00 seconds is 50.0%, 0.50 is
  // 25.0% and 0.30 is 15.0%.
  EXPECT_EQ(sp_field("*sp_user_text"), "1.00 (50.0%)");
  EXPECT_EQ(sp_field("*sp_sys_text"), "0.50 (25.0%)");
  EXPECT_EQ(sp_field("*sp_io_text"), "0.30 (15.0%)");
  EXPECT_EQ(sp_label("*sp_sp_label"), "Stack Profiling, resolution 10 ms");
  EXPECT_EQ(sp_label("*sp_wsd_label"), "Working Set Data");

  // Nothing selected: the share drops, the rest stays, the dialog greys.
  select("");
  // The button is pressed again so that the dialog, which is already open, takes up the changed
  // selection.
  XtCallCallbacks(w->details_btn, XmNactivateCallback, nullptr);
  settle();
  EXPECT_EQ(sp_label("*sp_perc_label"), "(0%)");
  EXPECT_EQ(sp_field("*sp_user_text"), "1.00 (50.0%)");
  EXPECT_FALSE(XtIsSensitive(w->sp_dialog));
  // The dialog outlives the test. It is made sensitive again and closed so that later tests find
  // it as this one did.
  XtSetSensitive(w->sp_dialog, True);
  XtUnmanageChild(w->sp_dialog);
}

}  // namespace

namespace {

// Writes t1 as NAME with EDIT applied to its files and opens it in the first window.
void open_t1_variant(const std::string& name,
                     const std::function<void(fixture::Experiment_files&)>& edit) {
  // The edit runs after the pointer file is in place, so it sees the complete set of files. The
  // helper has to return void because ASSERT_EQ leaves it with a plain return, which does not end
  // the calling test.
  fixture::Experiment_files e = fixture::t1(4);
  e.pointer = fixture::pointer_file(4, "host", name + ".exp");
  edit(e);
  fixture::write_experiment(dir->str(), e, name, name + ".exp");
  ASSERT_EQ(open_experiment((name + ".er").c_str(), base_window), 0) << name;
  settle();
}

void replace_in(std::string& text, const std::string& from, const std::string& to) {
  // Changes the first occurrence. A text that is not there fails the test, which would otherwise
  // run on an unaltered experiment.
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Replaces t1's working set and the journal line that locates it.
void set_working_set(fixture::Experiment_files& e, std::uint32_t page_size,
                     const std::vector<fixture::Page_map>& maps,
                     const std::vector<std::uint32_t>& names) {
  std::string& journal = e.files["journal"];
  // The line is found by the size of the old working set, so this must be worked out before the
  // file is replaced below.
  const std::string old_line = "working_set 0 " + std::to_string(e.files["working_set"].size());
  std::uint32_t table = 0;
  e.files["working_set"] = fixture::working_set(4, page_size, maps, names, &table);
  const std::size_t at = journal.find(old_line);
  ASSERT_NE(at, std::string::npos);
  // Everything up to the line end is exchanged, so the old table offset goes along with the old
  // size. The new offset was filled in by fixture::working_set.
  journal.replace(at, journal.find('\n', at) - at,
                  "working_set 0 " + std::to_string(e.files["working_set"].size()) + " " +
                      std::to_string(table));
}

// The last step of tests that opened another experiment, since SetUp expects t1 in the shared
// window.
void reopen_t1() {
  ASSERT_EQ(open_experiment("t1.er", base_window), 0);
  settle();
}

TEST_F(Displays, SampleDetailsWithoutProfiling) {
  Analyzer_window* w = base_window;
  open_t1_variant("noprof", [](fixture::Experiment_files& e) {
    replace_in(e.files["journal"], "profile_mode stack", "profile_mode off");
  });
  show(DATA_PROCESS_TIMES, DISPLAY_OVERVIEW);
  select("1-2");
  XtCallCallbacks(w->details_btn, XmNactivateCallback, nullptr);
  settle();
  EXPECT_EQ(sp_label("*sp_sp_label"), "Profiling Data not available");
  EXPECT_EQ(sp_label("*sp_wsd_label"), "Working Set Data");
  XtUnmanageChild(w->sp_dialog);
  reopen_t1();
}

// The state patterns by legend level and the segment regions' pattern.
const unsigned char modified_bits[] = {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff};
const unsigned char referenced_bits[] = {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55};
const unsigned char unreferenced_bits[] = {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};
const unsigned char region_bits[] = {0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77};

// Whether the inside of the tile drawn at (x, y) is the pattern.
bool shows_pattern(const Image& img, Pixel fg, int x, int y, const unsigned char* bits) {
  // Looks at 16 by 16 pixels, two repeats of the pattern each way, and so stays clear of the
  // border, margin and shadow of a 22-pixel tile. The pattern is counted from the tile's corner,
  // so for a raised tile the caller passes a corner 3 pixels up and left.
  for (int dy = 4; dy < 20; ++dy)
    for (int dx = 4; dx < 20; ++dx)
      if ((img.at(x + dx, y + dy) == fg) != bool(bits[dy % 8] >> (dx % 8) & 1)) return false;
  return true;
}

// Whether TEXT in "fixed" is drawn with its baseline starting at (x, y) of the area.
bool draws_text(const Image& img, Widget area, int x, int y, const std::string& text) {
  Display* d = XtDisplay(area);
  XFontStruct* font = XLoadQueryFont(d, "fixed");
  const int width = XTextWidth(font, text.c_str(), int(text.size()));
  const int height = font->ascent + font->descent;
  Pixel fg = 0, bg = 0;
  int depth = 0;
  XtVaGetValues(area, XmNforeground, &fg, XmNbackground, &bg, XmNdepth, &depth, nullptr);
  // The text is drawn into an off-screen pixmap with the same font, and its ink is compared with
  // the area's pixel by pixel. Missing strokes and stray ink both count as a difference.
  Pixmap pm = XCreatePixmap(d, XtWindow(area), unsigned(width), unsigned(height), unsigned(depth));
  GC gc = XCreateGC(d, pm, 0, nullptr);
  XSetForeground(d, gc, bg);
  // A new pixmap has undefined contents, so it is cleared to the background before the text is
  // drawn.
  XFillRectangle(d, pm, gc, 0, 0, unsigned(width), unsigned(height));
  XSetForeground(d, gc, fg);
  XSetFont(d, gc, font->fid);
  XDrawString(d, pm, gc, 0, font->ascent, text.c_str(), int(text.size()));
  XImage* expected = XGetImage(d, pm, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  // The flag ends both loops at the first difference without a return, so the image, context,
  // pixmap and font below are freed in either case.
  bool same = true;
  for (int py = 0; py < height && same; ++py)
    for (int px = 0; px < width && same; ++px)
      same = (XGetPixel(expected, px, py) == fg) == (img.at(x + px, y - font->ascent + py) == fg);
  XDestroyImage(expected);
  XFreeGC(d, gc);
  XFreePixmap(d, pm);
  XFreeFont(d, font);
  return same;
}

Page_display* show_pages(int unit) {
  show(DATA_ADDRESS_SPACE, DISPLAY_ADDRESS_SPACE);
  unit_setting_select(base_window, unit);
  settle();
  // The window keeps ownership, so the pointer holds only as long as this display is current. It
  // is null if the display is of another kind.
  return dynamic_cast<Page_display*>(base_window->current_display.get());
}

// Button BUTTON pressed and released at (x, y) of the map.
// A press or release of BUTTON at (x, y) of the map.
void send_button(int type, unsigned button, int x, int y) {
  Widget area = base_window->draw_area1;
  XEvent e{};
  e.type = type;
  e.xbutton.button = button;
  e.xbutton.x = x;
  e.xbutton.y = y;
  // X reports the buttons held just before the event: none for a press, the released button itself
  // for a release. The button masks are consecutive bits, so button 2 shifts the first mask by
  // one.
  e.xbutton.state = type == ButtonRelease ? Button1Mask << (button - 1) : 0;
  XmDrawingAreaCallbackStruct cb{XmCR_INPUT, &e, XtWindow(area)};
  XtCallCallbacks(area, XmNinputCallback, &cb);
  settle();
}

void click_map(unsigned button, int x, int y) {
  // The handlers for press and release both run, with the display settled in between, as in a real
  // click.
  for (int type : {ButtonPress, ButtonRelease}) send_button(type, button, x, y);
}

Widget psp(const char* name) { return XtNameToWidget(base_window->psp_dialog, name); }

std::vector<std::string> list_items(Widget list) {
  // The table belongs to the list widget and must not be freed. The text made from each item is an
  // allocated copy and must be.
  XmStringTable items = nullptr;
  int count = 0;
  XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    char* text = nullptr;
    XmStringGetLtoR(items[i], XmFONTLIST_DEFAULT_TAG, &text);
    out.push_back(text ? text : "");
    XtFree(text);
  }
  return out;
}

std::string shell_title(Widget shell) {
  // The title belongs to the shell, so it is copied into the result and not freed.
  char* title = nullptr;
  XtVaGetValues(shell, XmNtitle, &title, nullptr);
  return title ? title : "";
}

void open_page_properties() {
  XtCallCallbacks(base_window->details_btn, XmNactivateCallback, nullptr);
  settle();
}

TEST_F(Displays, AddressSpaceMapsPagesByState) {
  Analyzer_window* w = base_window;
  Page_display* pages = show_pages(UNIT_PAGE);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(footer(), "");
  // The text segment's row, then after the gap the stack's row.
  const page_map::Seg_rows& rows = pages->rows();
  ASSERT_EQ(rows.segments.size(), 2u);
  EXPECT_EQ(rows.segments[0].start_row, 1);
  EXPECT_EQ(rows.segments[1].start_row, 2);
  // The gap is recorded under the row it precedes: a 2 means the extra space lies above row 2.
  EXPECT_EQ(rows.gap_rows, std::vector<int>{2});
  const page_map::Map_geometry g = pages->geometry();
  // A row covers 65536 bytes, so pages of 4096 bytes give 16 columns.
  ASSERT_EQ(g.columns, 16);
  const int v = pages->view_start();
  EXPECT_EQ(g.tile_y(2, v) - g.tile_y(1, v), 22 + 5);

  const Image img(w->draw_area1);
  const Pixel fg = foreground_of(w->draw_area1);
  const struct {
    int row, column;
    const unsigned char* bits;
  } tiles[] = {{1, 0, referenced_bits}, {1, 1, modified_bits}, {1, 2, unreferenced_bits}};
  for (const auto& t : tiles)
    EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(t.column), g.tile_y(t.row, v), t.bits))
        << t.row << "," << t.column;
  // A state tile's border, its inner margin and its shadow lines.
  const int x = g.tile_x(0), y = g.tile_y(1, v);
  // Across a tile of 22 pixels, the border is at 0, a blank margin at 1 and the shadow lines at 21
  // on the right and at the bottom, with a blank pixel before the lower one.
  EXPECT_EQ(img.at(x, y + 10), fg);
  EXPECT_NE(img.at(x + 1, y + 10), fg);
  EXPECT_EQ(img.at(x + 21, y + 10), fg);
  EXPECT_EQ(img.at(x + 10, y + 21), fg);
  EXPECT_NE(img.at(x + 10, y + 20), fg);
  // No tile beside the segment's pages.
  EXPECT_NE(img.at(g.tile_x(4) + 10, y + 10), fg);

  const auto [ascent, height, char_width] = fixed_metrics();
  const char* headings[] = {"00", "10", "20", "30", "40", "50", "60", "70",
                            "80", "90", "A0", "B0", "C0", "D0", "E0", "F0"};
  // A heading has two characters, so starting one character left of the tile's centre line centres
  // it.
  auto heading_x = [&](int c) { return g.label_width + 31 + 22 * c - char_width; };
  const int map_width = 23 * 16 + g.label_width + 35, shown = img.image->width;
  // draws_text reads the heading's whole box, so headings that are partly or wholly outside the
  // visible width are left out here. The last one is checked after scrolling.
  for (int c = 0; c < 16; ++c)
    if (heading_x(c) + 2 * char_width <= shown) {
      EXPECT_TRUE(draws_text(img, w->draw_area1, heading_x(c), ascent + 15, headings[c]))
          << headings[c];
    }
  // The label holds the upper four hex digits and the column heading fills the blank: row 0001 and
  // heading 10 make 0x00011000. The 11 is half a tile, which centres the text on the row.
  EXPECT_TRUE(draws_text(img, w->draw_area1, 15, y + height / 2 + 11, "0001__00"));
  EXPECT_TRUE(
      draws_text(img, w->draw_area1, 15, g.tile_y(2, v) + height / 2 + 11, "EFFF__00"));
  // Scrolled to the right end: the last heading and the stack's page in the last column.
  ASSERT_GT(map_width, shown);
  int maximum = 0, slider = 0;
  XtVaGetValues(w->scrollbar_hor, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
  EXPECT_EQ(maximum, std::max(map_width, shown));
  // The largest value a scroll bar takes is its maximum less the slider size. In the scrolled
  // picture everything lies this many pixels further left.
  const int h = maximum - slider;
  // The final True makes the bar call its callbacks, so the display follows the new value.
  XmScrollBarSetValues(w->scrollbar_hor, h, slider, 25, slider, True);
  {
    const Image right(w->draw_area1);
    EXPECT_TRUE(draws_text(right, w->draw_area1, heading_x(15) - h, ascent + 15, "F0"));
    EXPECT_TRUE(shows_pattern(right, fg, g.tile_x(15) - h, g.tile_y(2, v), modified_bits));
  }
  XmScrollBarSetValues(w->scrollbar_hor, 0, slider, 25, slider, True);

  const Image legend(w->draw_area2);
  EXPECT_TRUE(draws_text(legend, w->draw_area2, 8, height + 15, "Legend"));
  const struct {
    const char* text;
    const unsigned char* bits;
  } levels[] = {{"Modified", modified_bits},
                {"Referenced", referenced_bits},
                {"Unreferenced", unreferenced_bits}};
  for (int k = 0; k < 3; ++k) {
    // The entries are 28 pixels apart, starting 5 pixels below the heading's line.
    const int top = height + 15 + 5 + 28 * k;
    EXPECT_TRUE(shows_pattern(legend, fg, 8, top, levels[k].bits)) << levels[k].text;
    EXPECT_TRUE(draws_text(legend, w->draw_area2, 36, top + height / 2 + 11, levels[k].text))
        << levels[k].text;
  }
  EXPECT_TRUE(XtIsSensitive(w->details_btn));
}

TEST_F(Displays, AddressSpaceWithoutSamplesIsBlank) {
  Analyzer_window* w = base_window;
  ASSERT_NE(show_pages(UNIT_PAGE), nullptr);
  select("");
  EXPECT_EQ(footer(), "No Sample Selected");
  EXPECT_FALSE(XtIsSensitive(w->details_btn));
  const Pixel fg = foreground_of(w->draw_area1);
  // Both areas are searched pixel by pixel: without samples the legend has to go as well as the
  // map.
  for (Widget area : {w->draw_area1, w->draw_area2}) {
    const Image img(area);
    bool inked = false;
    for (int y = 0; y < img.image->height && !inked; ++y)
      for (int x = 0; x < img.image->width && !inked; ++x) inked = img.at(x, y) == fg;
    EXPECT_FALSE(inked) << XtName(area);
  }
}

TEST_F(Displays, ButtonOneLiftsAPageAndShowDetailsDescribesIt) {
  Analyzer_window* w = base_window;
  Page_display* pages = show_pages(UNIT_PAGE);
  ASSERT_NE(pages, nullptr);
  const page_map::Map_geometry g = pages->geometry();
  const int x = g.tile_x(0), y = g.tile_y(1, pages->view_start());
  // Buttons 2 and 3 must leave the map alone; -1 stands for no selection.
  for (unsigned other : {Button2, Button3}) {
    click_map(other, x + 10, y + 10);
    EXPECT_EQ(pages->selected_segment(), -1) << other;
  }
  click_map(Button1, x + 10, y + 10);
  EXPECT_EQ(pages->selected_segment(), 0);
  EXPECT_EQ(pages->selected_page(), 0);
  {
    // Raised 3 pixels up and left over its shadow; its neighbour stays.
    const Image img(w->draw_area1);
    const Pixel fg = foreground_of(w->draw_area1);
    EXPECT_TRUE(shows_pattern(img, fg, x - 3, y - 3, referenced_bits));
    EXPECT_EQ(img.at(x + 20, y + 10), fg);
    EXPECT_EQ(img.at(x + 10, y + 20), fg);
    EXPECT_NE(img.at(x + 10, y + 22), fg);
    EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(1), y, modified_bits));
  }

  open_page_properties();
  EXPECT_TRUE(XtIsManaged(w->psp_dialog));
  EXPECT_TRUE(XtIsSensitive(psp("psp_form")));
  EXPECT_EQ(shell_title(w->psp_shell), "Page Properties");
  EXPECT_EQ(label_text(psp("*psp_adr_txt")), "0x00010000");
  EXPECT_EQ(label_text(psp("*psp_size_txt")), "4096");
  EXPECT_EQ(label_text(psp("*psp_name_slbl")), "/bin/prog text");
  // The list holds the functions within the chosen page: main and foo lie in the page at 0x10000,
  // bar in the next one.
  EXPECT_EQ(list_items(psp("*psp_list")), (std::vector<std::string>{"main", "foo"}));
  EXPECT_EQ(footer(), "");

  // The next page of the open dialog, then a click beside the tiles.
  click_map(Button1, g.tile_x(1) + 10, y + 10);
  EXPECT_EQ(label_text(psp("*psp_adr_txt")), "0x00011000");
  EXPECT_EQ(list_items(psp("*psp_list")), std::vector<std::string>{"bar"});
  // An x of 5 is in the strip of row labels. Such a click takes the selection back, greys the form
  // and empties its list.
  click_map(Button1, 5, y + 10);
  EXPECT_EQ(pages->selected_segment(), -1);
  EXPECT_FALSE(XtIsSensitive(psp("psp_form")));
  EXPECT_TRUE(list_items(psp("*psp_list")).empty());
  XtUnmanageChild(w->psp_dialog);
}

TEST_F(Displays, SegmentUnitLiftsTheWholeRegion) {
  Analyzer_window* w = base_window;
  Page_display* pages = show_pages(UNIT_SEGMENT);
  ASSERT_NE(pages, nullptr);
  const page_map::Map_geometry g = pages->geometry();
  const int v = pages->view_start();
  const int x = g.tile_x(0), y = g.tile_y(1, v);
  const Pixel fg = foreground_of(w->draw_area1);
  {
    // One region: outlined at its ends, patterned through, no border between its pages.
    const Image img(w->draw_area1);
    EXPECT_TRUE(shows_pattern(img, fg, x, y, region_bits));
    EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(1), y, region_bits));
    EXPECT_EQ(img.at(x, y + 10), fg);
    // The region's right end, 22 pixels past the start of its third and last page.
    EXPECT_EQ(img.at(g.tile_x(2) + 22, y + 10), fg);
    EXPECT_EQ(img.at(x + 10, y), fg);
  }
  // Held down: every page of the region lifted with its state, nothing selected yet.
  send_button(ButtonPress, Button1, g.tile_x(1) + 10, y + 10);
  EXPECT_EQ(pages->selected_segment(), -1);
  {
    const Image img(w->draw_area1);
    const struct {
      int column;
      const unsigned char* bits;
    } held[] = {{0, referenced_bits}, {1, modified_bits}, {2, unreferenced_bits}};
    for (const auto& t : held)
      EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(t.column) - 3, y - 3, t.bits)) << t.column;
  }
  send_button(ButtonRelease, Button1, g.tile_x(1) + 10, y + 10);
  EXPECT_EQ(pages->selected_segment(), 0);
  // With the segment as the unit no single page is selected, whichever page was clicked.
  EXPECT_EQ(pages->selected_page(), -1);
  {
    const Image img(w->draw_area1);
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(c) - 3, y - 3, region_bits)) << c;
    EXPECT_EQ(img.at(g.tile_x(1) + 10, y + 20), fg);   // the region's shadow
  }

  open_page_properties();
  EXPECT_EQ(shell_title(w->psp_shell), "Segment Properties");
  EXPECT_EQ(label_text(psp("*psp_adr_txt")), "0x00010000");
  // Three pages of 4096 bytes make 12288. The size did not change during the run, so minimum and
  // maximum agree.
  EXPECT_EQ(label_text(psp("*psp_size_txt")), "12288 (min), 12288 (max)");
  EXPECT_EQ(label_text(psp("*psp_name_slbl")), "/bin/prog text");
  EXPECT_EQ(list_items(psp("*psp_list")), (std::vector<std::string>{"main", "foo", "bar"}));

  // The stack has no functions.
  click_map(Button1, g.tile_x(15) + 10, g.tile_y(2, v) + 10);
  // The stack's page is at 0xEFFFF000. Its lower part F000 divided by 4096 is 15, hence the click
  // in the last column.
  EXPECT_EQ(pages->selected_segment(), 1);
  EXPECT_EQ(label_text(psp("*psp_adr_txt")), "0xEFFFF000");
  EXPECT_TRUE(list_items(psp("*psp_list")).empty());
  XtUnmanageChild(w->psp_dialog);
}

TEST_F(Displays, UnreadableSymbolsLeaveTheFunctionsListEmpty) {
  Analyzer_window* w = base_window;
  open_t1_variant("nosyms", [](fixture::Experiment_files& e) {
    // main's module is none of the experiment's.
    e.files["functions"] = fixture::function_record(4, 0x10100, 0x100, fixture::MAIN, 0, 48) +
                           e.files["functions"].substr(e.files["functions"].size() / 3);
  });
  Page_display* pages = show_pages(UNIT_PAGE);
  ASSERT_NE(pages, nullptr);
  const page_map::Map_geometry g = pages->geometry();
  // The dialog is opened before anything is selected, so it is the click that looks up the
  // functions and reports the damage.
  open_page_properties();
  click_map(Button1, g.tile_x(0) + 10, g.tile_y(1, pages->view_start()) + 10);
  EXPECT_EQ(footer(), "Functions/Modules information corrupted");
  EXPECT_TRUE(list_items(psp("*psp_list")).empty());
  XtUnmanageChild(w->psp_dialog);
  reopen_t1();
}

// Thirty-one one-page mappings after t1's text, a row each: scrolled to row 10, the map starts
// with that row's label and a click there finds its segment.
TEST_F(Displays, AddressSpaceScrollsByRows) {
  Analyzer_window* w = base_window;
  open_t1_variant("rows", [](fixture::Experiment_files& e) {
    std::vector<fixture::Page_map> maps = {{0x10000, {2, 3, 0}}};
    // The addresses are 0x10000 apart, exactly one row of 16 pages, so no two mappings share a row
    // and no row stays empty between them.
    for (std::uint64_t row = 2; row <= 32; ++row) maps.push_back({row * 0x10000, {1}});
    std::vector<std::uint32_t> names(maps.size(), 0);
    names[0] = fixture::PROG_TEXT;
    set_working_set(e, 4096, maps, names);
  });
  Page_display* pages = show_pages(UNIT_PAGE);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->rows().display_rows, 32);
  int maximum = 0, slider = 0;
  XtVaGetValues(w->scrollbar_ver, XmNmaximum, &maximum, XmNsliderSize, &slider, nullptr);
  EXPECT_EQ(maximum, 34);
  XmScrollBarSetValues(w->scrollbar_ver, 10, slider, 1, slider, True);
  settle();
  EXPECT_EQ(pages->view_start(), 10);
  const page_map::Map_geometry g = pages->geometry();
  // Row 10 seen from a view that starts at row 10, which is the topmost place in the map.
  const int top = g.tile_y(10, 10);
  EXPECT_EQ(top, g.font_height + 20);
  const int height = fixed_metrics().height;
  {
    const Image img(w->draw_area1);
    EXPECT_TRUE(draws_text(img, w->draw_area1, 15, top + height / 2 + 11, "000A__00"));
  }
  click_map(Button1, g.tile_x(0) + 10, top + 10);
  // Segments count from 0 and rows from 1, and here each row holds one segment, so row 10 belongs
  // to segment 9.
  EXPECT_EQ(pages->selected_segment(), 9);
  // Scrolls back to the top so that the next test does not start in the middle of a map.
  XmScrollBarSetValues(w->scrollbar_ver, 0, slider, 1, slider, True);
  reopen_t1();
}

// Page sizes: 8192 gives 8 columns; one that is no power of two from 4096 to 65536 is damage.
TEST_F(Displays, AddressSpaceByPageSize) {
  Analyzer_window* w = base_window;
  const struct {
    const char* name;
    std::uint32_t page_size;
    int columns;
    const char* message;
  } cases[] = {
      {"p8192", 8192, 8, ""},
      {"p0", 0, 0, "Working set data corrupted"},
      {"p12288", 12288, 0, "Working set data corrupted"},
  };
  for (const auto& c : cases) {
    open_t1_variant(c.name, [&](fixture::Experiment_files& e) {
      // The page size is written in two places, the journal and the working set. Both are changed
      // so that they agree and the value itself is what gets judged.
      replace_in(e.files["journal"], "pagesize 4096", "pagesize " + std::to_string(c.page_size));
      set_working_set(e, c.page_size, {{0x10000, {2, 3}}, {0xefffe000, {3}}},
                      {fixture::PROG_TEXT, 0});
    });
    Page_display* pages = show_pages(UNIT_PAGE);
    ASSERT_NE(pages, nullptr) << c.name;
    EXPECT_EQ(footer(), c.message) << c.name;
    // A damaged working set leaves the geometry with 0 columns, so no map is laid out and the
    // details button stays grey.
    EXPECT_EQ(pages->geometry().columns, c.columns) << c.name;
    EXPECT_EQ(XtIsSensitive(w->details_btn), c.columns > 0) << c.name;
    if (c.columns == 8) {
      const page_map::Map_geometry g = pages->geometry();
      const Image img(w->draw_area1);
      const Pixel fg = foreground_of(w->draw_area1);
      // The stack's page of 8192 bytes at 0xEFFFE000 sits in the last column.
      EXPECT_TRUE(shows_pattern(img, fg, g.tile_x(7), g.tile_y(2, pages->view_start()),
                                modified_bits));
      const Fixed_metrics m = fixed_metrics();
      const char* headings[] = {"00", "20", "40", "60", "80", "A0", "C0", "E0"};
      for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(draws_text(img, w->draw_area1, g.label_width + 31 + 22 * k - m.char_width,
                               m.ascent + 15, headings[k]))
            << headings[k];
    }
  }
  reopen_t1();
}

}  // namespace
