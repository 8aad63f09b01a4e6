/*
 * Converts old-format lint records into a text listing of definitions and of the names used under
 * them. read_input walks the modules through the bounds-checked Input and puts the records worth
 * keeping into a list ordered by line; lnpref_convert then prints that list, attributing each use
 * to the latest definition before it. Failures travel as exceptions of three small types, which
 * lnpref_convert turns into a message and a return value of 1.
 */
#include "lnpref.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <list>
#include <string>

#include "cflow_msg_msgs.h"
#include "i18n.h"

namespace {
// A module header is four 4-byte lengths and 4 skipped bytes, 20 in all; the fixed part of a
// record is 2 + 2 + 4 + 2 + 2 + 4 + 8 = 24 bytes.
constexpr std::size_t header_size = 20, record_size = 24, type_size = 16;
// Unions of the OF_ bits in lnold.h: F_DEFINES is OF_DEF, OF_TENTATIVE and OF_LOCAL, and F_USES
// the three OF_USE_ bits. F_KEPT lacks OF_TENTATIVE and OF_USE_OTHER, so a function record with
// only those bits is dropped.
constexpr std::uint16_t F_DEFINES = 0x105, F_USES = 0xE0, F_KEPT = 0x163, F_FILE = 0x200,
                        F_STRUCT = 0x400, F_END = 0x1000;

// Indexed by the low five bits of a type code, so the order is part of the format. Code 0 and
// codes from 23 up have no name.
const char *const type_names[] = {
    nullptr, "char", "unsigned char", "signed char", "short", "unsigned short", "signed short",
    "int", "unsigned int", "signed int", "long", "unsigned long", "signed long", "long long",
    "unsigned long long", "signed long long", "enum", "float", "double", "long double", "void",
    "struct", "union",
};

// Input that ends where it must not.
struct Cut_short {};
// Argument records of a record without member names that end with the input.
struct Args_cut_short {};
// Memory ran out; the message that says where.
struct Out_of_memory {
    int message;
};

// F() with an allocation failure turned into MESSAGE.
template <class F> auto in_memory(int message, F f)
{
    try {
        // Other exceptions pass through, so a Cut_short thrown inside F still reaches
        // lnpref_convert as a format error.
        return f();
    } catch (const std::bad_alloc &) {
        throw Out_of_memory{message};
    }
}

// A cursor over bytes it does not own: the vector must outlive it. Reads check the remaining
// length before moving, but seek does not, and left() would wrap if the position passed the end,
// so callers of seek check first.
class Input {
public:
    explicit Input(const std::vector<std::uint8_t> &d) : d_(d) {}
    std::size_t pos() const { return at_; }
    std::size_t left() const { return d_.size() - at_; }
    void seek(std::size_t at) { at_ = at; }
    std::uint32_t u16()
    {
        need(2);
        // Low byte first: the bytes 34 12 (hex) read as 0x1234.
        std::uint32_t v = d_[at_] | d_[at_ + 1] << 8;
        at_ += 2;
        return v;
    }
    std::uint32_t u32()
    {
        need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | d_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return v;
    }
    void skip(std::size_t n)
    {
        need(n);
        at_ += n;
    }
    // A name: up to its NUL; a byte of 128 or more or the end of the input is a format error.
    std::string name()
    {
        return in_memory(E_OUT_OF_HEAP_SPACE, [this] { return read_name(); });
    }
    bool has(std::size_t n) const { return n <= left(); }

private:
    std::string read_name()
    {
        std::string s;
        for (;;) {
            need(1);
            std::uint8_t c = d_[at_++];
            if (c == 0)
                return s;
            if (c >= 128)
                throw Cut_short{};
            s += static_cast<char>(c);
        }
    }
    void need(std::size_t n) const
    {
        if (n > left())
            throw Cut_short{};
    }
    const std::vector<std::uint8_t> &d_;
    std::size_t at_ = 0;
};

struct Node {
    std::uint16_t flags;
    std::uint32_t line;
    std::uint16_t code;
    std::uint32_t modifiers;
    std::string name;
    std::string file;
};

bool function_level(std::uint32_t modifiers) { return (modifiers & 3) == 2; }

// Sorted by line, then by flags (signed); a new node goes before others of equal flags, and
// after the first node when it has the first node's line.
void insert(std::list<Node> &nodes, Node node)
{
    auto it = nodes.begin();
    if (it != nodes.end() && it->line == node.line)
        ++it;
    // Signed comparison puts flags with the top bit set first. Otherwise a definition (0x1) sorts
    // ahead of a use (0x20) on its line, which lets the printing loop meet the definition first.
    auto flags = [](const Node &n) { return static_cast<std::int16_t>(n.flags); };
    while (it != nodes.end() &&
           (it->line < node.line || (it->line == node.line && flags(*it) < flags(node))))
        ++it;
    nodes.insert(it, std::move(node));
}

// Modifiers are read two bits at a time from the lowest pair, ending at a zero pair. For int with
// modifiers 6, the first pair is 2 and adds "()", the next is 1 and puts "*" in front, giving
// "int*()". An unknown code is reported and printed as int.
std::string type_text(const Node &n, std::FILE *err)
{
    unsigned code = n.code & 0x1f;
    const char *base = code < sizeof type_names / sizeof *type_names ? type_names[code] : nullptr;
    if (!base) {
        std::fprintf(err, get_msg(E_BAD_TYPE_TO_TYPR), static_cast<long>(code));
        base = "int";
    }
    std::string mods;
    for (int level = 0; level < 16; ++level) {
        unsigned m = (n.modifiers >> (2 * level)) & 3;
        if (m == 0)
            break;
        if (m == 1)
            mods = "*" + mods;
        else if (m == 2)
            mods += "()";
        else
            mods += "[]";
    }
    return base + mods;
}

void read_input(Input &in, const Lnpref_options &options, std::list<Node> &nodes)
{
    std::string file;
    while (in.left() > 0) {
        std::size_t start = in.pos();
        std::uint64_t a = in.u32(), b = in.u32(), c = in.u32(), d = in.u32();
        in.skip(4);
        // Counted from the module's first byte, so the lengths cover the header too. The 64-bit
        // sum cannot wrap as a 32-bit one could.
        std::uint64_t next = start + a + b + c + d;
        for (int section = 1; section <= 3;) {
            std::uint16_t flags = static_cast<std::uint16_t>(in.u16());
            std::int16_t argc = static_cast<std::int16_t>(in.u16());
            std::uint32_t line = in.u32();
            std::uint16_t code = static_cast<std::uint16_t>(in.u16());
            in.skip(2);
            std::uint32_t modifiers = in.u32();
            in.skip(8);
            // Each of the three sections closes with an end record, which has no name to read.
            if (flags & F_END) {
                ++section;
                continue;
            }
            std::string name = in.name();
            if (flags & F_FILE) {
                in_memory(E_LNPREF_OUT_OF_HEAP_SPACE, [&] { file = name; });
                continue;
            }
            // A negative count is stored as -(n + 1), so -1 means no arguments and -3 means two.
            int n = argc >= 0 ? argc : -(argc + 1);
            for (int i = 0; i < n; ++i) {
                // Tested ahead of skip, which would throw Cut_short instead; with F_STRUCT set,
                // that is the error a short input gives.
                if (!(flags & F_STRUCT) && !in.has(type_size))
                    throw Args_cut_short{};
                in.skip(type_size);
                if (flags & F_STRUCT)
                    in.name();
            }
            bool kept = ((flags & F_KEPT) && function_level(modifiers)) ||
                        (options.non_functions && !function_level(modifiers));
            // An empty name passes the underscore test, since name[0] is then the terminating NUL.
            if (kept && (name[0] != '_' || options.underscores))
                in_memory(E_LNPREF_OUT_OF_HEAP_SPACE,
                          [&] { insert(nodes, Node{flags, line, code, modifiers, name, file}); });
        }
        // The string table is passed over; the next module starts where the lengths say.
        if (next < in.pos() || next > in.pos() + in.left())
            throw Cut_short{};
        // The check above rejects a target behind the current position, which could make the loop
        // read the same module forever. A target equal to the input size is valid and ends the
        // loop.
        in.seek(static_cast<std::size_t>(next));
    }
}
}

void lnpref_msgs_install()
{
    i18n_set_table(i18n_entries(cflow_msg_rows, cflow_msg_row_count), cflow_msg_catalogue_name);
}

int lnpref_convert(const std::vector<std::uint8_t> &input, const Lnpref_options &options,
                   std::FILE *out, std::FILE *err)
{
    std::list<Node> nodes;
    Input in(input);
    try {
        // All input is read before anything is printed, so a malformed file leaves OUT untouched.
        read_input(in, options, nodes);
        const Node *caller = nullptr;
        for (const Node &n : nodes) {
            // Defining bits win when a record has use bits as well. Uses met before the first
            // definition have no caller and are skipped, and a node with neither kind of bit
            // prints nothing.
            if (n.flags & F_DEFINES) {
                caller = &n;
                std::string type = in_memory(E_LNPREF_OUT_OF_SPACE, [&] { return type_text(n, err); });
                std::fprintf(out, "%s = %s, <%s %d>\n", n.name.c_str(), type.c_str(), n.file.c_str(),
                             static_cast<int>(n.line));
            } else if ((n.flags & F_USES) && caller) {
                std::fprintf(out, "%s : %s\n", caller->name.c_str(), n.name.c_str());
            }
        }
    } catch (const Cut_short &) {
        std::fputs(get_msg(E_INTERMEDIATE_FILE_STRING_ERR), err);
        return 1;
    } catch (const Args_cut_short &) {
        // No system call failed: the input ended.
        std::fprintf(err, "lnpref.rdargs: %s\n", std::strerror(ENODATA));
        return 1;
    } catch (const Out_of_memory &m) {
        std::fputs(get_msg(m.message), err);
        return 1;
    }
    return 0;
}
