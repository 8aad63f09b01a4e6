// The in-process code generator quarn (-y -asmx): its four entry points, in the order cpass
// calls them.
#pragma once

namespace ir {
struct Hdr;
struct Block;
struct Leaf;
struct Segment;
}

void yInit(int argc, char **argv);
// Executes the assembler-subset text of FILE.
void ySideDoor(const char *file);
// Takes one procedure's OrrelIR; nothing points into it after the call.
void yIR(ir::Hdr *hdr, ir::Block *first_block, ir::Leaf *first_leaf, ir::Segment *first_seg);
// A file-scope asm text: printed at the end of the assembly text, and the object is the
// assembler's.
void yFileAsm(const char *text);
// Writes the outputs and runs the assembler when asked to.
void yShutDown();
// Back to the initial state for a second yInit; the assembler path stays.
void yRefreshQuarn();
