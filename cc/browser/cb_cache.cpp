// Cache directories, the xr_init file, the database file table and the cleanup start.
#include "cb_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <tuple>
#include <unordered_map>
#include <unistd.h>

#include "kelvo_msgs.h"
#include "cb_support.h"
#include "cb_text.h"
#include "cb_write.h"
#include "msgcat.h"
#include "ut_support.h"

// Both names hold these defaults until the init functions below read the environment. bd_path
// copies the cache name into an entry's stored path, so a later change does not reach entries
// already made.
std::string cb_kelvo_cache = "Kelvo_cache";
std::string cb_kelvo_config = "Kelvo_config";

namespace {
// Longer lines of the init file are reported and skipped whole, not cut.
constexpr std::size_t max_init_line = 3071;
const char *const current_directory = ".";

bool find_dir_called = false;
cb_translation_kind prefix_trans_type = CB_TRANS_NONE;
cb_directory *trans_cwd = nullptr;
// Raised by cb_init_resynch. An init read under an older number is checked against its file's
// modification time before it is used again.
int init_generation = 0;

// A variable that is set but empty counts as set, so the fallback serves just for an unset one.
std::string env_or(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return v ? v : fallback;
}

const char *env_first(const char *a, const char *b)
{
    const char *v = std::getenv(a);
    return v ? v : std::getenv(b);
}

// Owns the directory records, one per absolute name (or "." for the current directory). Records
// are never erased from it, so pointers to them stay valid; cb_directory_flush clears their
// contents and leaves them in place.
std::map<std::string, std::unique_ptr<cb_directory>> &directories()
{
    static std::map<std::string, std::unique_ptr<cb_directory>> table;
    return table;
}

// Maps the file name of a .bd file to the place where it was first seen. Entries go in with
// emplace, so a later directory holding the same name does not replace the earlier one.
std::map<std::string, cb_found_file> &known_files()
{
    static std::map<std::string, cb_found_file> files;
    return files;
}

// "DIR/" for a directory other than the current one, "" for it.
std::string dir_prefix(const cb_directory *dir)
{
    return std::strcmp(dir->name, current_directory) == 0 ? std::string() : std::string(dir->name) + "/";
}

std::string cache_path(const cb_directory *dir) { return dir_prefix(dir) + cb_kelvo_cache; }

std::string subdir_path(const cb_directory *dir, int id)
{
    return cache_path(dir) + "/" + cb_get_sub_dir_string(id);
}

// The borrowed name.c_str() is good enough here because cb_directory_enter replaces it with a
// lasting string before this call returns.
cb_directory *enter_directory(const std::string &name)
{
    auto it = directories().find(name);
    if (it != directories().end())
        return it->second.get();
    auto dir = std::make_unique<cb_directory>();
    dir->name = name.c_str();
    return cb_directory_enter(std::move(dir));
}

// ---- reading the init file

std::vector<std::string> first_words(const std::string &line, std::size_t count)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (words.size() < count && in >> w)
        words.push_back(w);
    return words;
}

// Turns the lines of an init file into the exports, imports and translations of one cb_init.
// Imports are told apart by device and inode, so two paths to one directory, through a link for
// instance, make a single import.
struct init_reader {
    cb_init &init;
    std::set<std::pair<dev_t, ino_t>> imported;
    bool automount_given = false;

    // TEXT is itself a printf format, and WORD fills its %s where it has one.
    void diagnose(int line_number, const char *text, const std::string &word = "")
    {
        std::fprintf(stderr, cb_ex_string(CB_INIT_FILE_LINE), init.file, line_number);
        std::fprintf(stderr, text, word.c_str());
        std::fputc('\n', stderr);
    }

    void add_import(const std::string &path)
    {
        struct stat st {};
        // A path that cannot be examined is passed over without a message, as is a directory
        // already imported.
        if (stat(path.c_str(), &st) != 0 || !imported.insert({st.st_dev, st.st_ino}).second)
            return;
        init.imports.push_back({cb_directory_create(path.c_str())});
    }

    void line(int number, const std::string &text)
    {
        if (text.empty() || text[0] == '#')
            return;
        // Four words are enough for the longest command, an export with the optional word before
        // its directory; anything after them is ignored.
        std::vector<std::string> w = first_words(text, 4);
        if (w.empty())
            return;
        const std::string &command = w[0];
        if (w.size() == 1) {
            diagnose(number, cb_ex_string(CB_MISSING_ARGUMENT));
        } else if (command == cb_ex_string(CB_EXPORT)) {
            // The directory is word 3 when word 2 is the optional CB_INTO keyword, else word 2.
            // With the keyword but nothing after it there are 3 words, the target is 3, and the
            // size check reports the missing path.
            std::size_t target = w.size() > 2 && w[2] == cb_ex_string(CB_INTO) ? 3 : 2;
            if (w.size() <= target) {
                diagnose(number, cb_ex_string(CB_MISSING_PATH));
                return;
            }
            std::string prefix;
            cb_make_absolute_path(w[1].c_str(), 0, prefix);
            cb_directory *dir = cb_directory_create(w[target].c_str());
            init.exports.push_back({dir, prefix});
            // What is exported to a directory must also be found again, so the directory becomes
            // an import too.
            add_import(dir->name);
        } else if (command == cb_ex_string(CB_IMPORT)) {
            add_import(w[1]);
        } else if (command == cb_ex_string(CB_AUTOMOUNT_PREFIX) || command == cb_ex_string(CB_REPLACEPATH)) {
            if (w.size() < 3) {
                diagnose(number, cb_ex_string(CB_MISSING_SECOND_PREFIX));
                return;
            }
            bool automount = command == cb_ex_string(CB_AUTOMOUNT_PREFIX);
            // Remembered over the whole file: a single automount line of its own keeps
            // cb_init_read from adding the default one.
            automount_given = automount_given || automount;
            init.translations.push_back({w[1], w[2], automount ? CB_TRANS_AUTOMOUNT : CB_TRANS_REPLACEPATH});
        } else if (command == cb_ex_string(CB_CLEANUP_DELAY)) {
            // Counted in hours; cb_note_export_used multiplies it by 3600. atoi makes a word that
            // is not a number 0.
            init.cleanup_delay = std::atoi(w[1].c_str());
        } else {
            diagnose(number, cb_ex_string(CB_BAD_COMMAND), command);
        }
    }

    void file(std::istream &in)
    {
        std::string text;
        // Numbering starts at 1 and counts comments, blank lines and overlong lines, so that
        // messages match what an editor shows.
        for (int number = 1; std::getline(in, text); ++number) {
            if (text.size() > max_init_line)
                diagnose(number, "Line too long.");
            else
                line(number, text);
        }
    }
};

// ---- cleanup start

std::vector<std::string> &stale_caches()
{
    static std::vector<std::string> caches;
    return caches;
}

// Null counts as not executable, which covers cb_find_dir_path when the program's own directory is
// unknown.
bool executable(const char *path) { return path && access(path, X_OK) == 0; }

// Runs in the forked child and ends it on every path: execl replaces the process, and a failure
// ends in _exit, so the parent's atexit functions are not run a second time.
[[noreturn]] void start_cleanup_program()
{
    // Standard error goes to /dev/null, and with it the warnings below when the open succeeded.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        if (null != 2)
            close(null);
    }
    rlimit limit{};
    int top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                  ? static_cast<int>(limit.rlim_cur)
                  : 1024;
    // Descriptors inherited from the parent are closed, so that the cleanup program does not hold
    // its files or pipes open after the parent has ended. Without a finite limit the first 1024
    // are taken.
    for (int fd = 3; fd < top; ++fd)
        close(fd);
    const char *program = std::getenv("MORVANE_XR_CLEANUP_PATH");
    if (!program) {
        // A path from the environment is used as given. Otherwise the bin directory beside the
        // program's parent directory is tried first, then that directory's own level.
        program = cb_find_dir_path("../bin", "xrcleanup");
        if (!executable(program))
            program = cb_find_dir_path("..", "xrcleanup");
        if (!executable(program)) {
            cb_warning("Can not find the cleanup program: xrcleanup.");
            _exit(0);
        }
    }
    execl(program, program, static_cast<char *>(nullptr));
    cb_warning(cb_ex_string(CB_COMMAND_FAILED), program);
    _exit(0);
}

void cb_run_xrcleanup()
{
    // Setting the modification time to now makes the caches look fresh, so that other runs do not
    // start a cleanup for them as well.
    for (const std::string &cache : stale_caches())
        utimes(cache.c_str(), nullptr);
    // Buffered output is written before the fork, so that the child starts with empty stdio
    // buffers.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        start_cleanup_program();
    if (child < 0)
        std::fputs(cb_ex_string(CB_FORK_FAILED), stderr);
}

// ---- scanning caches

void scan(cb_directory *dir, int id)
{
    // A missing subdirectory is normal and simply adds nothing.
    DIR *d = opendir(subdir_path(dir, id).c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // Skips "." and "..", and keeps n.size() - 3 below from going under zero, where compare
        // would throw.
        if (n.size() < 4)
            continue;
        // The marker files become flags of the directory: the split mark makes
        // cb_directory_find_file add a further import, and the two No.GC marks tell
        // cb_directory_mark that its file already exists.
        if (n == ".Split.Happened")
            dir->flags |= CB_DIR_SPLIT;
        else if (n == ".No.GC.Refd")
            dir->flags |= CB_DIR_REFD_MARKED;
        else if (n == ".No.GC.Root")
            dir->flags |= CB_DIR_ROOT_MARKED;
        else if (n.compare(n.size() - 3, 3, ".bd") == 0)
            known_files().emplace(n, cb_found_file{dir, id});
    }
    closedir(d);
}

// Makes every missing directory of PATH that ends in "/"; whether it made one.
bool make_path(const std::string &path, int &status)
{
    bool created = false;
    status = 0;
    // The search starts at 1 so that a leading "/" is not taken for an empty directory name. For
    // "a/b/c" the loop handles "a" and "a/b" and leaves "c" alone, hence the trailing "/" that
    // callers add to a directory.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/')
            continue;
        std::string part = path.substr(0, slash);
        struct stat st {};
        if (stat(part.c_str(), &st) == 0)
            continue;
        // A failure sets the status but does not stop the loop, so both a created directory and
        // status -1 can come out of one call.
        if (mkdir(part.c_str(), 0777) == 0)
            created = true;
        else
            status = -1;
    }
    return created;
}

int kelvo_debug()
{
    const char *v = std::getenv("KELVO_DEBUG");
    // The comparison is exact: "1" gives 1, "2" gives 2, and other values, such as "10", give 0.
    return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "2") == 0) ? *v - '0' : 0;
}

void write_warning_note(const std::string &dir)
{
    // The catalogue is opened at the first note and kept for later ones; a failed opening is not
    // tried again.
    static Wsk_catalogue catalogue;
    static bool opened = false;
    if (!opened) {
        opened = true;
        catalogue.open("KTRX_QDEV_ZC_libkelvo");
    }
    if (std::FILE *note = std::fopen((dir + "/@_WARNING").c_str(), "w")) {
        std::fprintf(note, "%s\n", catalogue.text(1, 1, kelvo_default(1)));
        std::fclose(note);
    }
}

// "DIR/NAME/" of the per-user directory KIND; empty when it does not fit.
std::string user_dir(const char *dir, int kind)
{
    char buffer[1024];
    if (kelvo_get_dirname(dir, kind, buffer, sizeof buffer) != 0)
        return {};
    return std::string(buffer) + "/";
}

// ---- database file table

constexpr std::size_t default_file_table_size = 1000;

std::deque<cb_db_file> file_store;  // every entry ever made, in creation order
// Serials have 16 bits and start again at 0 after 65536 entries.
std::uint16_t next_serial = 0;
std::unique_ptr<cb_file_table> file_table;

template <typename T> void hash_combine(std::size_t &seed, const T &value)
{
    // The shifts of the seed make the result depend on the order of the parts, so hash functions
    // must combine them in one fixed order.
    seed ^= std::hash<T>()(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
}

// Subdirectory id of a subdirectory name, 0 for another name.
int subdir_id(const char *name)
{
    // The reverse of cb_get_sub_dir_string. It compares text, so it also takes a name cut out of a
    // path.
    for (int id = 1; id <= 4; ++id)
        if (std::strcmp(name, cb_get_sub_dir_string(id)) == 0)
            return id;
    return 0;
}

std::string base_of(const char *name, const char *import_name)
{
    const char *slash = std::strrchr(name, '/');
    // An import name is used whole; otherwise "inc/foo.h" gives "foo.h", and a name without a
    // slash stays as it is.
    return import_name ? import_name : slash ? slash + 1 : name;
}

std::string bd_path(const cb_db_file &f)
{
    // For "foo.h" in subdirectory 3 of the current directory with the default cache name, the path
    // is Kelvo_cache/xr_Refd/foo.h.HASH.bd. cb_name2cb_file takes the last part of this form apart
    // again.
    return dir_prefix(f.dir) + cb_kelvo_cache + "/" + f.subdir + "/" + f.base + "." + cb_hash2string(f.hash) + ".bd";
}
}

using cb_file_key = std::tuple<cb_directory *, const char *, std::uint32_t, std::string>;
using cb_file_first_key = std::pair<std::uint32_t, std::string>;

// Hashes both kinds of key. The subdirectory is a const char *, which std::hash and the tuple's ==
// treat as an address, so keys must be built with the pointer from cb_get_sub_dir_string and not
// with another copy of the text.
struct cb_file_key_hash {
    std::size_t operator()(const cb_file_key &k) const
    {
        std::size_t seed = 0;
        hash_combine(seed, std::get<0>(k));
        hash_combine(seed, std::get<1>(k));
        hash_combine(seed, std::get<2>(k));
        hash_combine(seed, std::get<3>(k));
        return seed;
    }
    std::size_t operator()(const cb_file_first_key &k) const
    {
        std::size_t seed = 0;
        hash_combine(seed, k.first);
        hash_combine(seed, k.second);
        return seed;
    }
};

// Two views of the database files: by directory, subdirectory, hash and base name, and by hash and
// base name alone, whatever the directory. The table points into file_store and owns no entry, so
// dropping the table leaves the entries alive.
struct cb_file_table {
    std::unordered_map<cb_file_key, cb_db_file *, cb_file_key_hash> entries;
    // (hash, base name) to the first entry registered for them
    std::unordered_map<cb_file_first_key, cb_db_file *, cb_file_key_hash> first_registered;

    static cb_file_key key(const cb_db_file &f) { return {f.dir, f.subdir, f.hash, f.base}; }
    // Compares addresses, because another entry may sit under the same key, as when F was made by
    // cb_file_create2 and never entered, or was displaced by cb_file_move.
    bool holds(const cb_db_file &f) const
    {
        auto it = entries.find(key(f));
        return it != entries.end() && it->second == &f;
    }
    // Enters F unless its key is taken; the entry kept under the key.
    cb_db_file *enter(cb_db_file *f)
    {
        auto placed = entries.emplace(key(*f), f);
        // Just a newly placed entry is offered to the second map, and emplace leaves an earlier
        // one there in place.
        if (placed.second)
            first_registered.emplace(cb_file_first_key{f->hash, f->base}, f);
        return placed.first->second;
    }
    // The entries in the table, in creation order.
    template <typename Visit> void each(Visit visit)
    {
        // Walks the store because an unordered map has no useful order. holds() passes over
        // entries that were deleted, displaced or not entered.
        for (cb_db_file &f : file_store)
            if (holds(f))
                visit(f);
    }
};

namespace {
// A new entry, in no table yet.
cb_db_file *make_entry(const char *name, const char *import_name, std::uint32_t hash, cb_directory *dir,
                       int subdir)
{
    // push_back on a deque does not move the elements already in it, so pointers to entries handed
    // out earlier stay valid.
    file_store.push_back({dir, cb_get_sub_dir_string(subdir), hash, {}, {}, base_of(name, import_name)});
    cb_db_file &f = file_store.back();
    // The path is built last because bd_path reads the directory, subdirectory, base name and hash
    // of the finished entry.
    f.path = bd_path(f);
    // A bare name without an import name adds nothing to the base name, so source stays empty and
    // cb_file2string prints the base instead.
    if (import_name || std::strchr(name, '/'))
        f.source = name;
    f.serial = next_serial++;
    return &f;
}
}

void cb_kelvo_cache_init()
{
    cb_memory_scope memory;
    cb_kelvo_cache = env_or("KELVO_CACHE_NAME", "Kelvo_cache");
}

void cb_kelvo_config_init()
{
    cb_memory_scope memory;
    cb_kelvo_config = env_or("KELVO_CONFIG_NAME", "Kelvo_config");
}

void cb_find_dir_init(const char *argv0)
{
    // Set even when argv0 is null or empty: the flag records that the call was made, and an
    // unknown directory shows later as a null from cb_find_dir_path.
    find_dir_called = true;
    if (argv0 && *argv0)
        fyuFindExecDir(argv0, nullptr);
}

const char *cb_find_dir_path(const char *a, const char *b)
{
    if (!find_dir_called)
        cb_abort("cb_find_dir_init() was not called.");
    const char *run = fyuGetExecDir();
    if (!run)
        return nullptr;
    // With the directory /opt/k/bin, "../bin" and "xrcleanup" give /opt/k/bin/../../bin/xrcleanup.
    // The ".." parts are left for the system to resolve.
    std::string path = run;
    if (a)
        path += std::string("/../") + a;
    if (b)
        path += std::string("/") + b;
    return cb_string_unique(path.c_str());
}

const char *cb_get_sub_dir_string(int id)
{
    // The order is fixed by the ids 1 to 4, which scanning, marking and resynchronising use as
    // plain numbers: 1 new roots, 2 old roots, 3 refd, 4 locked.
    static const char *const names[] = {"xr_NewRoot", "xr_OldRoot", "xr_Refd", "xr_Locked"};
    if (id < 1 || id > 4)
        cb_abort(cb_ex_string(CB_ILLEGAL_SUBDIR), id);
    return cb_string_unique(names[id - 1]);
}

cb_directory *cb_directory_create(const char *path)
{
    std::string absolute;
    cb_make_absolute_path(path, 0, absolute);
    return enter_directory(absolute);
}

// Takes ownership of DIR but keeps it just when the name is new; otherwise DIR is destroyed and
// the earlier record is returned. Callers must go on with the returned pointer.
cb_directory *cb_directory_enter(std::unique_ptr<cb_directory> dir)
{
    dir->name = cb_string_unique(dir->name);
    auto &slot = directories()[dir->name];
    if (!slot)
        slot = std::move(dir);
    return slot.get();
}

cb_directory *cb_directory_cwd()
{
    cb_directory *dir = enter_directory(current_directory);
    dir->flags |= CB_DIR_CWD;
    return dir;
}

namespace {
void empty_lists(cb_directory &dir)
{
    dir.refd.clear();
    dir.old_roots.clear();
    dir.roots.clear();
}
}  // namespace

void cb_directory_flush()
{
    // The records stay, so directory pointers remain valid, but their init objects are destroyed
    // and even the flag for the current directory is cleared until cb_directory_cwd sets it again.
    for (auto &entry : directories()) {
        cb_directory &dir = *entry.second;
        empty_lists(dir);
        dir.init.reset();
        dir.flags = 0;
    }
    known_files().clear();
}

void cb_directory_resynch()
{
    // The lists are emptied in every directory first and then refilled from the file table, so
    // they follow moves and deletions made there. Ids 1 and 4 both go to the roots.
    for (auto &entry : directories())
        empty_lists(*entry.second);
    cb_file_table_get().each([](cb_db_file &f) {
        switch (subdir_id(f.subdir)) {
        case 2: f.dir->old_roots.push_back(&f); break;
        case 3: f.dir->refd.push_back(&f); break;
        default: f.dir->roots.push_back(&f); break;
        }
    });
}

void cb_init_resynch() { ++init_generation; }

void cb_set_prefix_trans_type(cb_translation_kind kind) { prefix_trans_type = kind; }
cb_translation_kind cb_get_prefix_trans_type() { return prefix_trans_type; }
bool cb_init_known() { return trans_cwd && trans_cwd->init; }

void cb_init_read(cb_directory *dir)
{
    if (!dir)
        return;
    prefix_trans_type = CB_TRANS_NONE;
    trans_cwd = dir;
    const char *named = env_first("MORVANE_XR_INIT_FILE_NAME", "ORREL_SOURCE_BROWSER_INIT_FILE");
    std::string file = named ? named : std::string(dir->name) + "/" + cb_kelvo_config + "/xr_init";
    struct stat st {};
    bool examined = stat(file.c_str(), &st) == 0;
    // An init is kept when nothing asked for a resynch since it was read, when the file cannot be
    // examined, or when its modification time is the same. A new reading thus needs both a resynch
    // and a changed file.
    if (dir->init &&
        (dir->init->generation == init_generation || !examined || st.st_mtime == dir->init->mtime))
        return;
    auto init = std::make_unique<cb_init>();
    init->file = cb_string_unique(file.c_str());
    init->generation = init_generation;
    cb_directory *cwd = cb_directory_cwd();
    init_reader reader{*init, {}, false};
    struct stat here {};
    // The current directory counts as imported from the start, so a line naming it adds nothing;
    // it is appended once, after the imports of the file.
    if (stat(".", &here) == 0)
        reader.imported.insert({here.st_dev, here.st_ino});
    std::ifstream in(file);
    if (in) {
        reader.file(in);
        init->mtime = examined ? st.st_mtime : 0;
    }
    init->imports.push_back({cwd});
    // The catch-all export comes last, behind the more specific prefixes of the file.
    init->exports.push_back({cwd, "/"});
    if (!reader.automount_given)
        init->translations.push_back({"/tmp_mnt/", "/", CB_TRANS_AUTOMOUNT});
    // Replaces the previous init at the very end, which destroys it: pointers into the old imports
    // or exports must not be kept across this call.
    dir->init = std::move(init);
}

int cb_init_translate_prefix(const char *path, std::string *out)
{
    if (!out || !trans_cwd || !trans_cwd->init)
        return 0;
    // The first translation of the selected kind whose prefix matches wins. With the default
    // automount entry, "/tmp_mnt/home/x" becomes "/" + "home/x". Under CB_TRANS_NONE nothing
    // matches, since cb_init_read stores no entry of that kind.
    for (const cb_translation &t : trans_cwd->init->translations) {
        if (t.kind == prefix_trans_type && std::strncmp(path, t.from.c_str(), t.from.size()) == 0) {
            *out = t.to + (path + t.from.size());
            return 1;
        }
    }
    return 0;
}

void cb_init_add_parent(cb_init *init, std::size_t import_index)
{
    // The new directory is the import's own cache directory, so its subdirectories are looked for
    // one cache level deeper.
    cb_directory *parent = cb_directory_create((std::string(init->imports[import_index].dir->name) + "/" +
                                                cb_kelvo_cache).c_str());
    // Nonzero flags on both entries keep cb_directory_find_file from expanding either of them
    // again. The insertion may move the vector's elements, so callers hold an index and not a
    // reference.
    init->imports[import_index].flags |= 0x40;
    init->imports.insert(init->imports.begin() + static_cast<std::ptrdiff_t>(import_index) + 1, {parent, 0x80});
}

const cb_found_file *cb_directory_find_file(cb_init *init, const std::string &name, bool scan_new, bool scan_old,
                                            bool scan_refd, bool use_imports)
{
    auto look = [&]() -> const cb_found_file * {
        auto it = known_files().find(name);
        return it == known_files().end() ? nullptr : &it->second;
    };
    // Files seen in earlier scans are answered without touching the disk, whatever directory they
    // came from.
    if (const cb_found_file *found = look())
        return found;
    std::size_t count = use_imports ? init->imports.size() : init->exports.size();
    // Directories are scanned one at a time, in order, and just until the name turns up, so later
    // ones may stay unscanned until another search needs them.
    for (std::size_t k = 0; k < count; ++k) {
        cb_directory *dir = use_imports ? init->imports[k].dir : init->exports[k].dir;
        if ((scan_new || scan_old) && !(dir->flags & CB_DIR_ROOTS_SCANNED)) {
            if (scan_new)
                scan(dir, 1);
            if (scan_old) {
                scan(dir, 2);
                scan(dir, 4);
            }
            // Marked as scanned just after both kinds were read; a search for one kind alone
            // leaves the directory open for a later scan of the other.
            if (scan_new && scan_old)
                dir->flags |= CB_DIR_ROOTS_SCANNED;
        }
        if (scan_refd && !(dir->flags & CB_DIR_REFD_SCANNED)) {
            dir->flags |= CB_DIR_REFD_SCANNED;
            scan(dir, 3);
            if (use_imports && init->imports[k].flags == 0 && (dir->flags & CB_DIR_SPLIT)) {
                cb_init_add_parent(init, k);
                // The added import sits at k + 1, so raising the count makes the loop visit it
                // next and still reach the last import.
                ++count;
            }
        }
        if (const cb_found_file *found = look())
            return found;
    }
    return nullptr;
}

void cb_directory_enter_file(const std::string &name, cb_directory *dir, int subdir)
{
    known_files().emplace(name, cb_found_file{dir, subdir});
}

void cb_directory_mark(const cb_found_file &found)
{
    cb_directory *dir = found.dir;
    // The current directory needs no marker, so nothing is written there.
    if (dir->flags & CB_DIR_CWD)
        return;
    bool refd = found.subdir == 3;
    unsigned bit = refd ? CB_DIR_REFD_MARKED : CB_DIR_ROOT_MARKED;
    if (dir->flags & bit)
        return;
    // Set before the file is made, so a directory where the marker cannot be written is tried once
    // and not at every use.
    dir->flags |= bit;
    // Files of the new, old and locked subdirectories share one marker, kept in the old-root
    // subdirectory.
    int sub = refd ? 3 : 2;
    std::string marker = subdir_path(dir, sub) + (refd ? "/.No.GC.Refd" : "/.No.GC.Root");
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The usual reason for a failure is a missing subdirectory, so it is made and the open tried
    // once more. A second failure is accepted silently.
    if (fd < 0) {
        mkdir(subdir_path(dir, sub).c_str(), 0777);
        fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    }
    if (fd >= 0)
        close(fd);
}

void cb_note_export_used(const cb_init &init, cb_export_entry &entry)
{
    if (entry.stale)
        return;
    std::string cache = cache_path(entry.dir);
    struct stat st {};
    // With a delay of 12 the limit is 43200 seconds: a cache directory unchanged for longer is
    // stale, a younger one is left alone.
    if (stat(cache.c_str(), &st) != 0 || st.st_mtime >= std::time(nullptr) - init.cleanup_delay * 3600L)
        return;
    entry.stale = true;
    // Registered with the first stale cache alone, so that one cleanup at exit serves all of them.
    if (stale_caches().empty())
        std::atexit(cb_run_xrcleanup);
    stale_caches().push_back(cache);
}

// ---- database file table

namespace {
// The table's initial size from the environment: a number of entries the 16-bit serial numbers
// can tell apart, else the default with a warning.
std::size_t file_table_size()
{
    const char *name = std::getenv("MORVANE_XR_FILE_TABLE_SIZE") ? "MORVANE_XR_FILE_TABLE_SIZE" : "XR_FILE_TABLE_SIZE";
    const char *size = std::getenv(name);
    if (!size)
        return default_file_table_size;
    constexpr long most = 65536;
    // strtol reports overflow through errno alone and does not clear it on success, so it must be
    // 0 beforehand.
    errno = 0;
    char *end = nullptr;
    long wanted = std::strtol(size, &end, 10);
    if (end == size || *end || errno || wanted < 1 || wanted > most) {
        cb_warning("%s=%s is not a number from 1 to %ld; %zu taken.", name, size, most, default_file_table_size);
        return default_file_table_size;
    }
    return static_cast<std::size_t>(wanted);
}
}

cb_file_table &cb_file_table_get()
{
    if (!file_table) {
        file_table = std::make_unique<cb_file_table>();
        // Grown as entries come: no more than the default is set aside at the start.
        std::size_t reserved = std::min(file_table_size(), default_file_table_size);
        file_table->entries.reserve(reserved);
        file_table->first_registered.reserve(reserved);
    }
    return *file_table;
}

cb_db_file *cb_file_create(const char *name, const char *import_name, std::uint32_t hash, cb_directory *dir,
                           int subdir)
{
    cb_file_table &table = cb_file_table_get();
    // Looked up before anything is made, so that a repeated call returns the same entry and uses
    // up no serial number.
    auto it = table.entries.find(cb_file_key{dir, cb_get_sub_dir_string(subdir), hash, base_of(name, import_name)});
    if (it != table.entries.end())
        return it->second;
    return table.enter(make_entry(name, import_name, hash, dir, subdir));
}

cb_db_file *cb_file_create2(const char *name, const char *import_name, std::uint32_t hash, cb_directory *dir,
                            int subdir)
{
    cb_file_table &table = cb_file_table_get();
    // Matches hash and base name in any directory, unlike cb_file_create. A new entry is returned
    // without being entered, so that the caller can decide; cb_file_create2_enter then puts it in
    // the table, or gives back the one already holding its key.
    auto it = table.first_registered.find(cb_file_first_key{hash, base_of(name, import_name)});
    if (it != table.first_registered.end())
        return it->second;
    return dir ? make_entry(name, import_name, hash, dir, subdir) : nullptr;
}

cb_db_file *cb_file_create2_enter(cb_db_file *entry) { return cb_file_table_get().enter(entry); }

cb_db_file *cb_name2cb_file(const char *bd_name, cb_directory *dir, int subdir)
{
    std::string name = bd_name;
    std::size_t last = name.rfind('.');
    // Finds the second dot from the end: "foo.h.1aZ.bd" splits into the name "foo.h" and the hash
    // text "1aZ". A name with fewer than two dots gives null.
    std::size_t before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('.', last - 1);
    if (before == std::string::npos)
        return nullptr;
    return cb_file_create(name.substr(0, before).c_str(), nullptr, cb_string2hash(bd_name), dir, subdir);
}

cb_db_file *cb_file_extract(const char *bd_path, cb_directory *dir)
{
    std::string path = bd_path;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return nullptr;
    std::size_t start = path.rfind('/', slash - 1);
    start = start == std::string::npos ? 0 : start + 1;
    // The directory name just before the file name selects the subdirectory, so in
    // ".../xr_Refd/foo.h.1aZ.bd" it is 3. An unknown name gives 0 and so null. The cache's
    // directory is not read from the path but taken from DIR.
    int subdir = subdir_id(path.substr(start, slash - start).c_str());
    return subdir ? cb_name2cb_file(bd_path + slash + 1, dir, subdir) : nullptr;
}

void cb_file_move(cb_db_file *entry, cb_directory *dir, int subdir)
{
    cb_file_table &table = cb_file_table_get();
    // The old key must go before the fields change, since the key is computed from them, and it is
    // removed just when it leads to this very entry.
    if (table.holds(*entry))
        table.entries.erase(cb_file_table::key(*entry));
    entry->dir = dir;
    entry->subdir = cb_get_sub_dir_string(subdir);
    entry->path = bd_path(*entry);
    cb_db_file *&slot = table.entries[cb_file_table::key(*entry)];
    // An entry already under the new key loses its place but stays in file_store, so pointers to
    // it remain valid.
    cb_db_file *displaced = slot;
    slot = entry;
    cb_db_file *&first = table.first_registered[cb_file_first_key{entry->hash, entry->base}];
    // A move leaves hash and base name as they are, so an earlier first entry keeps its place
    // unless it is the one just displaced.
    if (!first || first == displaced)
        first = entry;
}

// The arguments are swapped on purpose of order: sorting with this puts the paths in descending
// order.
int cb_file_compare(const cb_db_file &a, const cb_db_file &b) { return std::strcmp(b.path.c_str(), a.path.c_str()); }

void cb_file_delete(cb_db_file *entry)
{
    // Read once, at the first deletion; changing the environment later has no effect.
    static const bool no_delete = env_first("MORVANE_XR_NO_DELETE", "XR_NO_DELETE") != nullptr;
    if (no_delete)
        return;
    // The 3 is the length of ".bd", which bd_path puts at the end: "foo.h.1aZ.bd" gives
    // "foo.h.1aZ.PD".
    std::string pd = entry->path.substr(0, entry->path.size() - 3) + ".PD";
    if (!(entry->flags & 1)) {
        if (std::rename(entry->path.c_str(), pd.c_str()) != 0)
            unlink(entry->path.c_str());
    } else {
        // The age limit is in seconds, one hour unless the environment gives another.
        const char *limit = env_first("MORVANE_XR_MAX_COMPILE_TIME", "XR_MAX_COMPILE_TIME");
        long max_age = limit ? std::atol(limit) : 3600;
        struct stat st {};
        if (stat(pd.c_str(), &st) == 0 && st.st_mtime < std::time(nullptr) - max_age)
            unlink(pd.c_str());
    }
    // The entry itself stays in file_store, so holders of a pointer can still read it;
    // cb_source_type2string then reports it as CB_BOGUS.
    entry->source_type = 4;
    cb_file_table &table = cb_file_table_get();
    table.entries.erase(cb_file_table::key(*entry));
    auto first = table.first_registered.find(cb_file_first_key{entry->hash, entry->base});
    if (first != table.first_registered.end() && first->second == entry)
        table.first_registered.erase(first);
}

// Drops the two maps but not the entries. The next cb_file_table_get starts with an empty table.
void cb_file_destroy() { file_table.reset(); }

void cb_file_dump()
{
    cb_file_table_get().each([](const cb_db_file &f) {
        std::printf(cb_ex_string(CB_FILE_DUMP_FORMAT), f.serial, cb_file2string(f).c_str());
    });
}

std::string cb_file2string(const cb_db_file &entry)
{
    char text[4096];
    // snprintf cuts the text at 4095 characters. The number after the hash is 0 for an absolute
    // source path and 1 for a relative or empty one.
    std::snprintf(text, sizeof text, cb_ex_string(CB_FILE_STRING_FORMAT),
                  (entry.source.empty() ? entry.base : entry.source).c_str(), cb_hash2string(entry.hash).c_str(),
                  entry.source.empty() || entry.source[0] != '/' ? 1 : 0,
                  cb_source_type2string(entry.source_type), cb_ex_string(CB_NONE));
    return text;
}

const char *cb_source_type2string(int type)
{
    switch (type) {
    case 2: return cb_ex_string(CB_ROOT);
    case 3: return cb_ex_string(CB_HEADER);
    case 4: return cb_ex_string(CB_BOGUS);
    case 5: return cb_ex_string(CB_MULTIPLE);
    default: return cb_ex_string(CB_BAD);
    }
}

std::uint32_t cb_string2hash(const char *name)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-";
    const char *last = std::strrchr(name, '.');
    const char *start = nullptr;
    // Leaves START just behind the second dot from the end, or null when there is no such dot,
    // which gives hash 0.
    for (const char *p = name; last && p < last; ++p)
        if (*p == '.')
            start = p + 1;
    std::uint32_t hash = 0;
    for (const char *p = start; p && p < last; ++p) {
        const char *at = std::strchr(alphabet, *p);
        if (!*p || !at)
            break;
        // Six bits per character, by position in the alphabet: "1aZ" is 1, 36, 35, so the hash
        // goes 1, 100, 6435. Bits shifted beyond 32 are lost.
        hash = (hash << 6) | static_cast<std::uint32_t>(at - alphabet);
    }
    return hash;
}

// ---- per-user directories

int kelvo_get_dirname(const char *dir, int kind, char *buffer, std::size_t size)
{
    if (kind != 0 && kind != 1)
        return -1;
    // Reads the environment at each call and not cb_kelvo_cache or cb_kelvo_config, so it works
    // without their init functions.
    std::string name = kind == 0 ? env_or("KELVO_CONFIG_NAME", "Kelvo_config") : env_or("KELVO_CACHE_NAME", "Kelvo_cache");
    std::string path = (dir && *dir ? std::string(dir) + "/" : std::string()) + name;
    // The terminating NUL needs a byte too: "Kelvo_cache" has 11 characters and needs a size of
    // 12.
    if (size == 0 || path.size() > size - 1)
        return -1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

int kelvo_create_dir(const char *dir, int kind, const char *sub)
{
    std::string base = user_dir(dir, kind);
    if (base.empty())
        return -1;
    int status = 0;
    bool created = make_path(base, status);
    // The note is written just when something was created, so an existing directory does not get
    // it again.
    if (created) {
        if (kelvo_debug())
            std::fprintf(stderr, "Created: %s\n", base.c_str());
        write_warning_note(base);
    }
    // SUB is tried after the base succeeded, and it may name several levels, as the added "/"
    // makes each of them.
    if (status == 0 && sub && *sub) {
        bool made = make_path(base + sub + "/", status);
        if (made && kelvo_debug() == 2)
            std::fprintf(stderr, "Created: %s%s\n", base.c_str(), sub);
    }
    return status;
}

std::FILE *kelvo_fopen(const char *dir, int kind, const char *file, const char *mode)
{
    std::string base = user_dir(dir, kind);
    if (base.empty())
        return nullptr;
    // Plain reading creates nothing. Other modes, "r+" included, count as writing and make the
    // directories first.
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0) {
        int status = 0;
        if (make_path(base, status) && kind == 1)
            write_warning_note(base);
        std::string path = base + file;
        std::size_t slash = path.rfind('/');
        // FILE may contain directories of its own, which are made here as well. The status is not
        // looked at, because fopen fails by itself if a directory is still missing.
        make_path(path.substr(0, slash + 1), status);
    }
    return std::fopen((base + file).c_str(), mode);
}
