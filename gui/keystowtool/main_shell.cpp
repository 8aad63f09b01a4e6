#include "main_shell.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <initializer_list>
#include <libintl.h>

#include "HelpCascadeButton.h"
#include "ks_gui.h"
#include "ks_widgets.h"
#include "mgui_children.h"
#include "mgui_resources.h"

// Kept in English and passed through gettext where it is shown, since the catalogue is not bound
// until main runs.
const char *const ks_no_workspaces_text = "No workspaces loaded - Select File=>Load Workspaces...";

namespace {

// One item of a pulldown: a push button, a toggle, a separator or a cascade of its own items.
struct Item {
    enum Kind { push, toggle, separator, cascade } kind;
    const char *name;
    const char *label;
    Widget *keep = nullptr;
    std::initializer_list<Item> items = {};
    bool radio = false;
    const char *menu = nullptr;  // a cascade's pulldown
};

// Declared early because make_pulldown and add_items call each other, one level deeper for each
// nested cascade.
Widget add_items(Widget parent, const Item &item);

Widget make_pulldown(Widget parent, const Item &cascade)
{
    Widget menu = XmCreatePulldownMenu(parent, const_cast<char *>(cascade.menu), nullptr, 0);
    if (cascade.radio)
        XtVaSetValues(menu, XmNradioBehavior, True, nullptr);
    for (const Item &child : cascade.items)
        add_items(menu, child);
    return menu;
}

Widget add_items(Widget parent, const Item &item)
{
    // A separator has no label, so the string stays null and is neither set nor freed.
    XmString label = item.label ? XmStringCreateLocalized(gettext(item.label)) : nullptr;
    Widget w = nullptr;
    switch (item.kind) {
    case Item::push:
        w = XtVaCreateManagedWidget(item.name, xmPushButtonWidgetClass, parent, XmNlabelString, label, nullptr);
        break;
    case Item::toggle:
        // This sets only the look of the indicator; the exclusive choice comes from
        // XmNradioBehavior on the pulldown.
        w = XtVaCreateManagedWidget(item.name, xmToggleButtonWidgetClass, parent, XmNlabelString, label,
                                    XmNindicatorType, XmONE_OF_MANY, nullptr);
        break;
    case Item::separator:
        w = XtVaCreateManagedWidget(item.name, xmSeparatorWidgetClass, parent, nullptr);
        break;
    case Item::cascade:
        // The submenu is built while the arguments are evaluated, so it and everything below it
        // exist before the button does. It gets the same parent as the button, as Motif requires
        // for a pulldown and its cascade.
        w = XtVaCreateManagedWidget(item.name, xmCascadeButtonWidgetClass, parent, XmNlabelString, label,
                                    XmNsubMenuId, make_pulldown(parent, item), nullptr);
        break;
    }
    // The widget keeps its own copy of the label, so this one is released here.
    if (label)
        XmStringFree(label);
    if (item.keep)
        *item.keep = w;
    return w;
}

}  // namespace

// Replaces the label with TEXT as given; callers translate it first. The widget copies the string,
// so the temporary is freed at once.
void ks_set_label(Widget label, const char *text)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    XtVaSetValues(label, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// A null CLS gives the class XKeystow, the one main opens the display with. The shell is left
// unrealized, so main can still add the tools menu and the icon before the window appears.
void main_shell_c::create(Display *display, const char *name, int argc, char **argv, const char *cls)
{
    main_shell = XtVaAppCreateShell(name, cls ? cls : "XKeystow", applicationShellWidgetClass, display, XmNtitle,
                                    "Orrel Forgebay Crewline Configuring", XmNargc, argc, XmNargv, argv, nullptr);
    load_app_fonts(main_shell);
    // With automatic scrolling Motif supplies the scroll bars itself and shows them when the work
    // area outgrows the window.
    mainWin = XtVaCreateManagedWidget("mainWin", xmMainWindowWidgetClass, main_shell, XmNscrollingPolicy,
                                      XmAUTOMATIC, XmNwidth, 640, XmNheight, 480, nullptr);
    main_menubar = XmCreateMenuBar(mainWin, const_cast<char *>("main_menubar"), nullptr, 0);
    XtManageChild(main_menubar);
    create_menus();
    main_form = XtVaCreateManagedWidget("main_form", xmFormWidgetClass, mainWin, nullptr);
    // Attached on all four sides, the drawing area follows the form's size; 600 by 400 is only its
    // starting size.
    main_draw = XtVaCreateManagedWidget("main_draw", xmDrawingAreaWidgetClass, main_form, XmNtopAttachment,
                                        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNwidth, 600, XmNheight,
                                        400, nullptr);
    // Kept out of the scrolled area, below it.
    msg_rowcol = XtVaCreateManagedWidget("msg_rowcol", xmRowColumnWidgetClass, mainWin, XmNorientation,
                                         XmHORIZONTAL, XmNscrolledWindowChildType, XmMESSAGE_WINDOW, nullptr);
    main_left_label = XtVaCreateManagedWidget("main_left_label", xmLabelWidgetClass, msg_rowcol, XmNalignment,
                                              XmALIGNMENT_BEGINNING, nullptr);
    ks_set_label(main_left_label, gettext(ks_no_workspaces_text));
    main_right_label = XtVaCreateManagedWidget("main_right_label", xmLabelWidgetClass, msg_rowcol, XmNalignment,
                                               XmALIGNMENT_END, nullptr);
    // Without a label string a Motif label shows its widget name, so a blank is set.
    ks_set_label(main_right_label, " ");
    // This call has no parameter for a message window, which is why the row is set separately
    // afterwards.
    XmMainWindowSetAreas(mainWin, main_menubar, nullptr, nullptr, nullptr, main_form);
    XtVaSetValues(mainWin, XmNmessageWindow, msg_rowcol, nullptr);
}

void main_shell_c::create_menus()
{
    const Item menus[] = {
        {Item::cascade, "main_file_cas", "File", nullptr,
         {{Item::push, "main_load_ws_btn", "Load Workspaces..."},
          {Item::push, "main_load_par_btn", "Load Parent"},
          {Item::push, "main_load_ch_btn", "Load Children"},
          {Item::push, "main_create_ws_btn", "Create Workspace..."},
          {Item::push, "main_create_cws_btn", "Create Empty Child Workspace..."},
          {Item::push, "main_unload_btn", "Unload Workspaces"},
          {Item::separator, "sep_1", nullptr},
          {Item::push, "exit_btn", "Exit", &exit_btn}},
         false,
         "main_file_menu"},
        {Item::cascade, "main_edit_cas", "Edit", nullptr,
         {{Item::cascade, "main_cas4", "Delete", nullptr,
           {{Item::push, "main_delete_btn1", "Sources and Keystow_wsdata Directory..."},
            {Item::push, "main_delete_btn2", "Keystow_wsdata Directory only..."}},
           false,
           "main_menu4"},
          {Item::push, "main_rename_btn", "Rename..."},
          {Item::push, "main_parent_btn", "Parent..."},
          {Item::cascade, "main_cas6", "Update ", nullptr,
           {{Item::push, "main_update1_btn", "Nametable "},
            {Item::push, "main_update2_btn", "Nametable and Files' Name Histories"}},
           false,
           "main_menu6"}},
         false,
         "main_edit_menu"},
        {Item::cascade, "main_view_cas", "View", nullptr,
         {{Item::cascade, "main_cas2", "Orientation", nullptr,
           {{Item::toggle, "main_vertical_tgl", "Vertical", &main_vertical_tgl},
            {Item::toggle, "main_hor_tgl", "Horizontal", &main_hor_tgl}},
           true,
           "main_menu2"},
          {Item::cascade, "main_cas3", "Names", nullptr,
           {{Item::toggle, "main_full_tgl", "Full Names", &main_full_tgl},
            {Item::toggle, "main_short_tgl", "Short Names", &main_short_tgl}},
           true,
           "main_menu3"}},
         false,
         "main_view_menu"},
        {Item::cascade, "main_trans_cas", "Transactions", nullptr,
         {{Item::cascade, "main_cas5", "Ferryin", nullptr,
           {{Item::push, "main_create_btn", "Create..."}, {Item::push, "main_update_btn", "Update..."}},
           false,
           "main_menu5"},
          {Item::push, "main_ferryout_btn", "Ferryout..."},
          {Item::push, "main_resolve_btn", "Resolve..."},
          {Item::push, "main_undo_btn", "Undo..."}},
         false,
         "main_trans_menu"},
        {Item::cascade, "main_options_cas", "Options", nullptr,
         {{Item::push, "main_ws_btn", "Workspace..."}, {Item::push, "main_ks_btn", "Configuring..."}},
         false,
         "main_options_menu"},
    };
    for (const Item &menu : menus)
        add_items(main_menubar, menu);
    XtAddCallback(exit_btn, XmNactivateCallback, main_exit_btn_callback, this);

    XmString help = XmStringCreateLocalized(gettext("Help"));
    helpButton = XtVaCreateManagedWidget("helpButton", dwHelpCascadeButtonWidgetClass, main_menubar, XmNlabelString,
                                         help, nullptr);
    XmStringFree(help);
    XtVaSetValues(main_menubar, XmNmenuHelpWidget, helpButton, nullptr);
    // Demos: the overview video, not waited for.
    XtAddCallback(helpButton, "spare1Callback", showVideoOverviewProc, nullptr);
}

void main_shell_c::issue_errdialog(const char *message)
{
    ks_show_error(error_dialog_, main_shell, message);
}

// Ignores its arguments, so it serves both the Exit item and the window manager's close request
// that main registers.
void main_shell_c::main_exit_btn_callback(Widget, XtPointer, XtPointer)
{
    ks_request_exit();
}
