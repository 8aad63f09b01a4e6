// The root object of snapmktool: footer, cursor, dialogs and the windows made on first use.
#include "sn_gui.h"

#include <Xm/CascadeB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdlib>
#include <libintl.h>
#include <unistd.h>

#include "DwHelp.h"
#include "FileChooser.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"
#include "sn_wsviewer.h"
#include "wsk_snapmark.h"
#include "wsk_startup.h"

namespace {
const char *tr(const char *text) { return gettext(text); }
// The single root object. get_gui and get_main_shell_win dereference it unchecked, so init_gui has
// to run before either is called.
std::unique_ptr<Wsk_gui> gui;

void addfile_help(Widget w, XtPointer, XtPointer);
// The chooser's Help button and its help key open the chooser's help topic.
void connect_chooser_help(FChooser_c &d)
{
    XtAddCallback(d.helpButton, XmNactivateCallback, addfile_help, nullptr);
    XtAddCallback(d.fcDlg, XmNhelpCallback, addfile_help, nullptr);
}
}  // namespace

// The two text widget classes have separate getters. Both return an allocated copy, which is freed
// here once the string has taken its characters; XtFree accepts null.
std::string sn_text_of(Widget w)
{
    char *text = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

void sn_set_label(Widget w, const char *text)
{
    // The label keeps its own copy of the compound string, so this one has to be freed here or
    // each relabelling would leak.
    XmString s = XmStringCreateLtoR(const_cast<char *>(text), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget sn_push_button(Widget parent, const char *name, const char *label, XtCallbackProc cb, XtPointer data)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    sn_set_label(b, label);
    if (cb)
        XtAddCallback(b, XmNactivateCallback, cb, data);
    return b;
}

// The menu is made before the button because XmNsubMenuId needs the finished menu widget; the
// caller fills MENU afterwards.
Widget sn_cascade(Widget bar, const char *name, const char *pulldown, const char *label, Widget &menu)
{
    menu = XmCreatePulldownMenu(bar, const_cast<char *>(pulldown), nullptr, 0);
    Widget c = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
    sn_set_label(c, label);
    return c;
}

void sn_select_all_items(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // Under the extended policy each XmListSelectPos would replace the selection before it,
    // leaving only the last item. Multiple selection lets them add up; the extended policy is set
    // again at the end, whatever the list had before.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    XmListDeselectAllItems(list);
    // Motif list positions start at 1; position 0 would mean the last item.
    for (int i = 1; i <= count; ++i)
        XmListSelectPos(list, i, False);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
}

Wsk_gui &get_gui() { return *gui; }

main_shell_c &get_main_shell_win() { return gui->main; }

// MAIN must already have its widgets, because the constructor sets labels and states on them, and
// it must outlive the root object, which keeps only a reference. The constructor cannot use
// get_gui, as gui is assigned after it returns.
void init_gui(XtAppContext app, main_shell_c &main) { gui = std::make_unique<Wsk_gui>(app, main); }

Wsk_gui::Wsk_gui(XtAppContext app_context, main_shell_c &main_shell) : app(app_context), main(main_shell)
{
    clear_footer_label();
    error_dialog_ = std::make_unique<Wsk_mgui_dialogs>(main.shell, tr("Snapmarking: Error Dialog"), XmDIALOG_ERROR);
    // The dialog's OK button becomes Yes and its Cancel button No; the 2 passed below is the
    // length of this array.
    const Wsk_arg answers[] = {{XmNokLabelString, tr("Yes")}, {XmNcancelLabelString, tr("No")}};
    question_dialog_ = std::make_unique<Wsk_mgui_prompt_dialogs>(main.shell, app, tr("Snapmarking: Question Dialog"),
                                                                 answers, 2, XmDIALOG_QUESTION);
    // Starting state of the extraction form. The toggles are set with notification off, so their
    // callbacks do not run and the dependent widgets are made insensitive by hand.
    XtSetSensitive(main.ext_wksp_label, False);
    XtSetSensitive(main.ext_wksp_text, False);
    XmToggleButtonSetState(main.tg_4, True, False);
    XmToggleButtonSetState(main.tg_1, True, False);
    XtSetSensitive(main.load_ws_btn2, False);
}

// Defaulted here and not in the header, where several classes held by unique_ptr are only
// declared; deleting them needs the full types.
Wsk_gui::~Wsk_gui() = default;

void Wsk_gui::display_footer_label(const std::string &text) { sn_set_label(main.footer_msg_lb, text.c_str()); }

void Wsk_gui::clear_footer_label() { display_footer_label("                    "); }

void Wsk_gui::setBusy(bool busy)
{
    if (busy)
        Wsk_mgui_util::set_busy_cursor(main.shell, main.shell);
    else
        Wsk_mgui_util::set_normal_cursor(main.shell);
}

// Tests the pointer instead of calling get_output_shell_win, so that asking does not create the
// window.
bool Wsk_gui::outputWindowOpen() const { return output_ && output_->shown(); }

Wsk_mgui_dialogs &Wsk_gui::get_error_dialog() { return *error_dialog_; }

Wsk_mgui_prompt_dialogs &Wsk_gui::get_question_dialog() { return *question_dialog_; }

void Wsk_gui::showError(const std::string &message)
{
    get_error_dialog().show_dialog(message.c_str(), XmDIALOG_PRIMARY_APPLICATION_MODAL);
}

int Wsk_gui::ask(const std::string &question)
{
    return get_question_dialog().show_dialog(question.c_str(), XmDIALOG_PRIMARY_APPLICATION_MODAL);
}

output_shell_c &Wsk_gui::get_output_shell_win()
{
    if (!output_)
        output_ = std::make_unique<output_shell_c>(main.shell);
    return *output_;
}

// The dialog is given the output window's text widget, so its first use also creates the output
// window if there is none yet.
save_shell_c_dialog &Wsk_gui::get_save_shell_win()
{
    if (!save_)
        save_ = std::make_unique<save_shell_c_dialog>(main.shell, main.shell, get_output_shell_win().out_text);
    return *save_;
}

WSSfileChooser &Wsk_gui::get_file_chooser_win()
{
    // Titles, labels and help callbacks are set once, when the chooser is made; connecting them on
    // every call would stack up duplicate callbacks.
    if (!add_files_) {
        add_files_ = std::make_unique<WSSfileChooser>(main.main_form);
        FChooser_c &d = add_files_->dialog;
        d.setTitle(tr("Snapmarking: Add Files"));
        d.setWidgetLabelString(d.dirLabel, tr("Directory:"));
        d.setWidgetLabelString(d.nameLabel, tr("Name:"));
        d.setWidgetLabelString(d.addButton, tr("Add Files to List"));
        d.setWidgetLabelString(d.loadButton, tr("Load Directory"));
        d.setWidgetLabelString(d.cancelButton, tr("Cancel"));
        connect_chooser_help(d);
    }
    return *add_files_;
}

// The chooser object is reused, but its workspace directory is set and loaded again on every call,
// before it is shown.
void Wsk_gui::showChooser(const std::string &workspace)
{
    WSSfileChooser &chooser = get_file_chooser_win();
    chooser.setWsDirectory(workspace.c_str());
    chooser.load(workspace.c_str());
    chooser.show();
}

void Wsk_gui::hideChooser()
{
    // Goes by the pointer, not the getter, so hiding never builds a chooser; cp_hide_save_dialog
    // does the same.
    if (add_files_)
        XtUnmanageChild(add_files_->dialog.fcDlg);
}

void Wsk_gui::cp_hide_save_dialog()
{
    if (save_)
        XtUnmanageChild(save_->save_file_chooser);
}

// TARGET and chooser_mode are handed over only when the chooser is made. An existing one is merely
// reloaded and TARGET is ignored, so showWsChooser first drops a chooser that belongs to another
// field.
SN_wsviewer &Wsk_gui::get_ws_chooser_win(Widget target)
{
    if (!ws_chooser) {
        ws_chooser = std::make_unique<SN_wsviewer>(main.main_form, target, chooser_mode);
        connect_chooser_help(ws_chooser->dialog);
    } else {
        ws_chooser->load(nullptr);
    }
    return *ws_chooser;
}

void Wsk_gui::showWsChooser(Widget target)
{
    if (ws_chooser && ws_chooser->target() != target)
        hideWsChooser();
    get_ws_chooser_win(target).show();
}

// Destroys the chooser instead of unmanaging it; the next showWsChooser builds a new one with the
// chooser_mode of that moment.
void Wsk_gui::hideWsChooser() { ws_chooser.reset(); }

// Clearing the name makes a second call do nothing. The result of unlink is ignored, so a file
// that is already gone does no harm.
void Wsk_gui::remove_list_file()
{
    if (!main.list_file.empty())
        unlink(main.list_file.c_str());
    main.list_file.clear();
}

// The order matters: the list file goes first, then the choosers, then the cleanup context, and
// last the process.
void Wsk_gui::exit_program()
{
    remove_list_file();
    // The choosers' canvas objects go while the canvas library's own state still lives; the
    // exit handlers would destroy them after it.
    hideWsChooser();
    add_files_.reset();
    if (Wsk_cleanup *context = Wsk_cleanup::access())
        delete context;
    // exit also destroys the static gui, and with it the dialogs and windows still held; the two
    // choosers are already null by then.
    std::exit(0);
}

namespace {
// Serves both the Add Files chooser and the workspace chooser, which therefore open the same help
// topic.
void addfile_help(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "sntaddfileDlg", 0); }
}  // namespace
