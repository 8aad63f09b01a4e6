// The cfront scheme: the parser's records and its parse and print functions.
#ifndef FORGEBAY_DEM_CFRONT_H
#define FORGEBAY_DEM_CFRONT_H

#include "demangle.h"

// Size of the working area __dem_parse_cfront takes every record from (16384 bytes for 32-bit
// records; the records here are twice as large, so is the area), and of the buffers the print
// functions write into (texts of that size or longer are not printed).
enum {
  DEM_CFRONT_ARENA = 16384 / 4 * static_cast<int>(sizeof(void*)),
  DEM_CFRONT_BUFSIZE = 16384
};

struct dem_class;

// One argument type.
struct dem_arg {
  char* mods;           // modifier letters as read: C P R S U V A M
  long* arr;            // one bound per 'A' in mods
  dem_arg* func;        // base 'F': the argument list
  dem_arg* ret;         // base 'F': the result type
  dem_class* clname;    // base 'C': the class
  dem_class** mname;    // one class per 'M' in mods, ended by a null entry
  dem_arg* next;        // next argument of the list
  char* lit;            // value of a template value argument
  char base;            // 'C', 'F' or one of G c d e f i l r s v
};

// One component of a class chain, outermost first.
struct dem_class {
  char* rname;          // plain class name
  dem_arg* clargs;      // template arguments
  char* sname;          // the component as read
  dem_class* next;      // next inner component
};

// The result of one parse.
struct dem_name {
  int kind;
  char* f;              // function or variable name, mangled spelling (__ct, __pl, __opi, x)
  char* vtname;         // virtual table: the text after the class's two underscores
  dem_arg* fconv;       // conversion operator's target type
  dem_class* cl;        // qualifying class chain
  dem_arg* args;        // first argument of a function
  short slev;           // block level of a local variable, -1 for none
  char sc;              // 'i' 'd' 'b' 'C' 'S' or 0
};

// The parse state is process-wide: callers of these functions serialise them (the entry
// points hold the library lock).
extern "C" {

void __dem_init_cfront(dem_fatal_hook hook);
dem_fatal_hook __dem_cfront_hook(void);  // the hook installed now

// 0 and out filled when name is a valid cfront name; -1 otherwise (also for null arguments
// or an empty name). arena must hold DEM_CFRONT_ARENA bytes; out points into it.
int __dem_parse_cfront(const char* name, dem_name* out, char* arena);

// Each writes a terminated text into buffer (DEM_CFRONT_BUFSIZE bytes). __dem_print_cfront
// returns 0, or -1 for null arguments or when the text could not be printed.
int __dem_print_cfront(dem_name* p, char* buffer);
void __dem_printcl(dem_class* c, char* buffer);
void __dem_printarglist(dem_arg* first, char* buffer, int flag);
void __dem_printarg(dem_arg* a, char* buffer, int flag);
void __dem_printfunc(dem_name* p, char* buffer);

}  // extern "C"

#endif
