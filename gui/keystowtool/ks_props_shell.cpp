/*
 * Builds the Tool Properties dialog once and moves values between its widgets, the shared
 * properties object, the canvas and the saved settings. Three forms lie in the same place under
 * the category menu, and show_category() maps one of them at a time. The static category decides
 * which form OK, Apply, Reset and Cancel act on, so edits in the other two stay in their widgets.
 * Saving runs from widgets to properties to file through set_default_props(), and resetting runs
 * from properties to widgets. create() has to come first, because the other methods use the
 * widgets it stores; create_props_shell() sees to that.
 */
#include "ks_props_shell.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <libintl.h>
#include <memory>
#include <unistd.h>

#include "Caption.h"
#include "DwHelp.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "mgui_util.h"
#include "wsk_path.h"

// The value is also an index into forms[] and into the button array of show_category(), so it has
// to stay within 0 to 2.
int ks_props_shell_c::category = ks_props_shell_c::configuring;

namespace {

// Borrowed from the program object, which owns the dialog. It is null until create_props_shell()
// has run, so only callbacks installed by create() may rely on it.
ks_props_shell_c *dialog() { return get_gui()->props_shell().get(); }

// Used just for the footer message after a resolve save; the writing itself is done by the
// settings object's write().
const char *const resrc_name = ".keystow_resrc";

Widget text_field(const char *name, Widget parent, const char *text = nullptr)
{
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, 30, nullptr);
    // The default text goes through gettext(), so a translated catalogue can change it. What is
    // set here lasts only until create() ends with reset(), which refills the fields from the
    // properties.
    if (text)
        ks_set_field(w, gettext(text));
    return w;
}

Widget category_form(const char *name, Widget parent, Widget above)
{
    // The three forms get identical attachments and so overlap completely. They are all managed;
    // which one is seen depends on mapping alone, and show_category() controls that.
    return XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                   above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

Widget caption(const char *name, Widget form)
{
    return XtVaCreateManagedWidget(name, dwCaptionWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
}

void caption_label(Widget cap, const char *name, const char *text) { ks_labelled(name, xmLabelWidgetClass, cap, text); }

void category_cb(Widget, XtPointer chosen, XtPointer)
{
    // The category number is carried in the client data pointer itself, cast through intptr_t in
    // both directions. Nothing is pointed to, so nothing has to be kept alive or freed: the
    // Ferryin/Ferryout button simply passes 1.
    dialog()->show_category(static_cast<int>(reinterpret_cast<intptr_t>(chosen)));
}

void ok_cb(Widget, XtPointer, XtPointer)
{
    dialog()->set_default_props();
    // Unmanaging hides the form but keeps its widgets, so the next open() only has to manage and
    // pop up again.
    XtUnmanageChild(dialog()->ks_props_dialog);
}

void apply_cb(Widget, XtPointer, XtPointer) { dialog()->set_default_props(); }

// Only the form on show goes back to the stored values; unsaved edits in the other two categories
// are left in place.
void reset_cb(Widget, XtPointer, XtPointer) { dialog()->reset_category(ks_props_shell_c::category); }

void cancel_cb(Widget, XtPointer, XtPointer)
{
    // The widgets are put back before the form is hidden because open() does not reload them.
    // Without this, abandoned edits would show up again the next time.
    dialog()->reset_category(ks_props_shell_c::category);
    XtUnmanageChild(dialog()->ks_props_dialog);
}

void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksToolPropMenu"), 0); }

void error_dialog(const char *text) { get_gui()->main_window()->issue_errdialog(text); }

}  // namespace

void ks_props_shell_c::create(Widget parent, const char *name)
{
    const XtCallbackProc callbacks[5] = {ok_cb, apply_cb, reset_cb, cancel_cb, help_btn_cb};
    const Ks_dialog_frame f = ks_dialog_frame(parent,
                                              {name, "ks_props_dialog", "ks_props_label11", "ks_props_dialog2",
                                               "ks_props_form1", "ks_props_"},
                                              "Forgebay Configuring:  Tool Properties", "   ", callbacks);
    ks_props_shell = f.shell;
    ks_props_dialog = f.form;
    ks_props_label11 = f.footer;
    ks_props_dialog2 = f.box;
    Widget form1 = f.work;
    Widget menu = XmCreatePulldownMenu(form1, const_cast<char *>("ks_props_menu"), nullptr, 0);
    const char *const names[] = {"ks_props_ks_btn", "ks_props_ibob_btn", "ks_props_res_btn"};
    const char *const labels[] = {"Configuring", "Ferryin/Ferryout", "Resolve"};
    // The order of these three arrays must match the Category enum: the loop index is both the
    // place in the arrays and the number that category_cb() hands to show_category().
    Widget *keep[] = {&ks_props_ks_btn, &ks_props_ibob_btn, &ks_props_res_btn};
    for (int i = 0; i < 3; ++i) {
        *keep[i] = ks_button(names[i], menu, labels[i], category_cb, reinterpret_cast<XtPointer>(intptr_t{i}));
    }
    ks_props_opt = ks_option_menu(form1, "ks_props_opt", menu, "Category:",
                                  {{const_cast<char *>(XmNtopAttachment), XmATTACH_FORM},
                                   {const_cast<char *>(XmNleftAttachment), XmATTACH_FORM}});
    Widget sep = XtVaCreateManagedWidget("ks_props_sep", xmSeparatorWidgetClass, form1, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, ks_props_opt, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);

    forms[configuring] = category_form("ks_props_ks_form", form1, sep);
    Widget cap = caption("widget1", forms[configuring]);
    caption_label(cap, "ks_props_label1", "Current Working Directory:");
    ks_props_dir = text_field("ks_props_dir", cap);
    caption_label(cap, "ks_props_label2", "Workspace Double Click Action:");
    ks_props_ws = text_field("ks_props_ws", cap, "cwversion");
    caption_label(cap, "ks_props_label3", "Conflict Workspace Double Click Action:");
    ks_props_cws = text_field("ks_props_cws", cap, "<resolve pane>");
    caption_label(cap, "ks_props_label4", "Load Workspaces:");
    ks_props_show = ks_toggle("ks_props_show", cap, "Show Parent and Children");
    caption_label(cap, "ks_props_label5", "Orientation:");
    Widget rb1 = ks_radio_box("ks_props_rb1", cap);
    ks_props_vertical = ks_toggle("ks_props_vertical", rb1, "Vertical", true);
    ks_props_hor = ks_toggle("ks_props_hor", rb1, "Horizontal", true);
    caption_label(cap, "ks_props_label6", "Workspace Names:");
    Widget rb2 = ks_radio_box("ks_props_rb2", cap);
    ks_props_full = ks_toggle("ks_props_full", rb2, "Full         ", true);
    ks_props_short = ks_toggle("ks_props_short", rb2, "Short", true);
    // Each radio pair starts with one button on. The reset() at the end then sets both buttons of
    // each pair from the properties.
    ks_set_toggle(ks_props_vertical, true);
    ks_set_toggle(ks_props_full, true);

    forms[transactions] = category_form("ks_props_ibob_form", form1, sep);
    cap = caption("widget2", forms[transactions]);
    caption_label(cap, "ks_props_label7", "Transaction File List:");
    ks_props_load = ks_toggle("ks_props_load", cap, "Auto Load");
    caption_label(cap, "ks_props_label8", "Transaction Output:");
    ks_props_display = ks_toggle("ks_props_display", cap, "Auto Display");
    caption_label(cap, "ks_props_label9", "Ferryout:");
    ks_props_ib_update = ks_toggle("ks_props_ib_update", cap, "Auto Ferryin Update");

    forms[resolve] = category_form("ks_props_res_form", form1, sep);
    Widget defaults = ks_labelled("ks_props_label10", xmLabelWidgetClass, forms[resolve], "Defaults:");
    // The label is fixed to the top left corner, and the column of toggles made next hangs on its
    // right side.
    XtVaSetValues(defaults, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget rc3 = XtVaCreateManagedWidget("ks_props_rc3", xmRowColumnWidgetClass, forms[resolve], XmNtopAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, defaults,
                                         nullptr);
    ks_props_startwd = ks_toggle("ks_props_startwd", rc3, "Auto Start Merging Window");
    ks_props_advance = ks_toggle("ks_props_advance", rc3, "Auto Advance");
    ks_props_prompt = ks_toggle("ks_props_prompt", rc3, "Prompt for Checkin Comments");
    ks_props_usewd = ks_toggle("ks_props_usewd", rc3, "Use Existing Merging Window");
    ks_props_save = ks_toggle("ks_props_save", rc3, "Auto Save (when no unresolved diffs)");

    ks_set_toggle(ks_props_ib_update, get_gui()->get_gui_props().auto_ferryin_update());
    // Has to stay last, as it writes to widgets of all three forms. It also replaces the starting
    // texts and toggle states given above with the stored properties.
    reset();
}

void ks_props_shell_c::print_footer(const char *text) { ks_set_label(ks_props_label11, text); }

// Indexes two arrays of three with chosen and does not check it. The callers pass either the
// number stored with a menu button or the static category, which both come from the enum.
void ks_props_shell_c::show_category(int chosen)
{
    category = chosen;
    for (int i = 0; i < 3; ++i) {
        // Before the dialog is realized the forms have no windows, so this resource alone settles
        // which one appears first. XtMapWidget() and XtUnmapWidget() need a window, hence the test
        // before they are used.
        XtVaSetValues(forms[i], XmNmappedWhenManaged, i == chosen ? True : False, nullptr);
        if (XtIsRealized(forms[i]))
            i == chosen ? XtMapWidget(forms[i]) : XtUnmapWidget(forms[i]);
    }
    Widget buttons[] = {ks_props_ks_btn, ks_props_ibob_btn, ks_props_res_btn};
    // Keeps the option menu's text in step when the category is set by code, as open() does, and
    // not by a click. With chosen 2 it shows Resolve.
    XtVaSetValues(ks_props_opt, XmNmenuHistory, buttons[chosen], nullptr);
}

void ks_props_shell_c::open()
{
    // Chosen before the form is managed, so the right category is already in place when the dialog
    // appears.
    show_category(category);
    XtManageChild(ks_props_dialog);
    XtPopup(ks_props_shell, XtGrabNone);
}

bool ks_props_shell_c::validate_curr_dir(std::string &path) const
{
    // Work space for wsk_fully_qualify(). The result is copied into the caller's string, so
    // nothing refers to this buffer after the return. The string is written even when the answer
    // is false.
    char dir[WSK_PATH_MAX] = "";
    path = wsk_fully_qualify(ks_field_text(ks_props_dir).c_str(), dir);
    return Wsk_gui_util::is_directory(path);
}

// The directory check comes before any change, so on false the properties, the process's directory
// and the canvas are as they were. On success the widgets are copied to the properties first, and
// the canvas and the main window are then brought into line with those.
bool ks_props_shell_c::apply_nav_props()
{
    clear_footer();
    std::string path;
    if (!validate_curr_dir(path)) {
        error_dialog(gettext("Current working directory not valid, Apply failed"));
        return false;
    }
    Wsk_gui_props &p = get_gui()->get_gui_props();
    p.set_curr_dir(path);
    // The directory was just seen; should it go meanwhile, the old one stays.
    [[maybe_unused]] const int moved = chdir(path.c_str());
    p.set_ws_cmd(ks_field_text(ks_props_ws));
    p.set_conf_ws_cmd(ks_field_text(ks_props_cws));
    p.set_load_parents_and_children(ks_toggle_set(ks_props_show));
    // Only Horizontal and Short are read. Vertical and Full are their opposites in the radio
    // boxes, so one flag in the properties stands for each pair.
    p.set_horizontal(ks_toggle_set(ks_props_hor));
    p.set_short_names(ks_toggle_set(ks_props_short));

    Wsk_gui *gui = get_gui();
    Wsk_canvas *canvas = gui->canvas();
    main_shell_c *main = gui->main_window();
    const int orientation = p.horizontal() ? WSK_CANVAS_HORIZONTAL : WSK_CANVAS_VERTICAL;
    const int style = p.short_names() ? WSK_CANVAS_SHORT_NAMES : WSK_CANVAS_FULL_NAMES;
    // The canvas is laid out again only when one of the two settings differs. An Apply that
    // changes just a double click command leaves it alone, while going from Vertical to Horizontal
    // sets both values and then calls layout() once.
    if (canvas->get_orientation() != orientation || canvas->get_name_style() != style) {
        canvas->set_orientation(orientation);
        canvas->set_name_style(style);
        canvas->layout();
    }
    // The main window has toggles of its own for these settings. Both of each pair are set, one on
    // and one off: with horizontal chosen, main_hor_tgl goes on and main_vertical_tgl goes off.
    ks_set_toggle(p.horizontal() ? main->main_hor_tgl : main->main_vertical_tgl, true);
    ks_set_toggle(p.horizontal() ? main->main_vertical_tgl : main->main_hor_tgl, false);
    ks_set_toggle(p.short_names() ? main->main_short_tgl : main->main_full_tgl, true);
    ks_set_toggle(p.short_names() ? main->main_full_tgl : main->main_short_tgl, false);
    return true;
}

// Plain toggles need no checking, so unlike apply_nav_props() this has no failure to report.
void ks_props_shell_c::apply_trans_props()
{
    clear_footer();
    Wsk_gui_props &p = get_gui()->get_gui_props();
    p.set_auto_load_file_list(ks_toggle_set(ks_props_load));
    p.set_auto_display_output(ks_toggle_set(ks_props_display));
    p.set_auto_ferryin_update(ks_toggle_set(ks_props_ib_update));
}

void ks_props_shell_c::apply_resolve_props()
{
    clear_footer();
    // The settings object is changed in place. The resolve pane reads the same object through
    // rt_settings(), so new values count from its next look, even before they are written to a
    // file.
    Wsk_resolve_rc &r = *get_gui()->get_gui_props().resolve_settings();
    r.start_weavediff = ks_toggle_set(ks_props_startwd);
    r.autoadvance = ks_toggle_set(ks_props_advance);
    r.checkin_comments = ks_toggle_set(ks_props_prompt);
    r.reuse_weavediff = ks_toggle_set(ks_props_usewd);
    r.autosave = ks_toggle_set(ks_props_save);
}

// Saves for the first two categories; the resolve settings have a writer of their own. The values
// are already in the properties by now, so a failed write loses only the saved copy and the
// running program keeps them.
bool ks_props_shell_c::store()
{
    Wsk_gui_props &p = get_gui()->get_gui_props();
    Wsk_mgui_util::set_busy_cursor(ks_props_shell, ks_props_shell);
    const bool saved = p.store_tool_props() == Wsk_gui_props::Store::saved;
    // Comes before the result is looked at, so the busy cursor is gone on both paths and does not
    // stay on behind the error dialog.
    Wsk_mgui_util::set_normal_cursor(ks_props_shell);
    if (!saved) {
        error_dialog(ks_printf(gettext("Unable to write into file %s.\nPlease check permission bits of this file."),
                               p.file_path().c_str())
                         .c_str());
        return false;
    }
    print_footer(ks_printf(gettext("Tool props saved to %s"), p.file_path().c_str()).c_str());
    return true;
}

// Applies first and saves second. When the directory is refused, store() is not reached and the
// file is not touched: the error dialog gives the reason, and the footer says that nothing was
// saved.
bool ks_props_shell_c::set_default_nav_props()
{
    clear_footer();
    if (!apply_nav_props()) {
        // Has to follow apply_nav_props(), which clears the footer as its first step.
        print_footer(gettext("Forgebay Configuring Properties not saved"));
        return false;
    }
    return store();
}

bool ks_props_shell_c::set_default_trans_props()
{
    clear_footer();
    apply_trans_props();
    return store();
}

bool ks_props_shell_c::set_default_resolve_props()
{
    clear_footer();
    apply_resolve_props();
    // A non-null error means that the write failed. The new settings are then still in force in
    // the program, since apply_resolve_props() has already changed them.
    if (Wsk_errp err = get_gui()->get_gui_props().resolve_settings()->write()) {
        error_dialog(ks_printf(gettext("Attempt to write resolve props resulted in the following error: %s"),
                               err->message())
                         .c_str());
        return false;
    }
    // With a home of /home/u the footer names /home/u/.keystow_resrc. If the home directory can't
    // be found, the text falls back to a literal ~ in its place.
    const std::string home = ks_real_home();
    print_footer((home.empty() ? ks_printf(gettext("Resolve props saved to ~/%s"), resrc_name)
                               : ks_printf(gettext("Resolve props saved to %s/%s"), home.c_str(), resrc_name))
                     .c_str());
    return true;
}

bool ks_props_shell_c::set_default_props()
{
    // Only the category on show is applied and saved. The default case stands for resolve, the one
    // value left in the enum.
    switch (category) {
    case configuring:
        return set_default_nav_props();
    case transactions:
        return set_default_trans_props();
    default:
        return set_default_resolve_props();
    }
}

// Reads the properties in memory and not the file, so it brings back what was last applied,
// whether or not saving it worked.
void ks_props_shell_c::reset_nav_props()
{
    const Wsk_gui_props &p = get_gui()->get_gui_props();
    ks_set_field(ks_props_dir, p.curr_dir());
    ks_set_field(ks_props_ws, p.ws_cmd());
    ks_set_field(ks_props_cws, p.conf_ws_cmd());
    ks_set_toggle(ks_props_show, p.load_parents_and_children());
    // Both buttons of a pair are set, to opposite values, so the result does not depend on what
    // was pressed before.
    ks_set_toggle(ks_props_hor, p.horizontal());
    ks_set_toggle(ks_props_vertical, !p.horizontal());
    ks_set_toggle(ks_props_short, p.short_names());
    ks_set_toggle(ks_props_full, !p.short_names());
}

void ks_props_shell_c::reset_trans_props()
{
    const Wsk_gui_props &p = get_gui()->get_gui_props();
    ks_set_toggle(ks_props_load, p.auto_load_file_list());
    ks_set_toggle(ks_props_display, p.auto_display_output());
    ks_set_toggle(ks_props_ib_update, p.auto_ferryin_update());
}

void ks_props_shell_c::reset_resolve_props()
{
    const Wsk_resolve_rc &r = *get_gui()->get_gui_props().resolve_settings();
    ks_set_toggle(ks_props_startwd, r.start_weavediff);
    ks_set_toggle(ks_props_advance, r.autoadvance);
    ks_set_toggle(ks_props_prompt, r.checkin_comments);
    ks_set_toggle(ks_props_usewd, r.reuse_weavediff);
    ks_set_toggle(ks_props_save, r.autosave);
}

void ks_props_shell_c::reset_category(int which)
{
    // A message from an earlier Apply would otherwise stay on show beside values that it no longer
    // describes.
    clear_footer();
    switch (which) {
    case configuring:
        return reset_nav_props();
    case transactions:
        return reset_trans_props();
    default:
        return reset_resolve_props();
    }
}

void ks_props_shell_c::reset()
{
    // Relies on the enum running without gaps from configuring, 0, to resolve, 2.
    for (int i = configuring; i <= resolve; ++i)
        reset_category(i);
}

ks_props_shell_c *create_props_shell()
{
    // A reference to the owner inside the program object, so the assignment below hands the dialog
    // over to it. Callers get a borrowed pointer that they must not delete.
    std::unique_ptr<ks_props_shell_c> &d = get_gui()->props_shell();
    if (!d) {
        // The object is stored before create() runs because the callbacks installed there find it
        // through this same pointer.
        d = std::make_unique<ks_props_shell_c>();
        d->create(get_gui()->main_window()->main_shell);
    }
    return d.get();
}

void main_ks_btn_callback(Widget, XtPointer, XtPointer) { create_props_shell()->open(); }
