#include "ks_startup.h"

#include <sstream>

#include "ks_gui_util.h"
#include "wsk_exec.h"
#include "wsk_path.h"

namespace {

std::vector<std::string> startup_load_list;

// Empty pieces are dropped: "/a::/b:" gives /a and /b.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, separator))
        if (!word.empty())
            words.push_back(word);
    return words;
}

// Never fails: a name that cannot be qualified comes back unchanged.
std::string absolute(const std::string &name)
{
    char full[WSK_PATH_MAX];
    if (!wsk_fully_qualify(name.c_str(), full))
        return name;
    char clean[WSK_PATH_MAX];
    if (wsk_path_remove_dots(full, clean))
        return full;
    return clean;
}

}  // namespace

const std::vector<std::string> &get_startup_load_list() { return startup_load_list; }

void set_startup_load_list(std::vector<std::string> words) { startup_load_list = std::move(words); }

// Arguments win over KEYSTOW_WS, and the containing workspace is used only when those give no
// name. An empty WSPATH still sets has_path.
Ks_startup_list ks_startup_list(const std::vector<std::string> &args, const char *keystow_ws,
                                const std::string &containing_ws, const char *wspath)
{
    Ks_startup_list list;
    if (!args.empty()) {
        list.named = args;
        list.from_args = true;
    } else if (keystow_ws && *keystow_ws) {
        list.named = Wsk_gui_util::string_to_str_list(keystow_ws);
    }
    if (list.named.empty() && !containing_ws.empty())
        list.named.push_back(containing_ws);
    if (wspath) {
        list.has_path = true;
        list.path = split(wspath, ':');
    }
    return list;
}

std::string ks_list_command(const std::string &program, const Ks_startup_list &list)
{
    std::string words;
    for (const std::string &name : list.named) {
        if (!list.from_args && !words.empty())
            words += ' ';
        // Escaped because the result is a shell command line; a blank in a name would otherwise
        // split it.
        words += shell_escape(absolute(name));
        if (list.from_args)
            words += ' ';
    }
    if (list.has_path) {
        words += ' ';
        for (size_t i = 0; i < list.path.size(); ++i) {
            if (i)
                words += ' ';
            words += shell_escape(absolute(list.path[i]));
        }
    }
    return shell_escape(program) + " list " + words + " 2>/dev/null";
}

// "\t./x\n" loses its tab and newline and becomes absolute; a blank line gives nothing.
std::optional<std::string> ks_list_output_word(std::string line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.front() == '\t')
        line.erase(0, 1);
    if (line.find_first_not_of(" \t") == std::string::npos)
        return std::nullopt;
    if (line.compare(0, 2, "./") == 0)
        return absolute(line);
    return line;
}
