/*
 * Works out which kind of parent change a job makes and words its progress message, without
 * touching the display. determine_op() turns two yes or no facts into an operation, and
 * set_op_message() turns that operation and a state into translated text kept in message.
 */
#include "ks_reparent_run.h"

#include <libintl.h>

#include "ks_gui_util.h"
#include "ks_text.h"

Wsk_gui_reparent_op Wsk_gui_reparent::determine_op(bool has_old_parent, bool has_new_parent)
{
    if (has_old_parent)
        return has_new_parent ? WSK_REPARENT_REPARENT : WSK_REPARENT_UNPARENT;
    return has_new_parent ? WSK_REPARENT_PARENT : WSK_REPARENT_NONE;
}

void Wsk_gui_reparent::set_op_message(Wsk_gui_reparent_op op, Wsk_gui_reparent_state state)
{
    // All three names are looked up whatever the operation is, so an absent workspace must give ""
    // here: an unparent, for one, has no new_parent.
    auto base = [](const Wsk_workspace *ws) { return ws ? Wsk_gui_util::basewsname(ws) : ""; };
    const char *c = base(child), *o = base(old_parent.get()), *n = base(new_parent);
    const bool done = state == WSK_REPARENT_DONE;
    switch (op) {
    case WSK_REPARENT_PARENT:
        return set_message(done ? ks_printf(gettext("%s parented to %s"), c, n)
                                : ks_printf(gettext("parenting %s to %s..."), c, n));
    case WSK_REPARENT_UNPARENT:
        return set_message(done ? ks_printf(gettext("%s unparented from %s"), c, o)
                                : ks_printf(gettext("unparenting %s from %s..."), c, o));
    case WSK_REPARENT_REPARENT:
        return set_message(done ? ks_printf(gettext("%s from %s to %s reparented"), c, o, n)
                                : ks_printf(gettext("reparenting %s from %s to %s..."), c, o, n));
    case WSK_REPARENT_NONE:
        break;
    }
    set_message("");
}
