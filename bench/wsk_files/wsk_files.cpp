// wsk_copy_file against cp, and Wsk_mmap::gets against getline, on the same files.
#include "bench_main.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "wsk_file.h"
#include "wsk_mmap.h"

// posix_spawnp takes the child's environment as an argument; run passes this one on, so cp
// inherits the whole environment of the benchmark.
extern char **environ;

namespace {
constexpr std::size_t big_size = 200u << 20;
constexpr int small_count = 2000;
constexpr std::size_t text_size = 50u << 20;

// Everything lives under one temporary directory: the sources big, small/f0.c to small/f1999.c and
// text, and the initially empty directory small_out. The copy benchmarks write only to big_out and
// small_out, so one set of sources serves them all.
struct Fixture {
    std::string dir, big, small_dir, text;
    std::vector<std::string> small;

    Fixture()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/wsk_files_bench.XXXXXX";
        // mkdtemp replaces the X's in place, so tmpl has to be a writable string; afterwards it
        // holds the real directory name.
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = tmpl;
        big = dir + "/big";
        write_pattern(big, big_size);
        small_dir = dir + "/small";
        mkdir(small_dir.c_str(), 0755);
        mkdir((dir + "/small_out").c_str(), 0755);
        for (int i = 0; i < small_count; ++i) {
            small.push_back(small_dir + "/f" + std::to_string(i) + ".c");
            // Sizes are spread over 1024 to 8191 bytes and depend only on i: file 0 has 1024
            // bytes, file 1 has 1024 + 7919 % 7168 = 1775, file 2 has 2526.
            write_pattern(small.back(), 1024 + (i * 7919) % 7168);
        }
        text = dir + "/text";
        std::ofstream out(text, std::ios::binary);
        std::string line;
        unsigned seed = 1;
        // The generator starts from a fixed seed, so each run reads the same text. The first step
        // gives seed 1103527590, hence length 1 + 16838 % 200 = 39 and letter 'a' + 22: 38 times w
        // and a newline. Lines have 1 to 200 bytes with the newline, and the last one may carry
        // the file up to 199 bytes past text_size.
        for (std::size_t n = 0; n < text_size; n += line.size()) {
            seed = seed * 1103515245 + 12345;
            line.assign(1 + (seed >> 16) % 200, 'a' + seed % 26);
            line.back() = '\n';
            out << line;
        }
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }

    static void write_pattern(const std::string &path, std::size_t size)
    {
        // The pattern is built once for 1 MiB and written repeatedly, the last time only in part:
        // 200 full blocks for the big file, a single short write for a small one. The i / 977 term
        // shifts the sequence, since i * 131 alone repeats every 256 bytes.
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + i / 977);
        std::ofstream out(path, std::ios::binary);
        for (std::size_t left = size; left > 0;) {
            std::size_t n = left < block.size() ? left : block.size();
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
};

Fixture &fixture()
{
    // Built on the first call and destroyed at normal process exit, which removes the directory.
    // The benchmarks call fixture() before their timed loop, so creating the files is not
    // measured.
    static Fixture f;
    return f;
}

// The arguments come by value because argv holds pointers into these strings, which must stay
// alive and writable until the process is started. The list has to end with a null pointer.
void run(std::vector<std::string> args, benchmark::State &state)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        state.SkipWithError("cannot start cp");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is tested before WEXITSTATUS is
    // read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("cp failed");
}

void BM_CopyBig_wsk(benchmark::State &state)
{
    Fixture &f = fixture();
    std::string dst = f.dir + "/big_out";
    for (auto _ : state) {
        if (Wsk_errp err = wsk_copy_file(dst.c_str(), f.big.c_str())) {
            state.SkipWithError(err->message());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big_size));
}
// Real time is the measure here so that the rows compare: the work of cp happens in a child
// process and would not show in this process's CPU time.
BENCHMARK(BM_CopyBig_wsk)->Name("Copy/BigFile/wsk_copy_file")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyBig_cp(benchmark::State &state)
{
    Fixture &f = fixture();
    std::string dst = f.dir + "/big_out";
    for (auto _ : state)
        run({"cp", f.big, dst}, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big_size));
}
BENCHMARK(BM_CopyBig_cp)->Name("Copy/BigFile/cp")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySmall_wsk(benchmark::State &state)
{
    Fixture &f = fixture();
    std::string out = f.dir + "/small_out/";
    for (auto _ : state) {
        for (int i = 0; i < small_count; ++i) {
            std::string dst = out + "f" + std::to_string(i) + ".c";
            if (Wsk_errp err = wsk_copy_file(dst.c_str(), f.small[i].c_str())) {
                state.SkipWithError(err->message());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * small_count);
}
BENCHMARK(BM_CopySmall_wsk)->Name("Copy/SmallFiles/wsk_copy_file")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySmall_cp_once(benchmark::State &state)
{
    Fixture &f = fixture();
    // One command line carries cp, the 2000 sources and the target directory, 2002 strings in all.
    // With several sources cp needs an existing directory as the last argument. run copies the
    // list on each pass, within the timed part.
    std::vector<std::string> args = {"cp"};
    args.insert(args.end(), f.small.begin(), f.small.end());
    args.push_back(f.dir + "/small_out");
    for (auto _ : state)
        run(args, state);
    state.SetItemsProcessed(state.iterations() * small_count);
}
BENCHMARK(BM_CopySmall_cp_once)->Name("Copy/SmallFiles/cp_one_process")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySmall_cp_each(benchmark::State &state)
{
    Fixture &f = fixture();
    std::string out = f.dir + "/small_out/";
    for (auto _ : state)
        for (int i = 0; i < small_count; ++i)
            run({"cp", f.small[i], out + "f" + std::to_string(i) + ".c"}, state);
    state.SetItemsProcessed(state.iterations() * small_count);
}
// A single iteration already starts 2000 processes, so the count is fixed instead of being left to
// the library.
BENCHMARK(BM_CopySmall_cp_each)->Name("Copy/SmallFiles/cp_per_file")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Lines_mmap(benchmark::State &state)
{
    Fixture &f = fixture();
    long window = state.range(0);
    std::size_t lines = 0;
    for (auto _ : state) {
        // The object is made anew on each pass, so opening the file is timed along with the
        // reading. window is the registered argument, 0 or 1 << 20.
        Wsk_mmap m(f.text.c_str(), nullptr, window);
        if (Wsk_errp err = m.open()) {
            state.SkipWithError(err->message());
            return;
        }
        // The longest generated line is 200 bytes, so a line fits this buffer whole.
        char buf[1024];
        Wsk_errp err;
        while (m.gets(buf, sizeof buf, &err))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_size));
}
BENCHMARK(BM_Lines_mmap)->Name("Lines/Wsk_mmap_gets")->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lines_getline(benchmark::State &state)
{
    Fixture &f = fixture();
    std::size_t lines = 0;
    for (auto _ : state) {
        FILE *in = std::fopen(f.text.c_str(), "r");
        // getline allocates the buffer on the first line and enlarges it when needed; the same one
        // serves the whole file and is freed once per pass.
        char *line = nullptr;
        std::size_t cap = 0;
        while (getline(&line, &cap, in) > 0)
            ++lines;
        std::free(line);
        std::fclose(in);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_size));
}
BENCHMARK(BM_Lines_getline)->Name("Lines/posix_getline")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lines_std_getline(benchmark::State &state)
{
    Fixture &f = fixture();
    std::size_t lines = 0;
    for (auto _ : state) {
        std::ifstream in(f.text);
        std::string line;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_size));
}
BENCHMARK(BM_Lines_std_getline)->Name("Lines/std_getline")->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char **argv) { return bench::run_benchmarks(argc, argv); }
