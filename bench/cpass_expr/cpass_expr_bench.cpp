// One long expression: the object cpass writes for a sum of N terms against gcc -m32 -O0 -c and
// i386-tcc -c on the same file, at several N, and how cpass's time per term grows with N.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "timed_run.h"

namespace {

// The terms' variable: one parameter named N times, distinct automatics, distinct externals.
enum class Shape { one, locals, globals };
// The table fixes the order of the printed rows, and its names double as the words that --write
// accepts through shape_named.
const struct {
    Shape shape;
    const char *name;
} shapes[] = {{Shape::one, "one"}, {Shape::locals, "locals"}, {Shape::globals, "globals"}};

// Only the sum's operands differ between shapes. With 3 terms, Shape::one returns a + a + a from
// its parameter, while the other two return v0 + v1 + v2, declared inside the function or at file
// scope.
std::string generated(Shape shape, int terms)
{
    std::string s;
    if (shape == Shape::globals)
        for (int k = 0; k < terms; ++k)
            s += "int v" + std::to_string(k) + ";\n";
    s += shape == Shape::one ? "int f(int a)\n{\n" : "int f(void)\n{\n";
    if (shape == Shape::locals) {
        s += "    int ";
        // For 2 terms this gives "int v0 = 0, v1 = 1;", a single declaration however many terms
        // there are.
        for (int k = 0; k < terms; ++k)
            s += (k ? ", v" : "v") + std::to_string(k) + " = " + std::to_string(k);
        s += ";\n";
    }
    s += "    return ";
    for (int k = 0; k < terms; ++k)
        s += (k ? " + " : "") + (shape == Shape::one ? std::string("a") : "v" + std::to_string(k));
    s += ";\n}\n";
    return s;
}

struct Times {
    double cpass, gcc, tcc;
};

// Each compiler reads the same t.c in dir and writes an object of its own name. All three are run
// even after one fails, and a failed one leaves a negative time in its field.
bool time_one(const std::string &cpass, const std::string &dir, int runs, Times &t)
{
    const std::string asmx = ASMX_PATH;
    t.cpass = bench::best_of({cpass, "-Xa", "-y", "-asmx", "-y", asmx, "-y", "-o", "-y", "t.o", "t.c"}, dir, runs);
    t.gcc = bench::best_of({"gcc", "-m32", "-O0", "-w", "-c", "-o", "g.o", "t.c"}, dir, runs);
    t.tcc = bench::best_of({"i386-tcc", "-c", "-o", "c.o", "t.c"}, dir, runs);
    return t.cpass >= 0 && t.gcc >= 0 && t.tcc >= 0;
}

int usage()
{
    std::fprintf(stderr, "usage: cpass_expr [--runs N] [--terms N,N,...] [--cpass PATH] | --write FILE one|locals|globals N\n");
    return 2;
}

// A name that matches no entry leaves shape as it was.
bool shape_named(const char *name, Shape &shape)
{
    for (const auto &s : shapes)
        if (!std::strcmp(name, s.name)) {
            shape = s.shape;
            return true;
        }
    return false;
}

// "N,N,..." of positive numbers; empty when malformed.
std::vector<int> numbers(const char *list)
{
    std::vector<int> v;
    for (const char *p = list;;) {
        char *end;
        // strtol stops at the comma, and p then steps past it. "20000,50000" gives two numbers,
        // while "20000," is rejected because the second call finds no digits and leaves end at p.
        // The upper bound keeps the cast to int in range.
        long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0 || n > 100000000 || (*end && *end != ','))
            return {};
        v.push_back(static_cast<int>(n));
        if (!*end)
            return v;
        p = end + 1;
    }
}
}  // namespace

int main(int argc, char **argv)
{
    int runs = 3;
    std::string cpass = CPASS_PATH;
    std::vector<int> sizes = {20000, 50000, 100000, 200000};
    for (int i = 1; i < argc; ++i) {
        Shape shape;
        // This writes one input and exits before anything is timed. An unknown shape name makes
        // the test fail, so the argument falls through to usage().
        if (!std::strcmp(argv[i], "--write") && i + 3 < argc && shape_named(argv[i + 2], shape)) {
            std::ofstream(argv[i + 1]) << generated(shape, std::atoi(argv[i + 3]));
            return 0;
        }
        // The --terms test assigns sizes within its own condition, so a malformed list ends in
        // usage().
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--cpass") && i + 1 < argc)
            cpass = argv[++i];
        else if (!std::strcmp(argv[i], "--terms") && i + 1 < argc && !(sizes = numbers(argv[++i])).empty())
            continue;
        else
            return usage();
    }
    char scratch[] = "/tmp/cpass_expr.XXXXXX";
    // mkdtemp replaces the X's in place, so scratch has to be a writable array.
    if (!mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = scratch;
    bool failed = false;
    std::printf("%-8s %7s  %9s  %9s  %9s  %9s  %9s  %12s  %6s\n", "shape", "terms", "cpass", "gcc -O0", "tcc",
                "cpass/gcc", "cpass/tcc", "cpass/term", "growth");
    for (const auto &s : shapes) {
        // Zero means that no size of this shape has succeeded yet. Growth is relative to the first
        // size that did: 2 us a term there and 3 us at a later size print 1.50.
        double first_per_term = 0;
        for (int terms : sizes) {
            // The temporary stream is closed at the end of this statement, so the whole source is
            // on disk before a compiler opens it.
            std::ofstream(dir + "/t.c") << generated(s.shape, terms);
            Times t;
            if (!time_one(cpass, dir, runs, t)) {
                std::printf("%-8s %7d  a run failed\n", s.name, terms);
                failed = true;
                continue;
            }
            double per_term = t.cpass / terms;
            if (first_per_term == 0)
                first_per_term = per_term;
            std::printf("%-8s %7d  %7.3f s  %7.3f s  %7.3f s  %9.2f  %9.2f  %9.3f us  %6.2f\n", s.name, terms,
                        t.cpass, t.gcc, t.tcc, t.cpass / t.gcc, t.cpass / t.tcc, per_term * 1e6,
                        per_term / first_per_term);
            std::fflush(stdout);
        }
    }
    std::system(("rm -rf " + dir).c_str());
    return failed ? 1 : 0;
}
