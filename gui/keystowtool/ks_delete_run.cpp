/*
 * Picks the childless workspaces out of a list by reading each one's children.
 */
#include "ks_delete_run.h"

bool Wsk_gui_delete::is_ws_leaf(Wsk_workspace *ws)
{
    Wsk_list_ptr<Wsk_wslist> children;
    if (Wsk_errp err = ws->get_children(children))
        return false;
    // A null list counts as no children, just like an empty one.
    return !children || children->count() == 0;
}

bool Wsk_gui_delete::get_ws_leaves(const Wsk_wslist *list, Wsk_wslist *leaves)
{
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        if (is_ws_leaf(Wsk_wslist::item(e)))
            leaves->add_new_copy(Wsk_wslist::item(e));
    return leaves->count() > 0;
}
