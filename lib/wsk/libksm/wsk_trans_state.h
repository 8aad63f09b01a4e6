// The numbered outcomes of a file in a transaction. Each has an English text, written into the
// workspace history, and a catalogue text shown on the screen.
#pragma once

enum Wsk_trans_state : int {
    st_create = 1,
    st_update = 2,
    st_conflict = 3,
    st_update_parent_nh = 4,
    st_update_children_nh = 5,
    st_merge_nh = 6,
    st_differentiate = 7,
    st_differentiate_parent = 8,
    st_differentiate_child = 9,
    st_unchanged = 10,
    st_contents_errors = 11,
    st_cross_type = 12,
    st_changed_in_child_only = 13,
    st_exists_in_child_only = 14,
    st_renamed_in_child_only = 15,
    st_unresolved_in_parent = 16,
    st_checked_out_in_parent = 17,
    st_changed_in_parent_only = 18,
    st_exists_in_parent_only = 19,
    st_renamed_in_parent_only = 20,
    st_unresolved_in_child = 21,
    st_checked_out_in_child = 22,
    st_remove = 23,
    st_restore = 24,
    st_renamed = 25,
    st_rename_from = 26,
    st_rename_to = 27,
    st_rename_conflict = 28,
    st_rename_errors = 29,
    st_none = 30,  // no line: a case the command does not have
};

// The texts of a state are Wsk_transaction::english_str and localized_str.
