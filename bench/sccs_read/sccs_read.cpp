// SmIDs of 100,000 deltas; buildtree against build_tree_of_roots on a 2,000-delta s-file.
#include "bench_main.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "wsk_sfile.h"
#include "wsk_smid.h"

namespace {

constexpr int smid_deltas = 100000;
constexpr int file_deltas = 2000;

// Makes a valid date from any small count: days stop at 28, so they fit every month. The fields
// wrap separately, so a larger i does not always give a later date. For i = 200000 the result is
// 92/09/09 21:20:20.
std::string date_of(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", 90 + i / 100000 % 10, 1 + i / 10000 % 12,
                  1 + i / 500 % 28, i / 60 % 24, i % 60, i * 7 % 60);
    return buf;
}

// A trunk of deltas with a branch started at every tenth one.
const std::string &sample_file()
{
    // The file is written on the first call only. Both tree benchmarks and the cleanup in main
    // share this path.
    static std::string path;
    if (!path.empty())
        return path;
    const char *t = std::getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/sccs_read.XXXXXX";
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back('\0');
    path = std::string(mkdtemp(buf.data())) + "/s.bench.c";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "\001h00000\n");
    int trunk = 0;
    std::vector<std::string> sids(file_deltas + 1);
    std::vector<int> preds(file_deltas + 1);
    for (int s = 1, branch = 0; s <= file_deltas; ++s) {
        if (s > 1 && s % 10 == 0) {
            ++branch;
            sids[s] = "1." + std::to_string(trunk) + ".1.1";
            preds[s] = s - 1;
        } else {
            sids[s] = "1." + std::to_string(++trunk);
            preds[s] = s == 1 ? 0 : (s - 1) % 10 == 0 ? s - 2 : s - 1;
        }
    }
    // The delta table of an s-file lists the newest delta first, hence the loop from the highest
    // serial down.
    for (int s = file_deltas; s >= 1; --s) {
        std::fprintf(f, "\001s 00010/00002/00100\n\001d D %s %s user%d %d %d\n", sids[s].c_str(),
                     date_of(s * 100).c_str(), s % 7, s, preds[s]);
        std::fprintf(f, "\001c change number %d of the benchmark file\n\001c second line\n\001c third\n\001e\n", s);
    }
    // The body has a single line, inserted by delta 1, so nearly all of the file is delta table.
    std::fprintf(f, "\001u\n\001U\n\001f e 0\n\001t\n\001T\n\001I 1\nline\n\001E 1\n");
    std::fclose(f);
    return path;
}

// The deltas are built before the timed loop, which then covers only the computing of the ids.
void BM_smids(benchmark::State &state)
{
    std::vector<std::unique_ptr<Wsk_delta>> deltas;
    for (int i = 0; i < smid_deltas; ++i) {
        auto d = std::make_unique<Wsk_delta>();
        d->stats = "00010/00002/00100\n";
        d->datetime = date_of(i);
        d->user = "user" + std::to_string(i % 13);
        d->comments = {"comment of delta " + std::to_string(i) + "\n", "a second line\n"};
        deltas.push_back(std::move(d));
    }
    for (auto _ : state) {
        std::uint32_t acc = 0;
        for (const auto &d : deltas) {
            Wsk_smid s = wsk_smid_of(*d);
            // The sum uses a word of each id and goes to DoNotOptimize, so the compiler cannot
            // drop the work as unused.
            acc += s.words[0];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * smid_deltas);
}
BENCHMARK(BM_smids)->Unit(benchmark::kMillisecond);

void BM_buildtree(benchmark::State &state)
{
    const std::string &path = sample_file();
    for (auto _ : state) {
        // The object is made and destroyed within each iteration, so its construction and the
        // release of the tree count towards the time.
        Wsk_sfile sf(path.c_str());
        Wsk_errp e = sf.buildtree(false, false);
        if (e) {
            state.SkipWithError(e->message());
            break;
        }
        benchmark::DoNotOptimize(sf.delta_tree->leaf);
    }
    // Reports the speed as deltas per second, which makes this result comparable with BM_roots on
    // the same file.
    state.SetItemsProcessed(state.iterations() * file_deltas);
}
BENCHMARK(BM_buildtree)->Unit(benchmark::kMicrosecond);

void BM_roots(benchmark::State &state)
{
    const std::string &path = sample_file();
    for (auto _ : state) {
        std::unique_ptr<Wsk_sfile> sf;
        Wsk_errp e = build_tree_of_roots(path.c_str(), nullptr, &sf);
        if (e) {
            state.SkipWithError(e->message());
            break;
        }
        benchmark::DoNotOptimize(sf->delta_tree->root);
    }
    state.SetItemsProcessed(state.iterations() * file_deltas);
}
BENCHMARK(BM_roots)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // The benchmarks must finish before the file is removed. If a filter skipped both users of the
    // file, the next line creates it, so the cleanup has a path in either case.
    int status = bench::run_benchmarks(argc, argv);
    const std::string &path = sample_file();
    std::string dir = path.substr(0, path.rfind('/'));
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    return status;
}
