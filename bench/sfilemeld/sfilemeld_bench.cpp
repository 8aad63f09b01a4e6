// Wsk_sfilemeld on two s-files of 1,000 shared deltas and a 5 MB body, against wsk_copy_file.
#include "bench_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "wsk_file.h"
#include "wsk_sfile.h"
#include "wsk_sfilemeld.h"

namespace {

constexpr int shared_deltas = 1000;
constexpr int lines_per_delta = 99;  // 50-byte lines: 5 MB of body
constexpr int largest_count = 99999;  // a delta's line counts have five digits
// The larger input has two deltas on top of the shared ones. The check below then covers 1002 * 99
// = 99198 lines, which still fits five digits.
constexpr int most_deltas = shared_deltas + 2;
static_assert(most_deltas * lines_per_delta <= largest_count, "line counts beyond the s-file's fields");

// pred is the serial of the predecessor, 0 for the first delta.
struct Delta {
    std::string sid, date, comment;
    int serial, pred;
};

// An s-file whose deltas 1.1 .. 1.N each append one block of lines.
void write_sfile(const std::string &path, const std::vector<Delta> &deltas)
{
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "\001h00000\n");
    for (auto it = deltas.rbegin(); it != deltas.rend(); ++it) {
        // Each delta adds its block and leaves the earlier ones unchanged, so the third count is
        // the number of lines before it: 99099 for serial 1002. The table is written newest first,
        // while the body below goes in ascending order.
        std::fprintf(f, "\001s %05d/00000/%05d\n", lines_per_delta, (it->serial - 1) * lines_per_delta);
        std::fprintf(f, "\001d D %s %s bench %d %d\n\001c %s\n\001e\n", it->sid.c_str(),
                     it->date.c_str(), it->serial, it->pred, it->comment.c_str());
    }
    std::fprintf(f, "\001u\n\001U\n\001t\n\001T\n");
    std::string line;
    for (const Delta &d : deltas) {
        std::fprintf(f, "\001I %d\n", d.serial);
        for (int i = 0; i < lines_per_delta; ++i) {
            line = d.comment + " line " + std::to_string(i);
            // Pads with dots or cuts to 49 characters; the newline makes it 50 bytes, so the body
            // size does not depend on the length of the comment.
            line.resize(49, '.');
            std::fprintf(f, "%s\n", line.c_str());
        }
        std::fprintf(f, "\001E %d\n", d.serial);
    }
    std::fclose(f);
    // Runs only after fclose has written out the buffered data, since the checksum has to cover
    // the complete file. The header starts with 00000 as its checksum field. A failure ends the
    // program, because the inputs would be of no use.
    if (Wsk_errp e = chksum(path.c_str())) {
        std::fprintf(stderr, "%s\n", e->message());
        std::exit(1);
    }
}

// A minute per delta from a fixed start, so times increase with serials.
std::string date_of(int minute)
{
    char buf[32];
    // Counts 28 days to a month, so each date is valid and the order is kept. Minute 1001 gives
    // 98/01/01 16:41:00.
    std::snprintf(buf, sizeof buf, "98/%02d/%02d %02d:%02d:00", 1 + minute / (60 * 24 * 28),
                  1 + minute / (60 * 24) % 28, minute / 60 % 24, minute % 60);
    return buf;
}

// The inputs under DIR: a/ and b/ hold s.f.c (a conflict) and s.same.c (identical), out/ is empty.
void write_inputs(const std::string &dir)
{
    std::vector<Delta> base;
    for (int i = 1; i <= shared_deltas; ++i)
        base.push_back({"1." + std::to_string(i), date_of(i), "shared " + std::to_string(i), i, i - 1});
    // Both sides start from the same history and then grow apart after 1.1000: a gets 1.1001 and
    // 1.1002, b gets a 1.1001 of its own. The SID is the same, but the date (minute 1003 instead
    // of 1001) and the comment differ, which makes them different deltas.
    std::vector<Delta> a = base, b = base;
    for (int i = 1; i <= 2; ++i) {
        int s = shared_deltas + i;
        a.push_back({"1." + std::to_string(s), date_of(s), "from " + std::to_string(i), s, s - 1});
    }
    b.push_back({"1." + std::to_string(shared_deltas + 1), date_of(shared_deltas + 3), "to 1", shared_deltas + 1,
                 shared_deltas});
    for (const char *sub : {"/a", "/b", "/out"})
        ::mkdir((dir + sub).c_str(), 0755);
    write_sfile(dir + "/a/s.f.c", a);
    write_sfile(dir + "/b/s.f.c", b);
    write_sfile(dir + "/a/s.same.c", base);
    write_sfile(dir + "/b/s.same.c", base);
}

// Owns the temporary directory with the inputs and outputs, and removes it with all its contents
// when it is destroyed.
struct Fixture {
    std::string dir, from, to, copy_out, meld_out;
    Fixture()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/sfilemeld_bench.XXXXXX";
        // mkdtemp replaces the X characters in tmpl itself, so the name of the directory can be
        // read from it afterwards.
        if (!mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir = tmpl;
        write_inputs(dir);
        from = dir + "/a/s.f.c";
        to = dir + "/b/s.f.c";
        copy_out = dir + "/out/s.copy.c";
        meld_out = dir + "/out/s.f.c";
    }
    ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Fixture &fixture()
{
    // Created by the first benchmark that needs it and destroyed at normal program exit. A run
    // with --write returns earlier and never makes the directory.
    static Fixture f;
    return f;
}

// Merges the two histories that grew apart. Each iteration uses a fresh object, so no state of the
// previous merge carries over, and writes to the same output path.
void BM_MergeConflict(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        Wsk_sfilemeld m;
        m.from_path = f.from.c_str();
        m.to_path = f.to.c_str();
        m.output_path = f.meld_out.c_str();
        m.parent_ws = "bench";
        if (Wsk_errp e = m.sfilemeld()) {
            state.SkipWithError(e->message());
            break;
        }
        // Makes sure that the timed work is the conflict case; any other outcome is reported as an
        // error instead of a time.
        if (m.contents != 3) {
            state.SkipWithError("not a conflict");
            break;
        }
    }
}
BENCHMARK(BM_MergeConflict)->Name("Merge/Conflict")->Unit(benchmark::kMillisecond)->UseRealTime();

// Both files have the same contents and no output path is set, so this times the merge when
// neither side has anything new.
void BM_MergeIdentical(benchmark::State &state)
{
    Fixture &f = fixture();
    std::string a = f.dir + "/a/s.same.c", b = f.dir + "/b/s.same.c";
    for (auto _ : state) {
        Wsk_sfilemeld m;
        m.from_path = a.c_str();
        m.to_path = b.c_str();
        if (Wsk_errp e = m.sfilemeld()) {
            state.SkipWithError(e->message());
            break;
        }
    }
}
BENCHMARK(BM_MergeIdentical)->Name("Merge/Identical")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copy(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        ::unlink(f.copy_out.c_str());
        // The destination comes first. It was removed just before, so each copy creates a new
        // file; that removal is part of the measured time.
        if (Wsk_errp e = wsk_copy_file(f.copy_out.c_str(), f.to.c_str())) {
            state.SkipWithError(e->message());
            break;
        }
    }
}
// Elapsed time is used here as for the merges, so that waiting for the disk counts, which CPU time
// would leave out.
BENCHMARK(BM_Copy)->Name("Copy/wsk_copy_file")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // --write DIR: only the inputs, for the tests
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        // Writes into the directory given by the caller and leaves the files there, without the
        // fixture and its cleanup.
        write_inputs(argv[2]);
        return 0;
    }
    return bench::run_benchmarks(argc, argv);
}
