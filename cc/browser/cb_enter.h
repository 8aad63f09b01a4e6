// The browser writer's entry interface, as cpass and asmx call it: a collection, a stack of
// open source files, and one record per file whose facts become one .bd when the stack empties.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cb_lang.h"
#include "cb_support.h"

// Accumulators of a file's content hash.
enum cb_accumulator {
    CB_ACC_HEADER,
    CB_ACC_SRC_NAME,
    CB_ACC_REFD_FILES,
    CB_ACC_SYMTAB,
    CB_ACC_SEMTAB,
    CB_ACC_LINE_ID,
    CB_ACC_LINE_RANGE_MAP,
    CB_ACC_FOCUS_UNIT,
    CB_ACC_EDGES,
    CB_ACC_PROTOTYPES,
    CB_ACC_COUNT
};

// A file entered from another: path (interned), hash of its .bd (0 until written), line.
struct cb_include_ref {
    const char *path;
    std::uint32_t hash;
    std::uint32_t line;
};

struct cb_symbol {
    const char *name;                        // copy in the file's pool
    std::vector<std::uint32_t *> occurrences;  // words in the file's pool
    std::uint32_t occurrence_bytes = 4;
    std::uint32_t symtab_offset = 0;
    std::vector<cb_symbol *> related;
};

struct cb_prototype {
    int line;
    const char *text;
};

struct cb_file_record {
    cb_pool_ptr pool{nullptr, nullptr};
    const char *path = nullptr;
    bool relative = false;
    std::string import_name;
    bool has_import_name = false;
    std::uint32_t acc[CB_ACC_COUNT] = {};
    std::unique_ptr<cb_hash> symbols;
    std::deque<cb_symbol> symbol_store;
    std::deque<cb_include_ref> includes;
    std::vector<cb_include_ref *> back_refs;
    std::vector<int> inactive;  // first, last, first, last ...
    std::vector<std::pair<std::uint32_t *, int>> line_id_blocks;
    std::vector<cb_prototype> prototypes;
    int depth = 0;
    int number = 0;
    std::unique_ptr<cb_focus_container> container;
    cb_language language{};  // the collection's, copied at the push
    int source_type = 0;
    bool cancelled = false;
    bool line_seen = false;
    bool case_folded = false;
};

struct cb_state {
    int parent = 0;
    cb_language language{};
    bool enabled = false;
    std::vector<cb_file_record *> stack;
    int root_source_type = 0;
    cb_file_record *current_file = nullptr;
    std::vector<cb_file_record *> files;  // by file number; null once written
    std::deque<cb_file_record *> close_queue;
    std::vector<std::unique_ptr<cb_file_record>> records;
    int callback_switch = 1;    // handed to cb_do_callback by cb_enter_pop_state
    int root_check_switch = 0;  // handed to cb_check_root_file by cb_enter_pop_state
    bool no_language_unit = false;
};
extern cb_state cb_enter_state;
extern int cb_flag;
extern const char *cb_program_name;  // supplied by the program
extern const char *cb_browser_option;  // named in message 113 ("-sb" unless the program says)
extern int shadow_track;
extern int cb_xrcleanup_enabled;  // set by cb_enable_xrcleanup
// Name and occurrence word of the most recent symbol entered.
extern std::pair<const char *, std::uint32_t *> cb_last_enter_symbol;

void cb_enable_xrcleanup(const char *program_path);
void cb_kelvo_cache_init();
void cb_kelvo_config_init();
// Starts a collection; returns the previous one (empty when there was none).
std::unique_ptr<cb_state> cb_enter_start2(int parent, const cb_language *language);
// Restores a collection saved by cb_enter_start2.
void cb_enter_pop_state(std::unique_ptr<cb_state> saved);
void cb_enter_set_multiple();
void cb_enter_start_xr_dump();
void cb_enter_end_xr_dump();
void cb_enter_push_file2(const char *name, int line, int add_units, cb_type *source_type, cb_type *object_type,
                         cb_type *directory_type, cb_type *src_src_type, cb_type *obj_src_type);
void cb_enter_push_file3(const char *name, const char *import_name, int line, int add_units, cb_type *source_type,
                         cb_type *object_type, cb_type *directory_type);
void cb_enter_pop_file();
// Queues FILE for writing; with null, writes every queued file (innermost includes first).
void cb_enter_close(cb_file_record *file);
void cb_enter_cancel_file();
// The top of the stack becomes current again, without a pop.
cb_file_record *cb_enter_pop_file_delayed();
// Drops the top of the stack unwritten; the new top (or null) becomes current.
cb_file_record *cb_enter_pop_file_delayed2();
void cb_enter_view_detail();
void cb_enter_line_id_block(const std::uint32_t *words, int count);
void cb_enter_inactive_lines(int first, int last);
void cb_enter_pound_line_seen2();
void cb_enter_case_was_folded();
// Records an occurrence; returns its word (01, line, 12-bit tag), which stays writable until
// the file is written; null without a current file.
std::uint32_t *cb_enter_symbol(const char *name, int line, int tag);
std::uint32_t *cb_enter_symbol_xref(const char *name, int line, int tag, const char *other_name, int other_tag);
std::uint32_t *cb_enter_symbol_in_file(const char *name, int line, int tag, int file_number);
void cb_enter_adjust_tag2(std::uint32_t *occurrence, int tag);
void cb_enter_adjust_tag(int file_number, std::uint32_t *occurrence, int tag);
void cb_enter_prototype(const char *text, int line);
void cb_enter_focus_item(const char *name, int start, int end, cb_type *type);
void cb_enter_focus_item2(const char *name, int start, int end, cb_type *type, int tag);
void cb_enter_focus_item_start(const char *name, int start, cb_type *type);
void cb_enter_focus_item_start2(const char *name, int start, cb_type *type, int tag);
void cb_enter_focus_item_end(int end, cb_type *type);
void cb_enter_graph_edge(const char *from, cb_type *from_type, const char *to, cb_type *to_type,
                         cb_type *edge_type, int line);
void cb_enter_graph_edge2(const char *from, cb_type *from_type, const char *to, cb_type *to_type,
                          cb_type *edge_type, int tag, int line);

// Implemented by the program: records DATABASE, the base name of the main file's .bd.
int cb_callback_write_stab(const char *database);
