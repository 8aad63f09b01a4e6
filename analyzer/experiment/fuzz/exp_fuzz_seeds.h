// Seed inputs of the experiment reader's fuzz target: t1 in every layout, variants, broken
// experiments, and cut and bit-flipped copies.
#ifndef FORGEBAY_AN_EXP_FUZZ_SEEDS_H
#define FORGEBAY_AN_EXP_FUZZ_SEEDS_H

#include <string>
#include <vector>

std::vector<std::string> analyzer_fuzz_seeds();

#endif
