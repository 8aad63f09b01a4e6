/*
 * Builds the dialogs of a main window and runs the question and error boxes. create_window_dialogs
 * makes the dialogs once, under the window's shell, and stores the widgets that other code needs
 * in the Analyzer_window; init_dialog_handlers then ties menu buttons to them. Showing and hiding
 * is done by managing and unmanaging the child of a dialog shell. The message box is separate:
 * create_mes_shell makes a single one, which AskUser and warn_user share, each relabelling it and
 * then running a nested event loop until a button is pressed.
 */
#include "an_dialogs.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Caption.h"
#include "DwHelp.h"
#include "File.h"
#include "Print.h"
#include "ScrolledLabel.h"
#include "an_choices.h"
#include "an_messages.h"
#include "an_window.h"
#include "analyzer_cat.h"

namespace {

// Null until create_mes_shell has run, which must happen before AskUser or warn_user is called.
Widget mes_shell = nullptr, mes_box = nullptr;
Widget mes_cancel_btn = nullptr, mes_help_btn = nullptr;  // of mes_box

// A message line that starts empty.
constexpr int no_text = 0;

// Creates the shell without showing it. A Motif dialog shell pops up when its child is managed and
// down when the child is unmanaged, which is what the dialogs' open and close callbacks rely on.
Widget dialog_shell(Widget parent, const char* name, int title) {
  return XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNallowShellResize, True,
                              XmNtitle, an_label(title), nullptr);
}

// The caller owns the result and must release it with XmStringFree.
XmString xm(int label) { return XmStringCreateLocalized(const_cast<char*>(an_label(label))); }

Widget push(Widget parent, const char* name, int label) {
  XmString s = xm(label);
  Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                     nullptr);
  // The widget keeps its own copy of the label, so the string can be freed as soon as the widget
  // is created.
  XmStringFree(s);
  return w;
}

Widget label(Widget parent, const char* name, int text) {
  XmString s = xm(text);
  Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s,
                                     XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
  XmStringFree(s);
  return w;
}

Widget text_field(Widget parent, const char* name, int columns, bool editable = true,
                  bool stretch = false) {
  Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, columns,
                                     XmNeditable, editable, nullptr);
  // Set only on request, because this is a constraint for the parent to interpret: the stretched
  // fields are in captions, while the plain ones in the Sample Details row-columns leave it out.
  if (stretch) XtVaSetValues(w, DwNstretchHorizontal, True, nullptr);
  return w;
}

// A message-box template used as a button bar; its own separator divides the contents from the
// buttons, and its one further child is the contents.
Widget template_box(Widget parent, const char* name) {
  Arg args[2];
  XtSetArg(args[0], XmNdialogType, XmDIALOG_TEMPLATE);
  // A button press must not close the box by itself; each dialog decides that in its own
  // callbacks.
  XtSetArg(args[1], XmNautoUnmanage, False);
  Widget box = XmCreateMessageBox(parent, const_cast<char*>(name), args, 2);
  // The template's standard parts are hidden because the callers add their own buttons and
  // contents. A part the template did not create comes back null and is skipped. The box itself is
  // returned unmanaged, since managing it directly under a dialog shell would show it.
  for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON,
                              XmDIALOG_SYMBOL_LABEL, XmDIALOG_MESSAGE_LABEL})
    if (Widget c = XmMessageBoxGetChild(box, child)) XtUnmanageChild(c);
  return box;
}

Widget caption(Widget parent, const char* name) {
  Widget c = DwCreateCaption(parent, name, nullptr, 0);
  XtManageChild(c);
  return c;
}

// The form of Find, Segments, Create Mapfile and Export: a message line along the bottom and
// the template above it.
struct Footed {
  Widget form, footer, box;
};
// The footer is created before the box because the box's bottom edge is attached to it. When the
// dialog is resized, the box takes up the extra height and the message line stays at the bottom.
Footed footed_dialog(Widget shell, const char* form_name, const char* footer_name, int footer_text,
                     const char* box_name) {
  Footed f;
  // Left unmanaged, as this form is the shell's child and managing it would pop the dialog up. The
  // footer and box inside it can be managed at once.
  f.form = XtVaCreateWidget(form_name, xmFormWidgetClass, shell, XmNautoUnmanage, False, nullptr);
  f.footer = XtVaCreateManagedWidget(footer_name, dwScrolledLabelWidgetClass, f.form,
                                     XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                     XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  display_str(f.footer, footer_text == no_text ? "" : an_label(footer_text));
  f.box = template_box(f.form, box_name);
  XtVaSetValues(f.box, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                XmNbottomWidget, f.footer, nullptr);
  XtManageChild(f.box);
  return f;
}

// Starting value of the directory fields. Symbolic links are resolved where realpath succeeds,
// otherwise the name from getcwd is used. An empty result, when getcwd fails, simply leaves the
// field blank.
std::string working_directory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return "";
  char real[PATH_MAX];
  return realpath(buf, real) ? real : buf;
}

// Only displays values: the text fields are created read-only. The contents hang from top to
// bottom, each part attached to the one above, so the creation order follows the layout.
void create_sp_shell(Analyzer_window* w) {
  w->sp_shell = dialog_shell(w->anal_shell, "sp_shell", W_T_SAMPLE_DETAILS);
  w->sp_dialog = template_box(w->sp_shell, "sp_dialog");
  Widget close = push(w->sp_dialog, "sp_close_btn", W_SP_CLOSE);
  Widget help = push(w->sp_dialog, "sp_help_btn", W_SP_HELP);
  Widget form = XtVaCreateManagedWidget("sp_form", xmFormWidgetClass, w->sp_dialog, nullptr);
  Widget upper = XtVaCreateManagedWidget("sp_upper_form", xmRowColumnWidgetClass, form,
                                         XmNorientation, XmHORIZONTAL, XmNtopAttachment,
                                         XmATTACH_FORM, nullptr);
  label(upper, "label10", W_SP_SAMPLES);
  text_field(upper, "sp_samples_text", 39, false);
  label(upper, "sp_perc_label", W_SP_PERCENT);
  Widget middle = XtVaCreateManagedWidget("sp_middle_form", xmRowColumnWidgetClass, form,
                                          XmNorientation, XmHORIZONTAL, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, upper, nullptr);
  for (auto [l, t, n] : {std::tuple{"label12", "sp_st_text", W_SP_START},
                         {"label13", "sp_et_text", W_SP_END},
                         {"label14", "sp_dur_text", W_SP_DURATION}}) {
    label(middle, l, n);
    text_field(middle, t, 5, false);
  }
  Widget times = label(form, "process_times_lbl", W_SP_PROCESS_TIMES);
  XtVaSetValues(times, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, middle, nullptr);
  Widget left = caption(form, "sp_left_caption");
  Widget right = caption(form, "sp_right_caption");
  // The two captions share the width: the left one ends at position 50 of the form's default 100
  // and the right one starts there.
  XtVaSetValues(left, DwNstretchAllHorizontal, True, XmNtopAttachment, XmATTACH_WIDGET,
                XmNtopWidget, times, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
  XtVaSetValues(right, DwNstretchAllHorizontal, True, XmNtopAttachment, XmATTACH_WIDGET,
                XmNtopWidget, times, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50,
                XmNrightAttachment, XmATTACH_FORM, nullptr);
  const std::tuple<const char*, const char*, int> rows[] = {
      {"label16", "sp_user_text", W_SP_USER},   {"label17", "sp_sys_text", W_SP_SYSTEM},
      {"label18", "sp_trap_text", W_SP_TRAP},   {"label19", "sp_tf_text", W_SP_TEXT_FAULT},
      {"label20", "sp_df_text", W_SP_DATA_FAULT}, {"label21", "sp_io_text", W_SP_IO},
      {"label22", "sp_lw_text", W_SP_LOCK_WAIT}, {"label23", "sp_sleep_text", W_SP_SLEEP},
      {"label24", "sp_susp_text", W_SP_SUSPEND}, {"label25", "sp_idle_text", W_SP_IDLE}};
  int i = 0;
  for (auto [l, t, n] : rows) {
    // The first five rows go left, the rest right: sp_df_text has index 4 and lands in the left
    // caption, sp_io_text has index 5 and starts the right one. Reordering the table therefore
    // also moves rows between the columns.
    Widget parent = i++ < 5 ? left : right;
    label(parent, l, n);
    text_field(parent, t, 12, false);
  }
  Widget params = XtVaCreateManagedWidget("sp_params", xmRowColumnWidgetClass, form,
                                          XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, left,
                                          nullptr);
  label(params, "parameters_lbl", W_SP_PARAMETERS);
  label(params, "sp_od_label", W_SP_OVERVIEW_DATA);
  label(params, "sp_sp_label", W_SP_STACK_PROFILING);
  label(params, "sp_wsd_label", W_SP_WORKING_SET_DATA);
  // A lambda without captures converts to the plain function pointer Xt expects, so the window has
  // to travel as client data.
  XtAddCallback(close, XmNactivateCallback,
                [](Widget, XtPointer c, XtPointer) {
                  XtUnmanageChild(static_cast<Analyzer_window*>(c)->sp_dialog);
                },
                w);
  XtAddCallback(help, XmNactivateCallback,
                [](Widget b, XtPointer, XtPointer) { HelpOnTopic(b, "SampleDetails", 0); }, w);
}

// Only Close and Help get their callbacks here. The widget names given to the other buttons are
// what a lookup by name, like the one in init_action_handlers, has to match.
void create_cov_shell(Analyzer_window* w) {
  w->cov_shell = dialog_shell(w->anal_shell, "cov_shell", W_T_SEGMENTS);
  Footed f = footed_dialog(w->cov_shell, "cov_form", "cov_footer", no_text,
                           "cov_dialog_template");
  w->cov_form = f.form;
  push(f.box, "cov_ok_btn", W_COV_APPLY);
  Widget close = push(f.box, "cov_close_btn", W_COV_CLOSE);
  push(f.box, "cov_reset_btn", W_COV_RESET);
  push(f.box, "cov_all_btn", W_COV_ALL);
  push(f.box, "cov_none_btn", W_COV_NONE);
  Widget help = push(f.box, "cov_help_btn", W_COV_HELP);
  Arg args[3];
  XtSetArg(args[0], XmNvisibleItemCount, 10);
  // With multiple selection each click toggles one row and leaves the others as they were, so any
  // set of segments can be marked.
  XtSetArg(args[1], XmNselectionPolicy, XmMULTIPLE_SELECT);
  XtSetArg(args[2], XmNscrollBarDisplayPolicy, XmSTATIC);
  w->cov_list = XmCreateScrolledList(f.box, const_cast<char*>("cov_list"), args, 3);
  // XmCreateScrolledList returns the list inside its scrolled window, unmanaged, so it needs this
  // call to appear.
  XtManageChild(w->cov_list);
  XtAddCallback(close, XmNactivateCallback,
                [](Widget, XtPointer c, XtPointer) {
                  XtUnmanageChild(static_cast<Analyzer_window*>(c)->cov_form);
                },
                w);
  XtAddCallback(help, XmNactivateCallback,
                [](Widget b, XtPointer, XtPointer) {
                  HelpOnTopic(b, "SegmentsIncludedFromFiles", 0);
                },
                w);
}

// A footed dialog with OK, Cancel and Help and a caption of label-and-field rows.
struct Field_row {
  const char* label_name;
  int label_text;
  const char* field_name;
  int columns;
  bool stretch;
};
// Filled by position in create_cmf_shell and create_exp_shell. Many neighbouring members have the
// same type, so swapping two of them would still compile and mislabel the dialog.
struct Field_dialog {
  const char* shell;
  int title;
  const char* form, *footer;
  int footer_text;
  const char* box, *ok, *cancel, *help;
  int ok_text, cancel_text, help_text;
  const char* caption;
  const char* help_topic;
};

// Shared builder for Create Mapfile and Export. Returns the unmanaged form and hands back the
// shell, the footer and the fields, appended in the order of rows. OK gets no callback here;
// init_action_handlers finds it by the name in d.ok.
Widget create_field_dialog(Analyzer_window* w, const Field_dialog& d,
                           std::initializer_list<Field_row> rows, Widget* shell,
                           std::vector<Widget>* fields, Widget* footer) {
  *shell = dialog_shell(w->anal_shell, d.shell, d.title);
  Footed f = footed_dialog(*shell, d.form, d.footer, d.footer_text, d.box);
  *footer = f.footer;
  push(f.box, d.ok, d.ok_text);
  Widget cancel = push(f.box, d.cancel, d.cancel_text);
  Widget help = push(f.box, d.help, d.help_text);
  Widget c = caption(f.box, d.caption);
  for (const Field_row& r : rows) {
    label(c, r.label_name, r.label_text);
    fields->push_back(text_field(c, r.field_name, r.columns, true, r.stretch));
  }
  // The form itself is the client data, so one callback serves both dialogs without knowing which
  // member of the window holds it.
  XtAddCallback(cancel, XmNactivateCallback,
                [](Widget, XtPointer form, XtPointer) { XtUnmanageChild(Widget(form)); }, f.form);
  XtAddCallback(help, XmNactivateCallback,
                [](Widget b, XtPointer topic, XtPointer) {
                  // Only the pointer is kept, long after the Field_dialog is gone, so help_topic
                  // has to be a string literal or something that lives as long.
                  HelpOnTopic(b, static_cast<const char*>(topic), 0);
                },
                const_cast<char*>(d.help_topic));
  return f.form;
}

void create_cmf_shell(Analyzer_window* w) {
  std::vector<Widget> fields;
  w->cmf_form = create_field_dialog(
      w,
      {"cmf_shell", W_T_CREATE_MAPFILE, "cmf_form", "cmf_footer", no_text,
       "cmf_dialog_template", "cmf_ok_btn", "cmf_cancel_btn", "cmf_help_btn",
       W_CMF_OK, W_CMF_CANCEL, W_CMF_HELP, "cmf_caption", "CreateMapfile"},
      {{"cmf_us_lbl", W_CMF_USE_SAMPLES, "cmf_us_text", 10, false},
       {"cmf_directory_lbl", W_CMF_DIRECTORY, "cmf_dir_text", 60, true},
       {"cmf_file_lbl", W_CMF_FILE, "cmf_file_text", 60, true}},
      &w->cmf_shell, &fields, &w->cmf_footer);
  // The indices follow the row order in the call above; a row inserted there shifts them.
  w->cmf_us_text = fields[0];
  w->cmf_dir_text = fields[1];
  w->cmf_file_text = fields[2];
  // The text field copies the string, so the temporary may vanish at the end of the statement.
  XmTextFieldSetString(w->cmf_dir_text, const_cast<char*>(working_directory().c_str()));
  XmTextFieldSetString(w->cmf_file_text, const_cast<char*>("mapfile"));
}

// The file field starts empty, unlike the one of Create Mapfile, so exp_ok_notify refuses with
// MSG_NO_FILE until a name is typed.
void create_exp_shell(Analyzer_window* w) {
  std::vector<Widget> fields;
  w->exp_form = create_field_dialog(
      w,
      {"exp_shell", W_T_EXPORT, "exp_form", "exp_footer", no_text, "export_dtmp",
       "exp_ok_btn", "exp_cancel_btn", "exp_help_btn", W_EXP_OK, W_EXP_CANCEL,
       W_EXP_HELP, "exp_caption", "AnalyzerExportDialog"},
      {{"exp_directory_lbl", W_EXP_DIRECTORY, "exp_dir_text", 60, true},
       {"exp_file_lbl", W_EXP_FILE, "exp_file_text", 60, true}},
      &w->exp_shell, &fields, &w->exp_footer);
  w->exp_dir_text = fields[0];
  w->exp_file_text = fields[1];
  XmTextFieldSetString(w->exp_dir_text, const_cast<char*>(working_directory().c_str()));
}

void create_find_shell(Analyzer_window* w) {
  w->find_shell = dialog_shell(w->anal_shell, "find_shell", W_T_FIND);
  Footed f = footed_dialog(w->find_shell, "find_form", "find_footer", W_FIND_FOOTER,
                           "find_dialog_template");
  w->find_form = f.form;
  w->find_footer = f.footer;
  w->find_apply_btn = push(f.box, "find_apply_btn", W_FIND_APPLY);
  w->find_reset_btn = push(f.box, "find_reset_btn", W_FIND_RESET);
  Widget cancel = push(f.box, "find_cancel_btn", W_FIND_CANCEL);
  Widget help = push(f.box, "find_help_btn", W_FIND_HELP);
  Widget c = caption(f.box, "search_direction_caption");
  label(c, "search_string_lbl", W_FIND_STRING);
  w->find_ss_text = text_field(c, "find_ss_text", 50, true, true);
  label(c, "direction_lbl", W_FIND_DIRECTION);
  // Radio behaviour with always-one keeps exactly one direction set after a click, so the toggles
  // cannot both be off.
  Widget radio = XtVaCreateManagedWidget("direction_radioBox", xmRowColumnWidgetClass, c,
                                         XmNorientation, XmHORIZONTAL, XmNradioBehavior, True,
                                         XmNradioAlwaysOne, True, nullptr);
  for (auto [name, text, set] : {std::tuple{"find_forward_tgl", W_FIND_FORWARD, true},
                                 {"find_backward_tgl", W_FIND_BACKWARD, false}}) {
    XmString s = xm(text);
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, radio, XmNlabelString,
                                       s, XmNset, set, nullptr);
    // Only the forward toggle is stored. As one of the two is on, its state gives the direction:
    // unset means backward.
    if (set) w->find_forward_tgl = t;
    XmStringFree(s);
  }
  XtAddCallback(cancel, XmNactivateCallback,
                [](Widget, XtPointer c, XtPointer) {
                  XtUnmanageChild(static_cast<Analyzer_window*>(c)->find_form);
                },
                w);
  XtAddCallback(help, XmNactivateCallback,
                [](Widget b, XtPointer, XtPointer) { HelpOnTopic(b, "AnalyzerFindDialog", 0); },
                w);
}

// Creates the chooser in its own shell. With a null filter n stays 0 and the argument array is not
// read, so the chooser keeps its own default; Load passes "*.er", Delete passes null.
Widget create_chooser(Widget parent, const char* shell_name, const char* name, int title,
                      const char* filter, Widget* shell) {
  *shell = dialog_shell(parent, shell_name, title);
  Arg args[1];
  Cardinal n = 0;
  if (filter) {
    XtSetArg(args[n], const_cast<char*>("currentFilter"), filter);
    ++n;
  }
  return DwFileCreateFile(*shell, name, args, n);
}

Widget create_print(Widget parent, const char* shell_name, const char* name, int title,
                    Widget* shell) {
  *shell = dialog_shell(parent, shell_name, title);
  // XtCreateWidget does not manage the widget, so the print dialog stays hidden until its menu
  // button calls show.
  return XtCreateWidget(name, dwPrintWidgetClass, *shell, nullptr, 0);
}

void create_sum_shell(Analyzer_window* w) {
  w->sum_form = create_print(w->anal_shell, "sum_shell", "sum_form", W_T_PRINT_SUMMARY,
                             &w->sum_shell);
}

void create_print_shell(Analyzer_window* w) {
  w->print_form = create_print(w->anal_shell, "print_shell", "print_form", W_T_PRINT,
                               &w->print_shell);
}

void create_load_shell(Analyzer_window* w) {
  w->load_fsel = create_chooser(w->anal_shell, "load_shell", "load_fsel", W_T_LOAD, "*.er",
                                &w->load_shell);
}

void create_delete_shell(Analyzer_window* w) {
  w->delete_fsel = create_chooser(w->anal_shell, "delete_shell", "delete_fsel", W_T_DELETE,
                                  nullptr, &w->delete_shell);
}

// Serves pages and segments alike. The labels for address, size and name sit in a caption, and the
// function list below takes the remaining height because it is attached to the bottom of the form.
void create_psp_shell(Analyzer_window* w) {
  w->psp_shell = dialog_shell(w->anal_shell, "psp_shell", W_T_PAGE_PROPERTIES);
  w->psp_dialog = template_box(w->psp_shell, "psp_dialog");
  Widget close = push(w->psp_dialog, "psp_close_btn", W_PSP_CLOSE);
  Widget help = push(w->psp_dialog, "psp_help_btn", W_PSP_HELP);
  Widget form = XtVaCreateManagedWidget("psp_form", xmFormWidgetClass, w->psp_dialog, nullptr);
  Widget c = caption(form, "widget1");
  label(c, "address_lbl", W_PSP_ADDRESS);
  label(c, "psp_adr_txt", W_PSP_ADDRESS_VALUE);
  label(c, "size_lbl", W_PSP_SIZE);
  label(c, "psp_size_txt", W_PSP_SIZE_VALUE);
  label(c, "segment_name_lbl", W_PSP_SEGMENT_NAME);
  Widget name = XtVaCreateManagedWidget("psp_name_slbl", dwScrolledLabelWidgetClass, c,
                                        DwNstretchHorizontal, True, nullptr);
  display_str(name, "");
  // Draws no line; it only puts space between the caption and the function list's heading.
  Widget sep = XtVaCreateManagedWidget("psp_separator", xmSeparatorGadgetClass, form,
                                       XmNseparatorType, XmNO_LINE, XmNtopAttachment,
                                       XmATTACH_WIDGET, XmNtopWidget, c, nullptr);
  Widget functions = label(form, "functions_lbl", W_PSP_FUNCTIONS);
  XtVaSetValues(functions, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep, nullptr);
  Arg args[2];
  XtSetArg(args[0], XmNselectionPolicy, XmMULTIPLE_SELECT);
  XtSetArg(args[1], XmNscrollBarDisplayPolicy, XmSTATIC);
  Widget list = XmCreateScrolledList(form, const_cast<char*>("psp_list"), args, 2);
  // The attachments go on the scrolled window, the list's parent, because a form lays out only its
  // direct children. Set on the list itself they would have no effect on the form.
  XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, functions,
                XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                XmNrightAttachment, XmATTACH_FORM, nullptr);
  XtManageChild(list);
  XtAddCallback(close, XmNactivateCallback,
                [](Widget, XtPointer c, XtPointer) {
                  XtUnmanageChild(static_cast<Analyzer_window*>(c)->psp_dialog);
                },
                w);
  XtAddCallback(help, XmNactivateCallback,
                [](Widget b, XtPointer c, XtPointer) {
                  // Read at the moment of the click, not when the dialog is built, so the topic
                  // follows the unit chosen at that time.
                  const bool pages = static_cast<Analyzer_window*>(c)->unit_type == UNIT_PAGE;
                  HelpOnTopic(b, pages ? "AnalyzerPageProperties" : "AnalyzerSegmentProperties",
                              0);
                },
                w);
}

// The client data is the shell's child, so managing it pops the dialog up.
void show(Widget, XtPointer top, XtPointer) { XtManageChild(Widget(top)); }

void chooser_cancel(Widget chooser, XtPointer, XtPointer) { XtUnmanageChild(chooser); }
void chooser_help(Widget chooser, XtPointer, XtPointer) { HelpOnTopic(chooser, "FileChooser", 0); }

// The answer a message-box reply sets for its waiting function.
void user_reply(Widget, XtPointer answer, XtPointer call) {
  auto* reason = static_cast<XmAnyCallbackStruct*>(call);
  // One function serves both buttons and tells them apart by the callback reason: OK gives 1,
  // Cancel gives 2. Other reasons leave the 0 that keeps wait_for looping.
  if (reason->reason == XmCR_OK)
    *static_cast<int*>(answer) = 1;
  else if (reason->reason == XmCR_CANCEL)
    *static_cast<int*>(answer) = 2;
}

// Shows the box and handles events here until a reply sets *answer, so the caller can treat the
// question as an ordinary function call. The caller must set *answer to 0 first, or the loop ends
// at once with an old reply. XtIMAll also admits timers and other input sources, so their
// callbacks can run while the caller is still waiting.
void wait_for(int* answer, const char* title) {
  XtManageChild(mes_box);
  XtVaSetValues(mes_shell, XmNtitle, title, nullptr);
  XtPopup(mes_shell, XtGrabNone);
  XtAppContext app = XtWidgetToApplicationContext(mes_box);
  while (*answer == 0) XtAppProcessEvent(app, XtIMAll);
  XtPopdown(mes_shell);
  // Makes the server process the popdown before the caller goes on, perhaps into a long export.
  // False keeps the queued events.
  XSync(XtDisplay(mes_box), False);
  // Redraws what the box had covered, as the caller may not return to the event loop for some
  // time. There may be no base window yet, hence the test.
  if (base_window) XmUpdateDisplay(base_window->anal_shell);
}

// Adds the callbacks only once per caller; a repeat on each question would pile them up on the
// shared box. The answer pointer stays registered with the box, so it has to refer to static
// storage.
void register_reply(int* answer, bool* registered) {
  if (*registered) return;
  *registered = true;
  // Full application modality blocks input to the analyzer's other windows while the nested loop
  // runs, so the user cannot start another action there.
  XtVaSetValues(mes_box, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
  XtAddCallback(mes_box, XmNokCallback, user_reply, answer);
  XtAddCallback(mes_box, XmNcancelCallback, user_reply, answer);
}

// A null cancel label becomes an empty string, which does not show because warn_user, the caller
// that passes null, hides that button. The widget copies all three strings, so they are freed
// right away.
void set_box_texts(unsigned char type, const char* message, const char* ok, const char* cancel,
                   unsigned char default_button) {
  XmString m = XmStringCreateLocalized(const_cast<char*>(message));
  XmString o = XmStringCreateLocalized(const_cast<char*>(ok));
  XmString c = XmStringCreateLocalized(const_cast<char*>(cancel ? cancel : ""));
  XtVaSetValues(mes_box, XmNdialogType, type, XmNmessageString, m, XmNokLabelString, o,
                XmNcancelLabelString, c, XmNdefaultButtonType, default_button, nullptr);
  XmStringFree(m);
  XmStringFree(o);
  XmStringFree(c);
}

}  // namespace

// Needs w->anal_shell, the parent of the shells made here. Run it before init_dialog_handlers and
// init_action_handlers, which use the forms and choosers it stores in the window.
void create_window_dialogs(Analyzer_window* w) {
  create_sp_shell(w);
  create_cov_shell(w);
  create_cmf_shell(w);
  create_sum_shell(w);
  create_print_shell(w);
  create_load_shell(w);
  create_find_shell(w);
  create_delete_shell(w);
  create_exp_shell(w);
  create_psp_shell(w);
}

void create_mes_shell(Widget parent) {
  mes_shell = XtVaCreatePopupShell("mes_shell", xmDialogShellWidgetClass, parent,
                                   XmNallowShellResize, True, nullptr);
  Arg args[1];
  // The box stays managed when a button is pressed; wait_for takes it off the screen by popping
  // down the shell.
  XtSetArg(args[0], XmNautoUnmanage, False);
  mes_box = XmCreateMessageBox(mes_shell, const_cast<char*>("mes_box"), args, 1);
  mes_cancel_btn = XmMessageBoxGetChild(mes_box, XmDIALOG_CANCEL_BUTTON);
  mes_help_btn = XmMessageBoxGetChild(mes_box, XmDIALOG_HELP_BUTTON);
}

Widget message_box() { return mes_box; }

// Connects each menu button to the form it opens. The load and delete choosers share their Cancel
// and Help handlers, which act on the chooser that made the call and so ignore the client data.
void init_dialog_handlers(Analyzer_window* w) {
  XtAddCallback(w->find_btn, XmNactivateCallback, show, w->find_form);
  XtAddCallback(w->filter_btn, XmNactivateCallback, show, w->cov_form);
  XtAddCallback(w->export_btn, XmNactivateCallback, show, w->exp_form);
  XtAddCallback(w->print_btn, XmNactivateCallback, show, w->print_form);
  XtAddCallback(w->print_sum_btn, XmNactivateCallback, show, w->sum_form);
  for (Widget chooser : {w->load_fsel, w->delete_fsel}) {
    XtAddCallback(chooser, XmNcancelCallback, chooser_cancel, w);
    XtAddCallback(chooser, XmNhelpCallback, chooser_help, w);
  }
}

// Returns 1 for the OK button and 2 for Cancel, and only after one was pressed. A default_button
// of 1 makes OK the default; other values make it Cancel.
int AskUser(Widget, const char* message, const char* ok_label, const char* cancel_label,
            int default_button) {
  // Static because the callbacks keep its address. Once warn_user has registered too, a press on
  // the shared box sets the answers of both functions.
  static int answer = 0;
  static bool registered = false;
  register_reply(&answer, &registered);
  // Clears the last reply, including one left by a press in warn_user's box, which would otherwise
  // end the wait before the user sees the question.
  answer = 0;
  // Shown again each time, as an earlier warn_user call may have hidden it.
  XtManageChild(mes_cancel_btn);
  XtUnmanageChild(mes_help_btn);
  set_box_texts(XmDIALOG_QUESTION, message, ok_label, cancel_label,
                default_button == 1 ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON);
  wait_for(&answer, an_text(an_set_actions, ACT_QUESTION_TITLE));
  return answer;
}

// Returns once the box has been answered. The reply only ends the wait and is not passed on, as
// there is a single button to press.
void warn_user(Widget, const char* message, const char* button_label) {
  static int answer = 0;
  static bool registered = false;
  register_reply(&answer, &registered);
  answer = 0;
  XtUnmanageChild(mes_cancel_btn);
  XtUnmanageChild(mes_help_btn);
  set_box_texts(XmDIALOG_ERROR, message, button_label, nullptr, XmDIALOG_OK_BUTTON);
  wait_for(&answer, an_text(an_set_actions, ACT_ERROR_TITLE));
}
