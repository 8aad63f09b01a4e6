// The stack of open files, line markers, and the handlers of #include, #line and # <number>.
//
// fl_next already saves the includer's buffer state (bf_push), writes the -H listing and the
// line-1 marker; the include module adds the search, the makestate list, the stabs and browser
// hooks and the -M dependency line there. fl_prev restores the includer and clears
// fl_announced, so the next output line repeats the name. #line sets bf_lineno (the next line
// is numbered with its value: bf_lineno = value - 1, bf_newlines = 0), and for its marker
// fl_announced = true and fl_lastline = value - 1.
#pragma once
#include <cstdio>

struct tk_token;

extern long fl_lastline;    // number of the last line written (preprocess-only output)
extern bool fl_announced;   // the current file's name was written in a marker

void fl_init();
// Pushes a file (null NAME: "<stdin>"). The first push is the primary input: a name ending in
// ".i" sets the .i flag. Writes the line-1 marker in preprocess-only mode.
void fl_next(const char *name, FILE *stream);
// Pops the current file at its end (included files only).
void fl_prev();
FILE *fl_curfile();
const char *fl_basename();  // the primary input's name
bool fl_isoriginal();       // the current file is the primary input
bool fl_stdhdr();           // the current name begins with the standard directory and "/"
bool fl_ownhdr();           // the current file is one of the compiler's own headers
const char *fl_stddir();
// Before a line written directly: the marker when one is due.
void fl_sayline();

// #include, #line, # <number>, -I and -Y.
tk_token *fl_include(tk_token *operands, int mode);
// #include_next of an own header: the header of that name in the standard directory.
tk_token *fl_include_next(tk_token *operands, int mode);
tk_token *fl_line(tk_token *operands, int mode);
tk_token *fl_lineinfo(tk_token *operands, int mode);
void fl_addincl(const char *directory);
void fl_stdir(const char *directory);
void fl_incl_init();
// The current file's name becomes NAME (#line, # <number>).
void fl_setname(const char *name);
// -M: the dependency line of a file pushed on the stack.
void fl_depend(const char *name);
