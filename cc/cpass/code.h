// Data and section output: source file name, .file and .ident directives; the code of
// functions and statements, handed to the IR: function start and end, parameters, expression
// trees, labels, jumps and switch dispatch.
#pragma once
#include <cstddef>
#include <cstdint>

#include "trees.h"

void cg_filename(const char *path);  // the source name: the path after its last "/"
void cg_begfile();                   // .file
void cg_ident(const char *text);     // .ident

// Data output (code_data.cpp). Sizes and offsets in bits.
void cg_setlocctr(int counter);      // 0 text, 1 data, 4 strings, 6 bss, 7 rodata, 8 rostrings, 11 none, 12 picdata
const char *cg_extname(int sym);     // the symbol's assembler name, or null
const char *exname(int sym);         // the name of a function or variable in the IR
const char *makestgl(int sym);       // the global name of a static made global, or null
const char *makeingl(const char *name);  // a compiler label's global name under mode 3, else NAME
void cg_defnam(int sym);             // defines an object's name in the current section
void cg_tentative(int sym);          // a tentative definition at the end of the unit: a common
void cg_nameinfo(int sym);           // .type and .size of a defined object
void cg_instart(Type t, bool named); // opens the data of an object (named) or a static image
void cg_incode(ND1 *value, unsigned bits);  // one initial value; the node is freed
void cg_zecode(unsigned bits);
void cg_inend();
// A string literal, in place (SEPARATE false) or as an object of its own; COUNT 0: its length
// with the NUL. The node is freed.
void cg_strinit(ND1 *string, unsigned count, bool separate, bool writable);
ND1 *cg_strout(ND1 *string);         // a literal used as an address: its reference node
ND1 *cg_defstat(Type t, int label);  // label 0: a new static image label; the reference node
void cg_bmove(int sym, ND1 *image);  // copies a static image into the automatic SYM
void cg_asmold(ND1 *string);
void cg_eof(bool declared);          // the end of the unit: 219 when nothing was declared

int getlab();                 // a new code label
void cg_begf(int function);   // opens the function's IR
void cg_endf();               // closes it and writes it to the IR file or hands it over
void cg_copyprm(int param);
void cg_no_optimisation();    // the function is compiled at optimisation level 0
void cg_ecode(ND1 *tree);     // one expression tree; the tree is consumed
void cg_deflab(int label);
void cg_goto(int label);
void cg_swbeg(ND1 *tree);     // the controlling expression of a switch, mapped at cg_swend
void cg_swcase(std::int64_t value, int label);
void cg_swend(int default_label);  // 0: none
std::size_t cg_swdepth();     // the switches begun and not yet ended
