/*
 * Collects the workspaces that one load job is to draw, in two steps: a listing command's output
 * fills found, then context is derived from it. Context starts as a copy, so found stays unchanged
 * while relatives are added and can be walked safely during that. Either step that builds context
 * may run without found, in which case context is an empty list, never null.
 */
#include "ks_load.h"

#include <cstdio>
#include <cstdlib>
#include <libintl.h>

#include "ks_startup.h"
#include "ks_text.h"
#include "wsk_exec.h"

namespace {

// Setting the variable is enough; an empty value counts too.
bool debugging() { return std::getenv("KEYSTOW_GUI_DEBUG") != nullptr; }


}  // namespace

void Wsk_gui_load::build_workspace_list(const std::string &command, std::string &error)
{
    FILE *pipe = wsk_popen(command.c_str(), "r");
    if (!pipe) {
        error = ks_printf(gettext("Could not execute \"%s\""), command.c_str());
        if (debugging())
            std::fprintf(stderr, "%s", error.c_str());
        return;
    }
    // Replaced only once the command has started, so a failed start leaves found as it was.
    found.reset(new Wsk_wslist);
    std::string line;
    bool stopped = false;
    for (int c; !stopped && (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        std::optional<std::string> word = ks_list_output_word(line);
        line.clear();
        if (!word)
            continue;
        if ((*word)[0] != '/') {
            error = ks_printf(gettext("build_workspace_list: \"%s\" doesn't start with a /"), word->c_str());
            stopped = true;
            break;
        }
        Wsk_errp err;
        Wsk_workspace ws(word->c_str(), &err);
        if (err)
            stopped = true;
        else
            found->add_new_copy(&ws);
    }
    int rc = 0;
    Wsk_errp closed = wsk_pclose_with_rc(pipe, command.c_str(), &rc);
    // After an early stop the exit status is ignored: the command may have been cut off while
    // still writing, and the general text would overwrite the more exact one set in the loop.
    if (!stopped && (closed || rc != 0))
        error = gettext("Could not get list of workspaces");
}

void Wsk_gui_load::no_context()
{
    context.reset(found ? static_cast<Wsk_wslist *>(found->copy()) : new Wsk_wslist);
}

void Wsk_gui_load::add_to_context(Wsk_workspace *ws)
{
    // A relative may already be listed. With /a and its child /b both in found, neither the parent
    // pass nor the child pass adds anything, and context stays at two.
    if (!context->find_elem(ws))
        context->add_new_copy(ws);
}

Wsk_errp Wsk_gui_load::add_parent_children_context()
{
    no_context();
    if (!found)
        return nullptr;
    for (Wsk_listelem *e = found->first(); e != found->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        std::unique_ptr<Wsk_workspace> parent;
        if (Wsk_errp err = ws->get_parent(parent))
            return err;
        if (!parent)
            continue;
        // A missing parent ends the job at once; context then holds found and the parents added so
        // far, which the caller can still draw.
        if (!parent->exists())
            return wsk_make_err(WSK_E_PARENT_MISSING, 0,
                                gettext("Workspace %s's parent %s does not exist in the file system"), ws->wsname(),
                                parent->wsname());
        add_to_context(parent.get());
    }
    // A missing child does not stop the pass. With several missing, the last one met is the one
    // returned.
    Wsk_errp missing;
    for (Wsk_listelem *e = found->first(); e != found->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        Wsk_list_ptr<Wsk_wslist> children;
        if (Wsk_errp err = ws->get_children(children))
            return err;
        for (Wsk_listelem *c = children->first(); c != children->end(); c = c->next) {
            Wsk_workspace *child = Wsk_wslist::item(c);
            if (!child->exists())
                missing = wsk_make_err(WSK_E_CHILD_MISSING, 0,
                                       gettext("Workspace %s's child %s does not exist in file system"), ws->wsname(),
                                       child->wsname());
            else
                add_to_context(child);
        }
    }
    return missing;
}

void Wsk_gui_load::print_wslist(const Wsk_wslist *list)
{
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        std::fprintf(stderr, " %s", Wsk_wslist::item(e)->wsname());
}
