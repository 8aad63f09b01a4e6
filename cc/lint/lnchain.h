// Constant chains: the integer or floating constants a value may hold, the folding of one
// operation over them with the compiler's folder, and the evaluation of a unit's expression.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lnrecord.h"
#include "types.h"

struct Con {
    Type type = 0;
    bool floating = false;
    std::int64_t value = 0;
    long double fvalue = 0;
};
// Newest element first; no two equal elements.
using Chain = std::vector<Con>;

bool con_equal(const Con &a, const Con &b);  // a NaN is never equal
void add_chain_con(Chain &chain, const Con &c);
void add_chain_chain(Chain &chain, const Chain &other);
// Every element of A has an equal one in B (the empty chain is contained in anything).
bool check_chain_con(const Chain &a, const Chain &b);
bool con_is_true(const Con &c);
// LEFT OP RIGHT (or OP RIGHT without LEFT) folded under TYPE and added to CHAIN; false when
// the operation cannot be folded (CHAIN is then unchanged).
bool fold_exp(Chain &chain, const Con *left, int op, Type type, const Con &right);

// The constants a variable (a symbol) may hold at the point of evaluation; none: unknown.
using Var_chain = std::function<std::optional<Chain>(int sym)>;
// The constants of the expression ending at record RECORD of RECORDS (of an assignment, its
// value); none when unknown.
std::optional<Chain> mk_exp_ass(const std::vector<Ref> &records, long record, const Var_chain &vars);
// The outcome of the conditional branch at RECORD: 1 always true, 0 always false, -2 unknown.
int mk_exp_ifgo(const std::vector<Ref> &records, long record, const Var_chain &vars);
