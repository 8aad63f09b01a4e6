// The file commands of the base window's menus and popup, on the files selected in the list.
#pragma once
#include <string>

// Labels of the file commands' menu items (before translation).
inline constexpr const char *edit_label = "Edit", *diffs_label = "Latest Diffs", *checkout_label = "Check Out",
                            *checkout_edit_label = "Check Out and Edit", *checkin_label = "Check In...",
                            *uncheckout_label = "Uncheckout", *checkin_new_label = "Check In New...";

void RL_basewin_checkout_files(bool edit);
void RL_basewin_edit_file();
// Starts the editor on PATH without waiting; a copy revlens made (REMOVE_AFTER) goes when the
// editor has ended. An editor that ends with a failure clears the footer and is reported.
void RL_bring_up_editor(const std::string &path, bool remove_after = false);
void RL_basewin_show_checkin_popup();
// The double click's check-in: the Check In dialog for the selection.
void RL_basewin_check_in();
void RL_basewin_checkin_apply();
// Command Output reports that PATH is not checked out.
void file_not_checked_out_message(const std::string &path);
// The base window's information dialog: checking in failed for some file.
void notification_popup();
void RL_basewin_uncheckout();
void RL_basewin_latest_diffs();
