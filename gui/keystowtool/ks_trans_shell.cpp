/*
 * Builds the Transactions window, its Transaction Output window and the file choosers, and keeps
 * workspace fields, file lists and choosers in step. A category picks one of four forms; the two
 * ferryin categories share one. Both ferry forms come from build_list_form and differ in which
 * field is source, destination and args, so shared code goes through those three names. The file
 * lists are string vectors, and the Motif lists only show them. Callbacks find the window through
 * trans(), so it must exist before they fire. The run buttons go through ks_run_or_stop, which
 * keeps a single runner in the window.
 */
#include "ks_trans_shell.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <libintl.h>
#include <vector>

#include "DwHelp.h"
#include "FileChooser.h"
#include "ks_ferryin_pane.h"
#include "ks_ferryout_pane.h"
#include "ks_file_list.h"
#include "ks_canvas.h"
#include "ks_dotdot.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_resolve_pane.h"
#include "ks_text.h"
#include "ks_trans_run.h"
#include "ks_undo_pane.h"
#include "ks_widgets.h"
#include "mgui_children.h"
#include "mgui_util.h"
#include "wsk_list.h"
#include "wsk_path.h"
#include "wsk_smallmd.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

// Dereferences without a check, so it is only for code that runs once init_trans_shell has made
// the window, such as the callbacks of its own widgets.
trans_shell_c &trans() { return *get_gui()->trans_shell(); }

}  // namespace

// The file chooser of the file lists: a typed name is checked by the list's add, once the
// choosers follow the From field.
class Ks_file_chooser : public WSSfileChooser {
public:
    using WSSfileChooser::WSSfileChooser;
    // Whether NAME is a file or directory, or a file known only from its s-file.
    bool names_file(const std::string &name) { return SfileChooser::typedNameAcceptable(name); }

protected:
    // Accepts any name, because add_chosen makes the real check through names_file. The qualified
    // call there reaches the base class version and not this one, which would let everything pass.
    bool typedNameAcceptable(const std::string &) override { return true; }
};

// The absolute names of the workspaces selected on the main window's canvas, empty when none is.
// The setup methods use the number of names to decide how the parent and child fields are filled.
std::vector<std::string> ks_selected_names()
{
    std::vector<std::string> names;
    Wsk_list_ptr<Wsk_wslist> selected = get_gui()->canvas()->get_selected_workspaces();
    for (Wsk_listelem *e = selected->first(); e != selected->end(); e = e->next)
        names.push_back(Wsk_wslist::item(e)->absname());
    return names;
}

bool Ks_list_form::toggle(Toggle t) const { return ks_toggle_set(toggles[t]); }

// ---- the Transaction Output window ----

output_shell_c::output_shell_c(Widget parent)
{
    // XmUNMAP makes the window manager's close hide the window only. The widgets stay, and with
    // them the log, which the runners go on writing to.
    output_shell = XtVaCreatePopupShell("output_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                        tr("Forgebay Configuring: Transaction Output"), XmNdeleteResponse, XmUNMAP,
                                        XmNallowShellResize, True, nullptr);
    // The form keeps its size when its children are managed (it would shrink to them).
    output_dialog = XtVaCreateWidget("output_dialog", xmFormWidgetClass, output_shell, XmNwidth, 600, XmNheight, 450,
                                     XmNresizePolicy, XmRESIZE_NONE, nullptr);
    Widget bar = XmCreateMenuBar(output_dialog, const_cast<char *>("menuBar1"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    Widget file_menu = XmCreatePulldownMenu(bar, const_cast<char *>("menu1"), nullptr, 0);
    Widget edit_menu = XmCreatePulldownMenu(bar, const_cast<char *>("menu2"), nullptr, 0);
    XtVaSetValues(ks_labelled("output_file_cas", xmCascadeButtonWidgetClass, bar, "File"), XmNsubMenuId, file_menu,
                  nullptr);
    XtVaSetValues(ks_labelled("output_edit_cas", xmCascadeButtonWidgetClass, bar, "Edit"), XmNsubMenuId, edit_menu,
                  nullptr);
    // Xt takes plain function pointers, so the lambdas capture nothing and get the object as
    // client data. The object therefore has to live as long as these widgets can be used.
    ks_button("output_save_btn", file_menu, "Save", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->save(false);
    }, this);
    ks_button("output_saveas_btn", file_menu, "Save as...", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->save(true);
    }, this);
    ks_button("output_clear_btn", edit_menu, "Clear", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->clear();
    }, this);
    output_status = XtVaCreateManagedWidget("output_status", xmLabelWidgetClass, output_dialog, XmNalignment,
                                            XmALIGNMENT_BEGINNING, XmNbottomAttachment, XmATTACH_FORM,
                                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    ks_set_label(output_status, "   ");
    Widget close = ks_button("output_close", output_dialog, "Close", [](Widget, XtPointer self, XtPointer) {
        static_cast<output_shell_c *>(self)->hide();
    }, this);
    // The form is laid out from both ends: the status line sits at the bottom, Close above it, and
    // the text fills what is left below the menu bar. Close and the bar must exist before the text
    // can be attached to them.
    XtVaSetValues(close, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, output_status, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 40, nullptr);
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNeditable), False},
                  {const_cast<char *>(XmNcursorPositionVisible), False}};
    output_text = XmCreateScrolledText(output_dialog, const_cast<char *>("output_text"), args, XtNumber(args));
    // XmCreateScrolledText returns the text, but the form's child is the scrolled window around
    // it. The attachments are constraints of the form, so they have to be set on that parent.
    XtVaSetValues(XtParent(output_text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, bar, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, close, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(output_text);
    // The writer that save and save_ok use. It is given the text widget here, so saving needs no
    // copy of the log kept in this class.
    writer_ = std::make_unique<save_shell_c>(output_shell, output_shell, output_text);
}

void output_shell_c::update_output(const std::string &text)
{
    XmTextInsert(output_text, position_, const_cast<char *>(text.c_str()));
    position_ += static_cast<XmTextPosition>(text.size());
    // Scrolls to the end after each piece, so the latest output stays in view during a run.
    XmTextShowPosition(output_text, position_);
    XmTextSetInsertionPosition(output_text, position_);
}

void output_shell_c::clear()
{
    XmTextSetString(output_text, const_cast<char *>(""));
    // update_output inserts at position_, so it has to go back to 0 together with the text.
    position_ = 0;
}

void output_shell_c::show()
{
    XtManageChild(output_dialog);
    XtPopup(output_shell, XtGrabNone);
}

void output_shell_c::hide()
{
    // The save box has a shell of its own, so it is taken down separately. It is null until save
    // has first had to ask for a name.
    if (save_box_)
        XtUnmanageChild(save_box_);
    XtUnmanageChild(output_dialog);
}

void output_shell_c::set_footer(const std::string &text) { ks_set_label(output_status, text.empty() ? " " : text.c_str()); }

void output_shell_c::save(bool ask)
{
    // Save writes straight to the file chosen before; without one it asks, just as "Save as..."
    // does each time.
    if (!ask && save_shell_get_savefile()) {
        writer_->save_file();
        return;
    }
    // The dialog is built on first use and then kept, so the callbacks are added only once. Adding
    // them on each call would make one press of OK save several times.
    if (!save_box_) {
        save_dialog_shell_ = XtVaCreatePopupShell("save_shell", xmDialogShellWidgetClass, output_shell, XmNtitle,
                                                  tr("Forgebay Configuring: Save"), XmNdeleteResponse, XmUNMAP,
                                                  nullptr);
        save_box_ = XmCreateFileSelectionBox(save_dialog_shell_, const_cast<char *>("save_dialog"), nullptr, 0);
        XtAddCallback(save_box_, XmNokCallback, save_ok, this);
        XtAddCallback(save_box_, XmNcancelCallback, [](Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); },
                      nullptr);
        XtAddCallback(save_box_, XmNhelpCallback,
                      [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("FileChooser"), 0); },
                      nullptr);
    }
    XtManageChild(save_box_);
    XtPopup(save_dialog_shell_, XtGrabNone);
}

// Null as long as there is no Transactions window, no output window or no chosen file name, so
// callers can use it as the test for "a name is known".
const char *save_shell_get_savefile()
{
    const trans_shell_c *t = get_gui()->trans_shell().get();
    const output_shell_c *out = t ? t->output_shell() : nullptr;
    return out && !out->writer_->file_name().empty() ? out->writer_->file_name().c_str() : nullptr;
}

void output_shell_c::save_ok(Widget w, XtPointer self, XtPointer)
{
    auto *out = static_cast<output_shell_c *>(self);
    // The name is stored before the write, so the next plain Save finds it and does not ask again.
    out->writer_->set_file_name(ks_field_text(XmFileSelectionBoxGetChild(w, XmDIALOG_TEXT)).c_str());
    XtUnmanageChild(w);
    out->writer_->save_file();
}

// ---- the Transactions window ----

namespace {

}  // namespace

void ks_trans_output_cb(Widget, XtPointer, XtPointer) { trans().ensure_output_shell().show(); }

// Serves the Close buttons of the panes and also the window manager's close, which the constructor
// routes here.
void ks_trans_close_cb(Widget, XtPointer, XtPointer) { trans().close(); }

void ks_trans_help_cb(Widget w, XtPointer, XtPointer)
{
    // Indexed by the category setting, so the order must be that of the categories: Ferryin
    // Create, Ferryin Update, Ferryout, Resolve, Undo. icon_names and category_buttons_ depend on
    // the same order.
    static const char *const topics[] = {"ksibcreateCat", "ksibupdateCat", "ksobCat", "ksresolveCat", "ksundoCat"};
    HelpOnTopic(w, const_cast<char *>(topics[trans().get_category_setting()]), 0);
}

namespace {

// One callback per runner class. As a template it gives every button a plain function pointer, and
// its lambda captures nothing because ks_run_or_stop takes a function pointer as well.
template <class Runner>
void run_button_cb(Widget, XtPointer, XtPointer)
{
    ks_run_or_stop([](trans_shell_c &t) -> std::unique_ptr<Wsk_gui_trans> { return std::make_unique<Runner>(t); });
}

template <int category>
void category_cb(Widget, XtPointer, XtPointer)
{
    trans().init_trans_form(category);
}

// The option menu itself holds the choice: the two switch methods set no mode, and show_list asks
// file_list_mode, which reads the menu back.
template <bool flp>
void list_kind_cb(Widget, XtPointer, XtPointer)
{
    trans_shell_c &t = trans();
    t.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    t.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    if (flp)
        t.switch_to_flp_list();
    else
        t.switch_to_file_list();
}

void dotdot_cb(Widget w, XtPointer field, XtPointer) { trans().open_dotdot(w, static_cast<Widget>(field)); }

// The widget names and labels of a file-list form.
struct List_form_names {
    // Filled by position in the two tables below, so a name added or moved here has to be added or
    // moved in both of them at the same place.
    const char *form, *fields, *parent_row, *parent_label, *parent_text, *parent, *parent_dotdot, *child_row,
        *child_label, *child_text, *child, *child_dotdot, *options_box, *options_row, *options_label, *toggle_box;
    // Widget name and label of each toggle. The order must match Ks_list_form's Toggle values,
    // because toggle() uses those as indexes into the widgets built from this table.
    const char *toggles[6][2];
    const char *comment_label, *comment, *list_menu, *dir_btn, *flp_btn, *option, *list_buttons;
    // Widget names only; the labels and callbacks are in the list_actions table of build_list_form
    // and are paired with these by position.
    const char *list_actions[6];
    const char *list, *actions, *action, *action_label, *output, *close, *help;
};

// Files move from parent to child here, so the parent row is labelled From and the child row To.
const List_form_names ferryin_names = {
    "trans_ibc_form", "widget1", "trans_rc1", "trans_label2", "From Parent Workspace Directory:", "trans_ibc_parent",
    "ibc_parent_dotdot", "trans_rc2", "trans_label3", "To Child Workspace Directory:", "trans_ibc_child",
    "ibc_child_dotdot", "widget2", "trans_rc4", "trans_options_label", "trans_rc3",
    {{"trans_ibc_preview", "Preview"}, {"trans_ibc_skip", "Skip SCCS gets"}, {"trans_ibc_verbose", "Verbose"},
     {"trans_ibc_force", "Force Conflicts"}, {"trans_ibc_quiet", "Quiet"}, {"trans_ibc_backups", "Skip Backups"}},
    "trans_label6", "trans_text1", "trans_menu2", "trans_ibc_dir_btn", "trans_ibc_flp_btn", "trans_option2",
    "trans_rc5",
    {"trans_ibc_add_btn", "trans_ibc_load_btn", "trans_ibc_save_btn", "trans_ibc_select_btn",
     "trans_ibc_deselect_btn", "trans_ibc_delete_btn"},
    "trans_ibc_list", "rowcol3", "trans_ibc_ib_btn", "Ferryin", "trans_ibc_output_btn", "trans_ibc_close",
    "trans_ibc_help_btn"};

// The reverse direction: the parent row is labelled To and the child row From, while the parent
// row still comes first. The fourth toggle is Auto Ferryin in place of Force Conflicts.
const List_form_names ferryout_names = {
    "trans_ob_form", "widget3", "trans_rc8", "trans_label7", "To Parent Workspace Directory:", "trans_ob_parent",
    "ob_parent_dotdot", "trans_rc9", "trans_label8", "From Child Workspace Directory:", "trans_ob_child",
    "ob_child_dotdot", "widget4", "trans_rc10", "trans_label10", "trans_rc6",
    {{"trans_ob_preview", "Preview"}, {"trans_ob_skip", "Skip SCCS gets"}, {"trans_ob_verbose", "Verbose"},
     {"trans_ob_auto", "Auto Ferryin"}, {"trans_ob_quiet", "Quiet"}, {"trans_ob_backups", "Skip Backups"}},
    "trans_label11", "trans_text2", "trans_menu4", "trans_ob_dir_btn", "trans_ob_flp_btn", "trans_option4",
    "trans_rc11",
    {"trans_ob_add_btn", "trans_ob_load_btn", "trans_ob_save_btn", "trans_ob_select_btn", "trans_ob_deselect_btn",
     "trans_ob_delete_btn"},
    "trans_ob_list", "trans_ob_help", "trans_ob_ob_btn", "Ferryout", "trans_ob_output_btn", "trans_ob_close",
    "trans_ob_help_btn"};

// Builds one ferry form with the names in N and returns its widgets. It runs from the
// trans_shell_c constructor, when the gui does not hold the new window yet, so the callbacks look
// it up with trans() when they fire. The source, destination and args fields are left unset; the
// constructor assigns them.
Ks_list_form build_list_form(Widget parent, const List_form_names &n, XtCallbackProc run_cb)
{
    Ks_list_form f;
    f.form = ks_trans_row(n.form, parent, false);
    Widget fields = ks_trans_row(n.fields, f.form, false);
    f.parent = ks_trans_field_row(fields, n.parent_row, n.parent_label, n.parent_text, n.parent, n.parent_dotdot);
    f.child = ks_trans_field_row(fields, n.child_row, n.child_label, n.child_text, n.child, n.child_dotdot);
    // XmNactivateCallback fires when Return is pressed in the field, so a half-typed path is not
    // checked.
    XtAddCallback(f.parent, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { trans().parent_entered(); },
                  nullptr);
    XtAddCallback(f.child, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { trans().child_entered(); },
                  nullptr);
    Widget box = ks_trans_row(n.options_box, f.form, false);
    Widget options = ks_trans_row(n.options_row, box);
    ks_labelled(n.options_label, xmLabelWidgetClass, options, "Options:");
    Widget toggles = XtVaCreateManagedWidget(n.toggle_box, xmRowColumnWidgetClass, options, XmNnumColumns, 3,
                                             XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL, nullptr);
    for (int i = 0; i < 6; ++i)
        f.toggles[i] = ks_toggle(n.toggles[i][0], toggles, n.toggles[i][1]);
    ks_labelled(n.comment_label, xmLabelWidgetClass, box, "Comments:");
    Arg text_args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                       {const_cast<char *>(XmNrows), 3},
                       {const_cast<char *>(XmNcolumns), 60}};
    f.comment = XmCreateScrolledText(box, const_cast<char *>(n.comment), text_args, XtNumber(text_args));
    XtManageChild(f.comment);
    Widget list_menu = XmCreatePulldownMenu(f.form, const_cast<char *>(n.list_menu), nullptr, 0);
    f.dir_btn = ks_button(n.dir_btn, list_menu, "Directories and Files", list_kind_cb<false>);
    f.flp_btn = ks_button(n.flp_btn, list_menu, "File List Programs (FLPs)", list_kind_cb<true>);
    f.option = ks_option_menu(f.form, n.option, list_menu, "", {});
    // The form starts in file mode. file_list_mode compares this resource with flp_btn, so the
    // menu has to point at one of the two buttons.
    XtVaSetValues(f.option, XmNmenuHistory, f.dir_btn, nullptr);
    XtUnmanageChild(XmOptionLabelGadget(f.option));
    XtManageChild(f.option);
    Widget list_buttons = ks_trans_row(n.list_buttons, f.form);
    // Same order as the widget names in List_form_names. The Load and Save entries must stay at
    // positions 1 and 2, where the loop below picks them out.
    static const struct {
        const char *label;
        XtCallbackProc cb;
    } list_actions[] = {
        {"Add...", [](Widget, XtPointer, XtPointer) { trans().add_files(); }},
        {"Load From args File", [](Widget, XtPointer, XtPointer) { trans().load_args_file(); }},
        {"Save To args File", [](Widget, XtPointer, XtPointer) { trans().save_args_file(); }},
        {"Select All", [](Widget, XtPointer, XtPointer) { trans().select_all_scroll_list(trans().get_scroll_list()); }},
        {"Deselect All",
         [](Widget, XtPointer, XtPointer) { trans().unselect_all_scroll_list(trans().get_scroll_list()); }},
        {"Delete",
         [](Widget, XtPointer, XtPointer) {
             trans_shell_c &t = trans();
             // The strings go first: this call reads the selection from the list widget, and the
             // next one removes those items. The other way round nothing would be selected any
             // more, and the deleted files would still be passed to the program.
             t.delete_selected_backing_files(t.get_scroll_list());
             t.delete_selection_scroll_list(t.get_scroll_list());
         }},
    };
    for (int i = 0; i < 6; ++i) {
        Widget b = ks_button(n.list_actions[i], list_buttons, list_actions[i].label, list_actions[i].cb);
        // Button 1 (load) becomes file_actions[0] and button 2 (save) file_actions[1]. show_list
        // grays both while file list programs are shown.
        if (i == 1 || i == 2)
            f.file_actions[i - 1] = b;
    }
    Arg list_args[] = {{const_cast<char *>(XmNvisibleItemCount), 7},
                       {const_cast<char *>(XmNselectionPolicy), XmMULTIPLE_SELECT}};
    f.list = XmCreateScrolledList(f.form, const_cast<char *>(n.list), list_args, XtNumber(list_args));
    XtManageChild(f.list);
    Widget actions = ks_trans_row(n.actions, f.form);
    f.data.action_button = ks_button(n.action, actions, n.action_label, run_cb);
    // Starts gray because the lists are empty; update_action_button_state turns it on with the
    // first entry.
    XtSetSensitive(f.data.action_button, False);
    f.output = ks_button(n.output, actions, "Show Output", ks_trans_output_cb);
    ks_button(n.close, actions, "Close", ks_trans_close_cb);
    ks_button(n.help, actions, "Help", ks_trans_help_cb);
    // What set_panel_sensitive grays during a run. The bottom row of buttons is left out on
    // purpose, since the transaction button must still work as Stop, and Show Output, Close and
    // Help stay usable. For the list it is the scrolled window that counts, so its scroll bars are
    // grayed too.
    f.panel[0] = fields;
    f.panel[1] = box;
    f.panel[2] = XtParent(f.list);
    f.panel[3] = f.option;
    f.panel[4] = list_buttons;
    return f;
}

}  // namespace

// One button both starts and stops. While a runner exists no second one is made: the press stops
// the run if that runner's button reads "Stop" and is ignored otherwise, for example while the
// runner is still at its checks.
void ks_run_or_stop(std::unique_ptr<Wsk_gui_trans> (*make)(trans_shell_c &shell))
{
    trans_shell_c &t = trans();
    if (t.running) {
        if (t.running->is_abort_button())
            t.running->cmd_kill_proc();
        return;
    }
    // Stored before process is called, so a press handled while a check has a dialog up finds this
    // runner and does not start another. If process returns false nothing runs and the runner is
    // dropped at once; otherwise it stays until its own cleanup.
    t.running = make(t);
    if (!t.running->process())
        t.running.reset();
}

Widget ks_trans_row(const char *name, Widget parent, bool horizontal)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation,
                                   horizontal ? XmHORIZONTAL : XmVERTICAL, nullptr);
}

// A labelled text field with its chooser button. The field travels as the button's client data, so
// the one dotdot_cb serves every row without knowing which field it fills.
Widget ks_trans_field_row(Widget parent, const char *row_name, const char *label_name, const char *label,
                          const char *field_name, const char *dotdot_name)
{
    Widget r = ks_trans_row(row_name, parent);
    ks_labelled(label_name, xmLabelWidgetClass, r, label);
    Widget field = XtVaCreateManagedWidget(field_name, xmTextFieldWidgetClass, r, XmNcolumns, 40, nullptr);
    ks_button(dotdot_name, r, ". . .", dotdot_cb, field);
    return field;
}


trans_shell_c::trans_shell_c(Widget parent)
{
    // XmDO_NOTHING stops Motif from destroying the shell on the window manager's close, which
    // would leave this object with dead widgets. The protocol callback added next closes the
    // window instead.
    trans_shell = XtVaCreatePopupShell("trans_shell", topLevelShellWidgetClass, parent, XmNtitle,
                                       tr("Forgebay Configuring: Transactions"), XmNdeleteResponse, XmDO_NOTHING,
                                       nullptr);
    // The window manager's close is the panes' Close.
    XmAddWMProtocolCallback(trans_shell, XmInternAtom(XtDisplay(trans_shell), const_cast<char *>("WM_DELETE_WINDOW"),
                                                      False),
                            ks_trans_close_cb, nullptr);
    wsk_set_icon("trans_48.xpm", trans_shell);
    trans_form = XtVaCreateManagedWidget("trans_form", xmRowColumnWidgetClass, trans_shell, nullptr);
    Widget menu = XmCreatePulldownMenu(trans_form, const_cast<char *>("trans_menu1"), nullptr, 0);
    // Buttons are stored by loop index and later looked up by category, so these rows must be in
    // the order of the KS_ category values.
    const struct {
        const char *name, *label;
        XtCallbackProc cb;
    } categories[] = {{"trans_ib_btn", "Ferryin Create", category_cb<KS_FERRYIN_CREATE>},
                      {"trans_ib_update_btn", "Ferryin Update", category_cb<KS_FERRYIN_UPDATE>},
                      {"trans_ob_btn", "Ferryout", category_cb<KS_FERRYOUT>},
                      {"trans_resolve_btn", "Resolve", category_cb<KS_RESOLVE>},
                      {"trans_undo_btn", "Undo", category_cb<KS_UNDO>}};
    for (int i = 0; i < 5; ++i)
        category_buttons_[i] = ks_button(categories[i].name, menu, categories[i].label, categories[i].cb);
    trans_option1 = ks_option_menu(trans_form, "trans_option1", menu, "Category:", {});
    XtManageChild(trans_option1);
    XtVaCreateManagedWidget("trans_sep2", xmSeparatorWidgetClass, trans_form, nullptr);

    ibc = build_list_form(trans_form, ferryin_names, run_button_cb<Wsk_gui_ferryin>);
    ob = build_list_form(trans_form, ferryout_names, run_button_cb<Wsk_gui_ferryout>);
    // A ferryin takes files from the parent and writes to the child; a ferryout goes the other
    // way. In both, args is the child, whose args file is loaded and saved. Elsewhere source ==
    // parent is the test for a ferryin form, so these assignments also decide which checks and
    // messages apply.
    ibc.source = ibc.parent, ibc.args = ibc.destination = ibc.child;
    ob.source = ob.args = ob.child, ob.destination = ob.parent;
    undo = std::make_unique<trans_undo_form_c>(trans_form);
    resolve = std::make_unique<trans_resolve_form_c>(trans_form);

    trans_status_label = XtVaCreateManagedWidget("trans_status_label", xmLabelWidgetClass, trans_form, XmNalignment,
                                                 XmALIGNMENT_BEGINNING, nullptr);
    ks_set_label(trans_status_label, "     \t");
    trans_status_label2 = XtVaCreateManagedWidget("trans_status_label2", xmLabelWidgetClass, trans_form,
                                                  XmNalignment, XmALIGNMENT_END, nullptr);
    ks_set_label(trans_status_label2, "  \t");
}

// Defined here because deleting the file chooser needs the complete Ks_file_chooser, and that
// class exists only in this file.
trans_shell_c::~trans_shell_c() = default;

// Made on first use, which need not be a request to show it: a runner that logs or sets the footer
// creates the window without popping it up.
output_shell_c &trans_shell_c::ensure_output_shell()
{
    if (!output_)
        output_ = std::make_unique<output_shell_c>(trans_shell);
    return *output_;
}

void trans_shell_c::print_footer(int which, const std::string &text)
{
    ks_set_label(which == WSK_GUI_LEFT_FOOTER ? trans_status_label : trans_status_label2, text.c_str());
    // Repaints at once. Callers often go on with long work before the event loop runs again, and
    // the text would show up only afterwards.
    XmUpdateDisplay(trans_shell);
}

void trans_shell_c::issue_errdialog(const char *message) { ks_show_error(error_dialog_, trans_shell, message); }

int trans_shell_c::ask(const char *name, const char *title, std::initializer_list<const char *> labels,
                       const char *text)
{
    // Dialogs are kept by name, so title and buttons are those of the first call with that name;
    // only the text changes later. Questions with other buttons need a name of their own.
    std::unique_ptr<Wsk_mgui_prompt_dialogs> &prompt = prompts_[name];
    if (!prompt) {
        static const char *const resources[] = {XmNokLabelString, XmNcancelLabelString, XmNhelpLabelString};
        std::vector<Wsk_arg> args;
        // The number of labels taken so far picks the next resource: the first label goes to OK,
        // the second to Cancel, the third to Help. There are three resources, so more than three
        // labels must not be passed.
        for (const char *label : labels)
            args.push_back({resources[args.size()], tr(label)});
        prompt = std::make_unique<Wsk_mgui_prompt_dialogs>(trans_shell, XtWidgetToApplicationContext(trans_shell),
                                                           name, args.data(), static_cast<int>(args.size()),
                                                           XmDIALOG_QUESTION);
        XtVaSetValues(prompt->dialog_shell, XmNtitle, tr(title), nullptr);
        // A Motif message box comes with three buttons; the third is hidden when no label was
        // given for it.
        if (labels.size() < 3)
            XtUnmanageChild(prompt->help_button);
    }
    return prompt->show_dialog(text, XmDIALOG_FULL_APPLICATION_MODAL);
}

bool trans_shell_c::confirm_resolve_prompt()
{
    const int answer = ask("resolvePrompt", "Forgebay Configuring: Message", {"Yes", "No", "Help"},
                           tr("Ferryin detected conflict(s) between files \nyou ferried in and files in your "
                              "workspace.\nDo you want to resolve them now?"));
    // Answers are numbered by button, so 2 is "No". Only that declines; the footer then tells how
    // to get back to the conflicts later.
    if (answer == 2) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Ferryin created conflicts; to resolve, double click on conflicting workspace"));
        return false;
    }
    return true;
}

// Takes the category from the caller, because a run has to enable the panel it grayed even if the
// window has moved on to another form. The category menu is switched in every case.
void trans_shell_c::set_panel_sensitive(bool on, int category)
{
    XtSetSensitive(trans_option1, on);
    if (category == KS_UNDO)
        XtSetSensitive(undo->panel(), on);
    else
        for (Widget w : (category == KS_FERRYOUT ? ob : ibc).panel)
            XtSetSensitive(w, on);
}

// Sets the category, the icon name, the option menu and the visible form together. The menu has to
// be set here because the window can also be opened for a category from the main window, without
// its own menu being used.
void trans_shell_c::show_form(int category)
{
    set_category_setting(category);
    static const char *const icon_names[] = {"Create", "Update", "Ferryout", "Resolve", "Undo"};
    XtVaSetValues(trans_shell, XmNiconName, tr(icon_names[category]), nullptr);
    XtVaSetValues(trans_option1, XmNmenuHistory, category_buttons_[category], nullptr);
    switch (category) {
    case KS_FERRYOUT:
        show_ob_form();
        break;
    case KS_RESOLVE:
        show_resolve_form();
        break;
    case KS_UNDO:
        show_undo_form();
        break;
    default:
        show_ib_form();
    }
}

// The other forms are unmanaged before the wanted one is managed, so two forms do not take up room
// in the window at the same time.
void trans_shell_c::show_only(Widget shown)
{
    for (Widget form : {ibc.form, ob.form, undo->form, resolve->form})
        if (form != shown)
            XtUnmanageChild(form);
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    XtManageChild(shown);
}

void trans_shell_c::show_ib_form() { show_only(ibc.form); }
void trans_shell_c::show_ob_form() { show_only(ob.form); }
void trans_shell_c::show_resolve_form() { show_only(resolve->form); }
void trans_shell_c::show_undo_form() { show_only(undo->form); }

void trans_shell_c::init_trans_form(int category, bool from_selection)
{
    show_form(category);
    // The footers are cleared and the window popped up before the setup below, so the hints the
    // setup writes are not wiped and appear in a window that is already up.
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    XtPopup(trans_shell, XtGrabNone);
    if (!from_selection)
        return;
    switch (category) {
    case KS_FERRYIN_CREATE:
        setup_ferryin_create();
        break;
    case KS_FERRYIN_UPDATE:
        setup_ferryin_update();
        break;
    case KS_FERRYOUT:
        setup_ferryout();
        break;
    case KS_UNDO:
        undo->setup(*this);
        break;
    case KS_RESOLVE:
        resolve->setup(*this);
        break;
    }
}

// Takes the one selected workspace as the parent and leaves the child for the user to type. With
// more than one selected, fields and lists stay as they are and only the footer changes.
void trans_shell_c::setup_ferryin_create()
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 1) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Ferryin Create"));
        return;
    }
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    ks_set_field(ibc.child, "");
    Wsk_gui_util::set_textfield_from_ws_selection(ibc.parent, true);
    std::string from = ks_field_text(ibc.parent);
    // is_directory gets this copy, so source_entered receives the path just as it was read from
    // the field.
    std::string source = from;
    source_entered(from, Wsk_gui_util::is_directory(source));
    if (from.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
    else if (!Wsk_gui_util::is_directory(from))
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Parent Workspace Directory"));
    else
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
    // The switch goes back to files before the lists are cleared, because show_list inside the
    // clearing picks list and buttons by it. The child does not exist yet, so there is no args
    // file to load.
    set_file_list_switch();
    clear_argument_lists();
}

// Fills the parent and child fields from the selection. Two names are matched up by
// set_textfields_from_ws_selection, and anything but 1 from it makes the result false. With one
// name, that is the child and its recorded parent is looked up; with none, the parent is left
// empty. The last two cases return true even without a parent, and the caller asks for it. Callers
// turn away more than two names first.
bool trans_shell_c::pair_from_selection(const std::vector<std::string> &selected, Ks_list_form &form, int kind)
{
    if (selected.size() == 2)
        return Wsk_gui_util::set_textfields_from_ws_selection(form.parent, form.child, kind) == 1;
    ks_set_field(form.parent, "");
    Wsk_gui_util::set_textfield_from_ws_selection(form.child, true);
    if (!selected.empty())
        Wsk_gui_util::set_textfield_from_childs_parent(form.parent, selected[0], kind);
    return true;
}

void trans_shell_c::setup_ferryin_update()
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 2) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 2 workspaces for a Ferryin Update"));
        return;
    }
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    // Without a valid pair the lists and the chooser are left as they were.
    if (!pair_from_selection(selected, ibc, KS_FERRYIN_UPDATE))
        return;
    std::string from = ks_field_text(ibc.parent);
    const std::string to = ks_field_text(ibc.child);
    std::string source = from;
    source_entered(from, Wsk_gui_util::is_directory(source));
    set_file_list_switch();
    // The list comes from the child, which is where a ferryin's args file is kept, though the
    // files themselves come from the parent.
    set_argument_lists(to);
    // Only one hint fits the footer, so the checks go in the order the user has to act: the child,
    // then the parent, then an empty list. An empty field and a wrong one get different texts.
    if (to.empty() || !is_workspace(to))
        print_footer(WSK_GUI_LEFT_FOOTER, tr(to.empty() ? "Enter a Child Workspace Directory"
                                                        : "Enter a valid Child Workspace Directory"));
    else if (from.empty() || !Wsk_gui_util::is_directory(from))
        print_footer(WSK_GUI_LEFT_FOOTER, tr(from.empty() ? "Enter a Parent Workspace Directory"
                                                          : "Enter a valid Parent Workspace Directory"));
    else if (args_lists_empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("No files to ferryin - Hit =>Add..."));
}

// Like the ferryin update with the roles swapped: the child is the source here, and it has to be a
// workspace. A ferryin's parent may be any directory.
void trans_shell_c::setup_ferryout()
{
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 2) {
        get_gui()->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 2 workspaces for a Ferryout"));
        return;
    }
    if (!pair_from_selection(selected, ob, KS_FERRYOUT))
        return;
    const std::string parent = ks_field_text(ob.parent), child = ks_field_text(ob.child);
    source_entered(child, !child.empty() && is_workspace(child));
    set_file_list_switch();
    set_argument_lists(child);
    if (child.empty() || !is_workspace(child)) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr(child.empty() ? "Enter a Child Workspace Directory"
                                                           : "Enter a valid Child Workspace Directory"));
        return;
    }
    if (parent.empty() || !is_workspace(parent))
        print_footer(WSK_GUI_LEFT_FOOTER, tr(parent.empty() ? "Enter a Parent Workspace Directory"
                                                            : "Enter a valid Parent Workspace Directory"));
    else if (args_lists_empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("No files to ferryout - Hit =>Add..."));
}

// Sets up a transfer between two given workspaces in the form now shown, in place of reading the
// selection. SOURCE and DESTINATION are mapped to parent and child by the form's own fields.
void trans_shell_c::prepare_propagation(const std::string &source, const std::string &destination)
{
    set_source_ws_dir(source.c_str());
    set_destination_ws_dir(destination.c_str());
    if (trans_chooser_showing())
        set_trans_chooser_ws_directory(source);
    set_file_list_switch();
    // Read back through args, so it is the child in either direction. For a ferryout from /ws/c to
    // /ws/p the source field is the child field, and the list is loaded from /ws/c; for a ferryin
    // from /ws/p to /ws/c it is the destination, again /ws/c.
    const std::string child = ks_field_text(list_form().args);
    set_argument_lists(child);
    if (child.empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
    else if (args_lists_empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr(category_setting == KS_FERRYOUT
                                                 ? "No files to ferryout - Select File=>Add Files to List..."
                                                 : "No files to ferryin - Select File=>Add Files to List..."));
}
// The window is made once and then reused, so fields and lists keep their contents between
// openings unless the setup replaces them.
trans_shell_c &init_trans_shell(int category, bool from_selection)
{
    Wsk_gui *gui = get_gui();
    if (!gui->trans_shell())
        gui->trans_shell() = std::make_unique<trans_shell_c>(gui->main_window()->main_shell);
    gui->trans_shell()->init_trans_form(category, from_selection);
    return *gui->trans_shell();
}

void ks_ferryin_create_callback(Widget, XtPointer, XtPointer) { init_trans_shell(KS_FERRYIN_CREATE); }
void ks_ferryin_update_callback(Widget, XtPointer, XtPointer) { init_trans_shell(KS_FERRYIN_UPDATE); }
void ks_ferryout_callback(Widget, XtPointer, XtPointer) { init_trans_shell(KS_FERRYOUT); }
void ks_undo_callback(Widget, XtPointer, XtPointer) { init_trans_shell(KS_UNDO); }

// ---- the file list ----

namespace {

int add_files_notify(Wsk_strlist *paths)
{
    // Takes ownership, so the list is released on every return from add_chosen, including the
    // early ones.
    Wsk_strlist_ptr owned(paths);
    return trans().add_chosen(paths);
}

void raise_shell(Widget shell)
{
    // A shell that was never realized has no X window yet, and raising it would be an X error.
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

// access alone would also accept a directory with search permission, so the file type is checked
// as well. stat follows symbolic links, so a link to a program passes.
bool executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Relies on the two ferryin categories and Ferryout having the lowest values, with Resolve and
// Undo above them. A new category must not be put among them unless it has a file list.
bool is_list_category(int category) { return category <= KS_FERRYOUT; }

}  // namespace

// Empty for Resolve and Undo, which have no source field. trans_chooser_in_sync takes an empty
// source as "nothing to load".
std::string trans_shell_c::get_source_ws_dir() const
{
    return is_list_category(category_setting) ? ks_field_text(list_form().source) : "";
}

std::string trans_shell_c::get_destination_ws_dir() const
{
    return is_list_category(category_setting) ? ks_field_text(list_form().destination) : "";
}

void trans_shell_c::set_source_ws_dir(const char *dir)
{
    // A null DIR clears the field; in categories without a file list the call does nothing.
    if (is_list_category(category_setting))
        ks_set_field(list_form().source, dir ? dir : "");
}

void trans_shell_c::set_destination_ws_dir(const char *dir)
{
    if (is_list_category(category_setting))
        ks_set_field(list_form().destination, dir ? dir : "");
}

// Any directory will do as the source of a ferryin, but a ferryout must start from a workspace.
// Comparing the two widgets tells the forms apart.
bool trans_shell_c::source_ws_usable(std::string &path) const
{
    return list_form().source == list_form().parent ? Wsk_gui_util::is_directory(path) : is_workspace(path);
}

// Names the field by its label in the form, so the source is the child for a ferryout and the
// parent for a ferryin. specify_destination_ws_notice is the mirror image.
void trans_shell_c::specify_source_ws_notice()
{
    if (category_setting == KS_FERRYOUT)
        issue_errdialog(tr("Enter a valid Child Workspace in the Child Workspace Directory field"));
    else if (is_list_category(category_setting))
        issue_errdialog(tr("Enter a valid Parent Workspace in the Parent Workspace Directory field"));
}

void trans_shell_c::specify_destination_ws_notice()
{
    if (category_setting == KS_FERRYOUT)
        issue_errdialog(tr("Enter a valid Parent Workspace in the Parent Workspace Directory field"));
    else if (is_list_category(category_setting))
        issue_errdialog(tr("Enter a valid Child Workspace in the Child Workspace Directory field"));
}

Widget trans_shell_c::get_file_list_switch() const
{
    return is_list_category(category_setting) ? list_form().option : nullptr;
}

// Moves only the option menu back to files. The list on screen is not refilled, so the callers
// here go on to clear_argument_lists or set_argument_lists, which end in show_list.
void trans_shell_c::set_file_list_switch()
{
    if (Widget menu = get_file_list_switch())
        XtVaSetValues(menu, XmNmenuHistory, list_form().dir_btn, nullptr);
}

// The mode is kept nowhere but in the option menu. Whatever is not the FLP button counts as file
// mode, and so does a category that has no menu.
bool trans_shell_c::file_list_mode() const
{
    Widget menu = get_file_list_switch(), shown = nullptr;
    if (!menu)
        return true;
    XtVaGetValues(menu, XmNmenuHistory, &shown, nullptr);
    return shown != list_form().flp_btn;
}

void trans_shell_c::switch_to_file_list()
{
    // Only the chooser of the list shown stays up: the other would add to a list not shown.
    if (flp_chooser_)
        XtUnmanageChild(flp_chooser_->dialog.fcDlg);
    set_file_chooser_directory_field();
    show_list();
}

void trans_shell_c::switch_to_flp_list()
{
    if (file_chooser_)
        XtUnmanageChild(file_chooser_->dialog.fcDlg);
    set_file_chooser_directory_field();
    show_list();
}

// Redraws the list from the vector of the current mode. Both the vector and the option menu have
// to be up to date before the call.
void trans_shell_c::show_list()
{
    Widget list = list_form().list;
    clear_scroll_list(list);
    fill_scroll_list(shown_list(), list);
    // The args file actions work on files and directories only, so they are gray while programs
    // are listed.
    for (Widget w : list_form().file_actions)
        XtSetSensitive(w, file_list_mode());
}

// Empties both vectors, also the one not shown, as args_lists_empty and the command look at both.
void trans_shell_c::clear_argument_lists()
{
    list_form().data.files.clear();
    list_form().data.flps.clear();
    show_list();
}

// The old entries go in any case, so files of another workspace cannot stay behind. New ones are
// loaded only for a valid workspace and when the auto-load property is on; otherwise the list
// stays empty.
void trans_shell_c::set_argument_lists(const std::string &ws)
{
    clear_argument_lists();
    if (!ws.empty() && is_workspace(ws) && get_gui()->get_gui_props().auto_load_file_list())
        load_dirs_files_list(ws);
}

bool trans_shell_c::args_lists_empty() const { return file_list().empty() && flp_list().empty(); }

// Goes by the vectors and not by the list widget, so it gives the right answer even in show_list,
// where the widget has just been emptied and not refilled. In the Undo category it changes
// nothing.
void trans_shell_c::update_action_button_state()
{
    if (category_setting == KS_RESOLVE)
        resolve->update_action_button_state();
    else if (is_list_category(category_setting))
        XtSetSensitive(list_form().data.action_button, !args_lists_empty());
}

// Null for Undo, which has no list. The Resolve pane keeps its own.
Widget trans_shell_c::get_scroll_list() const
{
    if (category_setting == KS_UNDO)
        return nullptr;
    return category_setting == KS_RESOLVE ? resolve->trans_resolve_list : list_form().list;
}

void trans_shell_c::fill_scroll_list(const std::vector<std::string> &list, Widget w)
{
    for (const std::string &item : list)
        ks_list_insert(w, item, -1);
}

void trans_shell_c::clear_scroll_list(Widget w)
{
    XmListDeleteAllItems(w);
    update_action_button_state();
}

void trans_shell_c::delete_selected_backing_files(Widget w)
{
    std::vector<std::string> &list = shown_list();
    XmStringTable selected = nullptr;
    int count = 0;
    XtVaGetValues(w, XmNselectedItems, &selected, XmNselectedItemCount, &count, nullptr);
    for (int i = 0; i < count; ++i) {
        // Matched by text and not by position, so erasing one entry does not disturb the search
        // for the next: with a, b, c listed and a and c selected, b is left. The selected strings
        // belong to the widget and must not be freed here.
        auto it = std::find(list.begin(), list.end(), gui_xmstring_text(selected[i]));
        if (it != list.end())
            list.erase(it);
    }
}

void trans_shell_c::delete_selection_scroll_list(Widget w)
{
    Wsk_mgui_util::delete_selected_from_list(w);
    update_action_button_state();
}

void trans_shell_c::select_all_scroll_list(Widget w)
{
    XmListDeselectAllItems(w);
    // Motif list positions start at 1, and 0 would mean the last item. False keeps the list's
    // selection callbacks from running for each item.
    for (int i = 1, n = get_scroll_list_num_elems(w); i <= n; ++i)
        XmListSelectPos(w, i, False);
    update_action_button_state();
}

void trans_shell_c::unselect_all_scroll_list(Widget w)
{
    for (int i = 1, n = get_scroll_list_num_elems(w); i <= n; ++i)
        XmListDeselectPos(w, i);
    update_action_button_state();
}

int trans_shell_c::get_scroll_list_num_elems(Widget w)
{
    int count = 0;
    XtVaGetValues(w, XmNitemCount, &count, nullptr);
    return count;
}

// Calls F on whichever choosers have been made. The two are of different classes, so F has to be a
// generic lambda or something else that takes both.
template <class F> void trans_shell_c::each_chooser(F f)
{
    if (file_chooser_)
        f(*file_chooser_);
    if (flp_chooser_)
        f(*flp_chooser_);
}

// Made before it is shown, and the only one that can be up.
template <class F> auto trans_shell_c::kind_chooser(F f) const
{
    // Dereferences the chooser of the current mode, so the caller must know that it was made:
    // get_chooser_ws_dir checks first, and add_chosen is called by the chooser itself. F has to
    // return the same type for both classes.
    return file_list_mode() ? f(*file_chooser_) : f(*flp_chooser_);
}

namespace {

// CHOOSER (made on first use, titled TITLE) up and raised, its cancel button labelled "Close".
template <class Chooser> void show_chooser(std::unique_ptr<Chooser> &chooser, Widget parent, const char *title)
{
    // Title and callbacks are set once, when the chooser is made. Both kinds report to
    // add_files_notify, and add_chosen tells them apart by the list mode.
    if (!chooser) {
        chooser = std::make_unique<Chooser>(parent);
        chooser->dialog.setTitle(tr(title));
        chooser->addCallback = add_files_notify;
        // Close brings the Transactions window back to the front.
        chooser->cancelCallback = [] { raise_shell(trans().trans_shell); };
    }
    chooser->dialog.setWidgetLabelString(chooser->dialog.cancelButton, tr("Close"));
    chooser->show();
    // A chooser that was already up may be hidden behind other windows.
    raise_shell(chooser->dialog.dialogShell);
}

}  // namespace

void trans_shell_c::show_file_viewer() { show_chooser(file_chooser_, trans_shell, "Forgebay Configuring: Add Files"); }

void trans_shell_c::show_flp_viewer() { show_chooser(flp_chooser_, trans_shell, "Forgebay Configuring: Add FLPS"); }

bool trans_shell_c::show_viewer(const std::string &dir)
{
    // accessible_dir gives an error text or null. With an error no chooser is opened, and false
    // keeps add_files from loading the directory.
    if (const char *message = accessible_dir(dir.c_str())) {
        issue_errdialog(message);
        return false;
    }
    if (file_list_mode())
        show_file_viewer();
    else
        show_flp_viewer();
    return true;
}

// Managed is what counts as showing here. Both kinds are looked at, because a chooser that exists
// may well be closed.
bool trans_shell_c::trans_chooser_showing() const
{
    return (file_chooser_ && XtIsManaged(file_chooser_->dialog.fcDlg)) ||
           (flp_chooser_ && XtIsManaged(flp_chooser_->dialog.fcDlg));
}

std::string trans_shell_c::get_chooser_ws_dir() const
{
    // Checked before kind_chooser, which would dereference a null pointer. An unmade chooser and
    // one without a root both give "".
    const bool made = file_list_mode() ? file_chooser_ != nullptr : flp_chooser_ != nullptr;
    if (!made)
        return "";
    return kind_chooser([](auto &chooser) { return chooser.wsRoot ? chooser.wsRoot->fullName : ""; });
}

bool trans_shell_c::trans_chooser_in_sync() const
{
    const std::string root = get_chooser_ws_dir(), from = get_source_ws_dir();
    // Two empty paths agree and a single empty one does not: with no root and /ws/a in the field
    // the result is false, so add_files loads /ws/a. Otherwise the field's text is expanded before
    // it is compared with the root.
    if (root.empty() || from.empty())
        return root.empty() && from.empty();
    return root == FMExpandFilename(from);
}

// A chooser that is up loads DIR at once; one that is down forgets its root and loads when
// it is next opened.
void trans_shell_c::set_trans_chooser_ws_directory(const std::string &dir)
{
    // An empty path has nothing to load, so it empties the choosers.
    if (dir.empty()) {
        clear_trans_chooser();
        return;
    }
    each_chooser([&dir](auto &chooser) {
        if (!XtIsManaged(chooser.dialog.fcDlg)) {
            chooser.wsRoot.reset();
            return;
        }
        // Written before the load, so the user can see what the chooser is busy with.
        chooser.setFooter(ks_printf(tr("Loading %s ..."), dir.c_str()));
        chooser.setWsDirectory(dir.c_str());
        chooser.load(dir.c_str());
    });
}

void trans_shell_c::clear_trans_chooser()
{
    each_chooser([](auto &chooser) {
        chooser.clearSelection();
        // The contents are taken out while the display is frozen, so it is drawn again only at the
        // end. Dropping the root makes get_chooser_ws_dir return "", and the next add_files loads
        // the directory afresh.
        chooser.freezeDisplay();
        chooser.clearDisplay();
        chooser.destroyObjects();
        chooser.thawDisplay();
        chooser.wsRoot.reset();
        chooser.dialog.setWidgetLabelString(chooser.dialog.pathLabel, "");
    });
}

void trans_shell_c::set_file_chooser_directory_field()
{
    // The label is changed only if the current mode's chooser exists and has a root, which is also
    // what makes the kind_chooser call valid.
    const std::string root = get_chooser_ws_dir();
    if (!root.empty())
        kind_chooser([&root](auto &chooser) {
            chooser.dialog.setWidgetLabelString(chooser.dialog.pathLabel, root.c_str());
            return 0;
        });
}

// True when the chosen paths may be used: the chooser had no root and was loaded from the field,
// or it already matches the field. If the field has changed since, the user is asked and the
// result is false whatever the answer, because the paths picked belong to the old root and have to
// be picked again.
bool trans_shell_c::sync_trans_chooser()
{
    const std::string root = get_chooser_ws_dir(), from = get_source_ws_dir();
    if (root.empty()) {
        set_trans_chooser_ws_directory(from);
        return true;
    }
    if (trans_chooser_in_sync())
        return true;
    const Wsk_arg labels[] = {{XmNokLabelString, tr("Yes")},
                              {XmNcancelLabelString, tr("No")},
                              {XmNhelpLabelString, tr("Help")}};
    Wsk_mgui_prompt_dialogs question(trans_shell, XtWidgetToApplicationContext(trans_shell), "resyncPrompt", labels, 3,
                                     XmDIALOG_QUESTION);
    XtVaSetValues(question.dialog_shell, XmNtitle, tr("Forgebay Configuring: Message"), nullptr);
    const char *changed = list_form().source == list_form().parent ? "Parent Workspace Directory has been changed from"
                                                                    : "Child Workspace Directory has been changed from";
    const std::string text = std::string(tr(changed)) +
                             ks_printf(tr(" %s to %s.  Is it ok to load %s into the chooser?"), root.c_str(),
                                       from.c_str(), from.c_str());
    // 1 is the first button, "Yes". After any other answer the chooser keeps the old workspace,
    // and the next add asks again.
    if (question.show_dialog(text.c_str(), XmDIALOG_FULL_APPLICATION_MODAL) == 1)
        set_trans_chooser_ws_directory(from);
    return false;
}

// Adds to the vector and the visible list together, so LIST must be the one on screen. The new
// item is the last, so the item count is its position; selecting it lets the user take back a
// wrong add with Delete.
void trans_shell_c::append_selected(std::vector<std::string> &list, const std::string &item)
{
    list.push_back(item);
    Widget w = list_form().list;
    ks_list_insert(w, item, -1);
    XmListSelectPos(w, get_scroll_list_num_elems(w), False);
}

bool trans_shell_c::add_file_to_list(const std::string &root, const std::string &path)
{
    const std::string name = ks_file_list_name(root, path);
    std::vector<std::string> &files = list_form().data.files;
    // The duplicate check uses the name as it is stored, not the path the chooser gave, since only
    // the stored form can match earlier entries.
    if (ks_file_list_has(files, name))
        return false;
    append_selected(files, name);
    return true;
}

bool trans_shell_c::add_flp_to_list(const std::string &path)
{
    std::vector<std::string> &flps = list_form().data.flps;
    // Programs are kept by the path given and compared exactly; unlike files they need not lie
    // under the workspace.
    if (std::find(flps.begin(), flps.end(), path) != flps.end())
        return false;
    append_selected(flps, path);
    return true;
}

void trans_shell_c::unmanage_choosers()
{
    // Both: the other form may have left the chooser of its own kind up.
    each_chooser([](auto &chooser) {
        if (XtIsManaged(chooser.dialog.fcDlg))
            XtUnmanageChild(chooser.dialog.fcDlg);
    });
    // The output window goes down with the choosers. It keeps its text and comes back with Show
    // Output.
    if (output_)
        output_->hide();
}

void trans_shell_c::source_entered(const std::string &path, bool usable)
{
    // A closed chooser needs nothing now, because add_files compares it with the field when it is
    // next opened.
    if (!trans_chooser_showing())
        return;
    if (!usable)
        clear_trans_chooser();
    else if (!trans_chooser_in_sync())
        set_trans_chooser_ws_directory(path);
}

void trans_shell_c::parent_entered()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    const Ks_list_form &form = list_form();
    std::string from;
    // Rewrites the field with the full path and gives the same path for the checks below.
    Wsk_gui_util::fully_qualify_textfield(form.parent, &from);
    // The ferryin's parent is where files are added from; the ferryout's only a destination.
    const bool usable =
        !from.empty() && (form.source == form.parent ? Wsk_gui_util::is_directory(from) : is_workspace(from));
    if (!from.empty() && !usable)
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Parent Workspace Directory"));
    // In the ferryout form the parent is only the destination, so the chooser must keep showing
    // the child.
    if (form.source == form.parent)
        source_entered(from, usable);
    // The focus moves on only after a valid path; otherwise it stays in the field to be corrected.
    if (usable)
        XmProcessTraversal(form.parent, XmTRAVERSE_NEXT_TAB_GROUP);
}

void trans_shell_c::child_entered()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Ks_list_form &form = list_form();
    std::string to;
    Wsk_gui_util::fully_qualify_textfield(form.child, &to);
    const bool child_exists = !to.empty() && is_workspace(to);
    // Done before the checks below can return, so a bad or empty child also empties a ferryout's
    // open chooser.
    if (form.source == form.child)
        source_entered(to, child_exists);
    if (to.empty())
        return;
    int empty = 0;
    // A new child need not exist yet, so for a create only the directory that will hold it is
    // checked. The other categories need an existing workspace.
    if (category_setting == KS_FERRYIN_CREATE && !Wsk_gui_util::valid_containing_directory(to, empty)) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid containing directory for Child Workspace Directory"));
        return;
    }
    if (category_setting != KS_FERRYIN_CREATE && !child_exists) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Child Workspace Directory"));
        return;
    }
    // Loads the child's saved list only if there are no entries yet, so a list the user has put
    // together is not replaced.
    if (child_exists && args_lists_empty())
        set_argument_lists(to);
    std::string from;
    Wsk_gui_util::fully_qualify_textfield(form.parent, &from);
    // With an empty parent field and an existing child, the parent is taken from the child. The
    // flag is kept so that a bad path found this way is reported as the child's, not as something
    // the user typed.
    const bool from_child = from.empty() && child_exists;
    if (from_child) {
        if (!Wsk_gui_util::set_textfield_from_childs_parent(form.parent, to, category_setting)) {
            print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return;
        }
        from = ks_field_text(form.parent);
    }
    // The ferryout's parent is its destination: it must be a workspace.
    if (category_setting == KS_FERRYOUT && !from.empty() && !is_workspace(from)) {
        print_footer(WSK_GUI_LEFT_FOOTER, tr(from_child ? "Child's parent file is invalid - enter a valid Parent "
                                                          "Workspace Directory"
                                                        : "Enter a valid Parent Workspace Directory"));
        return;
    }
    if (args_lists_empty())
        print_footer(WSK_GUI_LEFT_FOOTER, tr(category_setting == KS_FERRYOUT ? "No files to ferryout - Hit =>Add..."
                                                                             : "No files to ferryin - Hit =>Add..."));
    // The focus goes where input is still needed. A create with a new child and no parent moves
    // back to the parent field; when both are filled it moves forward.
    XmProcessTraversal(form.child, from.empty() ? XmTRAVERSE_PREV_TAB_GROUP : XmTRAVERSE_NEXT_TAB_GROUP);
}

void trans_shell_c::open_dotdot(Widget button, Widget field)
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Wsk_mgui_util::set_busy_cursor(trans_shell, trans_shell);
    // The child of a create may not be a workspace yet, so the chooser has to offer plain
    // directories for that field. All other fields get workspaces.
    const bool new_child = field == ibc.child && category_setting == KS_FERRYIN_CREATE;
    showDotDotChooser(trans_shell, button, field,
                      new_child ? dotdot_chooser::directory_mode : dotdot_chooser::workspace_mode);
    Wsk_mgui_util::set_normal_cursor(trans_shell);
}

// Only hides the windows. A run that is going on is not stopped, and its runner stays in place.
void trans_shell_c::close()
{
    unmanage_choosers();
    XtPopdown(trans_shell);
}

void trans_shell_c::add_files()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string from;
    Wsk_gui_util::fully_qualify_textfield(list_form().source, &from);
    if (!source_ws_usable(from)) {
        specify_source_ws_notice();
        return;
    }
    // The chooser must be up before the directory is set, because set_trans_chooser_ws_directory
    // loads only choosers that are managed. One that already shows this workspace is not loaded
    // again.
    if (show_viewer(from) && !trans_chooser_in_sync())
        set_trans_chooser_ws_directory(from);
}

// Called through add_files_notify with what was picked in a chooser. Returns 1 once the whole list
// was gone through, even if all of it was there already, and 0 when the add was refused or the
// chooser moved elsewhere instead. Messages go to the chooser's own footer, where the user is
// looking.
int trans_shell_c::add_chosen(Wsk_strlist *paths)
{
    auto footer = [this](const std::string &text) {
        kind_chooser([&text](auto &chooser) {
            chooser.setFooter(text);
            return 0;
        });
    };
    footer("   ");
    std::string root;
    Wsk_gui_util::fully_qualify_textfield(list_form().source, &root);
    // The field may have been edited since the chooser was opened, so the source is checked again.
    if (!source_ws_usable(root)) {
        specify_source_ws_notice();
        return 0;
    }
    const bool flp_mode = !file_list_mode();
    if (!sync_trans_chooser())
        return 0;
    std::string typed;
    if (kind_chooser([&typed](auto &chooser) { return chooser.getFiletextFullname(typed) != nullptr; })) {
        struct stat st;
        const bool exists = ::stat(typed.c_str(), &st) == 0;
        // A program must exist on disk, but a file may be known only from its s-file, which
        // names_file accepts and stat would not.
        if (flp_mode ? !exists : !file_chooser_->names_file(typed)) {
            footer(tr("Name field requires a valid file or directory"));
            return 0;
        }
        // st is filled in at this point: in FLP mode a failed stat has already returned above.
        if (flp_mode && S_ISDIR(st.st_mode)) {
            flp_chooser_->load(typed.c_str());  // the chooser moves into it; nothing is added
            return 0;
        }
    }
    int added = 0, duplicates = 0, total = 0;
    for (Wsk_listelem *e = paths->first(); e != paths->end(); e = e->next) {
        const std::string path = Wsk_strlist::text(e) ? Wsk_strlist::text(e) : "";
        // Counted before the checks, so a directory passed over in FLP mode still shows in the
        // total: picking one directory and one new program gives "1 of 2 added".
        ++total;
        if (flp_mode) {
            std::string dir = path;
            if (Wsk_gui_util::is_directory(dir))
                continue;
            if (!executable_file(path)) {
                footer(tr("FLP's must be executable files"));
                return 0;
            }
        } else if (ks_file_list_name(root, path).empty()) {
            footer(tr("Enter a file or directory under the workspace"));
            return 0;
        }
        if (flp_mode ? add_flp_to_list(path) : add_file_to_list(root, path))
            ++added;
        else
            ++duplicates;
    }
    update_action_button_state();
    // With three picked and one already listed this says "2 of 3 added". Only when nothing was new
    // and there were duplicates does the other text appear, and the Transactions window is then
    // not raised.
    if (duplicates == 0 || added > 0) {
        footer(ks_printf(tr("%d of %d added"), added, total));
        raise_shell(trans_shell);
    } else {
        footer(ks_printf(tr("%d file(s) already in file list"), duplicates));
    }
    return 1;
}

// Puts the full path of the workspace that holds the args file into PATH. On false the error has
// been shown, so the callers just return.
bool trans_shell_c::args_workspace(std::string &path)
{
    Wsk_gui_util::fully_qualify_textfield(list_form().args, &path);
    if (!path.empty() && is_workspace(path))
        return true;
    // The field is the ferryin's To and the ferryout's From field.
    if (category_setting == KS_FERRYOUT)
        specify_source_ws_notice();
    else
        specify_destination_ws_notice();
    return false;
}

void trans_shell_c::save_args_file()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string path;
    if (args_workspace(path))
        save_dirs_files_list(path);
}

void trans_shell_c::save_dirs_files_list(const std::string &path)
{
    const char *name = Wsk_gui_util::basename(path.c_str());
    // Counts the items on screen. An empty list may be meant, but it would replace the saved one,
    // so the user has to agree first.
    const int count = get_scroll_list_num_elems(list_form().list);
    if (count == 0) {
        const std::string question = ks_printf(
            tr("Files/Directories list for %s is empty.  Is it ok to write out an empty arguments file?"), path.c_str());
        if (ask("emptyArgsPrompt", "Forgebay Configuring: Message", {"Yes", "No", "Help"}, question.c_str()) != 1)
            return;
    }
    Wsk_mgui_util::set_busy_cursor(trans_shell, trans_shell);
    Wsk_strlist_ptr files(new Wsk_strlist), flps(new Wsk_strlist);
    for (const std::string &item : shown_list())
        if (!item.empty())
            files->add_copy(item.c_str());
    // Stands for an empty list in the file. load_dirs_files_list skips lines of blanks only, so it
    // does not come back as an entry.
    if (count == 0)
        files->add_copy("  ");
    Wsk_errp err;
    Wsk_workspace ws(path.c_str(), &err);
    std::unique_ptr<Wsk_md_args> args;
    // Each step runs only if the one before succeeded, and the first error is kept. There is one
    // way out, so the cursor is put back and the error reported in one place.
    if (!err)
        err = ws.get_md_args(args);
    if (!err)
        err = args->rewrite(files.get(), flps.get());
    Wsk_mgui_util::set_normal_cursor(trans_shell);
    if (err) {
        issue_errdialog(err->message());
        print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("Error occurred while saving args file for %s"), name));
        return;
    }
    print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("Saved args file for %s"), name));
}

void trans_shell_c::load_args_file()
{
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    std::string path;
    if (args_workspace(path))
        load_dirs_files_list(path);
}

void trans_shell_c::load_dirs_files_list(const std::string &path)
{
    std::vector<std::string> &files = list_form().data.files;
    // Cleared before the read, so after an error the list is empty and does not show another
    // workspace's files.
    files.clear();
    std::vector<std::string> lines;
    Wsk_errp err = Wsk_gui_util::args_strlist_from_wsname(path, &lines);
    if (!err)
        // The program-list lines and the blank entry of an empty list are not files.
        for (const std::string &line : lines)
            if (line.compare(0, 3, "-f ") != 0 && line.find_first_not_of(' ') != std::string::npos)
                files.push_back(line);
    // In FLP mode the screen shows the other list, so the loaded files only affect the action
    // button; they appear when the user switches back.
    if (file_list_mode())
        show_list();
    else
        update_action_button_state();
    if (err)
        issue_errdialog(err->message());
}
