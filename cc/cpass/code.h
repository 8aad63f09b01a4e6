// Data and section output: source file name, .file and .ident directives; the code of
// statements: expression trees, labels, jumps and switch dispatch (stand-ins until the IR).
#pragma once
#include <cstdint>

#include "trees.h"

void cg_filename(const char *path);
void cg_begfile();
void cg_ident(const char *text);

int getlab();                 // a new code label
void cg_ecode(ND1 *tree);     // one expression tree; the tree is freed
void cg_deflab(int label);
void cg_goto(int label);
void cg_swbeg(ND1 *tree);     // the controlling expression of a switch; the tree is freed
void cg_swcase(std::int64_t value, int label);
void cg_swend(int default_label);
