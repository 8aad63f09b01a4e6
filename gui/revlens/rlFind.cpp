/*
 * Runs "workspace find" as a child process and lists the files it names, so that one can be opened
 * in the base window. start() builds the command and hands it to a Find_reader, which feeds the
 * output lines to fnd_process_output() and reports the end through cleanup_after_run(). A line
 * that names a file under SCCS goes into the list, any other into the footer. idle_ is false from
 * a successful exec until the end is reported, so one search runs at a time.
 */
#include "rlFind.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdio>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Caption.h"
#include "MotifPipeReader.h"
#include "mgui_dialogs.h"
#include "rlBaseWin.h"
#include "rlDialogs.h"
#include "rlExpand.h"
#include "rlFileList.h"
#include "rlHistory.h"
#include "wsk_exec.h"
#include "wsk_startup.h"
#include "wsk_workspace.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

// The path up to its last slash: "/ws/src/a.c" gives "/ws/src", "/a.c" gives an empty string, and
// a path without a slash comes back whole, so the callers test for a slash first.
std::string dir_part(const std::string &path) { return path.substr(0, path.rfind('/')); }
std::string base_part(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// An Xt callback that runs ACTION on the dialog given as client data.
template <void (RL_find_obj::*action)()> void on(Widget, XtPointer self, XtPointer)
{
    (static_cast<RL_find_obj *>(self)->*action)();
}
}  // namespace

// The search child: its merged output handed to the dialog line by line, its end reported once.
class Find_reader : public MotifPipeReader {
public:
    Find_reader(std::vector<std::string> argv, std::string shown, XtAppContext app, RL_find_obj &dialog)
        : MotifPipeReader(std::move(argv), std::move(shown), nullptr, app), dialog_(dialog)
    {
    }

protected:
    void processLine(char *text, int length) override
    {
        if (length > 0 && text[length - 1] == '\n')
            --length;
        dialog_.fnd_process_output(std::string(text, static_cast<std::size_t>(length)));
    }
    void errorHandler(PipeReaderStatus status) override
    {
        switch (status) {
        case PIPE_READER_EXEC_FAILED:  // in the child, whose standard error is the pipe
            std::fprintf(stderr, tr("Could not execute \"%s\""), command().c_str());
            std::fputc('\n', stderr);
            // _exit() writes out no stdio buffers, so the flush comes first; the message then
            // reaches the parent through the pipe as a line of output.
            std::fflush(stderr);
            // _exit() instead of exit() keeps the child from running the exit handlers it
            // inherited from the parent.
            _exit(1);
        case PIPE_READER_NOTHING:
        case PIPE_READER_PIPE_FAILED:
        case PIPE_READER_FORK_FAILED:
            return;  // exec's result says so
        default:
            dialog_.cleanup_after_run();
        }
    }

private:
    RL_find_obj &dialog_;
};

bool fnd_is_sccs_file(const std::string &line)
{
    if (line.find('/') == std::string::npos)
        return false;
    struct stat st;
    return stat((dir_part(line) + "/SCCS/s." + base_part(line)).c_str(), &st) == 0;
}

RL_find_obj::RL_find_obj(Widget parent, XtAppContext app) : app_(app)
{
    build(parent);
    set_footer(" ");
    gray_buttons_after_finish();
}

// Defined here because the unique_ptr needs the full Find_reader to delete it, and the header only
// declares that class.
RL_find_obj::~RL_find_obj() = default;

void RL_find_obj::build(Widget parent)
{
    shell = XtVaCreatePopupShell("rlfind_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Forgebay Versioning: Find"), nullptr);
    // The form is left unmanaged: managing the child of a dialog shell pops the shell up, which
    // show() does later. With XmNautoUnmanage on, pressing a button such as Start would take the
    // dialog down.
    form = XtVaCreateWidget("rlfind_form", xmFormWidgetClass, shell, XmNautoUnmanage, False, XmNwidth, 560, nullptr);
    Widget caption = XtVaCreateManagedWidget("widget1", dwCaptionWidgetClass, form, DwNstretchAllHorizontal, True,
                                             DwNshiftOptionMenuControls, True, XmNtopAttachment, XmATTACH_FORM,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
    rl_set_label(XtVaCreateManagedWidget("ws_label", xmLabelWidgetClass, caption, nullptr), tr("Workspace:"));
    ws_text = XtVaCreateManagedWidget("ws_text", xmTextFieldWidgetClass, caption, XmNcolumns, 40, nullptr);
    auto below = [&](const char *name, WidgetClass cls, Widget above) {
        return XtVaCreateManagedWidget(name, cls, form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                                       XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    };
    Widget sep1 = below("separator1", xmSeparatorWidgetClass, caption);
    Widget radio = XmCreateRadioBox(form, const_cast<char *>("radioBox1"), nullptr, 0);
    XtVaSetValues(radio, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep1, XmNleftAttachment, XmATTACH_FORM,
                  nullptr);
    XtManageChild(radio);
    fnd_co_tgl = XtVaCreateManagedWidget("fnd_co_tgl", xmToggleButtonWidgetClass, radio, XmNset, True, nullptr);
    rl_set_label(fnd_co_tgl, tr("Find Checked out files"));
    fnd_um_tgl = XtVaCreateManagedWidget("fnd_um_tgl", xmToggleButtonWidgetClass, radio, nullptr);
    rl_set_label(fnd_um_tgl, tr("Find Unmerged files"));
    fnd_bhw_tgl = below("fnd_bhw_tgl", xmToggleButtonWidgetClass, radio);
    XtVaSetValues(fnd_bhw_tgl, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    rl_set_label(fnd_bhw_tgl, tr("Bring up History window"));
    Widget sep2 = below("separator2", xmSeparatorWidgetClass, fnd_bhw_tgl);

    // The footer and its separator hang from the bottom edge and are made before the message box,
    // which is attached between sep2 and sep4 and so takes up the extra height when the dialog
    // grows.
    fnd_footer = XtVaCreateManagedWidget("fnd_footer", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
                                         XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, nullptr);
    rl_set_label(fnd_footer, " ");
    Widget sep4 = XtVaCreateManagedWidget("separator4", xmSeparatorWidgetClass, form, XmNbottomAttachment,
                                          XmATTACH_WIDGET, XmNbottomWidget, fnd_footer, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget box = XtVaCreateManagedWidget("messageBox1", xmMessageBoxWidgetClass, form, XmNdialogType,
                                         XmDIALOG_TEMPLATE, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep2,
                                         XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep4,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Arg args[2];
    XtSetArg(args[0], XmNvisibleItemCount, 10);
    XtSetArg(args[1], XmNselectionPolicy, XmBROWSE_SELECT);
    fnd_list = XmCreateScrolledList(box, const_cast<char *>("fnd_list"), args, 2);
    XtManageChild(fnd_list);
    fnd_start_btn = rl_push_button(box, "fnd_start_btn", "Start");
    fnd_stop_btn = rl_push_button(box, "fnd_stop_btn", "Stop");
    fnd_goto_btn = rl_push_button(box, "fnd_goto_btn", "GoTo");
    XtSetSensitive(fnd_goto_btn, False);  // until a search finds a file
    fnd_close_btn = rl_push_button(box, "fnd_close_btn", "Close");
    XtAddCallback(fnd_start_btn, XmNactivateCallback, on<&RL_find_obj::start>, this);
    XtAddCallback(fnd_stop_btn, XmNactivateCallback, on<&RL_find_obj::fnd_kill_proc>, this);
    XtAddCallback(fnd_goto_btn, XmNactivateCallback, on<&RL_find_obj::go_to_selection>, this);
    XtAddCallback(fnd_list, XmNdefaultActionCallback, on<&RL_find_obj::go_to_selection>, this);
    // Unmanaging the form pops the shell down; a running search goes on, and cleanup_after_run()
    // shows the dialog again when it ends.
    XtAddCallback(fnd_close_btn, XmNactivateCallback,
                  [](Widget, XtPointer form, XtPointer) { XtUnmanageChild(static_cast<Widget>(form)); }, form);
}

void RL_find_obj::show(const std::string &workspace)
{
    // An empty WORKSPACE leaves the field as it is, which keeps the user's text when
    // cleanup_after_run() calls this.
    if (!workspace.empty())
        XmTextFieldSetString(ws_text, const_cast<char *>(workspace.c_str()));
    XtManageChild(form);
    XmProcessTraversal(fnd_start_btn, XmTRAVERSE_CURRENT);
}

void RL_find_obj::set_footer(const char *text)
{
    rl_set_label(fnd_footer, text);
    XmUpdateDisplay(shell);
}

void RL_find_obj::gray_buttons_after_start()
{
    // What makes up the command is locked together with Start. fnd_bhw_tgl stays usable, since
    // goto_file() reads it only when a file is opened.
    for (Widget w : {fnd_start_btn, ws_text, fnd_co_tgl, fnd_um_tgl})
        XtSetSensitive(w, False);
    XtSetSensitive(fnd_stop_btn, True);
}

void RL_find_obj::gray_buttons_after_finish()
{
    for (Widget w : {fnd_start_btn, ws_text, fnd_co_tgl, fnd_um_tgl})
        XtSetSensitive(w, True);
    XtSetSensitive(fnd_stop_btn, False);
}

void RL_find_obj::show_num_files_found()
{
    if (messages_ > 0)
        return;  // the last message stays
    char text[64];
    if (found_ == 0)
        std::snprintf(text, sizeof text, "%s", tr("No files found"));
    else
        std::snprintf(text, sizeof text, tr(found_ == 1 ? "%d file found" : "%d files found"), found_);
    set_footer(text);
}

void RL_find_obj::start()
{
    // Replacing reader_ below would destroy the reader of a running search, so a second start is
    // ignored.
    if (!idle_)
        return;
    char program[1024];
    if (Wsk_errp err = wsk_find_executable("workspace", program)) {
        get_basewin().error_dialog->show_dialog(err->message(), XmDIALOG_FULL_APPLICATION_MODAL);
        return;
    }
    char *typed = XmTextFieldGetString(ws_text);
    const std::string workspace = expand_word(typed ? typed : "");
    XtFree(typed);
    // The radio box keeps one of the two toggles set, so testing one is enough: "-c" for
    // checked-out files, "-m" for unmerged ones.
    const char *which = XmToggleButtonGetState(fnd_co_tgl) ? "-c" : "-m";
    std::vector<std::string> argv{program, "find", "-s", which};
    std::string shown = std::string(program) + " find -s " + which;
    // argv takes the workspace as one argument without quoting, while the string for display has
    // it escaped. An empty field adds no argument.
    if (!workspace.empty()) {
        argv.push_back(workspace);
        shown += " " + shell_escape(workspace);
    }
    XmListDeleteAllItems(fnd_list);
    // Both counts restart with each search; a message counted in the last one would keep
    // show_num_files_found() from reporting.
    found_ = messages_ = 0;
    gray_goto_button(false);
    set_footer(tr("Searching..."));
    // This drops the reader of the previous search. cleanup_after_run() must not do it, because it
    // is called from inside that reader's errorHandler().
    reader_ = std::make_unique<Find_reader>(std::move(argv), std::move(shown), app_, *this);
    // Only a result of 0 makes the dialog busy; after a failure idle_ is still true, Start stays
    // sensitive and the footer tells the reason.
    switch (reader_->exec()) {
    case 0:
        idle_ = false;
        gray_buttons_after_start();
        break;
    case 1:
        set_footer(tr("Pipe() failed"));
        break;
    default:
        set_footer(tr("vfork() failed."));
    }
}

// The group is asked to end; what is still in the pipe arrives before the end is reported.
void RL_find_obj::fnd_kill_proc()
{
    // Stopping changes neither idle_ nor the buttons; cleanup_after_run() does that once the
    // reader reports the end.
    if (reader_ && !idle_)
        reader_->killChild();
}

void RL_find_obj::fnd_process_output(const std::string &line)
{
    if (fnd_is_sccs_file(line)) {
        add_string_to_list(line);
    } else {
        set_footer(line.c_str());
        // A count above zero makes show_num_files_found() leave this text in the footer.
        ++messages_;
    }
}

void RL_find_obj::add_string_to_list(const std::string &text)
{
    XmString item = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    // Position 0 appends at the end, so the list keeps the order of the output. The list makes its
    // own copy of the item, which is why it is freed here.
    XmListAddItemUnselected(fnd_list, item, 0);
    XmStringFree(item);
    ++found_;
    gray_goto_button(true);
}

// Unlike the gray_ methods of the file list, true makes the button sensitive here.
void RL_find_obj::gray_goto_button(bool on) { XtSetSensitive(fnd_goto_btn, on ? True : False); }

void RL_find_obj::cleanup_after_run()
{
    idle_ = true;
    gray_buttons_after_finish();
    show_num_files_found();
    // A dialog closed during the search comes back up with the result; Start is already sensitive
    // again and can take the focus.
    show();
}

void RL_find_obj::go_to_selection()
{
    XmStringTable items = nullptr;
    int count = 0;
    // The table belongs to the list and must not be freed; the text made from an item below has to
    // be.
    XtVaGetValues(fnd_list, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    if (count <= 0) {
        set_footer(tr("No items selected. Select a file to activate command."));
        return;
    }
    char *text = nullptr;
    XmStringGetLtoR(items[0], const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &text);
    const std::string path = text ? text : "";
    XtFree(text);
    goto_file(path);
}

void RL_find_obj::goto_file(const std::string &path)
{
    if (path.find('/') == std::string::npos)
        return;
    RL_basewin_obj &w = get_basewin();
    const std::string dir = dir_part(path);
    // The directory is loaded first because select_path() finds only icons of the list as shown. A
    // file in the root, such as "/a.c", has an empty directory part and needs "/".
    if (dir != w.dir_text())
        load_dir_in_filelist(dir.empty() ? "/" : dir);
    if (!get_filelist().select_path(path))
        return;
    w.update_commands_menu();
    RL_history_deactivate_buttons();
    if (XmToggleButtonGetState(fnd_bhw_tgl))
        RL_history_bring_up();
}

RL_find_obj &get_find_popup()
{
    static std::unique_ptr<RL_find_obj> RL_Find;
    if (!RL_Find)
        RL_Find = std::make_unique<RL_find_obj>(get_basewin().top_shell, getApplicationContext());
    return *RL_Find;
}

void RL_basewin_show_find_popup()
{
    RL_find_obj &dialog = get_find_popup();
    std::string workspace;
    if (dialog.idle()) {
        // The buffer starts empty, so if no workspace is written into it, show() keeps the text of
        // the field.
        char ws[4096] = "";
        const std::string dir = get_basewin().dir_text();
        wsk_find_containing_ws(ws, dir.empty() ? "." : dir.c_str());
        workspace = ws;
    }
    dialog.show(workspace);
}
