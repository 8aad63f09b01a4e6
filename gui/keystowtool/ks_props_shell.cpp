#include "ks_props_shell.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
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
#include "ScrolledLabel.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "mgui_util.h"
#include "wsk_path.h"

int ks_props_shell_c::category = ks_props_shell_c::configuring;

namespace {

ks_props_shell_c *dialog() { return get_gui()->props_shell().get(); }

const char *const resrc_name = ".keystow_resrc";

Widget labelled(const char *name, WidgetClass cls, Widget parent, const char *label)
{
    XmString s = XmStringCreateLocalized(gettext(label));
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

Widget toggle(const char *name, Widget parent, const char *label, bool radio = false)
{
    Widget w = labelled(name, xmToggleButtonWidgetClass, parent, label);
    if (radio)
        XtVaSetValues(w, XmNindicatorType, XmONE_OF_MANY, nullptr);
    return w;
}

Widget radio_box(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNradioBehavior, True, XmNorientation,
                                   XmHORIZONTAL, nullptr);
}

Widget text_field(const char *name, Widget parent, const char *text = nullptr)
{
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, 30, nullptr);
    if (text)
        XmTextFieldSetString(w, const_cast<char *>(gettext(text)));
    return w;
}

void set(Widget t, bool on) { XmToggleButtonSetState(t, on ? True : False, False); }
bool is_set(Widget t) { return XmToggleButtonGetState(t) == True; }

std::string field_text(Widget w)
{
    char *t = XmTextFieldGetString(w);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

Widget category_form(const char *name, Widget parent, Widget above)
{
    return XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                   above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

Widget caption(const char *name, Widget form)
{
    return XtVaCreateManagedWidget(name, dwCaptionWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                   XmNleftAttachment, XmATTACH_FORM, nullptr);
}

void caption_label(Widget cap, const char *name, const char *text) { labelled(name, xmLabelWidgetClass, cap, text); }

void category_cb(Widget, XtPointer chosen, XtPointer)
{
    dialog()->show_category(static_cast<int>(reinterpret_cast<intptr_t>(chosen)));
}

void ok_cb(Widget, XtPointer, XtPointer)
{
    dialog()->set_default_props();
    XtUnmanageChild(dialog()->ks_props_dialog);
}

void apply_cb(Widget, XtPointer, XtPointer) { dialog()->set_default_props(); }

void reset_cb(Widget, XtPointer, XtPointer) { dialog()->reset_category(ks_props_shell_c::category); }

void cancel_cb(Widget, XtPointer, XtPointer)
{
    dialog()->reset_category(ks_props_shell_c::category);
    XtUnmanageChild(dialog()->ks_props_dialog);
}

void help_btn_cb(Widget w, XtPointer, XtPointer) { HelpOnTopic(w, const_cast<char *>("ksToolPropMenu"), 0); }

void error_dialog(const char *text) { get_gui()->main_window()->issue_errdialog(text, XmDIALOG_MODELESS); }

}  // namespace

void ks_props_shell_c::create(Widget parent, const char *name)
{
    ks_props_shell = XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNtitle,
                                          gettext("Forgebay Configuring:  Tool Properties"), XmNallowShellResize,
                                          True, nullptr);
    ks_props_dialog = XtVaCreateWidget("ks_props_dialog", xmFormWidgetClass, ks_props_shell, XmNautoUnmanage, False,
                                       nullptr);
    ks_props_label11 = XtVaCreateManagedWidget("ks_props_label11", dwScrolledLabelWidgetClass, ks_props_dialog,
                                               XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                               XmNbottomAttachment, XmATTACH_FORM, nullptr);
    print_footer("   ");
    ks_props_dialog2 = XtVaCreateManagedWidget(
        "ks_props_dialog2", xmMessageBoxWidgetClass, ks_props_dialog, XmNdialogType, XmDIALOG_TEMPLATE,
        XmNautoUnmanage, False, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ks_props_label11,
        nullptr);
    XtAddCallback(ks_props_dialog2, XmNhelpCallback, help_btn_cb, nullptr);
    const struct {
        const char *name, *label;
        XtCallbackProc cb;
    } buttons[] = {{"ks_props_ok_btn", "OK", ok_cb},
                   {"ks_props_apply_btn", "Apply", apply_cb},
                   {"ks_props_reset_btn", "Reset", reset_cb},
                   {"ks_props_cancel_btn", "Cancel", cancel_cb},
                   {"ks_props_help_btn", "Help", help_btn_cb}};
    for (const auto &b : buttons)
        XtAddCallback(labelled(b.name, xmPushButtonWidgetClass, ks_props_dialog2, b.label), XmNactivateCallback,
                      b.cb, nullptr);

    Widget form1 = XtVaCreateManagedWidget("ks_props_form1", xmFormWidgetClass, ks_props_dialog2, nullptr);
    Widget menu = XmCreatePulldownMenu(form1, const_cast<char *>("ks_props_menu"), nullptr, 0);
    const char *const names[] = {"ks_props_ks_btn", "ks_props_ibob_btn", "ks_props_res_btn"};
    const char *const labels[] = {"Configuring", "Ferryin/Ferryout", "Resolve"};
    Widget *keep[] = {&ks_props_ks_btn, &ks_props_ibob_btn, &ks_props_res_btn};
    for (int i = 0; i < 3; ++i) {
        *keep[i] = labelled(names[i], xmPushButtonWidgetClass, menu, labels[i]);
        XtAddCallback(*keep[i], XmNactivateCallback, category_cb, reinterpret_cast<XtPointer>(intptr_t{i}));
    }
    XmString cat = XmStringCreateLocalized(gettext("Category:"));
    Arg args[] = {{const_cast<char *>(XmNsubMenuId), reinterpret_cast<XtArgVal>(menu)},
                  {const_cast<char *>(XmNlabelString), reinterpret_cast<XtArgVal>(cat)},
                  {const_cast<char *>(XmNtopAttachment), XmATTACH_FORM},
                  {const_cast<char *>(XmNleftAttachment), XmATTACH_FORM}};
    ks_props_opt = XmCreateOptionMenu(form1, const_cast<char *>("ks_props_opt"), args, XtNumber(args));
    XmStringFree(cat);
    XtManageChild(ks_props_opt);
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
    ks_props_show = toggle("ks_props_show", cap, "Show Parent and Children");
    caption_label(cap, "ks_props_label5", "Orientation:");
    Widget rb1 = radio_box("ks_props_rb1", cap);
    ks_props_vertical = toggle("ks_props_vertical", rb1, "Vertical", true);
    ks_props_hor = toggle("ks_props_hor", rb1, "Horizontal", true);
    caption_label(cap, "ks_props_label6", "Workspace Names:");
    Widget rb2 = radio_box("ks_props_rb2", cap);
    ks_props_full = toggle("ks_props_full", rb2, "Full         ", true);
    ks_props_short = toggle("ks_props_short", rb2, "Short", true);
    set(ks_props_vertical, true);
    set(ks_props_full, true);

    forms[transactions] = category_form("ks_props_ibob_form", form1, sep);
    cap = caption("widget2", forms[transactions]);
    caption_label(cap, "ks_props_label7", "Transaction File List:");
    ks_props_load = toggle("ks_props_load", cap, "Auto Load");
    caption_label(cap, "ks_props_label8", "Transaction Output:");
    ks_props_display = toggle("ks_props_display", cap, "Auto Display");
    caption_label(cap, "ks_props_label9", "Ferryout:");
    ks_props_ib_update = toggle("ks_props_ib_update", cap, "Auto Ferryin Update");

    forms[resolve] = category_form("ks_props_res_form", form1, sep);
    Widget defaults = labelled("ks_props_label10", xmLabelWidgetClass, forms[resolve], "Defaults:");
    XtVaSetValues(defaults, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget rc3 = XtVaCreateManagedWidget("ks_props_rc3", xmRowColumnWidgetClass, forms[resolve], XmNtopAttachment,
                                         XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, defaults,
                                         nullptr);
    ks_props_startwd = toggle("ks_props_startwd", rc3, "Auto Start Merging Window");
    ks_props_advance = toggle("ks_props_advance", rc3, "Auto Advance");
    ks_props_prompt = toggle("ks_props_prompt", rc3, "Prompt for Checkin Comments");
    ks_props_usewd = toggle("ks_props_usewd", rc3, "Use Existing Merging Window");
    ks_props_save = toggle("ks_props_save", rc3, "Auto Save (when no unresolved diffs)");

    set(ks_props_ib_update, props().auto_ferryin_update());
    reset();
}

Wsk_gui_props &ks_props_shell_c::props() const { return get_gui()->props(); }

void ks_props_shell_c::print_footer(const char *text) { ks_set_label(ks_props_label11, text); }

void ks_props_shell_c::show_category(int chosen)
{
    category = chosen;
    for (int i = 0; i < 3; ++i) {
        XtVaSetValues(forms[i], XmNmappedWhenManaged, i == chosen ? True : False, nullptr);
        if (XtIsRealized(forms[i]))
            i == chosen ? XtMapWidget(forms[i]) : XtUnmapWidget(forms[i]);
    }
    Widget buttons[] = {ks_props_ks_btn, ks_props_ibob_btn, ks_props_res_btn};
    XtVaSetValues(ks_props_opt, XmNmenuHistory, buttons[chosen], nullptr);
}

void ks_props_shell_c::open()
{
    show_category(category);
    XtManageChild(ks_props_dialog);
    XtPopup(ks_props_shell, XtGrabNone);
}

bool ks_props_shell_c::apply_nav_props()
{
    clear_footer();
    char dir[WSK_PATH_MAX] = "";
    std::string path = wsk_fully_qualify(field_text(ks_props_dir).c_str(), dir);
    if (!Wsk_gui_util::is_directory(path)) {
        error_dialog(gettext("Current working directory not valid, Apply failed"));
        return false;
    }
    Wsk_gui_props &p = props();
    p.set_curr_dir(path);
    // The directory was just seen; should it go meanwhile, the old one stays.
    [[maybe_unused]] const int moved = chdir(path.c_str());
    p.set_ws_cmd(field_text(ks_props_ws));
    p.set_conf_ws_cmd(field_text(ks_props_cws));
    p.set_load_parents_and_children(is_set(ks_props_show));
    p.set_horizontal(is_set(ks_props_hor));
    p.set_short_names(is_set(ks_props_short));

    Wsk_gui *gui = get_gui();
    Wsk_canvas *canvas = gui->canvas();
    main_shell_c *main = gui->main_window();
    const int orientation = p.horizontal() ? WSK_CANVAS_HORIZONTAL : WSK_CANVAS_VERTICAL;
    const int style = p.short_names() ? WSK_CANVAS_SHORT_NAMES : WSK_CANVAS_FULL_NAMES;
    if (canvas->get_orientation() != orientation || canvas->get_name_style() != style) {
        canvas->set_orientation(orientation);
        canvas->set_name_style(style);
        canvas->layout();
    }
    set(p.horizontal() ? main->main_hor_tgl : main->main_vertical_tgl, true);
    set(p.horizontal() ? main->main_vertical_tgl : main->main_hor_tgl, false);
    set(p.short_names() ? main->main_short_tgl : main->main_full_tgl, true);
    set(p.short_names() ? main->main_full_tgl : main->main_short_tgl, false);
    return true;
}

void ks_props_shell_c::apply_trans_props()
{
    clear_footer();
    Wsk_gui_props &p = props();
    p.set_auto_load_file_list(is_set(ks_props_load));
    p.set_auto_display_output(is_set(ks_props_display));
    p.set_auto_ferryin_update(is_set(ks_props_ib_update));
}

void ks_props_shell_c::apply_resolve_props()
{
    clear_footer();
    Wsk_resolve_rc &r = *props().resolve_settings();
    r.start_weavediff = is_set(ks_props_startwd);
    r.autoadvance = is_set(ks_props_advance);
    r.checkin_comments = is_set(ks_props_prompt);
    r.reuse_weavediff = is_set(ks_props_usewd);
    r.autosave = is_set(ks_props_save);
}

bool ks_props_shell_c::store()
{
    Wsk_gui_props &p = props();
    Wsk_mgui_util::set_busy_cursor(ks_props_shell, ks_props_shell);
    const bool saved = p.store_tool_props() == Wsk_gui_props::Store::saved;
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

bool ks_props_shell_c::set_default_nav_props()
{
    clear_footer();
    if (!apply_nav_props()) {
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
    if (Wsk_errp err = props().resolve_settings()->write()) {
        error_dialog(ks_printf(gettext("Attempt to write resolve props resulted in the following error: %s"),
                               err->message())
                         .c_str());
        return false;
    }
    const std::string home = ks_real_home();
    print_footer((home.empty() ? ks_printf(gettext("Resolve props saved to ~/%s"), resrc_name)
                               : ks_printf(gettext("Resolve props saved to %s/%s"), home.c_str(), resrc_name))
                     .c_str());
    return true;
}

bool ks_props_shell_c::set_default_props()
{
    switch (category) {
    case configuring:
        return set_default_nav_props();
    case transactions:
        return set_default_trans_props();
    default:
        return set_default_resolve_props();
    }
}

void ks_props_shell_c::reset_category(int which)
{
    clear_footer();
    const Wsk_gui_props &p = props();
    switch (which) {
    case configuring:
        XmTextFieldSetString(ks_props_dir, const_cast<char *>(p.curr_dir().c_str()));
        XmTextFieldSetString(ks_props_ws, const_cast<char *>(p.ws_cmd().c_str()));
        XmTextFieldSetString(ks_props_cws, const_cast<char *>(p.conf_ws_cmd().c_str()));
        set(ks_props_show, p.load_parents_and_children());
        set(ks_props_hor, p.horizontal());
        set(ks_props_vertical, !p.horizontal());
        set(ks_props_short, p.short_names());
        set(ks_props_full, !p.short_names());
        break;
    case transactions:
        set(ks_props_load, p.auto_load_file_list());
        set(ks_props_display, p.auto_display_output());
        set(ks_props_ib_update, p.auto_ferryin_update());
        break;
    default: {
        const Wsk_resolve_rc &r = *props().resolve_settings();
        set(ks_props_startwd, r.start_weavediff);
        set(ks_props_advance, r.autoadvance);
        set(ks_props_prompt, r.checkin_comments);
        set(ks_props_usewd, r.reuse_weavediff);
        set(ks_props_save, r.autosave);
    }
    }
}

void ks_props_shell_c::reset()
{
    for (int i = configuring; i <= resolve; ++i)
        reset_category(i);
}

ks_props_shell_c *create_props_shell()
{
    std::unique_ptr<ks_props_shell_c> &d = get_gui()->props_shell();
    if (!d) {
        d = std::make_unique<ks_props_shell_c>();
        d->create(get_gui()->main_window()->main_shell);
    }
    return d.get();
}

void main_ks_btn_callback(Widget, XtPointer, XtPointer) { create_props_shell()->open(); }
