// Generation of the LU task graph at 4 to 32 blocks per side: time, pool bytes and node count.
#include "data_flow.h"
#include "dag_sizes.h"

#include "bench_main.h"
#include <malloc.h>

namespace {

const int block = 64;

struct Result {
    size_t nodes = 0;
    size_t pool = 0;
};

Result generate_once(int nb, bool measure)
{
    // Filled by the generator. The code below reads the number of lists from word 0, the list
    // heads from word 1 on, and the pool with its count from words 11 and 12.
    intptr_t desc[DAG_DESC_WORDS] = {};
    size_t before = measure ? mallinfo2().uordblks : 0;
    int n = nb * block;
    ___kerlib_generatedagcgetrf_(n, n, n, block, block, n, desc);
    Result r;
    if (measure) {
        // Taken before the pool is released below; afterwards the difference in bytes in use would
        // no longer show it.
        r.pool = mallinfo2().uordblks - before;   // the pool's blocks and headers
        for (int q = 0; q < desc[0]; ++q)
            for (auto *f = reinterpret_cast<finalnode *>(desc[1 + q]); f; f = f->next)
                ++r.nodes;
    }
    int count = static_cast<int>(desc[12]);
    ___kerlib_freefinaldag_(reinterpret_cast<dagoperand *>(desc[11]), &count);
    return r;
}

void BM_GenerateLuGraph(benchmark::State &state)
{
    int nb = static_cast<int>(state.range(0));
    numlib_test::set_block_size("DGETRF", block);
    numlib_test::set_block_size("DGETF2", 16);
    numlib_test::set_child_sizes(block, block, block);
    for (auto _ : state) {
        generate_once(nb, false);
        numlib_test::clear_child_size_calls();
    }
    // One extra run outside the timed loop collects the sizes, so that neither the heap query nor
    // the walk over the nodes adds to the measured time.
    Result r = generate_once(nb, true);
    numlib_test::clear_child_size_calls();
    state.counters["pool_bytes"] = static_cast<double>(r.pool);
    state.counters["final_nodes"] = static_cast<double>(r.nodes);
}

// The argument is the number of blocks per side: 32 blocks of 64 make a matrix of order 2048.
BENCHMARK(BM_GenerateLuGraph)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(32)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return bench::run_benchmarks(argc, argv); }
