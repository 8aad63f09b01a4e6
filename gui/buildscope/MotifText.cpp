/*
 * Moves text between Motif widgets and std::string, freeing the toolkit's copies on the way.
 */
#include "MotifText.h"

#include <Xm/TextF.h>

std::string xmText(XmString text)
{
    char *t = nullptr;
    // XmStringGetLtoR allocates the text, or leaves null when nothing matches the tag; that reads
    // as an empty string.
    XmStringGetLtoR(text, XmFONTLIST_DEFAULT_TAG, &t);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

std::string fieldText(Widget field)
{
    char *t = XmTextFieldGetString(field);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

void setFieldText(Widget field, const std::string &value)
{
    XmTextFieldSetString(field, const_cast<char *>(value.c_str()));
}

std::vector<std::string> listItems(Widget list, bool selectedOnly)
{
    XmStringTable items = nullptr;
    int count = 0;
    // The table belongs to the list widget, so it is read but not freed; xmText() copies the texts
    // out.
    XtVaGetValues(list, selectedOnly ? XmNselectedItems : XmNitems, &items,
                  selectedOnly ? XmNselectedItemCount : XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(xmText(items[i]));
    return out;
}

void setLabelText(Widget label, const std::string &text)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    XtVaSetValues(label, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

void moveFocusOn(Widget field, XtPointer, XtPointer) { XmProcessTraversal(field, XmTRAVERSE_NEXT_TAB_GROUP); }
