/*
 * Stores the symbols and makes up the names of generated labels. lookup hashes a name to a chain,
 * searches it and, when asked to, appends a new symbol taken from the last chunk. Chunks are never
 * resized, so a symbol pointer stays good until creasyms starts the table afresh. The file symbol
 * is kept apart, so neither lookup nor traverse reaches it.
 */
#include "sym.h"

#include <vector>

#include "asdiag.h"
#include "sect.h"

std::unique_ptr<symbol> cfile;
symbol *dot = nullptr;
string_table xstrtab;

namespace {
constexpr std::uint32_t base_chunk = 1009;
constexpr std::size_t max_chunks = 75;

std::uint32_t chunk_size = base_chunk;
std::vector<std::unique_ptr<symbol[]>> chunks;
std::uint32_t used_in_last = 0;
std::vector<symbol *> heads, tails;
std::uint32_t ll_val[10];

// FNV-1a of NAME, whose length goes to LENGTH: names that differ in one digit land apart.
std::uint32_t name_hash(const char *name, std::size_t &length)
{
    std::uint32_t h = 2166136261u;
    const char *p = name;
    for (; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    length = static_cast<std::size_t>(p - name);
    return h;
}

symbol *new_symbol()
{
    // With the base size, 75 chunks of 1009 hold at most 75675 symbols.
    if (chunks.empty() || used_in_last == chunk_size) {
        if (chunks.size() == max_chunks)
            aerror("Out of symbol table");
        chunks.push_back(std::make_unique<symbol[]>(chunk_size));
        used_in_last = 0;
    }
    return &chunks.back()[used_in_last++];
}
}

std::uint32_t symtab_chunk_size(long long file_size)
{
    long long q = file_size / 75;
    if (q <= 3027)
        return base_chunk;
    // The result is odd and larger than Q: 300000 bytes give 4000 and so 4001, while 300075 give
    // 4001 and so 4003.
    return static_cast<std::uint32_t>(q % 2 == 0 ? q + 1 : q + 2);
}

void creasyms(long long first_input_size)
{
    // This is also the number of chains, so it is set before heads and tails are built.
    chunk_size = symtab_chunk_size(first_input_size);
    // Destroys the old symbols, so dot must be set again by initdot before it is used.
    chunks.clear();
    used_in_last = 0;
    heads.assign(chunk_size, nullptr);
    tails.assign(chunk_size, nullptr);
    for (auto &v : ll_val)
        v = 0;
}

std::uint32_t symtab_chains() { return chunk_size; }

symbol *lookup(const char *name, bool create)
{
    if (heads.empty())
        creasyms(0);
    std::size_t length;
    const std::uint32_t hash = name_hash(name, length);
    const std::uint32_t h = hash % chunk_size;
    // The full hash is compared first, so different names that share a chain seldom need a text
    // comparison.
    for (symbol *s = heads[h]; s; s = s->next)
        if (s->hash == hash && s->name.compare(0, std::string::npos, name, length) == 0)
            return s;
    if (!create)
        return nullptr;
    symbol *s = new_symbol();
    s->name.assign(name, length);
    s->hash = hash;
    // Adding at the tail keeps each chain in order of creation.
    if (tails[h])
        tails[h]->next = s;
    else
        heads[h] = s;
    tails[h] = s;
    return s;
}

void traverse(const std::function<void(symbol &)> &visit)
{
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        // Chunks before the last one are full.
        std::uint32_t n = c + 1 == chunks.size() ? used_in_last : chunk_size;
        for (std::uint32_t i = 0; i < n; ++i)
            visit(chunks[c][i]);
    }
}

bool is_local_label_name(const std::string &name)
{
    return !name.empty() && (name[0] == '.' || name[0] == '*');
}

void initdot()
{
    dot = lookup(".", true);
    dot->binding = B_LOCAL;
    dot->flags &= ~SYM_WRITTEN;
}

symbol *temp_label(const char *format)
{
    // One count serves all formats, so it does not restart when FORMAT changes.
    static int counter = 0;
    symbol *s = lookup(strfmt(format, ++counter), true);
    s->binding = B_LOCAL;
    s->flags &= ~SYM_WRITTEN;
    s->section = cursect;
    s->value = newdot();
    return s;
}

// The name of a numeric label: its digit and count.
constexpr const char *ll_format = "*%c%06d";

std::string numlabel_define(int digit)
{
    // The count rises first, so the first label 1 is named *1000001. The star makes
    // is_local_label_name accept it.
    return strfmt(ll_format, '0' + digit, static_cast<int>(++ll_val[digit]));
}

std::string numlabel_ref(int digit, char direction)
{
    // After two definitions of label 1, 1b gives *1000002, the latest one, and 1f gives *1000003,
    // the name the next definition will take.
    std::uint32_t n = ll_val[digit] + (direction == 'f' ? 1 : 0);
    return strfmt(ll_format, '0' + digit, static_cast<int>(n));
}

void set_file_symbol(const std::string &name)
{
    // Later calls change only the name.
    if (!cfile) {
        cfile = std::make_unique<symbol>();
        cfile->flags = SYM_WRITTEN | SYM_SIZED | SYM_TYPED | SYM_BOUND | SYM_ASSIGNED;
        cfile->binding = B_LOCAL;
        cfile->section = SEC_ABS;
        cfile->type = TY_FILE;
    }
    cfile->name = name;
}

std::uint32_t string_table::add(const std::string &text)
{
    // Taken before appending, so it is where TEXT starts. Equal texts are not merged; each call
    // gets a new offset.
    auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += text;
    bytes_ += '\0';
    return offset;
}
