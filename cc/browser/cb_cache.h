// Cache names and the database directory of the current directory (no init file yet: every
// .bd goes below the current directory, which never gets markers).
#pragma once
#include <string>

extern std::string cb_kelvo_cache;
extern std::string cb_kelvo_config;

void cb_find_dir_init(const char *argv0);
// Subdirectory ids: 1 xr_NewRoot, 2 xr_OldRoot, 3 xr_Refd, 4 xr_Locked.
const char *cb_get_sub_dir_string(int id);
// Whether a .bd called NAME lies in one of the current directory's cache subdirectories.
bool cb_directory_find_file(const std::string &name);
// Remembers a .bd written in this process.
void cb_directory_enter_file(const std::string &name, int subdir);
// Makes DIR/cache, with its warning note when new, and SUB inside it.
void kelvo_create_dir(const std::string &dir, const char *sub);
