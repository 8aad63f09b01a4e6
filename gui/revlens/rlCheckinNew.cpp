/*
 * Runs the dialog that lists a directory's files not yet under SCCS and puts the selected ones
 * there with an initial comment. There is one dialog object, built on the first call of
 * get_checkinnew_popup, and the free functions work on it. Directory scans live in the shared
 * registry of loaded directories, so a rescan started here also has to move the base window off
 * the scan it replaces. After a check-in the base window reloads the directory, and
 * RL_checkinnew_follow brings a shown dialog along.
 */
#include "rlCheckinNew.h"

#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <cstdio>
#include <libintl.h>
#include <vector>

#include "Caption.h"
#include "DwHelp.h"
#include "mgui_dialogs.h"
#include "mgui_paths.h"
#include "mgui_util.h"
#include "rlBaseWin.h"
#include "rlDialogs.h"
#include "rlFilter.h"
#include "rlHistory.h"
#include "rlOutput.h"
#include "rlUtil.h"

namespace {
constexpr std::size_t comment_limit = 1024;
const char *const no_dir_text = "You must specify an existing directory...";

const char *tr(const char *text) { return dgettext("revlens", text); }

std::unique_ptr<RL_checkinnew_obj> RL_Checkinnew;

// RL_Checkinnew is set only once the constructor has returned. Code that runs during construction
// must not come back here, or it would start building a second dialog.
RL_checkinnew_obj &get_checkinnew_popup()
{
    if (!RL_Checkinnew)
        RL_Checkinnew = std::make_unique<RL_checkinnew_obj>(get_basewin().top_shell, getApplicationContext());
    return *RL_Checkinnew;
}

std::string text_of(Widget w)
{
    char *t = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// Turns a member function without arguments into an Xt callback. The client data must be exactly
// an RL_checkinnew_obj pointer, because the cast from a void pointer is unchecked.
template <void (RL_checkinnew_obj::*action)()> void on(Widget, XtPointer self, XtPointer)
{
    (static_cast<RL_checkinnew_obj *>(self)->*action)();
}
}  // namespace

CiNewlist::CiNewlist(Widget drawing_area, Widget scrolled_window, Widget vertical_scrollbar)
    : Filelist(drawing_area, scrolled_window, vertical_scrollbar)
{
}

// An entry without an Sfile object is refused, and do_check_in relies on that when it dereferences
// sfile. The pattern is matched against the part after the last slash: for /src/lib/main.c that is
// main.c. A path without a slash is used whole, as npos + 1 is 0.
bool CiNewlist::file_belongs_in_list(const Stfile &entry) const
{
    if (!entry.exists || entry.is_dir || is_symlink(entry.path.c_str()) || !entry.sfile || entry.sfile->under_sccs())
        return false;
    return full_filter_match(pattern_, entry.path.substr(entry.path.rfind('/') + 1)) == 1;
}

void CiNewlist::selection_changed() { get_checkinnew_popup().activate_buttons(selected_count() > 0); }

// Every entry of this list is a new file, whatever the double-click mode.
void CiNewlist::file_double_clicked(Dbl_click_action) { RL_checkinnew_do_check_in(); }

RL_checkinnew_obj::RL_checkinnew_obj(Widget parent, XtAppContext app)
{
    build(parent);
    error_dialog_ = createErrorDlg(shell, app);
    info_dialog_ = createInfoDlg(shell, app);
}

// Defaulted here and not in the header, where Wsk_mgui_prompt_dialogs is only declared and
// unique_ptr could not delete it.
RL_checkinnew_obj::~RL_checkinnew_obj() = default;

void RL_checkinnew_obj::build(Widget parent)
{
    shell = XtVaCreatePopupShell("checkinew_dlg_sh", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Versioning: Check In New Files"), nullptr);
    // With XmNautoUnmanage off, pressing a button does not close the dialog by itself. Apply can
    // then leave it open, while OK and Cancel unmanage chk_dlg in their own callbacks.
    chk_dlg = XtVaCreateWidget("chk_dlg", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE,
                               XmNautoUnmanage, False, nullptr);
    auto help = [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "CheckInNewDiBox", 0); };
    XtAddCallback(chk_dlg, XmNhelpCallback, help, nullptr);
    Widget form = XtVaCreateManagedWidget("ch_fm1", xmFormWidgetClass, chk_dlg, nullptr);
    Widget caption = XtVaCreateManagedWidget("widget13", dwCaptionWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
    rl_set_label(XtVaCreateManagedWidget("filter_label", xmLabelWidgetClass, caption, nullptr), tr("Filter:"));
    by_pattern_text = XtVaCreateManagedWidget("by_pattern_text", xmTextFieldWidgetClass, caption, XmNcolumns, 10,
                                              nullptr);
    rl_set_label(XtVaCreateManagedWidget("dir_label", xmLabelWidgetClass, caption, nullptr), tr("Directory:"));
    dir_text_fld = XtVaCreateManagedWidget("dir_text_fld", xmTextFieldWidgetClass, caption, DwNstretchHorizontal,
                                           True, nullptr);
    XtAddCallback(by_pattern_text, XmNactivateCallback,
                  [](Widget w, XtPointer, XtPointer) { RL_checkinnew_apply_pattern(text_of(w)); }, nullptr);
    XtAddCallback(dir_text_fld, XmNactivateCallback,
                  [](Widget w, XtPointer, XtPointer) { RL_checkinnew_load_directory(text_of(w)); }, nullptr);

    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    // Long comment lines wrap at the right edge instead of running out of sight.
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNrows, 4), ++n;
    XtSetArg(args[n], XmNcolumns, 50), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    chk_text = XmCreateScrolledText(form, const_cast<char *>("chk_text"), args, n);
    XtManageChild(chk_text);
    // XmCreateScrolledText returns the text widget, whose parent is the scrolled window it made.
    // That parent is the form's child, so the label must attach to it and not to chk_text.
    Widget comment = XtVaCreateManagedWidget("comment_label", xmLabelWidgetClass, form, XmNbottomAttachment,
                                             XmATTACH_WIDGET, XmNbottomWidget, XtParent(chk_text), XmNleftAttachment,
                                             XmATTACH_FORM, nullptr);
    rl_set_label(comment, tr("Initial Comment"));
    Widget scroll = XtVaCreateManagedWidget("chk_scl_win", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy,
                                            XmAUTOMATIC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, caption,
                                            XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, comment,
                                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                            XmNwidth, 460, XmNheight, 300, nullptr);
    chk_canvas = XtVaCreateManagedWidget("chk_canvas", xmDrawingAreaWidgetClass, scroll, XmNwidth, 440, XmNheight,
                                         280, XmNresizePolicy, XmRESIZE_NONE, nullptr);

    chk_in_btn = rl_push_button(chk_dlg, "chk_in_btn", "OK");
    chknew_apply_btn = rl_push_button(chk_dlg, "chknew_apply_btn", "Apply");
    Widget reset_btn = rl_push_button(chk_dlg, "rst_btn", "Clear");
    Widget close_btn = rl_push_button(chk_dlg, "close_btn", "Cancel");
    Widget help_btn = rl_push_button(chk_dlg, "chknew_help_btn", "Help");
    XtAddCallback(chk_in_btn, XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) {
                      auto *d = static_cast<RL_checkinnew_obj *>(self);
                      d->do_check_in();
                      XtUnmanageChild(d->chk_dlg);
                  },
                  this);
    XtAddCallback(chknew_apply_btn, XmNactivateCallback, on<&RL_checkinnew_obj::do_check_in>, this);
    XtAddCallback(reset_btn, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { RL_checkinnew_reset(); }, nullptr);
    XtAddCallback(close_btn, XmNactivateCallback,
                  [](Widget, XtPointer box, XtPointer) { XtUnmanageChild(static_cast<Widget>(box)); }, chk_dlg);
    XtAddCallback(help_btn, XmNactivateCallback, help, nullptr);

    // Managing the child of a dialog shell pops the shell up. With mapping switched off first, the
    // dialog is built without appearing, and show turns mapping on.
    XtVaSetValues(shell, XmNmappedWhenManaged, False, nullptr);
    XtManageChild(chk_dlg);
    activate_buttons(false);
    filelist_create(scroll);
}

void RL_checkinnew_obj::filelist_create(Widget scrolled_window)
{
    Widget clip = nullptr, vscroll = nullptr;
    XtVaGetValues(scrolled_window, XmNclipWindow, &clip, XmNverticalScrollBar, &vscroll, nullptr);
    list_ = std::make_unique<CiNewlist>(chk_canvas, clip ? clip : scrolled_window, vscroll);
}

void RL_checkinnew_obj::show()
{
    XtVaSetValues(shell, XmNmappedWhenManaged, True, nullptr);
    XtManageChild(chk_dlg);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

// The shell stays unmapped until the first show, and closing only unmanages chk_dlg, so both
// conditions are needed: managed alone is already true right after build.
bool RL_checkinnew_obj::shown() const
{
    Boolean mapped = False;
    XtVaGetValues(shell, XmNmappedWhenManaged, &mapped, nullptr);
    return mapped && XtIsManaged(chk_dlg);
}

void RL_checkinnew_obj::busy(bool on)
{
    if (on)
        Wsk_mgui_util::set_busy_cursor(shell, get_basewin().top_shell);
    else
        Wsk_mgui_util::set_normal_cursor(shell);
}

void RL_checkinnew_obj::busy(bool on, const char *) { busy(on); }

void RL_checkinnew_obj::activate_buttons(bool on)
{
    for (Widget b : {chk_in_btn, chknew_apply_btn})
        XtSetSensitive(b, on ? True : False);
}

std::string RL_checkinnew_obj::dir_text() const { return text_of(dir_text_fld); }

void RL_checkinnew_obj::set_pattern_text(const char *pattern)
{
    XmTextFieldSetString(by_pattern_text, const_cast<char *>(pattern));
}

bool RL_checkinnew_load_directory(const std::string &text)
{
    RL_checkinnew_obj &d = get_checkinnew_popup();
    const std::string path = rl_get_filename(text);
    auto refuse = [&] {
        d.busy(false);
        d.error_dialog_->show_dialog(tr(no_dir_text), XmDIALOG_FULL_APPLICATION_MODAL);
        return false;
    };
    if (path.empty())
        return refuse();
    char loading[2048];
    std::snprintf(loading, sizeof loading, tr("Loading %s..."), path.c_str());
    d.busy(true, loading);
    Loaded_dirs &dirs = get_loaded_dirs();
    Stfile *dir = dirs.find_dir(path);
    // A registered scan is reused as long as needs_update is false; the directory is read again
    // only when it is unknown or out of date.
    if (!dir || dir->needs_update()) {
        // The new scan is checked before the old one is touched, so a refused name leaves the
        // registry and both lists as they were.
        auto entry = std::make_unique<Stfile>(path, true);
        if (!entry->exists || !entry->is_dir)
            return refuse();
        // The old scan goes from the registry.
        Filelist &base = get_filelist();
        // DIR points into the scan that free_dir destroys, so the comparison has to come before
        // it. Testing current() for null keeps an empty base list from matching an unregistered
        // directory, where DIR is null too.
        const bool base_shows_it = base.current() && base.current() == dir;
        dirs.free_dir(path);
        dirs.add_dir(std::move(entry));
        dir = dirs.find_dir(path);
        if (base_shows_it)
            base.load_dir_in_display(dir);  // it showed the scan that went
    }
    d.show_dir(*dir);
    d.busy(false);
    return true;
}

// Takes the scan as registered, without reading the directory; an unregistered path leaves the
// list unchanged.
void RL_checkinnew_obj::show_registered(const std::string &path)
{
    if (Stfile *dir = get_loaded_dirs().find_dir(path))
        show_dir(*dir);
}

// The field is rewritten with the registered path, which replaces what the user typed. The buttons
// go insensitive until selection_changed reports a selection in the new list.
void RL_checkinnew_obj::show_dir(Stfile &dir)
{
    XmTextFieldSetString(dir_text_fld, const_cast<char *>(dir.path.c_str()));
    list_->load_dir_in_display(&dir);
    activate_buttons(false);
}

void RL_checkinnew_apply_pattern(const std::string &pattern)
{
    RL_checkinnew_obj &d = get_checkinnew_popup();
    // The pattern goes in before the load, because file_belongs_in_list reads it when deciding
    // which entries are listed.
    d.list_->set_pattern(pattern);
    RL_checkinnew_load_directory(d.dir_text());
}

void RL_checkinnew_reset()
{
    Widget text = get_checkinnew_popup().chk_text;
    const XmTextPosition end = XmTextGetInsertionPosition(text);
    XmTextReplace(text, 0, end, const_cast<char *>(""));
}

void RL_checkinnew_obj::do_check_in()
{
    RL_basewin_obj &w = get_basewin();
    w.setLeftFooter("   ");
    busy(true);
    const std::string comment = cut_at_char(text_of(chk_text), comment_limit);
    // The selection is taken as path strings and each entry is looked up again in the loop; a path
    // that is no longer registered is passed over, but still counts in SELECTED.
    const auto paths = list_->selected_paths();
    const int selected = static_cast<int>(paths.size());
    if (selected > 0)
        w.setLeftFooter(tr("Checking in selected files..."));
    int done = 0, dirs = 0;
    std::string progress;
    for (const auto &path : paths) {
        Stfile *e = get_loaded_dirs().find_file(path);
        if (!e)
            continue;
        if (e->is_dir) {
            ++dirs;
            progress = tr("Can not put a directory under SCCS control");
            w.setLeftFooter(progress.c_str());
            continue;
        }
        Sccs_cmd c = e->sfile->put_under_sccs(comment);
        get_output_popup().report_cmd(c);
        // The command may have created the history file, so the entry gets a fresh Sfile even
        // after a failure; the old object, and anything pointing into it, is gone from here on.
        e->sfile = std::make_unique<Sfile>(e->path, Sfile::read_history);
        if (RL_history_shows(e->path))
            get_history_popup().update_graph();
        list_->update_file(*e);
        if (c.ret_stat == 0) {
            ++done;
            char text[128];
            std::snprintf(text, sizeof text, tr("%d of %d checked in"), done, selected);
            progress = text;
            w.setLeftFooter(text);
        }
    }
    if (selected > 0) {
        // The base window follows this directory; reloading it reloads this list too.
        load_dir_in_filelist(dir_text());
        if (!progress.empty())
            w.setLeftFooter(progress.c_str());
    } else {
        w.setLeftFooter(tr("Select file(s) to be checked in..."));
    }
    // Files that failed or were no longer registered are in neither count. With 4 selected, 1
    // directory and 2 checked in, 3 differs from 4 and the dialog appears; with nothing selected
    // both sides are 0.
    if (dirs + done != selected)
        info_dialog_->show_dialog(tr("There was an error checking\nin one or more files. To see\nthe command "
                                     "output, select \nView->Command Output."),
                                  XmDIALOG_FULL_APPLICATION_MODAL);
    busy(false);
}

void RL_checkinnew_bring_up()
{
    RL_checkinnew_obj &d = get_checkinnew_popup();
    Stfile *last = get_loaded_dirs().last_dir();
    if (!last) {
        display_no_dir_msg();
        return;
    }
    RL_basewin_obj &w = get_basewin();
    w.busy(true, tr("Bringing up list of files not under SCCS..."));
    // The argument refers to a string inside the registered scan, which the load may free. That
    // works because RL_checkinnew_load_directory takes its own copy of the name before it touches
    // the registry.
    RL_checkinnew_load_directory(last->path);
    d.show();
    w.busy(false);
    d.set_pattern_text("*");
}

// Tests RL_Checkinnew itself, as get_checkinnew_popup would build the dialog just to find it
// hidden.
void RL_checkinnew_follow(const std::string &path)
{
    if (RL_Checkinnew && RL_Checkinnew->shown())
        RL_Checkinnew->show_registered(path);
}

void RL_checkinnew_do_check_in() { get_checkinnew_popup().do_check_in(); }

void RL_checkinnew_destroy() { RL_Checkinnew.reset(); }
