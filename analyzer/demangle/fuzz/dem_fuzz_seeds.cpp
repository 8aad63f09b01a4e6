// Writes every table input of the demangler tests into DIR, one file per name.
#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/cxfe1_tables.h"
#include "../tests/dem_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dem_fuzz_seeds DIR\n");
    return 2;
  }
  std::vector<std::string> names;
  for (const auto* t : {&cfront_examples, &cfront_types, &cxfe0_accepted, &cxfe0_rejected,
                        &cxfe0_printed})
    for (const Dem_case& c : *t) names.push_back(c.input);
  for (const Dem_kind_case& c : cfront_kinds) names.push_back(c.input);
  for (const std::string& m : malformed) names.push_back(m);
  for (const auto* t : {&cxfe1_names, &cxfe1_types, &cxfe1_more})
    for (const Cx_case& c : *t) names.push_back(c.input);
  int n = 0;
  for (const std::string& name : names) {
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
    out << name;
    if (!out) {
      std::fprintf(stderr, "dem_fuzz_seeds: cannot write into %s\n", argv[1]);
      return 1;
    }
  }
  return 0;
}
