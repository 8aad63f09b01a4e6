// File copies through mapped windows, link copies and directory creation with a cache.
#pragma once
#include "wsk_err.h"

constexpr long WSK_COPY_WINDOW = 262144;

// Copies SRC to DEST with SRC's permission bits; DEST is removed again on any error.
Wsk_errp wsk_copy_file(const char *dest, const char *src);
// Makes DEST a symbolic link with the target of the link SRC.
Wsk_errp wsk_copy_link(const char *dest, const char *src);
// mkdir -p with mode 0777 less the user's mask; directories made or found are remembered
// for the life of the process.
Wsk_errp wsk_create_dirs(const char *dir);
// wsk_create_dirs of the directory part of PATH.
Wsk_errp wsk_create_file_dirs(const char *path);
