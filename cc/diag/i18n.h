// Message catalogue of a program: its numbered message table with English defaults, and the
// catgets catalogue that may translate them.
#pragma once
#include <nl_types.h>

#include <cstddef>
#include <string>
#include <vector>

struct i18n_entry {
    int number;
    const char *tag;   // "" when the row has none
    bool has_help;     // the row has a help tag: its tag with "_" turned into "-"
    const char *text;  // default text, a printf format ("" when the row has none)
};

// The program's table (any order) and catalogue name; call before i18n_init.
void i18n_set_table(const std::vector<i18n_entry> &rows, const char *catalogue);

// Rows of a table made by tools/msggen.py with the columns tag, help and text.
template <class Row>
std::vector<i18n_entry> i18n_entries(const Row *rows, std::size_t count)
{
    std::vector<i18n_entry> v;
    v.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        v.push_back({rows[i].number, rows[i].tag, rows[i].help[0] == '*', rows[i].text});
    return v;
}

// Extends NLSPATH with RUNDIR's catalogue directories (when RUNDIR is given), sets the locale
// from the environment and opens the catalogue. A missing catalogue leaves the defaults.
void i18n_init(const char *rundir);
void i18n_setnlspath(const char *rundir);
// Closes the catalogue and puts NLSPATH back.
void i18n_fini();

int i18n_msg_count();  // numbers 0 .. count-1 are valid
const char *get_msg(int n);
const char *get_msg_tag(int n);   // "" for an unknown number
const char *get_help_tag(int n);  // null when the entry has none
int get_msg_severity(int n);
nl_catd get_catd();
// Mode 1 searches the tags, mode 2 the help tags; 0 when not found (or another mode).
int find_msg_enum(const char *name, int mode);
