// Small services of the workspace library: the saved umask, file kinds and the workspace
// environment variables.
#pragma once

#include "wsk_exec.h"  // shell_escape, which the library's command lines use

// Reads the process umask without changing it and keeps it; umask_get returns the kept
// value (0 before umask_save).
void umask_save();
int umask_get();

class Wsk_filetype {
public:
    enum Kind { unknown = 0, file1 = 1, file2 = 2, file3 = 3, directory = 4, symlink = 5 };
    explicit Wsk_filetype(int kind) : kind_(kind) {}
    Wsk_filetype(const Wsk_filetype &) = delete;
    Wsk_filetype &operator=(const Wsk_filetype &) = delete;

    int kind() const { return kind_; }
    // The same kind, or two sorts of file.
    bool compatible(const Wsk_filetype *other) const;
    // "unknown", "file", "directory" or "symlink".
    const char *get_string() const;

private:
    int kind_;
};

// The shared object of KIND (the unknown kind for a number outside 0 to 5).
Wsk_filetype *wsk_get_filetype(int kind);

// BUF (WSK_PATH_MAX bytes) becomes the value of KEYSTOW_WS, or "" when it is unset.
void getenv_keystow_ws(char *buf);
// *OUT becomes the value of KEYSTOW_WSPATH, or null when it is unset.
void getenv_keystow_wspath(const char **out);
