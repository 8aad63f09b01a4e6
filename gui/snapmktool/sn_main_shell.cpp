// The main window of snapmktool: menu bar, button bar with the category menu, the Creation and
// Extraction forms on one place (the category's form is mapped) and the footer.
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <libintl.h>

#include "HelpCascadeButton.h"
#include "mgui_children.h"
#include "sn_gui.h"

namespace {
// The lookup happens at the call, so main() has to bind the text domain before any widget is made.
// A text without a translation comes back unchanged.
const char *tr(const char *text) { return gettext(text); }

// Labels start 8 pixels from the left edge, which leaves them 162 pixels before the field begins.
// A longer translated label would run into its field unless this number grows.
const int field_left = 170;  // where the fields of a form begin

// The name is the widget's fixed name, which resource files match; only the label is translated.
// Keep names unchanged when a label changes.
Widget push(Widget parent, const char *name, const char *label, XtCallbackProc cb)
{
    return sn_push_button(parent, name, tr(label), cb);
}

// Without a callback a flip of the toggle runs no code here, and its state has to be read from the
// widget when it is needed.
Widget toggle(Widget parent, const char *name, const char *label, XtCallbackProc cb = nullptr)
{
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, nullptr);
    sn_set_label(t, tr(label));
    if (cb)
        XtAddCallback(t, XmNvalueChangedCallback, cb, nullptr);
    return t;
}

// Toggles made inside the returned box exclude one another. The box is laid out horizontally after
// its creation, so an orientation passed in ARGS is overridden; a caller that wants another one
// sets it on the result, as create() does for rd_box.
Widget radio_box(Widget parent, const char *name, Arg *args = nullptr, Cardinal count = 0)
{
    Widget box = XmCreateRadioBox(parent, const_cast<char *>(name), args, count);
    XtVaSetValues(box, XmNorientation, XmHORIZONTAL, nullptr);
    XtManageChild(box);
    return box;
}

// MENU receives the pulldown pane, which is the parent for the items; the returned widget is the
// button in the bar.
Widget cascade(Widget bar, const char *name, const char *pulldown, const char *label, Widget &menu)
{
    return sn_cascade(bar, name, pulldown, tr(label), menu);
}

// A row of a form below ABOVE: label, text field and a ". . ." button; the field is returned.
Widget field_row(Widget form, Widget above, const char *label_name, const char *label, const char *text_name,
                 const char *button_name, Widget *button, Widget *label_widget = nullptr)
{
    // All three widgets hang from ABOVE rather than from each other, so they share one row; the
    // differing top offsets of 12, 8 and 6 allow for their different heights.
    Widget l = XtVaCreateManagedWidget(label_name, xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                       XmNtopWidget, above, XmNtopOffset, 12, XmNleftAttachment, XmATTACH_FORM,
                                       XmNleftOffset, 8, nullptr);
    sn_set_label(l, tr(label));
    *button = XtVaCreateManagedWidget(button_name, xmPushButtonWidgetClass, form, XmNtopAttachment,
                                      XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 8, XmNrightAttachment,
                                      XmATTACH_FORM, XmNrightOffset, 8, nullptr);
    sn_set_label(*button, ". . .");
    // The field is made last because its right edge is attached to the button, which must exist by
    // then. The left edge is fixed, so the field takes up the change when the window is made wider
    // or narrower.
    Widget t = XtVaCreateManagedWidget(text_name, xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                       XmNtopWidget, above, XmNtopOffset, 6, XmNleftAttachment, XmATTACH_FORM,
                                       XmNleftOffset, field_left, XmNrightAttachment, XmATTACH_WIDGET,
                                       XmNrightWidget, *button, XmNrightOffset, 6, nullptr);
    if (label_widget)
        *label_widget = l;
    return t;
}

Widget category_form(Widget main_form, const char *name, Widget above, Widget below)
{
    // Two forms made with the same ABOVE and BELOW cover exactly the same area, so only one of
    // them may be mapped at a time. main() unmaps the Extraction form before the shell is
    // realized.
    return XtVaCreateManagedWidget(name, xmFormWidgetClass, main_form, XmNtopAttachment, XmATTACH_WIDGET,
                                   XmNtopWidget, above, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                   below, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   nullptr);
}
}  // namespace

// Builds the widgets from the outside in: menu bar and button bar from the top, the footer from
// the bottom, then the two category forms between them. The order matters, since an attachment can
// only name a widget that already exists. Nothing is realized here, so main() can still fill
// fields and add a menu before the window appears.
void main_shell_c::create(Display *display, const char *name, int argc, char **argv, const char *app_class)
{
    shell = XtVaAppCreateShell(name, app_class, applicationShellWidgetClass, display, XmNargc, argc, XmNargv, argv,
                               XmNtitle, tr("Forgebay Snapmarking"), nullptr);
    // With XmRESIZE_NONE the form keeps its size of 650 by 700 when children ask for more room,
    // for instance for a long footer message; the user can still resize the window.
    main_form = XtVaCreateManagedWidget("main_form", xmFormWidgetClass, shell, XmNwidth, 650, XmNheight, 700,
                                        XmNresizePolicy, XmRESIZE_NONE, nullptr);
    menu_bar_1 = XmCreateMenuBar(main_form, const_cast<char *>("menu_bar_1"), nullptr, 0);
    XtVaSetValues(menu_bar_1, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(menu_bar_1);
    // One variable serves both menus: each cascade() call overwrites it, so the items of a menu
    // must be pushed before the next cascade is made.
    Widget menu;
    main_file_cas = cascade(menu_bar_1, "main_file_cas", "main_file_menu", "File", menu);
    main_exit_btn = push(menu, "main_exit_btn", "Exit", sn_actions::exit_btn);
    main_view_cas = cascade(menu_bar_1, "main_view_cas", "main_view_menu", "View", menu);
    main_view_show_btn = push(menu, "main_view_show_btn", "Show Output", sn_actions::show_output);
    dwMainHelp = XtVaCreateManagedWidget("dwMainHelp", dwHelpCascadeButtonWidgetClass, menu_bar_1, nullptr);
    sn_set_label(dwMainHelp, tr("Help"));
    XtAddCallback(dwMainHelp, "spare1Callback", showVideoOverviewProc, nullptr);
    // The menu bar sets this widget apart at its far end, away from the ordinary menus.
    XtVaSetValues(menu_bar_1, XmNmenuHelpWidget, dwMainHelp, nullptr);

    Widget bar = XtVaCreateManagedWidget("main_button_bar", xmRowColumnWidgetClass, main_form, XmNorientation,
                                         XmHORIZONTAL, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, menu_bar_1,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    create_extract_btn = push(bar, "create_extract_btn", "Create/Update", sn_actions::create_extract);
    XtVaCreateManagedWidget("main_button_bar_sep", xmSeparatorWidgetClass, bar, XmNorientation, XmVERTICAL,
                            nullptr);
    // The pane has to exist before the option menu, which takes it through XmNsubMenuId. It is not
    // managed here, because the option menu pops it up itself. Creation is the first item and so
    // the one the option menu shows at the start, which matches the form that main() leaves
    // mapped.
    Widget categories = XmCreatePulldownMenu(bar, const_cast<char *>("menu_4"), nullptr, 0);
    cr_btn = push(categories, "cr_btn", "Creation", sn_actions::creation);
    ext_btn = push(categories, "ext_btn", "Extraction", sn_actions::extraction);
    XmString category_label = XmStringCreateLocalized(const_cast<char *>(tr("Category:")));
    Arg args[] = {{const_cast<char *>(XmNsubMenuId), reinterpret_cast<XtArgVal>(categories)},
                  {const_cast<char *>(XmNlabelString), reinterpret_cast<XtArgVal>(category_label)}};
    opt_menu = XmCreateOptionMenu(bar, const_cast<char *>("opt_menu"), args, XtNumber(args));
    // The option menu keeps its own copy of the label, so this one is released as soon as the menu
    // is made.
    XmStringFree(category_label);
    XtManageChild(opt_menu);

    // Made before the category forms although it sits below them, because their bottom edges are
    // attached to it. It has no top attachment and so keeps its natural height, leaving the rest
    // to the forms.
    footer_msg_lb = XtVaCreateManagedWidget("footer_msg_lb", xmLabelWidgetClass, main_form, XmNalignment,
                                            XmALIGNMENT_BEGINNING, XmNbottomAttachment, XmATTACH_FORM,
                                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                            XmNleftOffset, 8, XmNbottomOffset, 4, nullptr);

    // Creation.
    create_form = category_form(main_form, "create_form", bar, footer_msg_lb);
    Widget rowcol2 = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, create_form, XmNorientation,
                                             XmHORIZONTAL, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 8,
                                             XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8, nullptr);
    // These two toggles are in a plain row, not in a radio box, so each one can be on or off
    // whatever the other is.
    tg_7 = toggle(rowcol2, "tg_7", "Update Snapmark File", sn_actions::update);
    tg_8 = toggle(rowcol2, "tg_8", "Use Default Workspace", sn_actions::default_ws);
    // Greyed at the start, so a click cannot reach default_ws until other code makes the toggle
    // sensitive.
    XtSetSensitive(tg_8, False);
    chkpt_text = field_row(create_form, rowcol2, "chpt_label", "Snapmark File:", "chkpt_text", "load_sn_btn1",
                           &load_sn_btn1);
    // The client data tells load_sn which form asked: 1 for the Creation field, null for the
    // Extraction field. For load_ws it is the other way round, null for Creation and 1 for
    // Extraction, so a value must not be carried over from one callback to the other.
    XtAddCallback(load_sn_btn1, XmNactivateCallback, sn_actions::load_sn, reinterpret_cast<XtPointer>(1));
    wks_text = field_row(create_form, chkpt_text, "wks_label", "Workspace:", "wks_text", "load_ws_btn1",
                         &load_ws_btn1);
    XtAddCallback(load_ws_btn1, XmNactivateCallback, sn_actions::load_ws, nullptr);
    Widget df_label = XtVaCreateManagedWidget("df_label", xmLabelWidgetClass, create_form, XmNtopAttachment,
                                              XmATTACH_WIDGET, XmNtopWidget, wks_text, XmNtopOffset, 12,
                                              XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8, nullptr);
    sn_set_label(df_label, tr("Directories and Files"));
    // The column of buttons is attached on the right only and takes the width of its widest label;
    // the list fills what remains to its left.
    Widget row_col_1 = XtVaCreateManagedWidget("row_col_1", xmRowColumnWidgetClass, create_form, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, df_label, XmNrightAttachment,
                                               XmATTACH_FORM, XmNrightOffset, 8, nullptr);
    add_btn = push(row_col_1, "add_btn", "Add Files...", sn_actions::add_files);
    load_dir_btn = push(row_col_1, "load_dir_btn", "Load Entire Directory", sn_actions::load_entire_dir);
    select_all_btn = push(row_col_1, "select_all_btn", "Select All", sn_actions::select_all);
    deselect_all_btn = push(row_col_1, "deselect_all_btn", "Deselect All", sn_actions::deselect_all);
    delete_btn = push(row_col_1, "delete_btn", "Delete", sn_actions::delete_items);
    // Extended selection lets the user pick ranges and separate items. Motif then reports changes
    // through XmNextendedSelectionCallback alone, so another policy here would need another
    // callback below.
    Arg list_args[] = {{const_cast<char *>(XmNselectionPolicy), XmEXTENDED_SELECT},
                       {const_cast<char *>(XmNvisibleItemCount), 12}};
    scr_list = XmCreateScrolledList(create_form, const_cast<char *>("scr_list"), list_args, XtNumber(list_args));
    // XmCreateScrolledList returns the list itself, while the child of the form is the scrolled
    // window around it. Attachments must therefore go to XtParent(scr_list); set on the list, they
    // would have no effect on the layout.
    XtVaSetValues(XtParent(scr_list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, df_label, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 8, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, row_col_1,
                  XmNrightOffset, 8, nullptr);
    XtAddCallback(scr_list, XmNextendedSelectionCallback, sn_actions::selection, nullptr);
    XtManageChild(scr_list);
    Widget cmt_label = XtVaCreateManagedWidget("cmt_label", xmLabelWidgetClass, create_form, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, XtParent(scr_list), XmNtopOffset, 12,
                                               XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8, nullptr);
    sn_set_label(cmt_label, tr("Comments:"));
    Arg text_args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT}, {const_cast<char *>(XmNrows), 6}};
    cmt_text = XmCreateScrolledText(create_form, const_cast<char *>("cmt_text"), text_args, XtNumber(text_args));
    // The comment box is attached at the bottom as well, unlike the list above it, so it is the
    // comment box that takes the additional height when the window grows. Its attachments too
    // belong on the scrolled window, not on the text.
    XtVaSetValues(XtParent(cmt_text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, cmt_label,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 8, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 8, nullptr);
    XtManageChild(cmt_text);

    // Extraction.
    extract_form = category_form(main_form, "extract_form", bar, footer_msg_lb);
    Widget rowcol1 = XtVaCreateManagedWidget("rowcol1", xmRowColumnWidgetClass, extract_form, XmNorientation,
                                             XmHORIZONTAL, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 8,
                                             XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 8, nullptr);
    // Full and Partial exclude each other because they share this box, while Create Workspace sits
    // beside it in the row and stays independent. None of the three has a callback.
    Widget rd_box_1 = radio_box(rowcol1, "rd_box_1");
    tg_4 = toggle(rd_box_1, "tg_4", "Full Extract");
    tg_5 = toggle(rd_box_1, "tg_5", "Partial Extract");
    tg_6 = toggle(rowcol1, "tg_6", "Create Workspace");
    chkpt_text_2 = field_row(extract_form, rowcol1, "chkp_label_2", "Snapmark File:", "chkpt_text_2",
                             "load_sn_btn2", &load_sn_btn2);
    XtAddCallback(load_sn_btn2, XmNactivateCallback, sn_actions::load_sn, nullptr);
    // The only row whose label is kept as well, in ext_wksp_label, so that code outside this
    // function can reach it.
    ext_wksp_text = field_row(extract_form, chkpt_text_2, "ext_wksp_label", "Workspace:", "ext_wksp_text",
                              "load_ws_btn2", &load_ws_btn2, &ext_wksp_label);
    XtAddCallback(load_ws_btn2, XmNactivateCallback, sn_actions::load_ws, reinterpret_cast<XtPointer>(1));
    ext_dest_text = field_row(extract_form, ext_wksp_text, "ext_dest_label", "Destination Directory:",
                              "ext_dest_text", "load_ws_btn3", &load_ws_btn3);
    XtAddCallback(load_ws_btn3, XmNactivateCallback, sn_actions::load_dest, nullptr);
    Widget extract_label = XtVaCreateManagedWidget("extract_label", xmLabelWidgetClass, extract_form,
                                                   XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ext_dest_text,
                                                   XmNtopOffset, 16, XmNleftAttachment, XmATTACH_FORM,
                                                   XmNleftOffset, 8, nullptr);
    sn_set_label(extract_label, tr("Extract Snapmark Sources:"));
    // The attachments are given at creation. The widget pointer has to be cast to XtArgVal, the
    // type in which an Arg carries every value.
    Arg rd_args[] = {{const_cast<char *>(XmNtopAttachment), XmATTACH_WIDGET},
                     {const_cast<char *>(XmNtopWidget), reinterpret_cast<XtArgVal>(extract_label)},
                     {const_cast<char *>(XmNleftAttachment), XmATTACH_FORM},
                     {const_cast<char *>(XmNleftOffset), 8}};
    Widget rd_box = radio_box(extract_form, "rd_box", rd_args, XtNumber(rd_args));
    // Replaces the horizontal layout that radio_box() has just set, which puts the three choices
    // one below the other.
    XtVaSetValues(rd_box, XmNorientation, XmVERTICAL, nullptr);
    // In a radio box Motif calls the value-changed callback for the toggle that goes off as well
    // as for the one that goes on, so a move from tg_1 to tg_2 runs both source_default and
    // source_specify. A handler that cares has to look at the toggle's state.
    tg_1 = toggle(rd_box, "tg_1", "Use default from snapmark file", sn_actions::source_default);
    tg_2 = toggle(rd_box, "tg_2", "You Specify", sn_actions::source_specify);
    tg_3 = toggle(rd_box, "tg_3", "Show default", sn_actions::source_show);
}
