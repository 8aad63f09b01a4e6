// Writes every table input of the demangler tests into DIR, one file per name.
#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/table_inputs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dem_fuzz_seeds DIR\n");
    return 2;
  }
  const std::vector<std::string> names = table_inputs();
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
