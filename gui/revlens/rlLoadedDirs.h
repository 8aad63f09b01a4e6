// The directories loaded so far: each entry with its SCCS state, and the registry that lists
// them in the File > Load menu.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "rlEntryState.h"
#include "sfile.h"

// One file-system entry with its SCCS state; a scanned directory holds its entries, first
// those known from s-files, then the others (".." included, "." not).
class Stfile {
public:
    Stfile(const std::string &path, bool scan);

    std::string path;
    struct stat status{};
    bool exists = false;
    bool is_dir = false;
    std::unique_ptr<Sfile> sfile;  // none for directories
    std::vector<std::unique_ptr<Stfile>> entries;

    // A directory loaded again is scanned again.
    bool needs_update() const { return true; }

private:
    void get_dir_contents(const std::string &dir);
    bool find_stfile(const std::string &p) const;
    // The clear file of the s-file SFILE_PATH, or "" when it is no s-file or already listed.
    std::string materialize_gfile(const std::string &sfile_path) const;
    // Appends an unscanned entry for P.
    void add_to_dir(const std::string &p);
};

// The registry of loaded directories, most recently loaded last, and its Load menu.
class Loaded_dirs {
public:
    // PULLDOWN lists the directories; LOAD is its items' activate callback (client data: the
    // directory's path).
    void set_menu(Widget pulldown, XtCallbackProc load)
    {
        menu_ = pulldown;
        load_ = load;
    }
    void add_dir(std::unique_ptr<Stfile> dir);
    Stfile *find_dir(const std::string &path) const;
    // Takes the directory of PATH out of the registry and hands it over, or none.
    std::unique_ptr<Stfile> unlink_dir(const std::string &path);
    void free_dir(const std::string &path);
    void remove_dir(const std::string &path);
    // The entry of PATH in a loaded directory, or none.
    Stfile *find_file(const std::string &path) const;
    Stfile *last_dir() const { return dirs_.empty() ? nullptr : dirs_.back().get(); }
    int count() const { return static_cast<int>(dirs_.size()); }

private:
    std::vector<std::unique_ptr<Stfile>>::iterator find(const std::string &path);
    std::vector<std::unique_ptr<Stfile>> dirs_;
    Widget menu_ = nullptr;
    XtCallbackProc load_ = nullptr;
};
// A new, empty registry (without its menu) in place of any before.
void init_loaded_dirs();
// The registry, made on first use.
Loaded_dirs &get_loaded_dirs();
// The registry and its directories go; the next get_loaded_dirs makes a new one.
void destroy_loaded_dirs();

// The state of ENTRY as the file list and the commands read it.
Entry_state entry_state(const Stfile &entry);
