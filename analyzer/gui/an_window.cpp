// The reader's headers come before the X headers, whose macros clash with their names.
#include "coverage.h"
#include "experiment.h"
#include "an_window.h"

#include <Xm/ArrowB.h>
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <X11/Shell.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "HelpCascadeButton.h"
#include "ScrolledLabel.h"
#include "Tgi.h"
#include "an_actions.h"
#include "an_dialogs.h"
#include "an_display.h"
#include "an_messages.h"
#include "an_open.h"
#include "an_segments.h"
#include "analyzer_cat.h"

// Owner of the further windows through other_windows, and parent of their shells. main_window sets
// it; new_window, close_window and close_further_windows need it set.
Analyzer_window* base_window = nullptr;

// The selection reads the window's widgets and experiment through this back pointer, so it is set
// before anything can display.
Analyzer_window::Analyzer_window() { sample_selection.ap = this; }
Analyzer_window::~Analyzer_window() = default;

// set_busy_cursor walks this list and skips null entries, so a new dialog shell has to be added
// here to get the watch cursor.
std::vector<Widget> Analyzer_window::dialog_shells() const {
  return {load_shell, delete_shell, print_shell, sum_shell, exp_shell,
          cmf_shell,  sp_shell,     cov_shell,   find_shell, psp_shell};
}

// Null entries are skipped, so a caller may name widgets that the window has not created.
void set_sensitive(std::initializer_list<Widget> widgets, bool on) {
  for (Widget w : widgets)
    if (w) XtSetSensitive(w, on);
}

namespace {

// Valid just for callbacks registered with the window as client data; exit_notify is registered
// with null and does not look at it.
Analyzer_window* window_of(XtPointer client) { return static_cast<Analyzer_window*>(client); }

Widget push(Widget parent, const char* name, int label) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(an_label(label)));
  Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                     nullptr);
  // The widget has its own copy of the label, so the string is freed right away. The other
  // builders below follow the same pattern.
  XmStringFree(s);
  return w;
}

// XmONE_OF_MANY gives the toggle its radio look; that one choice excludes the others comes from
// the radio behaviour of the parent.
Widget toggle(Widget parent, const char* name, int label, bool set) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(an_label(label)));
  Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s,
                                     XmNset, set, XmNindicatorType, XmONE_OF_MANY, nullptr);
  XmStringFree(s);
  return w;
}

// The pulldown has to exist already and share the cascade's parent: menu3, for example, is created
// under menu2 and then attached by a cascade in menu2.
Widget cascade(Widget parent, const char* name, int label, Widget pulldown) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(an_label(label)));
  Widget w = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, parent, XmNlabelString, s,
                                     XmNsubMenuId, pulldown, nullptr);
  XmStringFree(s);
  return w;
}

Widget pulldown(Widget parent, const char* name, bool radio, bool further) {
  Arg args[3];
  Cardinal n = 0;
  // Further windows' menus may be torn off; the first window's stay in the bar.
  XtSetArg(args[n], XmNtearOffModel, further ? XmTEAR_OFF_ENABLED : XmTEAR_OFF_DISABLED);
  ++n;
  if (radio) {
    XtSetArg(args[n], XmNradioBehavior, True);
    ++n;
  }
  // Comes back unmanaged and stays so: the cascade button or option menu that it is attached to
  // posts it.
  return XmCreatePulldownMenu(parent, const_cast<char*>(name), args, n);
}

Widget label(Widget parent, const char* name, int text) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(an_label(text)));
  Widget w =
      XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, nullptr);
  XmStringFree(s);
  return w;
}

Widget option_menu(Widget parent, const char* name, int text, Widget menu) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(an_label(text)));
  Arg args[2];
  XtSetArg(args[0], XmNsubMenuId, menu);
  XtSetArg(args[1], XmNlabelString, s);
  // Motif's create functions return unmanaged widgets, unlike XtVaCreateManagedWidget, so this one
  // is managed separately below.
  Widget w = XmCreateOptionMenu(parent, const_cast<char*>(name), args, 2);
  XmStringFree(s);
  XtManageChild(w);
  return w;
}

// The index among the parent's children, which follows creation order. Callbacks use it as the
// data type, display type or unit, so the second button of menu9 means display 1. The child list
// belongs to the parent and must not be freed; -1 means not found.
int child_position(Widget child) {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(XtParent(child), XmNchildren, &children, XmNnumChildren, &count, nullptr);
  for (Cardinal i = 0; i < count; ++i)
    if (children[i] == child) return int(i);
  return -1;
}

// The reverse of child_position: index 1 gives the second entry, and an index outside the menu
// gives null.
Widget pulldown_entry(Widget menu, int index) {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  return index >= 0 && Cardinal(index) < count ? children[index] : nullptr;
}

// Context help: widget names and their topics in the help volume.
const char* const on_items =
    "experiment_button(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerExperimentMenu,ixe-help)"
    "view_button(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerViewMenu,ixe-help)"
    "options_button(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerOptionsMenu,ixe-help)"
    "display_setting(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerDisplayOptions,ixe-help)"
    "data_menu(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerDataOptions,ixe-help)"
    "unit_setting(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerUnitTypes,ixe-help)"
    "draw_area2(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerLegendPane,ixe-help)"
    "scroll_win(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerSamplePane,ixe-help)"
    "samples_form(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerIncludeSamples,ixe-help)"
    "next_sample_button(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerStepThruButton,ixe-help)"
    "prev_sample_button(BROWSER_HELP,HELP_TYPE_TOPIC,AnalyzerStepThruButton,ixe-help)";

// The Help menu's settings go in at creation: the button copies its texts only then.
Widget create_help_button(Widget bar) {
  std::string header = an_text(an_set_startup, ST_COMMENT_HEADER);
  char version_header[1024];
  // The catalogue text serves as the format, so it must hold no conversion beyond one for a
  // string.
  std::snprintf(version_header, sizeof version_header, header.c_str(), "5.0");
  std::vector<XmString> texts;
  // Stores the string for freeing later and returns its pointer as a resource value. Growth of the
  // vector moves the pointers, not the strings, so values already placed in settings stay good.
  auto text = [&texts](const char* s) {
    texts.push_back(XmStringCreateLocalized(const_cast<char*>(s)));
    return reinterpret_cast<XtArgVal>(texts.back());
  };
  auto label = [&text](int number) { return text(an_label(number)); };
  auto word = [](const char* s) { return reinterpret_cast<XtArgVal>(s); };
  std::vector<std::pair<const char*, XtArgVal>> settings = {
      {XmNlabelString, label(W_MB_HELP)},
      {"onItems", word(on_items)},
      {"helpTitle", word(an_label(W_HM_TITLE))},
      {"helpVolume", word("ixe-help")},
      {"overviewLabelString", label(W_HM_CONTENTS)},
      {"splashOverviewTopic", word("overViewMain")},
      {"overviewTopic", word("_hometopic")},
      {"tasksLabelString", label(W_HM_TASKS)},
      {"tasksTopic", word("analyzeMain")},
      {"tasksManaged", True},
      {"referenceLabelString", label(W_HM_REFERENCE)},
      {"keyboardShortcutsTopic", word("IXEShortcuts")},
      {"onItemLabelString", label(W_HM_ON_ITEM)},
      {"spare1HelpType", 3},
      {"spare1LabelString", label(W_HM_SPARE1)},
      {"releaseNotesTopic", word("forgebay.release_notes:_hometopic")},
      {"onlineDocLabelString", label(W_HM_ONLINE_DOC)},
      {"commentTopic", 7},
      {"aboutToolnameLabelString", label(W_HM_ABOUT)},
      {"appName", word("Forgebay")},
      {"appVersion", word("12/16/98")},
      {"commentHeaderText", text(version_header)},
      {"commentSendText", label(W_HM_COMMENT_SEND)},
      {"commentFaxText", text("")},
  };
  // These resources are switches and type numbers alike; zero turns the switches off and selects
  // type 0 for the others.
  for (const char* off :
       {"overviewNewDialog", "tasksNewDialog", "referenceNewDialog", "tutorialNewDialog",
        "keyboardShortcutsNewDialog", "spare1NewDialog", "spare2NewDialog", "spare3NewDialog",
        "releaseNotesNewDialog", "onlineDocNewDialog", "usingHelpNewDialog", "overviewManaged",
        "referenceManaged", "tutorialManaged", "keyboardShortcutsManaged", "usingHelpManaged",
        "aboutToolnameManaged", "tasksHelpDialogType", "releaseNotesHelpDialogType",
        "releaseNotesHelpType"})
    settings.emplace_back(off, 0);
  // Every setting is turned into one argument list because the button needs them together at
  // creation. XtArgVal is wide enough for both the pointers and the plain numbers.
  std::vector<Arg> args;
  for (const auto& setting : settings) {
    Arg arg;
    XtSetArg(arg, const_cast<char*>(setting.first), setting.second);
    args.push_back(arg);
  }
  Widget help = XtCreateManagedWidget("helpButton", dwHelpCascadeButtonWidgetClass, bar,
                                      args.data(), static_cast<Cardinal>(args.size()));
  // Must wait until the button exists, because the argument list holds just the pointers to these
  // strings.
  for (XmString s : texts) XmStringFree(s);
  return help;
}

// Entries appear in a menu in the order of creation, and each pulldown is made before the cascade
// that refers to it. The three radio menus start with one toggle set: values, fixed and long.
void make_menubar(Analyzer_window* w, bool further) {
  Widget bar = XmCreateMenuBar(w->anal_form, const_cast<char*>("analyzer_menubar"), nullptr, 0);
  w->anal_menubar = bar;
  Widget menu1 = pulldown(bar, "menu1", false, further);
  cascade(bar, "experiment_button", W_MB_EXPERIMENT, menu1);
  w->load_btn = push(menu1, "load_btn", W_MB_LOAD);
  w->export_btn = push(menu1, "export_btn", W_MB_EXPORT);
  w->delete_btn = push(menu1, "delete_btn", W_MB_DELETE);
  w->print_btn = push(menu1, "print_btn", W_MB_PRINT);
  w->print_sum_btn = push(menu1, "print_sum_btn", W_MB_PRINT_SUMMARY);
  w->create_mf_btn = push(menu1, "create_mf_btn", W_MB_CREATE_MAPFILE);
  w->exit_close_btn = push(menu1, "exit_close_btn", W_MB_EXIT);

  Widget menu2 = pulldown(bar, "menu2", false, further);
  w->view_button = cascade(bar, "view_button", W_MB_VIEW, menu2);
  w->new_win_btn = push(menu2, "new_win_btn", W_MB_NEW_WINDOW);
  w->select_all_btn = push(menu2, "select_all_btn", W_MB_SELECT_ALL);
  w->select_none_btn = push(menu2, "select_none_btn", W_MB_SELECT_NONE);
  Widget menu3 = pulldown(menu2, "menu3", true, further);
  w->sort_by_cbtn = cascade(menu2, "sort_by_cbtn", W_MB_SORT_BY, menu3);
  w->values_tgl = toggle(menu3, "values_tgl", W_MB_VALUES, true);
  w->names_tgl = toggle(menu3, "names_tgl", W_MB_NAMES, false);
  w->find_btn = push(menu2, "find_btn", W_MB_FIND);
  w->filter_btn = push(menu2, "filter_btn", W_MB_SEGMENTS);
  w->details_btn = push(menu2, "details_btn", W_MB_DETAILS);

  Widget menu4 = pulldown(bar, "menu4", false, further);
  w->options_button = cascade(bar, "options_button", W_MB_OPTIONS, menu4);
  Widget menu5 = pulldown(menu4, "menu5", true, further);
  w->column_width_cbtn = cascade(menu4, "column_width_cbtn", W_MB_COLUMN_WIDTH, menu5);
  w->fixed_tgl = toggle(menu5, "fixed_tgl", W_MB_FIXED, true);
  w->proportional_tgl = toggle(menu5, "proportional_tgl", W_MB_PROPORTIONAL, false);
  Widget menu6 = pulldown(menu4, "menu6", true, further);
  w->hist_names_cbtn = cascade(menu4, "hist_names_cbtn", W_MB_HIST_NAMES, menu6);
  w->long_tgl = toggle(menu6, "long_tgl", W_MB_LONG, true);
  w->short_tgl = toggle(menu6, "short_tgl", W_MB_SHORT, false);

  w->help_button = create_help_button(bar);
  // Motif places the cascade named here at the far end of the menu bar.
  XtVaSetValues(bar, XmNmenuHelpWidget, w->help_button, nullptr);
  XtManageChild(bar);
}

void data_menu_notify(Widget entry, XtPointer client, XtPointer) {
  data_menu_select(window_of(client), child_position(entry));
}

void display_setting_notify(Widget entry, XtPointer client, XtPointer) {
  display_setting_select(window_of(client), child_position(entry));
}

void unit_setting_notify(Widget toggle, XtPointer client, XtPointer) {
  // Toggles that are unmanaged for the current display remain in the parent's child list, so the
  // position still equals the unit.
  unit_setting_select(window_of(client), child_position(toggle));
}

void make_choice_row(Analyzer_window* w, bool further) {
  Widget row = XtVaCreateManagedWidget("analyzer_rowcol", xmRowColumnWidgetClass, w->anal_form,
                                       XmNorientation, XmHORIZONTAL, XmNspacing, 6,
                                       XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
  w->data_pulldown = pulldown(row, "menu8", false, further);
  // The order of this list defines the data type numbers: data_menu_select gets the entry's
  // position and passes it to data_displays. A new entry in the middle would shift the numbers
  // after it.
  for (auto [name, text] : {std::pair{"analyzer_pt_btn", W_CH_PROCESS_TIMES},
                            {"analyzer_ut_btn", W_CH_USER_TIME},
                            {"analyzer_swt_btn", W_CH_SYSTEM_WAIT},
                            {"button44", W_CH_SYSTEM_TIME},
                            {"a_tpft_btn", W_CH_TEXT_FAULT},
                            {"button59", W_CH_DATA_FAULT},
                            {"button45", W_CH_SIZES},
                            {"button64", W_CH_ADDRESS_SPACE},
                            {"button65", W_CH_STATISTICS}})
    XtAddCallback(push(w->data_pulldown, name, text), XmNactivateCallback, data_menu_notify, w);
  w->data_menu = option_menu(row, "data_menu", W_CH_DATA, w->data_pulldown);

  w->display_pulldown = pulldown(row, "menu9", false, further);
  // The position in this list has to equal the display type, as data_menu_select greys entry d by
  // asking find_display about display d.
  for (auto [name, text] : {std::pair{"button66", W_CH_OVERVIEW},
                            {"button67", W_CH_HISTOGRAM},
                            {"button68", W_CH_CUMULATIVE},
                            {"button69", W_CH_ADDRESS_SPACE_DISPLAY},
                            {"button52", W_CH_STATISTICS_DISPLAY}})
    XtAddCallback(push(w->display_pulldown, name, text), XmNactivateCallback,
                  display_setting_notify, w);
  w->display_setting = option_menu(row, "display_setting", W_CH_DISPLAY, w->display_pulldown);

  w->unit_label = label(row, "unit_label", W_CH_UNIT);
  w->unit_setting = XtVaCreateManagedWidget(
      "unit_setting", xmRowColumnWidgetClass, row, XmNorientation, XmHORIZONTAL,
      XmNradioBehavior, True, XmNradioAlwaysOne, True, XmNpacking, XmPACK_TIGHT, nullptr);
  // Names and labels both go by the unit number: unit 2 gets "function_tb" and the label W_CH_PAGE
  // + 2. The message numbers must therefore stay consecutive and in this order.
  const char* names[UNIT_NONE] = {"page_tb", "segment_tb", "function_tb", "file_tb",
                                  "load_object_tb"};
  for (int u = 0; u < UNIT_NONE; ++u) {
    w->unit_toggles[u] = toggle(w->unit_setting, names[u], W_CH_PAGE + u, false);
    XtVaSetValues(w->unit_toggles[u], XmNshadowThickness, 0, nullptr);
    // In a radio box a value-changed callback would also run for the toggle that goes off. The arm
    // callback runs for the pressed toggle alone, so one click leads to one recompute.
    XtAddCallback(w->unit_toggles[u], XmNarmCallback, unit_setting_notify, w);
  }
  // Attached to the menu bar, so make_menubar has to run before this.
  XtVaSetValues(row, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, w->anal_menubar,
                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, -1, XmNrightAttachment,
                XmATTACH_FORM, nullptr);
}

// Creates the widgets first and attaches them afterwards, because a form attachment names a
// neighbour that must already exist. The upper panes hang between the choice row and the samples
// row, and the samples row rests on the footer.
void make_panes(Analyzer_window* w, Widget row) {
  Widget frame = XtVaCreateManagedWidget("analyzer_frame", xmFrameWidgetClass, w->anal_form,
                                         XmNshadowType, XmSHADOW_ETCHED_IN, nullptr);
  w->draw_area2 = XtVaCreateManagedWidget("draw_area2", xmDrawingAreaWidgetClass, frame,
                                          XmNheight, 370, XmNwidth, 200, XmNresizePolicy,
                                          XmRESIZE_ANY, nullptr);
  // In application-defined mode Motif does not move the contents. The displays read the scroll
  // bars and draw the visible part themselves, as Stats_display does in copy_view.
  w->scroll_win = XtVaCreateManagedWidget(
      "scroll_win", xmScrolledWindowWidgetClass, w->anal_form, XmNscrollingPolicy,
      XmAPPLICATION_DEFINED, XmNscrollBarDisplayPolicy, XmSTATIC, XmNscrollBarPlacement,
      XmBOTTOM_RIGHT, nullptr);
  Widget hor = w->scrollbar_hor = XtVaCreateManagedWidget("HorScrollBar", xmScrollBarWidgetClass, w->scroll_win,
                                       XmNorientation, XmHORIZONTAL, nullptr);
  Widget ver = w->scrollbar_ver = XtVaCreateManagedWidget("VertScrollBar", xmScrollBarWidgetClass, w->scroll_win,
                                       XmNorientation, XmVERTICAL, nullptr);
  Widget frame2 = XtVaCreateManagedWidget("frame2", xmFrameWidgetClass, w->scroll_win,
                                          XmNshadowType, XmSHADOW_IN, nullptr);
  w->draw_area1 = XtVaCreateManagedWidget("draw_area1", xmDrawingAreaWidgetClass, frame2,
                                          XmNwidth, 400, XmNheight, 370, XmNresizePolicy,
                                          XmRESIZE_ANY, nullptr);
  // The work area is frame2, the direct child of the scrolled window, and not the drawing area
  // inside it.
  XmScrolledWindowSetAreas(w->scroll_win, hor, ver, frame2);

  w->samples_form = XtVaCreateManagedWidget("samples_form", xmRowColumnWidgetClass, w->anal_form,
                                            XmNorientation, XmHORIZONTAL, nullptr);
  w->samples_label = label(w->samples_form, "samples_label", W_SR_INCLUDE);
  w->samples_text = XtVaCreateManagedWidget("samples_text", xmTextFieldWidgetClass,
                                            w->samples_form, XmNcolumns, 15, nullptr);
  // With multi-click discarded, the second press of a quick double click does not step again;
  // sample_button_notify also drops clicks that queue up during a recompute.
  w->prev_sample_button = XtVaCreateManagedWidget(
      "prev_sample_button", xmArrowButtonWidgetClass, w->samples_form, XmNarrowDirection,
      XmARROW_LEFT, XmNmultiClick, XmMULTICLICK_DISCARD, nullptr);
  w->next_sample_button = XtVaCreateManagedWidget(
      "next_sample_button", xmArrowButtonWidgetClass, w->samples_form, XmNarrowDirection,
      XmARROW_RIGHT, XmNmultiClick, XmMULTICLICK_DISCARD, nullptr);
  w->gauge_label = label(w->samples_form, "gauge_label", W_SR_GAUGE);
  XtVaCreateManagedWidget("bulletin2", xmRowColumnWidgetClass, w->samples_form, nullptr);

  w->anal_footer = XtVaCreateManagedWidget("analyzer_footer", dwScrolledLabelWidgetClass,
                                           w->anal_form, nullptr);
  display_str(w->anal_footer, "");

  // The attachments start from the bottom: the footer is fixed to the form, the samples row to the
  // footer, and both panes to the samples row, so extra height goes to the panes.
  XtVaSetValues(w->anal_footer, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  XtVaSetValues(w->samples_form, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                w->anal_footer, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                XmATTACH_FORM, nullptr);
  XtVaSetValues(frame, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, row,
                XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, w->samples_form,
                XmNleftAttachment, XmATTACH_FORM, nullptr);
  XtVaSetValues(w->scroll_win, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, row,
                XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, w->samples_form,
                XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, frame, XmNrightAttachment,
                XmATTACH_FORM, nullptr);
}

// The state before an experiment is open. Load, Delete and Exit are left out and stay usable.
void set_initial_sensitivity(Analyzer_window* w) {
  set_sensitive({w->export_btn, w->print_btn, w->print_sum_btn, w->create_mf_btn, w->new_win_btn,
                 w->select_all_btn, w->select_none_btn, w->sort_by_cbtn, w->find_btn,
                 w->filter_btn, w->details_btn, w->column_width_cbtn, w->hist_names_cbtn,
                 w->data_menu, w->display_setting, w->unit_label, w->unit_setting},
                false);
  set_samples_row_sensitive(w, false);
}

void close_notify(Widget, XtPointer client, XtPointer) { close_window(window_of(client)); }
void exit_notify(Widget, XtPointer, XtPointer) { exit_notify_proc(); }
void new_window_notify(Widget, XtPointer client, XtPointer) { new_window(window_of(client)); }
void samples_activated(Widget, XtPointer client, XtPointer) { samples_notify_proc(window_of(client)); }
void arrow_activated(Widget arrow, XtPointer client, XtPointer) {
  Analyzer_window* w = window_of(client);
  // Both arrows share this callback; which widget was pressed gives the direction.
  sample_button_notify(w, arrow == w->next_sample_button);
}

}  // namespace

void set_samples_row_sensitive(Analyzer_window* w, bool on) {
  // The arrows are not listed. As children of samples_form they go insensitive along with it,
  // while their own state stays as display_selection last set it.
  set_sensitive({w->samples_form, w->samples_label, w->samples_text, w->gauge_label}, on);
}

void samples_notify_proc(Analyzer_window* w) {
  char* text = XmTextFieldGetString(w->samples_text);
  // The text field returns an allocated copy, which is freed once the string has been taken over.
  const std::string typed = text ? text : "";
  XtFree(text);
  // Rejected text leaves the selection empty, which the next line uses to grey the dialog.
  w->sample_selection.load_sel(typed, w->anal_footer);
  if (w->sp_dialog) XtSetSensitive(w->sp_dialog, w->sample_selection.get_nrange() > 0);
  // A typed selection makes the remembered one obsolete; without the reset an arrow could bring
  // back ranges from before the typing.
  w->saved_selection.reset();
}

// Steps by one sample and remembers a wider selection that was stepped out of. From 3 to 7, next
// saves it and shows 8; previous then has target 7, the saved end, and brings 3 to 7 back. The
// other way round, previous shows 2, and next has target 3, the saved start, which restores it
// too.
void sample_button_notify(Analyzer_window* w, bool next) {
  Sample_selection& sel = w->sample_selection;
  const int size = w->experiment->size();
  if (sel.get_nrange() == 0) {
    // Nothing selected: next starts at the first sample and previous at the last, so with 12
    // samples previous shows 12.
    sel.init_sel(next ? Sel_range{1, 1} : Sel_range{size, size});
  } else {
    const int first = sel.get_ranges().front().first;
    const int last = sel.get_ranges().back().last;
    // The ranges are ordered, so an equal first and last number means that a single sample is
    // selected.
    if (first == last) {
      // No bounds test here: display_selection greys the arrow that would lead below 1 or above
      // the number of samples.
      const int target = next ? first + 1 : first - 1;
      const Sample_selection* saved = w->saved_selection.get();
      if (saved && saved->get_nrange() > 0 &&
          ((saved->get_ranges().back().last == target && w->saved_forward == 1) ||
           (saved->get_ranges().front().first == target && w->saved_forward == 0))) {
        // Copies the ranges back before the saved object is destroyed by the reset.
        sel = *saved;
        w->saved_selection.reset();
      } else {
        sel.init_sel({target, target});
      }
    } else {
      // The copy has to be taken before init_sel overwrites the ranges. It replaces a selection
      // saved earlier, so just the latest one can be restored.
      w->saved_selection = std::make_unique<Sample_selection>(sel);
      w->saved_forward = next;
      const int target = next ? last + 1 : first - 1;
      sel.init_sel({target, target});
    }
  }
  // init_sel sets the footer already, but the restoring branch does not, and an earlier load_sel
  // may have named another widget.
  sel.footer = w->anal_footer;
  sel.display_selection();
  // Clicks queued on the arrows while the display recomputed step no further.
  Display* display = XtDisplay(w->anal_shell);
  XEvent event;
  // XCheckWindowEvent returns at once when no matching event is left, so the empty loop body ends
  // after the queued clicks have been thrown away.
  for (Widget arrow : {w->prev_sample_button, w->next_sample_button})
    if (XtIsRealized(arrow))
      while (XCheckWindowEvent(display, XtWindow(arrow), ButtonPressMask | ButtonReleaseMask,
                               &event)) {
      }
}

void create_anal_shell(Analyzer_window* w, Display* display, const char* app_name, int argc,
                       char** argv) {
  // A null name asks for a further window, built as a popup of the first window's shell, so
  // base_window must have its shell by then.
  const bool further = app_name == nullptr;
  if (further) {
    // With XmDO_NOTHING the window manager's close request does not touch the shell; new_window
    // adds wm_close, which does the work.
    w->anal_shell = XtVaCreatePopupShell("new_analyzer_shell", xmDialogShellWidgetClass,
                                         base_window->anal_shell, XmNallowShellResize, True,
                                         XmNdeleteResponse, XmDO_NOTHING, nullptr);
  } else {
    w->anal_shell = XtVaAppCreateShell(app_name, "ANALYZER", applicationShellWidgetClass, display,
                                       XmNallowShellResize, True, XmNargc, argc, XmNargv, argv,
                                       nullptr);
  }
  XtVaSetValues(w->anal_shell, XmNtitle, an_label(W_T_ANALYZER), nullptr);
  // Created unmanaged, so nothing appears until the caller has finished the window and manages the
  // form. With XmNautoUnmanage off, pressing a button inside does not make the form vanish.
  w->anal_form = XtVaCreateWidget("analyzer_form", xmFormWidgetClass, w->anal_shell,
                                  XmNautoUnmanage, False, nullptr);
  make_menubar(w, further);
  XtVaSetValues(w->anal_menubar, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 1,
                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, -1, XmNrightAttachment,
                XmATTACH_FORM, nullptr);
  if (DefaultDepthOfScreen(XtScreen(w->anal_shell)) != 1) {
    // The size includes the terminating zero, as Xt expects for string values. The converter
    // writes into white because the target supplies the address; if the conversion fails, the
    // default shadow colour stays.
    XrmValue from{sizeof "White", const_cast<XPointer>("White")};
    Pixel white = 0;
    XrmValue to{sizeof white, reinterpret_cast<XPointer>(&white)};
    if (XtConvertAndStore(w->anal_menubar, XmRString, &from, XmRPixel, &to))
      XtVaSetValues(w->anal_menubar, XmNtopShadowColor, white, nullptr);
  }
  make_choice_row(w, further);
  // make_choice_row returns nothing, so its row is found by name; the name here must match the one
  // used there.
  make_panes(w, XtNameToWidget(w->anal_form, "analyzer_rowcol"));
  set_initial_sensitivity(w);
}

// Needs the dialogs, which both callers create beforehand, and parent_window, which decides
// whether the last entry of the first menu closes this window or ends the program.
void init_event_handlers(Analyzer_window* w) {
  for (Widget c : {w->data_menu, w->data_pulldown, w->display_setting, w->display_pulldown,
                   w->unit_setting, w->samples_text})
    XtVaSetValues(c, XmNuserData, w, nullptr);
  XtAddCallback(w->load_btn, XmNactivateCallback, load_notify, w);
  XtAddCallback(w->delete_btn, XmNactivateCallback, delete_notify, w);
  XtAddCallback(w->new_win_btn, XmNactivateCallback, new_window_notify, w);
  XtAddCallback(w->samples_text, XmNactivateCallback, samples_activated, w);
  XtAddCallback(w->prev_sample_button, XmNactivateCallback, arrow_activated, w);
  XtAddCallback(w->next_sample_button, XmNactivateCallback, arrow_activated, w);
  if (w->parent_window) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(an_text(an_set_startup, ST_CLOSE)));
    XtVaSetValues(w->exit_close_btn, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(w->exit_close_btn, XmNactivateCallback, close_notify, w);
  } else {
    XtAddCallback(w->exit_close_btn, XmNactivateCallback, exit_notify, nullptr);
  }
  init_dialog_handlers(w);
  init_action_handlers(w);
  init_segment_handlers(w);
}

// Sets the data type first, because display_setting_select looks up its entry by it. The choice
// then runs down the chain: data type, display, unit and finally show_display, which recomputes.
void data_menu_select(Analyzer_window* w, int index) {
  w->data_type = index;
  const auto& list = data_displays(index);
  // A data type without displays greys the display menu and resets display and unit; show_display
  // then just reports that no display is available.
  if (list.empty()) {
    XtSetSensitive(w->display_setting, False);
    w->display_type = DISPLAY_NONE;
    w->unit_type = UNIT_NONE;
    show_display(w);
    return;
  }
  XtSetSensitive(w->display_setting, True);
  // Greys the displays that this data type does not offer, so the menu cannot lead to a missing
  // entry.
  for (int d = 0; d < DISPLAY_NONE; ++d)
    XtSetSensitive(pulldown_entry(w->display_pulldown, d), find_display(index, d) != nullptr);
  Widget shown = nullptr;
  XtVaGetValues(w->display_setting, XmNmenuHistory, &shown, nullptr);
  // The entry shown last is offered to choose_display as the current one; DISPLAY_NONE stands for
  // no entry yet.
  const int current = shown ? child_position(shown) : DISPLAY_NONE;
  // Without an experiment the choice is made as for the newest version.
  const int version = w->experiment ? w->experiment->get_version() : Experiment::newest_version;
  const Display_type chosen = choose_display(index, current, version);
  // Setting the menu history changes what the option menu shows without running the entry's
  // callback, so display_setting_select is called explicitly at the end.
  XtVaSetValues(w->display_setting, XmNmenuHistory, pulldown_entry(w->display_pulldown, chosen),
                nullptr);
  XtVaSetValues(w->data_menu, XmNmenuHistory, pulldown_entry(w->data_pulldown, index), nullptr);
  display_setting_select(w, chosen);
}

void display_setting_select(Analyzer_window* w, int index) {
  const Display_entry* entry = find_display(w->data_type, index);
  w->display_type = entry ? entry->display : DISPLAY_NONE;
  // The old toggle is cleared while unit_type still names it. The last argument, False, keeps the
  // change from running value-changed callbacks.
  if (w->unit_type != UNIT_NONE)
    XmToggleButtonSetState(w->unit_toggles[w->unit_type], False, False);
  if (!entry || entry->units.empty()) {
    // A display without units shows the complete set of toggles, greyed, and no unit is chosen.
    for (Widget t : w->unit_toggles) XtManageChild(t);
    set_sensitive({w->unit_label, w->unit_setting}, false);
    w->unit_type = UNIT_NONE;
  } else {
    set_sensitive({w->unit_label, w->unit_setting}, true);
    // Starts from an empty row, so toggles left from the previous display do not stay beside the
    // ones allowed now.
    for (Widget t : w->unit_toggles) XtUnmanageChild(t);
    // Managed in the list's order.
    for (Unit_type u : entry->units) XtManageChild(w->unit_toggles[u]);
    // The old unit goes in so that it can be kept if the entry allows it. The result indexes
    // unit_toggles on the next line, so it must be a real unit and not UNIT_NONE.
    w->unit_type = choose_unit(*entry, w->unit_type);
    XmToggleButtonSetState(w->unit_toggles[w->unit_type], True, False);
  }
  if (entry)
    XtVaSetValues(w->display_setting, XmNmenuHistory, pulldown_entry(w->display_pulldown, index),
                  nullptr);
  show_display(w);
}

void unit_setting_select(Analyzer_window* w, int unit) {
  // Also catches the -1 that child_position returns for an unknown widget.
  if (unit < 0 || unit >= UNIT_NONE) return;
  w->unit_type = unit;
  // The same display object is kept; display_selection passes the new unit to its recompute.
  if (w->current_display) w->sample_selection.display_selection();
}

void show_display(Analyzer_window* w) {
  // Leaves before the current display is touched; just the footer changes.
  if (w->display_type == DISPLAY_NONE) {
    display_msg(w->anal_footer, MSG_DISPLAY_NOT_AVAILABLE);
    return;
  }
  display_msg(w->anal_footer, MSG_CLEAR);
  // The old display greys its items before the new one enables its own.
  w->current_display.reset();
  w->current_display = display_create(w->display_type);
  const int status =
      w->current_display ? w->current_display->init(w, w->display_type, w->data_type) : 1;
  // The codes come from init, with 1 also standing for a display that could not be created. Any
  // other status goes on to display_selection, where the first recompute and drawing take place.
  if (status == 3)
    display_msg(w->anal_footer, MSG_NO_RESOURCES);
  else if (status == 1)
    display_msg(w->anal_footer, MSG_CANNOT_CREATE_DISPLAY);
  else
    w->sample_selection.display_selection();
}

namespace {

void wm_close(Widget, XtPointer client, XtPointer) { close_window(window_of(client)); }

}  // namespace

// The first window's list owns the new one, even when it is opened from another further window;
// parent_window just records the source. The raw pointer stays good after the move, because moving
// a unique_ptr does not move the object.
Analyzer_window* new_window(Analyzer_window* source) {
  auto owned = std::make_unique<Analyzer_window>();
  Analyzer_window* w = owned.get();
  w->parent_window = source;
  create_anal_shell(w, XtDisplay(base_window->anal_shell), nullptr, 0, nullptr);
  create_window_dialogs(w);
  init_event_handlers(w);
  base_window->other_windows.push_back(std::move(owned));

  // The state is copied before data_menu_select, whose chain ends in a recompute that reads the
  // coverage, experiment and selection.
  w->coverage = source->coverage;
  w->experiment = source->experiment;
  w->sample_selection = source->sample_selection;
  // The assignment above also copied the source's window pointer. Without this line the selection
  // of the new window would drive the widgets of the old one.
  w->sample_selection.ap = w;
  w->sample_selection.footer = w->anal_footer;
  w->display_type = source->display_type;
  w->data_type = source->data_type;
  w->unit_type = source->unit_type;

  set_sensitive({w->print_btn, w->print_sum_btn, w->new_win_btn, w->select_all_btn,
                 w->delete_btn, w->export_btn, w->data_menu, w->display_setting},
                true);
  set_samples_row_sensitive(w, true);
  // Loading and choosing segments stay with the first window.
  set_sensitive({w->load_btn, w->filter_btn}, false);
  XmTextFieldSetString(w->samples_text,
                       const_cast<char*>(w->sample_selection.get_selstr().c_str()));

  char* title = nullptr;
  // The title points into the source shell's own storage, so it is passed on and not freed.
  XtVaGetValues(source->anal_shell, XmNtitle, &title, nullptr);
  XtVaSetValues(w->anal_shell, XmNtitle, title, nullptr);

  // The copied unit stays chosen where the display allows it.
  data_menu_select(w, source->data_type);
  // data_menu_select picks a display from the new window's own menu history, which need not match
  // the source. This second step switches to the source's display if the data type offers it.
  if (find_display(w->data_type, source->display_type))
    display_setting_select(w, source->display_type);

  Atom protocols = XmInternAtom(XtDisplay(w->anal_shell), const_cast<char*>("WM_PROTOCOLS"), False);
  Atom del = XmInternAtom(XtDisplay(w->anal_shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
  // Needed because the shell was created to do nothing on a close request.
  XmAddProtocolCallback(w->anal_shell, protocols, del, wm_close, w);
  // Managing the child of a dialog shell also pops the shell up, so it comes last, when the window
  // is complete.
  XtManageChild(w->anal_form);
  return w;
}

void close_window(Analyzer_window* w) {
  auto& list = base_window->other_windows;
  auto found = std::find_if(list.begin(), list.end(), [w](const auto& p) { return p.get() == w; });
  // The first window is not in its own list, so a call with it ends here without effect.
  if (found == list.end()) return;
  // The display lets go of the window's widgets first; the dialogs are popup children of the
  // shell and go with it.
  w->current_display.reset();
  // When called from one of the window's own callbacks, Xt finishes destroying the widgets after
  // the dispatch. The window object is deleted at once by the erase below, so nothing may use w
  // after it.
  XtDestroyWidget(w->anal_shell);
  list.erase(found);
}

void close_further_windows() {
  // close_window removes the window from the list, so the loop ends, and asking for the last
  // element anew each time avoids a stale iterator.
  while (!base_window->other_windows.empty())
    close_window(base_window->other_windows.back().get());
}

// Serves the Exit entry and, since analyzer_start registers it with Tgi, a quit request from
// there. It does not return.
void exit_notify_proc() {
  Tgi_quit();
  close_catalogue();
  std::exit(0);
}

// The widget argument is unused: the cursor changes on the shells and dialogs of every window,
// because the program answers none of them while it computes.
void set_busy_cursor(Widget, int on) {
  if (!base_window) return;
  Display* display = XtDisplay(base_window->anal_shell);
  // Created at the first call and reused, so repeated recomputes do not create more cursors.
  static Cursor watch = XCreateFontCursor(display, XC_watch);
  auto apply = [&](Widget shell) {
    // Dialogs that have not been created or shown yet have no X window to define a cursor on.
    if (!shell || !XtIsRealized(shell)) return;
    if (on == 1)
      XDefineCursor(display, XtWindow(shell), watch);
    else
      XUndefineCursor(display, XtWindow(shell));
  };
  auto cover = [&](const Analyzer_window* w) {
    apply(w->anal_shell);
    for (Widget s : w->dialog_shells()) apply(s);
  };
  cover(base_window);
  for (const auto& w : base_window->other_windows) cover(w.get());
  // Sends the requests now; otherwise the watch might not appear until the long computation is
  // over and the event loop runs again.
  XFlush(display);
}
