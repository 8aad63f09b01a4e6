// Texts of Motif widgets as standard strings (text fields, compound strings, list items), and
// the Return of a field that only moves the focus on.
#pragma once
#include <Xm/Xm.h>
#include <string>
#include <vector>

std::string xmText(XmString text);
std::string fieldText(Widget field);
void setFieldText(Widget field, const std::string &value);
// The items of a list widget, or only its selected ones.
std::vector<std::string> listItems(Widget list, bool selectedOnly = false);
void setLabelText(Widget label, const std::string &text);
// An activate callback: the focus goes to the next tab group.
void moveFocusOn(Widget field, XtPointer, XtPointer);
