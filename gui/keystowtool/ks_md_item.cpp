/*
 * Edits the string lists behind the entry dialogs and compares a notification entry with the
 * panel's, all without touching a widget.
 */
#include "ks_md_item.h"

#include <algorithm>

#include "wsk_notify.h"

void Wsk_gui_md_item::string_insert_near_selection(std::vector<std::string> &list, const std::string &text,
                                                   Gui_scrolling_list_pos where, int pos)
{
    // POS is ignored for an empty list, so -1 for no selection works here.
    if (list.empty()) {
        list.push_back(text);
        return;
    }
    if (pos < 0 || pos >= static_cast<int>(list.size()))
        return;
    // In a list of a and b, position 0 gives index 1 with GUI_AFTER_SELECTION, between them, and
    // index 0 otherwise.
    list.insert(list.begin() + pos + (where == GUI_AFTER_SELECTION ? 1 : 0), text);
}

void Wsk_gui_md_item::string_delete_selection(std::vector<std::string> &list, int pos)
{
    if (pos >= 0 && pos < static_cast<int>(list.size()))
        list.erase(list.begin() + pos);
}

void Wsk_gui_md_item::string_delete_all(std::vector<std::string> &list) { list.clear(); }

bool Wsk_gui_md_ac_item::other_domain(const std::string &name) { return name.find('@') != std::string::npos; }

bool Wsk_gui_md_notif_item::notify_key_equal(Wsk_notify &entry) const
{
    // An entry lacking an address or events matches nothing, not even another empty one.
    if (!entry.address() || !entry.events() || address.empty() || events.empty() || address != entry.address())
        return false;
    // This reorders ENTRY's own list, while the panel's events are sorted in a copy. Repeated
    // events count: a, a, b differs from a, b.
    entry.events()->sort(wsk_strlist_compare);
    std::vector<std::string> theirs, ours = events;
    for (Wsk_listelem *e = entry.events()->first(); e != entry.events()->end(); e = e->next)
        theirs.push_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "");
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    return theirs == ours;
}
