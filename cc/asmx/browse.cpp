// Source-browser hooks of asmx (see browse.h).
#include "browse.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "asdiag.h"
#include "cb_enter.h"
#include "options.h"

int cb_hidden = 0;

namespace {
constexpr std::size_t line_id_block = 100;
constexpr std::size_t longest_recorded = 10239;
const char *const protocol_option = "-xr";
constexpr int protocol_version = 1;

// The C record's types and section writer under another name, with a property table of zeros.
cb_language language_named(const char *name)
{
    // Static because the returned record keeps a pointer to it.
    static const unsigned char zeros[1024] = {};
    cb_language l = cb_lang_ansi_c;
    l.name = name;
    l.properties = zeros;
    return l;
}

struct aux_types {
    cb_type *source, *object, *directory, *src_src, *obj_src;
};
aux_types types_of(const cb_language &l)
{
    return {l.source_type, l.object_type, l.directory_type, l.src_src, l.obj_src};
}
// Until cb_cpp_set_aux_to_use sets this, files pushed by the protocol get the types of
// cb_lang_cpp().
bool cpp_types_fixed = false;
aux_types cpp_types{};

void push(const char *name, int line_number, const aux_types &t)
{
    cb_enter_push_file2(name, line_number, 1, t.source, t.object, t.directory, t.src_src, t.obj_src);
}

// One word per finished line: the character count modulo 4096 from bit 20 up, the character sum
// modulo 2^19 in the low bits. The line "ab" gives 2 << 20 | (97 + 98) = 0x2000C3.
std::vector<std::uint32_t> cb_as_line_ids;
bool cb_as_line_ids_started = false;
std::uint32_t line_sum = 0;
std::uint32_t line_count = 0;

void count_line_char(int c)
{
    if (!cb_as_line_ids_started) {
        cb_as_line_ids_started = true;
        cb_as_line_ids.reserve(line_id_block);
    }
    // The newline itself is not counted. A last line without one produces no word, and
    // browse_input_end clears its partial sums so that they cannot leak into the next input.
    if (c == '\n') {
        cb_as_line_ids.push_back(line_count << 20 | line_sum);
        line_sum = line_count = 0;
        if (cb_as_line_ids.size() == line_id_block)
            cb_as_flush_line_id();
    } else if (c != EOF) {
        line_sum = (line_sum + static_cast<unsigned char>(c)) & 0x7FFFF;
        line_count = (line_count + 1) & 0xFFF;
    }
}

// ---- the preprocessor's protocol

std::FILE *protocol_in = nullptr;
bool if_note = false;
int inactive_start = 0;
int macro_def_line = 0;

std::string read_string()
{
    // The terminating zero byte is consumed too, leaving the stream at the next message or
    // character.
    std::string s;
    for (int c; (c = std::getc(protocol_in)) != 0 && c != EOF;)
        s += static_cast<char>(c);
    return s;
}

// Least significant byte first: the bytes 34 12 (hex) give 0x1234.
std::uint32_t read_le(int bytes)
{
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v |= static_cast<std::uint32_t>(std::getc(protocol_in) & 0xFF) << (8 * k);
    return v;
}

bool folded_opcode(int op) { return std::strchr("()HIKLNOPQR[]l}", op) != nullptr; }

void record(int op, int tag)
{
    std::string s = read_string();
    if (folded_opcode(op) && cb_enter_state.current_file && cb_enter_state.current_file->case_folded)
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    cb_enter_symbol(s.c_str(), static_cast<int>(line), tag);
}

// Tags of the opcodes that carry one string and need nothing else done. A result of 0 sends the
// opcode on to the switch in cb_cpp_protocol, where some opcodes read strings of their own.
int string_tag(int op)
{
    switch (op) {
    case 'C': return 26;
    case 'c': return 27;
    case 'D': return 28;
    case 'd': return 29;
    case 'N': return 34;
    case 'O': return 35;
    case 'P': return 36;
    case 'Q': return 38;
    case 'R': return 23;
    case 'W': return 39;
    case 'X': return 37;
    case 'Z': return 40;
    case 'z': return 41;
    default: return std::strchr("()+-=E[]_}", op) ? 42 : 0;
    }
}

// Decodes the message of opcode OP; 1 for "F".
int cb_cpp_protocol(int op)
{
    if (int tag = string_tag(op)) {
        // A hidden symbol's string must still be read, or its bytes would be taken for source
        // text. Of the opcodes handled here only X is held back by cb_hidden; the others are
        // recorded regardless.
        if (cb_hidden && op == 'X')
            read_string();
        else
            record(op, tag);
        return 0;
    }
    switch (op) {
    case 'A': if_note = true; break;
    case 'B':
    case 'b':
        cb_enter_symbol("#if", static_cast<int>(line), op == 'B' ? 32 : 33);
        if_note = false;
        break;
    case 'F': return 1;
    // A two-byte count, followed by that many four-byte line identifiers, passed on as one block.
    case 'G': {
        std::uint32_t n = read_le(2);
        std::vector<std::uint32_t> words(n);
        for (std::uint32_t &w : words)
            w = read_le(4);
        cb_enter_line_id_block(words.data(), static_cast<int>(n));
        break;
    }
    case 'H':
    case 'I':
        macro_def_line = static_cast<int>(line);
        record(op, op == 'H' ? 21 : 22);
        break;
    case 'J':
        if (macro_def_line > 0 && macro_def_line != static_cast<int>(line))
            macro_def_line = -1;
        break;
    case 'K':
    case 'L':
    case 'l':
        // The first of these is recorded and then hides what follows until M arrives; while
        // already hidden, the string is read and dropped. A preceding A selects tags 24 and 25 in
        // place of 30 and 31, for one message only.
        if (cb_hidden)
            read_string();
        else
            record(op, if_note ? (op == 'l' ? 25 : 24) : (op == 'K' ? 30 : 31));
        if_note = false;
        cb_hidden = 1;
        break;
    case 'M': cb_hidden = 0; break;
    case 'S': inactive_start = static_cast<int>(line); break;
    case 'T': cb_enter_inactive_lines(inactive_start, static_cast<int>(line)); break;
    case 'V': {
        std::uint32_t v = read_le(2);
        line = v == 0xFFFF ? read_le(4) : v;
        break;
    }
    case 'Y': cb_enter_pound_line_seen2(); break;
    case 'o': cb_enter_pop_file(); break;
    case 'u': {
        std::string name = read_string();
        push(name.c_str(), static_cast<int>(line), cpp_types_fixed ? cpp_types : types_of(cb_lang_cpp()));
        break;
    }
    case 'v': {
        int version = std::atoi(read_string().c_str());
        if (version > protocol_version)
            cb_fatal("cpp/ccom %s option version mismatch %d!=%d.", protocol_option, version, protocol_version);
        // An older protocol only draws a message and reading goes on, whereas a newer one is
        // passed to cb_fatal.
        if (version < protocol_version)
            cb_message("Warning: cpp/ccom %s option version mismatch %d!=%d.", protocol_option, version,
                       protocol_version);
        break;
    }
    default:
        // The listed opcodes are accepted and ignored, with no payload read for them.
        if (!std::strchr("!#$%&*,:;<@U^{", op))
            cb_fatal("cpp sent unknown %s message %d (or ^A in source).", protocol_option, op);
    }
    return 0;
}
}

const cb_language &cb_lang_orrel_as()
{
    // Copied from cb_lang_ansi_c on the first call; later calls return the same object, so its
    // address can be kept.
    static const cb_language l = language_named("orrel_as");
    return l;
}

const cb_language &cb_lang_cpp()
{
    static const cb_language l = language_named("cpp");
    return l;
}

void cb_cpp_set_aux_to_use(cb_type *source, cb_type *object, cb_type *directory, cb_type *src_src, cb_type *obj_src)
{
    cpp_types = {source, object, directory, src_src, obj_src};
    cpp_types_fixed = true;
}

bool browsing_symbols() { return cb_flag && !cb_hidden; }

void browse_symbol(const std::string &text, int tag)
{
    // A text of 10239 characters or more is left out entirely, not shortened.
    if (browsing_symbols() && text.size() < longest_recorded)
        cb_enter_symbol(text.c_str(), static_cast<int>(line), tag);
}

int cb_as_cpp_protocol(std::FILE *in)
{
    int c = getc_unlocked(in);
    if (!cb_as_using_cpp) {
        count_line_char(c);
        return c;
    }
    protocol_in = in;
    // Each message is a byte 1 followed by its opcode, and several may stand in a row. They are
    // used up here, so the caller gets the first ordinary character after them. Opcode F is the
    // exception: it hands a literal 1 to the caller.
    while (c == 1) {
        if (cb_cpp_protocol(std::getc(in)))
            return 1;
        c = std::getc(in);
    }
    return c;
}

void cb_as_flush_line_id()
{
    if (!cb_as_line_ids.empty())
        cb_enter_line_id_block(cb_as_line_ids.data(), static_cast<int>(cb_as_line_ids.size()));
    // Emptying the vector restarts the count towards the next block of 100.
    cb_as_line_ids.clear();
}

void browse_input_start(const std::string &name, bool from_stdin)
{
    if (cb_flag && !cb_as_using_cpp && !from_stdin)
        push(name.c_str(), -1, types_of(cb_lang_orrel_as()));
}

void browse_input_end(bool from_stdin)
{
    if (!cb_flag)
        return;
    if (!cb_as_using_cpp) {
        // The identifiers still waiting are handed over before the pop, while the input's file is
        // still pushed. Standard input was never pushed by browse_input_start, so it returns
        // without popping.
        cb_as_flush_line_id();
        line_sum = line_count = 0;
        if (from_stdin)
            return;
    }
    cb_enter_pop_file();
}

void browse_end()
{
    if (cb_flag)
        cb_enter_pop_file();
}

void browse_line_marker(const std::string &file, int flag)
{
    if (!cb_flag || !cb_as_using_cpp)
        return;
    // Flags other than 0, 1 and 2 change nothing.
    if (flag == 2)
        cb_enter_pop_file();
    else if (flag == 0 || flag == 1)
        push(file.c_str(), static_cast<int>(line), types_of(cb_lang_orrel_as()));
}
