// quarn's support services and its symbol, string and entry tables.
#include "ysupport.h"

#include "symtab.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <algorithm>

#include "wsk_file.h"

int yDumpInput = 0;
int yDEVTRACE = 0;
std::uint32_t yInstallStrLen = 0;

// A symbol's number is its index here, and its name is an offset into the string pool. Appending
// may move the elements, so hold numbers rather than references across calls that add symbols.
std::vector<ySymbol> ySym;

namespace {
// The inverse of the index that yDefineEntry stores in a symbol: for an entry symbol n,
// yEnt[ySym[n].index] is n.
std::vector<int> yEnt;  // the symbol of each entry

// Names are kept as offsets into this string because an append may move its bytes.
std::string &pool()
{
    static std::string p(1, '\0');  // offset 0: the empty string
    return p;
}

// The symbols by name: open addressing over symbol numbers, at most half full, the names read
// from the string pool (a symbol's name never changes).
struct Symbol_slot {
    std::uint32_t hash = 0;
    int symbol = -1;  // -1: empty
};
std::vector<Symbol_slot> symbol_slots;  // a power of two long
// Counts the names in the hash table, which can be fewer than ySym holds, since yAddDotSym adds
// symbols without indexing them.
std::size_t symbols_indexed = 0;

std::uint32_t name_hash(const char *name, std::size_t n)
{
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h;
}

// Returns the slot holding NAME or, when it is absent, the empty slot where it belongs. The table
// must not be empty, and the probe ends only because ySeSymbol keeps at least half the slots free.
// The reference dies when the table grows.
Symbol_slot &symbol_slot(std::uint32_t hash, const char *name, std::size_t n)
{
    const std::size_t mask = symbol_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Symbol_slot &slot = symbol_slots[i];
        if (slot.symbol == -1)
            return slot;
        // Comparing the stored hash first means pool text is read only for likely matches.
        if (slot.hash == hash) {
            const char *text = pool().data() + ySym[slot.symbol].name;
            if (std::memcmp(text, name, n) == 0 && text[n] == '\0')
                return slot;
        }
    }
}

void grow_symbol_slots()
{
    // Starts at 512 slots and then doubles, which keeps the length a power of two for the mask.
    // The old slots are placed again by their stored hash; as their names are all distinct, no
    // text need be compared.
    std::vector<Symbol_slot> old(symbol_slots.empty() ? 512 : 2 * symbol_slots.size());
    old.swap(symbol_slots);
    const std::size_t mask = symbol_slots.size() - 1;
    for (const Symbol_slot &slot : old)
        if (slot.symbol != -1) {
            std::size_t i = slot.hash & mask;
            while (symbol_slots[i].symbol != -1)
                i = (i + 1) & mask;
            symbol_slots[i] = slot;
        }
}
}

namespace {
std::vector<std::string> &removals()
{
    // Constructed on first use, so a path can be registered even during static initialization.
    static std::vector<std::string> paths;
    return paths;
}
int error_count = 0;
void (*fatal_hook)() = nullptr;
}

void yRemoveOnFatal(const std::string &path) { removals().push_back(path); }

// Drops every copy of PATH, so one call undoes repeated registrations; an unknown path changes
// nothing.
void yKeptOnFatal(const std::string &path)
{
    auto &r = removals();
    r.erase(std::remove(r.begin(), r.end(), path), r.end());
}

void ySetFatalHook(void (*hook)()) { fatal_hook = hook; }

void yFatal(const char *format, ...)
{
    // The hook stays installed while it runs, so it must not raise a fatal error itself: that
    // would enter it again.
    if (fatal_hook)
        fatal_hook();
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stdout);
    for (const auto &path : removals())
        wsk_remove_output(path.c_str());
    std::exit(1);
}

void yErr(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    // The count runs across all callers until yRefreshTables resets it.
    if (++error_count >= 20)
        yFatal("Too many errors");
}

void *ySpace(void *p, std::size_t size)
{
    if (!p && size == 0)
        return nullptr;
    // Size zero is handled here because what realloc does with it varies between implementations.
    // A null P with a nonzero size acts as a plain allocation.
    if (size == 0) {
        std::free(p);
        return nullptr;
    }
    void *r = std::realloc(p, size);
    if (!r)
        yFatal(p ? "Reallocation failure in ySpace()" : "Allocation failure in ySpace()");
    return r;
}

void yInfWriteDel(const void *buffer, std::size_t size, std::size_t count, FILE *stream, const char *name)
{
    if (!name)
        yFatal("Assertion failed at line %d of %s", 92, "infio");
    if (std::fwrite(buffer, size, count, stream) == count)
        return;
    // Saved at once, since closing the stream and removing the output may both change errno. EIO
    // stands in when no cause was recorded.
    int error = errno;
    std::fclose(stream);
    wsk_remove_output(name);
    yFatal("Write failure on %s : %s", name, std::strerror(error ? error : EIO));
}

void yInfCloseDel(FILE *stream, const char *name)
{
    // Cleared so that a stale error is not reported as the cause. The three steps are joined with
    // |= rather than ||, so the stream is closed even when the flush has failed.
    errno = 0;
    bool failed = std::fflush(stream) != 0;
    failed |= std::ferror(stream) != 0;
    failed |= std::fclose(stream) != 0;
    if (!failed)
        return;
    int error = errno;
    wsk_remove_output(name);
    yFatal("Close failure on %s : %s", name, std::strerror(error ? error : EIO));
}

std::string yBaseName(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char *yStrImage(const char *bytes, std::size_t length)
{
    // The buffers are used in turn, so the seventh call overwrites the text returned by the first.
    static std::string images[6];
    static int next = 0;
    std::string &s = images[next];
    next = (next + 1) % 6;
    s.clear();
    static const char escapes[] = "btnvfr";
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 8 && c <= 13) {
            s += '\\';
            // The letters follow codes 8 to 13 in order: a newline, 10, picks index 2, which is n.
            s += escapes[c - 8];
        } else if (c < 32 || c > 126) {
            // Three digits are always written, so a digit that follows cannot join the escape:
            // byte 1 and then the character 2 give \0012.
            char oct[8];
            std::snprintf(oct, sizeof oct, "\\%03o", c);
            s += oct;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s.c_str();
}

std::uint32_t yInstallArbStr(const char *bytes, std::size_t n)
{
    // Nothing is shared: equal strings get separate copies, and the bytes may contain NULs. In a
    // fresh pool "ab" lands at offset 1 and sets yInstallStrLen to 3, so the next string starts at
    // 4.
    std::string &p = pool();
    auto at = static_cast<std::uint32_t>(p.size());
    p.append(bytes, n);
    p += '\0';
    yInstallStrLen = static_cast<std::uint32_t>(n + 1);
    return at;
}

std::uint32_t yInstallStr(const char *text) { return yInstallArbStr(text, std::strlen(text)); }

void yRefreshTables()
{
    // These are emptied together because they refer to each other: slots and entries hold symbol
    // numbers, and symbols hold pool offsets. The error count and the removal list are reset too,
    // but the fatal hook stays.
    ySym.clear();
    symbol_slots.clear();
    symbols_indexed = 0;
    yEnt.clear();
    pool().assign(1, '\0');
    yInstallStrLen = 0;
    error_count = 0;
    removals().clear();
}

const std::string &ystring_pool() { return pool(); }

int ySeSymbol(const char *name)
{
    // Growth comes before the lookup, because it would invalidate the slot reference. It also
    // gives the first call a table to probe. With 512 slots, the 257th name makes 514 > 512 and
    // doubles them.
    if (2 * (symbols_indexed + 1) > symbol_slots.size())
        grow_symbol_slots();
    const std::size_t length = std::strlen(name);
    const std::uint32_t hash = name_hash(name, length);
    Symbol_slot &slot = symbol_slot(hash, name, length);
    if (slot.symbol != -1)
        return slot.symbol;
    int n = static_cast<int>(ySym.size());
    ySymbol s;
    s.name = yInstallArbStr(name, length);
    ySym.push_back(s);
    // The slot is still valid here, as installing the text and adding the symbol leave the hash
    // table alone.
    slot = {hash, n};
    ++symbols_indexed;
    return n;
}

// Each call makes a new symbol, kept out of the hash table, so ySeSymbol(".") does not find it.
int yAddDotSym()
{
    static const char dot[] = ".";
    ySymbol s;
    s.name = yInstallStr(dot);
    s.kind = SymLabel;
    s.flags = SymLocal;
    ySym.push_back(s);
    return static_cast<int>(ySym.size() - 1);
}

// The pointer leads into the pool, so it may dangle once another string is installed. A number out
// of range gives the empty string.
const char *ysymbol_name(int symbol)
{
    return symbol >= 0 && static_cast<std::size_t>(symbol) < ySym.size() ? pool().c_str() + ySym[symbol].name : "";
}

int yDefineEntry(int symbol)
{
    // Defining an entry again returns its existing index; a symbol already of another kind is
    // fatal. A bad symbol number throws from at().
    ySymbol &s = ySym.at(symbol);
    if (s.kind == SymEntry)
        return s.index;
    if (s.kind != SymNone)
        yFatal("Bad redefinition of %s in yDefineEntry()", ysymbol_name(symbol));
    s.kind = SymEntry;
    s.index = static_cast<int>(yEnt.size());
    yEnt.push_back(symbol);
    return s.index;
}

const char *yEntryName(int entry) { return ysymbol_name(yEnt.at(entry)); }
int yEntrySymbol(int entry) { return yEnt.at(entry); }
int yEntryCount() { return static_cast<int>(yEnt.size()); }

const char *ySprintf(ySprintfBuffer &buffer, const char *append_to, const char *format, ...)
{
    // The pointers are compared, not the texts: to append, pass what the last call on this buffer
    // returned.
    if (append_to && append_to != buffer.text.c_str())
        yFatal("Bad buffer pointer in ySprintf()");
    // The result is built apart from the buffer, so a %s argument may point into the buffer's own
    // old text.
    std::string out = append_to ? buffer.text : std::string();
    va_list ap;
    va_start(ap, format);
    for (const char *f = format; *f; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        // A format ending in a lone % reads the NUL here and is fatal, so the loop does not run
        // past the end.
        char conversion = *++f;
        switch (conversion) {
        case 'c':
            out += static_cast<char>(va_arg(ap, int));
            break;
        case 'd': {
            long long v = va_arg(ap, int);
            out += std::to_string(v);
            break;
        }
        case 'o':
        case 'x': {
            unsigned v = va_arg(ap, unsigned);
            char digits[16];
            std::snprintf(digits, sizeof digits, conversion == 'o' ? "%o" : "%x", v);
            out += digits;
            break;
        }
        case 's':
            out += va_arg(ap, const char *);
            break;
        case '%':
            out += '%';
            break;
        default:
            va_end(ap);
            yFatal("Bad conversion (%%%c) in ySprintf()", conversion);
        }
    }
    va_end(ap);
    buffer.text = out;
    return buffer.text.c_str();
}

void ySwab(void *bytes, std::size_t length, std::size_t unit)
{
    // The unit is tested first, which keeps a zero unit from reaching the remainder. With unit 2,
    // bytes 01 02 03 04 become 02 01 04 03.
    if (unit < 2 || length % unit != 0)
        yFatal("Argument error in ySwab()");
    auto *b = static_cast<unsigned char *>(bytes);
    for (std::size_t at = 0; at < length; at += unit)
        std::reverse(b + at, b + at + unit);
}

void yDmp(const void *bytes, std::size_t length, int flush)
{
    // These outlive the call, so successive dumps continue one offset and a line may count as a
    // repeat of one from an earlier call. FLUSH resets only the offset.
    static long offset = 0;
    static std::string previous;
    static bool shown_full = false;
    const auto *b = static_cast<const unsigned char *>(bytes);
    int repeats = 0;
    for (std::size_t at = 0; at < length; at += 16) {
        std::size_t n = std::min<std::size_t>(16, length - at);
        std::string hex, chars;
        for (std::size_t i = 0; i < n; ++i) {
            char two[4];
            std::snprintf(two, sizeof two, "%02x", b[at + i]);
            hex += two;
            if (i % 2 == 1)
                hex += ' ';
            if (i % 4 == 3)
                hex += ' ';
            chars += b[at + i] >= 32 && b[at + i] <= 126 ? static_cast<char>(b[at + i]) : ' ';
        }
        std::string body = hex + "|" + chars;
        bool last = at + 16 >= length;
        // The last line is always printed, which also brings out any pending repeat count. For 64
        // zero bytes in a first dump, the line at 0 is shown, those at 16 and 32 become "... and 2
        // more ...", and the one at 48 is shown.
        if (n == 16 && shown_full && body == previous && !last) {
            ++repeats;
            offset += 16;
            continue;
        }
        if (repeats) {
            std::fprintf(stderr, "\t\t... and %d ", repeats);
            if (repeats > 9)
                std::fprintf(stderr, "(0x%x) ", repeats);
            std::fputs("more ...\n", stderr);
            repeats = 0;
        }
        // The remainder keeps the decimal offset within its seven columns.
        std::fprintf(stderr, "%8lx  %-44s%-18s%7ld\n", offset, hex.c_str(), chars.c_str(), offset % 10000000);
        previous = body;
        shown_full |= n == 16;
        offset += static_cast<long>(n);
    }
    if (flush)
        offset = 0;
}
