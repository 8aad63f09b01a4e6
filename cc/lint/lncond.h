// Condition trees of path conditions (levels 3 and 4): the conditions of a unit's branches as
// trees over its objects and constants, their evaluation and simplification in a state, and
// the conjunction of conditions.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "anobj.h"
#include "lnchain.h"
#include "lnrecord.h"

constexpr int CO_LEAF = 666, CO_UNKNOWN = 777;  // besides ICON, FCON and the operators

struct Cond;
using Cond_ptr = std::shared_ptr<const Cond>;
struct Cond {
    int op = CO_UNKNOWN;
    bool known = false;  // depends on exactly one value that came in
    Type type = 0;
    Cond_ptr left, right;  // a unary operator has the right one only
    Obj obj = 0;           // CO_LEAF
    Con value;             // ICON, FCON
};

// The condition whose last record is RECORD of RECORDS.
Cond_ptr cond_of(const std::vector<Ref> &records, long record);
Cond_ptr negate_filter(const Cond_ptr &c);
// A && B; either alone when the other is none.
Cond_ptr and_filter(const Cond_ptr &a, const Cond_ptr &b);
// A || B; none (always) when either is none.
Cond_ptr or_filter(const Cond_ptr &a, const Cond_ptr &b);

// What an object of a leaf holds where a condition is evaluated: its constants, or the one
// value that came in from OBJ, or nothing known.
struct Leaf_value {
    std::optional<Chain> chain;
    Obj came_in = 0;
};
using Leaf_reader = std::function<Leaf_value(Obj)>;

constexpr int TRUTH_FALSE = 0, TRUTH_TRUE = 1, TRUTH_UNKNOWN = 2, TRUTH_KNOWN_OBJECT = 3;
struct Cond_eval {
    int truth = TRUTH_UNKNOWN;
    Cond_ptr simplified;  // constants folded in; leaves of values that came in name their objects
};
Cond_eval eval_cond(const Cond_ptr &c, const Leaf_reader &read);
