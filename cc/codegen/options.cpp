// quarn's argument vector.
#include "options.h"

#include <cstdlib>
#include <cstring>

#include "ysupport.h"

// Turns an argument vector into global settings and puts them back to their starting values on
// request. yParseOptions walks the vector once, left to right: plain flags are looked up in a
// table, the rest go through a chain of tests, some of which take the following argument as their
// value. The floating-point options all edit one word, yFsr, and fsr_state remembers whether that
// word was built from named settings or given whole, because the two ways exclude each other. Bad
// input ends in yFatal, and nothing here rolls back settings made earlier in the vector.
std::string yAs;
int yForceAs, yBracket, yDalign, yFragment, yDebug, yUseHPas, yAsmInlining, yKeepTmp, yLongCalls;
int yNoPad, yOptLevel, yPic, yProfile, yReadOnlyData, yEmbed, yInclStabs, yBlkcovStyle;
int yVerbose, yVerboser, yTrash, yERT;
unsigned yFsr;
int yFsrFlag;
long yTrashInt = 0xdeadbeef, yTrashFp = -1;
std::string yDotoName, yDotsName, yDotdName, yOfn, yTempDir, yArch;
std::vector<std::string> yInlineFiles;

namespace {
// none until the first floating-point option, words after -fround, -ftrap or -fns, fsr after
// -fsr=. No path leads from words to fsr or back, so the first choice lasts for the life of the
// process.
enum class Fsr_state { none, words, fsr };
Fsr_state fsr_state = Fsr_state::none;

[[noreturn]] void assertion_failed(int line) { yFatal("Assertion failed at line %d of %s", line, __FILE__); }

// An optional sign, then "0" and hexadecimal digits (an "x" may follow the 0) or decimal digits.
long integer_of(const std::string &text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    std::size_t digits_at = i;
    // A leading 0 selects base 16 with or without the x, so "010" is 16, and "0x1f" is 1 * 16 + 15
    // = 31.
    if (i < text.size() && text[i] == '0') {
        base = 16;
        ++i;
        digits_at = i;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
            digits_at = ++i;
        else
            digits_at = i - 1;  // the 0 itself counts as a digit
    }
    long value = 0;
    std::size_t n = 0;
    for (i = digits_at; i < text.size(); ++i, ++n) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            yFatal("Mal-formed integer: %s", text.c_str());
        value = value * base + d;
    }
    // No digit was read: the text was empty, a bare sign or a bare "0x". A lone "0" passes, since
    // digits_at was set back onto it.
    if (n == 0)
        yFatal("Mal-formed integer: %s", text.c_str());
    return negative ? -value : value;
}

// Claims yFsr for the named settings and must run before yFsr is changed; OPTION serves only the
// message.
void word_options_allowed(const char *option)
{
    if (fsr_state == Fsr_state::fsr)
        yFatal("%s illegal in the presence of -fsr", option);
    fsr_state = Fsr_state::words;
}

void fround(const std::string &word)
{
    word_options_allowed("-fround");
    // Both rounding bits are cleared first, so a later -fround replaces an earlier one; "nearest"
    // is the pair left at 0.
    yFsr &= ~0xc0u;
    if (word == "negative")
        yFsr |= 0xc0;
    else if (word == "positive")
        yFsr |= 0x80;
    else if (word == "tozero")
        yFsr |= 0x40;
    else if (word != "nearest")
        assertion_failed(__LINE__);
}

void ftrap(const std::string &list)
{
    // "common" is invalid, overflow and division together (0x20 + 0x10 + 0x04 = 0x34); "%all" is
    // the five single traps, 0x3e, the same mask that is cleared below.
    static const struct { const char *name; unsigned bits; } traps[] = {
        {"%all", 0x3e}, {"common", 0x34}, {"invalid", 0x20}, {"overflow", 0x10},
        {"underflow", 0x08}, {"division", 0x04}, {"inexact", 0x02}};
    word_options_allowed("-ftrap");
    // The list starts from no traps and its words apply left to right: "common,no%overflow" gives
    // 0x34, then 0x34 & ~0x10 = 0x24.
    yFsr &= ~0x3eu;
    std::size_t from = 0;
    // With <=, an empty list or the empty word after a trailing comma still reaches the lookup,
    // where it is fatal. After the last word, from is size + 1 and the loop ends.
    while (from <= list.size()) {
        std::size_t comma = list.find(',', from);
        std::string word = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        from = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (word == "%none") {
            yFsr &= ~0x3eu;
            continue;
        }
        bool clear = word.compare(0, 3, "no%") == 0;
        std::string name = clear ? word.substr(3) : word;
        bool found = false;
        for (const auto &t : traps)
            if (name == t.name && !(clear && name == "%all")) {
                yFsr = clear ? yFsr & ~t.bits : yFsr | t.bits;
                found = true;
            }
        if (!found)
            assertion_failed(__LINE__);
    }
}

// Replaces yFsr whole. A repeated -fsr= is accepted and the last one stands; no digits at all
// gives 0.
void fsr(const std::string &arg, const std::string &digits)
{
    if (fsr_state == Fsr_state::words)
        yFatal("-fsr illegal in the presence of -fround, -ftrap, or -fns");
    fsr_state = Fsr_state::fsr;
    unsigned value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            yFatal("Bad hex digit in %s", arg.c_str());
        value = value * 16 + static_cast<unsigned>(d);
    }
    yFsr = value;
}

// REST is written only on a match, and is empty when S is exactly PREFIX.
bool starts(const std::string &s, const char *prefix, std::string *rest)
{
    std::size_t n = std::strlen(prefix);
    if (s.compare(0, n, prefix) != 0)
        return false;
    *rest = s.substr(n);
    return true;
}
}

std::string yPlaceIn(const std::string &dir, const std::string &name)
{
    // The empty test keeps back() off an empty string. "src/a.d" becomes "/tmp/a.d" for both
    // "/tmp" and "/tmp/".
    return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + yBaseName(name);
}

void yParseOptions(const std::vector<std::string> &args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg.empty() || arg[0] != '-')
            yFatal("Bad arg to yInit(): %s", arg.c_str());
        const std::string opt = arg.substr(1);
        auto bad = [&]() { yFatal("Bad arg to yInit(): -%s", opt.c_str()); };
        // Steps i onto the next argument, so the loop does not parse the value as an option and a
        // value may begin with "-". arg was bound before the step and still names the option.
        auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size()) {
                if (opt == "xf" || opt == "xi")
                    yFatal("Bad arg to yInit(): %s", arg.c_str());
                bad();
            }
            return args[++i];
        };
        // These match the whole option and are tried before the prefix tests below. -pic and -PIC
        // share yPic, so the later one wins.
        static const struct { const char *name; int *flag; int value; } flags[] = {
            {"a", &yForceAs, 1}, {"b", &yBracket, 1}, {"dalign", &yDalign, 1}, {"di", &yDumpInput, 1},
            {"dtr", &yDEVTRACE, 1}, {"F", &yFragment, 1}, {"g", &yDebug, 1}, {"h", &yUseHPas, 1},
            {"k", &yKeepTmp, 1}, {"l", &yLongCalls, 1}, {"nopad", &yNoPad, 1}, {"p", &yProfile, 1},
            {"pic", &yPic, 1}, {"PIC", &yPic, 2}, {"R", &yReadOnlyData, 1}, {"s", &yInclStabs, 1},
            {"verbose", &yVerbose, 1}, {"xtab", &yERT, 1}};
        bool done = false;
        for (const auto &f : flags)
            if (opt == f.name) {
                *f.flag = f.value;
                done = true;
            }
        if (done)
            continue;
        std::string rest;
        if (opt == "asmx") {
            yAs = value();
        } else if (opt == "fns") {
            word_options_allowed("-fns");
            yFsr |= 0x01;
        } else if (starts(opt, "fround=", &rest)) {
            fround(rest);
        } else if (starts(opt, "ftrap=", &rest)) {
            ftrap(rest);
        } else if (starts(opt, "fsr=", &rest)) {
            fsr(arg, rest);
        } else if (opt == "il") {
            yInlineFiles.push_back(value());
            yForceAs = 1;
            yAsmInlining = 1;
        } else if (starts(opt, "O", &rest)) {
            if (rest.find_first_not_of("0123456789") != std::string::npos)
                bad();
            yOptLevel = rest.empty() ? 0 : std::atoi(rest.c_str());
        } else if (opt == "o") {
            yDotoName = value();
        } else if (opt == "S") {
            yDotsName = value();
            yEmbed = 1;
        } else if (opt == "t" || opt == "xanew") {
            // Nonzero once -t or -xanew has been seen, so the two exclude each other and neither
            // can be repeated until yResetOptions.
            if (yBlkcovStyle)
                bad();
            const std::string &file = value();
            if (opt == "t") {
                yBlkcovStyle = 1;
                const char *dir = std::getenv("BLKCOVDIR");
                yDotdName = dir ? yPlaceIn(dir, file) : file;
            } else {
                yBlkcovStyle = 2;
                yOfn = file;
            }
        } else if (opt == "td") {
            yTempDir = value();
        } else if (opt == "v") {
            yVerbose = yVerboser = 1;
        } else if (opt == "x") {
            yForceAs = yTrash = 1;
        } else if (starts(opt, "xarch=", &rest)) {
            // The whole argument is kept, "-xarch=" included.
            yArch = arg;
        } else if (opt == "xf") {
            yTrashFp = integer_of(value());
        } else if (opt == "xi") {
            yTrashInt = integer_of(value());
        } else {
            bad();
        }
    }
}

void yResetOptions()
{
    for (int *flag : {&yForceAs, &yBracket, &yDalign, &yDumpInput, &yDEVTRACE, &yFragment, &yDebug,
                      &yUseHPas, &yAsmInlining, &yKeepTmp, &yLongCalls, &yNoPad, &yOptLevel, &yPic,
                      &yProfile, &yReadOnlyData, &yEmbed, &yInclStabs, &yBlkcovStyle, &yVerbose,
                      &yVerboser, &yTrash, &yERT, &yFsrFlag})
        *flag = 0;
    // fsr_state is not touched, so after a vector with -fround, an -fsr= in the next one is still
    // fatal although yFsr is 0 again.
    yFsr = 0;
    yTrashInt = 0xdeadbeef;
    yTrashFp = -1;
    for (std::string *name : {&yDotoName, &yDotsName, &yDotdName, &yOfn, &yTempDir, &yArch})
        name->clear();
    yInlineFiles.clear();
}
