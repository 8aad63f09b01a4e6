// quarn's entry points: options, the output plan with the assembler run, CPU accounting.
#include "quarn.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "asmtext.h"
#include "asrun.h"
#include "ert.h"
#include "options.h"
#include "orrel.h"
#include "routines.h"
#include "xlate.h"
#include "finish.h"
#include "inliner.h"
#include "instrument.h"
#include "expand.h"
#include "icode.h"
#include "objcode.h"
#include "objdata.h"
#include "objmodel.h"
#include "elfwrite.h"
#include "regalloc.h"
#include "sasexec.h"
#include "secondexp.h"
#include "temps.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
double user_seconds, system_seconds;  // quarn's accumulated CPU time
double entry_user, entry_system;      // the readings on entry to the current entry point
bool timed = true;                    // the readings are taken: while the options are read, and for -v
bool initialised = false;

FILE *yDoto, *yDotd;

double seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The calling thread's time: the front end may parse on another thread while a procedure is
// translated here.
void read_cpu(double *user, double *system)
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    *user = seconds(u.ru_utime);
    *system = seconds(u.ru_stime);
}

void enter()
{
    if (timed)
        read_cpu(&entry_user, &entry_system);
}

void leave()
{
    if (!timed)
        return;
    double user, system;
    read_cpu(&user, &system);
    user_seconds += user - entry_user;
    system_seconds += system - entry_system;
}

void verbose(const char *format, const char *name = "")
{
    if (yVerboser)
        std::fprintf(stderr, format, name);
}

// A fatal error removes what was opened here (the temporary file has its own rule).
FILE *open_output(const std::string &name, bool remove_on_fatal = true)
{
    FILE *f = std::fopen(name.c_str(), "w");
    if (!f)
        yFatal("Unable to open %s for access %s", name.c_str(), "w");
    if (remove_on_fatal)
        yRemoveOnFatal(name);
    return f;
}

void close_output(FILE **f, const std::string &name)
{
    if (!*f)
        return;
    yInfCloseDel(*f, name.c_str());
    *f = nullptr;
}

// The object's sections exist before the first routine is translated, so that its code
// and labels have their section; an object the assembler writes after all leaves them unused.
void init_object()
{
    if (yDotoName.empty() || yForceAs)
        return;
    yObjectCodeInit();
    // under -F each routine creates its own
    if (!yFragment)
        yCreateCanonicalSection(SecText);
    yInitText();
}

// Assembly text is written when a file is named or an object is to be made: an `asm` text in a
// later routine or a weak name in the side door still hands the object to the assembler, which
// then needs the text of the routines already translated.
bool writes_assembly() { return !yDotsName.empty() || !yDotoName.empty(); }

// The text section, the routines' text and the frame-trashing routine come first.
void init_text()
{
    if (!yDots)
        return;
    if (!yFragment)
        std::fprintf(yDots, "\n\t.section\t%s%s\n", ".text", ",\"ax\"");
    yRoutineTextWrite(yDots);
    if (yTrash)
        yTrashShutDown();
}

void finish_object_code()
{
    if (!yDots && !yDoto)
        return;
    if (yHostSex)
        ySwabInits();
    if (yDots) {
        yFinishAssembly(yDots);
        if (yFsrFlag)
            std::fprintf(yDots, "\n\t.globl\t__fsr_init_value\n__fsr_init_value = 0x%x\n", yFsr);
        yDotsShutDown(yDots);
    }
    if (yDoto) {
        if (ySecInfo[SecText].number)
            yTakeText(static_cast<int>(ySecInfo[SecText].number), yEndText());
        yDataAndStabs();
        yWriteObjectFile(yDoto, yDotoName.c_str());
    }
}
}

void yRefreshQuarn()
{
    yResetOptions();
    yRoutineTextDrop();
    yRefreshSecondExpansion();
    yRefreshText();
    yDoto = yDots = yDotd = nullptr;
    yRefreshGrist();
    yRefreshXlateState();
    ySasRefresh();
    yRefreshObjectModel();
    yTempCleanup();
    yRefreshERT();
    yInlinerCleanup();
    yRefreshTables();
    yRefreshStandInTemp();
    yIcode.clear();
    yRefreshFstExp();
}

void yInit(int argc, char **argv)
{
    user_seconds = system_seconds = 0;
    timed = true;
    enter();
    if (initialised)
        yRefreshQuarn();
    initialised = true;
    yParseOptions(std::vector<std::string>(argv, argv + argc));
    if (yVerboser) {
        std::fprintf(stderr, "yInit(%d", argc);
        if (argc == 0)
            std::fprintf(stderr, ", 0x%lx", reinterpret_cast<unsigned long>(argv));
        for (int i = 0; i < argc; ++i)
            std::fprintf(stderr, i == 0 ? ", {%s" : ", %s", argv[i]);
        std::fprintf(stderr, "%s)\n", argc ? "}" : "");
    }
    if (yAs.empty())
        yFatal("No -asmx arg to Quarn");
    ySasInit();
    init_object();
    yInitConstTable();
    yInstrumentInit();
    yRAInit();
    if (yAsmInlining)
        yInlinerReadFiles();
    verbose("Exited yInit()\n");
    leave();
    timed = yVerboser != 0;  // only the verbose report prints the time
}

void yIR(ir::Hdr *hdr, ir::Block *first_block, ir::Leaf *first_leaf, ir::Segment *first_seg)
{
    enter();
    const char *name = hdr->name ? hdr->name : "";
    verbose("Entered yIR() for %s\n", name);
    static const int expected[3] = {5, 0, 0};
    if (hdr->version[0] != expected[0] || hdr->version[1] != expected[1] || hdr->version[2] != expected[2])
        yFatal("Build problem: Quarn expected OrrelIR version %d.%d.%d; got %d.%d.%d", expected[0],
               expected[1], expected[2], hdr->version[0], hdr->version[1], hdr->version[2]);
    yHeader = hdr;
    yFirstBlock = first_block;
    yFirstLeaf = first_leaf;
    yFirstSeg = first_seg;
    if (yDumpInput)
        yDumpOrrelIR();
    yToGrist(name, 0);
    if (writes_assembly())
        yDotsInit();
    yTranslateRoutine();
    verbose("Exited yIR() for %s\n", name);
    leave();
}

void ySideDoor(const char *file)
{
    enter();
    verbose("Entered ySideDoor() for %s\n", file);
    FILE *in = std::fopen(file, "r");
    if (!in)
        yFatal("Unable to open %s for access %s", file, "r");
    if (yDumpInput)
        std::fprintf(stderr, "\n==========\nSide-door file %s\n\n", file);
    std::string line;
    for (int c; (c = std::getc(in)) != EOF || !line.empty();) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        if (!ySas(line.c_str(), line.size()))
            yFatal("Not in assembler subset: %s", line.c_str());
        line.clear();
        if (c == EOF)
            break;
    }
    if (std::fclose(in) != 0)
        yFatal("Close failure on %s", file);
    if (yDumpInput)
        std::fprintf(stderr, "==========\n\n");
    verbose("Exited ySideDoor() for %s\n", file);
    leave();
}

void yShutDown()
{
    enter();
    verbose("Entered yShutDown()\n");
    ySideDoorShutdown();
    if (yReadOnlyData)
        ySegReadOnly();
    std::string as_object;  // the object the assembler writes
    bool temporary = false;
    if (yForceAs && !yDotoName.empty()) {
        as_object = yDotoName;
        yDotoName.clear();
        if (yDotsName.empty()) {
            yDotsName = yMakeTempAsm();
            temporary = true;
        }
    }
    if (yBlkcovStyle == 1)
        yDotd = open_output(yDotdName);
    if (!yDotoName.empty())
        yDoto = open_output(yDotoName);
    yDots = nullptr;  // the routines' text stays buffered for init_text
    if (!yDotsName.empty())
        yDots = open_output(yDotsName, !temporary);
    init_text();
    yInstrumentShutDown(yDotd);
    yBuildERT();
    finish_object_code();
    if (yDotd && std::fclose(yDotd) != 0)
        yFatal("Close failure on %s", yDotdName.c_str());
    yDotd = nullptr;
    close_output(&yDots, yDotsName);
    close_output(&yDoto, yDotoName);
    if (!as_object.empty()) {
        std::vector<std::string> argv = {yAs};
        if (!yArch.empty())
            argv.push_back(yArch);
        if (yInclStabs)
            argv.push_back("-s");
        argv.insert(argv.end(), {"-o", as_object, "-Qy", yDotsName});
        bool ok = yRunAssembler(argv);
        if (temporary && !yKeepTmp)
            yRemoveTempAsm();
        if (!ok)
            yFatal("Fatal Error exec'ing %s", yAs.c_str());
    }
    leave();
    if (yVerboser)
        std::fprintf(stderr, "Quarn consumed %.2f+%.2f = %.2f CPU seconds\n", user_seconds, system_seconds,
                     user_seconds + system_seconds);
}
