// The widget side of the entry-editing objects' base: the value list kept in step with its
// strings.
#include <Xm/List.h>

#include "ks_md_item.h"
#include "ks_widgets.h"

void Wsk_gui_md_item::insert_near_selection(std::vector<std::string> &list, const std::string &text,
                                            Gui_scrolling_list_pos where)
{
    // The index is taken before the widget changes and is one less than the selected position, so
    // position 3 becomes index 2 in the string vector.
    const int pos = (where == GUI_BEFORE_SELECTION ? scroll.find_first_selection() : scroll.find_last_selection()) - 1;
    string_insert_near_selection(list, text, where, pos);
    scroll.insert_near_selection(text.c_str(), where);
}

bool Wsk_gui_md_item::delete_selected(std::vector<std::string> &list)
{
    const int row = ks_list_first_selected(scroll.list);
    if (row < 0)
        return false;
    string_delete_selection(list, row);
    // The row found above counts from 0 and is negative for no selection, while Motif counts from
    // 1: row 2 is position 3.
    XmListDeletePos(scroll.list, row + 1);
    return true;
}

void Wsk_gui_md_item::set_specify_sensitive(const std::vector<Widget> &widgets, bool on)
{
    for (Widget w : widgets)
        XtSetSensitive(w, on ? True : False);
}
