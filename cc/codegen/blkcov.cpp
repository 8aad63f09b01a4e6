// Block-coverage instrumentation of finished grist and the tables its run-time reads.
#include "blkcov.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "grist.h"
#include "objmodel.h"
#include "options.h"
#include "pig.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

namespace {
// Adds 64-bit execution counters to the current routine's instruction lists and builds the data
// tables that describe them. An init routine resets the shared state and declares the segments,
// the instrumenting pass works on one routine at a time, and a shutdown routine sets the final
// lengths and completes the structure. Byte offsets in the shared state keep rising from routine
// to routine, so the state must live from init to shutdown. Style 1 gathers line text and
// registers at routine entries, while style 2 builds pairs of file name and line and registers
// from the init section.
struct Coverage {
    int counters = -1, yBlkcovStructSegNbr = -1, name = -1, cwd = -1, pairs = -1, names = -1;
    int one = -1;          // the 8-byte constant 1
    int yBlkcovInitEntNbr = -1;  // __bb_init_func or __bb_init_func2
    std::uint32_t counter_bytes = 0, pair_bytes = 0, name_bytes = 0;
    std::string dotd;
    // style 2
    int last_pair_file = -1;
    std::map<int, std::uint32_t> name_offset;      // by file symbol
    std::vector<std::pair<int, std::uint32_t>> placed;  // (file symbol, offset), in order
};
Coverage cov;

// Segments that grow are declared with size 0 and get their real length at shutdown.
int data_segment(const char *name, int align, int section, std::int32_t size = 0, bool fixed = false)
{
    return yDeclareSegment(ySeSymbol(name), size, align, SegDefined, section, fixed);
}

int text_segment(const char *name, int section, const std::string &text)
{
    // The terminating null is part of the segment, so a name of 3 characters takes 4 bytes.
    auto size = static_cast<std::int32_t>(text.size() + 1);
    int seg = data_segment(name, 0, section, size, true);
    yInstallInitConst(seg, 0, static_cast<std::uint32_t>(size), 1, text.c_str());
    return seg;
}

void install_word(int seg, std::uint32_t offset, std::uint32_t value)
{
    // The bytes are laid out low end first whatever the host's order: 0x01020304 becomes 04 03 02
    // 01.
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    yInstallInitConst(seg, offset, 4, 4, bytes);
}

void install_address(int seg, std::uint32_t offset, int target, std::int32_t addend = 0)
{
    yInstallInitPtr(InitAbs, seg, offset, ySeg.at(target).symbol, addend);
}

void take_constant_one()
{
    const unsigned char one[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    cov.one = ySeConst(one, 8, 2, 8);
}

// Inserts the counter sequence after instruction AT of block B, registers RA to RA+4.
void insert_counter(int b, int at, int ra)
{
    const int rb = ra + 1, rc = ra + 2, rd = ra + 3, re = ra + 4;
    // RA holds the counter's address, RB its old value, RD the address of the constant, RE the
    // constant and RC the sum. Each insertion returns the place for the next, which keeps the six
    // in order. The callers step over exactly six records, so a change in length here must be made
    // there as well.
    at = yInsertAfter(b, at, gr::Eda, ra, cov.counters, static_cast<int>(cov.counter_bytes));
    at = yInsertAfter(b, at, gr::Ldlc, rb, ra, 0);
    at = yInsertAfter(b, at, gr::Eda, rd, cov.one, 0);
    at = yInsertAfter(b, at, gr::Ldlc, re, rd, 0);
    at = yInsertAfter(b, at, gr::Addl, rc, rb, re);
    yInsertAfter(b, at, gr::Stlc, rc, ra, 0);
    // The next counter's offset: the first counter sits at 0, the second at 8, the third at 16.
    cov.counter_bytes += 8;
}

// Style 1: after the Entry at AT, __bb_init_func is called while the structure's first word
// is 0.
void insert_registration(int b, int at, int ra)
{
    const int rb = ra + 1;
    // The label is made first because the branch names it before it is placed. This sequence is
    // also six records long, which the walk relies on.
    int skip = yInventLabel();
    at = yInsertAfter(b, at, gr::Eda, ra, cov.yBlkcovStructSegNbr, 0);
    at = yInsertAfter(b, at, gr::Ldic, rb, ra, 0);
    at = yInsertAfter(b, at, gr::Cbrneic, rb, 0, skip);
    at = yInsertAfter(b, at, gr::Passi, ra, 0, 0);
    at = yInsertAfter(b, at, gr::Call, cov.yBlkcovInitEntNbr, 0, 0);
    yInsertAfter(b, at, gr::Label, skip, 0, 0);
    yLab.at(skip).block = b;
}

// Style 2: the pair of the counter just made, for line LINE of FILE.
void add_pair(int file, int line)
{
    // A file's name gets its offset at first use, but its bytes are installed only at shutdown. A
    // first name of 3 characters takes offset 0 and moves the next name to 4.
    auto found = cov.name_offset.find(file);
    if (found == cov.name_offset.end()) {
        found = cov.name_offset.emplace(file, cov.name_bytes).first;
        cov.placed.emplace_back(file, cov.name_bytes);
        cov.name_bytes += static_cast<std::uint32_t>(std::string(ysymbol_name(file)).size() + 1);
    }
    // The name's address is installed only where the file differs from the previous pair's. For
    // files A, A, B, A the pairs start at 0, 8, 16 and 24, and addresses go in at 0, 16 and 24.
    if (file != cov.last_pair_file)
        install_address(cov.pairs, cov.pair_bytes, cov.names, static_cast<std::int32_t>(found->second));
    install_word(cov.pairs, cov.pair_bytes + 4, static_cast<std::uint32_t>(line));
    cov.pair_bytes += 8;
    cov.last_pair_file = file;
}

// Control can arrive at an entry or a label, so the lines after it are worth counting.
bool sets_flag(unsigned op) { return op == gr::Entry || op == gr::Label; }
bool clears_flag(unsigned op)
{
    // Nothing falls through these operators, so lines after them get no counter until the next
    // entry or label. The range test needs the return operators to have adjacent numbers.
    return op == gr::Jmp || op == gr::Ijmp || op == gr::Tjmp || op == gr::Become || op == gr::Ibecome ||
           (op >= gr::Ret && op <= gr::Retx);
}

void instrument(int style)
{
    yRoutine &r = yCurRtn();
    // Five registers above those in use serve every sequence in the routine, since each sequence
    // sets them before reading them. With 10 in use, RA is 10 and the count becomes 15.
    const int ra = r.registers;
    r.registers += 5;
    bool wanted = false, qualifies = false;
    int counted_block = -1, file = -1;
    std::vector<int> registered;
    for (int b = r.blocks.empty() ? -1 : 0; b != -1; b = yCurRtn().blocks[b].next) {
        for (int i = yCurRtn().blocks[b].first; i != -1; i = yCurRtn().blocks[b].insts[i].next) {
            // Taken as a copy, and the blocks are looked up afresh each time, because the
            // insertions below may move the records.
            const yInst in = yCurRtn().blocks[b].insts[i];
            if (sets_flag(in.op))
                wanted = true;
            else if (clears_flag(in.op))
                wanted = false;
            if (in.op == gr::Entry && style == 1) {
                insert_registration(b, i, ra);
                registered.push_back(b);
                // the inserted sequence is not visited
                for (int k = 0; k < 6; ++k)
                    i = yCurRtn().blocks[b].insts[i].next;
            } else if (in.op == gr::File) {
                file = static_cast<int>(in.opnd[0]);
                if (style == 2) {
                    // A change of file lets the same block have another counter, for its first
                    // line in the new file.
                    qualifies = true;
                    counted_block = -1;
                } else {
                    // Only the routine's own file counts here, so lines brought in from an
                    // included file get no counter.
                    qualifies = file == r.file && yBlkcovFileMatches(ysymbol_name(file), yDotdName);
                }
            } else if (in.op == gr::Line && in.opnd[0] != 0 && wanted && qualifies && counted_block != b) {
                // The block is remembered so that its later lines add nothing; a Line record
                // numbered 0 does not use up the block's turn.
                insert_counter(b, i, ra);
                counted_block = b;
                // The text line or pair is added together with the counter, so the nth of one
                // describes the nth of the other.
                if (style == 1)
                    cov.dotd += std::to_string(in.opnd[0]) + " 0\n";
                else
                    add_pair(file, static_cast<int>(in.opnd[0]));
                for (int k = 0; k < 6; ++k)
                    i = yCurRtn().blocks[b].insts[i].next;
            }
        }
    }
    // Blocks that gained a branch and a label are fixed after the walk, which follows the block
    // links while it runs.
    for (int b : registered)
        yFixBlock(b);
}
}  // namespace

bool yBlkcovFileMatches(const std::string &name, const std::string &dotd)
{
    std::string file = name;
    // Quotes and directories are dropped and the name is cut at its first dot. With "src/foo.c" in
    // quotes and out/foo.d, the stem foo is compared with the first three characters of foo.d and
    // matches.
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    file = yBaseName(file);
    std::size_t dot = file.find('.');
    std::size_t n = dot == std::string::npos ? file.size() : dot;
    if (yBaseName(dotd).compare(0, n, file, 0, n) != 0)
        return false;
    // An extension that starts with h is refused, so foo.h and foo.hpp fail even when the stem
    // matches. A name without a dot passes.
    return dot == std::string::npos || file.compare(dot, 2, ".h") != 0;
}

void yBlkcovInit()
{
    cov = Coverage{};
    cov.yBlkcovInitEntNbr = yDeclareCallee("__bb_init_func");
    cov.name = text_segment(".L_blkcovFileName", SecData, yDotdName);
    cov.counters = data_segment(".L_blkcovCounters", 2, SecData);
    // The word at 0, which the entry sequence tests, gets no initial value here; the count at 12
    // must wait for shutdown.
    cov.yBlkcovStructSegNbr = data_segment(".L_blkcovStruct", 2, SecData, 20, true);
    install_address(cov.yBlkcovStructSegNbr, 4, cov.name);
    install_address(cov.yBlkcovStructSegNbr, 8, cov.counters);
    take_constant_one();
}

void yBlkcov() { instrument(1); }

void yBlkcovShutDown()
{
    // A unit without counters still gets one, with a matching text line, so the count below is
    // never 0.
    if (cov.counter_bytes == 0) {
        cov.counter_bytes = 8;
        cov.dotd = "0 0\n";
    }
    yUpdateSegmentLength(cov.counters, static_cast<std::int32_t>(cov.counter_bytes), true);
    install_word(cov.yBlkcovStructSegNbr, 12, cov.counter_bytes / 8);
}

const std::string &yBlkcovDotd() { return cov.dotd; }

void yBlkcov2Init()
{
    cov = Coverage{};
    cov.yBlkcovInitEntNbr = yDeclareCallee("__bb_init_func2");
    cov.name = text_segment(".L_blkcovObjFileName", SecRodata, yOfn);
    std::string cwd;
    // The buffer doubles from 64 bytes while getcwd reports ERANGE. Any other error is fatal, and
    // so is a need for more than 16 MiB.
    for (std::size_t size = 64; cwd.empty(); size *= 2) {
        if (size > (std::size_t{1} << 24))
            yFatal("Unable to getcwd in yBlkcov2Init()");
        std::vector<char> buffer(size);
        if (getcwd(buffer.data(), size))
            cwd = buffer.data();
        else if (errno != ERANGE)
            yFatal("Unable to getcwd in yBlkcov2Init()");
    }
    cov.cwd = text_segment(".L_blkcovWorkingDirectory", SecRodata, cwd);
    cov.counters = data_segment(".L_blkcovCounters", 2, SecData);
    cov.pairs = data_segment(".L_blkcovPairs", 2, SecRodata);
    cov.names = data_segment(".L_blkcovSrcFileNames", 0, SecRodata);
    cov.yBlkcovStructSegNbr = data_segment(".L_blkcovStruct", 2, SecData, 36, true);
    // No instrumented instruction refers to the structure in this style; only the start-up call
    // does, so its symbol is marked by hand.
    ySym.at(ySeg[cov.yBlkcovStructSegNbr].symbol).flags |= SymReferenced;
    take_constant_one();
}

void yBlkcov2() { instrument(2); }

void yBlkcov2ShutDown()
{
    // The names go in at the offsets already handed out to the pairs, in order of first use.
    for (const auto &[file, offset] : cov.placed) {
        std::string name = ysymbol_name(file);
        yInstallInitConst(cov.names, offset, static_cast<std::uint32_t>(name.size() + 1), 1, name.c_str());
    }
    cov.name_offset.clear();
    yUpdateSegmentLength(cov.counters, static_cast<std::int32_t>(cov.counter_bytes), true);
    yUpdateSegmentLength(cov.pairs, static_cast<std::int32_t>(cov.pair_bytes), true);
    yUpdateSegmentLength(cov.names, static_cast<std::int32_t>(cov.name_bytes), true);
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0)
        yFatal("Unable to get time of day in blkcov");
    // The structure is completed last because the counter total is known only now: 24 bytes of
    // counters give a count of 3.
    install_address(cov.yBlkcovStructSegNbr, 4, cov.name);
    install_address(cov.yBlkcovStructSegNbr, 8, cov.cwd);
    install_word(cov.yBlkcovStructSegNbr, 12, cov.counter_bytes / 8);
    install_address(cov.yBlkcovStructSegNbr, 16, cov.counters);
    install_address(cov.yBlkcovStructSegNbr, 20, cov.pairs);
    install_word(cov.yBlkcovStructSegNbr, 24, static_cast<std::uint32_t>(now.tv_sec));
    install_word(cov.yBlkcovStructSegNbr, 28, static_cast<std::uint32_t>(now.tv_usec));
}

bool yBlkcov2Startup(int &structure_symbol, int &entry)
{
    // A segment number of -1 means that init has not run. On false the two results are left unset.
    if (yBlkcovStyle != 2 || cov.yBlkcovStructSegNbr < 0)
        return false;
    structure_symbol = ySeg.at(cov.yBlkcovStructSegNbr).symbol;
    entry = cov.yBlkcovInitEntNbr;
    return true;
}

void yBlkcov2InitText(FILE *out)
{
    int structure_symbol, init_entry;
    if (!yBlkcov2Startup(structure_symbol, init_entry))
        return;
    const char *structure = ysymbol_name(structure_symbol);
    const char *entry = yEntryName(init_entry);
    std::fprintf(out, "\n\t.section\t%s%s\n", ySecInfo[SecInit].name, ySecAttrs(SecInit));
    if (yPic) {
        // The call pushes the address of the label and popl fetches it into ebx. Adding the
        // distance to the global offset table makes ebx the table's address, which the GOT load
        // and the PLT call both need.
        std::string label = yLabelName(yInventLabel());
        std::fprintf(out, "\tcall\t%s\n", label.c_str());
        std::fprintf(out, "%s:\n", label.c_str());
        std::fprintf(out, "\tpopl\t%s\n", "%ebx");
        std::fprintf(out, "\taddl\t$%s+[.-%s],%s\n", ysymbol_name(ySeg.at(yGOT).symbol), label.c_str(), "%ebx");
        std::fprintf(out, "\tpushl\t%s@GOT(%s)\n", structure, "%ebx");
        std::fprintf(out, "\tcall\t%s@PLT\n", entry);
    } else {
        std::fprintf(out, "\tpushl\t$%s\n", structure);
        std::fprintf(out, "\tcall\t%s\n", entry);
    }
    // Drops the 4-byte argument. The pieces of the init section run one after another in a single
    // frame, so the stack must be left level.
    std::fprintf(out, "\t%s\t$%d,%%%s\n", "addl", 4, "esp");
    std::fputc('\n', out);
}
