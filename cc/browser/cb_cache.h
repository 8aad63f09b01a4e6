// Cache directories: the xr_init file of a directory, directory records and their markers,
// the database file table, the per-user (kelvo) directories and the cleanup start at exit.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern std::string cb_kelvo_cache;
extern std::string cb_kelvo_config;

struct cb_directory;

struct cb_import_entry {
    cb_directory *dir;
    unsigned flags = 0;  // 0x80 added for a split cache, 0x40 its split parent was added
};

struct cb_export_entry {
    cb_directory *dir;
    std::string prefix;  // absolute
    bool new_root_made = false;
    bool write_failure_reported = false;
    bool stale = false;  // its cache is touched by the cleanup start
};

enum cb_translation_kind { CB_TRANS_AUTOMOUNT = 0, CB_TRANS_REPLACEPATH = 1, CB_TRANS_NONE = 2 };

struct cb_translation {
    std::string from, to;
    cb_translation_kind kind;
};

struct cb_init {
    const char *file = nullptr;
    std::vector<cb_import_entry> imports;
    std::vector<cb_export_entry> exports;
    std::vector<cb_translation> translations;
    std::time_t mtime = 0;
    int generation = 0;
    int cleanup_delay = 12;  // hours
};

enum cb_directory_flag : unsigned {
    CB_DIR_CWD = 0x04,
    CB_DIR_SPLIT = 0x08,
    CB_DIR_ROOT_MARKED = 0x10,
    CB_DIR_REFD_MARKED = 0x20,
    CB_DIR_ROOTS_SCANNED = 0x40,
    CB_DIR_REFD_SCANNED = 0x80,
};

struct cb_db_file;

struct cb_directory {
    const char *name;  // interned absolute path
    std::unique_ptr<cb_init> init;
    // Its database entries by subdirectory, filled by cb_directory_resynch.
    std::vector<cb_db_file *> refd;       // xr_Refd
    std::vector<cb_db_file *> old_roots;  // xr_OldRoot
    std::vector<cb_db_file *> roots;      // xr_NewRoot and xr_Locked
    unsigned flags = 0;
};

// Where a .bd of a given name was found.
struct cb_found_file {
    cb_directory *dir;
    int subdir;
};

void cb_find_dir_init(const char *argv0);
// The run directory followed by "/../A" and "/B" (either may be null), interned; null when the
// run directory is unknown.
const char *cb_find_dir_path(const char *a, const char *b);

// Subdirectory ids: 1 xr_NewRoot, 2 xr_OldRoot, 3 xr_Refd, 4 xr_Locked.
const char *cb_get_sub_dir_string(int id);

cb_directory *cb_directory_create(const char *path);
// Enters DIR under its name; a record already entered under that name stays and is returned.
cb_directory *cb_directory_enter(std::unique_ptr<cb_directory> dir);
cb_directory *cb_directory_cwd();
// Empties every record's lists, forgets its init record and clears its flags.
void cb_directory_flush();
// Refills every record's lists from the database file table, in the entries' creation order.
void cb_directory_resynch();
void cb_init_read(cb_directory *dir);
void cb_init_resynch();
// OUT becomes the to-prefix and the rest of PATH when an applicable translation begins PATH.
int cb_init_translate_prefix(const char *path, std::string *out);
void cb_set_prefix_trans_type(cb_translation_kind kind);
cb_translation_kind cb_get_prefix_trans_type();
// Whether an init file has been read (its translations then apply).
bool cb_init_known();
void cb_init_add_parent(cb_init *init, std::size_t import_index);

const cb_found_file *cb_directory_find_file(cb_init *init, const std::string &name, bool scan_new, bool scan_old,
                                            bool scan_refd, bool use_imports);
// Remembers a .bd written in this process.
void cb_directory_enter_file(const std::string &name, cb_directory *dir, int subdir);
void cb_directory_mark(const cb_found_file &found);

// Notes that a .bd goes to ENTRY: a stale cache arranges the cleanup start at exit.
void cb_note_export_used(const cb_init &init, cb_export_entry &entry);

// The database file table.
struct cb_db_file {
    cb_directory *dir;
    const char *subdir;
    std::uint32_t hash;
    std::string path;    // of the .bd
    std::string source;  // full source path, when it had a "/" or an import name was given
    std::string base;    // base name or import name
    int source_type = 0;
    unsigned flags = 0;  // 1: delete by age
    std::uint16_t serial = 0;
};
// Creates the table on first use (sized by MORVANE_XR_FILE_TABLE_SIZE, else XR_FILE_TABLE_SIZE,
// 1 to 65536, else 1000 entries; it grows as entries come); a later call returns the same table.
struct cb_file_table;
cb_file_table &cb_file_table_get();
// Finds or creates the entry of (DIR, SUBDIR, hash, import name or base name of NAME).
cb_db_file *cb_file_create(const char *name, const char *import_name, std::uint32_t hash, cb_directory *dir,
                           int subdir);
// The first entry of (hash, import name or base name of NAME); without one, null when DIR is null,
// else a new entry that joins the table only through cb_file_create2_enter.
cb_db_file *cb_file_create2(const char *name, const char *import_name, std::uint32_t hash, cb_directory *dir,
                            int subdir);
// Enters ENTRY under its key; an entry already there stays and is returned.
cb_db_file *cb_file_create2_enter(cb_db_file *entry);
// The entry of a .bd file name (base name and hash from it); null without two dots.
cb_db_file *cb_name2cb_file(const char *bd_name, cb_directory *dir, int subdir);
// The same for a .bd path ".../SUBDIR/NAME"; null when SUBDIR is none of the four.
cb_db_file *cb_file_extract(const char *bd_path, cb_directory *dir);
// Re-keys ENTRY to DIR and SUBDIR and rebuilds its path; an entry it displaces leaves the table.
void cb_file_move(cb_db_file *entry, cb_directory *dir, int subdir);
// strcmp of B's .bd path with A's: sorts later paths first.
int cb_file_compare(const cb_db_file &a, const cb_db_file &b);
void cb_file_delete(cb_db_file *entry);
void cb_file_destroy();
void cb_file_dump();
std::string cb_file2string(const cb_db_file &entry);
const char *cb_source_type2string(int type);
std::uint32_t cb_string2hash(const char *name);

// Per-user directories; KIND 0 the configuration directory, 1 the cache directory.
int kelvo_get_dirname(const char *dir, int kind, char *buffer, std::size_t size);
int kelvo_create_dir(const char *dir, int kind, const char *sub);
std::FILE *kelvo_fopen(const char *dir, int kind, const char *file, const char *mode);
