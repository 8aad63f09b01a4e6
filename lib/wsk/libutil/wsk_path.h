// Paths: absolute forms, "." and ".." removal, SCCS names, "~" expansion, host and user names,
// and network names (host:path) through the mount table and the automounter.
// Output buffers are WSK_PATH_MAX bytes unless a size is passed.
#pragma once
#include <ctime>
#include <string>

#include "wsk_err.h"

constexpr int WSK_PATH_MAX = 1024;

// Absolute path following symbolic links (at most 20 per call); null when the current
// directory cannot be read or the result does not fit in SIZE bytes. From a component that
// does not exist on, the rest is kept as written ("." and ".." taken lexically); a regular
// file ends the walk with the rest appended unchanged.
char *wsk_abspath(const char *path, char *out, int size);
// Absolute path without expanding links (lexical "..").
char *wsk_labspath(const char *path, char *out, int size);
// Removes "." and ".." components; error 2006 (and an empty output) for a ".." with nothing
// left to remove, error 2670 for a result of WSK_PATH_MAX bytes or more.
Wsk_errp wsk_path_remove_dots(const char *path, char *out);
// Appends PATH to BUF with exactly one "/" between them.
char *wsk_path_cat(char *buf, const char *path);
// Directory ("." without a "/") and base name; either output may be null. An output that
// does not fit in WSK_PATH_MAX bytes is left empty.
void wsk_parse_filename(const char *path, char *dir, char *base);
void wsk_parse_filename(const std::string &path, std::string &dir, std::string &base);
// [prefix/][dir/][sccs_dir/]<letter>.<base>; empty when it does not fit in WSK_PATH_MAX bytes.
char *wsk_make_sccs_name(const char *path, char *out, char letter, int use_prefix,
                         const char *sccs_dir, const char *prefix);
// The clear-file name of an s-file, relative to PREFIX when it lies under it.
char *wsk_make_gname(const char *sfile, char *out, const char *prefix);
// Absolute path with "~", "~/x" and "~user/x" expanded; empty when it cannot be made (an
// unknown login, no home directory, no working directory).
char *wsk_fully_qualify(const char *path, char *out);
// The same, with the user's own home directory taken from HOME (the password entry when unset).
char *wsk_fully_qualify_using_home(const char *path, char *out);

int wsk_is_readable_dir(const char *path);
// fchdir to FD when given (not -1) and supported, else chdir to PATH; error 1031 or 1023.
Wsk_errp wsk_chdir(const char *path, int fd);
int wsk_fchdir_supported();

const char *wsk_hostname();
// Login name and home directory of the real user; either output may be null. Error 2007.
Wsk_errp wsk_get_user(char *login, char *home);
const char *wsk_get_timezone(const struct tm *tm);

// host:path of a local path; null when it cannot be formed (no mount table, no such path).
char *wsk_path_to_netpath(const char *path, char *out);
// The local path of a network name; null when none is found.
char *wsk_netpath_to_path(const char *netpath, char *out);
// The automounter-independent form of a path, or null when it has none.
char *wsk_path_thru_automounter(const char *path, char *out);
// For /x/<automounter point>/... naming the same file as /<automounter point>/...: a pointer to
// the second "/" of ABS; else null.
const char *abs_under_automounter(const char *abs);
void wsk_delete_am_dirlist();
