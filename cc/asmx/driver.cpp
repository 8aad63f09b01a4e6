/*
 * Takes one assembly from the command line to its result. asmx_main parses the options, checks the
 * inputs against the output name, runs the optional cpp and m4 steps, parses everything in pass 1,
 * and then either closes the disassembly file or starts pass 2. The stages hand over through
 * globals: do_cpp and do_m4 overwrite file_argv with names of temporary files, and aspass1 reads
 * whatever names it finds there. The name checks must therefore run before the preprocessors,
 * while file_argv still holds the user's files.
 */
#include "driver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asdiag.h"
#include "browse.h"
#include "cb_enter.h"
#include "elfout.h"
#include "eval.h"
#include "forgebay_config.h"
#include "gram.h"
#include "instab.h"
#include "lex.h"
#include "listing.h"
#include "options.h"
#include "sdi.h"
#include "sect.h"
#include "stabs.h"
#include "sym.h"
#include "tempfiles.h"
#include "wsk_startup.h"

const char *cb_program_name = "as";
int cb_callback_write_stab(const char *) { return 0; }

namespace {
std::string first_input_name;  // before preprocessing replaced it

// Device and inode together identify a file, so links and different spellings of one path are
// caught too.
bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void check_inputs_exist()
{
    // Opening for reading, rather than a plain stat, also turns away files that exist but cannot
    // be read.
    for (const std::string &f : file_argv) {
        if (f == "-")
            continue;
        int fd = open(f.c_str(), O_RDONLY);
        if (fd < 0) {
            std::fprintf(stderr, "Nonexistent file : %s\n", f.c_str());
            std::exit(1);
        }
        close(fd);
    }
}

// -o naming an input (by spelling, or the same file) would destroy it.
void check_o_name()
{
    struct stat out;
    bool out_exists = stat(output_name.c_str(), &out) == 0;
    for (const std::string &f : file_argv) {
        struct stat in;
        if (f == "-")
            continue;
        // out holds data only when out_exists is true, so that test must stay in front of
        // same_file.
        if (f == output_name || (out_exists && stat(f.c_str(), &in) == 0 && same_file(in, out))) {
            std::fprintf(stderr, "Assembler: -o would overwrite input file \"%s\"\n", f.c_str());
            std::exit(1);
        }
    }
}

// Checks a default output name. Unlike check_o_name, it ends the run when an input cannot be
// examined.
void check_files(const std::string &output)
{
    struct stat out;
    bool out_exists = stat(output.c_str(), &out) == 0;
    for (const std::string &f : file_argv) {
        struct stat in;
        if (f == "-")
            continue;
        if (stat(f.c_str(), &in) != 0) {
            std::fputs("Assembler: Cannot stat(2) input file\n", stderr);
            std::exit(1);
        }
        if (out_exists && same_file(in, out)) {
            std::fprintf(stderr, "Assembler: Input file is the same as output file \"%s\"\n", output.c_str());
            std::exit(1);
        }
    }
}

std::string default_output_name()
{
    // The last input with a .s or .S suffix gives the name, and its directory is dropped: for
    // src/a.s, lib/b.S and - the result is b.o in the current directory.
    for (auto it = file_argv.rbegin(); it != file_argv.rend(); ++it) {
        const std::string &f = *it;
        if (f != "-" && f.size() >= 2 && f[f.size() - 2] == '.' && (f.back() == 's' || f.back() == 'S')) {
            std::string base = base_name(f);
            base.back() = 'o';
            return base;
        }
    }
    return "a.out";
}

void choose_output()
{
    // A disassembly run without -o leaves output_name empty and registers no output file.
    if (do_disassembly) {
        if (!output_name.empty()) {
            check_o_name();
            set_output_file(output_name);
        }
        return;
    }
    if (!output_name.empty()) {
        check_o_name();
    } else {
        output_name = default_output_name();
        check_files(output_name);
    }
    set_output_file(output_name);
}

[[noreturn]] void inhibited()
{
    deltemps();
    std::fputs("Assembly inhibited\n", stderr);
    std::exit(100);
}

// Runs PROGRAM with ARGS (ARGS[0] is its name) with its standard output on OUT_FD and waits.
// Anything but a zero exit status ends the run with status 100.
void run_prog(const std::string &program, const std::vector<std::string> &args, int out_fd)
{
    // The pointers borrow the strings in args, which must stay unchanged until execv; the closing
    // null is what execv takes as the end of the list.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Buffered output is flushed before the fork, or parent and child would each hold a copy of
    // it.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        std::fputs("Try again\n", stderr);
        inhibited();
    }
    // The child leaves through _exit on failure, so the parent's exit handlers do not run a second
    // time in it.
    if (pid == 0) {
        if (dup2(out_fd, STDOUT_FILENO) < 0) {
            std::fprintf(stderr, "Can't open %s\n", "output");
            _exit(100);
        }
        close(out_fd);
        execv(program.c_str(), argv.data());
        std::fprintf(stderr, "Can't find %s\n", program.c_str());
        _exit(100);
    }
    // From here the descriptor is used up: callers must not close or reuse out_fd after the call.
    close(out_fd);
    int status = 0;
    // A caught signal can interrupt waitpid, so the wait is repeated until it succeeds.
    while (waitpid(pid, &status, 0) < 0)
        ;
    // A child killed by SIGINT ends the run without a message; any other signal is reported with
    // the raw wait status in octal.
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) != SIGINT) {
            std::fprintf(stderr, "status %o\n", static_cast<unsigned>(status));
            std::fprintf(stderr, "Fatal error in %s\n", program.c_str());
        }
        deltemps();
        std::exit(100);
    }
    if (WEXITSTATUS(status) != 0)
        inhibited();
}

std::string preprocessor_program()
{
    // The environment variable comes first, then the configured path, then a path relative to the
    // run directory. A variable that is set but empty counts as unset.
    const char *test = std::getenv("FORGEBAY_TEST_ASMX_CPP");
    if (test && *test)
        return test;
    if (*FORGEBAY_ASMX_CPP)
        return FORGEBAY_ASMX_CPP;
    const char *run_dir = wsk_find_run_dir_init(program_path.c_str());
    return std::string(run_dir ? run_dir : ".") + "/../etc/asmx_cpp";
}

// A temporary file for the output of a child; the run ends when none can be made.
std::string child_output(const std::string &prefix, int &fd)
{
    std::string name = make_temp(prefix.c_str(), &fd);
    if (name.empty()) {
        std::fprintf(stderr, "Can't open %s\n", (prefix + "XXXXXX").c_str());
        inhibited();
    }
    return name;
}

void do_cpp()
{
    std::string program = preprocessor_program();
    for (std::size_t i = 0; i < file_argv.size(); ++i) {
        if (file_argv[i] == "-")
            continue;
        // Input 0 gets the prefix asP, input 1 asQ and so on up to asZ for input 10; later inputs
        // share asZ.
        std::string prefix = i < 11 ? std::string("as") + static_cast<char>('P' + i) : "asZ";
        int fd;
        std::string tmp_cpp_file = child_output(prefix, fd);
        std::vector<std::string> args{program};
        args.insert(args.end(), cpp_argv.begin(), cpp_argv.end());
        args.push_back(file_argv[i]);
        run_prog(program, args, fd);
        // Later stages now see only the temporary file; the first original name survives in
        // first_input_name.
        file_argv[i] = tmp_cpp_file;
    }
}

void do_m4()
{
    int fd;
    std::string tmp_m4_file = child_output("asM", fd);
    std::vector<std::string> args{m4_program, m4_defs};
    args.insert(args.end(), m4_argv.begin(), m4_argv.end());
    run_prog(m4_program, args, fd);
    // However many inputs there were, pass 1 now parses just the m4 output.
    file_argv.assign(1, tmp_m4_file);
}

void parse_input(const std::string &name, bool first)
{
    bool from_stdin = name == "-";
    std::FILE *in = from_stdin ? stdin : std::fopen(name.c_str(), "r");
    if (!in)
        aerror("Unable to open input file");
    input_is_stdin = from_stdin;
    input_filename = from_stdin ? "<stdin>" : name;
    // After preprocessing a named input is a temporary file, so its name is not given to the
    // listing here.
    if (from_stdin || !run_cpp)
        list_file_start(input_filename);
    // The tables are shared by all inputs, so they are set up once. A pipe or terminal has no
    // useful size and passes 0.
    if (first) {
        struct stat st;
        pass1_setup(fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0);
    }
    line = 1;
    browse_input_start(name, from_stdin);
    lex_start(in);
    yyparse();
    browse_input_end(from_stdin);
    if (!from_stdin)
        std::fclose(in);
}

// -xF without index stabs in the input: the default ones, assembled as one more input.
void default_index_stabs()
{
    cb_flag = 0;
    int fd;
    // fdopen takes over the descriptor, so the fclose below closes it as well.
    std::string temp_file_xstabs = make_temp("asX", &fd);
    std::FILE *out = temp_file_xstabs.empty() ? nullptr : fdopen(fd, "w");
    if (!out)
        aerror("Unable to open temporary file");
    create_default_xstabs(out, first_input_name);
    // The file must be complete before parse_input reopens it by name, and a failed buffered write
    // may show up only at fclose.
    if (std::fclose(out) != 0)
        aerror("Unable to open temporary file");
    // Passing false keeps the symbols and sections gathered from the real inputs.
    parse_input(temp_file_xstabs, false);
    remove_temp(temp_file_xstabs);
}
}

void pass1_setup(long long first_input_size)
{
    creasyms(first_input_size);
    sectinit();
    initdot();
    mk_hashtab();
    cgsect(mksect(".text", SA_ALLOC | SA_EXEC, ST_PROGBITS));
    // Assigned after cgsect, so pass 1 starts with 0 here whatever the switch to .text did.
    prevsect = 0;
}

void aspass1()
{
    line = 1;
    passnbr = 1;
    for (std::size_t i = 0; i < file_argv.size(); ++i)
        parse_input(file_argv[i], i == 0);
    if (fragment_flag && !index_stabs_seen)
        default_index_stabs();
    browse_end();
    lexcleanup();
    if (vstamp)
        comment(std::string("as: ") + version_text);
    // These steps need every input parsed, the default index stabs included. anyerrs is tested
    // after them, so their errors count too.
    fixsyms();
    correctallsets();
    correctallsizes();
    if (anyerrs)
        delexit();
}

int asmx_main(int argc, char **argv)
{
    program_path = argv[0];
    if (argc < 2)
        usage();
    parse_options(argc, argv);
    if (file_argv.empty())
        usage();
    // Saved before do_cpp or do_m4 can replace the entry, because default_index_stabs needs the
    // user's name.
    first_input_name = file_argv.front();
    check_inputs_exist();
    choose_output();
    catch_signals();
    if (report_actual_line_number && (run_cpp || cb_flag)) {
        std::fputs("Option -i ignored when preprocessor (option -P) or browser (-b option) are used\n", stderr);
        report_actual_line_number = 0;
    }
    if (run_cpp)
        do_cpp();
    if (macro) {
        rflag = 1;
        do_m4();
    }
    if (do_disassembly)
        open_disfile(output_name);
    aspass1();
    // A disassembly run ends after pass 1 and writes no object.
    if (do_disassembly)
        close_disfile();
    else
        aspass2();
    deltemps();
    return 0;
}
