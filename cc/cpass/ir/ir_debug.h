// The IR dump on standard error (-1I).
#pragma once
#include "orrel.h"

namespace ir {
void dump_hdr();
void dump_segments();
void dump_blocks();
void dump_leaves();
void dump_triples();
void dump_loops();
void print_triple(const Triple *t, int indent);
}
