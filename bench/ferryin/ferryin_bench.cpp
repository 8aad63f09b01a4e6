// ferryin -n and a ferryout with nothing to do over 10,000 s-file pairs against a find -newer
// walk of both trees, and a ferryin that creates a child of 10,000 s-files against cp -a of the
// parent's tree.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "wsk_sfile.h"

namespace {

constexpr int dirs = 100;
constexpr int files_per_dir = 100;

std::string bin(const char *prog) { return std::string(FERRYIN_BENCH_STAGE_BIN) + "/" + prog; }

void must(const std::string &cmd)
{
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

// An s-file of DELTAS trunk deltas, each adding one line; EXTRA names the newest one's comment.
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
        std::fprintf(f, "\001d D 1.%d 98/01/01 10:%02d:00 bench %d %d\n\001c %s %d%s\n\001e\n", s, s, s, s - 1,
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

void fill(const std::string &root, int deltas, const char *extra)
{
    for (int d = 0; d < dirs; ++d) {
        std::string sccs = root + "/d" + std::to_string(d) + "/SCCS";
        ::mkdir((root + "/d" + std::to_string(d)).c_str(), 0777);
        ::mkdir(sccs.c_str(), 0777);
        for (int i = 0; i < files_per_dir; ++i) {
            std::string name = "f" + std::to_string(i) + ".c";
            write_sfile(sccs + "/s." + name, "d" + std::to_string(d) + "/" + name, deltas, extra);
        }
    }
}

// The best of RUNS timings of CMD, each after SETUP (not timed).
double seconds(const std::string &cmd, int runs, const std::string &setup = "")
{
    double best = 1e30;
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
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// The clear file of every s-file of ROOT, as get writes it (read-only); REMOVE takes them away.
void clear_files(const std::string &root, int deltas, bool remove)
{
    for (int d = 0; d < dirs; ++d)
        for (int i = 0; i < files_per_dir; ++i) {
            std::string name = "d" + std::to_string(d) + "/f" + std::to_string(i) + ".c";
            std::string path = root + "/" + name;
            if (remove) {
                ::unlink(path.c_str());
                continue;
            }
            FILE *f = std::fopen(path.c_str(), "w");
            for (int s = 1; f && s <= deltas; ++s)
                std::fprintf(f, "line %d of %s\n", s, name.c_str());
            if (f)
                std::fclose(f);
            ::chmod(path.c_str(), 0444);
        }
}

void compare(const char *label, const char *what, const std::string &cmd, const std::string &top, int runs)
{
    std::string walk = "find " + top + "/P " + top + "/C -newer " + top + "/stamp >/dev/null";
    double f = seconds("cd " + top + " && " + cmd + " >/dev/null", runs), w = seconds(walk, runs);
    std::printf("%-10s %-10s %8.3f s   find -newer %8.3f s   ratio %6.1f\n", label, what, f, w, f / w);
}

void compare(const char *label, const std::string &top, int runs)
{
    compare(label, "ferryin -n", bin("ferryin") + " -n -w C .", top, runs);
}

void compare_create(const std::string &top, int runs)
{
    std::string again = "rm -rf " + top + "/C " + top + "/copy";
    std::string ferryin = "cd " + top + " && " + bin("ferryin") + " -p P -w C";
    double g = seconds(ferryin + " -g . >/dev/null", runs, again);
    double cp = seconds("cp -a " + top + "/P " + top + "/copy", runs, again);
    double gets = seconds(ferryin + " . >/dev/null 2>&1", runs, again);
    std::printf("%-10s ferryin -g %8.3f s   cp -a       %8.3f s   ratio %6.1f\n", "create", g, cp, g / cp);
    std::printf("%-10s ferryin    %8.3f s   (five gets at a time)\n", "", gets);
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const char *tmp = std::getenv("TMPDIR");
    std::string top = std::string(tmp && *tmp ? tmp : "/tmp") + "/ferryin_bench.XXXXXX";
    if (!mkdtemp(top.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string ws = bin("workspace");
    must("cd " + top + " && " + ws + " create P >/dev/null && " + ws + " create C >/dev/null && " + ws +
         " parent -p P C");
    fill(top + "/P", 3, "");
    must("cd " + top + "/P && cp -a d* ../C/");
    must("cd " + top + " && " + ws + " updatenames P >/dev/null && " + ws + " updatenames C >/dev/null");
    must("touch " + top + "/stamp");
    compare("unchanged", top, runs);
    for (const char *ws_name : {"/P", "/C"})
        clear_files(top + ws_name, 3, false);
    compare("nothing", "ferryout", bin("ferryout") + " -w C -c bench .", top, runs);
    for (const char *ws_name : {"/P", "/C"})
        clear_files(top + ws_name, 3, true);
    fill(top + "/P", 4, " (new)");
    compare("changed", top, runs);
    compare_create(top, runs);
    must("rm -rf " + top);
    return 0;
}
