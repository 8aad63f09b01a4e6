// Writes the fuzz target's seeds into a corpus directory, one file each.
#include <fstream>
#include <iostream>

#include "exp_fuzz_seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: analyzer_fuzz_seeds DIRECTORY\n";
    return 2;
  }
  std::vector<std::string> seeds = analyzer_fuzz_seeds();
  for (std::size_t i = 0; i < seeds.size(); i++)
    std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(i), std::ios::binary) << seeds[i];
  return 0;
}
