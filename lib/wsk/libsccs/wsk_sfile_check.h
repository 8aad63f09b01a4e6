// The whole-file check of an s-file before it replaces another: its checksum, then its
// delta table (SIDs, valid dates and times, serials), user list, flag lines (the letters and
// values the SCCS commands take) and descriptive text, and a body whose blocks name known
// deltas and close in order.
#pragma once
#include <string>
#include <string_view>

#include "wsk_err.h"

// Error 2043 ("SCCS file ... is corrupted") naming PATH at the first fault; nothing for a
// file that cannot be read or is no regular file (its reading reports it).
Wsk_errp wsk_sfile_check_whole(const char *path);
// The same check of WHOLE, the bytes read from PATH.
Wsk_errp wsk_sfile_check_text(const char *path, const std::string &whole);
// DATE "YY/MM/DD" and TIME "HH:MM:SS" name a real day and time of day (years 69 to 99 are
// 19YY, the others 20YY).
bool wsk_valid_date_time(std::string_view date, std::string_view time);
