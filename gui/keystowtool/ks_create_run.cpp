/*
 * Collects workspaces named by text: Wsk_gui_create builds a list of copies from blank-separated
 * names, and Wsk_gui_createchild holds one child and one parent. Errors go back to the caller as
 * Wsk_errp.
 */
#include "ks_create_run.h"

#include <cstdio>
#include <sstream>

Wsk_errp Wsk_gui_create::add_names_ws_list(const std::string &names)
{
    std::istringstream words(names);
    for (std::string name; words >> name;) {
        Wsk_errp err;
        Wsk_workspace ws(name.c_str(), &err);
        // If the second of three names fails, the first stays in the list and the third is not
        // tried.
        if (err)
            return err;
        add_ws_list(&ws);
    }
    return nullptr;
}

void Wsk_gui_create::add_ws_list(const Wsk_workspace *ws)
{
    if (!ws_list_)
        ws_list_.reset(new Wsk_wslist);
    ws_list_->add_new_copy(ws);
}

const char *Wsk_gui_create::skip_words(const char *text, int count)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*text))
        ++text;
    // For "  ab cd ef" and a count of 1 the result points at "cd ef". With too few words it points
    // at the terminating null, inside the caller's text either way.
    for (; count > 0 && *text; --count) {
        while (*text && !blank(*text))
            ++text;
        while (blank(*text))
            ++text;
    }
    return text;
}

namespace {

Wsk_errp make(std::unique_ptr<Wsk_workspace> &ws, const std::string &name)
{
    Wsk_errp err;
    ws = std::make_unique<Wsk_workspace>(name.c_str(), &err);
    return err;
}

}  // namespace

Wsk_errp Wsk_gui_createchild::add_ws(const std::string &name) { return make(child_, name); }

Wsk_errp Wsk_gui_createchild::add_new_p_ws(const std::string &name) { return make(parent_, name); }

void Wsk_gui_createchild::print_ws(const Wsk_workspace *ws) { std::fprintf(stderr, "%s", ws->wsname()); }
