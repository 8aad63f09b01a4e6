/*
 * Turns a state number into its text, in English for the history and from the catalogue for the
 * screen. Both lookups share one range check, and a number outside it gives an "unknown" text
 * instead of reading past the table.
 */
#include "wsk_trans_state.h"
#include "wsk_transaction.h"

#include <string>

#include "libksm_cat.h"

namespace {

// Indexed by state number, hence the null in slot 0; a new state needs its text at the same
// position.
const char *const english[] = {
    nullptr,
    "create",
    "update",
    "conflict",
    "update parent's name history",
    "update children's name history",
    "merge name history",
    "differentiate",
    "differentiate parent",
    "differentiate child",
    "no action (unchanged)",
    "contents errors",
    "cross type",
    "no action (changed in child only)",
    "no action (exists in child only)",
    "no action (renamed in child only)",
    "no action (unresolved in parent)",
    "no action (checked-out in parent)",
    "no action (changed in parent only)",
    "no action (exists in parent only)",
    "no action (renamed in parent only)",
    "no action (unresolved in child)",
    "no action (checked-out in child)",
    "remove",
    "restore",
    "renamed",
    "rename from",
    "         to",
    "rename conflict",
    "rename errors",
};
constexpr int last_state = st_rename_errors;

bool known(int state) { return state >= 1 && state <= last_state; }

}  // namespace

const char *Wsk_transaction::english_str(int state) { return known(state) ? english[state] : "Unknown state"; }

const char *Wsk_transaction::localized_str(int state)
{
    // One slot per state and a last one for unknown numbers. A slot is filled once, so returned
    // pointers stay valid.
    static std::string cache[last_state + 2];
    static bool filled[last_state + 2] = {};
    int slot = known(state) ? state : last_state + 1;
    if (!filled[slot]) {
        // Catalogue numbers must run parallel to the states: st_update (2) takes KSM_STATE_CREATE
        // + 1.
        cache[slot] = libksm_text(known(state) ? KSM_STATE_CREATE + (state - st_create) : KSM_UNKNOWN_STATE);
        filled[slot] = true;
    }
    return cache[slot].c_str();
}
