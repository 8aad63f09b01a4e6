/*
 * Puts catalogue text or given text into a label or a file chooser's message line and reads label
 * text back; display_msg only looks up the number, while display_str picks the route by widget
 * class.
 */
#include "an_messages.h"

#include <Xm/Xm.h>

#include "File.h"
#include "analyzer_cat.h"

namespace {

bool is_chooser(Widget w) { return XtIsSubclass(w, dwFileWidgetClass); }

}  // namespace

void display_str(Widget label, const char* text) {
  if (!label) return;
  if (is_chooser(label)) {
    // The chooser's message line rings the bell only for a message.
    DwFileUpdateMessageLabel(label, text && *text ? text : nullptr);
    return;
  }
  XmString s = XmStringCreateLocalized(const_cast<char*>(text ? text : ""));
  XtVaSetValues(label, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

void display_msg(Widget label, int number) { display_str(label, an_text(an_set_status, number)); }

bool IsWidgetMapped(Widget w) {
  if (!w || !XtIsRealized(w)) return false;
  XWindowAttributes a;
  return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state != IsUnmapped;
}

const char* an_label(int number) { return an_text(an_set_widgets, number); }

std::string label_text(Widget w) {
  XmString s = nullptr;
  XtVaGetValues(w, XmNlabelString, &s, nullptr);
  if (!s) return "";
  char* text = nullptr;
  XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text);
  std::string out = text ? text : "";
  // XmStringGetLtoR allocates the text and XtVaGetValues hands out a copy of the label string, so
  // both are freed here.
  XtFree(text);
  XmStringFree(s);
  return out;
}
