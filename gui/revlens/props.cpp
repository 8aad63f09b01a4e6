/*
 * Loads the user's preferences from an X resource file in the home directory and writes them back
 * on request. The constructor opens the database and read() copies recognised values over the
 * defaults in the class, so a missing or unknown value leaves its default standing. The choices
 * are stored as their translated display words, and the same word functions serve reading and
 * writing. The editor has further fallbacks in the environment.
 */
#include "props.h"

#include <cstdio>
#include <cstring>
#include <libintl.h>

#include "wsk_path.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

// Gives both the stored form and the form compared on reading, so a changed word no longer matches
// files already written.
const char *list_word(List_method m)
{
    switch (m) {
    case List_method::checked_out: return tr("List only files which are checked out");
    case List_method::checked_in: return tr("List only files which are checked in");
    default: return tr("List All Files Under SCCS Control");
    }
}

const char *dbl_click_word(Dbl_click d)
{
    return d == Dbl_click::toggle_state ? tr("Toggle SCCS State") : tr("Show File History");
}

const char *editor_word(Editor e)
{
    switch (e) {
    case Editor::vi: return tr("vi");
    case Editor::emacs: return tr("emacs");
    case Editor::emacsclient: return tr("emacsclient");
    case Editor::other: return tr("other");
    default: return tr("padwrite");
    }
}

const char *flag_word(int on) { return on ? "True" : "False"; }

// A stored value equals WORD over its whole stored length, terminator included.
bool is_word(const XrmValue &v, const char *word)
{
    // A stored "True" has size 5, so a longer value such as "Trueish" fails on size before memcmp
    // runs.
    return v.size == std::strlen(word) + 1 && std::memcmp(v.addr, word, v.size) == 0;
}

// Fetches values from a database that may be null, in which case each lookup simply fails. The
// returned value points into the database and is not freed here.
struct Lookup {
    XrmDatabase db;
    bool operator()(const char *name, const char *cls, XrmValue &v) const
    {
        char *type = nullptr;
        return db && XrmGetResource(db, name, cls, &type, &v) && v.addr;
    }
    // Leaves the field alone when the key is absent or holds something other than the two exact
    // words.
    void flag(const char *name, const char *cls, int &field) const
    {
        XrmValue v;
        if (!(*this)(name, cls, v))
            return;
        if (is_word(v, "True"))
            field = 1;
        else if (is_word(v, "False"))
            field = 0;
    }
};

// A set HOME wins even when it is empty; the user lookup runs only when it is unset. An empty
// result means no home was found.
std::string home_directory()
{
    if (const char *home = std::getenv("HOME"))
        return home;
    char login[256] = "", home[1024] = "";
    return wsk_get_user(login, home) ? std::string() : std::string(home);
}
}  // namespace

const char *RevlensProps::editor_command(Editor e)
{
    switch (e) {
    case Editor::padwrite: return "padwrite";
    case Editor::vi: return "termpane vi";
    case Editor::emacs: return "emacs";
    case Editor::emacsclient: return "emacsclient";
    default: return "";
    }
}

RevlensProps::RevlensProps()
{
    XrmInitialize();
    const std::string home = home_directory();
    // Without a home, path_ stays empty and db_ null: read() then works from defaults and
    // environment, and store_defaults reports failure.
    if (!home.empty()) {
        path_ = home + "/.revlensrc";
        db_ = XrmGetFileDatabase(path_.c_str());
    }
    read();
}

RevlensProps::~RevlensProps()
{
    if (db_)
        XrmDestroyDatabase(db_);
}

void RevlensProps::read()
{
    const Lookup get{db_};
    XrmValue v;
    if (get("revlens.list_method", "Revlens.List_method", v))
        for (auto m : {List_method::all, List_method::checked_out, List_method::checked_in})
            if (is_word(v, list_word(m)))
                list_method = m;
    if (get("revlens.dbl_click", "Revlens.Dbl_click", v))
        for (auto d : {Dbl_click::history, Dbl_click::toggle_state})
            if (is_word(v, dbl_click_word(d)))
                dbl_click = d;
    get.flag("revlens.confirm_co", "Revlens.Confirm_co", confirm_co);
    get.flag("revlens.history_show_closure", "Revlens.History_show_closure", history_show_closure);
    get.flag("revlens.history_show_rmdel", "Revlens.History_show_rmdel", history_show_rmdel);
    if (get("revlens.history_per_sid_info", "Revlens.History_per_sid_info", v)) {
        get.flag("revlens.history_per_sid_info", "Revlens.History_per_sid_info", history_per_sid_info);
        // The command is looked up only when the per-SID key exists. The size counts the
        // terminator, which is dropped here, and a zero size gives an empty string.
        if (get("revlens.history_command", "Revlens.History_command", v))
            history_command.assign(v.addr, v.size ? v.size - 1 : 0);
    }

    // An empty command means undecided, and each later source is tried only while it stays so: the
    // file, then REVLENS_EDITOR_CMD, then EDITOR, then padwrite.
    std::string command;
    if (get("revlens.editor", "Revlens.Editor", v)) {
        for (auto e : {Editor::padwrite, Editor::emacs, Editor::vi, Editor::emacsclient})
            if (is_word(v, editor_word(e))) {
                editor = e;
                command = editor_command(e);
            }
        if (is_word(v, editor_word(Editor::other))) {
            editor = Editor::other;
            XrmValue c;
            if (get("revlens.editor_cmd", "Revlens.Editor", c))
                command = c.addr;
        }
    }
    if (command.empty()) {
        if (const char *env = std::getenv("REVLENS_EDITOR_CMD")) {
            command = env;
            // A command from this variable is free text, so the choice becomes Other even if the
            // file named a fixed editor without a command.
            editor = Editor::other;
        }
    }
    if (command.empty()) {
        const char *env = std::getenv("EDITOR");
        editor = Editor::padwrite;
        // EDITOR must equal an editor word exactly: "vi" selects Editor::vi and the command
        // "termpane vi", while "/usr/bin/vi" matches nothing and leaves padwrite.
        for (auto e : {Editor::vi, Editor::padwrite, Editor::emacs, Editor::emacsclient})
            if (env && std::strcmp(env, editor_word(e)) == 0)
                editor = e;
        command = editor_command(editor);
    }
    editor_cmd = command;
}

bool RevlensProps::store_defaults(std::string &message)
{
    // Opened for appending first, so a file that cannot be written is reported, not lost.
    std::FILE *probe = path_.empty() ? nullptr : std::fopen(path_.c_str(), "a");
    if (probe)
        std::fclose(probe);
    if (!probe) {
        char text[2048];
        std::snprintf(text, sizeof text, tr("Unable to write into file %s.\nPlease check permission bits of this file."),
                      path_.c_str());
        message = text;
        return false;
    }
    // A fresh database, so that a key no longer written (the history command) goes.
    XrmDatabase out = nullptr;
    // Xrm creates the database on the first put into a null handle, so the handle is captured by
    // reference.
    auto put = [&out](const char *name, const std::string &value) {
        XrmPutStringResource(&out, name, value.c_str());
    };
    put("revlens.list_method", list_word(list_method));
    put("revlens.dbl_click", dbl_click_word(dbl_click));
    put("revlens.confirm_co", flag_word(confirm_co));
    if (history_per_sid_info) {
        put("revlens.history_per_sid_info", "True");
    } else {
        put("revlens.history_per_sid_info", "False");
        put("revlens.history_command", history_command);
    }
    put("revlens.history_show_closure", flag_word(history_show_closure));
    put("revlens.history_show_rmdel", flag_word(history_show_rmdel));
    put("revlens.editor", editor_word(editor));
    // A fixed editor stores an empty command, since read() derives it from the editor word.
    put("revlens.editor_cmd", editor == Editor::other ? editor_cmd : std::string());
    XrmPutFileDatabase(out, path_.c_str());
    // The new database replaces the old one in memory too, and the destructor frees it.
    if (db_)
        XrmDestroyDatabase(db_);
    db_ = out;
    char text[2048];
    std::snprintf(text, sizeof text, tr("Revlens props saved to %s"), path_.c_str());
    message = text;
    return true;
}
