// Objects of the inter-procedural analysis: the memory that values designate, the special
// objects, their lookup by symbol and range, their names, and the analysis's internal trap.
#pragma once
#include <string>
#include <vector>

#include "lnrecord.h"
#include "trees.h"
#include "types.h"

using Obj = int;  // index of an analysis object; 0 none

// flags
constexpr unsigned OB_GLOBAL = 0x1, OB_DYNAMIC = 0x2, OB_ALLOCATED = 0x4, OB_ESCAPED = 0x8,
                   OB_CONST = 0x10, OB_BLOCK_LOCAL = 0x20, OB_ARG_DIRECTIVE = 0x40;
// second flags
constexpr unsigned OB_READ = 0x1, OB_SET = 0x2, OB_ARRAY = 0x4, OB_PARAM = 0x8, OB_MARKING = 0x10,
                   OB_FUNCTION = 0x20;

struct An_object {
    unsigned flags = 0;
    unsigned flags2 = 0;
    int scope = 0;
    int sym = 0;     // lint symbol; for allocated memory the allocating call's record number
    int unit = 0;    // the unit it was made or last entered in
    int made_in = 0; // the unit it was made in
    long first = 0;  // range in bits of the symbol's storage
    long last = 0;
    bool member = false;  // reached through a structure member offset
    Obj ring = 0;    // next object of the same symbol (a ring)
};

// The analysis level of the run: 1 to 4 (-Nv), 2 when not given.
int an_level();

// The table of objects; entries stay valid until an_reset.
An_object &an_obj(Obj o);
// Every object, the symbols' first objects and the special objects go; MAIN_SYM (0 none)
// owns the special objects.
void an_reset(int main_sym);

struct An_specials {
    Obj all_obj = 0;       // every global object at once
    Obj const_addr = 0;    // target of a pointer made from a non-zero integer constant
    Obj conv_addr = 0;     // target of a pointer converted from a value that is not one
    Obj unknown_mem = 0;   // what a call of a function that is not analysed returns
};
const An_specials &an_specials();

// A setting of an object that the object gets on entering a unit (the codes of set records).
constexpr int SC_STORED = 1, SC_NULL_CONST = 2, SC_UNINIT = 3, SC_CAME_IN = 4, SC_FRESH = 5,
              SC_NULL = 6, SC_FREED = 7, SC_UNKNOWN = 9;

// Where find_object puts the setting of an object entering the current unit.
using Enter_cb = void (*)(Obj o, int code);
struct An_context {
    int main_sym = 0;
    int unit = 0;          // the current unit (cfname)
    bool in_main_entry = false;  // settings go to main's entry node
    Enter_cb enter = nullptr;
    int level = 0;         // the level of the units being analysed (0: the option's)
    bool possible = false; // -Nv4: possible problems are reported, at level 1 too
};
An_context &an_context();
// Whether a problem on some of the values only is reported: level 4, or an analysis that
// started at level 4.
bool an_report_possible();

// The object of SYM (or of RING without symbol; neither: a new dynamic object) over FIRST..LAST.
Obj find_object(Obj ring, int sym, long first, long last);
// The first object of SYM, 0 when it has none (nothing is made or entered).
Obj an_first_object(int sym);
// A new dynamic object; allocated memory takes the allocating call's RECORD as its symbol word.
Obj an_dynamic(bool allocated, int record, long first, long last);

// Sizes and offsets in bits of a symbol inside its containing object.
long get_size_name(int sym);
long get_offset_name(int sym);
// The name of O (0: the return value) for messages.
std::string get_name_obj(Obj o);
// The member path of OFFSET..OFFSET+SIZE-1 in struct or union T; empty when there is none.
std::string member_path(Type t, long offset, long size);

// The records of UNIT, loaded when another unit is loaded (valid until the next load).
const std::vector<Ref> &an_unit_records(int unit);
// The coordinate of record RECORD of UNIT's records (the next positioned one when it has no
// line), loading UNIT when another one is loaded.
Lint_coord get_coor(int unit, int record);
void get_coor_reset();

// A state that must not occur: the report, message 764 naming WHAT, status 3.
[[noreturn]] void err(const char *what);
