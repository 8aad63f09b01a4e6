// The snapmk command lines of snapmktool, without a display: each is an argument vector that
// runs with no shell, and the line the output window shows for it.
#pragma once
#include <string>
#include <vector>

#include "wsk_err.h"

struct Sn_command {
    std::vector<std::string> argv;
    std::string shown;
};

// "create" (UPDATE false) or "update": -c COMMENT (as typed), -w WORKSPACE, -k FILE, then the
// ITEMS, each without a trailing "/". The shown line puts the comment between single quotes.
Sn_command sn_create_command(const std::string &snapmk, bool update, const std::string &comment,
                             const std::string &workspace, const std::string &file,
                             const std::vector<std::string> &items);

struct Sn_extract_options {
    bool allow_nonempty = false;  // -o
    bool exact = false;           // -x
    std::string list_file;        // -f, when not empty
};
Sn_command sn_extract_command(const std::string &snapmk, const std::string &workspace,
                              const std::string &destination, const std::string &file,
                              const Sn_extract_options &options);

// PATH as a name relative to WORKSPACE: "." for the workspace itself, the rest for a path
// below it, "../" for every workspace component that must go before the rest is below.
std::string get_list_name(const std::string &path, std::string workspace);

// The absolute, automounter-independent form of PATH (empty when it cannot be formed).
std::string sn_full_path(const std::string &path);

// The list file of a partial extraction: a new private file in /tmp holding NAMES one a line.
// PATH receives its name, also when writing fails (error 1017 for both failures).
Wsk_errp sn_write_list_file(const std::vector<std::string> &names, std::string &path);
