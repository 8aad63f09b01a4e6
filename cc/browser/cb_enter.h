// Calls of the compiler into the source-browser database writer.
#pragma once
#include <cstddef>
#include <cstdint>

// Language record of a collection (name first).
struct cb_language {
    const char *name;
    const char *version;
};
extern const cb_language cb_lang_ansi_c;
// Auxiliary words of the C language record: word 0 the call-edge descriptor; words 9, 7, 1,
// 10 and 6 go to cb_enter_push_file2.
extern const std::uint32_t cb_aux_ansi_c[11];

// Growable array of 32-bit words.
struct cb_array {
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t *items;
};
cb_array *array_create(int capacity);
void array_append(cb_array *array, std::uint32_t word);

// Memory pool of a file record, and the collection state the preprocessor reads.
struct cb_pool;
struct cb_file_record {
    cb_pool *pool;
};
struct cb_state {
    cb_file_record *current_file;
};
extern cb_state cb_enter_state;
void *cb_get_memory(std::size_t size, cb_pool *pool);

extern int cb_flag;
extern const char *cb_program_name;  // supplied by the program

void cb_enable_xrcleanup(const char *program_path);
void cb_kelvo_cache_init();
void cb_kelvo_config_init();
void cb_enter_start2(int parent, const cb_language *language);
void cb_enter_push_file2(const char *name, int line, int one, std::uint32_t a, std::uint32_t b,
                         std::uint32_t c, std::uint32_t d, std::uint32_t e);
void cb_enter_pop_file();
void cb_enter_line_id_block(const std::uint32_t *records, int count);
void cb_enter_inactive_lines(int first, int last);
// Records an occurrence; returns the recorded kind word (12-bit kind), which stays writable.
std::uint32_t *cb_enter_symbol(const char *text, int line, int kind);
void cb_enter_adjust_tag2(std::uint32_t *kind_word, int new_kind);
const char *cb_string_unique(const char *text);
void cb_enter_prototype(const char *prototype, int line);
void cb_enter_focus_item_start(const char *function, int line, std::uint32_t language_value);
void cb_enter_focus_item_end(int line, std::uint32_t language_value);
void cb_enter_graph_edge(const char *source, const void *source_tags, const char *target,
                         const void *target_tags, const void *edge_kind, int line);

// Implemented by the program: writes the focus stab naming DATABASE.
int cb_callback_write_stab(const char *database);
