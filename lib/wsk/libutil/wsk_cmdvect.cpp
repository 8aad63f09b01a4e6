/*
 * Looks up subcommands by abbreviated name and prints their usage lines. The first look-up that
 * reaches an entry works out its shortest unique prefix and stores it in the table, so the table
 * must be writable and its names must not change afterwards. The help functions all go through one
 * printer, which skips entries without usage text.
 */
#include "wsk_cmdvect.h"

#include <cstdio>
#include <cstring>

#include "cmdname.h"
#include "wsk_startup.h"

namespace {
int common_prefix(const char *a, const char *b)
{
    int n = 0;
    while (a[n] && a[n] == b[n])
        ++n;
    return n;
}

// The result is one more than the longest prefix shared with a different name. For "stat" and
// "start" the shared part is "sta", so both need 4 letters. The entry itself and duplicates of its
// name count as 1.
void compute_minlen(Wsk_cmdvect *table, Wsk_cmdvect *entry)
{
    int len = 1;
    for (Wsk_cmdvect *other = table; other->name; ++other) {
        int need = std::strcmp(other->name, entry->name) == 0 ? 1 : common_prefix(other->name, entry->name) + 1;
        if (need > len)
            len = need;
    }
    entry->minlen = len;
}

const char *program_name()
{
    if (Wsk_cleanup *ctx = Wsk_cleanup::access())
        if (ctx->name())
            return ctx->name();
    const char *base = wsk_get_base_cmdname();
    return base ? base : "";
}
}

Wsk_cmdvect *wsk_cmdvect_find(Wsk_cmdvect *table, const char *word)
{
    if (!table || !word)
        return nullptr;
    std::size_t wlen = std::strlen(word);
    for (Wsk_cmdvect *e = table; e->name; ++e) {
        if (e->minlen == 0)
            compute_minlen(table, e);
        // The first test demands minlen matching letters, the others that the word be no longer
        // than the name. With "get" and "gets", minlen for "get" is 4, yet the full word "get"
        // matches because strncmp stops at the common terminator.
        if (std::strncmp(word, e->name, static_cast<std::size_t>(e->minlen)) == 0 &&
            wlen <= std::strlen(e->name) && std::strncmp(word, e->name, wlen) == 0)
            return e;
    }
    return nullptr;
}

namespace {
// ENTRY's usage line on standard error, after the program's name when WITH_PROGRAM.
void print_usage(const Wsk_cmdvect *entry, bool with_program)
{
    if (!entry || !entry->name || !entry->usage)
        return;
    const char *usage = entry->usage();
    if (!usage)
        return;
    if (with_program)
        std::fprintf(stderr, "%s %s %s\n", program_name(), entry->name, usage);
    else
        std::fprintf(stderr, "%s %s\n", entry->name, usage);
}
}

void wsk_cmdvect_help(const Wsk_cmdvect *entry) { print_usage(entry, true); }

void wsk_cmdvect_help_all(const Wsk_cmdvect *table)
{
    for (const Wsk_cmdvect *e = table; e && e->name; ++e)
        wsk_cmdvect_help(e);
}

void wsk_cmdvect_help_nocmd(const Wsk_cmdvect *entry) { print_usage(entry, false); }

void wsk_cmdvect_help_all_nocmd(const Wsk_cmdvect *table)
{
    for (const Wsk_cmdvect *e = table; e && e->name; ++e)
        wsk_cmdvect_help_nocmd(e);
}
