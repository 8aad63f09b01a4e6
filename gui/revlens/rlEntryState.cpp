/*
 * Maps an entry's state to its double-click action; the mode matters just for files under SCCS,
 * while directories and files not under SCCS have one fixed action.
 */
#include "rlEntryState.h"

Dbl_click_action dbl_click_action(Entry_state state, Dbl_click mode)
{
    switch (state) {
    case Entry_state::directory: return Dbl_click_action::load_dir;
    case Entry_state::not_under_sccs: return Dbl_click_action::check_in_new;
    case Entry_state::checked_out:
        return mode == Dbl_click::toggle_state ? Dbl_click_action::check_in : Dbl_click_action::history;
    case Entry_state::checked_in:
        return mode == Dbl_click::toggle_state ? Dbl_click_action::check_out : Dbl_click_action::history;
    }
    return Dbl_click_action::history;
}
