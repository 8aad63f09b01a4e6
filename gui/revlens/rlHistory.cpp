/*
 * Builds and runs the file history window: its menus, the delta graph, the details pane or textual
 * history below it, and the SCCS operations on the selected deltas. One window lives in
 * RL_History, made on first use by get_history_popup. load_file reads a file into the graph's
 * Sfile and load_graph draws it; after that selection_changed decides which menu items work and
 * what the lower pane shows. Menu items reach the members through run_action. Checkout and checkin
 * end in update_graph, which replaces the Sfile, so no reference into the old one may be used
 * after it.
 */
#include "rlHistory.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdio>
#include <cstring>
#include <libintl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Caption.h"
#include "DwHelp.h"
#include "HelpCascadeButton.h"
#include "ScrolledLabel.h"
#include "mgui_children.h"
#include "mgui_dialogs.h"
#include "mgui_paths.h"
#include "mgui_util.h"
#include "mgui_xargs.h"
#include "props.h"
#include "rlBaseWin.h"
#include "rlCommands.h"
#include "rlDeltaPair.h"
#include "rlDialogs.h"
#include "rlFileList.h"
#include "rlOutput.h"
#include "rlUtil.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {
// The history window's Help names its own version (the base window's is the program's).
constexpr const char *history_help_version = "2.0 Beta";
// Checkin comments pass through cut_at_char with this limit before check_in hands them on.
constexpr std::size_t comment_limit = 1024;
// This text is also a lookup key: gray_item finds the menu item by its translated label, so
// creating and graying the item must use the same constant.
const char *const merge_label = "Merge branches...";
const char *const checkout_error = "There was an error checking\nout one or more files. To see\nthe command output, "
                                   "select\nView->Command Output.";
const char *const checkin_error = "There was an error checking\nin one or more files. To see\nthe command output, "
                                  "select\nView->Command Output\nin Revlens pane.";

// Owns the window, null until get_history_popup makes it. The menu callbacks use it unchecked,
// which holds because the widgets that call them are made by the window itself.
std::unique_ptr<RL_history_obj> RL_History;

const char *tr(const char *text) { return dgettext("revlens", text); }

// The first snprintf writes nothing and returns the length; one more byte holds the terminator.
// "Can't select Default Delta, %s" with "1.2" gives 31 characters and a buffer of 32. The
// arguments go through C varargs, so strings must be passed as c_str(), and a translated FMT must
// keep the same conversions.
template <class... A> std::string format(const char *fmt, A... args)
{
    std::vector<char> buf(std::snprintf(nullptr, 0, fmt, args...) + 1);
    std::snprintf(buf.data(), buf.size(), fmt, args...);
    return buf.data();
}

// XtVaSetValues leaves the compound string with the caller, and a Motif label keeps its own copy,
// so it is freed here.
void set_label(Widget w, const std::string &text)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

using Action = void (RL_history_obj::*)();

// Runs the window's member given as client data.
void run_action(Widget, XtPointer action, XtPointer)
{
    (RL_History.get()->*(*static_cast<Action *>(action)))();
}

Widget labelled(WidgetClass cls, const char *name, Widget parent, const char *label)
{
    Widget w = XtVaCreateManagedWidget(name, cls, parent, nullptr);
    set_label(w, tr(label));
    return w;
}

// A pointer to member does not fit in an XtPointer, so the callback gets the address of an Action
// instead. That Action must outlive the menu, which is why the operations below are constants at
// namespace scope.
Widget item(Widget menu, const char *name, const char *label, const Action *action)
{
    Widget b = labelled(xmPushButtonWidgetClass, name, menu, label);
    XtAddCallback(b, XmNactivateCallback, run_action, const_cast<Action *>(action));
    return b;
}

// Returns the cascade button and hands the pulldown back through MENU, since the callers need the
// pulldown to add items. The pulldown is not managed here; the button posts it.
Widget cascade(Widget bar, const char *name, const char *pulldown, const char *label, Widget &menu)
{
    menu = XmCreatePulldownMenu(bar, const_cast<char *>(pulldown), nullptr, 0);
    Widget c = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
    set_label(c, tr(label));
    return c;
}

// The callback keeps the pointer, not a copy of the text, so TOPIC must live as long as the
// widget. The callers pass string literals.
void help_topic(Widget w, const char *topic)
{
    XtAddCallback(w, XmNhelpCallback, [](Widget w, XtPointer topic, XtPointer) {
        HelpOnTopic(w, static_cast<const char *>(topic), 0);
    }, const_cast<char *>(topic));
}

void clear_text_widget(Widget text)
{
    XmTextSetString(text, const_cast<char *>(""));
    XmTextSetInsertionPosition(text, 0);
}

void set_sensitive(Widget w, bool on)
{
    if (on)
        Wsk_mgui_util::ungray_out_widget(w);
    else
        Wsk_mgui_util::gray_out_widget(w);
}

// A value row of a caption: the caption label and its value.
Widget value_row(Widget caption, const char *name, const char *label, const char *value_name, bool scrolled)
{
    labelled(xmLabelWidgetClass, name, caption, label);
    Widget v = XtVaCreateManagedWidget(value_name, scrolled ? dwScrolledLabelWidgetClass : xmLabelWidgetClass,
                                       caption, DwNstretchHorizontal, True, nullptr);
    set_label(v, " ");
    return v;
}

// The operations bound to menu items (client data of run_action).
const Action RL_history_checkout = &RL_history_obj::check_out_selected_deltas;
const Action RL_history_checkin = &RL_history_obj::show_checkin;
const Action RL_history_weavediff_deltas = &RL_history_obj::diff_selected_deltas;
const Action RL_history_weavediff_branches = &RL_history_obj::merge_selected_deltas;
const Action RL_history_view_contents = &RL_history_obj::view_contents;
const Action RL_history_view_diff_output = &RL_history_obj::view_diff_output;
const Action RL_history_select_default_delta = &RL_history_obj::select_default_delta;
const Action RL_history_show_entire_history = &RL_history_obj::show_entire_history;
const Action RL_history_show_per_delta_info = &RL_history_obj::show_per_delta_info;
const Action RL_history_reload_file = &RL_history_obj::reload_file;
const Action do_hide = &RL_history_obj::hide;

// The View menu's decoration toggles: each sets its property and loads the file again.
void RL_history_show_includes() { RL_History->set_decoration(&RevlensProps::history_show_closure, true); }
void RL_history_hide_includes() { RL_History->set_decoration(&RevlensProps::history_show_closure, false); }
void RL_history_show_rmdel() { RL_History->set_decoration(&RevlensProps::history_show_rmdel, true); }
void RL_history_hide_rmdel() { RL_History->set_decoration(&RevlensProps::history_show_rmdel, false); }
void RL_history_show_leafs() { RL_History->set_decoration(&RevlensProps::show_leafs, true); }
void RL_history_hide_leafs() { RL_History->set_decoration(&RevlensProps::show_leafs, false); }

// Ties one toggle to its property. The member pointer lets reset_view_menu read the state without
// knowing which property it is, while show and hide write it through set_decoration.
struct Decoration_toggle {
    const char *name, *label;
    int RevlensProps::*field;  // what the toggle shows
    void (*show)(), (*hide)();
};
// The order matters: build and reset_view_menu walk this table by index alongside their own arrays
// of the three toggle widgets. A new row needs an entry at the same position in both arrays and a
// larger loop bound.
const Decoration_toggle decoration_toggles[] = {
    {"hd_br_cls_tgl", "Branch Closure", &RevlensProps::history_show_closure, RL_history_show_includes, RL_history_hide_includes},
    {"hd_sh_rm_dlt_tgl", "Removed Deltas", &RevlensProps::history_show_rmdel, RL_history_show_rmdel, RL_history_hide_rmdel},
    {"hd_mk_um_tgl", "Mark Unmerged deltas", &RevlensProps::show_leafs, RL_history_show_leafs, RL_history_hide_leafs},
};

// Motif has already flipped the toggle when this runs, so "set" is the new state and picks which
// of the two functions to call.
void decoration_cb(Widget, XtPointer toggle, XtPointer call)
{
    const auto *t = static_cast<const Decoration_toggle *>(toggle);
    (static_cast<XmToggleButtonCallbackStruct *>(call)->set ? t->show : t->hide)();
}

// The values follow the field order of Hist_decorations, removed deltas first, which differs from
// the order of the toggles in the menu.
Hist_decorations decorations()
{
    const RevlensProps &p = get_props();
    return {p.history_show_rmdel != 0, p.history_show_closure != 0, p.show_leafs != 0};
}

// Motif allocates the returned text, so it is copied and then released with XtFree, which accepts
// null.
std::string text_of(Widget text_field)
{
    char *t = XmTextFieldGetString(text_field);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

}  // namespace

// Brings the base window's file list up to date after a checkout or checkin. The loaded entry, if
// there is one, gets a freshly read Sfile. With List_method::all just that entry is redrawn; with
// another method the whole list is updated, even when PATH is not among the loaded directories.
void refresh_list_entry(const std::string &path)
{
    Filelist &list = get_filelist();
    if (Stfile *e = get_loaded_dirs().find_file(path)) {
        e->sfile = std::make_unique<Sfile>(path, Sfile::read_history);
        if (get_props().list_method == List_method::all)
            list.update_file(*e);
    }
    if (get_props().list_method != List_method::all)
        list.update_list();
}

namespace {
// The client data is the button that was pressed; check_in compares it to decide whether the
// dialog closes afterwards.
void RL_history_do_ci(Widget, XtPointer button, XtPointer) { RL_History->check_in(static_cast<Widget>(button)); }
}  // namespace

RL_history_obj::RL_history_obj(Widget parent) { build(parent); }

RL_history_obj::~RL_history_obj() = default;

// The scrollbars come from the scrolled window around AREA. The callback captures this window,
// which owns the graph.
void RL_history_obj::deltatree_create(Widget area, Widget hscroll, Widget vscroll)
{
    graph_ = std::make_unique<Histgraph>(area, hscroll, vscroll);
    graph_->on_selection = [this] { selection_changed(); };
}

// Needs graph_, so deltatree_create must have run. The items share their actions with the menu
// bar, and their labels let gray_item find them in either menu.
void RL_history_obj::create_hist_menu(Widget area)
{
    // The canvas posts the menu itself.
    Arg popup_args[1];
    XtSetArg(popup_args[0], XmNpopupEnabled, XmPOPUP_DISABLED);
    popup_menu = XmCreatePopupMenu(area, const_cast<char *>("histWinPopupMenu"), popup_args, 1);
    item(popup_menu, "pop_ck_btn", checkout_label, &RL_history_checkout);
    item(popup_menu, "pop_ckin_btn", checkin_label, &RL_history_checkin);
    item(popup_menu, "pop_merge_btn", merge_label, &RL_history_weavediff_branches);
    graph_->set_popup(popup_menu);
}

// Creates all widgets once, without showing them: the shell has XmNmappedWhenManaged off, so it
// can be realized and its form managed while it stays invisible until show. Deleting the window
// from the window manager unmaps it, so the same widgets serve the next show.
void RL_history_obj::build(Widget parent)
{
    shell = XtVaCreatePopupShell("file_history_dlg_sh", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Versioning: History"), XmNmappedWhenManaged, False, XmNdeleteResponse,
                                 XmUNMAP, nullptr);
    hist_form = XtVaCreateWidget("hist_form", xmFormWidgetClass, shell, nullptr);
    Widget bar = XmCreateMenuBar(hist_form, const_cast<char *>("display_cas"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    vw_cas = cascade(bar, "vw_cas", "vw_pull", "View", vw_pull);
    use_wd_btn = item(vw_pull, "use_wd_btn", "Diff in Merging Window", &RL_history_weavediff_deltas);
    view_diff_btn = item(vw_pull, "view_diff_btn", "Diff in Text Window", &RL_history_view_diff_output);
    vw_btn = item(vw_pull, "vw_btn", "Show File Contents", &RL_history_view_contents);
    XtVaCreateManagedWidget("menu_sep_1", xmSeparatorWidgetClass, vw_pull, nullptr);
    sh_txt_hist_btn = item(vw_pull, "sh_txt_hist_btn", "Textual History", &RL_history_show_entire_history);
    sh_dlt_hist_btn = item(vw_pull, "sh_dlt_hist_btn", "Selected Delta Info", &RL_history_show_per_delta_info);
    XtVaCreateManagedWidget("menu_sep_2", xmSeparatorWidgetClass, vw_pull, nullptr);
    item(vw_pull, "sel_defl_dlt_btn", "Default Delta", &RL_history_select_default_delta);
    // Same order as decoration_toggles; the loop fills the members through these pointers.
    Widget *toggles[] = {&hd_br_cls_tgl, &hd_sh_rm_dlt_tgl, &hd_mk_um_tgl};
    for (int i = 0; i < 3; ++i) {
        const Decoration_toggle &t = decoration_toggles[i];
        *toggles[i] = labelled(xmToggleButtonWidgetClass, t.name, vw_pull, t.label);
        // The client data points into the static table, so it stays valid for as long as the
        // toggle can call back.
        XtAddCallback(*toggles[i], XmNvalueChangedCallback, decoration_cb, const_cast<Decoration_toggle *>(&t));
    }
    ks_cas = cascade(bar, "ks_cas", "ks_pull", "Version", ks_pull);
    ck_btn = item(ks_pull, "ck_btn", checkout_label, &RL_history_checkout);
    ckin_btn = item(ks_pull, "ckin_btn", checkin_label, &RL_history_checkin);
    Widget help = XtVaCreateManagedWidget("fh_help_cas", dwHelpCascadeButtonWidgetClass, bar, nullptr);
    set_label(help, tr("Help"));
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
    XtAddCallback(help, "spare1Callback", showVideoOverviewProc, nullptr);
    // wsk_find_run_dir may leave this null; the help then gets the current directory.
    const char *run_dir = nullptr;
    wsk_find_run_dir(&run_dir);
    cwConfigHelp(help, revlens_version, run_dir ? run_dir : ".");
    XtVaSetValues(help, "appVersion", history_help_version, nullptr);

    ftr = XtVaCreateManagedWidget("ftr", dwScrolledLabelWidgetClass, hist_form, XmNbottomAttachment, XmATTACH_FORM,
                                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    set_label(ftr, "   ");
    history_dlg = XtVaCreateManagedWidget("history_dlg", xmMessageBoxWidgetClass, hist_form, XmNdialogType,
                                          XmDIALOG_TEMPLATE, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, bar,
                                          XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ftr,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    Widget close = labelled(xmPushButtonWidgetClass, "hist_close_btn", history_dlg, "Close");
    XtAddCallback(close, XmNactivateCallback, run_action, const_cast<Action *>(&do_hide));
    Widget fm1 = XtVaCreateManagedWidget("hist_fm_1", xmFormWidgetClass, history_dlg, nullptr);
    Widget cap = XtVaCreateManagedWidget("hist_cap1", dwCaptionWidgetClass, fm1, XmNbottomAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    labelled(xmLabelWidgetClass, "fl_label", cap, "Filename:");
    fl_txt_fld = XtVaCreateManagedWidget("fl_txt_fld", xmTextFieldWidgetClass, cap, DwNstretchHorizontal, True,
                                         nullptr);
    XtAddCallback(fl_txt_fld, XmNactivateCallback, run_action, const_cast<Action *>(&RL_history_reload_file));
    Widget sash = XtVaCreateManagedWidget("hist_sash", xmPanedWindowWidgetClass, fm1, XmNtopAttachment,
                                          XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, cap,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    Widget scl = XtVaCreateManagedWidget("hist_scl_win", xmScrolledWindowWidgetClass, sash, XmNscrollingPolicy,
                                         XmAUTOMATIC, XmNwidth, 620, XmNheight, 200, nullptr);
    Widget area = XtVaCreateManagedWidget("hist_draw_win", xmDrawingAreaWidgetClass, scl, XmNwidth, 600, XmNheight,
                                          180, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    Widget fm4 = XtVaCreateManagedWidget("hist_fm_4", xmFormWidgetClass, sash, XmNheight, 240, nullptr);
    frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, fm4, XmNtopAttachment, XmATTACH_FORM,
                                    XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                    XmNrightAttachment, XmATTACH_FORM, nullptr);
    details_label = XtVaCreateManagedWidget("details_label", xmLabelWidgetClass, frame, XmNchildType,
                                            XmFRAME_TITLE_CHILD, nullptr);
    set_label(details_label, tr("Delta Details"));
    Widget delta_fm = XtVaCreateManagedWidget("hist_delta_fm", xmFormWidgetClass, frame, nullptr);
    // The value rows' scrolled window takes the size of its form (the program scrolls nothing).
    Widget values = XtVaCreateManagedWidget("scrolledWin1", xmScrolledWindowWidgetClass, delta_fm,
                                            XmNscrollingPolicy, XmAPPLICATION_DEFINED, XmNtopAttachment,
                                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget rows = XtVaCreateManagedWidget("form1", xmFormWidgetClass, values, nullptr);
    // Makes one caption row, attached below ABOVE, or to the top of the form when ABOVE is null.
    // In that case the null XmNtopWidget has no effect.
    auto row = [rows](const char *name, Widget above) {
        return XtVaCreateManagedWidget(name, dwCaptionWidgetClass, rows, XmNtopAttachment,
                                       above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above,
                                       XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    };
    Widget w4 = row("widget4", nullptr);
    h_owner_label_value = value_row(w4, "h_owner_label", "Owner:", "h_owner_label_value", true);
    sccs_id_value = value_row(w4, "sccs_id_label", "SCCS Id:", "sccs_id_value", false);
    Widget w6 = row("widget6", w4);
    date_value = value_row(w6, "date_label", "Date:", "date_value", true);
    time_value = value_row(w6, "time_label", "Time:", "time_value", false);
    Widget w8 = row("widget8", w6);
    lines_chng_value = value_row(w8, "lines_chg_label", "Lines Unchanged:", "lines_chng_value", false);
    lines_insert_value = value_row(w8, "lines_insert_label", "Inserted:", "lines_insert_value", false);
    lines_del_value = value_row(w8, "lines_del", "Deleted:", "lines_del_value", false);
    Widget cmt = XtVaCreateManagedWidget("dlt_cmt_label", xmLabelWidgetClass, delta_fm, XmNtopAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    set_label(cmt, tr("Delta Comments"));
    // The first list below fills all ten slots, so one more resource there needs a larger array.
    // Both lists share the array, hence the reset of n between them.
    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    // Long comment lines wrap at the right edge instead of running out of sight.
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, cmt), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNrightWidget, values), ++n;
    // XmCreateScrolledText puts the text in a scrolled window of its own, and the form attachments
    // in the list are meant for that parent.
    dlt_txt = XmCreateScrolledText(delta_fm, const_cast<char *>("dlt_txt"), args, n);
    XtManageChild(dlt_txt);
    n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    hist_txt = XmCreateScrolledText(fm4, const_cast<char *>("hist_txt"), args, n);
    // The parent is the scrolled window made around the text. It is what gets managed and
    // unmanaged to swap the textual history with the details frame; hiding just the text would
    // leave an empty window in place.
    hist_txt_win = XtParent(hist_txt);
    XtManageChild(hist_txt);
    // The frame and this window fill the same form, so one of them is kept unmanaged at a time.
    // The first load picks the one the properties ask for.
    XtUnmanageChild(hist_txt_win);

    help_topic(vw_cas, "histViewmenu");
    help_topic(ks_cas, "HistVersionmenu");
    help_topic(cap, "Filenamefield");
    help_topic(area, "HistGraphpane");
    help_topic(fm4, "DeltaDetailpane");

    // The graph is made on the drawing area after the shell is realized, when the area has its X
    // window. The popup menu then needs the graph, and the calls at the end need all the widgets
    // above.
    XtRealizeWidget(shell);
    XtManageChild(hist_form);
    Widget hscroll = nullptr, vscroll = nullptr;
    XtVaGetValues(scl, XmNhorizontalScrollBar, &hscroll, XmNverticalScrollBar, &vscroll, nullptr);
    deltatree_create(area, hscroll, vscroll);
    create_hist_menu(area);
    error_dialog_ = createErrorDlg(shell, getApplicationContext());
    info_dialog_ = createInfoDlg(shell, getApplicationContext());
    reset_view_menu();
    activate_buttons(0);
}

// Makes the toggles and the two history items agree with the properties, both after build and when
// the properties change elsewhere.
void RL_history_obj::reset_view_menu()
{
    const Widget toggles[] = {hd_br_cls_tgl, hd_sh_rm_dlt_tgl, hd_mk_um_tgl};
    for (int i = 0; i < 3; ++i)
        XmToggleButtonSetState(toggles[i], get_props().*decoration_toggles[i].field != 0, False);
    // The item of the pane already showing is grayed, so the menu offers just the other one.
    const bool per_sid = get_props().history_per_sid_info != 0;
    set_sensitive(sh_txt_hist_btn, per_sid);
    set_sensitive(sh_dlt_hist_btn, !per_sid);
}

// Turns on the mapping that build switched off. It stays on, so later calls just manage the form
// and pop the shell up.
void RL_history_obj::show()
{
    XtVaSetValues(shell, XmNmappedWhenManaged, True, nullptr);
    XtManageChild(hist_form);
    XtPopup(shell, XtGrabNone);
}

// Unmanaging the child of a dialog shell pops the shell down. The checkin dialog goes first
// because it works on the selection of this window.
void RL_history_obj::hide()
{
    if (RL_History_Checkin)
        RL_History_Checkin->hide();
    XtUnmanageChild(hist_form);
}

// Callers often start a long command right after this, and no events are handled during it, so the
// footer is painted now instead of from the event loop.
void RL_history_obj::setHistoryFooter(const std::string &text)
{
    set_label(ftr, text);
    XmUpdateDisplay(shell);
}

void RL_history_obj::busy(bool on)
{
    get_basewin().busy(on);
    if (on)
        Wsk_mgui_util::set_busy_cursor(shell, shell);
    else
        Wsk_mgui_util::set_normal_cursor(shell);
}

// Ends a failed load: shows the reason, undoes the busy(true) of load_file and returns false so
// that the caller can return the result directly.
bool RL_history_obj::refuse(const std::string &text)
{
    setHistoryFooter(text);
    busy(false);
    return false;
}

bool RL_history_obj::graph_shown() const { return graph_->sfile() != nullptr; }

// False when no file has been loaded. The names are compared as they stand, by the collation of
// the locale, with no path lookup.
bool RL_history_obj::file_is_in_popup(const std::string &path) const
{
    Sfile *s = graph_->sfile();
    return s && std::strcoll(s->filename().c_str(), path.c_str()) == 0;
}

// Loads the file named by TEXT and draws its graph. A name refused by the first checks leaves the
// file and graph already shown untouched. A file that passes them but turns out not to be under
// SCCS when read again replaces the old one and leaves the graph without its deltas.
bool RL_history_obj::load_file(const std::string &text)
{
    setHistoryFooter(tr("Loading file history..."));
    busy(true);
    std::string path = text;
    // When TEXT names the file already shown, the checks and the name lookup are skipped, but the
    // file is still read again below. The decoration toggles rely on this to redraw the graph.
    if (!file_is_in_popup(text)) {
        if (text.empty())
            return refuse(tr("You must specify a filename..."));
        path = rl_get_filename(text);
        // Holds the entry made for a file outside the loaded directories, so that entry stays
        // valid until the checks are done.
        std::unique_ptr<Stfile> own;
        Stfile *entry = get_loaded_dirs().find_file(path);
        if (!entry) {
            own = std::make_unique<Stfile>(path, false);
            entry = own.get();
        }
        if (entry->is_dir)
            return refuse(tr("Can not view the history of a directory..."));
        if (path.empty() || !entry->sfile || !entry->sfile->under_sccs())
            return refuse(tr("You must specify a file which is under SCCS control..."));
    }
    graph_->set_sfile(std::make_unique<Sfile>(path, Sfile::read_history));
    XmTextFieldSetString(fl_txt_fld, const_cast<char *>(path.c_str()));
    XmTextFieldSetInsertionPosition(fl_txt_fld, static_cast<XmTextPosition>(path.size()));
    Sfile &s = *graph_->sfile();
    if (!s.under_sccs()) {
        // The order counts: activate_buttons(0) writes its own prompt to the footer, and refuse
        // must come after it so that the reason is what remains.
        graph_->create_graph(decorations());
        activate_buttons(0);
        return refuse(s.error().empty() ? tr("File is not under SCCS control...") : s.error());
    }
    load_graph();
    // Replaces the prompt that activate_buttons(0) left there during load_graph.
    setHistoryFooter(" ");
    busy(false);
    return true;
}

void RL_history_obj::reload_file() { load_file(text_of(fl_txt_fld)); }

// Needs an Sfile with a tree, which load_file has made sure of through under_sccs. The last step
// calls the method of the current mode even if that pane is already up, because it also fills the
// pane for the new file.
void RL_history_obj::load_graph()
{
    graph_->create_graph(decorations());
    set_header();
    activate_buttons(0);
    graph_->scroll_to_sid(graph_->sfile()->tree()->default_sid());
    if (get_props().history_per_sid_info)
        show_per_delta_info();
    else
        show_entire_history();
}

// Reads the same file again after a command has changed it. The old Sfile is destroyed here, along
// with the deltas and p-file entries it owned. Unlike load_graph it allows for a missing tree and
// leaves the title and the choice of pane alone.
void RL_history_obj::update_graph()
{
    clear_SID_info();
    const std::string path = graph_->sfile()->filename();
    graph_->set_sfile(std::make_unique<Sfile>(path, Sfile::read_history));
    graph_->create_graph(decorations());
    if (Delta_tree *t = graph_->sfile()->tree())
        graph_->scroll_to_sid(t->default_sid());
}

void RL_history_obj::set_header()
{
    const std::string title = tr("Versioning: File History - ") + graph_->sfile()->get_basename();
    XmString s = XmStringCreateLocalized(const_cast<char *>(title.c_str()));
    XtVaSetValues(history_dlg, XmNdialogTitle, s, nullptr);
    XmStringFree(s);
}

// Grays or restores the item with this label in the popup menu and, if asked, in the Version menu.
// A menu that does not exist or has no such item is skipped. The label is translated first because
// the items were created with translated text.
void RL_history_obj::gray_item(const char *label, bool gray, bool in_version_menu)
{
    for (Widget menu : {popup_menu, in_version_menu ? ks_pull : nullptr}) {
        if (!menu)
            continue;
        if (Widget w = Wsk_mgui_util::get_menu_item_widget(menu, tr(label)))
            set_sensitive(w, !gray);
    }
}

void RL_history_obj::gray_co_menu_item(bool gray) { gray_item(checkout_label, gray, true); }
void RL_history_obj::gray_ci_menu_item(bool gray) { gray_item(checkin_label, gray, true); }
void RL_history_obj::gray_mb_menu_item(bool gray) { gray_item(merge_label, gray, false); }

// STATE says how many deltas are selected: 0, 1, 2, or 3 for more than two. File contents need
// one, the text diff needs two, and the merging window accepts two or more. State 0 also empties
// the details and prompts for a selection; the others blank the footer, so a message meant to stay
// must be set after this call.
void RL_history_obj::activate_buttons(int state)
{
    // State 2 leaves the Version menu as it was; selection_changed grays the checkout and checkin
    // items inside it.
    if (state == 0 || state == 1 || state == 3)
        set_sensitive(ks_cas, state == 1);
    if (state == 3) {
        set_sensitive(ck_btn, false);
        set_sensitive(ckin_btn, false);
    }
    set_sensitive(use_wd_btn, state >= 2);
    set_sensitive(view_diff_btn, state == 2);
    set_sensitive(vw_btn, state == 1);
    if (state == 0) {
        gray_co_menu_item(true);
        gray_ci_menu_item(true);
        gray_mb_menu_item(true);
        clear_SID_info();
        setHistoryFooter(tr("Select a delta to see its history"));
    } else {
        setHistoryFooter(" ");
    }
}

// The checkin dialog is made on demand, so before its first use there is nothing to set.
void RL_history_obj::activate_buttons_checkin_dialog(bool on)
{
    if (!RL_History_Checkin)
        return;
    XtSetSensitive(RL_History_Checkin->chk_dlg_in_btn, on);
    XtSetSensitive(RL_History_Checkin->chk_dlg_apply_btn, on);
}

// Runs whenever the canvas reports a change. activate_buttons sets the state for the number of
// nodes, then the gray calls refine it: one delta can be checked out, one pending edit can be
// checked in, and two leaves can be merged. With several nodes the details show the last one
// selected.
void RL_history_obj::selection_changed()
{
    const auto selected = graph_->selection();
    const std::size_t n = selected.size();
    if (n == 0) {
        activate_buttons(0);
        activate_buttons_checkin_dialog(false);
        return;
    }
    if (n == 1) {
        const bool pending = selected[0].pending;
        activate_buttons(1);
        gray_co_menu_item(pending);
        gray_ci_menu_item(!pending);
        gray_mb_menu_item(true);
        if (pending)
            fill_in_co_SID_info(selected[0].sid);
        else
            fill_in_SID_info(selected[0].sid);
        activate_buttons_checkin_dialog(pending);
    } else {
        activate_buttons(n == 2 ? 2 : 3);
        gray_co_menu_item(true);
        gray_ci_menu_item(true);
        gray_mb_menu_item(true);
        if (n == 2) {
            Sfile &s = *graph_->sfile();
            // A leaf has no child that still exists. If 1.4 is the one child of 1.3 and has been
            // removed, 1.3 counts as a leaf. A SID without a delta in the file does not, so the
            // merge item stays gray for it.
            auto is_leaf = [&](const std::string &sid) {
                const Delta *d = s.find_delta_w_sid(sid.empty() ? s.tree()->default_sid() : sid);
                if (!d)
                    return false;
                for (const Delta *c = d->child; c; c = c->sibling)
                    if (!c->removed)
                        return false;
                return true;
            };
            if (is_leaf(selected[0].sid) && is_leaf(selected[1].sid))
                gray_mb_menu_item(false);
        }
        fill_in_SID_info(selected.back().sid);
    }
    // The text pane holds the history of the whole file, so it is moved to the delta instead of
    // being filled again.
    if (!get_props().history_per_sid_info)
        scroll_to_SID_in_history(selected.back().sid);
}

// Fills the details from the delta, with an empty SID meaning the default delta. An unknown SID
// leaves the fields as they are. Nothing here checks which pane is up, so the labels may be filled
// while hidden.
void RL_history_obj::fill_in_SID_info(const std::string &sid)
{
    Sfile *s = graph_->sfile();
    if (!s || !s->tree())
        return;
    const Delta *d = s->find_delta_w_sid(sid.empty() ? s->tree()->default_sid() : sid);
    if (!d)
        return;
    set_label(sccs_id_value, d->sid);
    set_label(h_owner_label_value, d->user);
    // Splits the stats at the slashes into inserted, deleted and unchanged, each cut to five
    // characters. "00012/00003/00120" gives "00012", then "00003" from position 6 and "00120" from
    // position 12. After the last part the position is the end of the string, so missing parts
    // come out empty.
    std::string counts[3];
    std::size_t at = 0;
    for (auto &c : counts) {
        const std::size_t slash = d->stats.find('/', at);
        c = d->stats.substr(at, std::min<std::size_t>(5, slash == std::string::npos ? std::string::npos : slash - at));
        at = slash == std::string::npos ? d->stats.size() : slash + 1;
    }
    set_label(lines_insert_value, counts[0]);
    set_label(lines_del_value, counts[1]);
    set_label(lines_chng_value, counts[2]);
    char date[32] = "", time[32] = "";
    format_date_time(&d->time, date, time);
    set_label(date_value, date);
    set_label(time_value, time);
    clear_text_widget(dlt_txt);
    // The lines are joined without a separator, just as the delta holds them.
    std::string comments;
    for (const auto &line : d->comments)
        comments += line;
    XmTextSetString(dlt_txt, const_cast<char *>(comments.c_str()));
}

// The counterpart of fill_in_SID_info for a pending edit, whose data comes from the p-file entry.
// It has no line counts or delta comments yet, so those fields are blanked to keep the values of
// the previous selection from staying on.
void RL_history_obj::fill_in_co_SID_info(const std::string &sid)
{
    if (!get_props().history_per_sid_info)
        return;
    const Pfile *e = graph_->sfile()->get_pfile(sid);
    if (!e)
        return;
    set_label(sccs_id_value, e->new_sid);
    set_label(h_owner_label_value, e->user);
    for (Widget w : {lines_insert_value, lines_del_value, lines_chng_value})
        set_label(w, " ");
    std::string date, time;
    format_date_time_p(e->date, e->time, date, time);
    set_label(date_value, date);
    set_label(time_value, time);
    clear_text_widget(dlt_txt);
}

// In the textual mode the fields are out of sight, so they are left alone; show_per_delta_info
// fills them again for a selected delta.
void RL_history_obj::clear_SID_info()
{
    if (!get_props().history_per_sid_info)
        return;
    for (Widget w : {sccs_id_value, h_owner_label_value, date_value, time_value, lines_insert_value,
                     lines_del_value, lines_chng_value})
        set_label(w, " ");
    clear_text_widget(dlt_txt);
}

// The delta line of the textual history: "D", the SID and a blank or a tab.
void RL_history_obj::scroll_to_SID_in_history(const std::string &sid)
{
    // Motif returns a copy that the caller must free.
    char *t = XmTextGetString(hist_txt);
    const std::string text = t ? t : "";
    XtFree(t);
    std::size_t at = std::string::npos;
    for (const char *end : {" ", "\t"})
        at = std::min(at, text.find("D " + sid + end));
    if (at == std::string::npos)
        return;
    XmTextSetInsertionPosition(hist_txt, static_cast<XmTextPosition>(at));
    XmTextShowPosition(hist_txt, static_cast<XmTextPosition>(at));
}

// Empties the pane first, so a missing file or one not under SCCS leaves it blank instead of
// showing the text of the file before. The command comes from the properties.
void RL_history_load_entire_history(RL_history_obj &h)
{
    clear_text_widget(h.hist_txt);
    Sfile *s = h.graph_->sfile();
    if (!s || !s->under_sccs())
        return;
    Sccs_cmd c = s->file_history(get_props().history_command);
    XmTextSetString(h.hist_txt, const_cast<char *>(c.results.c_str()));
    XmTextSetInsertionPosition(h.hist_txt, 0);
}

// Sets the mode before anything is filled, because clear_SID_info and fill_in_co_SID_info do
// nothing while the property is 0.
void RL_history_load_per_sid_info(RL_history_obj &h)
{
    get_props().history_per_sid_info = 1;
    clear_text_widget(h.hist_txt);
    const auto selected = h.graph_->selection();
    if (!selected.empty())
        h.fill_in_SID_info(selected.back().sid);
}

// Switches the lower pane to the text of the whole file. The mode is kept in the properties, so
// the next load_graph comes back to it. The old pane is unmanaged before the other is managed,
// since both fill the same form.
void RL_history_obj::show_entire_history()
{
    set_sensitive(sh_dlt_hist_btn, true);
    set_sensitive(sh_txt_hist_btn, false);
    get_props().history_per_sid_info = 0;
    XtUnmanageChild(frame);
    XtManageChild(hist_txt_win);
    busy(true);
    RL_history_load_entire_history(*this);
    // The text starts at its top after loading, so a delta selected earlier has to be looked up
    // again.
    const auto selected = graph_->selection();
    if (!selected.empty())
        scroll_to_SID_in_history(selected.back().sid);
    busy(false);
}

// The reverse of show_entire_history; RL_history_load_per_sid_info records the mode and fills the
// fields for the last selected node.
void RL_history_obj::show_per_delta_info()
{
    set_sensitive(sh_txt_hist_btn, true);
    set_sensitive(sh_dlt_hist_btn, false);
    XtUnmanageChild(hist_txt_win);
    XtManageChild(frame);
    busy(true);
    RL_history_load_per_sid_info(*this);
    busy(false);
}

// The property must be set before the reload, since decorations() reads it when the graph is
// drawn. The reload takes its name from the filename field.
void RL_history_obj::set_decoration(int RevlensProps::*field, bool on)
{
    get_props().*field = on ? 1 : 0;
    reload_file();
}

// Stops at the first bad SID and reports it both in the command output and in the footer, so
// callers need not name it again. An empty list is valid.
bool RL_history_obj::sids_valid(const std::vector<Histgraph::Selected> &nodes)
{
    for (const auto &n : nodes)
        if (!valid_sid(n.sid)) {
            const std::string text = "Error:  Invalid SID '" + n.sid + "'";
            get_output_popup().report_error(text + "\n");
            setHistoryFooter(text);
            return false;
        }
    return true;
}

// Checks out each selected delta, then shows the new state of the file. All SIDs are checked
// before the first command, so one bad SID means that none is checked out.
void RL_history_obj::check_out_selected_deltas()
{
    const auto selected = graph_->selection();
    if (!graph_->sfile())
        return;
    if (!sids_valid(selected)) {
        info_dialog_->show_dialog(tr(checkout_error), XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    busy(true);
    bool failed = false;
    // One failure does not stop the rest; it is remembered and shown in a single dialog once the
    // display is up to date. The SIDs are copies, so they do not depend on the graph being rebuilt
    // afterwards.
    for (const auto &n : selected) {
        Sccs_cmd c = graph_->sfile()->check_out(n.sid);
        get_output_popup().report_cmd(c);
        failed = failed || c.ret_stat != 0;
    }
    update_graph();
    // The Sfile is fetched again after each step because update_graph has just replaced it.
    refresh_list_entry(graph_->sfile()->filename());
    // Overrides the scroll to the default delta made by update_graph, so that the first pending
    // edit comes into view.
    if (!graph_->sfile()->pfile().empty())
        graph_->scroll_to_sid(graph_->sfile()->pfile().front().new_sid);
    get_basewin().update_commands_menu();
    activate_buttons(0);
    busy(false);
    if (failed)
        info_dialog_->show_dialog(tr(checkout_error), XmDIALOG_FULL_APPLICATION_MODAL);
}

// Makes the dialog on first use as a child of the history shell. The window owns it, and its
// buttons report to RL_history_do_ci.
RL_checkin_obj &get_history_checkin_popup()
{
    RL_history_obj &h = get_history_popup();
    if (!h.RL_History_Checkin)
        h.RL_History_Checkin = std::make_unique<RL_checkin_obj>(h.shell, getApplicationContext(), RL_history_do_ci);
    return *h.RL_History_Checkin;
}

void RL_history_obj::show_checkin()
{
    RL_checkin_obj &dialog = get_history_checkin_popup();
    const auto selected = graph_->selection();
    // A dialog made just now has missed the selection changes before it, so its buttons are set
    // here: active for exactly one pending edit.
    activate_buttons_checkin_dialog(selected.size() == 1 && selected[0].pending);
    dialog.show();
}

// Called by the buttons of the checkin dialog, with the pressed one. It checks in the first
// selected node, reads the file again and refreshes the base window.
void RL_history_obj::check_in(Widget pressed)
{
    const auto selected = graph_->selection();
    if (selected.empty()) {
        RL_History_Checkin->error_dialog->show_dialog(tr("You must select delta from the history graph"),
                                            XmDIALOG_FULL_APPLICATION_MODAL);
        if (pressed == RL_History_Checkin->chk_dlg_in_btn)
            RL_History_Checkin->hide();
        return;
    }
    busy(true);
    const std::string comment = cut_at_char(RL_History_Checkin->comment(), comment_limit);
    get_basewin().setLeftFooter(tr("Checking in selected delta..."));
    Sfile &s = *graph_->sfile();
    // Copied because update_graph destroys the Sfile that S refers to; S must not be used after
    // that call.
    const std::string path = s.filename();
    bool failed = false;
    if (s.pfile_present()) {
        if (const Pfile *e = s.get_pfile(selected.front().sid)) {
            // The SID is taken from the p-file entry found for the selected node, so a checkin
            // runs just for an edit the p-file lists.
            Sccs_cmd c = s.check_in(e->new_sid, comment);
            get_output_popup().report_cmd(c);
            failed = c.ret_stat != 0;
        }
    } else {
        file_not_checked_out_message(s.filename());
        failed = true;
    }
    update_graph();
    refresh_list_entry(path);
    get_basewin().update_commands_menu();
    activate_buttons(0);
    busy(false);
    if (failed)
        info_dialog_->show_dialog(tr(checkin_error), XmDIALOG_FULL_APPLICATION_MODAL);
    // One button closes the dialog when the work is done; any other leaves it open for the next
    // checkin.
    if (pressed == RL_History_Checkin->chk_dlg_in_btn)
        RL_History_Checkin->hide();
}

// Compares the first two selected deltas in the merging window and ignores further ones. If any
// preparing command failed, its output is reported and the window is not started.
void RL_history_obj::diff_selected_deltas()
{
    const auto selected = graph_->selection();
    if (selected.size() < 2 || !graph_->sfile())
        return;
    Pair_request r = prepare_comparison(*graph_->sfile(), selected[0].sid, selected[1].sid);
    for (const auto &c : r.failed)
        get_output_popup().report_cmd(c);
    if (!r.failed.empty())
        return;
    setHistoryFooter(tr("Invoking weavediff to display diffs..."));
    // The callback keeps a plain pointer to this window, so it must not be called once the window
    // is gone.
    r.withdrawn = [this] { setHistoryFooter(""); };
    busy(true);
    const Merge_outcome outcome = get_merge_gui().diff_two_deltas(r);
    busy(false);
    // The message stays in the footer while the comparison is shown; with any other outcome it is
    // cleared at once.
    if (outcome != Merge_outcome::shown)
        setHistoryFooter("");
}

// Merges the first two selected deltas. The work has two phases, preparing the texts and starting
// the merging window, each with its own busy span, so that the normal cursor is back before a
// modal dialog waits for an answer.
void RL_history_obj::merge_selected_deltas()
{
    const auto selected = graph_->selection();
    if (selected.empty() || !graph_->sfile())
        return;
    busy(true);
    std::string error;
    // With a single node selected the second SID is empty, and prepare_merge reports through ERROR
    // what it cannot do.
    Pair_request r = prepare_merge(*graph_->sfile(), selected[0].sid, selected.size() > 1 ? selected[1].sid : "",
                                   error);
    for (const auto &c : r.failed)
        get_output_popup().report_cmd(c);
    busy(false);
    if (!error.empty()) {
        get_basewin().info_dialog->show_dialog(error.c_str(), XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    if (!r.failed.empty())
        return;
    setHistoryFooter(tr("Invoking weavediff to merge deltas..."));
    r.withdrawn = [this] { setHistoryFooter(""); };
    busy(true);
    const Merge_outcome outcome = get_merge_gui().merge_two_deltas(r);
    busy(false);
    if (outcome != Merge_outcome::shown)
        setHistoryFooter("");
    // When the merging window is taken by another comparison, the prepared files are not going to
    // be used, so they are removed here before the user is asked to try again.
    if (outcome == Merge_outcome::busy) {
        r.remove_temporaries();
        info_dialog_->show_dialog(tr("There is a weavediff already running\nfor viewing diffs.\nPlease quit weavediff "
                                     "and start operation again."),
                                  XmDIALOG_FULL_APPLICATION_MODAL);
    }
}

// Opens the text of the last selected delta in an editor.
void RL_history_obj::view_contents()
{
    const auto selected = graph_->selection();
    if (selected.empty() || !sids_valid(selected))
        return;
    Sfile &s = *graph_->sfile();
    const std::string &sid = selected.back().sid;
    // For the edit in progress the editor gets the working file itself, since its text is not yet
    // in the history file. Any other delta is written to a temporary file first.
    if (s.pfile_present() && s.is_next_delta(sid)) {
        busy(true);
        RL_bring_up_editor(s.filename());
        busy(false);
        return;
    }
    std::string name;
    const int fd = rl_make_temp(name);
    // If no temporary file can be made, a refused command stands in for the real one, so both
    // cases continue with one Sccs_cmd. The descriptor is closed before the editor opens the file
    // by name.
    Sccs_cmd c = fd < 0 ? Sccs_cmd::refused({"get"}, "Error:  Cannot create a temporary file\n")
                        : s.get_clear_file(sid, "", fd, name);
    if (fd >= 0)
        close(fd);
    if (c.ret_stat != 0) {
        get_output_popup().report_cmd(c);
        unlink(name.c_str());
        return;
    }
    busy(true);
    RL_bring_up_editor(name, true);
    busy(false);
}

// Writes the diff of the first two selected deltas to a temporary file and opens it in an editor.
// Every return after busy(true) must switch the busy state off again.
void RL_history_obj::view_diff_output()
{
    const auto selected = graph_->selection();
    if (selected.size() < 2 || !sids_valid(selected))
        return;
    busy(true);
    // ret_stat is a wait status, in which exit code 1 usually reads as 256, so it is unpacked
    // below instead of being compared with 1. An exit code of 1 together with error text still
    // counts as a failure.
    Sccs_cmd c = graph_->sfile()->diff_two_deltas(selected[0].sid, selected[1].sid);
    // diff ends with 1 when the texts differ.
    if (c.ret_stat != 0 && !(WIFEXITED(c.ret_stat) && WEXITSTATUS(c.ret_stat) == 1 && c.errors.empty())) {
        get_output_popup().report_cmd(c);
        busy(false);
        return;
    }
    std::string name;
    const int fd = rl_make_temp(name);
    // A short write counts as failed. Two equal texts give an empty result, where write returns 0
    // for 0 bytes and the editor opens an empty file.
    bool written = fd >= 0 && write(fd, c.results.data(), c.results.size()) == static_cast<ssize_t>(c.results.size());
    // close stands first so that it runs even when the write has failed; its result counts because
    // a write error may surface there.
    if (fd >= 0)
        written = close(fd) == 0 && written;
    if (!written) {
        if (fd >= 0)
            unlink(name.c_str());
        error_dialog_->show_dialog(tr("Error while writing diffs to a tmpfile..."), XmDIALOG_PRIMARY_APPLICATION_MODAL);
        busy(false);
        return;
    }
    RL_bring_up_editor(name, true);
    busy(false);
}

// Selects the default delta and scrolls to it, with the details filled here directly. The checkin
// items are grayed because a delta of the tree is not a pending edit.
void RL_history_obj::select_default_delta()
{
    Delta_tree *tree = graph_->sfile() ? graph_->sfile()->tree() : nullptr;
    if (!tree)
        return;
    graph_->clear_selection();
    gray_ci_menu_item(true);
    // The leaf is preferred, with the default SID for a tree without one. Selecting fails if the
    // graph has no selectable node of that name; the old selection is cleared by then.
    const std::string sid = tree->leaf() ? tree->leaf()->sid : tree->default_sid();
    if (!graph_->select_sid(sid)) {
        setHistoryFooter(format(tr("Can't select Default Delta, %s"), tree->default_sid().c_str()));
        return;
    }
    fill_in_SID_info(sid);
    graph_->scroll_to_sid(tree->default_sid());
    get_basewin().activate_buttons(0);
    activate_buttons(1);
}

// The window is made under the base window's shell, so that one must exist before the first call.
RL_history_obj &get_history_popup()
{
    if (!RL_History)
        RL_History = std::make_unique<RL_history_obj>(get_basewin().top_shell);
    return *RL_History;
}

// Destroys the window object and leaves the pointer null, so the next get_history_popup builds a
// new one.
void RL_history_destroy() { RL_History.reset(); }

// Applies changed properties to an existing window. The reload is left out while no file is
// loaded, since an empty filename field would just put an error in the footer.
void RL_history_follow_props()
{
    if (!RL_History)
        return;
    RL_History->reset_view_menu();
    if (RL_History->graph_shown())
        RL_History->reload_file();
}

void RL_history_busy(bool on)
{
    if (RL_History)
        RL_History->busy(on);
}

// Like its neighbours, this tests RL_History directly instead of calling get_history_popup, so
// asking does not create the window.
bool RL_history_shows(const std::string &path) { return RL_History && RL_History->file_is_in_popup(path); }

void RL_history_deactivate_buttons()
{
    if (RL_History)
        RL_History->activate_buttons(0);
}

// Shows the history of the first file selected in the base window; further ones are ignored.
void RL_history_bring_up()
{
    const auto paths = get_filelist().selected_paths();
    if (paths.empty()) {
        get_basewin().error_dialog->show_dialog(tr("Select a File to View its history"),
                                                XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    RL_history_obj &h = get_history_popup();
    // Loading comes before showing, so the window is raised with its graph ready, and a refused
    // file does not bring it up.
    if (h.load_file(paths.front()))
        h.show();
}
