// The cxfe0 scheme: the parser's records and its parse and print functions.
#ifndef FORGEBAY_DEM_CXFE0_H
#define FORGEBAY_DEM_CXFE0_H

#include <cstddef>

#include "demangle.h"

// Size of the arena every record and text of one parse comes from.
enum { DEM_CXFE0_ARENA = 32768 };

// Qualifier bits.
enum { DEM0_SIGNED = 1, DEM0_VOLATILE = 2, DEM0_UNSIGNED = 4, DEM0_CONST = 8, DEM0_STATIC = 16 };

// Kinds of dem0_type.
enum {
  DEM0_BASE = 0, DEM0_CLASS = 1, DEM0_FUNC = 2, DEM0_DECL = 3, DEM0_MEMBER = 4,
  DEM0_REPEAT_N = 5, DEM0_REPEAT_T = 6, DEM0_VALUE = 7, DEM0_ENTITY = 8, DEM0_CATEGORY = 9
};

// Declarator kinds.
enum { DEM0_POINTER = 1, DEM0_REFERENCE = 2, DEM0_ARRAY = 3 };

// Kinds of dem0_entity.
enum {
  DEM0_E_FUNCTION = 1000, DEM0_E_CTOR = 1001, DEM0_E_DTOR = 1002, DEM0_E_OPERATOR = 1003,
  DEM0_E_CONVERSION = 1004, DEM0_E_STATIC_CTOR = 1006, DEM0_E_STATIC_DTOR = 1007,
  DEM0_E_METHOD = 1008, DEM0_E_TYPE = 1009
};

struct dem0_class;
struct dem0_func;
struct dem0_member;
struct dem0_entity;

// One type, or one entry of an argument or template-argument list.
struct dem0_type {
  int kind;
  char base;             // DEM0_BASE: the base code
  int decl;              // DEM0_DECL: pointer, reference or array
  dem0_class* cls;       // DEM0_CLASS
  dem0_func* func;       // DEM0_FUNC
  dem0_member* member;   // DEM0_MEMBER
  dem0_entity* entity;   // DEM0_ENTITY
  const char* text;      // DEM0_VALUE, DEM0_CATEGORY (null for the value 0)
  long count;            // DEM0_REPEAT_N
  long index;            // DEM0_REPEAT_N, DEM0_REPEAT_T: 1-based index of the repeated entry
  dem0_type* chain;      // DEM0_DECL: the type it applies to
  const char* bound;     // DEM0_DECL array: the bound, or null
  unsigned char qualifiers;
  dem0_type* next;       // next entry of a list
};

struct dem0_class {
  dem0_class* outer;
  const char* name;
  dem0_type* targs;
};

struct dem0_func {
  dem0_class* cls;       // member function type: the class
  dem0_type* args;
  dem0_type* result;
  dem0_type* declarators;
};

struct dem0_member {
  dem0_class* cls;
  dem0_type* type;
};

struct dem0_entity {
  int kind;
  dem0_class* cls;
  const char* name;
  dem0_type* conv;       // conversion operator's type; a type entity's type
  dem0_type* args;       // arguments (null for data); a bracketed method's category
  unsigned char qualifiers;
  const char* thunk;
  char variant;
};

// The parse and print state is process-wide: callers serialise these functions (the entry
// points hold the library lock).
extern "C" {

// The cxfe0 fatal hook (initially __dem_default_fatal_func).
extern dem_fatal_hook __dem_fatal;

// 0 when the whole name is accepted (the tree is at __dem_cxfe0_result()), 1 when rejected.
int __dem_parse_cxfe0(const char* name);
// Prints the last accepted tree into buffer, at most len characters and a NUL; 0, or -1 when
// the text and its terminator did not fit (the buffer then holds the first len characters).
int __dem_print_cxfe0(char* buffer, int len);
// Sets the input and resets the arena (name may be null to reset only the arena).
void __startup(const char* name, char* arena);
// The generated parser: 0 accepted, non-zero rejected (2 when its stacks are exhausted).
int __dem_cxfe0_yyparse(void);

dem0_entity* __dem_cxfe0_result(void);
// Constructor and destructor variants are printed while this is set (the entry points set it).
extern int __do_variants;

}  // extern "C"

namespace dem {

// The arena of the current parse (set by __startup). arena_alloc rounds the fill pointer up to
// a multiple of 8 and hands out n zeroed bytes; a block that does not fit goes to __dem_fatal.
// arena_release moves the fill pointer back by n bytes, never before the arena's start.
void* arena_alloc(size_t n);
void arena_release(size_t n);

}  // namespace dem

#endif
