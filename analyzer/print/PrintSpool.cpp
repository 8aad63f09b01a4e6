/*
 * Finds the default printer, builds an lp or lpr argument vector, runs it and collects its error
 * output. DwPrintSpoolCommand() only builds the command; DwPrintRunSpooler() takes the result,
 * refuses an empty program, and waits for the child before reading the error file that
 * DwPrintTempFile() made. Results depend on the process environment: LPDEST, PRINTER, PATH and
 * TMPDIR are read anew on each call. The paper and orientation words go through one shared lookup
 * in which 0 means no match.
 */
#include "PrintSpool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DwPath.h"
#include "wsk_exec.h"

extern char **environ;

namespace {
std::string set_variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string located(const char *name)
{
    char path[DW_PATH_MAX];
    // A nonzero result means not found and becomes an empty string, which callers test.
    return wsk_find_cmd_in_path(name, path) ? std::string() : std::string(path);
}

// The exact word of TEXT, trimmed, in WORDS (a list of {word, value}), else 0.
struct Word {
    const char *word;
    int value;
};
template <size_t N> int word_value(const char *text, const Word (&words)[N])
{
    // 0 can stand for null or unknown text because paper sizes and orientations start at 1.
    if (!text)
        return 0;
    std::unique_ptr<char, decltype(&std::free)> trimmed(NewStrNoWhite(text), &std::free);
    for (const Word &w : words)
        if (trimmed && std::strcmp(trimmed.get(), w.word) == 0)
            return w.value;
    return 0;
}
}

std::string DwPrintDefaultPrinter(const char *lp_default)
{
    for (const char *name : {"LPDEST", "PRINTER"}) {
        std::string value = set_variable(name);
        if (!value.empty())
            return value;
    }
    std::ifstream in(lp_default);
    std::string word;
    // Extraction skips leading blanks and stops at the next one: "  lp1 main" gives "lp1". Names
    // are cut to 255 characters.
    if (in && in >> word)
        return word.substr(0, 255);
    return "";
}

DwSpoolCommand DwPrintSpoolCommand(const std::string &printer, int copies, const std::string &file)
{
    const std::string count = std::to_string(copies < 1 ? 1 : copies);
    DwSpoolCommand c;
    if (!(c.program = located("lp")).empty()) {
        c.argv = {"lp"};
        // Name and option are separate arguments and no shell parses them, so "a b;x" stays one
        // printer name.
        if (!printer.empty())
            c.argv.insert(c.argv.end(), {"-d", printer});
        c.argv.push_back("-n" + count);
    } else if (!(c.program = located("lpr")).empty()) {
        c.argv = {"lpr"};
        // For lpr the printer is joined to its option: "P" becomes "-PP", and two copies become
        // "-#2".
        if (!printer.empty())
            c.argv.push_back("-P" + printer);
        c.argv.push_back("-#" + count);
    } else {
        return c;
    }
    c.argv.push_back(file);
    return c;
}

std::string DwPrintTempFile(const char *prefix)
{
    std::string dir = set_variable("TMPDIR");
    std::string name = (dir.empty() ? std::string("/tmp") : dir) + "/" + prefix + ".XXXXXX";
    // mkstemp() writes the unique suffix into the string itself and creates the file, so the name
    // is already taken when the descriptor is closed. Removing the file is up to the caller.
    int fd = ::mkstemp(&name[0]);
    if (fd < 0)
        return "";
    ::close(fd);
    return name;
}

bool DwPrintRunSpooler(const DwSpoolCommand &command, std::string *errors)
{
    errors->clear();
    if (command.program.empty())
        return false;
    const std::string error_file = DwPrintTempFile("dwprinterr");
    if (error_file.empty())
        return false;
    // These pointers refer to the strings in COMMAND, which must stay unchanged until the spawn;
    // posix_spawn() needs the closing null.
    std::vector<char *> argv;
    for (const std::string &a : command.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file already exists, so no creation mode is needed.
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_APPEND, 0);
    pid_t pid;
    // Failure is reported by the return value, and the pid is meaningful only when that is 0.
    int rc = posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool done = rc == 0;
    // A signal may interrupt the wait, which is then resumed. Reading the file before the child
    // ends could miss output.
    while (done && ::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            done = false;
    std::ifstream in(error_file);
    std::string line;
    while (std::getline(in, line)) {
        *errors += line.substr(0, DW_PATH_MAX - 1);
        // A last line without a newline reaches end of file and gets no blank: "a\nb" gives "a b",
        // while "a\nb\n" gives "a b ".
        if (!in.eof())
            *errors += ' ';
    }
    ::unlink(error_file.c_str());
    // A child ended by a signal counts as failure, as does any nonzero exit status.
    return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int DwPrintPaperSizeOf(const char *text)
{
    static const Word words[] = {{"LEGAL", DW_PAPER_LEGAL}, {"legal", DW_PAPER_LEGAL}, {"LegalPaperSize", DW_PAPER_LEGAL},
                                 {"LETTER", DW_PAPER_LETTER}, {"letter", DW_PAPER_LETTER}, {"LetterPaperSize", DW_PAPER_LETTER},
                                 {"A4", DW_PAPER_A4}, {"a4", DW_PAPER_A4}, {"A4PaperSize", DW_PAPER_A4}};
    return word_value(text, words);
}

int DwPrintOrientationOf(const char *text)
{
    static const Word words[] = {{"PORTRAIT", DW_PORTRAIT}, {"portrait", DW_PORTRAIT}, {"PortraitOrientation", DW_PORTRAIT},
                                 {"LANDSCAPE", DW_LANDSCAPE}, {"landscape", DW_LANDSCAPE},
                                 {"LandscapeOrientation", DW_LANDSCAPE}};
    return word_value(text, words);
}

unsigned char GetPaperSizeInUnits(unsigned char size, unsigned char *unit, float *width, float *height)
{
    switch (size) {
    case DW_PAPER_A4:
        *unit = DW_CENTIMETERS, *width = 21.0f, *height = 29.7f;
        break;
    case DW_PAPER_LEGAL:
        *unit = DW_INCHES, *width = 8.5f, *height = 14.0f;
        break;
    // Letter and unknown sizes share this branch; 7 yields 8.5 by 11 inches and is still returned
    // as 7.
    default:
        *unit = DW_INCHES, *width = 8.5f, *height = 11.0f;
    }
    return size;
}
