/*
 * Builds the main window and runs directory loading, command graying and shutdown around it.
 * basewin_init creates the single window object, which stays unmapped until show(). Menu callbacks
 * reach it through get_basewin(), so they depend on that object being complete. A directory goes
 * from the text field through load_dir_in_filelist into the cache of loaded directories and then
 * the file list. Selection counts flow through update_commands_menu to activate_buttons, which
 * also reads the workspace flag set by check_for_workspace.
 */
#include "rlBaseWin.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <sys/stat.h>

#include "Caption.h"
#include "FileChooser.h"
#include "HelpCascadeButton.h"
#include "ScrolledLabel.h"
#include "Tgi.h"
#include "cmdname.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "props.h"
#include "mgui_children.h"
#include "rlCheckinNew.h"
#include "rlCleanup.h"
#include "rlCommands.h"
#include "rlDialogs.h"
#include "rlFileList.h"
#include "rlHistory.h"
#include "rlFind.h"
#include "rlMergeGui.h"
#include "rlOutput.h"
#include "wsk_workspace.h"
#include "rlPropsDialog.h"
#include "rlUtil.h"
#include "rlWsFiles.h"

namespace {
// The one main window; it is null until basewin_init returns and again after rl_exit resets it.
std::unique_ptr<RL_basewin_obj> RL_basewin;

const char *tr(const char *text) { return dgettext("revlens", text); }

// The widget keeps its own copy of the compound string, so the local one is freed at once.
void set_label(Widget w, const char *text)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// LABEL is the untranslated text and is translated here. Without CB the button is created with no
// action attached.
Widget button(Widget menu, const char *name, const char *label, XtCallbackProc cb = nullptr)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, menu, nullptr);
    set_label(b, tr(label));
    if (cb)
        XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    return b;
}

// Returns the cascade button and hands the pulldown back through MENU, because callers add items
// to the one and gray the other. RADIO makes the toggles in the pulldown exclude each other.
Widget cascade(Widget bar, const char *name, const char *pulldown, const char *label, Widget &menu,
               bool radio = false)
{
    menu = XmCreatePulldownMenu(bar, const_cast<char *>(pulldown), nullptr, 0);
    if (radio)
        XtVaSetValues(menu, XmNradioBehavior, True, nullptr);
    Widget c = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
    set_label(c, tr(label));
    return c;
}

void separator(Widget menu, const char *name) { XtVaCreateManagedWidget(name, xmSeparatorWidgetClass, menu, nullptr); }

void exit_cb(Widget, XtPointer, XtPointer) { rl_exit(); }
void edit_cb(Widget, XtPointer, XtPointer) { RL_basewin_edit_file(); }
void latest_diffs_cb(Widget, XtPointer, XtPointer) { RL_basewin_latest_diffs(); }
void checkout_cb(Widget, XtPointer, XtPointer) { RL_basewin_checkout_files(false); }
void checkout_edit_cb(Widget, XtPointer, XtPointer) { RL_basewin_checkout_files(true); }
void checkin_cb(Widget, XtPointer, XtPointer) { RL_basewin_show_checkin_popup(); }
void uncheckout_cb(Widget, XtPointer, XtPointer) { RL_basewin_uncheckout(); }
void checkin_new_cb(Widget, XtPointer, XtPointer) { RL_checkinnew_bring_up(); }

// Shared by build(), which creates the buttons, and gray_out_items, which finds them again by
// label; the two uses must keep the same text.
const char *const delete_label = "Delete Files...", *const move_label = "Move Files...";

// Items are identified by their translated label, so the label has to pass through tr just as it
// did at creation.
void set_gray(Widget menu, const char *label, bool gray) { set_menu_item_gray(menu, tr(label), gray); }
// Declared ahead because build() needs it before its definition further down.
void set_title(Widget shell, const RevlensProps &props);
void update_cb(Widget, XtPointer, XtPointer) { load_dir_in_filelist(get_basewin().dir_text()); }

// The method is stored before the list is refreshed and the title rebuilt, since the title is
// derived from it. The busy cursor covers both steps.
void show_files(List_method method)
{
    RL_basewin_obj &w = get_basewin();
    busy_all_windows(true);
    get_props().list_method = method;
    get_filelist().update_list();
    RL_basewin_set_title(get_props());
    busy_all_windows(false);
    // Listing everything also resets the commands to the state for no selection; the two filtered
    // listings leave them as they are.
    if (method == List_method::all)
        w.activate_buttons(0);
}

// The listing-method toggles act only on the toggle that becomes set.
void list_method_cb(Widget, XtPointer show, XtPointer call)
{
    if (static_cast<XmToggleButtonCallbackStruct *>(call)->set)
        reinterpret_cast<void (*)()>(show)();
}

// SHOW travels as the callback's client data and is cast back in list_method_cb, so its signature
// must stay void with no arguments.
Widget list_toggle(Widget menu, const char *name, const char *label, void (*show)(), bool set)
{
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, menu, XmNset, set ? True : False,
                                       XmNindicatorType, XmONE_OF_MANY, nullptr);
    set_label(t, tr(label));
    XtAddCallback(t, XmNvalueChangedCallback, list_method_cb, reinterpret_cast<XtPointer>(show));
    return t;
}
}  // namespace

void RL_basewin_show_lentout_files() { show_files(List_method::checked_out); }
void RL_basewin_show_checkedin_files() { show_files(List_method::checked_in); }
void RL_basewin_show_all_files() { show_files(List_method::all); }

RL_basewin_obj::RL_basewin_obj(XtAppContext app, Display *display, const char *shell_name, int argc, char **argv)
    : app_(app)
{
    build(display, shell_name, argc, argv);
}

RL_basewin_obj::~RL_basewin_obj() = default;

void RL_basewin_obj::filelist_create(Widget drawing_area, Widget vertical_scrollbar)
{
    // The list follows the size of the main window's visible area.
    Widget clip = nullptr;
    XtVaGetValues(scroll_win, XmNclipWindow, &clip, nullptr);
    // The clip window is the visible part of the scrolled window; the scrolled window itself
    // stands in when there is none.
    filelist_ = std::make_unique<Filelist>(drawing_area, clip ? clip : scroll_win, vertical_scrollbar);
}

// Creates the widgets first, then realizes the shell to obtain real sizes, and only then builds
// the file list and the parts that depend on it. RL_basewin is still null throughout, so code run
// from here must use members and not get_basewin().
void RL_basewin_obj::build(Display *display, const char *shell_name, int argc, char **argv)
{
    top_shell = XtVaAppCreateShell(shell_name, "XRevlens", applicationShellWidgetClass, display, XmNargc, argc,
                                   XmNargv, argv, XmNtitle, tr("Forgebay Versioning"), nullptr);
    load_app_fonts(top_shell);
    scroll_win = XtVaCreateManagedWidget("scroll_win", xmMainWindowWidgetClass, top_shell, XmNwidth, 540,
                                         XmNheight, 466, XmNscrollingPolicy, XmAUTOMATIC, nullptr);
    menu_bar = XmCreateMenuBar(scroll_win, const_cast<char *>("menu_bar"), nullptr, 0);
    XtManageChild(menu_bar);

    Widget view_pm;
    file_cas = cascade(menu_bar, "file_cas", "file_pm", "File", file_pm);
    // Load is a submenu of File; its entries are supplied later through the loaded directories'
    // set_menu.
    fl_pull = XmCreatePulldownMenu(file_pm, const_cast<char *>("fl_pull"), nullptr, 0);
    fl_cas = XtVaCreateManagedWidget("fl_cas", xmCascadeButtonWidgetClass, file_pm, XmNsubMenuId, fl_pull,
                                            nullptr);
    set_label(fl_cas, tr("Load"));
    button(file_pm, "edit_btn", edit_label, edit_cb);
    button(file_pm, "latest_diff_btn", diffs_label, latest_diffs_cb);
    button(file_pm, "file_hist_btn", "File History", [](Widget, XtPointer, XtPointer) { RL_history_bring_up(); });
    separator(file_pm, "file_pm_sept");
    button(file_pm, "exit_btn", "Exit", exit_cb);

    // A radio menu, so choosing one listing clears the others. List All starts set, which is also
    // the default list_method in RevlensProps.
    view_cas = cascade(menu_bar, "view_cas", "view_pm", "View", view_pm, true);
    button(view_pm, "view_update_btn", "Update", update_cb);
    separator(view_pm, "separator4");
    list_toggle(view_pm, "list_lentout_tgl", "List Checked Out", RL_basewin_show_lentout_files, false);
    list_toggle(view_pm, "list_checkedin_tgl", "List Checked In", RL_basewin_show_checkedin_files, false);
    list_toggle(view_pm, "list_all_tgl", "List All", RL_basewin_show_all_files, true);
    separator(view_pm, "view_btn_sep");
    button(view_pm, "cmd_output_btn", "Command Output", [](Widget, XtPointer, XtPointer) { get_output_popup().manage(); });
    button(view_pm, "options_btn", "Options...", [](Widget, XtPointer, XtPointer) { get_props_popup().manage(); });

    cascade(menu_bar, "version_cas", "version_pd", "Commands", version_pd);
    button(version_pd, "checked_out_btn", checkout_label, checkout_cb);
    button(version_pd, "check_out_edit_btn", checkout_edit_label, checkout_edit_cb);
    button(version_pd, "checkin_btn", checkin_label, checkin_cb);
    button(version_pd, "checkin_new_btn", checkin_new_label, checkin_new_cb);
    button(version_pd, "uncheckout_btn", uncheckout_label, uncheckout_cb);

    workspace_cas = cascade(menu_bar, "workspace_cas", "workspace_pd", "Workspace", workspace_pd);
    button(workspace_pd, "del_btn", delete_label, [](Widget, XtPointer, XtPointer) { RL_basewin_show_delete_popup(); });
    button(workspace_pd, "move_btn", move_label, [](Widget, XtPointer, XtPointer) { RL_basewin_show_move_popup(); });
    separator(workspace_pd, "separator6");
    button(workspace_pd, "find_btn", "Find...", [](Widget, XtPointer, XtPointer) { RL_basewin_show_find_popup(); });

    help_cascade = XtVaCreateManagedWidget("dwHelpBtn", dwHelpCascadeButtonWidgetClass, menu_bar, nullptr);
    XtVaSetValues(menu_bar, XmNmenuHelpWidget, help_cascade, nullptr);

    set_label(help_cascade, tr("Help"));
    XtAddCallback(help_cascade, "spare1Callback", showVideoOverviewProc, nullptr);

    Widget rl_dir = XtVaCreateManagedWidget("rl_dir", dwCaptionWidgetClass, scroll_win, XmNscrolledWindowChildType,
                                            XmCOMMAND_WINDOW, nullptr);
    Widget label = XtVaCreateManagedWidget("rl_dir_label", xmLabelWidgetClass, rl_dir, nullptr);
    set_label(label, tr("Directory:"));
    dir_text_w = XtVaCreateManagedWidget("dir_text", xmTextFieldWidgetClass, rl_dir, DwNstretchHorizontal, True,
                                         nullptr);
    // Pressing Return in the directory field runs the same load as View, Update.
    XtAddCallback(dir_text_w, XmNactivateCallback, update_cb, nullptr);

    Widget main_canvas = XtVaCreateManagedWidget("main_canvas", xmDrawingAreaWidgetClass, scroll_win, XmNwidth,
                                                 520, XmNheight, 380, XmNresizePolicy, XmRESIZE_NONE,
                                                 XmNscrolledWindowChildType, XmWORK_AREA, nullptr);
    footer = XtVaCreateManagedWidget("left_footer", dwScrolledLabelWidgetClass, scroll_win,
                                     XmNscrolledWindowChildType, XmMESSAGE_WINDOW, nullptr);
    set_label(footer, "  ");
    Widget vscroll = nullptr, hscroll = nullptr;
    XtVaGetValues(scroll_win, XmNverticalScrollBar, &vscroll, XmNhorizontalScrollBar, &hscroll, nullptr);
    // The horizontal bar stays managed but is never mapped, so it keeps its place in the layout
    // without being seen.
    if (hscroll)
        XtVaSetValues(hscroll, XmNmappedWhenManaged, False, nullptr);

    if (!wsk_set_icon("revlens_48.xpm", top_shell))
        std::fprintf(stderr, tr("%s: Warning: cannot set desktop icon\n"), wsk_get_full_cmdname());
    // Realizing the shell unmapped gives the widgets windows and sizes without showing a
    // half-built window; show() restores the mapping.
    XtVaSetValues(top_shell, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(top_shell);
    Dimension width = 0, height = 0;
    XtVaGetValues(scroll_win, XmNwidth, &width, XmNheight, &height, nullptr);
    // The drawing area takes the scrolled window's actual size before the file list is built on
    // it.
    XtVaSetValues(main_canvas, XmNwidth, width, XmNheight, height, nullptr);

    filelist_create(main_canvas, vscroll);
    // The popup must exist before activate_buttons, which grays its items together with those of
    // the menu bar.
    popup_menu = filelist_->createMenu(main_canvas);
    setLeftFooter(" ");
    get_loaded_dirs().set_menu(fl_pull, [](Widget, XtPointer path, XtPointer) {
        load_dir_in_filelist(static_cast<const char *>(path));
    });
    {
        // The title is set with the shell passed explicitly, because RL_basewin_set_title would go
        // through the still null RL_basewin. These properties are a temporary read that ends with
        // the block.
        RevlensProps title_props;
        set_title(top_shell, title_props);
    }
    error_dialog = createErrorDlg(top_shell, app_);
    info_dialog = createInfoDlg(top_shell, app_);
    question_dialog = createQuestionDlg(top_shell, app_);
    // Puts the commands in their no-selection state; it needs the menus, the popup and the file
    // list created above.
    activate_buttons(0);
}

void RL_basewin_obj::gray_out_items(Widget menu, bool gray)
{
    // The four labels are tried in each menu passed in, although File holds just the first two and
    // Workspace just the last two. A label absent from a menu is therefore an ordinary case.
    for (const char *label : {edit_label, diffs_label, delete_label, move_label})
        set_gray(menu, label, gray);
}

void RL_basewin_obj::gray_out_menuitems(bool gray)
{
    for (Widget menu : {popup_menu, file_pm, version_pd, workspace_pd})
        gray_out_items(menu, gray);
}

// Check-out commands appear in the Commands menu and in the file list's popup, so both are changed
// together to stay in step.
void RL_basewin_obj::gray_co_menu_item(bool gray)
{
    for (const char *label : {checkout_label, checkout_edit_label})
        set_gray(version_pd, label, gray);
    filelist_->gray_co_popup_menu_item(gray);
}

void RL_basewin_obj::gray_ci_menu_item(bool gray)
{
    for (const char *label : {checkin_label, uncheckout_label})
        set_gray(version_pd, label, gray);
    filelist_->gray_ci_popup_menu_item(gray);
}

// COUNT is the number of selected files. Zero or less grays the file commands, one also enables
// File History, and more than one enables the commands without the history. A negative count
// additionally grays Load and leaves the footer text alone.
void RL_basewin_obj::activate_buttons(int count)
{
    Widget history = Wsk_mgui_util::get_menu_item_widget(file_pm, tr("File History"));
    if (count < 0)
        Wsk_mgui_util::gray_out_widget(fl_cas);
    if (history) {
        if (count == 1)
            Wsk_mgui_util::ungray_out_widget(history);
        else
            Wsk_mgui_util::gray_out_widget(history);
    }
    const bool none = count <= 0;
    gray_out_menuitems(none);
    gray_co_menu_item(none);
    gray_ci_menu_item(none);
    if (count == 0)
        setLeftFooter(tr("Select a file to activate commands"));
    else if (count > 0)
        setLeftFooter(" ");
    for (Widget c : {file_cas, view_cas})
        Wsk_mgui_util::ungray_out_widget(c);
    // Uses the flag as last set, so check_for_workspace has to run before this method for a new
    // directory to count.
    if (in_workspace)
        Wsk_mgui_util::ungray_out_widget(workspace_cas);
    else
        Wsk_mgui_util::gray_out_widget(workspace_cas);
}

void RL_basewin_obj::update_commands_menu()
{
    const auto nodes = filelist_->selected_nodes();
    const int n = static_cast<int>(nodes.size());
    // Enables by count alone first; the rules below then only gray more. It also rewrites the
    // footer, so it must precede the s-file errors set in the loop.
    activate_buttons(n);
    int checked_in = 0, checked_out = 0, dirs = 0;
    for (const Filenode *node : nodes) {
        if (node->is_checked_out())
            ++checked_out;
        else if (node->is_checked_in())
            ++checked_in;
        else
            ++dirs;
        // A damaged s-file says why in the footer.
        Stfile *e = get_loaded_dirs().find_file(node->path());
        if (e && !e->is_dir && e->sfile && e->sfile->sfile_exists()) {
            // The history is read for each selected file that has an s-file. If several report an
            // error, the last one stays in the footer.
            const Sfile probe(e->path, Sfile::read_history);
            if (!probe.error().empty())
                setLeftFooter(probe.error().c_str());
        }
    }
    if (n <= 0)
        return;
    if (dirs > 0) {
        gray_ci_menu_item(true);
        gray_co_menu_item(true);
        return;
    }
    // A mixed selection grays both groups: one file checked in and one checked out leaves neither
    // check-in nor check-out available. Two files checked in leave just check-out.
    if (checked_in > 0)
        gray_ci_menu_item(true);
    if (checked_out > 0)
        gray_co_menu_item(true);
}

void RL_basewin_obj::check_for_workspace(const std::string &dir)
{
    // The buffer starts empty, so an empty DIR, for which no search is made, counts as outside a
    // workspace.
    char ws[4096] = "";
    if (!dir.empty())
        wsk_find_containing_ws(ws, dir.c_str());
    in_workspace = *ws != 0;
}

void RL_basewin_obj::show()
{
    XtVaSetValues(top_shell, XmNmappedWhenManaged, True, nullptr);
    // The shell was realized unmapped, so its window is mapped explicitly here.
    XtMapWidget(top_shell);
}

void RL_basewin_obj::setLeftFooter(const char *text)
{
    set_label(footer, text);
    // Redraws at once, because callers set progress text and then work without returning to the
    // event loop.
    XmUpdateDisplay(top_shell);
}

void RL_basewin_obj::busy(bool on)
{
    if (on)
        Wsk_mgui_util::set_busy_cursor(top_shell, top_shell);
    else
        Wsk_mgui_util::set_normal_cursor(top_shell);
}

void RL_basewin_obj::busy(bool on, const char *text)
{
    // The text is set first, so it is drawn before the cursor changes.
    setLeftFooter(text);
    busy(on);
}

void busy_all_windows(bool on)
{
    get_basewin().busy(on);
    RL_history_busy(on);
}

void busy_all_windows(bool on, const char *text)
{
    get_basewin().busy(on, text);
    RL_history_busy(on);
}

void RL_basewin_obj::reset_vertical_scroll()
{
    Widget vscroll = nullptr;
    XtVaGetValues(scroll_win, XmNverticalScrollBar, &vscroll, nullptr);
    if (!vscroll)
        return;
    int value = 0, slider = 0, increment = 0, page = 0, minimum = 0, maximum = 0;
    XmScrollBarGetValues(vscroll, &value, &slider, &increment, &page);
    XtVaGetValues(vscroll, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    // The value 1 where the bar's range allows it.
    const int top = std::max(minimum, std::min(1, maximum - slider));
    // The True argument notifies the bar's callbacks, so the contents move with the slider.
    XmScrollBarSetValues(vscroll, top, slider, increment, page, True);
}

void RL_basewin_obj::set_dir_text(const std::string &text)
{
    XmTextFieldSetString(dir_text_w, const_cast<char *>(text.c_str()));
    // Placing the cursor after the last character keeps the end of a long path in view.
    XmTextFieldSetInsertionPosition(dir_text_w, static_cast<XmTextPosition>(text.size()));
}

std::string RL_basewin_obj::dir_text() const
{
    // The toolkit allocates this string for the caller, so it is copied and then released with
    // XtFree.
    char *t = XmTextFieldGetString(dir_text_w);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

void basewin_init(XtAppContext app, Display *display, const char *command_word, int argc, char **argv)
{
    // The shell is named after the last path component: "/usr/bin/revlens" gives "revlens", and a
    // word without a slash is used whole.
    const char *slash = std::strrchr(command_word, '/');
    RL_basewin = std::make_unique<RL_basewin_obj>(app, display, slash ? slash + 1 : command_word, argc, argv);
}

// Dereferences without a check; callers must run between basewin_init and rl_exit.
RL_basewin_obj &get_basewin() { return *RL_basewin; }

XtAppContext getApplicationContext() { return RL_basewin->app_; }

Filelist &get_filelist() { return *RL_basewin->filelist_; }

RevlensProps &get_props()
{
    // Created on the first call, which reads the properties file; later calls share the same
    // object and its changes.
    static RevlensProps props;
    return props;
}

namespace {
void set_title(Widget shell, const RevlensProps &props)
{
    // Any method other than the two filtered ones gets the title for listing everything.
    const char *which = props.list_method == List_method::checked_out  ? "List only checked out Files"
                        : props.list_method == List_method::checked_in ? "List only checked in Files"
                                                                       : "List All Files Under SCCS";
    const std::string title = std::string(tr("Forgebay Versioning: ")) + tr(which);
    XtVaSetValues(shell, XmNtitle, title.c_str(), nullptr);
}
}  // namespace

void RL_basewin_set_title(const RevlensProps &props) { set_title(get_basewin().top_shell, props); }

void display_no_dir_msg()
{
    // Translated once, on the first call, and reused afterwards.
    static const char *text = tr("You must specify an existing directory to be loaded");
    get_basewin().setLeftFooter(text);
}

// Clears the display, checks the path, refreshes the cached entry and then shows it. Each way out
// after the busy cursor is set turns it off again, and a new early return must do the same.
void load_dir_in_filelist(const std::string &text)
{
    RL_basewin_obj &w = get_basewin();
    Filelist &list = get_filelist();
    // The display is emptied before validation, so a failed load leaves an empty list and not the
    // previous directory's files.
    list.clear_display();
    w.activate_buttons(0);
    if (text.empty()) {
        w.setLeftFooter(tr("You must fill in directory field"));
        w.set_dir_text("");
        return;
    }
    char loading[2048];
    std::snprintf(loading, sizeof loading, tr("Loading %s..."), text.c_str());
    busy_all_windows(true, loading);
    const std::string path = rl_get_filename(text);
    bool ok = false;
    struct stat st;
    // A path that stat cannot find is not a plain file here; it goes on to accessible_dir, whose
    // text explains the refusal.
    const bool plain_file = !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (path.empty() || plain_file) {
        display_no_dir_msg();
    } else if (const char *why = accessible_dir(path.c_str())) {
        w.setLeftFooter(why);
    } else {
        ok = true;
    }
    w.set_dir_text(path);
    Loaded_dirs &dirs = get_loaded_dirs();
    if (!ok) {
        // The list lets go of its current directory before the cache removes the entry, so it does
        // not hold on to a removed one.
        list.drop_current();
        dirs.remove_dir(path);
        busy_all_windows(false);
        return;
    }
    // A cached directory that is out of date is freed so that the new entry can take its place;
    // the list drops it first if it is the one on show.
    if (Stfile *old = dirs.find_dir(path); old && old->needs_update()) {
        if (list.current() == old)
            list.drop_current();
        dirs.free_dir(path);
    }
    auto entry = std::make_unique<Stfile>(path, true);
    if (entry->exists && entry->is_dir) {
        // The plain pointer is taken before the move empties entry, and serves as the fallback
        // below.
        Stfile *dir = entry.get();
        dirs.add_dir(std::move(entry));
        // The cache is asked again after adding, so the entry it holds for the path is the one
        // displayed.
        list.load_dir_in_display(dirs.find_dir(path) ? dirs.find_dir(path) : dir);
        w.check_for_workspace(path);
        RL_checkinnew_follow(path);
        // Runs after check_for_workspace so that the Workspace menu matches the new directory. The
        // footer hint it sets is blanked by the next call.
        w.activate_buttons(0);
        busy_all_windows(false, "   ");
        w.reset_vertical_scroll();
    } else {
        // Reached when the path passed the access check but the new entry does not report an
        // existing directory; it is handled like a refused path.
        list.drop_current();
        dirs.remove_dir(path);
        display_no_dir_msg();
        busy_all_windows(false);
    }
}

// Does not return. The windows are destroyed explicitly before std::exit, which would otherwise
// leave the main window to static destruction.
void rl_exit()
{
    RL_merge_gui_remove_copies();
    // The windows' canvases go while the canvas library is whole.
    RL_history_destroy();
    RL_checkinnew_destroy();
    RL_cleanup::destroy();
    RL_basewin.reset();
    std::exit(0);
}
