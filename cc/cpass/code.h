// Data and section output: source file name, .file and .ident directives; the code of
// functions and statements, handed to the IR: function start and end, parameters, expression
// trees, labels, jumps and switch dispatch.
#pragma once
#include <cstdint>

#include "trees.h"

void cg_filename(const char *path);
void cg_begfile();
void cg_ident(const char *text);

int getlab();                 // a new code label
void cg_begf(int function);   // opens the function's IR
void cg_endf();               // closes it and writes it to the IR file or hands it over
void cg_copyprm(int param);
void cg_ecode(ND1 *tree);     // one expression tree; the tree is consumed
void cg_deflab(int label);
void cg_goto(int label);
void cg_swbeg(ND1 *tree);     // the controlling expression of a switch, mapped at cg_swend
void cg_swcase(std::int64_t value, int label);
void cg_swend(int default_label);  // 0: none
