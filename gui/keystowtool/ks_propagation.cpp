/*
 * Turns a drop on the canvas into a transaction by comparing the parents of the two workspaces. A
 * relation between them settles the kind; otherwise a modal question does, and its answer is
 * passed on as the kind or as -1 to give up. Only a settled kind reaches the Transactions window,
 * which gets both paths, the second empty for a drop on empty space.
 */
#include "ks_propagation.h"

#include <libintl.h>
#include <memory>
#include <string>

#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "main_shell.h"
#include "mgui_dialogs.h"
#include "wsk_workspace.h"

namespace {

// The question for two unrelated workspaces: KS_FERRYIN_UPDATE, KS_FERRYOUT, or -1 for Cancel.
int ask_on_the_fly_propagation(const std::string &from, const std::string &to)
{
    Widget shell = get_gui()->main_window()->main_shell;
    const char *from_name = Wsk_gui_util::basename(from.c_str()), *to_name = Wsk_gui_util::basename(to.c_str());
    const std::string ferryin = ks_printf(gettext("Ferryin from %s to %s..."), from_name, to_name);
    const std::string ferryout = ks_printf(gettext("Ferryout from %s to %s..."), from_name, to_name);
    // The dialog's three standard buttons are relabelled: OK is the ferryin (answer 1), Cancel the
    // ferryout (answer 2), and Help the real Cancel, which falls to the default below.
    const Wsk_arg labels[] = {{XmNokLabelString, ferryin.c_str()},
                              {XmNcancelLabelString, ferryout.c_str()},
                              {XmNhelpLabelString, gettext("Cancel")}};
    Wsk_mgui_prompt_dialogs question(shell, get_app_context(), "propagationPrompt", labels, 3,
                                     XmDIALOG_QUESTION);
    XtVaSetValues(question.dialog_shell, XmNtitle, gettext("Forgebay Configuring: Question"), nullptr);
    switch (question.show_dialog(gettext("Workspaces are not related.\nPlease specify desired transaction."),
                                 XmDIALOG_FULL_APPLICATION_MODAL)) {
    case 1:
        return KS_FERRYIN_UPDATE;
    case 2:
        return KS_FERRYOUT;
    default:
        return -1;
    }
}

}  // namespace

void propagation_notify(const Wsk_workspace *dropped, const Wsk_workspace *target)
{
    const std::string source = dropped->absname();
    std::string destination;
    int kind = KS_FERRYIN_CREATE;
    if (target) {
        destination = target->absname();
        if (destination == source)
            return;
        std::unique_ptr<Wsk_workspace> source_parent, target_parent;
        Wsk_workspace source_ws(source.c_str()), target_ws(destination.c_str());
        Wsk_errp err = source_ws.get_parent(source_parent);
        if (!err)
            err = target_ws.get_parent(target_parent);
        // The second lookup runs only if the first succeeded, and an error from either ends the
        // drop, since an unknown parent could pass for an unrelated workspace.
        if (err) {
            get_gui()->main_window()->issue_errdialog(err->message());
            return;
        }
        // Either parent pointer may be null for a workspace without one, so each is tested before
        // its compare.
        if (target_parent && target_parent->compare(dropped))
            kind = KS_FERRYIN_UPDATE;
        else if (source_parent && source_parent->compare(target))
            kind = KS_FERRYOUT;
        else if ((kind = ask_on_the_fly_propagation(source, destination)) < 0)
            return;
    }
    // The dropped workspace is the ferryin's parent, the ferryout's child.
    init_trans_shell(kind, false).prepare_propagation(source, destination);
}
