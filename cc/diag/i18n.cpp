/*
 * Holds one process-wide message table and looks up texts, tags and help tags by number.
 * i18n_set_table fills the table and the catalogue name; i18n_init then extends NLSPATH, sets the
 * locale and opens the catalogue, with NLSPATH first because catopen reads it. The look-ups share
 * the state behind cat() and fall back to the table's own text while no catalogue is open.
 * i18n_fini closes the catalogue and writes the saved NLSPATH back.
 */
#include "i18n.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {
struct Entry {
    // tag and text point at the caller's strings, which must outlive the table; only help is an
    // owned copy.
    const char *tag = "";
    const char *text = "";
    std::string help;
    bool has_help = false;
};

struct Catalogue {
    std::vector<Entry> entries;
    std::string name;
    nl_catd catd = reinterpret_cast<nl_catd>(-1);
    bool nlspath_saved = false;
    bool nlspath_was_set = false;
    std::string old_nlspath;
};

Catalogue &cat()
{
    // Built on the first call, so static initialisers in other files can fill the table before
    // main.
    static Catalogue c;
    return c;
}

bool is_open() { return cat().catd != reinterpret_cast<nl_catd>(-1); }

const Entry *entry(int n)
{
    const auto &e = cat().entries;
    if (n < 0 || static_cast<std::size_t>(n) >= e.size())
        return nullptr;
    return &e[n];
}
}

void i18n_set_table(const std::vector<i18n_entry> &rows, const char *catalogue)
{
    Catalogue &c = cat();
    // Starting at -1 gives an empty table no entries. Rows numbered 0 and 3 give four entries,
    // with 1 and 2 left blank.
    int max = -1;
    for (const auto &r : rows)
        if (r.number > max)
            max = r.number;
    c.entries.assign(max + 1, Entry{});
    for (const auto &r : rows) {
        if (r.number < 0)
            continue;
        Entry &e = c.entries[r.number];
        e.tag = r.tag ? r.tag : "";
        e.text = r.text ? r.text : "";
        e.has_help = r.has_help && *e.tag;
        if (e.has_help) {
            e.help = e.tag;
            for (char &ch : e.help)
                if (ch == '_')
                    ch = '-';
        }
    }
    c.name = catalogue ? catalogue : "";
}

void i18n_setnlspath(const char *rundir)
{
    Catalogue &c = cat();
    const char *old = std::getenv("NLSPATH");
    // Only the first call saves the old value; a second would save the path already extended.
    if (!c.nlspath_saved) {
        c.nlspath_saved = true;
        c.nlspath_was_set = old != nullptr;
        c.old_nlspath = old ? old : "";
    }
    std::string v;
    // An empty element would make catopen try the bare catalogue name in the current directory.
    if (old && *old)
        v = std::string(old) + ":";
    // A % in the directory is literal, not a template field.
    std::string dir;
    for (const char *p = rundir; *p; ++p) {
        if (*p == '%')
            dir += '%';
        dir += *p;
    }
    // Each locale directory is followed by the C one, which is all the suite stages: %L may be
    // a name such as "C.UTF-8" that has no directory of its own.
    for (const char *up : {"/../", "/../../"}) {
        for (const char *locale : {"%L", "C"})
            v += dir + up + "lib/locale/" + locale + "/LC_MESSAGES/%N.cat:";
    }
    // Drops the last colon, which would leave an empty element at the end.
    v.pop_back();
    setenv("NLSPATH", v.c_str(), 1);
}

void i18n_init(const char *rundir)
{
    if (rundir)
        i18n_setnlspath(rundir);
    std::setlocale(LC_ALL, "");
    Catalogue &c = cat();
    // Closes the catalogue of an earlier call, so a repeated init does not leak it.
    if (is_open())
        catclose(c.catd);
    // Flag -1, not NL_CAT_LOCALE: %L comes from LANG.
    c.catd = c.name.empty() ? reinterpret_cast<nl_catd>(-1) : catopen(c.name.c_str(), -1);
}

void i18n_fini()
{
    Catalogue &c = cat();
    if (is_open()) {
        catclose(c.catd);
        c.catd = reinterpret_cast<nl_catd>(-1);
    }
    if (c.nlspath_saved) {
        setenv("NLSPATH", c.old_nlspath.c_str(), 1);
        c.nlspath_saved = false;
    }
}

int i18n_msg_count() { return static_cast<int>(cat().entries.size()); }

const char *get_msg(int n)
{
    const Entry *e = entry(n);
    if (!e)
        return "";
    if (!is_open())
        return e->text;
    // catgets hands back the default text when set 1 has no message n.
    return catgets(cat().catd, 1, n, e->text);
}

const char *get_msg_tag(int n)
{
    const Entry *e = entry(n);
    return e ? e->tag : "";
}

const char *get_help_tag(int n)
{
    const Entry *e = entry(n);
    return e && e->has_help ? e->help.c_str() : nullptr;
}

int get_msg_severity(int n) { return n == 0 || !entry(n) ? 0 : 1; }

nl_catd get_catd() { return cat().catd; }

int find_msg_enum(const char *name, int mode)
{
    if (!name || !*name || (mode != 1 && mode != 2))
        return 0;
    const auto &es = cat().entries;
    for (std::size_t i = 0; i < es.size(); ++i) {
        const Entry &e = es[i];
        // The lowest matching number wins when entries share a tag.
        if (mode == 1 ? std::strcmp(e.tag, name) == 0 : (e.has_help && e.help == name))
            return static_cast<int>(i);
    }
    return 0;
}
