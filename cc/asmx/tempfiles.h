// The files a run must not leave behind: its temporary files (made with mkstemp in TMPDIR, else
// /tmp) and its output. The names are prepared beforehand so that the signal handler only
// unlinks them.
#pragma once
#include <string>

// Creates "<dir>/<prefix>XXXXXX" and returns its name; the descriptor goes to *FD, or the file
// is closed when FD is null. Empty on failure.
std::string make_temp(const char *prefix, int *fd = nullptr);
void remove_temp(const std::string &name);  // unlinks and forgets one
void deltemps();                            // unlinks every temporary file
void set_output_file(const std::string &name);
void remove_output_file();
// Hangup, interrupt and terminate remove the files and end the run with status 127, unless
// they were ignored at start.
void catch_signals();
