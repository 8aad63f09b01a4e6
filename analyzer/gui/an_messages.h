// Message lines: texts of set 7 or given texts in a label, a scrolled label or a chooser's
// message line; widget labels from set 9.
#ifndef FORGEBAY_AN_MESSAGES_H
#define FORGEBAY_AN_MESSAGES_H

#include <X11/Intrinsic.h>

#include <string>

// Entry 1 of set 7 is empty: showing it clears a line.
enum { MSG_CLEAR = 1 };

void display_msg(Widget label, int number);
void display_str(Widget label, const char* text);
bool IsWidgetMapped(Widget w);
// The label text of set 9 number n.
const char* an_label(int number);
// A widget's label text (labels, buttons, scrolled labels), for tests and messages.
std::string label_text(Widget w);

#endif
