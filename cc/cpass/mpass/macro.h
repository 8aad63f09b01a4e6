// The macro record and the table operations that expansion uses (the directive and option
// entries are in syms.h).
#pragma once
#include <string>

#include "syms.h"

struct tk_token;

struct st_macro {
    const char *name;      // stored text: name, parameter names joined by ",", a zero, the
                           // replacement texts and a zero
    int length;            // of the name
    int parameters;        // -1 object-like, -2 undefined, else the number of parameters
    tk_token *replacement; // texts point into the stored text
    st_macro *next;        // hash chain
    unsigned flags;
    long line;             // definition line under -xD, else 0
    const char *file;      // definition file under -xD, else null
};

enum : unsigned {
    st_hiddenbit = 0x001,  // being expanded
    st_line = 0x002,       // __LINE__
    st_file = 0x004,       // __FILE__
    st_stdc = 0x008,       // __STDC__
    st_stdcver = 0x010,    // __STDC_VERSION__
    st_date = 0x020,       // __DATE__
    st_time = 0x040,       // __TIME__
    st_defined = 0x080,    // defined
    st_specials = 0x0FE,
    st_simple = 0x100,     // replacement holds no identifier, "#", "##" or rewritten literal
};

// The first-characters filter: false when no macro name can be NAME.
bool st_maybe(const char *name, int length);
// The defined record of NAME (never `defined`), without refreshing computed values.
st_macro *st_lookup(const char *name, int length);
// The record of NAME, defined or not, or null.
st_macro *st_find(const char *name, int length);
inline void st_hide(st_macro *m) { m->flags |= st_hiddenbit; }
inline void st_unhide(st_macro *m) { m->flags &= ~st_hiddenbit; }
inline bool st_hidden(const st_macro *m) { return m->flags & st_hiddenbit; }
// True when expanding M again is the fatal recursion of -Xt (hidden and transition mode).
bool st_recurse(const st_macro *m);
// Name of parameter INDEX of M ("" when out of range).
std::string st_param_name(const st_macro *m, int index);
// Empties the table, the filter and the option queues (st_init, tests).
void st_reset();
// A pool token for text the macro code made (not in the input buffer, so never moved).
tk_token *st_make_token(unsigned short kind, const char *text, int length, long line);
