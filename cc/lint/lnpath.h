// Path facts (levels 3 and 4): what the conditional branches of a unit say about its pointers
// (NULL or not) on each node, and the filtering of the values read there.
#pragma once
#include <vector>

#include "anobj.h"
#include "lnflow.h"
#include "lnstate.h"

struct Null_fact {
    Obj obj = 0;
    bool not_null = false;
};
using Path_facts = std::vector<Null_fact>;

// FACT added to FACTS: an equal one is kept, the opposite one cancels it.
void add_fact(Path_facts &facts, const Null_fact &fact);
// The facts that follow from condition C holding.
Path_facts facts_of(const Cond_ptr &c);
// The facts that hold on entry to each node of a unit (by node index) and along each edge,
// from its condition (by edge index).
struct Unit_facts {
    std::vector<Path_facts> entry, edge;
};
Unit_facts path_facts(const Flow_unit &u);
// VALS of O read where FACTS hold: impossible values dropped, values that came in tested.
Vals apply_facts(const Path_facts &facts, Obj o, const Vals &vals);
// Whether a value that a fact on its object makes impossible (NOT_NULL: a NULL; else an address).
bool ruled_out(const Val &v, bool not_null);
