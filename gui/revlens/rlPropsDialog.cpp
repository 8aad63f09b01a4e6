/*
 * Builds the Options dialog and carries settings between its widgets and the RevlensProps from
 * get_props. reset_values fills the widgets from the properties; apply_props goes the other way
 * and raises a changed flag for some of the fields that differ. RL_props_apply then reads and
 * clears those flags to decide whether the file list and the history window need refreshing. OK
 * and Apply both go through RL_props_set_default, which applies first and then stores the
 * defaults, while Cancel only closes the dialog.
 */
#include "rlPropsDialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <libintl.h>
#include <memory>
#include <string>

#include "Caption.h"
#include "DwHelp.h"
#include "mgui_dialogs.h"
#include "props.h"
#include "rlBaseWin.h"
#include "rlHistory.h"
#include "rlFileList.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

// The caller owns the returned string and must free it with XmStringFree.
XmString xms(const char *text) { return XmStringCreateLocalized(const_cast<char *>(tr(text))); }

Widget labelled(const char *name, WidgetClass cls, Widget parent, const char *label)
{
    XmString s = xms(label);
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

// Radio behaviour makes a user's click on one toggle release the others. It does not do so for
// states set through set, which is why the reset methods set every toggle of a group explicitly.
Widget radio(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNradioBehavior, True, XmNpacking,
                                   XmPACK_COLUMN, nullptr);
}

Widget toggle(const char *name, Widget parent, const char *label)
{
    return labelled(name, xmToggleButtonWidgetClass, parent, label);
}

// Sets the state without notification, so no value-changed callback runs. The constructor depends
// on this: those callbacks call get_props_popup, which would start building another dialog while
// RL_Props is still empty. The price is that code using set must adjust dependent sensitivity
// itself.
void set(Widget t, bool on) { XmToggleButtonSetState(t, on ? True : False, False); }
bool is_set(Widget t) { return XmToggleButtonGetState(t) == True; }

// The one Options dialog.
std::unique_ptr<RL_props_obj> RL_Props;

// The dialog closes whether or not the defaults could be stored; the error dialog hangs from the
// main window's shell and not from this one.
void ok_cb(Widget, XtPointer, XtPointer)
{
    RL_props_set_default();
    get_props_popup().unmanage();
}
void apply_cb(Widget, XtPointer, XtPointer) { RL_props_set_default(); }
void reset_cb(Widget, XtPointer, XtPointer) { RL_props_reset(); }
void cancel_cb(Widget, XtPointer, XtPointer) { get_props_popup().unmanage(); }
void help_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("OptionsDiBox"), 0); }

// Only the toggle that becomes set acts.
bool becomes_set(XtPointer call) { return static_cast<XmToggleButtonCallbackStruct *>(call)->set; }
// Confirmation concerns only the check-out made by a double click, so its toggle is greyed while a
// double click shows the history.
void history_tgl_cb(Widget, XtPointer, XtPointer call)
{
    if (becomes_set(call))
        XtSetSensitive(get_props_popup().dbl_clk_tgl, False);
}
void toggle_state_tgl_cb(Widget, XtPointer, XtPointer call)
{
    if (becomes_set(call))
        XtSetSensitive(get_props_popup().dbl_clk_tgl, True);
}
// Serves both history information toggles: ON is null for the per-SID one and nonzero for the
// entire history, the only choice for which the command field is enabled.
void per_sid_cb(Widget, XtPointer on, XtPointer call)
{
    if (!becomes_set(call))
        return;
    const Boolean sensitive = on ? True : False;
    XtSetSensitive(get_props_popup().sccs_cmd_label, sensitive);
    XtSetSensitive(get_props_popup().sccs_cmd_text, sensitive);
}

// The field stays managed even when hidden, so it keeps its place in the layout. Mapping needs a
// window and is done directly only once the widget is realized; before that, XmNmappedWhenManaged
// decides what happens at realization.
void show_editor_text(Widget text, bool shown)
{
    if (XtIsRealized(text))
        shown ? XtMapWidget(text) : XtUnmapWidget(text);
    XtVaSetValues(text, XmNmappedWhenManaged, shown ? True : False, nullptr);
    XtManageChild(text);
}

// CHOICE is the button's index stored in the pointer itself, not an address.
void editor_cb(Widget, XtPointer choice, XtPointer)
{
    show_editor_text(get_props_popup().editor_text, static_cast<Editor>(reinterpret_cast<long>(choice)) == Editor::other);
}

// Both arrays must keep the order of the Editor values, since an index here is cast to Editor and
// back. Another editor also means raising the count of five in the loops and the size of
// editor_btn.
const char *const editor_labels[] = {"Padwrite", "Vi", "Emacs", "Emacsclient", "Other"};
const char *const editor_names[] = {"txt_editor_btn", "vi_editor_btn", "emacs_editor_btn", "emacsclnt_editor_btn",
                                    "other_editor_btn"};

Widget caption_row(Widget cap, const char *name, const char *label)
{
    return labelled(name, xmLabelWidgetClass, cap, label);
}
}  // namespace

// The widgets must exist before reset_values can fill them.
RL_props_obj::RL_props_obj(Widget parent, RevlensProps &props) : props_(props)
{
    build(parent);
    reset_values();
}

void RL_props_obj::build(Widget parent)
{
    shell = XtVaCreatePopupShell("options_dlg_sh", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Versioning: Options"), XmNallowShellResize, True, nullptr);
    // Without automatic unmanaging, the dialog does not take itself down on a button press; ok_cb
    // and cancel_cb close it, and Apply and Reset leave it open.
    dialog_1 = XtVaCreateWidget("dialog_1", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE, XmNautoUnmanage, False,
                                nullptr);
    XtAddCallback(dialog_1, XmNhelpCallback, help_cb, nullptr);
    const struct {
        const char *name, *label;
        XtCallbackProc cb;
    } buttons[] = {{"okay_btn", "OK", ok_cb},
                   {"apply_btn", "Apply", apply_cb},
                   {"reset_btn", "Reset", reset_cb},
                   {"cancel_btn", "Cancel", cancel_cb},
                   {"help_btn", "Help", help_cb}};
    for (const auto &b : buttons)
        XtAddCallback(labelled(b.name, xmPushButtonWidgetClass, dialog_1, b.label), XmNactivateCallback, b.cb,
                      nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, dialog_1, nullptr);
    Widget cap = XtVaCreateManagedWidget("cap1", dwCaptionWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);

    caption_row(cap, "m_fl_label", "Main Filelist:");
    Widget rd_1 = radio("rd_1", cap);
    // The position in rd_1_tg is the List_method value, both when applying and when resetting, so
    // the toggles must stay in the order of that enum.
    rd_1_tg[0] = toggle("rd_1_tg_1", rd_1, "List all files Under SCCS Control");
    rd_1_tg[1] = toggle("rd_1_tg_2", rd_1, "List only files which are checked out");
    rd_1_tg[2] = toggle("rd_1_tg_3", rd_1, "List only files which are checked in");

    caption_row(cap, "db_cl_label", "Double Click Action:");
    Widget rowcol1 = XtVaCreateManagedWidget("rowcol1", xmRowColumnWidgetClass, cap, nullptr);
    Widget rd_2 = radio("rd_2", rowcol1);
    rd_2_tgl_1 = toggle("rd_2_tgl_1", rd_2, "Show File History");
    rd_2_tg_2 = toggle("rd_2_tg_2", rd_2, "Toggle SCCS State");
    XtAddCallback(rd_2_tgl_1, XmNvalueChangedCallback, history_tgl_cb, nullptr);
    XtAddCallback(rd_2_tg_2, XmNvalueChangedCallback, toggle_state_tgl_cb, nullptr);
    dbl_clk_tgl = toggle("dbl_clk_tgl", rowcol1, "Confirm Double Click Check Out");

    caption_row(cap, "hist_label", "History Graph: ");
    Widget opt_row_col = XtVaCreateManagedWidget("opt_row_col", xmRowColumnWidgetClass, cap, nullptr);
    tgl_btn_1 = toggle("tgl_btn_1", opt_row_col, "Show Removed Deltas");
    tgl_btn_2 = toggle("tgl_btn_2", opt_row_col, "Show Branch Closure");

    caption_row(cap, "hist_info_label", "History Information:");
    Widget rd_3 = radio("rd_3", cap);
    rd_3_tg_1 = toggle("rd_3_tg_1", rd_3, "Show Per-SID Information");
    rd_3_tg_2 = toggle("rd_3_tg_2", rd_3, "Show Entire File History");
    // The client data tells per_sid_cb which toggle called: null here, 1 for the entire history.
    XtAddCallback(rd_3_tg_1, XmNvalueChangedCallback, per_sid_cb, nullptr);
    XtAddCallback(rd_3_tg_2, XmNvalueChangedCallback, per_sid_cb, reinterpret_cast<XtPointer>(1L));

    sccs_cmd_label = caption_row(cap, "sccs_cmd_label", "SCCS File History command:");
    sccs_cmd_text = XtVaCreateManagedWidget("sccs_cmd_text", xmTextFieldWidgetClass, cap, nullptr);

    Widget opt_pulld = XmCreatePulldownMenu(form, const_cast<char *>("opt_pulld"), nullptr, 0);
    for (int i = 0; i < 5; ++i) {
        editor_btn[i] = labelled(editor_names[i], xmPushButtonWidgetClass, opt_pulld, editor_labels[i]);
        XtAddCallback(editor_btn[i], XmNactivateCallback, editor_cb, reinterpret_cast<XtPointer>(static_cast<long>(i)));
    }
    caption_row(cap, "opt_edt_label", "Editor of Choice");
    // The option menu takes its choices from the pulldown, which must therefore be built first.
    Arg args[] = {{const_cast<char *>(XmNsubMenuId), reinterpret_cast<XtArgVal>(opt_pulld)}};
    opt_edt_menu = XmCreateOptionMenu(cap, const_cast<char *>("opt_edt_menu"), args, 1);
    // The caption row already carries the label, so the option menu's own label gadget is hidden.
    XtUnmanageChild(XmOptionLabelGadget(opt_edt_menu));
    XtManageChild(opt_edt_menu);
    // The blank label fills the place that the other rows give to their label.
    XmString blank = XmStringCreateLocalized(const_cast<char *>(" "));
    XtVaCreateManagedWidget("editor_text_label", xmLabelWidgetClass, cap, XmNlabelString, blank, nullptr);
    XmStringFree(blank);
    editor_text = XtVaCreateManagedWidget("editor_text", xmTextFieldWidgetClass, cap, nullptr);
}

// Made on the first error, so a session without one never creates it.
Wsk_mgui_prompt_dialogs &RL_props_obj::error_dialog()
{
    if (!error_) {
        const Wsk_arg labels[] = {{XmNokLabelString, tr("OK")}, {XmNcancelLabelString, tr("Cancel")}};
        Widget top = get_basewin().top_shell;
        error_ = std::make_unique<Wsk_mgui_prompt_dialogs>(top, XtWidgetToApplicationContext(top),
                                                           tr("Versioning: Error Dialog"), labels, 2, XmDIALOG_ERROR);
    }
    return *error_;
}

void RL_props_obj::manage()
{
    XtManageChild(dialog_1);
    // This comes after managing because the dialog has its windows by then and the field can be
    // mapped or unmapped at once. The stored editor decides, not the button currently shown in the
    // menu.
    show_editor_text(editor_text, props_.editor == Editor::other);
}

void RL_props_obj::unmanage() { XtUnmanageChild(dialog_1); }

void RL_props_obj::apply_props()
{
    apply_listing_method();
    apply_editor();
    apply_dbl_click();
    apply_graph_method();
    apply_history_info();
    apply_prs_cmd();
}

namespace {
// Copies VALUE into FIELD and raises CHANGED only on a difference. The flag is never lowered here:
// after 0 becomes 1, a second call with 1 leaves it raised until RL_props_apply clears it.
void take(int &field, int &changed, int value)
{
    if (field != value) {
        field = value;
        changed = 1;
    }
}
}  // namespace

// With no toggle set the method falls back to listing all; with the third one set, index 2 becomes
// the List_method.
void RL_props_obj::apply_listing_method()
{
    List_method method = List_method::all;
    for (int i = 0; i < 3; ++i)
        if (is_set(rd_1_tg[i]))
            method = static_cast<List_method>(i);
    if (method != props_.list_method) {
        props_.list_method = method;
        props_.list_method_changed = 1;
    }
}

// XmNmenuHistory holds the button last chosen in the option menu. If it matches none of the five,
// the previous editor is kept.
void RL_props_obj::apply_editor()
{
    Widget chosen = nullptr;
    XtVaGetValues(opt_edt_menu, XmNmenuHistory, &chosen, nullptr);
    for (int i = 0; i < 5; ++i)
        if (editor_btn[i] == chosen)
            props_.editor = static_cast<Editor>(i);
    if (props_.editor == Editor::other) {
        // The text field returns an allocated copy, which has to be released with XtFree after it
        // has been copied into the property.
        char *t = XmTextFieldGetString(editor_text);
        props_.editor_cmd = t ? t : "";
        XtFree(t);
    } else {
        // For the listed editors the command comes from the table function, and whatever stands in
        // the text field is ignored.
        props_.editor_cmd = RevlensProps::editor_command(props_.editor);
    }
}

void RL_props_obj::apply_dbl_click()
{
    const Dbl_click click = is_set(rd_2_tg_2) ? Dbl_click::toggle_state : Dbl_click::history;
    // The confirmation setting is read only while toggling is chosen; under the history action its
    // toggle is greyed and the earlier value stays.
    if (click == Dbl_click::toggle_state)
        props_.confirm_co = is_set(dbl_clk_tgl);
    if (click != props_.dbl_click) {
        props_.dbl_click = click;
        props_.dbl_click_changed = 1;
    }
}

void RL_props_obj::apply_graph_method()
{
    take(props_.history_show_rmdel, props_.history_show_rmdel_changed, is_set(tgl_btn_1));
    take(props_.history_show_closure, props_.history_show_closure_changed, is_set(tgl_btn_2));
}

void RL_props_obj::apply_history_info()
{
    take(props_.history_per_sid_info, props_.history_per_sid_info_changed, is_set(rd_3_tg_1) ? 1 : 0);
}

void RL_props_obj::apply_prs_cmd()
{
    if (char *t = XmTextFieldGetString(sccs_cmd_text)) {
        props_.history_command = t;
        XtFree(t);
    }
}

// Overwrites edits that were not applied with the current properties; nothing is read back from
// the stored defaults.
void RL_props_obj::reset_values()
{
    reset_listing_method();
    reset_editor();
    reset_dbl_click();
    reset_graph_method();
    reset_history_info();
    reset_prs_cmd();
}

void RL_props_obj::reset_listing_method()
{
    for (int i = 0; i < 3; ++i)
        set(rd_1_tg[i], static_cast<int>(props_.list_method) == i);
}

void RL_props_obj::reset_editor()
{
    // The editor value indexes editor_btn directly, so it must lie between 0 and 4.
    XtVaSetValues(opt_edt_menu, XmNmenuHistory, editor_btn[static_cast<int>(props_.editor)], nullptr);
    XmTextFieldSetString(editor_text, const_cast<char *>(props_.editor_cmd.c_str()));
    show_editor_text(editor_text, props_.editor == Editor::other);
}

void RL_props_obj::reset_dbl_click()
{
    const bool toggle_state = props_.dbl_click == Dbl_click::toggle_state;
    set(rd_2_tg_2, toggle_state);
    set(rd_2_tgl_1, !toggle_state);
    // history_tgl_cb and toggle_state_tgl_cb do not run for states set by the program, so the
    // sensitivity is repeated here.
    XtSetSensitive(dbl_clk_tgl, toggle_state ? True : False);
    set(dbl_clk_tgl, props_.confirm_co);
}

void RL_props_obj::reset_graph_method()
{
    set(tgl_btn_1, props_.history_show_rmdel);
    set(tgl_btn_2, props_.history_show_closure);
}

void RL_props_obj::reset_history_info()
{
    set(rd_3_tg_1, props_.history_per_sid_info);
    set(rd_3_tg_2, !props_.history_per_sid_info);
    // Done by hand for the same reason as in reset_dbl_click; it must agree with what per_sid_cb
    // does on a click.
    XtSetSensitive(sccs_cmd_label, props_.history_per_sid_info ? False : True);
    XtSetSensitive(sccs_cmd_text, props_.history_per_sid_info ? False : True);
}

void RL_props_obj::reset_prs_cmd()
{
    XmTextFieldSetString(sccs_cmd_text, const_cast<char *>(props_.history_command.c_str()));
}

// The dialog is built on the first call, which needs the base window's shell to exist.
RL_props_obj &get_props_popup()
{
    if (!RL_Props)
        RL_Props = std::make_unique<RL_props_obj>(get_basewin().top_shell, get_props());
    return *RL_Props;
}

void RL_props_reset()
{
    get_props_popup().reset_values();
    RL_basewin_set_title(get_props());
}

// Takes the widget values over for this session and refreshes only what they affect. The busy
// state set at the start is lifted by the last call, so a return added in between would leave all
// windows busy.
void RL_props_apply()
{
    RevlensProps &props = get_props();
    busy_all_windows(true, tr("Applying new properties..."));
    get_props_popup().apply_props();
    // Either change leads to one and the same list update, so both flags are tested and cleared
    // together, before the update runs.
    if (props.list_method_changed || props.dbl_click_changed) {
        props.list_method_changed = props.dbl_click_changed = 0;
        get_filelist().update_list();
    }
    // The history flags are grouped likewise: several changed options cause a single call to
    // RL_history_follow_props.
    if (props.history_show_rmdel_changed || props.history_show_closure_changed ||
        props.history_per_sid_info_changed || props.history_command_changed) {
        props.history_show_rmdel_changed = props.history_show_closure_changed = 0;
        props.history_per_sid_info_changed = props.history_command_changed = 0;
        RL_history_follow_props();
    }
    busy_all_windows(false, "   ");
}

// Applying comes first, so the new values hold for this session even when storing them fails.
// store_defaults fills the message in both cases: on success it goes to the left footer, on
// failure to the error dialog.
void RL_props_set_default()
{
    RL_basewin_obj &w = get_basewin();
    RevlensProps &props = get_props();
    RL_props_apply();
    std::string message;
    if (props.store_defaults(message)) {
        w.setLeftFooter(message.c_str());
    } else {
        get_props_popup().error_dialog().show_dialog(message.c_str(), XmDIALOG_PRIMARY_APPLICATION_MODAL);
    }
    RL_basewin_set_title(props);
}
