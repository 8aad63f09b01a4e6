// cpass -Xa -P against gcc -E -P: wall time of each on the same inputs, and the ratio.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "timed_run.h"

namespace {

// Times two preprocessors on three inputs: a generated file full of macros, a list of system
// headers, and a long program made from the expanded text of those headers. main writes the inputs
// to a scratch directory, builds a command line for each tool and input, and prints the best times
// and their ratio as one row. The header list has to be written before the program, because gcc
// expands it to supply the program's text. A negative time from bench::best_of means failure; the
// remaining inputs are still measured, and the exit status reports it at the end.
const char *const headers[] = {"stdio.h", "stdlib.h", "string.h", "ctype.h", "errno.h",
                               "signal.h", "time.h", "setjmp.h", "stddef.h", "stdarg.h",
                               "assert.h", "locale.h", "math.h", "sys/types.h", "unistd.h"};

// About 200,000 lines: each block of 17 lines has a comment, definitions, nested calls (one
// over three lines), an #if group and plain lines.
std::string generated()
{
    std::string s =
        "#define MUL(a, b) ((a) * (b))\n"
        "#define SQ(x) MUL(x, x)\n"
        "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
        "#define FLAG 1\n";
    char buf[2048];
    // 11765 blocks of 17 lines plus the four lines above make 200,009 lines.
    for (int n = 0; n < 11765; ++n) {
        // The value of n picks the #if branch: block 4 has 4 % 3 == 1 and keeps flag_4. There
        // OBJ_4 is (4 + 1), so v_4 expands to an expression worth 8 + 9 + 5 = 22. OBJ_n is
        // undefined at the end of its block but ADD_n is not, so the macro table grows by one
        // entry per block.
        std::snprintf(buf, sizeof buf,
                      "/* block %d: object-like and function-like macros */\n"
                      "#define OBJ_%d (%d + 1)\n"
                      "#define ADD_%d(a, b) ((a) + (b) + OBJ_%d)\n"
                      "int v_%d = ADD_%d(MUL(%d, 2), SQ(3));\n"
                      "int w_%d = MAX(ADD_%d(1,\n"
                      "                     2),\n"
                      "              MUL(OBJ_%d, 4));\n"
                      "#if %d %% 3 == 0\n"
                      "int three_%d = OBJ_%d;\n"
                      "#elif defined(FLAG) && %d %% 3 == 1\n"
                      "int flag_%d = SQ(FLAG);\n"
                      "#else\n"
                      "int other_%d = 1; /* a comment */ int more_%d;\n"
                      "#endif\n"
                      "char *s_%d = \"string with MUL(1,2) inside\";\n"
                      "plain line without macros number %d;\n"
                      "#undef OBJ_%d\n",
                      n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
        s += buf;
    }
    return s;
}

std::string capture(const char *command)
{
    std::string out;
    if (FILE *p = popen(command, "r")) {
        char b[512];
        // A line longer than 511 characters arrives in pieces, which the appends join again.
        while (std::fgets(b, sizeof b, p))
            out += b;
        pclose(p);
    }
    // Without this the newline that ends the output would become part of the include path built
    // from it.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

void write_file(const std::string &path, const std::string &text)
{
    if (FILE *o = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), o);
        std::fclose(o);
    }
}

long count_lines(const std::string &path)
{
    long lines = 0;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        // c is an int so that EOF stays distinct from a byte of value 255. A last line without a
        // newline is not counted.
        for (int c; (c = std::getc(f)) != EOF;)
            lines += c == '\n';
        std::fclose(f);
    }
    return lines;
}

// Lines using the headers' macros (function-like and object-like).
std::string macro_uses(int n)
{
    char buf[1024];
    // The number keeps the function names distinct, since the program holds many copies of this
    // text.
    std::snprintf(buf, sizeof buf,
                  "int use_%d(int c, char *p) {\n"
                  "  if (isdigit(c) || isspace(c)) return EOF;\n"
                  "  assert(p != NULL);\n"
                  "  return (int)offsetof(struct tm, tm_year) + EXIT_FAILURE + SEEK_END + BUFSIZ + errno;\n"
                  "}\n",
                  n);
    return buf;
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
        } else {
            // --help comes here like an unknown option or one lacking its value, and differs only
            // in its exit status of 0.
            std::printf("usage: %s [--runs N] [--cpass PATH]\n"
                        "Times cpass -Xa -P and gcc -E -P on a generated 200,000-line file and on "
                        "the system headers; prints the best run of each and cpass/gcc.\n",
                        argv[0]);
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }
    char tmpl[] = "/tmp/cpass_pp_bench_XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    // -nostdinc takes away gcc's own search directories, so the one holding headers such as
    // stddef.h must be named explicitly.
    std::string inc = "-I" + capture("gcc -print-file-name=include");
    // This list is used both as an argument vector and, joined with spaces, as a shell command, so
    // no element may contain spaces or shell metacharacters.
    const std::vector<std::string> gcc = {
        "gcc", "-m32", "-E", "-P", "-undef", "-nostdinc", "-std=iso9899:199409", "-Di386=1",
        "-U__has_attribute", "-U__has_c_attribute", "-U__has_cpp_attribute", "-U__has_builtin",
        "-U__has_include", "-U__has_include_next"};
    std::string hdr;
    for (const char *h : headers)
        hdr += std::string("#include <") + h + ">\n";
    write_file(dir + "/gen.c", generated());
    write_file(dir + "/hdr.c", hdr);
    // A large program: the headers' own text, expanded once by gcc, many times over, each copy
    // followed by uses of the headers' macros.
    std::string command;
    for (const std::string &a : gcc)
        command += a + " ";
    // The shell runs in the caller's directory, so hdr.c needs its full path here, unlike in the
    // timed runs.
    std::string expanded = capture((command + inc + " -I/usr/include " + dir + "/hdr.c 2>/dev/null").c_str());
    // The #include lines come first because the expanded text no longer carries the macro
    // definitions that macro_uses depends on.
    std::string program = hdr;
    // capture stripped the final newline, so one is put back before the function that follows.
    for (int i = 0; i < 60; ++i)
        program += expanded + "\n" + macro_uses(i);
    write_file(dir + "/prog.c", program);

    struct Input {
        const char *name, *file;
        bool includes;
    };
    bool failed = false;
    std::printf("%-10s %8s %10s %10s %8s\n", "input", "lines", "cpass s", "gcc s", "ratio");
    for (const Input &in : {Input{"generated", "gen.c", false}, Input{"headers", "hdr.c", true},
                            Input{"program", "prog.c", true}}) {
        std::vector<std::string> mine = {cpass, "-Xa", "-P"}, ref = gcc;
        if (in.includes) {
            mine.push_back(inc);
            ref.push_back(inc);
            ref.push_back("-I/usr/include");
        }
        mine.push_back(in.file);
        ref.push_back(in.file);
        double a = bench::best_of(mine, dir, runs), b = bench::best_of(ref, dir, runs);
        // Counts the input file's own lines, not those it includes: hdr.c shows 15, one per
        // header.
        long lines = count_lines(dir + "/" + in.file);
        failed = failed || a < 0 || b < 0;
        // With one side failed there is no ratio; the side that did run shows "-" instead of its
        // time.
        if (a < 0 || b < 0)
            std::printf("%-10s %8ld %10s %10s %8s\n", in.name, lines, a < 0 ? "failed" : "-",
                        b < 0 ? "failed" : "-", "-");
        else
            std::printf("%-10s %8ld %10.4f %10.4f %8.2f\n", in.name, lines, a, b, a / b);
    }
    // rmdir removes only an empty directory, so each file written there has to be in this list.
    for (const char *f : {"/gen.c", "/hdr.c", "/prog.c"})
        unlink((dir + f).c_str());
    rmdir(dir.c_str());
    return failed ? 1 : 0;
}
