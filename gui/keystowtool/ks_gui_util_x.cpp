// The widget operations of Wsk_gui_util: fields filled from the canvas selection, the
// environment or a workspace's parent, qualified fields, the conflicts list and the direction
// question of an unrelated pair.
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <libintl.h>

#include <cstdlib>
#include <memory>

#include "ks_canvas.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "main_shell.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"
#include "wsk_path.h"
#include "wsk_workspace.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

// The Transactions window's error box; the main window's while there is no Transactions window.
void show_trans_error(const Wsk_errp &err)
{
    Wsk_gui *gui = get_gui();
    if (gui->trans_shell())
        gui->trans_shell()->issue_errdialog(err->message());
    else
        gui->main_window()->issue_errdialog(err->message());
}

// Whether WS lists a conflict; SHOW gets a read error.
template <class Show> bool lists_conflict(Wsk_workspace *ws, Show show)
{
    Wsk_list_ptr<Wsk_strlist> conflicts;
    if (Wsk_errp err = ws->get_conflicts(conflicts)) {
        show(err);
        return false;
    }
    return conflicts && conflicts->count() > 0;
}

}  // namespace

int Wsk_gui_util::set_textfield_from_envvar(Widget field, const char *variable, bool force)
{
    const char *value = variable ? std::getenv(variable) : nullptr;
    // Text already in the field wins unless FORCE is set. An unset or null VARIABLE leaves the
    // field untouched even with FORCE.
    if ((!force && !ks_field_text(field).empty()) || !value)
        return 0;
    char absolute[WSK_PATH_MAX] = "";
    // When wsk_fully_qualify yields nothing, the raw value of the variable goes into the field
    // instead, and the result is still 1.
    ks_set_field(field, wsk_fully_qualify(value, absolute) ? absolute : value);
    return 1;
}

int Wsk_gui_util::set_textfield_from_ws_selection(Widget field, bool force)
{
    // Without FORCE a field that holds text is left alone. With FORCE, or an empty field, the text
    // is replaced whatever the selection is, so old text is also lost when not exactly one
    // workspace is selected.
    if (!force && !ks_field_text(field).empty())
        return 0;
    std::string name;
    if (get_single_sel_ws_name(*get_gui()->canvas(), name)) {
        ks_set_field(field, name);
        return 1;
    }
    ks_set_field(field, "");
    return 0;
}

int Wsk_gui_util::set_textfields_from_ws_selection(Widget parent_field, Widget child_field, int kind)
{
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() != 2)
        return 0;
    const std::string &a = selected[0], &b = selected[1];
    std::unique_ptr<Wsk_workspace> parent_a, parent_b;
    Wsk_workspace ws_a(a.c_str()), ws_b(b.c_str());
    Wsk_errp err = ws_a.get_parent(parent_a);
    if (!err)
        err = ws_b.get_parent(parent_b);
    // One failed read of a parent is enough to give up, before either field has been written. The
    // second parent is not read once the first read has failed.
    if (err) {
        get_gui()->main_window()->issue_errdialog(err->message());
        return 0;
    }
    std::string parent, child;
    // A nonzero compare is taken as "the same workspace". When b is the parent of a, b goes to the
    // parent field and a to the child field, whichever of the two was selected first.
    if (parent_a && parent_a->compare(&ws_b)) {
        parent = b, child = a;
    } else if (parent_b && parent_b->compare(&ws_a)) {
        parent = a, child = b;
    } else {
        const std::string answer = ask_transaction_direction(a, b, kind);
        // An empty answer means that the question was cancelled or that KIND has no such question.
        // Both fields keep their text then.
        if (answer.empty())
            return 0;
        // A ferryin from X to Y has X for its parent, a ferryout from X to Y has Y.
        const std::string &from = answer, &to = answer == a ? b : a;
        // With a and b selected, KS_FERRYOUT and the answer a, from is a and to is b, so the
        // parent is b and the child a. The same answer for a ferryin update makes a the parent and
        // b the child.
        parent = kind == KS_FERRYOUT ? to : from;
        child = kind == KS_FERRYOUT ? from : to;
    }
    ks_set_field(parent_field, parent);
    ks_set_field(child_field, child);
    return 1;
}

std::string Wsk_gui_util::ask_transaction_direction(const std::string &a, const std::string &b, int kind)
{
    // Only these two kinds have a direction to ask for; for the others no dialog appears.
    if (kind != KS_FERRYIN_UPDATE && kind != KS_FERRYOUT)
        return "";
    const char *name_a = basename(a.c_str()), *name_b = basename(b.c_str());
    const char *direction = tr(kind == KS_FERRYOUT ? "Ferryout from %s to %s..." : "Ferryin from %s to %s...");
    const std::string one = ks_printf(direction, name_a, name_b);
    const std::string other = ks_printf(direction, name_b, name_a);
    // The three standard buttons are relabelled: the first one stands for A to B, the second for B
    // to A, and the help button serves as Cancel.
    const Wsk_arg labels[] = {{XmNokLabelString, one.c_str()},
                              {XmNcancelLabelString, other.c_str()},
                              {XmNhelpLabelString, tr("Cancel")}};
    // The question belongs to the Transactions window when there is one, otherwise to the main
    // window.
    Widget parent = get_gui()->trans_shell() ? get_gui()->trans_shell()->trans_shell
                                             : get_gui()->main_window()->main_shell;
    Wsk_mgui_prompt_dialogs question(parent, XtWidgetToApplicationContext(parent), "directionPrompt", labels, 3,
                                     XmDIALOG_QUESTION);
    XtVaSetValues(question.dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
    // A close by the window manager answers as the second button does.
    const int answer = question.show_dialog(tr("Workspaces are not related.\nPlease specify desired transaction."),
                                            XmDIALOG_FULL_APPLICATION_MODAL);
    // The answer names the workspace that the transaction starts from, not the parent; the caller
    // works out the roles from KIND.
    return answer == 1 ? a : answer == 2 ? b : "";
}

int Wsk_gui_util::set_textfield_from_childs_parent(Widget field, const std::string &child, int kind)
{
    if (child.empty())
        return 0;
    Wsk_errp err;
    Wsk_workspace ws(child.c_str(), &err);
    std::unique_ptr<Wsk_workspace> parent;
    // The parent is asked for only when the workspace object could be made, so the first error is
    // the one shown.
    if (!err)
        err = ws.get_parent(parent);
    if (err) {
        show_trans_error(err);
        return 0;
    }
    if (!parent) {
        ks_set_field(field, "");
        return 0;
    }
    // With KS_FERRYIN_CREATE, or a parent whose absolute name is empty, the field keeps its text.
    // The result is 1 all the same, because a parent was found.
    if (kind != KS_FERRYIN_CREATE && *parent->absname())
        ks_set_field(field, parent->absname());
    return 1;
}

int Wsk_gui_util::fully_qualify_textfield(Widget field, std::string *text)
{
    std::string path = ks_field_text(field);
    // A text of blanks only gives npos, for which the whole text is erased and the field counts as
    // empty. Otherwise just the leading blanks go: "  /a b" becomes "/a b", with the inner blank
    // kept.
    path.erase(0, path.find_first_not_of(' ') == std::string::npos ? path.size() : path.find_first_not_of(' '));
    if (!path.empty()) {
        path = fully_qualified(path);
        ks_set_field(field, path);
    }
    if (text)
        *text = path;
    return path.empty() ? 0 : 1;
}

int Wsk_gui_util::fully_qualify_list_textfield(Widget field)
{
    const std::string text = ks_field_text(field);
    if (text.empty())
        return 0;
    ks_set_field(field, fully_qualify_list(text));
    return 1;
}

void Wsk_gui_util::set_text_field(Widget field, const char *text) { ks_set_field(field, text ? text : ""); }

bool Wsk_gui_util::is_abort_button(Widget button)
{
    XmString label = nullptr;
    // Motif hands out a copy of the label string, which is why it is freed below.
    XtVaGetValues(button, XmNlabelString, &label, nullptr);
    const bool stop = label && gui_xmstring_text(label) == tr("Stop");
    XmStringFree(label);
    return stop;
}

int Wsk_gui_util::any_conflicts(Wsk_workspace *ws) { return lists_conflict(ws, show_trans_error) ? 1 : 0; }

int Wsk_gui_util::set_conflicts_list_from_ws_dir(Widget list, const std::string &wsname)
{
    if (wsname.empty())
        return 0;
    Wsk_errp err;
    Wsk_workspace ws(wsname.c_str(), &err);
    Wsk_list_ptr<Wsk_strlist> conflicts;
    if (!err)
        err = ws.get_conflicts(conflicts);
    if (err) {
        show_trans_error(err);
        return 0;
    }
    if (!conflicts || conflicts->count() == 0)
        return 0;
    // The old items go only now, after the conflicts have been read and found not empty. Clearing
    // earlier would lose them on a read error.
    scroll_list_remove_all_items(list);
    for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
        ks_list_insert(list, Wsk_strlist::text(e), -1);
    return 1;
}

void Wsk_gui_util::scroll_list_remove_all_items(Widget list)
{
    if (list)
        XmListDeleteAllItems(list);
}

bool is_workspace_in_conflict(Wsk_workspace *ws)
{
    return lists_conflict(ws, [](const Wsk_errp &err) { get_gui()->main_window()->issue_errdialog(err->message()); });
}
