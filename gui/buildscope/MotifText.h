// Texts of Motif widgets as standard strings: text fields, compound strings, list items.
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
