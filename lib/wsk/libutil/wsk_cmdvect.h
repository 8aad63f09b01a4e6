// Subcommand tables: {name, handler, usage, minimum unique prefix}, ended by a null name.
// A word selects an entry when it is a prefix of the entry's name at least minlen long.
#pragma once
#include "wsk_err.h"

struct Wsk_cmdvect {
    const char *name;
    // Runs the subcommand; argv[0] is the subcommand word.
    Wsk_errp (*handler)(Wsk_cmdvect *entry, int argc, char **argv);
    // The usage text after the subcommand word, or null.
    const char *(*usage)();
    // Shortest prefix that tells the entry apart; 0 until computed on first look-up.
    int minlen;
};

// The entry WORD selects, or null.
Wsk_cmdvect *wsk_cmdvect_find(Wsk_cmdvect *table, const char *word);
// "<program> <name> <usage>\n" on standard error; the program is the context's name.
void wsk_cmdvect_help(const Wsk_cmdvect *entry);
void wsk_cmdvect_help_all(const Wsk_cmdvect *table);
// "<name> <usage>\n" on standard error.
void wsk_cmdvect_help_nocmd(const Wsk_cmdvect *entry);
void wsk_cmdvect_help_all_nocmd(const Wsk_cmdvect *table);
