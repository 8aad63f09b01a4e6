// revlens's use of the merge GUI: comparisons and merges shown in weavediff through one bus
// client, the temporary copies it shows removed once it is done with them, and the check-in
// of a saved merge.
#pragma once
#include <functional>
#include <string>

class Weavediff_tv;
struct Tv_message;

// The browser's one bus client to the merge GUI, made on first use.
Weavediff_tv &get_weavediff_tv();
// Loaded observers: the side that is not a temporary copy (the right, the left) is forgotten,
// and the observer cleared.
void remove_left_loaded_cbk(Tv_message *m);
void remove_right_loaded_cbk(Tv_message *m);

// Makes the history window's requests go to weavediff.
void RL_merge_gui_install();
// At exit: removes the temporary copies still handed to the merge GUI.
void RL_merge_gui_remove_copies();

// Shows the pending edit of CLEAR_FILE (a name in DIR) against LAST_VERSION, a temporary copy
// of the delta the edit started from, read-only; false when it is not shown (the copy removed
// and the reason told). WITHDRAWN runs when it turns out later not to be shown.
bool latest_diffs(const std::string &dir, const std::string &last_version, const std::string &clear_file,
                  std::function<void()> withdrawn);

// The merge GUI's left footer, while a merge is checked in.
void Rl_tv_send_footer_msg(const std::string &procid, const char *text, int flag);
