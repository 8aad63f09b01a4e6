// An entry's SCCS state as the file list reads it, and the double click it gets.
#pragma once

#include "props.h"

enum class Entry_state { directory, not_under_sccs, checked_in, checked_out };

enum class Dbl_click_action { load_dir, history, check_out, check_in, check_in_new };

// What a double click on an entry in STATE does under MODE.
Dbl_click_action dbl_click_action(Entry_state state, Dbl_click mode);
