/*
 * Finds rows of the instruction table by name through hash chains held as row numbers. The index
 * over instab is built on first use and then kept, so instlookup may be called without mk_hashtab.
 */
#include "instab.h"

#include <cstring>
#include <memory>

std::uint32_t ashash(const char *name, std::uint32_t modulus)
{
    std::uint32_t h = 0;
    signed char last = 0;
    for (const char *p = name; *p; ++p) {
        last = static_cast<signed char>(*p);
        // The cast through a signed type makes bytes above 127 count as negative whatever the
        // platform's char is. For "ab" the loop gives 97 * 4 + 98 = 486, the last step adds 32 *
        // 98, and 3622 modulo 719 is 27.
        h = h * 4 + static_cast<std::uint32_t>(static_cast<std::int32_t>(last));
    }
    h += 32u * static_cast<std::uint32_t>(static_cast<std::int32_t>(last));
    return h % modulus;
}

inst_index::inst_index(const instr *rows, std::size_t count)
    : rows_(rows), head_(chains, -1), next_(count, -1)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t h = ashash(rows[i].name, chains);
        next_[i] = head_[h];
        head_[h] = static_cast<int>(i);
    }
}

const instr *inst_index::find(const char *name) const
{
    for (int i = head_[ashash(name, chains)]; i >= 0; i = next_[i])
        if (std::strcmp(rows_[i].name, name) == 0)
            return &rows_[i];
    return nullptr;
}

namespace {
std::unique_ptr<inst_index> insthashtab;
}

void mk_hashtab()
{
    if (!insthashtab)
        insthashtab = std::make_unique<inst_index>(instab, instab_count);
}

const instr *instlookup(const char *name)
{
    mk_hashtab();
    return insthashtab->find(name);
}

bool is_register(const instr &entry)
{
    return family_of(entry.cls) == FAMILY_REGISTER;
}
