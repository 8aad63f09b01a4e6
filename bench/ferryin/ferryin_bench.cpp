// The transactions over large workspaces against the tools that do the same work, measured
// side by side in one run: the median of RUNS fresh runs of each, as a ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "wsk_sfile.h"

namespace {

constexpr int files_per_dir = 100;

std::string stage_bin() {
    const char *b = std::getenv("FERRYIN_BENCH_BIN");
    return b && *b ? b : FERRYIN_BENCH_STAGE_BIN;
}
std::string bin(const char *prog) { return stage_bin() + "/" + prog; }

void must(const std::string &cmd)
{
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

// An s-file of DELTAS trunk deltas, each adding one line; EXTRA ends the newest one's comment.
void write_sfile(const std::string &path, const std::string &name, int deltas, const char *extra)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fprintf(f, "\001h00000\n");
    for (int s = deltas; s >= 1; --s) {
        std::fprintf(f, "\001s 00001/00000/%05d\n", s - 1);
        std::fprintf(f, "\001d D 1.%d 98/01/01 10:%02d:00 bench %d %d\n\001c %s %d%s\n\001e\n", s, s % 60, s, s - 1,
                     name.c_str(), s, s == deltas ? extra : "");
    }
    std::fprintf(f, "\001u\n\001U\n\001t\n\001T\n");
    for (int s = 1; s <= deltas; ++s)
        std::fprintf(f, "\001I %d\nline %d of %s\n\001E %d\n", s, s, name.c_str(), s);
    std::fclose(f);
    if (Wsk_errp e = chksum(path.c_str())) {
        std::fprintf(stderr, "%s", e->message());
        std::exit(1);
    }
    ::chmod(path.c_str(), 0444);
}

std::string rel_name(int d, int i) { return "d" + std::to_string(d) + "/f" + std::to_string(i) + ".c"; }

// DIRS directories of s-files in ROOT; every tenth file has 50 deltas, the others DELTAS.
void fill(const std::string &root, int dirs, int deltas, const char *extra)
{
    for (int d = 0; d < dirs; ++d) {
        std::string dir = root + "/d" + std::to_string(d);
        ::mkdir(dir.c_str(), 0777);
        ::mkdir((dir + "/SCCS").c_str(), 0777);
        for (int i = 0; i < files_per_dir; ++i)
            write_sfile(dir + "/SCCS/s.f" + std::to_string(i) + ".c", rel_name(d, i), i % 10 == 0 ? 50 : deltas,
                        extra);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of RUNS timings of CMD, each after SETUP (not timed).
double seconds(const std::string &cmd, int runs, const std::string &setup = "")
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        if (!setup.empty())
            must(setup);
        auto t0 = std::chrono::steady_clock::now();
        int rc = std::system(cmd.c_str());
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            std::fprintf(stderr, "failed (%d): %s\n", rc, cmd.c_str());
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    return median(times);
}

void report(int files, const char *what, double ours, const char *peer, double theirs)
{
    std::printf("%6d  %-26s %8.3f s   %-30s %8.3f s   ratio %5.2f\n", files, what, ours, peer, theirs,
                ours / theirs);
    std::fflush(stdout);
}

// One size: a parent of DIRS * 100 s-files and its children.
void bench_size(const std::string &top, int dirs, int runs)
{
    const int files = dirs * files_per_dir;
    const std::string ws = bin("workspace"), ferryin = bin("ferryin"), ferryout = bin("ferryout");
    must("rm -rf " + top + " && mkdir -p " + top);
    must("cd " + top + " && " + ws + " create P >/dev/null");
    fill(top + "/P", dirs, 3, "");
    must("cd " + top + " && " + ws + " updatenames P >/dev/null");
    // A parent that has never had a child, kept aside.
    must("cp -a " + top + "/P " + top + "/pristine");
    const std::string in_top = "cd " + top + " && ";
    const std::string fresh = "rm -rf " + top + "/C " + top + "/copy";
    const std::string cp = "cp -a " + top + "/P " + top + "/copy";

    double first = seconds(in_top + ferryin + " -p P -w C -g . >/dev/null", runs,
                           fresh + " " + top + "/P && cp -a " + top + "/pristine " + top + "/P");
    double cp_time = seconds(cp, runs, fresh);
    report(files, "first child ferryin -g", first, "cp -a", cp_time);
    double later = seconds(in_top + ferryin + " -p P -w C -g . >/dev/null", runs, fresh);
    report(files, "later child ferryin -g", later, "cp -a", cp_time);

    // One get per directory over all its s-files, in the copy.
    std::string gets = cp;
    for (int d = 0; d < dirs; ++d)
        gets += " && (cd " + top + "/copy/d" + std::to_string(d) + " && get -s SCCS/s.* 2>/dev/null)";
    double with_clear = seconds(in_top + ferryin + " -p P -w C . >/dev/null 2>&1", runs, fresh);
    double cp_gets = seconds(gets, runs, fresh);
    report(files, "later child ferryin", with_clear, "cp -a, get -s per directory", cp_gets);

    // The child with its clear files, made once; the parent's clear files as get makes them.
    must(fresh + " && " + in_top + ferryin + " -p P -w C . >/dev/null 2>&1");
    for (int d = 0; d < dirs; ++d)
        must("cd " + top + "/P/d" + std::to_string(d) + " && get -s SCCS/s.* 2>/dev/null");
    must("touch " + top + "/stamp");
    const std::string walk = "find " + top + "/P " + top + "/C -newer " + top + "/stamp >/dev/null";
    double walk_time = seconds(walk, runs);
    report(files, "ferryout, nothing to do", seconds(in_top + ferryout + " -w C -c bench . >/dev/null", runs),
           "find -newer of both trees", walk_time);
    report(files, "ferryin -n, nothing to do", seconds(in_top + ferryin + " -n -w C . >/dev/null", runs),
           "find -newer of both trees", walk_time);

    // 100 changed files in the child, taken out each time into a parent as it was before.
    std::string list = top + "/changed";
    FILE *names = std::fopen(list.c_str(), "w");
    for (int n = 0; n < 100; ++n) {
        int d = n % dirs, i = n / dirs * 7 % files_per_dir;
        std::string rel = rel_name(d, i);
        std::string sfile = top + "/C/d" + std::to_string(d) + "/SCCS/s.f" + std::to_string(i) + ".c";
        ::unlink(sfile.c_str());
        write_sfile(sfile, rel, i % 10 == 0 ? 51 : 4, " (child)");
        std::fprintf(names, "d%d/SCCS/s.f%d.c\n", d, i);
    }
    std::fclose(names);
    must("cp -a " + top + "/P " + top + "/P.before");
    const std::string parent_back =
        "rm -rf " + top + "/P " + top + "/rsynced && cp -a " + top + "/P.before " + top + "/P";
    double out = seconds(in_top + ferryout + " -w C -c bench . >/dev/null 2>&1", runs, parent_back);
    double rsync = seconds("rsync -a --files-from=" + list + " " + top + "/C/ " + top + "/rsynced/", runs,
                           parent_back);
    report(files, "ferryout of 100 changes", out, "rsync -a --files-from", rsync);
    must("rm -rf " + top);
}

}  // namespace

// A whole number of at least MIN in TEXT, else 0.
int count_of(const char *text, int min)
{
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && n >= min && n <= 1000000 ? int(n) : 0;
}

int usage(FILE *to)
{
    std::fprintf(to, "usage: ferryin [runs [files ...]]\n"
                     "  runs: fresh runs of each measurement (default 5), the median reported\n"
                     "  files: sizes of the parent in s-files, at least 100, in directories of 100 (default 2000 10000)\n"
                     "  FERRYIN_BENCH_BIN: directory of the staged programs to measure\n");
    return to == stdout ? 0 : 2;
}

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return usage(stdout);
    int runs = argc > 1 ? count_of(argv[1], 1) : 5;
    if (runs == 0)
        return usage(stderr);
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        int files = count_of(argv[i], files_per_dir);
        if (files == 0)
            return usage(stderr);
        sizes.push_back(files / files_per_dir);
    }
    if (sizes.empty())
        sizes = {20, 100};
    // The staged programs find CSSC's get on PATH, as the peers do.
    std::string path = std::string(FERRYIN_BENCH_SCCS_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    const char *tmp = std::getenv("TMPDIR");
    std::string top = std::string(tmp && *tmp ? tmp : "/tmp") + "/ferryin_bench.XXXXXX";
    if (!mkdtemp(top.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    for (int dirs : sizes)
        bench_size(top + "/w", dirs, runs);
    must("rm -rf " + top);
    return 0;
}
