// What the GUI root does for the canvas: the popup menu, the double-click action, unloading
// and the View settings.
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <libintl.h>

#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_load_chooser.h"
#include "ks_menu_actions.h"
#include "ks_propagation.h"
#include "ks_props_shell.h"
#include "ks_resolve_pane.h"
#include "ks_trans_shell.h"
#include "ks_updatenames.h"
#include "ks_ws_commands.h"
#include "ks_ws_props.h"
#include "ks_text.h"
#include "mgui_util.h"
#include "wsk_exec.h"

namespace {

// Motif passes the button's number as client data and does not count separators among the buttons.
// Load Parent is therefore entry 3 of the labels in create_canvas_menu but button 2 here, and the
// two orders must be kept in step.
enum Popup_item { POPUP_FERRYIN, POPUP_FERRYOUT, POPUP_LOAD_PARENT, POPUP_LOAD_CHILDREN, POPUP_UNLOAD };

// Ferryin has no case because its button only opens the pull-right, which has a callback of its
// own. The functions called get a null client pointer, not the button number.
void canvas_menu_callback(Widget w, XtPointer client, XtPointer call)
{
    switch (static_cast<int>(reinterpret_cast<intptr_t>(client))) {
    case POPUP_FERRYOUT:
        ks_ferryout_callback(w, nullptr, call);
        break;
    case POPUP_LOAD_PARENT:
        load_parent_workspace(w, nullptr, call);
        break;
    case POPUP_LOAD_CHILDREN:
        load_child_workspace(w, nullptr, call);
        break;
    case POPUP_UNLOAD:
        unload_workspaces(w, nullptr, call);
        break;
    }
}

// The Ferryin pull-right: Create... (0) and Update... (1), as in the Transactions menu.
void canvas_menu_pullright_callback(Widget w, XtPointer client, XtPointer call)
{
    if (reinterpret_cast<intptr_t>(client) == 0)
        ks_ferryin_create_callback(w, nullptr, call);
    else
        ks_ferryin_update_callback(w, nullptr, call);
}

// Delete, with the sources (0) or the metadata directory only (1).
template <int Which> void delete_callback(Widget, XtPointer, XtPointer)
{
    get_gui()->ws_commands()->set_delete_question(Which);
    gui_stubs_delete_workspaces(Which);
}

// Update, Nametable (0) and Nametable and Files' Name Histories (1).
template <int Mode> void update_callback(Widget, XtPointer, XtPointer) { gui_updatenames(Mode); }

void clear_footer_timeout(XtPointer client, XtIntervalId *)
{
    // CLIENT is the address of footer_timer_. Xt drops a timer once it has fired, so the id is set
    // to 0; otherwise run_dbl_click_command would later remove a timer that no longer exists.
    auto *timer = static_cast<XtIntervalId *>(client);
    *timer = 0;
    get_gui()->print_footer(WSK_GUI_LEFT_FOOTER, "");
}

// A View toggle: applies its own setting when it is switched on.
template <int Wsk_canvas_orientation_or_style, bool Orientation>
void view_callback(Widget, XtPointer, XtPointer call)
{
    // Motif reports a toggle going off as well as on. Without this test the one going off would
    // apply its own setting again.
    if (!static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        return;
    Wsk_canvas *canvas = get_gui()->canvas();
    if (Orientation)
        canvas->set_orientation(Wsk_canvas_orientation_or_style);
    else
        canvas->set_name_style(Wsk_canvas_orientation_or_style);
    // The setters above store just the wanted value; layout makes it current.
    canvas->layout();
}

}  // namespace

Widget Wsk_gui::create_canvas_menu(Widget parent)
{
    const char *const labels[] = {"Ferryin", "Ferryout...", nullptr, "Load Parent", "Load Children",
                                  "Unload Workspaces"};
    const unsigned char types[] = {XmCASCADEBUTTON, XmPUSHBUTTON, XmSEPARATOR, XmPUSHBUTTON, XmPUSHBUTTON,
                                   XmPUSHBUTTON};
    // The entries are one byte each, so sizeof gives their number, here 6 with the separator.
    const int count = sizeof types;
    XmString strings[count];
    // The separator's null label becomes an empty string, because the strings must match the types
    // entry by entry.
    for (int i = 0; i < count; ++i)
        strings[i] = XmStringCreateLocalized(const_cast<char *>(labels[i] ? gettext(labels[i]) : ""));
    Arg args[4];
    XtSetArg(args[0], XmNbuttonCount, count);
    XtSetArg(args[1], XmNbuttons, strings);
    XtSetArg(args[2], XmNbuttonType, types);
    XtSetArg(args[3], XmNsimpleCallback, canvas_menu_callback);
    Widget popup = XmCreateSimplePopupMenu(parent, gettext("popup"), args, 4);

    XmString pull[] = {XmStringCreateLocalized(gettext("Create...")), XmStringCreateLocalized(gettext("Update..."))};
    Arg pull_args[4];
    XtSetArg(pull_args[0], XmNbuttonCount, 2);
    XtSetArg(pull_args[1], XmNbuttons, pull);
    // Hangs the pull-right on button 0, Ferryin, which is why that entry is a cascade button.
    XtSetArg(pull_args[2], XmNpostFromButton, POPUP_FERRYIN);
    XtSetArg(pull_args[3], XmNsimpleCallback, canvas_menu_pullright_callback);
    XmCreateSimplePulldownMenu(popup, gettext("pullright"), pull_args, 4);
    // The buttons hold their own copies of the labels, so the strings can be freed once both menus
    // are made.
    for (XmString s : strings)
        XmStringFree(s);
    for (XmString s : pull)
        XmStringFree(s);
    return popup;
}

// The canvas must exist already. The lambdas keep this object's address, so it has to live as long
// as the canvas may call them.
void Wsk_gui::set_canvas_callbacks()
{
    Ks_canvas_callbacks &c = canvas_->callbacks();
    c.dbl_click = [this](const Wsk_wslist *list) { dbl_click_notify(list); };
    c.rename_init = [this](const Wsk_workspace *ws) { return rename_init_notify(ws); };
    c.rename = [this](const Wsk_workspace *ws) { rename_notify(ws); };
    c.rename_abort = [this](const char *text) { rename_abort_notify(text); };
    c.delete_key = [this] { delete_key_notify(); };
    c.reparent = [this](const Wsk_workspace *ws, const Wsk_workspace *to) { return reparent_notify(ws, to); };
    c.reparent_abort = [this](const char *text) { reparent_abort_notify(text); };
    c.propagate = propagation_notify;
}

int Wsk_gui::rename_init_notify(const Wsk_workspace *ws)
{
    print_footer(WSK_GUI_LEFT_FOOTER,
                 ks_printf(gettext("renaming workspace '%s'...  Type in a new name."), ws->wsname()).c_str());
    return 1;
}

void Wsk_gui::rename_notify(const Wsk_workspace *ws) { ws_commands_->open_rename(ws->wsname()); }

// Ignores the text and empties both footers, which also removes the prompt of rename_init_notify.
void Wsk_gui::rename_abort_notify(const char *)
{
    clear_footer(WSK_GUI_LEFT_FOOTER);
    clear_footer(WSK_GUI_RIGHT_FOOTER);
}

void Wsk_gui::reparent_abort_notify(const char *text) { rename_abort_notify(text); }

void Wsk_gui::delete_key_notify() { gui_stubs_delete_workspaces(0); }

int Wsk_gui::reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent)
{
    return ws_commands_->reparent_notify(ws, new_parent);
}

void Wsk_gui::connect_menus()
{
    const struct {
        const char *name;
        XtCallbackProc proc;
    } items[] = {
        {"*main_load_ws_btn", main_load_ws_btn_callback},  {"*main_load_par_btn", load_parent_workspace},
        {"*main_load_ch_btn", load_child_workspace},       {"*main_unload_btn", unload_workspaces},
        {"*main_delete_btn1", delete_callback<0>},         {"*main_delete_btn2", delete_callback<1>},
        {"*main_ks_btn", main_ks_btn_callback},            {"*main_ws_btn", main_ws_btn_callback},
        {"*main_create_btn", ks_ferryin_create_callback},  {"*main_update_btn", ks_ferryin_update_callback},
        {"*main_ferryout_btn", ks_ferryout_callback},      {"*main_resolve_btn", ks_resolve_callback},
        {"*main_undo_btn", ks_undo_callback},
        {"*main_update1_btn", update_callback<0>},         {"*main_update2_btn", update_callback<1>},
    };
    // The leading * finds a button at any depth below the shell. A name that is not found gives
    // null and is skipped without a message, so a misspelt entry shows only as a button that does
    // nothing.
    for (const auto &item : items)
        if (Widget w = XtNameToWidget(main_window_->main_shell, item.name))
            XtAddCallback(w, XmNactivateCallback, item.proc, main_window_);
    XtAddCallback(main_window_->main_vertical_tgl, XmNvalueChangedCallback,
                  view_callback<WSK_CANVAS_VERTICAL, true>, nullptr);
    XtAddCallback(main_window_->main_hor_tgl, XmNvalueChangedCallback, view_callback<WSK_CANVAS_HORIZONTAL, true>,
                  nullptr);
    XtAddCallback(main_window_->main_full_tgl, XmNvalueChangedCallback,
                  view_callback<WSK_CANVAS_FULL_NAMES, false>, nullptr);
    XtAddCallback(main_window_->main_short_tgl, XmNvalueChangedCallback,
                  view_callback<WSK_CANVAS_SHORT_NAMES, false>, nullptr);
}

// Each workspace gets one of three actions: the normal command without conflicts, the conflict
// command with them, or the resolve pane when the conflict command is the placeholder text. The
// placeholder is compared in translated form, so the setting must hold it in the same language.
void Wsk_gui::dbl_click_notify(const Wsk_wslist *list)
{
    clear_footer(WSK_GUI_LEFT_FOOTER);
    clear_footer(WSK_GUI_RIGHT_FOOTER);
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        if (!Wsk_gui_util::any_conflicts(ws)) {
            run_dbl_click_command(ws->wsname(), props_.ws_cmd());
        } else if (props_.conf_ws_cmd() != gettext("<resolve pane>")) {
            run_dbl_click_command(ws->wsname(), props_.conf_ws_cmd());
        } else {
            gui_stubs_commands_menu_resolve();
        }
    }
}

void Wsk_gui::run_dbl_click_command(const char *path, const std::string &command)
{
    // The & covers only what follows the semicolon: cd runs in the shell itself, so the command
    // starts in the workspace and the shell does not wait for it. The path is escaped as one word,
    // while the command goes in as it stands and can carry arguments.
    const std::string line = "cd " + shell_escape(path) + "; " + command + "&";
    Widget shell = main_window_->main_shell;
    Wsk_mgui_util::set_busy_cursor(shell, shell);
    wsk_system_no_quoting(line.c_str());
    Wsk_mgui_util::set_normal_cursor(shell);
    print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(gettext("Starting %s..."), command.c_str()).c_str());
    // A timer left from an earlier command would wipe the new message too soon, so it is removed
    // and the full 10000 ms start again. After two commands in a row, the second message stays for
    // ten seconds.
    if (footer_timer_)
        XtRemoveTimeOut(footer_timer_);
    footer_timer_ = XtAppAddTimeOut(get_app_context(), 10000, clear_footer_timeout, &footer_timer_);
}
