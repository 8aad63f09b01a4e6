/*
 * Loads the parents or the existing children of the workspaces selected on the canvas, and hands a
 * selection to the delete dialog. The two load actions take the same course: fetch the selection
 * or say that there is none, show the busy cursor, ask the workspaces in turn for their relatives,
 * pass those that exist to load_workspaces, and report in the left footer. An error from a
 * workspace ends the loop with an error dialog, and nothing loaded before it is taken back.
 * Deleting only opens a dialog here, which receives the list itself.
 */
#include "ks_menu_actions.h"

#include <libintl.h>

#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_ws_commands.h"
#include "mgui_util.h"

namespace {

// The selected workspaces with both footers cleared; none (and NOTHING in the left footer)
// when nothing is selected.
Wsk_list_ptr<Wsk_wslist> selection_or_say(const char *nothing)
{
    Wsk_gui *gui = get_gui();
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    Wsk_list_ptr<Wsk_wslist> selected = gui->canvas()->get_selected_workspaces();
    if (selected->empty()) {
        // Callers pass the untranslated text, since the gettext lookup happens here.
        gui->print_footer(WSK_GUI_LEFT_FOOTER, gettext(nothing));
        return nullptr;
    }
    return selected;
}

// The busy cursor on the main window for the life of the object.
class Busy_main_window {
public:
    Busy_main_window() : shell_(get_gui()->main_window()->main_shell) { Wsk_mgui_util::set_busy_cursor(shell_, shell_); }
    ~Busy_main_window() { Wsk_mgui_util::set_normal_cursor(shell_); }
    Busy_main_window(const Busy_main_window &) = delete;
    Busy_main_window &operator=(const Busy_main_window &) = delete;

private:
    Widget shell_;
};

void show_error(const Wsk_errp &err) { get_gui()->main_window()->issue_errdialog(err->message()); }

void footer(const std::string &text) { get_gui()->print_footer(WSK_GUI_LEFT_FOOTER, text.c_str()); }

}  // namespace

void load_parent_workspace(Widget, XtPointer, XtPointer)
{
    Wsk_list_ptr<Wsk_wslist> selected = selection_or_say("No workspaces selected to load parent");
    if (!selected)
        return;
    Wsk_gui *gui = get_gui();
    // Declared after the selection check, so an empty selection leaves the cursor alone; the
    // destructor restores it on the error return as well as at the end.
    Busy_main_window busy;
    const bool single = selected->count() == 1;
    int count = 0;
    for (Wsk_listelem *e = selected->first(); e != selected->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        std::unique_ptr<Wsk_workspace> parent;
        if (Wsk_errp err = ws->get_parent(parent)) {
            show_error(err);
            return;
        }
        if (!parent) {
            // With several workspaces selected this text is only passing, as the total after the
            // loop replaces it.
            footer(ks_printf(gettext("%s does not have a parent"), Wsk_gui_util::basewsname(ws)));
        } else if (parent->exists()) {
            // load_workspaces takes a list, so the parent goes into a list of one as a copy, while
            // the original stays with its unique_ptr.
            Wsk_list_ptr<Wsk_wslist> one(new Wsk_wslist);
            one->add_new_copy(parent.get());
            gui->load_workspaces(one.get());
            ++count;
            if (single)
                footer(ks_printf(gettext("%s's parent %s loaded"), Wsk_gui_util::basewsname(ws),
                                 Wsk_gui_util::basewsname(parent.get())));
        }
    }
    if (!single)
        footer(ks_printf(gettext("%d parent workspaces loaded"), count));
}

Wsk_list_ptr<Wsk_wslist> get_existing_children(const Wsk_wslist *children)
{
    Wsk_list_ptr<Wsk_wslist> existing(new Wsk_wslist);
    for (Wsk_listelem *e = children->first(); e != children->end(); e = e->next)
        if (Wsk_wslist::item(e)->exists())
            existing->add_new_copy(e->data);
    return existing;
}

void load_child_workspace(Widget, XtPointer, XtPointer)
{
    Wsk_list_ptr<Wsk_wslist> selected = selection_or_say("No workspaces selected to load children");
    if (!selected)
        return;
    Wsk_gui *gui = get_gui();
    Busy_main_window busy;
    const bool single = selected->count() == 1;
    int count = 0;
    for (Wsk_listelem *e = selected->first(); e != selected->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        Wsk_list_ptr<Wsk_wslist> children;
        if (Wsk_errp err = ws->get_children(children)) {
            show_error(err);
            return;
        }
        if (!children || children->empty()) {
            footer(ks_printf(gettext("%s does not have any children"), Wsk_gui_util::basewsname(ws)));
            continue;
        }
        // Children that no longer exist are dropped first, so they are neither loaded nor counted.
        Wsk_list_ptr<Wsk_wslist> existing = get_existing_children(children.get());
        if (single && existing->count() == 1)
            footer(ks_printf(gettext("%s's child %s loaded"), Wsk_gui_util::basewsname(ws),
                             Wsk_gui_util::basewsname(Wsk_wslist::item(existing->first()))));
        gui->load_workspaces(existing.get());
        count += existing->count();
    }
    // One selected workspace with one existing child keeps the text that names both. Two
    // workspaces with 2 and 1 existing children give a total of 3, and the summary replaces any
    // earlier text.
    if (count > 1)
        footer(ks_printf(gettext("%d children workspaces loaded"), count));
}

void gui_stubs_delete_workspaces(int which)
{
    Wsk_list_ptr<Wsk_wslist> selected = get_gui()->canvas()->get_selected_workspaces();
    if (selected->empty()) {
        const char *text = gettext("No workspaces selected to delete");
        get_gui()->main_window()->issue_errdialog(text);
        footer(text);
        return;
    }
    // The list moves to the dialog, so SELECTED is null from here on.
    get_gui()->ws_commands()->open_delete(std::move(selected), which);
}
