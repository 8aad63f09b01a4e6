/*
 * Runs the create commands through ks_run_printed and sorts their output pieces into error text,
 * with the exit status deciding the outcome. Wsk_gui_create judges the pieces as it goes, stops at
 * the first one it can't place, and records workspaces on exit 0. Wsk_gui_createchild passes its
 * pieces to check_for_error, whose take_all flag lives in the object and is cleared once for both
 * commands. In both classes a command that fails without a message gets its error text from
 * ks_run_failure.
 */
#include "ks_create_run.h"

#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <sstream>

#include "ks_text.h"
#include "ks_ws_run.h"

namespace {

bool debug() { return std::getenv("KEYSTOW_GUI_DEBUG") != nullptr; }

bool begins_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

bool ends_line(const std::string &piece) { return !piece.empty() && piece.back() == '\n'; }

// ERROR holds no program message: nothing, or only the newlines of lines that were none.
bool no_message(const std::string &error) { return error.find_first_not_of('\n') == std::string::npos; }

}  // namespace

bool Wsk_gui_create::run_cmd(const std::vector<std::string> &argv, std::string &error, int &exit_status,
                             const std::string &names)
{
    const std::string command_line = ks_command_line(argv);
    const Ks_ws_run run = ks_run_printed(argv);
    if (!run.started) {
        error = ks_run_failure(run, command_line);
        return false;
    }
    bool take_all = false;
    // Until a message has ended in a newline, a piece must be a path, which is passed over, or
    // begin with "workspace". For example "/w/a", "workspace: x\n" and "y\n" put the last two in
    // ERROR: the newline of the second set take_all, so "y\n" is not tested.
    for (const std::string &piece : run.pieces) {
        if (!take_all) {
            if (begins_with(piece, "/")) {
                if (debug())
                    std::printf("%s\n", piece.c_str());
                continue;
            }
            if (!begins_with(piece, "workspace")) {
                std::string line = piece;
                if (ends_line(line))
                    line.pop_back();
                // Messages gathered so far give way to this one complaint, and EXIT_STATUS is left
                // untouched on this return.
                error.clear();
                ks_append_error(error, ks_printf(gettext("keystowtool: \"%s\" doesn't start with a /"), line.c_str()));
                return false;
            }
        }
        ks_append_error(error, piece);
        // A piece without a newline turns the free text off again, so the piece after it is tested
        // like the first.
        take_all = ends_line(piece);
        if (!take_all)
            ks_append_error(error, "\n");
    }
    exit_status = ks_exit_status(run);
    // Exit 0 records the names even when ERROR holds messages.
    if (exit_status == 0)
        add_names_ws_list(names);
    else if (error.empty())
        error = ks_run_failure(run, command_line);
    return true;
}

Wsk_errp Wsk_gui_create::add_names_ws_list(const std::string &names)
{
    std::istringstream words(names);
    for (std::string name; words >> name;) {
        Wsk_errp err;
        Wsk_workspace ws(name.c_str(), &err);
        if (err)
            return err;
        // WS lives for one pass of the loop, which is why the list must take a copy.
        add_ws_list(&ws);
    }
    return nullptr;
}

void Wsk_gui_create::add_ws_list(const Wsk_workspace *ws)
{
    if (!ws_list)
        ws_list.reset(new Wsk_wslist);
    ws_list->add_new_copy(ws);
}

// For example, skip_words("  a b c", 1) drops the leading blanks, then "a" and its blank, and
// returns "b c". With too few words the result is the empty end of TEXT. It points into TEXT, so
// it lives no longer than that.
const char *Wsk_gui_create::skip_words(const char *text, int count)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*text))
        ++text;
    for (; count > 0 && *text; --count) {
        while (*text && !blank(*text))
            ++text;
        while (blank(*text))
            ++text;
    }
    return text;
}

void Wsk_gui_createchild::run_cmds(const std::vector<std::string> &first, const std::vector<std::string> &second,
                                   std::string &error)
{
    take_all = false;
    if (run_one(first, error))
        run_one(second, error);
}

bool Wsk_gui_createchild::run_one(const std::vector<std::string> &argv, std::string &error)
{
    const std::string command_line = ks_command_line(argv);
    const Ks_ws_run run = ks_run_printed(argv, "\n\n");
    if (!run.started) {
        if (debug())
            std::fprintf(stderr, "%s", ks_run_failure(run, command_line).c_str());
        error = ks_run_failure(run, command_line);
        return false;
    }
    for (const std::string &piece : run.pieces) {
        if (debug())
            std::printf("%s\n", piece.c_str());
        check_for_error(piece, error);
    }
    const int exit_status = ks_exit_status(run);
    if (debug())
        std::fprintf(stderr, "exit status: %d\n", exit_status);
    if (exit_status == 0)
        return true;
    // A line that was no message is only a newline: the status then says more.
    if (no_message(error))
        error = ks_run_failure(run, command_line);
    return false;
}

void Wsk_gui_createchild::check_for_error(const std::string &line, std::string &error)
{
    if (!take_all && !begins_with(line, "workspace")) {
        ks_append_error(error, "\n");
        return;
    }
    ks_append_error(error, line);
    // Unlike in run_cmd, a later line without a newline does not turn the flag off: it holds for
    // the rest of the run, the second command included.
    if (ends_line(line))
        take_all = true;
}

namespace {

// The workspace WS held before is destroyed by the assignment, so pointers to it end here.
Wsk_errp make(std::unique_ptr<Wsk_workspace> &ws, const std::string &name)
{
    Wsk_errp err;
    ws = std::make_unique<Wsk_workspace>(name.c_str(), &err);
    return err;
}

}  // namespace

Wsk_errp Wsk_gui_createchild::add_ws(const std::string &name) { return make(child, name); }

Wsk_errp Wsk_gui_createchild::add_new_p_ws(const std::string &name) { return make(parent, name); }

void Wsk_gui_createchild::print_ws(const Wsk_workspace *ws) { std::fprintf(stderr, "%s", ws->wsname()); }
