// Path and date helpers of the history browser.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The canonical absolute form of PATH ("" when it cannot be formed): "~" expanded, relative
// names against the current directory, "." and ".." removed, the automounter form when any.
std::string rl_get_filename(const std::string &path);
// Makes PATH the process's working directory: 0 on success (and for an empty PATH, which
// changes nothing), -1 when the change failed.
int set_cwd(const std::string &path);
// An SCCS date and time as a broken-down time (year from 1900, month from 0).
std::tm sccs_date_tm(const std::string &date, const std::string &time);
// An SCCS date ("yy/mm/dd") and time ("hh:mm:ss") in the locale's %x and %X forms.
void format_date_time_p(const std::string &date, const std::string &time, std::string &date_out,
                        std::string &time_out);

// Makes a private temporary file "rvlnsXXXXXX" in $TMPDIR (/tmp when unset) and opens it; NAME
// gets its path. Returns the descriptor, or -1.
int rl_make_temp(std::string &name);

// printf-style formatting into a string.
template <class... A> std::string rl_format(const char *fmt, A... args)
{
    std::vector<char> buf(std::snprintf(nullptr, 0, fmt, args...) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, args...);
    return buf.data();
}
