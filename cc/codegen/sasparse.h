// The assembler subset of the side door's text lines: scanner, parser and the node names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdcell.h"

// The nodes of the line parsed last.
extern std::vector<Sd_cell> yAst;

// Intern the directive names, then "r_plt32" and "r_plt64", so the parser knows them.
void ySeOps();
void ySeOtherNames();
// Scans the NUL-terminated TEXT into the current tokens.
void yScan(const char *text, std::size_t length);
// Parses the current tokens into yAst; returns the root (Error for a line outside the subset).
int yParse();
// True when TEXT is a .section of the current text section.
bool ySectText(const char *text, std::size_t length);
// The dump name of a node op.
const char *ySasOpName(std::uint32_t op);

// Which operand words of a node are node indices.
enum class Operands { None, First, Second, Two, Leaf, Unexpected };
Operands ySasOperands(std::uint32_t op);
