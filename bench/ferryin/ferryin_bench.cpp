// The transactions over large workspaces against the tools that do the same work, measured
// side by side in one run: the median of RUNS fresh runs of each, run by turns, as a ratio,
// and the peak memory of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// One command as measured: its wall time and the peak resident memory of its processes.
struct Run {
    double seconds;
    long peak_kib;
};

// EXTRA idle processes that live until the pipe they wait on closes (the end of a run).
class Idle_processes {
public:
    explicit Idle_processes(int count)
    {
        if (count == 0 || ::pipe(fds_) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds_[1]);
                char c;
                (void)!::read(fds_[0], &c, 1);
                ::_exit(0);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
        ::close(fds_[0]);
    }
    ~Idle_processes()
    {
        if (pids_.empty())
            return;
        ::close(fds_[1]);
        for (pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    Idle_processes(const Idle_processes &) = delete;
    Idle_processes &operator=(const Idle_processes &) = delete;

private:
    int fds_[2] = {-1, -1};
    std::vector<pid_t> pids_;
};

Run run(const std::string &cmd, int extra_processes = 0)
{
    Idle_processes idle(extra_processes);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", status, cmd.c_str());
        std::exit(1);
    }
    auto t1 = std::chrono::steady_clock::now();
    // The shell's usage holds the largest of the processes it waited for.
    return {std::chrono::duration<double>(t1 - t0).count(), usage.ru_maxrss};
}

// A command, what it needs before each run (not measured) and how many idle processes
// more than usual are on the machine while it runs.
struct Command {
    std::string cmd;
    std::string setup;
    int extra_processes = 0;
};

// The median time and the largest peak of RUNS runs of a command.
struct Measured {
    double seconds;
    long peak_kib;
};

// OURS and THEIRS run by turns, RUNS times each, so that a load on the machine falls on both.
std::pair<Measured, Measured> side_by_side(const Command &ours, const Command &theirs, int runs)
{
    std::vector<double> times[2];
    long peaks[2] = {0, 0};
    for (int r = 0; r < runs; ++r) {
        int side = 0;
        for (const Command *c : {&ours, &theirs}) {
            if (!c->setup.empty())
                must(c->setup);
            Run got = run(c->cmd, c->extra_processes);
            times[side].push_back(got.seconds);
            peaks[side] = std::max(peaks[side], got.peak_kib);
            ++side;
        }
    }
    return {{median(times[0]), peaks[0]}, {median(times[1]), peaks[1]}};
}

void report(int files, const char *what, const Command &ours, const char *peer, const Command &theirs, int runs)
{
    auto [a, b] = side_by_side(ours, theirs, runs);
    std::printf("%6d  %-26s %8.3f s %7.1f MB   %-30s %8.3f s %7.1f MB   ratio %5.2f\n", files, what, a.seconds,
                a.peak_kib / 1024.0, peer, b.seconds, b.peak_kib / 1024.0, a.seconds / b.seconds);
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

    const Command first_child{in_top + ferryin + " -p P -w C -g . >/dev/null",
                              fresh + " " + top + "/P && cp -a " + top + "/pristine " + top + "/P"};
    const Command copy{cp, fresh};
    report(files, "first child ferryin -g", first_child, "cp -a", copy, runs);
    report(files, "later child ferryin -g", {in_top + ferryin + " -p P -w C -g . >/dev/null", fresh}, "cp -a", copy,
           runs);

    // One get per directory over all its s-files, in the copy.
    std::string gets = cp;
    for (int d = 0; d < dirs; ++d)
        gets += " && (cd " + top + "/copy/d" + std::to_string(d) + " && get -s SCCS/s.* 2>/dev/null)";
    report(files, "later child ferryin", {in_top + ferryin + " -p P -w C . >/dev/null 2>&1", fresh},
           "cp -a, get -s per directory", {gets, fresh}, runs);

    // The child with its clear files, made once; the parent's clear files as get makes them.
    must(fresh + " && " + in_top + ferryin + " -p P -w C . >/dev/null 2>&1");
    for (int d = 0; d < dirs; ++d)
        must("cd " + top + "/P/d" + std::to_string(d) + " && get -s SCCS/s.* 2>/dev/null");
    must("touch " + top + "/stamp");
    const Command walk{"find " + top + "/P " + top + "/C -newer " + top + "/stamp >/dev/null", ""};
    report(files, "ferryout, nothing to do", {in_top + ferryout + " -w C -c bench . >/dev/null", ""},
           "find -newer of both trees", walk, runs);
    report(files, "ferryin -n, nothing to do", {in_top + ferryin + " -n -w C . >/dev/null", ""},
           "find -newer of both trees", walk, runs);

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
    report(files, "ferryout of 100 changes", {in_top + ferryout + " -w C -c bench . >/dev/null 2>&1", parent_back},
           "rsync -a --files-from",
           {"rsync -a --files-from=" + list + " " + top + "/C/ " + top + "/rsynced/", parent_back}, runs);

    // Half of those s-files with an empty z-file beside them in the parent (a command killed
    // between its link and its write): each is judged by the open files of the host's
    // processes, here with 2,000 more of them than in the peer's run.
    std::string blank_locks = parent_back;
    for (int n = 0; n < 100; n += 2) {
        int d = n % dirs, i = n / dirs * 7 % files_per_dir;
        blank_locks += " && : > " + top + "/P/d" + std::to_string(d) + "/SCCS/z.f" + std::to_string(i) + ".c";
    }
    const std::string ferryout_100 = in_top + ferryout + " -w C -c bench . >/dev/null 2>&1";
    report(files, "ferryout, 50 empty z-files", {ferryout_100, blank_locks, 2000}, "the same, 2,000 processes fewer",
           {ferryout_100, blank_locks}, runs);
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
