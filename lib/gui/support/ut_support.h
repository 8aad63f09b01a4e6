// Support utilities of the GUI programs: an anonymous temporary file, formatting into new
// strings, small system queries, the find-yourself functions and path names. No X.
#pragma once
#include <cstdio>

extern "C" {
// A stream open for reading and writing on a file in /tmp that has no name any more (mode
// 0666 less the umask), else the system's tmpfile(); null when both fail.
FILE *tmpfileInTmp();
// A new string (free it) holding the formatted text.
char *mprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The string file, rewound for writing; strclose gives a new string of what was written since.
FILE *stropen();
char *strclose();

void *ut_free(void *p);
// Login name and home directory of the real user (either buffer may be null, 1024 bytes
// each): 0, or -1 without a password entry or when a text does not fit.
int ut_get_user(char *name, char *home);
// 1 when PATH names a directory; one trailing slash is removed in place (not from "/").
int ut_is_directory(char *path);

// Find-yourself. Buffers of 1024 bytes.
int fyuIscwd(const char *path);
int fyuChdir(const char *path);
const char *fyuFindExecDir(const char *argv0, const char *cwd_hint);
const char *fyuGetExecDir();
const char *fyuGetCmdName();
const char *fyuGetWorkingDir();
void fyuSaveWorkingDir(const char *path);
int fyu_find_exec_dir(const char *name, char *cwd, char *dir, const char **name_part, char **resolved,
                      const char *search_path);

// Path names.
const char *getBasename(const char *path);
char *getDirname(const char *path);
// DEST (at least 1024 bytes) receives the canonical form of SOURCE; a source whose form would
// not fit is copied unchanged when it fits, else DEST is emptied.
char *canonicalizePath(const char *source, char *dest);
int canonicalizeReset();
}
