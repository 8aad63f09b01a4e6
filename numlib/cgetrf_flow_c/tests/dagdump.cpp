// Prints the LU task graph for given sizes: dagdump B B2 M N M4 M8 N8 M10 CROWS CCOLS CLEN.
#include "../../data_flow/tests/dag_text.h"
#include "dag_sizes.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 12) {
        std::fprintf(stderr, "usage: dagdump B B2 M N M4 M8 N8 M10 CROWS CCOLS CLEN\n");
        return 2;
    }
    int v[11];
    for (int i = 0; i < 11; ++i)
        v[i] = std::atoi(argv[i + 1]);
    numlib_test::set_block_size("DGETRF", v[0]);
    numlib_test::set_block_size("DGETF2", v[1]);
    numlib_test::set_child_sizes(v[8], v[9], v[10]);
    intptr_t desc[DAG_DESC_WORDS] = {};
    ___kerlib_generatedagcgetrf_(v[2], v[3], v[4], v[5], v[6], v[7], desc);
    std::fputs(dagtext::text(desc).c_str(), stdout);
    int n = static_cast<int>(desc[12]);
    ___kerlib_freefinaldag_(reinterpret_cast<dagoperand *>(desc[11]), &n);
    return 0;
}
