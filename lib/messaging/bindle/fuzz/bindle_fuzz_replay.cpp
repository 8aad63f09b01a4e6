// Runs every seed, and every file named on the command line, through the fuzz entry point.
#include "bindle_seeds.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char **argv)
{
    size_t runs = 0;
    for (const BindleSeed &seed : bindle_seeds()) {
        bindle_fuzz_one(reinterpret_cast<const uint8_t *>(seed.bytes.data()), seed.bytes.size());
        ++runs;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bindle_fuzz_one(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ++runs;
    }
    std::printf("bindle_fuzz_replay: %zu inputs\n", runs);
    return 0;
}
