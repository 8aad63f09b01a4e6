// File copies through mapped windows, link copies, directory creation with a cache, and the
// replacement of a file by a temporary one.
#pragma once
#include <sys/stat.h>
#include <string>
#include <vector>

#include "wsk_err.h"

constexpr long WSK_COPY_WINDOW = 262144;

// Copies SRC to DEST with SRC's permission bits; DEST is removed again on any error.
Wsk_errp wsk_copy_file(const char *dest, const char *src);
// Whether PATH is still the file whose status was READ: same inode, size, modification and
// change times.
bool wsk_unchanged_since(const char *path, const struct stat &read);
// Copies SRC into a new file made from TMPL (its "XXXXXX" end filled in by mkstemp, so no
// file is ever overwritten) with SRC's permission bits; the new file is removed on any error.
Wsk_errp wsk_copy_to_temp(std::string &tmpl, const char *src);
// Makes DEST a symbolic link with the target of the link SRC.
Wsk_errp wsk_copy_link(const char *dest, const char *src);
// mkdir -p with mode 0777 less the user's mask; directories made or found are remembered
// for the life of the process. MADE (when given) receives the directories this call made,
// outermost first.
Wsk_errp wsk_create_dirs(const char *dir, std::vector<std::string> *made = nullptr);
// wsk_create_dirs of the directory part of PATH.
Wsk_errp wsk_create_file_dirs(const char *path, std::vector<std::string> *made = nullptr);

// What a rewrite may do with the path TARGET: replace it by renaming a new file over it (it is
// missing, a regular file or a symbolic link), write into it (a character or block device or a
// FIFO), or nothing (a directory, a socket).
enum class Wsk_target_kind { replace, write_into, leave };
Wsk_target_kind wsk_target_kind(const char *target);
// Removes the output TARGET (after a failure) only when it may be replaced: a device or FIFO
// stays. Async-signal-safe; -1 with errno on failure or when TARGET stays.
int wsk_remove_output(const char *target);
// Copies the file SRC into TARGET, a file that is written into (opened without creating or
// truncating it). False with errno on failure.
bool wsk_write_into(const char *target, const char *src);
// open(2) of PATH with FLAGS (and MODE for O_CREAT) that never waits for a writer (a FIFO) nor
// follows a final symbolic link, and takes only a regular file: -1 with errno otherwise
// (EISDIR for a directory, EINVAL for a FIFO, device or socket). The descriptor is close-on-exec.
int wsk_open_regular(const char *path, int flags, mode_t mode = 0);
// The same for PATH relative to the directory DIR_FD (AT_FDCWD: the current one), following a
// final symbolic link when FOLLOW (an s-file may be one).
int wsk_open_regular_at(int dir_fd, const char *path, int flags, bool follow, mode_t mode = 0);
// The whole text of the regular file PATH (opened as wsk_open_regular opens it); false when
// it cannot be opened or read.
bool wsk_read_regular(const char *path, std::string &out);
// Error 1018 naming TARGET, a file that is not replaced.
Wsk_errp wsk_not_replaced_err(const char *target);
// Renames TMP over TARGET when TARGET may be replaced; otherwise error 1018 naming it, with
// TARGET and TMP left as they are. A failed rename is error 1018 with errno and
// FAILED_FORMAT (TMP, TARGET).
Wsk_errp wsk_rename_over(const char *tmp, const char *target, const char *failed_format);

// The system error a write of BYTES into DIR would meet: EROFS on a read-only file system,
// ENOSPC when fewer bytes or no inodes are free for the caller; else 0 (also when DIR cannot
// be looked at).
int wsk_room_lacking(const char *dir, unsigned long long bytes);

// Removes PATH when it goes out of scope, unless KEEP was set: a temporary file that a failed
// or interrupted step must not leave behind.
struct Wsk_unlink_guard {
    std::string path;
    bool keep = false;
    ~Wsk_unlink_guard();
};
