// The object cpass writes itself against gcc -O0 -c, i386-tcc -c and cpass's text with as --32.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "timed_run.h"

namespace {

// Compares four ways of turning C source into an object file and prints the summed times and their
// ratios. For each source, time_one puts a copy in the scratch directory as t.c, times the
// commands on it through bench::best_of and adds the results to a Times. main keeps one Times for
// the files of CORPUS_DIR and another for a single generated file, and passes each to report once
// its last source is done. A negative time stands for a failed run and marks the whole set as
// failed.
void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

std::string read_file(const std::string &path)
{
    std::ostringstream s;
    // A file that is empty or can't be opened inserts no characters, so the result is an empty
    // string.
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// N small functions, each with a static table, a global counter and a string.
std::string generated(int n)
{
    std::string s = "int printf(const char *, ...);\n";
    char buf[2048];
    for (int k = 0; k < n; ++k) {
        // Each of the eleven conversions takes k, which keeps the names distinct within one
        // translation unit.
        std::snprintf(buf, sizeof buf,
                      "static int table_%d[4] = { %d, 2, 3, 4 };\n"
                      "int count_%d = %d;\n"
                      "static const char *name_%d = \"function %d\";\n"
                      "int fn_%d(int a, int b)\n"
                      "{\n"
                      "    int i, sum = count_%d;\n"
                      "    for (i = 0; i < a; i++)\n"
                      "        sum += table_%d[i & 3] * b;\n"
                      "    if (sum > 100)\n"
                      "        sum -= a << 2;\n"
                      "    count_%d = sum;\n"
                      "    return sum + name_%d[0];\n"
                      "}\n\n",
                      k, k, k, k, k, k, k, k, k, k, k);
        s += buf;
    }
    return s;
}

std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    if (DIR *d = opendir(CORPUS_DIR)) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // The size test keeps the start position from wrapping below zero, and a file named
            // just ".c" is left out.
            if (name.size() > 2 && name.compare(name.size() - 2, 2, ".c") == 0)
                files.push_back(std::string(CORPUS_DIR) + "/" + name);
        }
        closedir(d);
    }
    // readdir returns entries in no fixed order; sorting makes the order of the runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

struct Times {
    double direct = 0, gcc = 0, tcc = 0, text = 0;
    bool failed = false;
};

double add(double &sum, double t, bool &failed)
{
    // The negative time still goes into the sum, so once failed is set the totals mean nothing and
    // report withholds them.
    if (t < 0)
        failed = true;
    return sum += t;
}

// The best of RUNS runs of each way, for SOURCE copied to DIR/t.c.
void time_one(const std::string &source, const std::string &dir, int runs, Times &t)
{
    // The fixed name lets the same command lines serve each source.
    write_file(dir + "/t.c", read_file(source));
    const std::string cpass = CPASS_PATH, asmx = ASMX_PATH;
    add(t.direct, bench::best_of({cpass, "-Xa", "-y", "-asmx", "-y", asmx, "-y", "-o", "-y", "t.o", "t.c"}, dir, runs),
        t.failed);
    add(t.gcc, bench::best_of({"gcc", "-m32", "-O0", "-w", "-c", "-o", "g.o", "t.c"}, dir, runs), t.failed);
    add(t.tcc, bench::best_of({"i386-tcc", "-c", "-o", "c.o", "t.c"}, dir, runs), t.failed);
    // This run writes the t.s that the assembler run below reads, so the two must stay in this
    // order.
    double text = bench::best_of({cpass, "-Xa", "-y", "-asmx", "-y", asmx, "-y", "-S", "-y", "t.s", "t.c"}, dir, runs);
    double as = bench::best_of({"as", "--32", "-o", "a.o", "t.s"}, dir, runs);
    // Adding blindly could hide a failure: -1 and 3 would give 2, which add would accept.
    add(t.text, text < 0 || as < 0 ? -1 : text + as, t.failed);
}

void report(const char *what, const Times &t)
{
    if (t.failed) {
        std::printf("%-10s a run failed\n", what);
        return;
    }
    std::printf("%-10s direct %.4f s  gcc -O0 %.4f s  tcc %.4f s  text+as %.4f s  "
                "cpass/gcc %.2f  cpass/tcc %.2f  direct/(text+as) %.2f\n",
                what, t.direct, t.gcc, t.tcc, t.text, t.direct / t.gcc, t.direct / t.tcc, t.direct / t.text);
}

int usage()
{
    std::fprintf(stderr, "usage: cpass_obj [--runs N] [--functions N] | --write FILE N\n");
    return 2;
}
}  // namespace

int main(int argc, char **argv)
{
    int runs = 5, functions = 3000;
    for (int i = 1; i < argc; ++i) {
        // Writes the generated source and exits without timing; with fewer than two values after
        // it, the option ends in the usage message.
        if (!std::strcmp(argv[i], "--write") && i + 2 < argc) {
            write_file(argv[i + 1], generated(std::atoi(argv[i + 2])));
            return 0;
        }
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--functions") && i + 1 < argc)
            functions = std::atoi(argv[++i]);
        else
            return usage();
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char scratch[] = "/tmp/cpass_obj.XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = scratch;
    Times corpus_times;
    for (const std::string &f : corpus())
        time_one(f, dir, runs, corpus_times);
    report("corpus", corpus_times);
    const std::string input = dir + "/generated.c";
    write_file(input, generated(functions));
    Times generated_times;
    time_one(input, dir, runs, generated_times);
    report("generated", generated_times);
    std::system(("rm -rf " + dir).c_str());
    return corpus_times.failed || generated_times.failed ? 1 : 0;
}
