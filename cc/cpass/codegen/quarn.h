// The in-process code generator quarn (-y -asmx).
#pragma once
#include <string>
#include <vector>

namespace ir {
struct Hdr;
struct Block;
struct Leaf;
struct Segment;
}

void yInit(int argc, char **argv);
// Executes the assembler-subset text of FILE.
void ySideDoor(const char *file);
// Translates one procedure's OrrelIR; it must take what it needs before returning.
void yIR(ir::Hdr *hdr, ir::Block *first_block, ir::Leaf *first_leaf, ir::Segment *first_seg);
void yShutDown();

// Stand-in: the calls received, one line each; under the argument -dtr they are also printed
// on standard error.
const std::vector<std::string> &quarn_calls();
