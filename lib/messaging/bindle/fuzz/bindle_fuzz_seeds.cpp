// Writes the seeds into the corpus directory given as the argument.
#include "bindle_seeds.h"

#include <cstdio>
#include <fstream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bindle_fuzz_seeds corpus-directory\n");
        return 2;
    }
    for (const BindleSeed &seed : bindle_seeds()) {
        std::ofstream out(std::string(argv[1]) + "/seed_" + seed.name, std::ios::binary);
        out << seed.bytes;
    }
    return 0;
}
