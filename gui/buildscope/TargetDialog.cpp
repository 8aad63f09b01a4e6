/*
 * Runs the dialog that defines or edits a build target, together with its helper windows for
 * options, macros, environment variables, directory, makefile and target names. show_dialog builds
 * the widgets on first use, fills them from a request or from defaults, and keeps the shown values
 * in uiInfo_ so that Cancel can put them back. Button callbacks reach Bs_target through forward;
 * OK and Build first check for a running build and validate the directory, then apply_to_picklist
 * turns the fields and editors into a new request for the owner. The helpers hang on the dialog's
 * shell, so they exist only while dialog_ does.
 */
#include "TargetDialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "BuildOptionsDialog.h"
#include "BuildPickList.h"
#include "BuildRequest.h"
#include "Caption.h"
#include "DwHelp.h"
#include "rundir.h"
#include "FileChooserWindow.h"
#include "MakefileMacros.h"
#include "MotifText.h"
#include "NVPEditor.h"
#include "TargetListing.h"
#include "Tool.h"
#include "mgui_dialogs.h"
#include "mgui_util.h"
#include "wsk_path.h"

extern char **environ;

namespace {
// The text returned belongs to the message catalogue or is msgid itself, so callers must not free
// it.
const char *tr(const char *msgid) { return dgettext("buildscope", msgid); }

// The caller owns the result and releases it with XmStringFree; setting it as a resource makes the
// widget take its own copy, so it can be freed straight afterwards.
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Fills a translated format that holds at most two %s and no other conversions; an unused b is
// ignored.
std::string formatted(const char *format, const std::string &a, const std::string &b = "")
{
    // Each %s is replaced by its argument, so the three lengths plus the terminator are an upper
    // bound: "%s: %s Target" with "App" and "Edit" reserves 13 + 3 + 4 + 1 = 21 bytes, and "App:
    // Edit Target" needs 17.
    std::vector<char> out(std::strlen(format) + a.size() + b.size() + 1);
    std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str());
    return out.data();
}

// The listings of hivebuild -T by "<directory>/<makefile>", kept for the rest of the run.
std::map<std::string, std::vector<std::string>> &targetListings()
{
    // Built on the first call and shared by all Bs_target objects. Map nodes do not move when
    // others are added, so a pointer to a stored listing stays valid.
    static std::map<std::string, std::vector<std::string>> listings;
    return listings;
}

// The font list of the "..." buttons (resource ThreeDotsFont, default "fixed"), read once.
XmFontList threeDotsFont(Widget w)
{
    static bool read = false;
    static XmFontList font = nullptr;
    if (!read) {
        // Offset 0 makes the value land directly in font, whose address is passed as the base
        // below. "fixed" is a string that Xt converts to a font list when the resource is not set.
        XtResource resource = {const_cast<char *>("ThreeDotsFont"), const_cast<char *>(XmCFontList), XmRFontList,
                               sizeof(XmFontList), 0, XtRString, const_cast<char *>("fixed")};
        // Application resources are looked up from the root of the widget tree, so climb until
        // there is no parent. Only the first caller's tree counts, as the result is kept.
        Widget top = w;
        while (XtParent(top))
            top = XtParent(top);
        XtGetApplicationResources(top, &font, &resource, 1, nullptr, 0);
        read = true;
    }
    return font;
}

// Makes a plain Xt callback out of a member function, one instance per handler. The client data
// must have been registered as a Bs_target pointer, because the cast from void pointer cannot
// check it.
template <void (Bs_target::*Handler)()>
void forward(Widget, XtPointer target, XtPointer)
{
    (static_cast<Bs_target *>(target)->*Handler)();
}

// Label is the untranslated message id and is translated here. Target becomes the client data of
// proc, so it must outlive the button.
Widget pushButton(Widget parent, const char *name, const char *label, XtCallbackProc proc, Bs_target *target)
{
    XmString s = xm(tr(label));
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, proc, target);
    return w;
}
}

// Builds the whole widget tree but shows nothing: the message box is created unmanaged, and
// show_dialog manages it later. The owner is stored as client data in the callbacks and must
// outlive these widgets.
void target_shell_c::create(Widget parent, Bs_target *owner, const char *name)
{
    widget = XtVaCreatePopupShell(name ? name : "target_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                  tr("Forgebay Building: Target"), XmNallowShellResize, True, nullptr);
    // The template type brings no buttons of its own, so the push buttons added as children below
    // form the button row. With autoUnmanage off a button does not close the dialog by itself,
    // which keeps it open when validation fails.
    target_dialog = XtVaCreateWidget("target_dialog", xmMessageBoxWidgetClass, widget, XmNdialogType,
                                     XmDIALOG_TEMPLATE, XmNdialogStyle, XmDIALOG_MODELESS, XmNautoUnmanage, False,
                                     nullptr);
    childWidget = target_dialog;
    Widget form3 = XtVaCreateManagedWidget("target_form3", xmFormWidgetClass, target_dialog, nullptr);
    Widget caption = DwCreateCaption(form3, "target_capt1", nullptr, 0);
    XtVaSetValues(caption, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(caption);
    // One row: a label, and a form holding the field and its "..." button.
    auto row = [&](const char *labelName, const char *label, const char *formName) {
        XmString s = xm(tr(label));
        XtVaCreateManagedWidget(labelName, xmLabelWidgetClass, caption, XmNlabelString, s, nullptr);
        XmStringFree(s);
        return XtVaCreateManagedWidget(formName, xmFormWidgetClass, caption, DwNstretchHorizontal, True, nullptr);
    };
    // Creates the text field and, when dotsName is given, the button that opens its chooser;
    // returns both, with a null button otherwise.
    auto field = [&](Widget form, const char *name, const char *value, const char *dotsName, XtCallbackProc dots) {
        Widget f = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNvalue, value, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, XmNcolumns, 40, nullptr);
        // Without a button the field itself reaches the right edge of the form.
        if (!dotsName) {
            XtVaSetValues(f, XmNrightAttachment, XmATTACH_FORM, nullptr);
            return std::pair<Widget, Widget>{f, nullptr};
        }
        XmString s = xm("...");
        Widget b = XtVaCreateManagedWidget(dotsName, xmPushButtonWidgetClass, form, XmNlabelString, s, XmNfontList,
                                           threeDotsFont(form), XmNtraversalOn, False, XmNtopAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, dots, owner);
        // The field can be attached to the button only now that the button exists; it then takes
        // up the width the button leaves.
        XtVaSetValues(f, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, b, nullptr);
        return std::pair<Widget, Widget>{f, b};
    };
    std::tie(dir, dir_dotdot) = field(row("target_label1", "Directory:", "target_form1"), "dir", "", "dir_dotdot",
                                      forward<&Bs_target::onDirChooser>);
    std::tie(makefile, makefile_dotdot) =
        field(row("target_label3", "Makefile:", "target_form4"), "makefile", tr("<Default>"), "makefile_dotdot",
              forward<&Bs_target::onMakefileChooser>);
    std::tie(target, target_dotdot) = field(row("target_label2", "Target:", "target_form2"), "target",
                                            tr("<Default>"), "target_dotdot", forward<&Bs_target::onTargetChooser>);
    command = field(row("target_label4", "Command:", "form4"), "command", "hivebuild", nullptr, nullptr).first;
    // Enter in the directory field validates it and resets the makefile, whereas in the other
    // three fields it only runs moveFocusOn.
    XtAddCallback(dir, XmNactivateCallback, forward<&Bs_target::onDir>, owner);
    for (Widget w : {makefile, target, command})
        XtAddCallback(w, XmNactivateCallback, moveFocusOn, nullptr);
    Widget form5 = row("target_label5", "   ", "target_form5");
    make_options = pushButton(form5, "make_options", "Options...", forward<&Bs_target::onMakeOptions>, owner);
    macros = pushButton(form5, "macros", "Macros...", forward<&Bs_target::onMacros>, owner);
    envvars = pushButton(form5, "envvars", "Environment Variables...", forward<&Bs_target::onEnvvars>, owner);
    // Chains the three buttons from left to right; make_options has no left neighbour and needs no
    // attachment.
    XtVaSetValues(macros, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, make_options, nullptr);
    XtVaSetValues(envvars, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, macros, nullptr);
    ok_btn = pushButton(target_dialog, "ok_btn", "OK", forward<&Bs_target::onOk>, owner);
    build_btn = pushButton(target_dialog, "build_btn", "Build", forward<&Bs_target::onBuild>, owner);
    cancel = pushButton(target_dialog, "cancel", "Cancel", forward<&Bs_target::onCancel>, owner);
    help = pushButton(target_dialog, "help", "Help", forward<&Bs_target::onHelp>, owner);
    // Initial focus is handed down level by level, from the dialog to the form and from the form
    // to the caption.
    XtVaSetValues(target_dialog, XmNinitialFocus, form3, nullptr);
    XtVaSetValues(form3, XmNinitialFocus, caption, nullptr);
}

// Builds the selection box once, unmanaged, and wires its buttons to this object, which must
// therefore outlive the widgets. The owner supplies okProc, cancelProc and their data separately.
void target_chooser_shell_c::create(Widget parent, const char *name)
{
    widget = XtVaCreatePopupShell(name ? name : "target_chooser_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                  tr("Target Chooser"), XmNallowShellResize, True, nullptr);
    Arg args[1];
    // Full application modality blocks input to the application's other windows while a target is
    // being chosen.
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    target_chooser_dialog = XmCreateSelectionBox(widget, const_cast<char *>("target_chooser_dialog"), args, 1);
    childWidget = target_chooser_dialog;
    struct Label {
        const char *resource, *text;
    } labels[] = {{XmNapplyLabelString, "Apply"},     {XmNcancelLabelString, "Cancel"},
                  {XmNhelpLabelString, "Help"},       {XmNokLabelString, "OK"},
                  {XmNlistLabelString, "Targets:"},   {XmNselectionLabelString, "Selection(s):"}};
    for (const Label &l : labels) {
        XmString s = xm(tr(l.text));
        XtVaSetValues(target_chooser_dialog, l.resource, s, nullptr);
        XmStringFree(s);
    }
    XtVaSetValues(target_chooser_dialog, XmNautoUnmanage, False, nullptr);
    list = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_LIST);
    text = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_TEXT);
    apply = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_APPLY_BUTTON);
    ok = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_OK_BUTTON);
    cancel = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_CANCEL_BUTTON);
    help = XmSelectionBoxGetChild(target_chooser_dialog, XmDIALOG_HELP_BUTTON);
    // Extended selection allows several targets at once; the callback below joins them into one
    // text.
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    XtAddCallback(
        ok, XmNactivateCallback, [](Widget, XtPointer self, XtPointer) { static_cast<target_chooser_shell_c *>(self)->ok_btn_action(); },
        this);
    XtAddCallback(
        cancel, XmNactivateCallback,
        [](Widget, XtPointer self, XtPointer) { static_cast<target_chooser_shell_c *>(self)->cancel_btn_action(); }, this);
    XtAddCallback(
        help, XmNactivateCallback, [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, "TargetChooser", 0); }, nullptr);
    XtAddCallback(
        list, XmNextendedSelectionCallback,
        [](Widget list, XtPointer self, XtPointer) {
            std::string joined;
            // Items are separated by single blanks, so selecting "all" and "install" yields "all
            // install". Every change of selection replaces what was typed in the field, and the
            // result is cut to 1023 characters.
            for (const std::string &item : listItems(list, true))
                joined += (joined.empty() ? "" : " ") + item;
            setFieldText(static_cast<target_chooser_shell_c *>(self)->text, joined.substr(0, 1023));
        },
        this);
}

// The text is read before the callback runs, and the box closes whatever the callback does. An
// empty selection is passed on as an empty string.
void target_chooser_shell_c::ok_btn_action()
{
    const std::string chosen = fieldText(text);
    if (okProc)
        okProc(chosen.c_str(), okData);
    close_dialog();
}

// Calls back with null, which is how a receiver shared with OK can tell that nothing was chosen.
void target_chooser_shell_c::cancel_btn_action()
{
    if (cancelProc)
        cancelProc(nullptr, cancelData);
    close_dialog();
}

// Unmanaging the child of a dialog shell also pops the shell down. The widgets stay alive for the
// next opening, and neither callback is run.
void target_chooser_shell_c::close_dialog() { XtUnmanageChild(target_chooser_dialog); }

// Returns the full path, or an empty string after alerting the user. On success the field is
// rewritten with the full path, so code that reads the field afterwards gets the resolved name and
// not, say, a home-relative one.
std::string bs_validate_directory(Wsk_mgui_dialogs &alerts, Widget field)
{
    const std::string typed = fieldText(field);
    if (typed.empty()) {
        alerts.show_dialog(tr("You must specify a directory"), XmDIALOG_PRIMARY_APPLICATION_MODAL);
        return "";
    }
    char full[4096];
    if (!wsk_fully_qualify_using_home(typed.c_str(), full) || access(full, F_OK) != 0) {
        alerts.show_dialog(formatted(tr("Directory \"%s\" does not exist."), typed).c_str(),
                           XmDIALOG_PRIMARY_APPLICATION_MODAL);
        return "";
    }
    setFieldText(field, full);
    return full;
}

// Rejects only an empty field, after an alert; whether the makefile exists is not tested here.
std::optional<std::string> bs_validate_makefile(Wsk_mgui_dialogs &alerts, Widget field)
{
    std::string typed = fieldText(field);
    if (typed.empty()) {
        alerts.show_dialog(tr("You must specify a makefile"), XmDIALOG_PRIMARY_APPLICATION_MODAL);
        return std::nullopt;
    }
    return typed;
}

// Recognises the button by its current label, compared with the translation of "Stop". Code that
// relabels such a button must use the same message id, or this test fails. Null gives false.
bool bs_is_abort_button(Widget button)
{
    if (!button)
        return false;
    XmString label = nullptr;
    // Motif hands out a copy of the label, which is why it is freed below.
    XtVaGetValues(button, XmNlabelString, &label, nullptr);
    const std::string text = label ? xmText(label) : std::string();
    if (label)
        XmStringFree(label);
    return text == tr("Stop");
}

// Stores only the four shown texts; the request they came from is recorded separately by
// set_current_build_target.
void Bs_target_ui_info::set(std::string shownDirectory, std::string shownTarget, std::string shownMakefile,
                            std::string shownCommand)
{
    directory = std::move(shownDirectory);
    target = std::move(shownTarget);
    makefile = std::move(shownMakefile);
    command = std::move(shownCommand);
}

Bs_target::Bs_target(Widget parent, TargetOwner &owner) : parent_(parent), owner_(owner) {}

Bs_target::~Bs_target() { destroyDialog(); }

// Helpers go before the dialog because their widgets were created under its shell, and destroying
// that shell first would take their widgets away while the objects still refer to them. Works with
// any part not yet created, and leaves the object ready for show_dialog to build everything again.
void Bs_target::destroyDialog()
{
    dirChooser_.reset();
    makefileChooser_.reset();
    if (targetChooser_ && targetChooser_->widget)
        XtDestroyWidget(targetChooser_->widget);
    targetChooser_.reset();
    macrosEditor_.reset();
    envvarsEditor_.reset();
    buildOptions_.reset();
    alerts_.reset();
    if (dialog_ && dialog_->widget)
        XtDestroyWidget(dialog_->widget);
    dialog_.reset();
}

void adjust_target(target_shell_c &dialog)
{
    InitHelpSvcs(dialog.widget, getRunDirectory(), "Forgebay Building", "help", 0);
}

// Needs dialog_, since the alert box is created under its shell; alertUser and the validation in
// turn need alerts_.
void Bs_target::alertInit()
{
    alerts_ = std::make_unique<Wsk_mgui_dialogs>(dialog_->widget, "alerts", XmDIALOG_ERROR);
    XtVaSetValues(alerts_->dialog_shell, XmNtitle, tr("Error Dialog"), nullptr);
}

void Bs_target::alertUser(const char *message)
{
    alerts_->show_dialog(message, XmDIALOG_PRIMARY_APPLICATION_MODAL);
}

// Creates each editor on first need and keeps it until destroyDialog. The title and the result of
// hivebuildFound are therefore taken once, at creation, and not refreshed on later openings.
void Bs_target::makeEditors()
{
    const std::string title = owner_.titleText();
    if (!macrosEditor_)
        macrosEditor_ = std::make_unique<NVPEditor>(dialog_->widget, title.c_str(), tr("Make Macros"),
                                                    tr("Enter macro definitions for your make command"),
                                                    tr("Persistent Build Macros:"), "MakeMacros",
                                                    tr("Makefile Macros:"));
    if (!envvarsEditor_)
        envvarsEditor_ = std::make_unique<NVPEditor>(
            dialog_->widget, title.c_str(), tr("Environment Variables"),
            tr("Enter environment variable definitions for your make command"),
            tr("Persistent Environment Variables:"), "MakeVar", tr("Current Environment:"));
    if (!buildOptions_)
        buildOptions_ = std::make_unique<Bs_build_options>(dialog_->widget, owner_.hivebuildFound(), title);
}

void Bs_target::setFields(const Bs_target_ui_info &info)
{
    setFieldText(dialog_->dir, info.directory);
    setFieldText(dialog_->target, info.target);
    setFieldText(dialog_->makefile, info.makefile);
    setFieldText(dialog_->command, info.command);
}

// A null request means a new target; otherwise the request's values are loaded for editing. The
// request is not owned, and OK makes a new one instead of changing it.
void Bs_target::show_dialog(Bs_build_target *request, Widget parent)
{
    // Widgets cannot move to another parent, so a different one forces a complete rebuild.
    if (dialog_ && parent != parent_)
        destroyDialog();
    parent_ = parent;
    if (!dialog_) {
        dialog_ = std::make_unique<target_shell_c>();
        dialog_->create(parent_, this);
        alertInit();
        adjust_target(*dialog_);
    }
    const Bs_build_target *current = owner_.currentRequest();
    // Build is greyed out when the dialog opens during a build; buildInProgress still checks at
    // the click, as a build may start or end while the dialog is open.
    sensitivity(!(current && current->buildRunning()));
    // Must come before the values are loaded, since both branches use the editors without a null
    // test.
    makeEditors();
    const char *kind;
    if (request) {
        uiInfo_.set(request->directory(), request->target(), request->makefile(), request->command());
        macrosEditor_->setDialogValues(request->macros());
        envvarsEditor_->setDialogValues(request->environment());
        buildOptions_->set_dialog_values_string(request->options());
        kind = tr("Edit");
    } else {
        Bs_build_target fresh;
        const Tool *tool = findLocalRegisteredTool("build");
        // A new target starts in the directory of the registered "build" tool, if there is one
        // with a directory, and otherwise in that of a default-constructed request.
        uiInfo_.set(tool && !tool->directory.empty() ? tool->directory : fresh.directory(), fresh.target(),
                    fresh.makefile(), fresh.command());
        macrosEditor_->resetDialogValues();
        envvarsEditor_->resetDialogValues();
        buildOptions_->set_dialog_values_string(std::nullopt);
        kind = tr("Define New");
    }
    uiInfo_.set_current_build_target(request);
    setFields(uiInfo_);
    XtVaSetValues(dialog_->widget, XmNtitle, formatted(tr("%s: %s Target"), owner_.titleText(), kind).c_str(),
                  nullptr);
    XtManageChild(dialog_->target_dialog);
    XtPopup(dialog_->widget, XtGrabNone);
}

// Closes the helper windows along with the dialog but destroys nothing, so the fields can still be
// read afterwards. The null tests allow a call before the dialog was ever shown.
void Bs_target::close_dialog()
{
    if (macrosEditor_)
        macrosEditor_->closeWindow();
    if (envvarsEditor_)
        envvarsEditor_->closeWindow();
    if (buildOptions_)
        buildOptions_->close_dialog();
    if (targetChooser_)
        targetChooser_->close_dialog();
    if (dialog_)
        XtUnmanageChild(dialog_->target_dialog);
}

// Drops the unowned pointer to a request that is about to go away. The shown texts are copies and
// stay usable for restore.
void Bs_target::forget(const Bs_build_target *request)
{
    if (uiInfo_.get_current_build_target() == request)
        uiInfo_.set_current_build_target(nullptr);
}

// Puts back the four texts recorded by the last show_dialog; the macro, environment and option
// editors are not touched.
void Bs_target::restore() { setFields(uiInfo_); }

void Bs_target::set_makefile() { setFieldText(dialog_->makefile, Bs_build_target::defaultMakefileName()); }

void Bs_target::sensitivity(bool on) { XtSetSensitive(dialog_->build_btn, on); }

// Besides answering, this alerts the user when a build is running, so callers simply return on
// true.
bool Bs_target::buildInProgress()
{
    const Bs_build_target *current = owner_.currentRequest();
    if (!current || !current->buildRunning())
        return false;
    alertUser(tr("Please wait for the current build operation to complete"));
    return true;
}

bool Bs_target::validateDirectory() { return !bs_validate_directory(*alerts_, dialog_->dir).empty(); }

// Expects a validated directory, as the field is taken as it stands. Every call makes a new
// request from the four fields and the three editors.
void Bs_target::apply_to_picklist()
{
    const std::string command = fieldText(dialog_->command), directory = fieldText(dialog_->dir),
                      makefile = fieldText(dialog_->makefile), target = fieldText(dialog_->target);
    const std::string options = buildOptions_->get_options_string(command);
    // Empty options are stored as no options at all, which is also the value show_dialog uses to
    // reset the options dialog.
    auto request = std::make_unique<Bs_build_target>(
        directory, makefile, target, macrosEditor_->getDialogValues(), envvarsEditor_->getDialogValuePairs(),
        options.empty() ? std::nullopt : std::optional<std::string>(options), command);
    // Ownership moves into the pick list, so from here on only the returned reference may be used,
    // not request.
    Bs_build_target &stored = owner_.targetPicklist().addTarget(std::move(request));
    char absolute[1024];
    if (wsk_abspath(directory.c_str(), absolute, sizeof absolute))
        setToolsDirectory(absolute);
    owner_.updateMessageArea(stored);
}

// An accepted directory puts the Makefile field back to the default name, even if the directory
// did not change, and moves the focus on. A rejected one leaves both as they were.
void Bs_target::onDir()
{
    if (validateDirectory()) {
        set_makefile();
        XmProcessTraversal(dialog_->dir, XmTRAVERSE_NEXT_TAB_GROUP);
    }
}

void Bs_target::onMakeOptions() { buildOptions_->show_dialog(); }

void Bs_target::onMacros()
{
    macrosEditor_->addMultiplePairsToPaneList(static_cast<const char *>(nullptr));
    const std::string directory = fieldText(dialog_->dir), makefile = fieldText(dialog_->makefile);
    std::string name = makefile;
    // The default name is no file name, so a real one is looked up in the order make uses,
    // "makefile" before "Makefile". With only /src/Makefile present, directory "/src" gives the
    // path "/src/Makefile".
    if (makefile == Bs_build_target::defaultMakefileName()) {
        struct stat st;
        name = stat((directory + "/makefile").c_str(), &st) == 0 ? "makefile" : "Makefile";
    }
    // An absolute makefile is used as it is; any other is taken relative to the directory field.
    const std::string path = !name.empty() && name[0] == '/' ? name : directory + "/" + name;
    macrosEditor_->addMultiplePairsToPaneList(getMakefileMacros(path));
    macrosEditor_->showWindow();
}

void Bs_target::onEnvvars()
{
    // Passes the environment of this running process, which the editor lists under "Current
    // Environment:".
    envvarsEditor_->addMultiplePairsToPaneList(environ);
    envvarsEditor_->showWindow();
}

void Bs_target::onOk()
{
    if (buildInProgress() || !validateDirectory())
        return;
    apply_to_picklist();
    close_dialog();
}

void Bs_target::onApply()
{
    if (buildInProgress() || !validateDirectory())
        return;
    apply_to_picklist();
}

// The dialog closes first, but its widgets live on, so apply_to_picklist can still read them.
// build() is given no request, so the new one must be on the pick list before the call.
void Bs_target::onBuild()
{
    if (buildInProgress() || !validateDirectory())
        return;
    close_dialog();
    apply_to_picklist();
    owner_.build();
}

void Bs_target::onCancel()
{
    restore();
    close_dialog();
}

void Bs_target::onHelp() { HelpOnTopic(dialog_->widget, "BuildTarget", 0); }

// Prefers what is typed, without validating it, then the "build" tool's directory, and is empty
// when there is neither.
std::string Bs_target::startDirectory() const
{
    const std::string typed = fieldText(dialog_->dir);
    if (!typed.empty())
        return typed;
    const Tool *tool = findLocalRegisteredTool("build");
    return tool ? tool->directory : std::string();
}

void Bs_target::init_dir_chooser()
{
    if (!dirChooser_) {
        dirChooser_ = std::make_unique<FileChooserWindow>(dialog_->widget);
        dirChooser_->setTitle(tr("Set Build Directory"));
    }
    dirChooser_->setChangeDirCallback(FCWDirectoryChooserChangeDir, nullptr);
}

// Both choosers are moved to the same starting directory, so the makefile chooser is created here
// too, though only the directory chooser is shown.
void Bs_target::show_dir_chooser()
{
    init_dir_chooser();
    init_makefile_chooser();
    const std::string start = startDirectory();
    dirChooser_->setCurrentDirectory(start.c_str());
    makefileChooser_->setCurrentDirectory(start.c_str());
    dirChooser_->setOpenCallback(
        [](FileChooserWindow *chooser, void *self, char *path) {
            static_cast<Bs_target *>(self)->dir_chooser_callback(chooser, path);
        },
        this);
    dirChooser_->show();
}

// Takes ownership of the path, or of the chooser's current directory when none is given, and frees
// it on every exit. An invalid choice leaves the chooser open and the field unchanged.
void Bs_target::dir_chooser_callback(FileChooserWindow *chooser, char *directory)
{
    std::unique_ptr<char, decltype(&std::free)> chosen(directory ? directory : chooser->getCurrentDirectory(),
                                                       &std::free);
    if (!chosen || !chooser->validateDirectory(chosen.get()))
        return;
    chooser->hide();
    setFieldText(dialog_->dir, chosen.get());
}

void Bs_target::init_makefile_chooser()
{
    if (makefileChooser_)
        return;
    makefileChooser_ = std::make_unique<FileChooserWindow>(dialog_->widget);
    makefileChooser_->setTitle(tr("Set Makefile"));
    makefileChooser_->setFilter("*ake*");
    makefileChooser_->setOpenCallback(
        [](FileChooserWindow *chooser, void *self, char *path) {
            static_cast<Bs_target *>(self)->makefile_chooser_callback(chooser, path);
        },
        this);
}

void Bs_target::show_makefile_chooser()
{
    init_makefile_chooser();
    makefileChooser_->setCurrentDirectory(startDirectory().c_str());
    makefileChooser_->show();
    // The default name stands for no particular file, so only another name is put into the
    // chooser's file field.
    const std::string makefile = fieldText(dialog_->makefile);
    if (makefile != Bs_build_target::defaultMakefileName())
        makefileChooser_->setFileFieldText(makefile.c_str(), true);
}

void Bs_target::makefile_chooser_callback(FileChooserWindow *chooser, char *file)
{
    std::unique_ptr<char, decltype(&std::free)> chosen(file, &std::free);
    const std::string byDefault = Bs_build_target::defaultMakefileName();
    // No file, or the default name, selects the default makefile and skips the file check, since
    // that name need not exist on disk.
    if (!chosen || chosen.get() == byDefault) {
        setFieldText(dialog_->makefile, byDefault);
        chooser->hide();
        return;
    }
    if (!chooser->validateFile(chosen.get()))
        return;
    std::string directory = fieldText(dialog_->dir);
    // Dropping a final slash keeps the prefix below from ending in two, which would never match.
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    const std::string path = chosen.get(), prefix = directory + "/";
    // A makefile below the directory is stored relative to it: with "/src/app",
    // "/src/app/sub/Makefile" becomes "sub/Makefile". The slash in the prefix keeps
    // "/src/application/Makefile" from matching, and such a path stays absolute.
    setFieldText(dialog_->makefile, path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path);
    chooser->hide();
}

void Bs_target::init_target_chooser()
{
    if (targetChooser_)
        return;
    targetChooser_ = std::make_unique<target_chooser_shell_c>();
    targetChooser_->create(dialog_->widget);
    auto chosen = [](const char *chosenText, void *self) { static_cast<Bs_target *>(self)->target_chooser_callback(chosenText); };
    // One function serves OK and Cancel; it tells them apart by the null text that Cancel sends.
    targetChooser_->okProc = targetChooser_->cancelProc = chosen;
    targetChooser_->okData = targetChooser_->cancelData = this;
    XtVaSetValues(targetChooser_->widget, XmNtitle,
                  formatted(tr("%s: Target Chooser"), owner_.titleText()).c_str(), nullptr);
}

void Bs_target::show_target_chooser()
{
    init_target_chooser();
    setFieldText(targetChooser_->text, fieldText(dialog_->target));
    const std::string directory = fieldText(dialog_->dir), makefile = fieldText(dialog_->makefile),
                      key = directory + "/" + makefile;
    // Set before the listing is fetched, which may take a while, and kept while the chooser is
    // open; target_chooser_callback brings back the normal cursor.
    Wsk_mgui_util::set_busy_cursor(dialog_->widget, dialog_->widget);
    auto &listings = targetListings();
    auto known = listings.find(key);
    // Listings are keyed by the field texts, so "/src" and "Makefile" give "/src/Makefile". A
    // known listing is reused without looking at the makefile again, so later changes to it do not
    // show in this run.
    const std::vector<std::string> *listing = known == listings.end() ? nullptr : &known->second;
    std::vector<std::string> fresh;
    if (!listing) {
        // A failure is reported but not stored, so the next opening tries again. The chooser still
        // opens, and a target can be typed by hand.
        if (Wsk_errp err = bs_get_make_targets(directory, makefile, fresh))
            alertUser(err->message());
        else
            listing = &listings.emplace(key, std::move(fresh)).first->second;
    }
    if (listing) {
        XmListDeleteAllItems(targetChooser_->list);
        for (const std::string &name : *listing) {
            XmString s = xm(name.c_str());
            XmListAddItemUnselected(targetChooser_->list, s, 0);
            XmStringFree(s);
        }
    }
    XtManageChild(targetChooser_->target_chooser_dialog);
    // Apply has no callback in this chooser, so it is hidden.
    XtUnmanageChild(targetChooser_->apply);
    XtPopup(targetChooser_->widget, XtGrabNone);
}

// Runs for both OK and Cancel. Null or empty text keeps the current target, but the cursor is
// restored in either case.
void Bs_target::target_chooser_callback(const char *chosen)
{
    if (chosen && *chosen)
        setFieldText(dialog_->target, chosen);
    Wsk_mgui_util::set_normal_cursor(dialog_->widget);
}
