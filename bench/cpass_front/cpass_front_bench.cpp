// cpass's front end (-xe and with the IR file) against gcc -fsyntax-only and i386-tcc.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "timed_run.h"

namespace {

// Each header is first tried alone, so one that a tool rejects drops out without spoiling the
// combined input.
const char *const headers[] = {"stdio.h", "stdlib.h", "string.h", "ctype.h", "errno.h",
                               "signal.h", "time.h", "setjmp.h", "stddef.h", "stdarg.h",
                               "assert.h", "locale.h", "math.h", "sys/types.h", "unistd.h"};

// About 200,000 lines: each block of 34 lines is a struct, initialised data and a function with
// declarations, expressions, a loop and a switch.
std::string generated(int blocks = 5900)
{
    // One prototype line and 5900 blocks of 34 lines make 200,601 lines by default.
    std::string s = "int printf(const char *, ...);\n";
    char buf[4096];
    for (int n = 0; n < blocks; ++n) {
        // All eleven %d take the block number, which keeps the names of different blocks apart in
        // one translation unit; another %d in the text needs another n in the list. The switch's
        // %% comes out as a single %. A block has to fit in buf, since snprintf cuts off what does
        // not.
        std::snprintf(buf, sizeof buf,
                      "struct rec_%d {\n"
                      "    int key;\n"
                      "    unsigned flags : 3, kind : 5;\n"
                      "    double weight;\n"
                      "    struct rec_%d *next;\n"
                      "};\n"
                      "static int table_%d[4] = { %d, 2, 3, 4 };\n"
                      "static const char *name_%d = \"record %d\";\n"
                      "int work_%d(struct rec_%d *r, int n)\n"
                      "{\n"
                      "    int i, sum = 0;\n"
                      "    double w = 0.5;\n"
                      "    for (i = 0; i < n; i++) {\n"
                      "        sum += table_%d[i & 3] * (i + %d);\n"
                      "        if (r && r->key > i)\n"
                      "            w = w * r->weight + 1.0;\n"
                      "    }\n"
                      "    while (r != 0 && sum > 0) {\n"
                      "        sum -= r->key << 1;\n"
                      "        r->flags = sum & 7;\n"
                      "        r = r->next;\n"
                      "    }\n"
                      "    switch (n %% 4) {\n"
                      "    case 0: sum++; break;\n"
                      "    case 1: sum = sum ? sum / 2 : -1; break;\n"
                      "    case 2: sum ^= 0x55; /* fall through */\n"
                      "    default: sum = (int)w + *name_%d;\n"
                      "    }\n"
                      "    return sum > 0 && n < 100 ? sum : -sum;\n"
                      "}\n"
                      "\n"
                      "\n"
                      "\n"
                      "\n",
                      n, n, n, n, n, n, n, n, n, n, n);
        s += buf;
    }
    return s;
}

// Returns what the shell command wrote to standard output. The exit status is dropped and a failed
// popen also gives an empty string, so callers can only take empty output as the sign of failure.
std::string capture(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char b[4096];
        size_t k;
        while ((k = std::fread(b, 1, sizeof b, p)) > 0)
            out.append(b, k);
        pclose(p);
    }
    return out;
}

// The path gcc prints ends in a newline, which would otherwise cut the shell command built around
// it in two.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

void write_file(const std::string &path, const std::string &text)
{
    if (FILE *o = std::fopen(path.c_str(), "w")) {
        std::fwrite(text.data(), 1, text.size(), o);
        std::fclose(o);
    }
}

// Counts newline characters, so a last line without one is not included.
long count_lines(const std::string &text)
{
    long lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Command lines that still lack their input file; with() appends it for each run.
struct Tools {
    std::vector<std::string> cpass_xe, cpass_ir, gcc, tcc;
    std::vector<std::vector<std::string>> all() const { return {cpass_xe, cpass_ir, gcc, tcc}; }
};

// argv is taken by value, so the stored command line stays free of file names and can be used for
// the next input.
std::vector<std::string> with(std::vector<std::string> argv, const std::string &file)
{
    argv.push_back(file);
    return argv;
}

// Only the sign of timed_run matters here: negative means that the tool could not start or exited
// with an error. The first rejection ends the check. The file name is relative to dir, where
// timed_run starts the tool.
bool accepted_by_all(const Tools &t, const std::string &dir, const std::string &file)
{
    for (const auto &argv : t.all())
        if (bench::timed_run(with(argv, file), dir) < 0)
            return false;
    return true;
}
}

int main(int argc, char **argv)
{
    int runs = 5;
    std::string cpass = CPASS_PATH;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--cpass") && i + 1 < argc) {
            cpass = argv[++i];
        } else if (!std::strcmp(argv[i], "--write") && i + 2 < argc) {
            // the generated input of BLOCKS blocks into FILE, for the tests
            write_file(argv[i + 1], generated(std::atoi(argv[i + 2])));
            return 0;
        } else {
            std::printf("usage: %s [--runs N] [--cpass PATH] | --write FILE BLOCKS\n"
                        "Times cpass -Xa -xe, cpass -Xa -r FILE, gcc -fsyntax-only and i386-tcc -c on a "
                        "generated 200,000-line file and on preprocessed headers.\n",
                        argv[0]);
            // Any unknown option, or one lacking its value, gets the usage text too, but with
            // status 2.
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }
    char tmpl[] = "/tmp/cpass_front_bench_XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    Tools t;
    t.cpass_xe = {cpass, "-Xa", "-xe"};
    // This command line serves only the acceptance check of the headers; the timed runs below
    // build their own with a different IR file.
    t.cpass_ir = {cpass, "-Xa", "-r", dir + "/bench.ir"};
    t.gcc = {"gcc", "-m32", "-O0", "-std=c89", "-fsyntax-only"};
    // A file of its own: the compiler replaces its output, and /dev/null would go for root.
    t.tcc = {"i386-tcc", "-c", "-o", dir + "/bench.o"};

    std::string gen = generated();
    write_file(dir + "/gen.c", gen);

    // The headers, each preprocessed once by cpass; those any tool rejects are left out.
    std::string pp = cpass + " -Xa -P -I" CPASS_INCLUDE " -I" + trimmed(capture("gcc -print-file-name=include"));
    // text gathers the include lines of the accepted headers. rejected gathers names with a space
    // before each, ready to follow "left out:".
    std::string text, rejected;
    for (const char *h : headers) {
        std::string one = "#include <" + std::string(h) + ">\n";
        write_file(dir + "/one.c", one);
        // Error messages are thrown away, so a header that cpass cannot preprocess shows up as
        // empty output.
        std::string out = capture(pp + " " + dir + "/one.c 2>/dev/null");
        write_file(dir + "/one.i.c", out);
        // The test for empty output comes first, which saves running the four tools on nothing.
        if (out.empty() || !accepted_by_all(t, dir, "one.i.c")) {
            rejected += std::string(" ") + h;
            continue;
        }
        // The include line is kept rather than the preprocessed text, because the accepted headers
        // are preprocessed again together. Include guards then work across them, and declarations
        // they share are not repeated.
        text += one;
    }
    write_file(dir + "/hdr.c", text);
    std::string real = capture(pp + " " + dir + "/hdr.c 2>/dev/null");
    write_file(dir + "/real.c", real);
    if (!rejected.empty())
        std::printf("left out:%s\n", rejected.c_str());

    // file is relative to the scratch directory, and lines is the count that the lines-per-second
    // column divides by the time.
    struct Input {
        const char *name, *file;
        long lines;
    };
    bool failed = false;
    std::printf("%-10s %7s %9s %9s %9s %9s %11s %8s %8s\n", "input", "lines", "cpass -xe", "cpass -r",
                "gcc", "tcc", "cpass l/s", "/gcc", "/tcc");
    for (const Input &in : {Input{"generated", "gen.c", count_lines(gen)},
                            Input{"headers", "real.c", count_lines(real)}}) {
        double xe = bench::best_of(with(t.cpass_xe, in.file), dir, runs);
        // an IR file of its own per input, so that no run truncates another input's file
        std::vector<std::string> ir_argv = {cpass, "-Xa", "-r", dir + "/" + in.file + ".ir"};
        double ir = bench::best_of(with(ir_argv, in.file), dir, runs);
        double g = bench::best_of(with(t.gcc, in.file), dir, runs);
        double c = bench::best_of(with(t.tcc, in.file), dir, runs);
        // A failure is remembered for the exit status, but the row is still printed and the next
        // input still runs.
        failed = failed || xe < 0 || ir < 0 || g < 0 || c < 0;
        // Returns one of four static buffers in rotation, because the printf below needs four
        // results alive at once. A fifth call in the same printf would overwrite the first.
        auto shown = [](double v) {
            static char b[4][32];
            static int k = 0;
            char *s = b[k++ & 3];
            if (v < 0)
                std::snprintf(s, 32, "failed");
            else
                std::snprintf(s, 32, "%.4f", v);
            return s;
        };
        std::printf("%-10s %7ld %9s %9s %9s %9s", in.name, in.lines, shown(xe), shown(ir), shown(g), shown(c));
        // The rate and both ratios use the time of the run that writes the IR file, not the -xe
        // run. With 200,601 lines in 0.5 s, the rate is 401,202 lines a second; a ratio above 1
        // means that cpass took longer than the other tool.
        if (ir > 0 && g > 0 && c > 0)
            std::printf(" %11.0f %8.2f %8.2f\n", in.lines / ir, ir / g, ir / c);
        else
            std::printf(" %11s %8s %8s\n", "-", "-", "-");
    }
    for (const char *f : {"/gen.c", "/one.c", "/one.i.c", "/hdr.c", "/real.c", "/bench.ir", "/gen.c.ir", "/real.c.ir"})
        unlink((dir + f).c_str());
    rmdir(dir.c_str());
    // Headers that were left out do not count as a failure; only a failed timed run gives status 1
    // here.
    return failed ? 1 : 0;
}
