// The fuzz entry of lintpass's loader: the input is split at a fixed separator into up to
// three lint files, which one run loads and analyses (at levels 2 and 4; the units are then
// opened again) and another run loads and writes into a library, which a last run reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lintpass.h"
#include "lnload.h"

namespace {
const char separator[] = "\n--lint-file--\n";

struct Scratch {
    std::string dir;
    Scratch()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/lintfuzz.XXXXXX";
        if (!mkdtemp(&templ[0]))
            std::abort();
        dir = templ;
        // The runs print their reports; nobody reads them.
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        lintpass_signal_handlers(false);
    }
    ~Scratch()
    {
        for (const char *name : {"a.ln", "b.ln", "c.ln", "lib.ln"})
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
};

void write_file(const std::string &path, const char *data, std::size_t size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

int run(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return lintpass_run(static_cast<int>(argv.size() - 1), argv.data());
}

// The lint files of one input: up to three parts between separators.
std::vector<std::string> split(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> parts;
    std::string input(reinterpret_cast<const char *>(data), size);
    std::size_t at = 0;
    while (parts.size() < 2) {
        std::size_t next = input.find(separator, at);
        if (next == std::string::npos)
            break;
        parts.push_back(input.substr(at, next - at));
        at = next + sizeof separator - 1;
    }
    parts.push_back(input.substr(at));
    return parts;
}

void run_input(const std::uint8_t *data, std::size_t size)
{
    static Scratch scratch;
    std::vector<std::string> parts = split(data, size);
    std::vector<std::string> files;
    const char *names[] = {"a.ln", "b.ln", "c.ln"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string path = scratch.dir + "/" + names[i];
        write_file(path, parts[i].data(), parts[i].size());
        files.push_back(path);
    }
    // The checks that only options switch on: .c/.h pairs, macros, structures by value,
    // truncated names and stored messages.
    std::vector<std::string> args = {"lintpass", "-Nd", "-NM", "-NS", "-Xc", "-Npr"};
    args.insert(args.end(), files.begin(), files.end());
    run(args);
    // The analysis at its highest level too.
    args = {"lintpass", "-Nv4"};
    args.insert(args.end(), files.begin(), files.end());
    run(args);
    // The analysis loads the units afterwards, inside the run's fatal-exit point.
    try {
        for (const Unit &u : ln_units())
            OpenProgUnit(u.sym);
    } catch (const Lint_exit &) {
    }
    CloseProgUnit();
    std::string lib = scratch.dir + "/lib.ln";
    args = {"lintpass", "-p", "-NM", "-Npr", "-o", lib};
    args.insert(args.end(), files.begin(), files.end());
    if (run(args) == 0) {
        // The library reads back.
        run({"lintpass", "-Npr", lib});
    }
    unlink(lib.c_str());
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    run_input(data, size);
    return 0;
}
