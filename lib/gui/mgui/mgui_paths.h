// Path names of the GUI library: base and directory names, a final "..", expanded names,
// clear names of s-files, dates and existence checks. Buffers are the caller's,
// WSK_PATH_MAX (1024) bytes.
#pragma once
#include <ctime>

#include "wsk_path.h"

// The text after the last "/" (the whole path without one); null for a null path.
char *extract_basename(const char *path, char *buf);
// The path cut at its last "/" ("/" when that is the first character; the whole path without
// a slash); a null path leaves BUF alone.
char *extract_dirname(const char *path, char *buf);
// NAME gets the text after the last "/", DIR the text before it ("" for "/x"); without a slash
// NAME gets the whole path and DIR is not written.
void get_name_parts(const char *path, char *dir, char *name);
// Resolves a final ".." in place: "/.." and "/a/.." become "/", "x/a/.." becomes "x"; "a/.."
// and paths not ending in ".." stay.
void strip_trailing_dot_dot(char *path);
// Absolute, without dots, in its automounter-independent form ("/" stays "/").
char *expand_filename(const char *name, char *buf);
// dir/SCCS/s.name -> dir/name.
char *make_clear_name(const char *sfile, char *buf);
// TM's month is 1-based; DATE and TIME (20 bytes each) get "%x" and "%X".
void format_date_time(const struct tm *tm, char *date, char *time);
bool is_symlink(const char *path);
// Cuts one trailing "/" in place (not from "/"); IS_DIR tells whether it is a directory.
bool file_exists(char *path, int *is_dir);
