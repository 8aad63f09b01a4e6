/*
 * Builds the form for undoing a workspace's last transaction and runs ws_rewind on the workspace
 * named there. The form's setup fills the workspace field from the canvas selection, and the Undo
 * button hands a new runner to the shared start-or-stop helper. The runner copies the form into
 * its request: the toggles in one step and the workspace path in the check. The command is built
 * from that request, so both steps have to come before it. Cleanup refreshes the canvas node and
 * gives up the runner.
 */
#include "ks_undo_pane.h"

#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "ks_canvas.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "mgui_util.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

trans_shell_c &trans() { return *get_gui()->trans_shell(); }

// Enter in the workspace field.
void dir_cb(Widget field, XtPointer, XtPointer)
{
    // Both footers are blanked first so that a message about an earlier path does not outlive a
    // good one. The checks here only advise the user; a run makes its own in verify_ws.
    trans_shell_c &t = trans();
    t.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    t.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(field, &path);
    if (path.empty())
        t.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Workspace to be undone"));
    else if (!is_workspace(path))
        t.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Workspace to be undone"));
}

void undo_cb(Widget, XtPointer, XtPointer)
{
    // The same button starts and stops a run. The lambda captures nothing, which lets it convert
    // to the plain function pointer that ks_run_or_stop takes.
    ks_run_or_stop([](trans_shell_c &t) -> std::unique_ptr<Wsk_gui_trans> { return std::make_unique<Wsk_gui_undo>(t); });
}

}  // namespace

trans_undo_form_c::trans_undo_form_c(Widget parent)
{
    form = ks_trans_row("trans_undo_form", parent, false);
    widget6 = ks_trans_row("widget6", form, false);
    trans_undo_dir = ks_trans_field_row(widget6, "trans_rc12", "trans_label15", "Workspace Directory:", "trans_undo_dir",
                                        "undo_dir_dotdot");
    XtAddCallback(trans_undo_dir, XmNactivateCallback, dir_cb, nullptr);
    Widget options = ks_trans_row("trans_rc13", widget6);
    ks_labelled("trans_label16", xmLabelWidgetClass, options, "Options:");
    Widget toggles = ks_trans_row("trans_rc7", options);
    trans_undo_preview = ks_toggle("trans_undo_preview", toggles, "Preview");
    trans_undo_quiet = ks_toggle("trans_undo_quiet", toggles, "Quiet");
    Widget buttons = ks_trans_row("rowcol9", form);
    trans_undo_undo = ks_button("trans_undo_undo", buttons, "Undo", undo_cb);
    trans_undo_output = ks_button("trans_undo_output", buttons, "Show Output", ks_trans_output_cb);
    ks_button("trans_undo_close", buttons, "Close", ks_trans_close_cb);
    ks_button("trans_undo_help", buttons, "Help", ks_trans_help_cb);
    // The form starts out unmanaged, so it takes no space in the window until its category is
    // shown.
    XtUnmanageChild(form);
}

void trans_undo_form_c::setup(trans_shell_c &shell)
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    // With two or more workspaces selected, the notice goes to the main window's footer and the
    // field keeps its earlier text. An empty selection passes this test but gets no prompt below.
    if (selected.size() > 1) {
        gui->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for an Undo"));
        return;
    }
    Wsk_gui_util::set_textfield_from_ws_selection(trans_undo_dir, true);
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    if (!selected.empty())
        shell.print_footer(WSK_GUI_LEFT_FOOTER, tr("To undo all changes from last transaction - Select Undo"));
}

// The base class is given widgets of the undo form, so shell.undo must be built before a runner is
// made.
Wsk_gui_undo::Wsk_gui_undo(trans_shell_c &shell)
    : Wsk_gui_trans(shell,
                    {shell.undo->trans_undo_undo, shell.undo->trans_undo_output, shell.undo->form, nullptr, "Undo", "Stop Undo"},
                    Ks_program::undo)
{
}

void Wsk_gui_undo::get_options()
{
    request.preview = ks_toggle_set(shell_.undo->trans_undo_preview);
    request.quiet = ks_toggle_set(shell_.undo->trans_undo_quiet);
}

bool Wsk_gui_undo::verify_ws()
{
    Wsk_gui_util::fully_qualify_textfield(shell_.undo->trans_undo_dir, &request.child);
    // Points into request.child, so that string must not change while path is in use.
    const char *path = request.child.c_str();
    if (request.child.empty()) {
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Workspace Directory"));
        return false;
    }
    Wsk_errp err;
    child_ws = std::make_unique<Wsk_workspace>(path, &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    // Constructing the workspace without an error does not prove that it exists, hence the
    // separate test.
    if (!child_ws->exists()) {
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("Undo failed - non-existent workspace: %s"), path));
        return false;
    }
    return true;
}

bool Wsk_gui_undo::build_cmd()
{
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable("ws_rewind", program)) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    // With Preview on and Quiet off, /home/a/ws gives the arguments -w /home/a/ws -n, and the
    // footer reads "undo preview ws...".
    std::vector<std::string> argv = {program, "-w", request.child};
    if (request.preview)
        argv.emplace_back("-n");
    if (request.quiet)
        argv.emplace_back("-q");
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("undo %s%s..."), request.preview ? tr("preview ") : "",
                                                       Wsk_gui_util::basename(request.child.c_str())));
    cmd_line = ks_plain_command(argv);
    return true;
}

void Wsk_gui_undo::update_statistics_footer()
{
    // A quiet run leaves both progress footers untouched.
    if (request.quiet)
        return;
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER,
                        ks_printf(tr("%d of %d changes processed"), counts.processed(), counts.n_changes));
    print_popup_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("%d removes, %d restores"), counts.n_removes, counts.n_restores));
}

void Wsk_gui_undo::cleanup()
{
    restore_panel();
    if (report_outcome)
        print_exit_status(outcome());
    // The lookup gives null when the canvas has no node for this workspace, and then there is
    // nothing to refresh.
    if (Wsk_graph_node *node = get_gui()->canvas()->wsk_find_node(child_ws.get()))
        node->update_state();
    // Must stay last: the shell's running pointer owns this runner during a run, so the reset
    // destroys the object and no member may be used afterwards.
    shell_.running.reset();
}
