// The unit's data as assembly text: segments, stabs, init and fini calls, idents.
#pragma once
#include <cstdio>
#include <vector>

#include "objmodel.h"

// The segment's section: its own, else .data with initialisers and .bss without (kept).
int yChooseSection(ySegment &s);
// False for a static whose "." name is never referenced; ".L" names always have a place.
bool ySegPlaced(const ySegment &s);

// The section-start labels of the debugging information; the segments in the order they are
// laid out, those labels first, so that each starts its section.
bool ySectionMarker(int symbol);
std::vector<ySegment *> ySegLaidOrder();

void yFinishAssembly(FILE *out);
// With -R: segments in .data or .data1 move to .rodata.
void ySegReadOnly();
