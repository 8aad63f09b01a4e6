// Diagnostic dumps of delta trees, lists and serial maps (standard error, except sidlist).
#pragma once
#include <ctime>
#include <vector>

#include "wsk_delta.h"
#include "wsk_sfile.h"

// "[%d]=%d%s%s " per entry 0 .. SIZE: new serial, "C" for a destination delta, "D" when set.
void printmap(const std::vector<Wsk_serial> &map, unsigned size);
// Fields of DELTA selected by MASK (0x1 statistics ... 0x4000 first child).
void pnode(const Wsk_delta *delta, unsigned mask);
void plinkedlist(const Wsk_delta *delta, unsigned mask);
void ptree(const Wsk_delta *delta, unsigned mask);
// "SID (fromfile|tofile) Matched" per delta, indented by depth.
void ptree_indented(const Wsk_delta *delta, int depth);
void ptime(const std::tm &time);
void plist(const std::vector<Wsk_delta *> &list, unsigned mask);
// Every branch point (a delta whose first child has a sibling).
void pbranches(const Wsk_delta *delta);
// The SIDs of the tree in walk order on standard output, separated by commas.
void sidlist(const Wsk_delta *delta, bool first);
