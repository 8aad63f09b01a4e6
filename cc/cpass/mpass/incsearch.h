// The search for include files: the -I directories, the compiler's own headers, the standard
// directory, the name cache of the <...> search and the directory-listing cache of the "..."
// search.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class fl_search {
public:
    // Opens PATH for reading; null with errno set on failure.
    using opener = std::function<FILE *(const std::string &path)>;
    // Reads the entry names of directory PATH; false when it cannot be read.
    using lister = std::function<bool(const std::string &path, std::vector<std::string> &names)>;

    fl_search();
    void reset();  // no -I directories, no own headers, the default standard directory, empty caches
    void add_dir(const std::string &dir) { dirs.push_back(dir); }
    // The compiler's own headers, searched after the -I directories, just before the standard one.
    void set_own_dir(const std::string &dir) { own_dir = dir; }
    void set_stddir(const std::string &dir) { stddir = dir; }
    const std::string &std_dir() const { return stddir; }
    // NAME lies under the standard directory or the compiler's own.
    bool system_header(const std::string &name) const;
    bool own_header(const std::string &name) const { return under(own_dir, name); }
    void set_opener(opener o) { open_file = std::move(o); }
    void set_lister(lister l) { list_dir = std::move(l); }

    // Finds NAME (the text between the delimiters). QUOTED: the "..." search, which first looks
    // in the directory of CURNAME. Returns the stream and sets PATH to the path as opened, or
    // returns null and sets LAST_ERRNO to the error of the last failed open.
    FILE *find(const std::string &name, bool quoted, const std::string &curname, std::string &path,
               int &last_errno);
    // NAME in the standard directory alone: what an own header of that name stands in front of.
    FILE *find_standard(const std::string &name, std::string &path, int &last_errno);

private:
    std::vector<std::string> dirs;
    std::string own_dir;
    std::string stddir;
    opener open_file;
    lister list_dir;

    bool cache_built = false;
    std::unordered_map<std::string, std::size_t> name_cache;  // name -> first -I directory
    std::unordered_set<std::string> listed_parts;              // directory parts listed
    std::unordered_map<std::string, std::unordered_set<std::string>> listings;  // "..." dirs
    std::unordered_set<std::string> unreadable;

    static bool under(const std::string &dir, const std::string &name);
    void enter(const std::string &prefix, std::size_t dir, const std::vector<std::string> &names);
    void build_cache();
    void list_part(const std::string &part);
    FILE *attempt(const std::string &p, std::string &path, int &last_errno);
};
