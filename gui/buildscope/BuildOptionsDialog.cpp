/*
 * Builds the make options dialog and carries its values between the widgets and a Build_options
 * record. The shell class creates the widgets, with one form per category stacked in the same
 * place; Bs_build_options creates that shell on first need, fills it with show() and reads it back
 * with get_dialog_values(). The widgets hold the working values, current_ is the last set read
 * from them, and saved_ is the set that Cancel restores. The buttons come back through forward()
 * to the onOk(), onApply(), onCancel() and onHelp() methods.
 */
#include "BuildOptionsDialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <cstdlib>
#include <libintl.h>

#include "DwHelp.h"
#include "MotifText.h"
#include "ShellUtil.h"

namespace {
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

// The caller owns the result and must release it with XmStringFree.
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Makes a plain Xt callback out of a member function. The client data must be the Bs_build_options
// itself, since the cast isn't checked.
template <void (Bs_build_options::*Handler)()>
void forward(Widget, XtPointer options, XtPointer)
{
    (static_cast<Bs_build_options *>(options)->*Handler)();
}

Widget labelled(const char *name, WidgetClass cls, Widget parent, const char *label)
{
    XmString s = xm(text(label));
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    // The widget keeps its own copy of the label, so the string can go at once.
    XmStringFree(s);
    return w;
}

std::string normalized(const std::string &path)
{
    char *n = normalizePath(path.c_str());
    // When no normalized form comes back the path is kept as given; free accepts the null pointer.
    std::string out = n ? n : path;
    std::free(n);
    return out;
}

struct Flag {
    // Links a toggle to its place in the flags, since the forms group them differently: "-n" is
    // the first toggle of the first form but is stored at 7. The four tables use each index from 0
    // to 13 once; show() and get_dialog_values() go through the flags by index, so a gap would
    // leave them without a widget.
    int index;  // in the record's order
    const char *name, *label;
};

// The toggles of each category's form, in their form's order.
const Flag basic[] = {{7, "dashn", "Display commands which would be run (-n)"},
                      {6, "dashk", "Continue on error at the rule level (-k)"}};
const Flag display[] = {{0, "dashd", "Display reasons why make chooses to rebuild a target (-d)"},
                        {1, "dashdd", "Display the dependency check and processing (-dd)"},
                        {2, "dashD", "Display the text of the makefile read in (-D)"},
                        {3, "dashDD", "Display the text of all files read in (-DD)"},
                        {12, "dashs", "Execute commands without echoing them (-s)"}};
const Flag instead[] = {{8, "dashp", "Display macro definitions and target descriptions (-p)"},
                        {9, "dashP", "Display dependencies  (-P)"},
                        {10, "dashq", "Return non-zero exit status if target is out of date (-q)"}};
const Flag misc[] = {{13, "dasht", "Touch the target files rather than performing their rules (-t)"},
                     {11, "dashr", "Ignore the default makefile (make.rules) (-r)"},
                     {4, "dashe", "Environment variables override assignments within makefiles (-e)"},
                     {5, "dashi", "Continue on error at the command level (-i)"}};

// The client data is taken up by the shell, so the category is part of the callback's type, one
// instance for each menu entry.
template <int Category>
void categoryCallback(Widget, XtPointer shell, XtPointer)
{
    static_cast<buildop_shell_c *>(shell)->showCategory(Category);
}
}

void buildop_shell_c::create(Widget parent, Bs_build_options *options, const char *name)
{
    // XmUNMAP makes the window manager's close only hide the shell, so the widgets and their
    // values survive it.
    widget = XtVaCreatePopupShell(name ? name : "buildop_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                  text("Make Options"), XmNwidth, 429, XmNallowShellResize, True, XmNdeleteResponse,
                                  XmUNMAP, nullptr);
    // A template message box lays out the push buttons added to it as a button row. Automatic
    // unmanaging is off, so that Apply leaves the dialog open and the handlers decide when it
    // closes.
    buildop_dialog = XtVaCreateWidget("buildop_dialog", xmMessageBoxWidgetClass, widget, XmNdialogType,
                                      XmDIALOG_TEMPLATE, XmNautoUnmanage, False, nullptr);
    childWidget = buildop_dialog;
    struct Button {
        const char *name, *label;
        XtCallbackProc proc;
    } buttons[] = {{"buildop_ok", "OK", forward<&Bs_build_options::onOk>},
                   {"buildop_apply", "Apply", forward<&Bs_build_options::onApply>},
                   {"buildop_cancel", "Cancel", forward<&Bs_build_options::onCancel>},
                   {"buildop_help", "Help", forward<&Bs_build_options::onHelp>}};
    for (const Button &b : buttons)
        XtAddCallback(labelled(b.name, xmPushButtonWidgetClass, buildop_dialog, b.label), XmNactivateCallback, b.proc,
                      options);
    Widget top = XtVaCreateManagedWidget("buildop_topform", xmFormWidgetClass, buildop_dialog, nullptr);

    // The menu has to exist before the option menu, which receives it as its XmNsubMenuId.
    Widget menu = XmCreatePulldownMenu(top, const_cast<char *>("buildop_menu"), nullptr, 0);
    const char *categories[category_count] = {"Basic", "Execute Commands and Display", "Display Instead of Executing",
                                              "Miscellaneous", "Distributed Make"};
    const XtCallbackProc shows[category_count] = {categoryCallback<0>, categoryCallback<1>, categoryCallback<2>,
                                                  categoryCallback<3>, categoryCallback<4>};
    for (int i = 0; i < category_count; ++i) {
        const std::string entry = "buildop_option" + std::to_string(i + 1);
        XtAddCallback(labelled(entry.c_str(), xmPushButtonWidgetClass, menu, categories[i]), XmNactivateCallback,
                      shows[i], this);
    }
    XmString s = xm(text("Category:"));
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, menu);
    XtSetArg(args[1], XmNlabelString, s);
    buildop_pulldown = XmCreateOptionMenu(top, const_cast<char *>("buildop_pulldown"), args, 2);
    XmStringFree(s);
    XtVaSetValues(buildop_pulldown, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(buildop_pulldown);

    for (int i = 0; i < category_count; ++i) {
        const std::string form = "buildop_form" + std::to_string(i + 1);
        // All forms are managed and attached to the same edges, and only the first is mapped.
        // Unmapped children still count in the layout, so the dialog has room for the largest and
        // doesn't change size with the category.
        forms[i] = XtVaCreateManagedWidget(form.c_str(), xmFormWidgetClass, top, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, buildop_pulldown, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           XmNmappedWhenManaged, i == 0, nullptr);
    }
    struct Rows {
        const char *name;
        const Flag *begin, *end;
    } rows[] = {{"buildop_rc3", std::begin(basic), std::end(basic)},
                {"buildop_rc1", std::begin(display), std::end(display)},
                {"buildop_rc2", std::begin(instead), std::end(instead)},
                {"buildop_rc4", std::begin(misc), std::end(misc)}};
    // Row i fills form i. The fifth form has no flag table and gets its fields below.
    for (int i = 0; i < 4; ++i) {
        Widget rc = XtVaCreateManagedWidget(rows[i].name, xmRowColumnWidgetClass, forms[i], nullptr);
        for (const Flag *f = rows[i].begin; f != rows[i].end; ++f)
            flags[f->index] = labelled(f->name, xmToggleButtonWidgetClass, rc, f->label);
    }

    // With horizontal orientation the number of columns counts rows instead: the ten children, a
    // label and a control for each setting, fall into five rows of two.
    Widget caption = XtVaCreateManagedWidget("buildop_capt", xmRowColumnWidgetClass, forms[4], XmNnumColumns, 5,
                                             XmNpacking, XmPACK_COLUMN, XmNorientation, XmHORIZONTAL, nullptr);
    Widget modeLabel = labelled("buildop_label4", xmLabelWidgetClass, caption, "Mode:");
    Widget behavior = XmCreateRadioBox(caption, const_cast<char *>("buildop_behavior"), nullptr, 0);
    XtVaSetValues(behavior, XmNorientation, XmHORIZONTAL, nullptr);
    buildop_serial = labelled("buildop_serial", xmToggleButtonWidgetClass, behavior, "serial");
    buildop_parallel = labelled("buildop_parallel", xmToggleButtonWidgetClass, behavior, "parallel");
    buildop_distributed = labelled("buildop_distributed", xmToggleButtonWidgetClass, behavior, "distributed");
    XtManageChild(behavior);
    // Adds one label and text field and records both as widgets for distributed builds. Return in
    // the field moves the focus on instead of pressing a button.
    auto field = [&](const char *labelName, const char *label, const char *fieldName) {
        Widget l = labelled(labelName, xmLabelWidgetClass, caption, label);
        Widget f = XtVaCreateManagedWidget(fieldName, xmTextFieldWidgetClass, caption, nullptr);
        XtAddCallback(f, XmNactivateCallback, moveFocusOn, nullptr);
        distributedOnly.insert(distributedOnly.end(), {l, f});
        return f;
    };
    buildop_maxjobs = field("buildop_label3", "Maximum jobs:", "buildop_maxjobs");
    buildop_rcfile = field("buildop_label1", "Runtime configuration file:", "buildop_rcfile");
    buildop_defgroup = field("buildop_label2", "Build server group:", "buildop_defgroup");
    buildop_outputdir = field("buildop_outputdirlabel", "Temporary output directory:", "buildop_outputdir");
    // The mode choice belongs to the same group, so create_dialog() greys out the whole fifth form
    // when the build isn't distributed.
    distributedOnly.insert(distributedOnly.end(),
                           {modeLabel, behavior, buildop_serial, buildop_parallel, buildop_distributed});
}

void buildop_shell_c::showCategory(int category)
{
    for (int i = 0; i < category_count; ++i) {
        // Exactly one form stays mapped. The forms overlap, so the chosen one is also raised; this
        // needs its window, hence a realized dialog.
        XtSetMappedWhenManaged(forms[i], i == category);
        if (i == category)
            XRaiseWindow(XtDisplay(forms[i]), XtWindow(forms[i]));
    }
}

Bs_build_options::Bs_build_options(Widget parent, bool distributed, std::string title)
    : parent_(parent), distributed_(distributed), title_(std::move(title))
{
}

Bs_build_options::~Bs_build_options()
{
    // Destroying the shell takes its whole widget tree along, and with it the callbacks that point
    // to this object.
    if (dialog_ && dialog_->widget)
        XtDestroyWidget(dialog_->widget);
}

void Bs_build_options::create_dialog()
{
    // Every method that needs the widgets may call this first; only the first call builds them.
    if (dialog_)
        return;
    dialog_ = std::make_unique<buildop_shell_c>();
    dialog_->create(parent_, this);
    // Insensitive fields can't be edited, but their values are still read into the record.
    if (!distributed_)
        for (Widget w : dialog_->distributedOnly)
            XtSetSensitive(w, False);
    XtVaSetValues(dialog_->buildop_dialog, XmNuserData, static_cast<XtPointer>(this), nullptr);
    // The 64 extra bytes leave room for the words around the title, which a translation may
    // lengthen; snprintf cuts off what doesn't fit.
    std::vector<char> title(title_.size() + 64);
    std::snprintf(title.data(), title.size(), text("%s: Options"), title_.c_str());
    XtVaSetValues(dialog_->widget, XmNtitle, title.data(), nullptr);
    // The widgets get the default values before they are read back, so saved_ is usable even if
    // the dialog is never shown.
    show(Build_options());
    set_saved_options(true);
}

void Bs_build_options::show(const Build_options &record)
{
    // The final False keeps the toggles from running their callbacks. The same holds for the mode
    // buttons below, which is why all three are set one by one.
    for (int i = 0; i < Build_options::flag_count; ++i)
        XmToggleButtonSetState(dialog_->flags[i], record.flags[i] != 0, False);
    // The default number of jobs is shown as a word. get_dialog_values() compares with the same
    // translated text, so the two must use the same message.
    const std::string jobs = record.jobs == Build_options().jobs ? text("<Default>") : std::to_string(record.jobs);
    setFieldText(dialog_->buildop_maxjobs, jobs);
    setFieldText(dialog_->buildop_rcfile, record.rcFile);
    setFieldText(dialog_->buildop_defgroup, record.group);
    setFieldText(dialog_->buildop_outputdir, record.outputDirectory);
    XmToggleButtonSetState(dialog_->buildop_serial, record.mode == Build_options::serial, False);
    XmToggleButtonSetState(dialog_->buildop_parallel, record.mode == Build_options::parallel, False);
    XmToggleButtonSetState(dialog_->buildop_distributed, record.mode == Build_options::distributed, False);
}

void Bs_build_options::show_dialog()
{
    create_dialog();
    // The snapshot is taken at each showing, so Cancel returns to the values the dialog had when
    // it was opened.
    set_saved_options(true);
    dialog_->xd_show();
    // A close from the window manager has only unmapped the shell, so it is mapped again here.
    XtMapWidget(dialog_->widget);
    dialog_->Raise();
}

void Bs_build_options::close_dialog()
{
    if (dialog_)
        dialog_->xd_hide();
}

void Bs_build_options::get_dialog_values(Build_options &record) const
{
    // Without a dialog the record keeps what the caller put in it.
    if (!dialog_)
        return;
    for (int i = 0; i < Build_options::flag_count; ++i)
        record.flags[i] = XmToggleButtonGetState(dialog_->flags[i]);
    const std::string jobs = fieldText(dialog_->buildop_maxjobs);
    // An empty field is the default as well (never "-j 0").
    record.jobs = jobs.empty() || jobs == text("<Default>") ? Build_options().jobs : std::atoi(jobs.c_str());
    const std::string rc = fieldText(dialog_->buildop_rcfile), group = fieldText(dialog_->buildop_defgroup),
                      output = fieldText(dialog_->buildop_outputdir);
    // An empty path field stands for the default in the home directory, so the record never
    // receives an empty path.
    record.rcFile = normalized(rc.empty() ? "~/.hivebuildrc" : rc);
    record.group = group.empty() ? text("<Default>") : group;
    record.outputDirectory = normalized(output.empty() ? "~/.hivebuild" : output);
    // Distributed is tested first, then serial; with neither set the mode is parallel.
    record.mode = XmToggleButtonGetState(dialog_->buildop_distributed) ? Build_options::distributed
                  : XmToggleButtonGetState(dialog_->buildop_serial)    ? Build_options::serial
                                                                       : Build_options::parallel;
}

void Bs_build_options::set_saved_options(bool takeSnapshot)
{
    // Starts from the defaults because get_dialog_values() leaves the record untouched when there
    // is no dialog. Only opening the dialog takes a snapshot, so OK and Apply don't move the
    // values that Cancel restores.
    current_ = Build_options();
    get_dialog_values(current_);
    if (takeSnapshot)
        saved_ = current_;
}

std::string Bs_build_options::get_options_string(const std::string &command)
{
    create_dialog();
    Build_options record;
    // Reads the widgets and not current_, so edits that haven't been applied yet are included.
    get_dialog_values(record);
    return record.get_options_string(command);
}

void Bs_build_options::set_dialog_values_string(const std::optional<std::string> &options)
{
    create_dialog();
    // No string at all means the defaults; a string is parsed, and either way the whole dialog is
    // overwritten.
    show(options ? Build_options::parse(*options) : Build_options());
}

void Bs_build_options::set_dialog_values(char *const *argv, int argc)
{
    create_dialog();
    // Skips the program name: an argc of 3 passes argv[1] and argv[2], and an argc of 0 gives an
    // empty list instead of reaching past the end.
    show(Build_options::parse(std::vector<std::string>(argv + std::min(argc, 1), argv + std::max(argc, 0))));
}

void Bs_build_options::onOk()
{
    // current_ is brought up to date before the hook runs, so ok() can rely on it.
    set_saved_options(false);
    ok();
    close_dialog();
}

void Bs_build_options::onApply()
{
    set_saved_options(false);
    apply();
}

void Bs_build_options::onCancel()
{
    // The widgets are put back first and then read, so current_ matches them again.
    show(saved_);
    set_saved_options(false);
    close_dialog();
}

void Bs_build_options::onHelp() { HelpOnTopic(dialog_->widget, "MakeOptions", 0); }
