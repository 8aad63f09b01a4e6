// Every input of the demangler's test tables, in table order (robustness checks, fuzz seeds).
#ifndef FORGEBAY_DEM_TABLE_INPUTS_H
#define FORGEBAY_DEM_TABLE_INPUTS_H

#include <string>
#include <vector>

#include "cxfe1_tables.h"
#include "dem_tables.h"

// Rows are grouped by type because the table pointers in one braced list must share a type for the
// loop to deduce. Appending in sequence keeps table order, and duplicates stay in.
inline std::vector<std::string> table_inputs() {
  std::vector<std::string> v;
  for (const auto* t : {&cfront_examples, &cfront_types, &cfront_grammar, &cxfe0_accepted,
                        &cxfe0_rejected, &cxfe0_printed})
    for (const Dem_case& c : *t) v.push_back(c.input);
  for (const Dem_kind_case& c : cfront_kinds) v.push_back(c.input);
  // An operator code is not a whole name, so the suffix turns it into one.
  for (const Op_case& op : cfront_operators) v.push_back(std::string(op.code) + "__3FooFv");
  for (const std::string& m : malformed) v.push_back(m);
  for (const auto* t : {&cxfe1_names, &cxfe1_types, &cxfe1_more})
    for (const Cx_case& c : *t) v.push_back(c.input);
  return v;
}

#endif
