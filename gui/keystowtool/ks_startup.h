// The start-up load list of the configuring GUI, kept as words: the workspaces named on the
// command line (else KEYSTOW_WS, else the workspace holding the current directory) and the
// elements of KEYSTOW_WSPATH; and the `workspace list` command line made from them.
#pragma once
#include <optional>
#include <string>
#include <vector>

// The workspaces named on the command line (the words left after the X toolkit's options), kept
// for the start-up load; empty when none was named.
const std::vector<std::string> &get_startup_load_list();
void set_startup_load_list(std::vector<std::string> words);

struct Ks_startup_list {
    std::vector<std::string> named;  // arguments, KEYSTOW_WS's words or the containing workspace
    std::vector<std::string> path;   // KEYSTOW_WSPATH's elements
    bool from_args = false;          // NAMED came from the command line
    bool has_path = false;           // KEYSTOW_WSPATH was set
    bool empty() const { return named.empty() && path.empty(); }
};

// ARGS, else the blank-separated words of KEYSTOW_WS (null: unset), else CONTAINING_WS (one
// word, "" for none); then the colon-separated elements of WSPATH (null: unset).
Ks_startup_list ks_startup_list(const std::vector<std::string> &args, const char *keystow_ws,
                                const std::string &containing_ws, const char *wspath);

// "<program> list <words> 2>/dev/null": every word absolute and one shell word; arguments are
// each followed by a blank, other names joined by one, and the path words follow one more blank.
std::string ks_list_command(const std::string &program, const Ks_startup_list &list);

// One line of `workspace list` output (a tab, then the path): the workspace path, with "./"
// made absolute; nothing for a blank line. Other words are returned as they stand, for the
// caller to refuse.
std::optional<std::string> ks_list_output_word(std::string line);
