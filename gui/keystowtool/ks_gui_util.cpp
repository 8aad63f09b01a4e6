/*
 * Checks and converts workspace names, directory paths, word lists and rename texts for the GUI.
 * The valid_ checks return 0 or 1 and report empty input separately, so that a caller can tell a
 * blank field from a wrong entry. The metadata readers share one template that opens the
 * workspace, gets the file and copies its lines, handing errors back as Wsk_errp. No state is kept
 * here between calls, but many results depend on the file system, and skip_args works through
 * getopt's globals.
 */
#include "ks_gui_util.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "ks_canvas.h"
#include "wsk_err_codes.h"
#include "wsk_path.h"
#include "wsk_smallmd.h"
#include "wsk_workspace.h"

// Returns 1 only for exactly one selected workspace. NAME tells the two 0 cases apart: it is empty
// when nothing is selected and holds the first name when several are.
int Wsk_gui_util::get_single_sel_ws_name(const Wsk_canvas &canvas, std::string &name)
{
    Wsk_list_ptr<Wsk_wslist> selected = canvas.get_selected_workspaces();
    if (selected->empty()) {
        name.clear();
        return 0;
    }
    name = Wsk_wslist::item(selected->first())->wsname();
    return selected->count() == 1 ? 1 : 0;
}

const char *Wsk_gui_util::basename(const char *path) { return compute_basename(path); }

const char *Wsk_gui_util::basewsname(const Wsk_workspace *ws) { return basename(ws->wsname()); }

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string Wsk_gui_util::containing_directory(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Wsk_gui_util::fully_qualified(const std::string &text)
{
    if (text.empty())
        return text;
    char absolute[WSK_PATH_MAX] = "";
    if (!wsk_fully_qualify(text.c_str(), absolute) || !*absolute)
        return text;
    const std::string path = absolute;
    const auto slash = path.rfind('/');
    const bool has_dir = slash != std::string::npos && slash > 0;
    // Only the directory part goes through the automounter lookup, and the last component is put
    // back unchanged: if "/home/p" maps to "/x/p", "/home/p/ws" becomes "/x/p/ws". A path directly
    // under the root, such as "/ws", has no separate directory part and is looked up whole.
    const std::string dir = has_dir ? path.substr(0, slash) : path;
    char through[WSK_PATH_MAX] = "";
    if (!wsk_path_thru_automounter(dir.c_str(), through) || !*through)
        return path;
    return has_dir ? std::string(through) + "/" + path.substr(slash + 1) : through;
}

std::string Wsk_gui_util::fully_qualify_list(const std::string &text)
{
    std::string out;
    for (const std::string &word : string_to_str_list(text)) {
        char absolute[WSK_PATH_MAX] = "";
        // A word that cannot be qualified is kept as it was typed. Each word is followed by a
        // blank, so a non-empty result ends in one.
        out += wsk_fully_qualify(word.c_str(), absolute) ? absolute : word.c_str();
        out += ' ';
    }
    return out;
}

int Wsk_gui_util::empty_string(const char *text) { return !text || !*text ? 1 : 0; }

int Wsk_gui_util::valid_workspace(const std::string &name, int &empty)
{
    empty = name.empty() ? 1 : 0;
    // The global is_workspace is meant, which only looks for the metadata entry; the member of the
    // same name would also trim NAME, which is const here.
    return !empty && ::is_workspace(name) ? 1 : 0;
}

int Wsk_gui_util::valid_directory(std::string &path, int &empty)
{
    empty = path.empty() ? 1 : 0;
    return !empty && is_directory(path) ? 1 : 0;
}

int Wsk_gui_util::valid_containing_directory(const std::string &path, int &empty)
{
    empty = path.empty() ? 1 : 0;
    if (empty || path.size() > static_cast<std::size_t>(WSK_PATH_MAX))
        return 0;
    // A copy, because is_directory may shorten its argument and PATH must stay as given.
    std::string dir = containing_directory(path);
    return is_directory(dir) ? 1 : 0;
}

bool Wsk_gui_util::is_directory(std::string &path)
{
    if (path.empty())
        return false;
    // Trims one slash in the caller's string, even when the check then fails: "/a/" becomes "/a",
    // while "/" is kept.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Wsk_gui_util::is_workspace(std::string &name)
{
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    Wsk_errp err;
    Wsk_workspace ws(name.c_str(), &err);
    return !err && ws.exists();
}

namespace {

// The workspace WSNAME for reading its metadata: error 2016 when it does not exist.
Wsk_errp existing_workspace(const std::string &wsname, std::unique_ptr<Wsk_workspace> &ws)
{
    Wsk_errp err;
    ws = std::make_unique<Wsk_workspace>(wsname.c_str(), &err);
    if (err)
        return err;
    if (!ws->exists())
        return wsk_make_err(WSK_E_NO_SUCH_WORKSPACE, 0, gettext("Workspace \"%s\" does not exist"), ws->absname());
    return nullptr;
}

// The lines of WSNAME's metadata file that GET gives (none when it does not exist) into LIST;
// NULL_TEXT with CODE for a null list.
template <class File>
Wsk_errp metadata_lines(const std::string &wsname, std::vector<std::string> *list, int code, const char *null_text,
                        Wsk_errp (Wsk_workspace::*get)(std::unique_ptr<File> &))
{
    // An empty name counts as success and leaves LIST untouched; it is tested before the null
    // list, so that combination is no error either.
    if (wsname.empty())
        return nullptr;
    if (!list)
        return wsk_make_err(code, 0, "%s", null_text);
    std::unique_ptr<Wsk_workspace> ws;
    std::unique_ptr<File> file;
    if (Wsk_errp err = existing_workspace(wsname, ws))
        return err;
    // GET is a pointer to member, which lets this one body serve both metadata files although
    // their classes may differ.
    if (Wsk_errp err = (ws.get()->*get)(file))
        return err;
    // Cleared only once the workspace and file objects are at hand, so earlier errors leave the
    // old lines in LIST, while a file that does not exist gives an empty list.
    list->clear();
    if (!file->exists())
        return nullptr;
    Wsk_strlist_ptr lines(new Wsk_strlist);
    if (Wsk_errp err = file->get_contents(lines.get()))
        return err;
    // A null text becomes an empty line, since a std::string must not be built from a null
    // pointer.
    for (Wsk_listelem *e = lines->first(); e != lines->end(); e = e->next)
        list->emplace_back(Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "");
    return nullptr;
}

}  // namespace

Wsk_errp Wsk_gui_util::args_strlist_from_wsname(const std::string &wsname, std::vector<std::string> *list)
{
    return metadata_lines(wsname, list, WSK_E_NULL_ARGS_LIST,
                          gettext("keystowtool: Internal error in args_strlist_from_wsname(): NULL args_list."),
                          &Wsk_workspace::get_md_args);
}

Wsk_errp Wsk_gui_util::undo_strlist_from_wsname(const std::string &wsname, std::vector<std::string> *list)
{
    return metadata_lines(wsname, list, WSK_E_NULL_UNDO_LIST,
                          gettext("keystowtool: Internal error in undo_strlist_from_wsname(): NULL undo_list."),
                          &Wsk_workspace::get_md_backupnew);
}

std::vector<std::string> Wsk_gui_util::string_to_str_list(const std::string &text)
{
    // Splits at white space and knows no quoting, so a path with a blank in it becomes two words.
    // Blank text gives an empty vector.
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

int Wsk_gui_util::buffer_to_argc_argv(const std::string &text, int &argc, std::vector<std::string> &argv)
{
    argv = string_to_str_list(text);
    argc = static_cast<int>(argv.size());
    return 1;
}

int Wsk_gui_util::skip_args(const std::vector<std::string> &argv, const char *options)
{
    // getopt takes an array of writable strings ended by a null pointer, as main gets it, hence
    // the copies. COPIES must not change size afterwards, or the pointers would dangle.
    std::vector<std::string> copies = argv;
    std::vector<char *> pointers;
    for (std::string &word : copies)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    // "+": stop at the first operand rather than move operands to the end.
    const std::string letters = std::string("+") + (options ? options : "");
    const int saved_opterr = opterr;
    // Silences getopt's own messages; both ways out put the saved value back, as opterr is global
    // to the process.
    opterr = 0;
    int c;
    while ((c = getopt(static_cast<int>(copies.size()), pointers.data(), letters.c_str())) != -1) {
        if (c == '?') {
            opterr = saved_opterr;
            return -1;
        }
    }
    opterr = saved_opterr;
    return optind;
}

bool Wsk_gui_util::string_is_list(const std::string &text) { return text.find(' ') != std::string::npos; }

const char *Wsk_gui_util::strip_substring_from_string(const char *text, const char *part)
{
    // The result points into TEXT just after the first match, so it lives only as long as TEXT:
    // "a=b=c" with "=" gives "b=c". Null input or no match gives null.
    const char *at = text && part ? std::strstr(text, part) : nullptr;
    return at ? at + std::strlen(part) : nullptr;
}

void Wsk_gui_util::add_slash(std::string &path) { path += '/'; }

std::string ks_drag_rename_refusal(int name_style, const std::string &new_text)
{
    // An empty result means the rename is allowed.
    if (name_style == WSK_CANVAS_SHORT_NAMES && new_text.find('/') != std::string::npos)
        return gettext("Workspace renames across directories are not permitted when short names are displayed");
    return "";
}

std::string ks_drag_rename_full_name(int name_style, const std::string &old_name, const std::string &new_text)
{
    if (name_style != WSK_CANVAS_SHORT_NAMES)
        return new_text;
    // With short names only the last component was edited, so the old directory is put back:
    // "/w/old" renamed to "new" gives "/w/new".
    return Wsk_gui_util::containing_directory(old_name) + "/" + new_text;
}

bool is_workspace(const std::string &name)
{
    struct stat st;
    // Tests only that the metadata entry exists, whatever its type, and builds no Wsk_workspace; a
    // failing stat for any reason, such as denied access, also gives false.
    return ::stat((name + "/Keystow_wsdata").c_str(), &st) == 0;
}
