// Abstract states of the analysis: values, set records and the state at each flow node, the
// effect of each statement, the fixed point over a unit's nodes and the unit summaries that
// callers apply.
#pragma once
#include <optional>
#include <vector>

#include "anobj.h"
#include "lnchain.h"
#include "lncond.h"
#include "lnflow.h"

// Value kinds: the level of indirection from the target object.
constexpr int VK_NONE = 0, VK_ADDR = 1, VK_HELD = 2, VK_THROUGH = 3, VK_UNKNOWN = 4;
// Value types.
constexpr int VT_SUSP = 1, VT_NULL = 2, VT_UNINIT = 3, VT_CAME_IN = 4, VT_FREED = 7,
              VT_ADDR = 8, VT_UNKNOWN = 9;
// Test states (levels 3 and 4).
constexpr int TS_NOT_NULL = 1, TS_NULL = 2;

struct Val {
    int kind = VK_NONE;
    int vtype = 0;
    int test = 0;
    int strength = 0;  // 0 definite, 1 to 3 possible
    Obj target = 0;
    int origin = -1;   // the set record that produced it
    Cond_ptr cond;     // levels 3 and 4, summaries: the condition it holds under (none: always)
    bool operator==(const Val &o) const
    {
        return kind == o.kind && vtype == o.vtype && target == o.target;
    }
};
using Vals = std::vector<Val>;

// Setting kinds.
constexpr int SET_DIRECT = 2, SET_POINTER = 3, SET_CONTENT = 4;
// Set record flags.
constexpr unsigned RF_STALE = 0x1, RF_USED = 0x2, RF_INIT_DCL = 0x4, RF_REPORTED = 0x8;

struct Set_rec {
    Obj obj = 0;  // 0: the unit's return value
    int kind = SET_DIRECT;
    int code = 0;
    int strength = 0;
    Type type = 0;
    int record = 0;
    int unit = 0;
    bool has_values = false;
    Vals values;
    std::optional<Chain> chain;
    int origin = -1;  // the callee's summary set record it stands for
    int copy_of = -1; // a copy that flows along an edge: the set record it was made from
    unsigned flags = 0;
    Cond_ptr cond;    // levels 3 and 4: the condition it was made under in a callee
};

// A use of a pointer whose value came in, checked by the callers.
constexpr int PU_USE = 1, PU_REF = 3;
struct Pending_use {
    int kind = PU_USE;
    bool arith = false;
    bool only_possible = false;
    int test = 0;
    Type type = 0;
    int record = 0;
    int unit = 0;
    Obj obj = 0;
    int chain = -1;  // the callee's pending use it stands for
};

Set_rec &set_rec(int n);
Pending_use &pending_use(int n);

// The analysis of the run: set when Global_Analyz starts, dropped at its end.
void state_reset();
// The fixed point of unit U and, with FINAL, its reporting pass and summary.
void fixpoint_unit(Flow_unit &u, bool final);
// What the checks of the reporting pass use: the unit being analysed; a setting of O in node
// N that makes it unknown (-1: none, O is constant); whether O's settings reaching N are
// deallocations (1 none, 0 all, LATEST the first; 2 some); a pending use for the callers.
const Flow_unit &analysed_unit();
int kill_setting(Obj o, int n, int record);
int deallocation_state(Obj o, int n, int &latest);
void add_pending_use(Obj o, int kind, Type type, int record, int chain, bool arith, bool possible, int test);
// Levels 3 and 4: the constants that every caller in the units reached from ROOT passes to
// each parameter, taken by the parameters' incoming settings.
void collect_constants(int root);
