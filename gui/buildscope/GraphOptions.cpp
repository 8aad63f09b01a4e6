#include "GraphOptions.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <pwd.h>
#include <unistd.h>

#include "ReadXpm.h"
#include "WidgetKit.h"
#include "mgui_util.h"

namespace {

const char *const units_names[] = {"seconds", "minutes", "hours"};
const char *const units_tags[] = {"Seconds", "Minutes", "Hours"};
constexpr int units_factor[] = {1, 60, 3600};

std::string passwordHome()
{
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// The value of NAME (CLASS) in DB, or null.
const char *resource(XrmDatabase db, const char *name, const char *className)
{
    char *type = nullptr;
    XrmValue value = {};
    if (!db || !XrmGetResource(db, name, className, &type, &value) || !value.addr)
        return nullptr;
    return value.addr;
}

int unitsOf(const char *text)
{
    for (int u = Bs_graph_options::seconds; text && u <= Bs_graph_options::hours; ++u)
        if (std::strcmp(text, units_names[u]) == 0)
            return u;
    return Bs_graph_options::seconds;
}

template <void (Bs_graph_options::*Handler)()>
void callback(Widget, XtPointer self, XtPointer)
{
    (static_cast<Bs_graph_options *>(self)->*Handler)();
}

}  // namespace

Bs_graph_options::Bs_graph_options(Widget parent, const std::string &home) : parent_(parent)
{
    XrmInitialize();
    std::snprintf(path_, sizeof path_, "%s/%s", (home.empty() ? passwordHome() : home).c_str(), ".buildscoperc");
    read_resource_file();
}

Bs_graph_options::~Bs_graph_options()
{
    if (shell_)
        XtDestroyWidget(shell_);
    if (database_)
        XrmDestroyDatabase(database_);
}

void Bs_graph_options::safe_strncpy(char *destination, const char *source, size_t size)
{
    if (size == 0)
        return;
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
}

int Bs_graph_options::read_resource_file()
{
    if (database_)
        XrmDestroyDatabase(database_);
    database_ = XrmGetFileDatabase(path_);
    if (!database_) {
        std::snprintf(message_, sizeof message_, gettext("Could not open file %s"), path_);
        timeUnits_ = seconds;
        safe_strncpy(timeInterval_, "60", sizeof timeInterval_);
        safe_strncpy(updateInterval_, "1", sizeof updateInterval_);
        return 0;
    }
    const char *units = resource(database_, "buildscope.jobloom.time_units", "Buildscope.Jobloom.Time_units");
    timeUnits_ = unitsOf(units ? units : resource(database_, "buildscope.time", "Buildscope.Time"));
    const char *older = resource(database_, "buildscope.time_interval", "Buildscope.Time_interval");
    const int n = older ? std::atoi(older) : 0;
    auto setting = [](char *field, const char *value, int fallback, const char *fixed) {
        if (value)
            safe_strncpy(field, value, 16);
        else if (fallback)
            std::snprintf(field, 16, "%d", fallback);
        else
            safe_strncpy(field, fixed, 16);
    };
    setting(timeInterval_,
            resource(database_, "buildscope.jobloom.time_interval", "Buildscope.Jobloom.Time_interval"), 10 * n,
            "60");
    setting(updateInterval_,
            resource(database_, "buildscope.jobloom.update_interval", "Buildscope.Jobloom.Update_interval"), n, "1");
    return 1;
}

bool Bs_graph_options::update_resource_file()
{
    XrmPutStringResource(&database_, "buildscope.jobloom.time_interval", timeInterval_);
    XrmPutStringResource(&database_, "buildscope.jobloom.update_interval", updateInterval_);
    XrmPutStringResource(&database_, "buildscope.jobloom.time_units",
                         units_names[timeUnits_ == minutes || timeUnits_ == hours ? timeUnits_ : seconds]);
    XrmPutFileDatabase(database_, path_);
    // The writer reports nothing: read the file back.
    XrmDatabase written = XrmGetFileDatabase(path_);
    const char *value = resource(written, "buildscope.jobloom.update_interval", "Buildscope.Jobloom.Update_interval");
    const bool ok = value && std::strcmp(value, updateInterval_) == 0;
    if (written)
        XrmDestroyDatabase(written);
    return ok;
}

void Bs_graph_options::create_dialog()
{
    if (!shell_)
        createWidgets();
}

void Bs_graph_options::createWidgets()
{
    placeholderPixmap(parent_);  // made once, before the first of the windows that show it
    shell_ = XtVaCreatePopupShell("graph_options_shell", xmDialogShellWidgetClass, parent_, XmNtitle,
                                  gettext("Forgebay Hivebuild Jobs Graph: Options"), XmNdeleteResponse, XmUNMAP,
                                  nullptr);
    form_ = XtVaCreateWidget("main_form", xmFormWidgetClass, shell_, nullptr);
    footer_ = makeLabel(form_, "footer_label", " ");
    XtVaSetValues(footer_, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    dialog_ = XtVaCreateWidget("graph_options_dialog", xmMessageBoxWidgetClass, form_, XmNtopAttachment,
                               XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                               XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, footer_, XmNdialogType,
                               XmDIALOG_TEMPLATE, nullptr);
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON,
                                XmDIALOG_MESSAGE_LABEL, XmDIALOG_SYMBOL_LABEL})
        if (Widget w = XmMessageBoxGetChild(dialog_, child))
            XtUnmanageChild(w);
    makePushButton(dialog_, "ok", gettext("OK"), callback<&Bs_graph_options::apply>, this);
    XtAddCallback(XtNameToWidget(dialog_, "ok"), XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { static_cast<Bs_graph_options *>(self)->unshow_dialog(); },
                  this);
    makePushButton(dialog_, "apply", gettext("Apply"), callback<&Bs_graph_options::apply>, this);
    makePushButton(dialog_, "reset", gettext("Reset"), callback<&Bs_graph_options::reset>, this);
    makePushButton(dialog_, "cancel", gettext("Cancel"), callback<&Bs_graph_options::cancel>, this);

    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, dialog_, nullptr);
    Widget rowcol1 = XtVaCreateManagedWidget("rowcol1", xmRowColumnWidgetClass, form2, XmNorientation, XmHORIZONTAL,
                                             XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             nullptr);
    makeLabel(rowcol1, "time_units_label", gettext("Time Units:"));
    Widget radio = XmCreateRadioBox(rowcol1, const_cast<char *>("graph_options_radio"), nullptr, 0);
    XtVaSetValues(radio, XmNorientation, XmHORIZONTAL, nullptr);
    for (int u = seconds; u <= hours; ++u) {
        XmString s = XmStringCreateLocalized(gettext(units_names[u]));
        unitToggles_[u] = XtVaCreateManagedWidget(units_names[u], xmToggleButtonWidgetClass, radio, XmNlabelString,
                                                  s, XmNset, u == seconds, nullptr);
        XmStringFree(s);
        XtAddCallback(unitToggles_[u], XmNvalueChangedCallback, callback<&Bs_graph_options::unitsChanged>, this);
    }
    XtManageChild(radio);
    Widget rowcol5 = XtVaCreateManagedWidget("rowcol5", xmRowColumnWidgetClass, form2, XmNpacking, XmPACK_COLUMN,
                                             XmNnumColumns, 2, XmNorientation, XmHORIZONTAL, XmNtopAttachment,
                                             XmATTACH_WIDGET, XmNtopWidget, rowcol1, XmNleftAttachment,
                                             XmATTACH_FORM, nullptr);
    makeLabel(rowcol5, "axis_label", gettext("Time-axis interval:"));
    Widget rowcol2 = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, rowcol5, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    timeIntervalField_ = XtVaCreateManagedWidget("time_interval", xmTextFieldWidgetClass, rowcol2, XmNcolumns, 8,
                                                 nullptr);
    unitsTag_ = makeLabel(rowcol2, "time_interval_units_tag", gettext("Seconds"));
    makeLabel(rowcol5, "update_label", gettext("Graph update interval:"));
    Widget rowcol3 = XtVaCreateManagedWidget("rowcol3", xmRowColumnWidgetClass, rowcol5, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    updateIntervalField_ = XtVaCreateManagedWidget("update_interval", xmTextFieldWidgetClass, rowcol3, XmNcolumns,
                                                   8, nullptr);
    makeLabel(rowcol3, "label2", gettext("Seconds"));
    Widget separator = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, form2, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, rowcol5, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget saveButton = makePushButton(form2, "save_settings_btn", gettext("Save settings"),
                               callback<&Bs_graph_options::save>, this);
    XtVaSetValues(saveButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, separator, XmNleftAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

void Bs_graph_options::show_dialog(GraphOptionsClient *graph)
{
    create_dialog();
    graph_ = graph;
    reset();
    XtManageChild(dialog_);
    XtManageChild(form_);
    XtPopup(shell_, XtGrabNone);
}

void Bs_graph_options::unshow_dialog()
{
    if (shell_)
        XtPopdown(shell_);
}

void Bs_graph_options::ok_apply()
{
    if (graph_)
        graph_->reload();
}

void Bs_graph_options::footer(const char *text) { setLabelText(footer_, text); }

void Bs_graph_options::showUnitsTag(int units)
{
    setLabelText(unitsTag_, gettext(units_tags[units == minutes || units == hours ? units : seconds]));
}

int Bs_graph_options::unitsOn() const
{
    for (int u : {minutes, hours})
        if (XmToggleButtonGetState(unitToggles_[u]))
            return u;
    return seconds;
}

void Bs_graph_options::apply()
{
    footer("");
    Wsk_mgui_util::set_busy_cursor(shell_, shell_);
    char *update = XmTextFieldGetString(updateIntervalField_);
    safe_strncpy(updateInterval_, update, sizeof updateInterval_);
    XtFree(update);
    char *interval = XmTextFieldGetString(timeIntervalField_);
    timeUnits_ = unitsOn();
    std::snprintf(timeInterval_, sizeof timeInterval_, "%d", std::atoi(interval) * units_factor[timeUnits_]);
    XtFree(interval);
    ok_apply();
    Wsk_mgui_util::set_normal_cursor(shell_);
}

void Bs_graph_options::reset()
{
    footer("");
    const int units = timeUnits_ == minutes || timeUnits_ == hours ? timeUnits_ : seconds;
    for (int u = seconds; u <= hours; ++u)
        XmToggleButtonSetState(unitToggles_[u], u == units, False);
    showUnitsTag(units);
    char text[16];
    const int shown = std::atoi(timeInterval_) / units_factor[units];
    std::snprintf(text, sizeof text, "%d", shown == 0 ? 1 : shown);
    XmTextFieldSetString(timeIntervalField_, text);
    XmTextFieldSetString(updateIntervalField_, updateInterval_);
}

void Bs_graph_options::save()
{
    apply();
    if (update_resource_file()) {
        footer(gettext("Settings saved."));
    } else {
        char text[1100];
        std::snprintf(text, sizeof text, gettext("Could not write file %s"), path_);
        footer(text);
    }
}

void Bs_graph_options::cancel()
{
    footer("");
    unshow_dialog();
}

void Bs_graph_options::unitsChanged()
{
    footer("");
    showUnitsTag(unitsOn());
}
