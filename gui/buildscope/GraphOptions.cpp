/*
 * Keeps the graph's time units, time-axis interval and update interval, and lets the user edit
 * them in a dialog. The constructor reads them from a resource file; show_dialog builds the
 * widgets on first use and fills them through reset(). apply() copies the widgets back to the
 * members and has the graph reload, and save() applies and then writes the file. apply() stores
 * timeInterval_ as text in seconds whatever the unit, multiplying by the unit's factor, and
 * reset() divides by the same factor.
 */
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

// Indexed by the constants seconds, minutes and hours, like the two tables below, so all three
// must keep that order. These strings are the values in the resource file, the widget names of the
// toggles and the message ids of their labels; the file gets them untranslated.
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
    // Points into the database, so it must be used or copied before DB is destroyed.
    return value.addr;
}

// Null and unknown text both give seconds. The match is exact: "minutes" gives minutes, but
// "Minutes" gives seconds.
int unitsOf(const char *text)
{
    for (int u = Bs_graph_options::seconds; text && u <= Bs_graph_options::hours; ++u)
        if (std::strcmp(text, units_names[u]) == 0)
            return u;
    return Bs_graph_options::seconds;
}

// Makes a plain Xt callback out of a member function. The handler is a template argument, which
// leaves the client data free to carry the object itself.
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
    // The widgets' callbacks hold this object's address, so the widgets must not outlive it.
    if (widgets_.widget)
        XtDestroyWidget(widgets_.widget);
    if (database_)
        XrmDestroyDatabase(database_);
}

void Bs_graph_options::safe_strncpy(char *destination, const char *source, size_t size)
{
    // With size 0, the size - 1 below would wrap round. With 16, at most 15 characters are copied;
    // strncpy leaves a longer source unterminated, so the last byte is set by hand.
    if (size == 0)
        return;
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
}

// Fills the three settings from path_ and returns 1, or sets seconds, "60" and "1" and returns 0
// with the reason in message_. It can be called again, as it destroys the previous database first.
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
    // This interval is the fallback for both settings: n for the update interval and ten times n
    // for the time axis. With a value of 5 and no jobloom entries, the fields get "50" and "5"; if
    // it is absent or not a number, n is 0 and they get "60" and "1".
    const int n = older ? std::atoi(older) : 0;
    // A value from the file wins, then a non-zero fallback, then the fixed text. The field arrives
    // as a bare pointer, so it must have room for the 16 bytes written here.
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

// Puts the three settings into the database in memory and writes all of it out, so other entries
// read from the file are kept. If no file was read, database_ is null and the first
// XrmPutStringResource creates a database.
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
    // Compared before the database is destroyed, as value points into it.
    const bool ok = value && std::strcmp(value, updateInterval_) == 0;
    if (written)
        XrmDestroyDatabase(written);
    return ok;
}

void Bs_graph_options::create_dialog()
{
    if (!widgets_.widget)
        createWidgets();
}

void Bs_graph_options::createWidgets()
{
    placeholderPixmap(parent_);  // made once, before the first of the windows that show it
    widgets_.create(parent_, this);
}

// Builds the widget tree: the footer label at the bottom of main_form, the message box above it,
// and in the box the buttons and form2 with the settings. main_form and the message box are
// created unmanaged; show_dialog manages them once the fields are filled.
void graph_options_shell_c::create(Widget parent, Bs_graph_options *options, const char *name)
{
    widget = XtVaCreatePopupShell(name ? name : "graph_options_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                  gettext("Forgebay Hivebuild Jobs Graph: Options"), XmNdeleteResponse, XmUNMAP,
                                  nullptr);
    main_form = XtVaCreateWidget("main_form", xmFormWidgetClass, widget, nullptr);
    footer_label = makeLabel(main_form, "footer_label", " ");
    XtVaSetValues(footer_label, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    graph_options_dialog = XtVaCreateWidget("graph_options_dialog", xmMessageBoxWidgetClass, main_form, XmNtopAttachment,
                               XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                               XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, footer_label, XmNdialogType,
                               XmDIALOG_TEMPLATE, nullptr);
    // The template serves for its layout: its own buttons and labels are hidden where they exist,
    // and the buttons made below take their place.
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON,
                                XmDIALOG_MESSAGE_LABEL, XmDIALOG_SYMBOL_LABEL})
        if (Widget w = XmMessageBoxGetChild(graph_options_dialog, child))
            XtUnmanageChild(w);
    makePushButton(graph_options_dialog, "ok", gettext("OK"), callback<&Bs_graph_options::apply>, options);
    // OK has two callbacks. They run in the order they were added, so the settings are applied
    // before the dialog goes down.
    XtAddCallback(XtNameToWidget(graph_options_dialog, "ok"), XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { static_cast<Bs_graph_options *>(self)->unshow_dialog(); },
                  options);
    makePushButton(graph_options_dialog, "apply", gettext("Apply"), callback<&Bs_graph_options::apply>, options);
    makePushButton(graph_options_dialog, "reset", gettext("Reset"), callback<&Bs_graph_options::reset>, options);
    makePushButton(graph_options_dialog, "cancel", gettext("Cancel"), callback<&Bs_graph_options::cancel>, options);

    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, graph_options_dialog, nullptr);
    Widget rowcol1 = XtVaCreateManagedWidget("rowcol1", xmRowColumnWidgetClass, form2, XmNorientation, XmHORIZONTAL,
                                             XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             nullptr);
    makeLabel(rowcol1, "time_units_label", gettext("Time Units:"));
    Widget radio = XmCreateRadioBox(rowcol1, const_cast<char *>("graph_options_radio"), nullptr, 0);
    XtVaSetValues(radio, XmNorientation, XmHORIZONTAL, nullptr);
    for (int u = Bs_graph_options::seconds; u <= Bs_graph_options::hours; ++u) {
        XmString s = XmStringCreateLocalized(gettext(units_names[u]));
        unit_toggles[u] = XtVaCreateManagedWidget(units_names[u], xmToggleButtonWidgetClass, radio, XmNlabelString,
                                                  s, XmNset, u == Bs_graph_options::seconds, nullptr);
        XmStringFree(s);
        // A switch of units fires this for the toggle that goes off as well as for the one that
        // goes on, so the handler reads the toggles' states and does not depend on which one
        // called.
        XtAddCallback(unit_toggles[u], XmNvalueChangedCallback, callback<&Bs_graph_options::unitsChanged>, options);
    }
    XtManageChild(radio);
    // With a horizontal orientation XmNnumColumns counts rows, so the four children form two rows,
    // each a label and its field.
    Widget rowcol5 = XtVaCreateManagedWidget("rowcol5", xmRowColumnWidgetClass, form2, XmNpacking, XmPACK_COLUMN,
                                             XmNnumColumns, 2, XmNorientation, XmHORIZONTAL, XmNtopAttachment,
                                             XmATTACH_WIDGET, XmNtopWidget, rowcol1, XmNleftAttachment,
                                             XmATTACH_FORM, nullptr);
    makeLabel(rowcol5, "axis_label", gettext("Time-axis interval:"));
    Widget rowcol2 = XtVaCreateManagedWidget("rowcol2", xmRowColumnWidgetClass, rowcol5, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    time_interval = XtVaCreateManagedWidget("time_interval", xmTextFieldWidgetClass, rowcol2, XmNcolumns, 8,
                                                 nullptr);
    time_interval_units_tag = makeLabel(rowcol2, "time_interval_units_tag", gettext("Seconds"));
    makeLabel(rowcol5, "update_label", gettext("Graph update interval:"));
    Widget rowcol3 = XtVaCreateManagedWidget("rowcol3", xmRowColumnWidgetClass, rowcol5, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    update_interval = XtVaCreateManagedWidget("update_interval", xmTextFieldWidgetClass, rowcol3, XmNcolumns,
                                                   8, nullptr);
    makeLabel(rowcol3, "label2", gettext("Seconds"));
    Widget separator = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, form2, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, rowcol5, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget saveButton = makePushButton(form2, "save_settings_btn", gettext("Save settings"),
                               callback<&Bs_graph_options::save>, options);
    XtVaSetValues(saveButton, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, separator, XmNleftAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
}

// GRAPH becomes the one that apply() reloads. reset() runs before the contents are managed, so
// edits left from a cancelled visit are replaced by the current settings. The shell is popped up
// last, with its contents in place.
void Bs_graph_options::show_dialog(GraphOptionsClient *graph)
{
    create_dialog();
    graph_ = graph;
    reset();
    XtManageChild(widgets_.graph_options_dialog);
    XtManageChild(widgets_.main_form);
    XtPopup(widgets_.widget, XtGrabNone);
}

void Bs_graph_options::unshow_dialog()
{
    if (widgets_.widget)
        XtPopdown(widgets_.widget);
}

void Bs_graph_options::ok_apply()
{
    if (graph_)
        graph_->reload();
}

void Bs_graph_options::footer(const char *text) { setLabelText(widgets_.footer_label, text); }

void Bs_graph_options::showUnitsTag(int units)
{
    setLabelText(widgets_.time_interval_units_tag, gettext(units_tags[units == minutes || units == hours ? units : seconds]));
}

int Bs_graph_options::unitsOn() const
{
    for (int u : {minutes, hours})
        if (XmToggleButtonGetState(widgets_.unit_toggles[u]))
            return u;
    return seconds;
}

// Takes the settings from the widgets and reloads the graph without writing the file. The update
// interval is kept as typed, cut to the field's size, while the time interval is turned into
// seconds: 5 with minutes on becomes 5 * 60 = "300". Text that is not a number counts as 0.
void Bs_graph_options::apply()
{
    footer("");
    Wsk_mgui_util::set_busy_cursor(widgets_.widget, widgets_.widget);
    char *update = XmTextFieldGetString(widgets_.update_interval);
    safe_strncpy(updateInterval_, update, sizeof updateInterval_);
    XtFree(update);
    char *interval = XmTextFieldGetString(widgets_.time_interval);
    timeUnits_ = unitsOn();
    std::snprintf(timeInterval_, sizeof timeInterval_, "%d", std::atoi(interval) * units_factor[timeUnits_]);
    XtFree(interval);
    ok_apply();
    Wsk_mgui_util::set_normal_cursor(widgets_.widget);
}

// Goes back to the last applied values, which need not be those in the file.
void Bs_graph_options::reset()
{
    footer("");
    const int units = timeUnits_ == minutes || timeUnits_ == hours ? timeUnits_ : seconds;
    // False keeps the toggles' callbacks from running, so the units tag is set by the direct call
    // after the loop.
    for (int u = seconds; u <= hours; ++u)
        XmToggleButtonSetState(widgets_.unit_toggles[u], u == units, False);
    showUnitsTag(units);
    char text[16];
    // The division drops the remainder: with minutes, 300 seconds show as 5 and 90 as 1. 30
    // seconds would give 0, so 1 is shown instead.
    const int shown = std::atoi(timeInterval_) / units_factor[units];
    std::snprintf(text, sizeof text, "%d", shown == 0 ? 1 : shown);
    XmTextFieldSetString(widgets_.time_interval, text);
    XmTextFieldSetString(widgets_.update_interval, updateInterval_);
}

void Bs_graph_options::save()
{
    // Applied first, so the file gets what the widgets show. apply() also clears the footer, so
    // the result message has to come after it.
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

// Changes the tag but not the number in the field: 60 entered as seconds means 60 minutes after
// the switch, and apply() then stores "3600".
void Bs_graph_options::unitsChanged()
{
    footer("");
    showUnitsTag(unitsOn());
}
