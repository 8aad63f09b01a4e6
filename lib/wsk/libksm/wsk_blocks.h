// The conditions gathered while a transaction's files are decided that may stop it, or that
// the user must hear of before anything changes. Each command's should_block prints the lists
// that matter to it (standard error) and decides. "from" lists belong to the source, "to"
// lists to the destination.
#pragma once
#include <string>
#include <vector>

class Wsk_file;

// The resolve program's full path, else its bare name.
std::string wsk_resolve_path();

class Wsk_blocks {
public:
    using Names = std::vector<std::string>;
    Names from_unresolved, to_unresolved;
    std::vector<Wsk_file *> cross_type;  // not owned
    Names from_co, to_co;
    Names to_chg, to_new;
    Names to_name_chg, from_name_chg;
    Names to_conflict_add, from_conflict_add;
    Names to_conflict_remove, from_conflict_remove;
    // Non-zero when files of one workspace share their first delta. The name-table upkeep of
    // a transaction makes such a copy unique while it matches names, before any file is
    // decided, so no command of this suite sets it yet.
    int duplicates = 0;

    // Each adds a copy of NAME to its list.
    void add_from_unresolved_list(const char *name) { from_unresolved.emplace_back(name); }
    void add_to_unresolved_list(const char *name) { to_unresolved.emplace_back(name); }
    void add_from_co_list(const char *name) { from_co.emplace_back(name); }
    void add_to_co_list(const char *name) { to_co.emplace_back(name); }
    void add_to_chg_list(const char *name) { to_chg.emplace_back(name); }
    void add_to_new_list(const char *name) { to_new.emplace_back(name); }
    void add_to_name_chg_list(const char *name) { to_name_chg.emplace_back(name); }
    void add_from_name_chg_list(const char *name) { from_name_chg.emplace_back(name); }
    void add_to_conflict_add_list(const char *name) { to_conflict_add.emplace_back(name); }
    void add_from_conflict_add_list(const char *name) { from_conflict_add.emplace_back(name); }
    void add_to_conflict_remove_list(const char *name) { to_conflict_remove.emplace_back(name); }
    void add_from_conflict_remove_list(const char *name) { from_conflict_remove.emplace_back(name); }
    // Takes the file itself, not a copy.
    void add_cross_type_list(Wsk_file *f) { cross_type.push_back(f); }
    void set_duplicates(int d) { duplicates = d; }

    // Each prints nothing for an empty list, else an empty line, its heading naming WS and
    // the names ("\t%s\n"); the result says whether it printed (the conflicts-file
    // corrections are information only and always give false).
    bool print_from_unresolved_list(const char *ws) const { return print_unresolved(from_unresolved, ws); }
    bool print_to_unresolved_list(const char *ws) const { return print_unresolved(to_unresolved, ws); }
    bool print_cross_type_list() const;
    bool print_from_co_list(const char *ws) const;
    bool print_to_co_list(const char *ws) const;
    bool print_to_chg_list(const char *ws) const;
    bool print_to_new_list(const char *ws) const;
    bool print_from_name_chg_list(const char *ws) const;
    bool print_to_name_chg_list(const char *ws) const;
    bool print_to_conflict_add_list(const char *ws) const;
    bool print_from_conflict_add_list(const char *ws) const;
    bool print_to_conflict_remove_list(const char *ws) const;
    bool print_from_conflict_remove_list(const char *ws) const;
    bool print_duplicates() const;

private:
    static bool print_list(const Names &names, int heading, const char *ws);
    static bool print_unresolved(const Names &names, const char *ws);
};
