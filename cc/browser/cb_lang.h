// Language records of the writer: unit and edge types, their constructors, the focus
// container of a file, and the C record.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "cb_support.h"

struct cb_type;
struct cb_file_record;
struct cb_focus_container;

struct cb_range {
    int start;
    int end;  // -1: up to the end of the file
};
struct cb_unit {
    cb_type *type = nullptr;
    int tag = 0;
    const char *name = nullptr;  // interned
    std::vector<cb_range> ranges;
    std::uint32_t first_record = 0;  // file offset, set by the writer
};
struct cb_edge {
    cb_type *type;
    int tag;
    int line;
    cb_unit *from;
    cb_unit *to;
};
// A unit opened by cb_enter_focus_item_start and not yet closed.
struct cb_open_unit {
    const char *name;
    int start;
    int tag;
};

using cb_focus_ctor = void (*)(cb_focus_container *, const char *name, int start, int end, cb_type *, int tag);
using cb_node_ctor = cb_unit *(*)(cb_focus_container *, const char *name, cb_type *);
using cb_edge_ctor = void (*)(cb_focus_container *, cb_type *, int tag, cb_unit *from, cb_unit *to, int line);

// Unit type (focus or node constructor) or edge type (edge constructor).
struct cb_type {
    const char *name;
    int default_tag;
    int record_size;
    int slot;  // container slot, 1 to 11
    cb_focus_ctor focus;
    cb_node_ctor node;
    cb_edge_ctor edge;
    std::vector<cb_open_unit> open_units;
};

// The units and edges of one file, one slot per type of its language.
struct cb_focus_container {
    static constexpr int slots = 12;
    std::unique_ptr<cb_hash> units[slots];  // interned name -> cb_unit
    std::vector<cb_edge> edges[slots];
    std::deque<cb_unit> unit_store;
};

using cb_section_writer = void (*)(cb_file_record *, cb_focus_container *);

struct cb_language {
    const char *name;
    cb_type *language_unit;
    int major;
    int minor;
    cb_section_writer section_writer;
    const unsigned char *properties;  // one byte per semantic tag
    cb_type *source_type;
    cb_type *object_type;
    cb_type *directory_type;
    cb_type *(*unit_lookup)(const char *name);
    cb_type *src_src;
    cb_type *obj_src;
    cb_type *(*edge_lookup)(const char *name);
    int (*tag_lookup)(const char *name);
};

extern const cb_language cb_lang_ansi_c;
// Call, Directory, Function, Language, Library, Macro, Obj_Src, Object_File, Program,
// Source_File, Src_Src.
extern cb_type *const cb_aux_ansi_c[11];

// The constructors the types use.
void cb_focus_record(cb_focus_container *c, const char *name, int start, int end, cb_type *type, int tag);
cb_unit *cb_node_record(cb_focus_container *c, const char *name, cb_type *type);
void cb_edge_record(cb_focus_container *c, cb_type *type, int tag, cb_unit *from, cb_unit *to, int line);
