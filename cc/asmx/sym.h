// The symbol table: records in fixed chunks (addresses never move), hash chains, the location
// symbol ".", temporary and numeric labels, the file symbol, and the two string tables.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum : std::uint16_t {
    SYM_WRITTEN = 1,   // goes to the symbol table
    SYM_SIZED = 2,     // size given by .size
    SYM_TYPED = 4,     // type given by .type
    SYM_BOUND = 8,     // binding given explicitly
    SYM_ASSIGNED = 16  // defined by an assignment
};
enum : std::uint8_t { TY_NONE = 0, TY_OBJECT = 1, TY_FUNC = 2, TY_SECTION = 3, TY_FILE = 4 };
enum : std::uint8_t { B_LOCAL = 0, B_GLOBAL = 1, B_WEAK = 2 };
enum : std::uint32_t { SEC_UNDEF = 0, SEC_ABS = 0xFFF1, SEC_COMMON = 0xFFF2 };

struct symbol {
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t value = 0;
    std::uint16_t flags = SYM_WRITTEN;
    std::uint32_t index = 0;
    std::uint8_t type = TY_NONE;
    std::uint8_t binding = B_GLOBAL;
    std::uint16_t alignment = 0;
    std::uint32_t section = SEC_UNDEF;
    symbol *next = nullptr;
    std::uint32_t hash = 0;  // of the name, for the chains

    bool defined() const { return section != SEC_UNDEF && section != SEC_COMMON; }
    bool bound_explicitly() const { return flags & SYM_BOUND; }
};

// Records per chunk (and hash chains) for a first input of FILE_SIZE bytes.
std::uint32_t symtab_chunk_size(long long file_size);
void creasyms(long long first_input_size);
std::uint32_t symtab_chains();
symbol *lookup(const char *name, bool create);
inline symbol *lookup(const std::string &name, bool create) { return lookup(name.c_str(), create); }
void traverse(const std::function<void(symbol &)> &visit);  // in creation order

// A name that stays out of the symbol table when local (unless -L): it begins with "." or "*".
bool is_local_label_name(const std::string &name);

extern symbol *dot;  // the location symbol "."
void initdot();
// A new local label, not written, at the current location: FORMAT holds one %d for a counter.
symbol *temp_label(const char *format);

// Numeric labels: a definition of DIGIT counts it; references go back ('b') or forward ('f').
std::string numlabel_define(int digit);
std::string numlabel_ref(int digit, char direction);

extern std::unique_ptr<symbol> cfile;  // made by the first .file
void set_file_symbol(const std::string &name);

// A string table starting with one NUL byte; add() appends a string and its NUL.
class string_table {
public:
    std::uint32_t add(const std::string &text);
    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_ = std::string(1, '\0');
};
extern string_table xstrtab;  // strings of stabs
